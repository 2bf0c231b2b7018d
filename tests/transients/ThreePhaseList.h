#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A three-phase transient list with every list in use: two rows of all
// fourteen columns, the widest grid the list window prints, and a long file
// name for its footer.
inline const QList<QStringList>& ThreePhaseListRows()
{
    static const QList<QStringList> rows{
        {"12.5000", "400.00", "max", "300.0", "max", "CSINUSOID", "300.0", "max", "CSINUSOID", "300.0", "max",
         "CSINUSOID", "1000", "1"},
        {"0.2500", "360.00", "1000.0000", "115.0", "2.5000", "SINUSOID", "115.0", "2.5000", "SQUARE", "115.0",
         "2.5000", "SINUSOID", "0", "0"},
    };
    return rows;
}
inline QString ThreePhaseListFile() { return QStringLiteral("/lists/three phase bench run with every list in use.TRL"); }

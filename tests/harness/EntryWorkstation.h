#pragma once
// A "." or a "," workstation, as the program finds it at start: the
// locale the boxes show numbers in and the program's decimal character.
#include <QLocale>
#include <core/SourceState.h>

inline void workstation(QChar decimal)
{
    QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    gDecimalChar = decimal;
}

// A table's typed text on the given workstation: "." stands for the
// workstation's decimal character and "#" for the other one.
inline QString typedOn(const QString& typed, QChar decimal)
{
    QString t = typed;
    return t.replace(QLatin1Char('.'), decimal).replace(QLatin1Char('#'), decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'));
}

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

#pragma once
#include <QString>

// The font set the test program draws with ("dejavu", "liberation", "urw"
// or "ghostscript"), chosen by TORVIMO_FONT_SET before the program starts;
// see TestFonts.cpp.
QString TestFontSet();

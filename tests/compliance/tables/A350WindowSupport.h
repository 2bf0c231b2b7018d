/*
 * Gives window tests a temporary program folder with three library revisions, and a measure of how
 * readable a cell is in a grabbed image. The measure counts the cell's colours once, then goes
 * through that count twice: for the commonest colour, then for the strongest contrast to it.
 */
#pragma once
#include "compliance/tables/TableTestHelpers.h"
#include "transients/ListFixture.h"
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QtTest>
#include <QStyle>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <cmath>

using namespace tables;

namespace {

// A program folder holding a copy of the shipped A350 sample library.
struct SampleFolder : SampleLibraryCopy {
    SampleFolder() : SampleLibraryCopy({"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"}) {}
};

// The contrast ratio (1 to 21) between the text and the background of a
// cell as drawn: the background is the colour most of its pixels have, the
// text the pixel that differs most from it.
inline double TextContrast(const QImage& image, const QRect& cell)
{
    const auto luminance = [](QRgb c) {
        // Turns a 0 to 255 sRGB value into linear light, because only linear values may be added
        // by weight.
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    QHash<QRgb, int> count;
    // The cell must lie inside the image, in image pixels. The mask drops alpha, so pixels that
    // differ only there count as one colour.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ++count[image.pixel(x, y) & 0xFFFFFF];
    QRgb background = 0;
    // A colour missing from the count has value 0, so the starting black stays only if the cell
    // holds it. On a tie the entry met first is kept.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > count.value(background))
            background = it.key();
    const double b = luminance(background);
    double best = 1.0;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        const double t = luminance(it.key());
        // The lighter value goes on top, so light on dark scores like dark on light: white with
        // black gives 1.05 / 0.05 = 21. A cell of one colour stays at 1.
        best = std::max(best, (std::max(t, b) + 0.05) / (std::min(t, b) + 0.05));
    }
    return best;
}

}  // namespace

// Texts an operator reads whole on a 1024 x 768 screen (and, as a second
// entry of this program, on 1280 x 800): the main window's status panel
// with the longest refusal and waiting texts, the Interface dialog's LAN
// address and port, the headings of the EN 61000-4-11 step grid, and the
// caption of a coloured output relay button against its colour. Each text
// is measured with the program's fonts in the widget that shows it.
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/SwitchingWindows.h>
#include <support/OpenAsTheMenuDoes.h>
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/UiHooks.h>
#include <core/ui/RelayButtons.h>
#include <core/ui/SourceDoor.h>
#include <core/ui/frmInter.h>
#include <mainwindow/frmMain.h>
#include <support/MainWindowFixture.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <support/TestScreen.h>
#include <support/EmulatedSource.h>
#include <cmath>
#include <optional>

namespace {
QSize gScreen(1024, 768);

// Room a window manager's frame takes around a window (the offscreen
// platform draws none).
const QSize FrameRoom(16, 48);

void settleLayouts()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// With TORVIMO_SCREENSHOTS naming a folder, a picture of each window as
// measured is kept there to look at.
void keepPicture(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The text, broken at its blanks as the label breaks it, fits the label's
// contents; a label without word wrap takes it on one line.
QString fitFault(const QLabel* l, const QString& text)
{
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const int flags = l->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
    if (need.width() <= room.width() && need.height() <= room.height())
        return {};
    return QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
        .arg(text)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// The width a line box leaves its text.
int textRoom(const QLineEdit* e)
{
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->rect();
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 4;  // the box's own horizontal margin, 2 px a side
}

double luminance(const QColor& c)
{
    const auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
}  // namespace

class TestReadableTexts : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useDataDir();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), gScreen);
    }
    void init() { setUpMainWindow(false); }
    void cleanup() { tearDownMainWindow(); }

    // The program's status panel of the main window, the window as large
    // as the screen holds it: the refusals beside a run (the longest run
    // name) and the waits of every menu item show whole, on two lines where
    // one is too short, and the status bar stays inside the window.
    void statusPanelShowsWholeTexts()
    {
        store->set("PowerSource", "Model_number", "4");
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        w.resize(QGuiApplication::primaryScreen()->availableGeometry().size() - FrameRoom);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settleLayouts();
        QLabel* panel = nullptr;
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            if (l->toolTip() == QLatin1String("Program Status"))
                panel = l;
        QVERIFY(panel);

        QStringList texts = {SetUpWaitsText};
        for (const char* run : {"high-frequency calibration", "switching transients test", "test-table run"}) {
            const RunScope scope{QString::fromLatin1(run)};
            texts << ui::DoorRefusalText() << ui::HeldControlsText() << SourceRefusalText();
        }
        for (QAction* top : w.menuBar()->actions())
            if (QMenu* m = top->menu())
                for (QAction* a : m->findChildren<QAction*>())
                    if (!a->isSeparator() && !a->menu() && !a->text().isEmpty())
                        texts << frmMain::MenuItemWaitsText(a->text());
        texts.removeDuplicates();
        const QString longest = *std::max_element(texts.cbegin(), texts.cend(), [](const QString& a, const QString& b) {
            return a.size() < b.size();
        });
        const QRect window = w.rect();
        for (const QString& text : texts) {
            ui::SetStatusText(1, text);
            settleLayouts();
            QCOMPARE(panel->text(), text);
            const QString fault = fitFault(panel, text);
            if (!fault.isEmpty() || text == longest)
                keepPicture(&w, QStringLiteral("status-panel"));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            const QRect bar(w.statusBar()->mapTo(&w, QPoint(0, 0)), w.statusBar()->size());
            QVERIFY2(window.contains(bar), qPrintable(text));
            QVERIFY2(w.size() == window.size(), qPrintable(text));
        }
        // Back to one line once the text fits there.
        ui::SetStatusText(1, QStringLiteral("Ready..."));
        settleLayouts();
        QVERIFY(panel->contentsRect().height() < 2 * panel->fontMetrics().height());
    }

    // The LAN address and port boxes of the Interface dialog hold the
    // widest address and port whole, the dialog as it opens on the screen.
    // Opened on LAN, or on another link and LAN then chosen (the dialog
    // then widens no more than its new frame needs).
    void interfaceBoxesShowWholeValues_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<LinkKind>("opened");
        for (LinkKind opened : {LinkKind::Lan, LinkKind::None, LinkKind::Rs232, LinkKind::Gpib}) {
            const char* on = opened == LinkKind::Lan ? "LAN" : opened == LinkKind::None ? "simulation"
                             : opened == LinkKind::Rs232 ? "RS-232" : "GPIB";
            QTest::addRow("default, %s", on) << "192.168.1.100" << "5025" << opened;
            QTest::addRow("widest, %s", on) << "255.255.255.255" << "65535" << opened;
            QTest::addRow("loopback, %s", on) << "127.0.0.1" << "50815" << opened;
        }
    }
    void interfaceBoxesShowWholeValues()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(LinkKind, opened);
        gIpAddress = address;
        gSocketPort = port.toInt();
        gInterfaceType = opened;
        frmInter d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        settleLayouts();
        if (opened != LinkKind::Lan) {
            d.optType(3)->click();
            settleLayouts();
        }
        // As narrow as the operator can make it (or as it opens where its
        // width was never more).
        d.resize(d.minimumSizeHint().expandedTo(d.minimumSize()));
        settleLayouts();
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size() - FrameRoom;
        QVERIFY2(d.width() <= screen.width() && d.height() <= screen.height(),
                 qPrintable(QString("%1x%2").arg(d.width()).arg(d.height())));
        QCOMPARE(d.txtIPaddress()->text(), address);
        QCOMPARE(d.txtIPPort()->text(), port);
        keepPicture(&d, QStringLiteral("interface-dialog-") + QTest::currentDataTag());
        for (QLineEdit* e : {d.txtIPaddress(), d.txtIPPort()}) {
            const int need = e->fontMetrics().horizontalAdvance(e->text());
            QVERIFY2(need <= textRoom(e), qPrintable(QString("%1: \"%2\" needs %3 px in %4")
                                                         .arg(e->objectName(), e->text())
                                                         .arg(need)
                                                         .arg(textRoom(e))));
        }
        d.close();
    }

    // Every heading of the step grid, of either test, whole in its column
    // (in bold, as the current cell's column draws it), the window as it
    // opens on the screen.
    void iecGridHeadingsWhole()
    {
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        RegisterIecWindows();
        const OpenedAsTheMenuDoes<frmIEC411Test> opened("frmIEC411Test");
        QVERIFY(opened);
        frmIEC411Test& w = *opened;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size() - FrameRoom;
        if (w.width() > screen.width() || w.height() > screen.height())
            w.resize(w.size().boundedTo(screen));
        settleLayouts();
        QVERIFY2(w.width() <= screen.width() && w.height() <= screen.height(),
                 qPrintable(QString("%1x%2").arg(w.width()).arg(w.height())));
        w.TabStrip1->setCurrentIndex(1);
        for (int level : {0, 1}) {
            w.optLevel[size_t(level)]->click();
            settleLayouts();
            QHeaderView* header = w.grdSequence->horizontalHeader();
            QFont bold = header->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            keepPicture(&w, QStringLiteral("iec-grid-%1").arg(level));
            // All six columns at once, none behind a scroll bar.
            QVERIFY(!w.grdSequence->horizontalScrollBar()->isVisible());
            for (int c = 0; c < w.grdSequence->columnCount(); ++c) {
                const QString heading = w.grdSequence->horizontalHeaderItem(c)->text();
                const int need = fm.horizontalAdvance(heading) + margins;
                QVERIFY2(need <= header->sectionSize(c),
                         qPrintable(QString("\"%1\" needs %2 px in %3").arg(heading).arg(need).arg(header->sectionSize(c))));
            }
        }
        w.close();
    }

    // The coloured relay button is the disabled one (the relay's present
    // state): its caption, as drawn, stands out from its colour at least
    // as far as a readable text must (4.5 to 1), on green and on red. The
    // buttons as the helper colours them, and as a test window shows them,
    // opened as its menu item opens it.
    void relayCaptionReadableOnItsColour_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("closed");
        QTest::newRow("open: Off on green") << QString() << false;
        QTest::newRow("closed: On on red") << QString() << true;
        QTest::newRow("switching window, open: Off on green") << "frmABD0100Dips" << false;
        QTest::newRow("switching window, closed: On on red") << "frmABD0100Dips" << true;
    }
    void relayCaptionReadableOnItsColour()
    {
        QFETCH(QString, window);
        QFETCH(bool, closed);
        QPushButton* coloured = nullptr;
        QWidget host;
        std::optional<OpenedAsTheMenuDoes<QWidget>> opened;
        if (window.isEmpty()) {
            auto* on = new QPushButton(QStringLiteral("On"), &host);
            auto* off = new QPushButton(QStringLiteral("Off"), &host);
            on->setGeometry(0, 0, 90, 30);
            off->setGeometry(100, 0, 90, 30);
            on->setEnabled(!closed);
            off->setEnabled(closed);
            ui::ColourRelayButtons(on, off, closed);
            host.resize(200, 40);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            coloured = closed ? on : off;
        } else {
            ResetSourceStateForTests();
            gAppTitle = "Torvimo";
            gOutputOn = closed ? RelayState::Closed : RelayState::Open;
            RegisterSwitchingWindows();
            opened.emplace(window);
            QVERIFY2(*opened, "the menu did not open the window");
            QVERIFY(QTest::qWaitForWindowExposed(opened->get()));
            settleLayouts();
            coloured = opened->get()->findChild<QPushButton*>(closed ? "cmdOutputOn" : "cmdOutputOff");
            QVERIFY(coloured);
            QVERIFY(!coloured->isEnabled());
        }
        const QImage image = coloured->grab().toImage();
        // The colour: what most of the button shows; the caption: the pixel
        // of the caption's place that stands out from it most.
        QHash<QRgb, int> count;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++count[image.pixel(x, y)];
        QRgb face = 0;
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() > count.value(face))
                face = it.key();
        QCOMPARE(QColor(face), closed ? QColor(255, 0, 0) : QColor(0, 255, 0));
        const QRect caption =
            coloured->fontMetrics().boundingRect(coloured->text()).translated(0, 0).adjusted(-2, -2, 2, 2);
        const QRect place(coloured->rect().center() - QPoint(caption.width() / 2, caption.height() / 2), caption.size());
        double best = 1.0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                if (image.rect().contains(x, y))
                    best = qMax(best, contrast(QColor(face), QColor(image.pixel(x, y))));
        keepPicture(coloured->window(), QStringLiteral("relay-buttons-") + QTest::currentDataTag());
        QVERIFY2(best >= 4.5, qPrintable(QString("contrast %1 to 1").arg(best)));
    }
};

int main(int argc, char** argv)
{
    // TORVIMO_TEST_SCREEN ("1280x800") gives another screen size.
    const QStringList size = qEnvironmentVariable("TORVIMO_TEST_SCREEN").split(QLatin1Char('x'));
    if (size.size() == 2)
        gScreen = QSize(size.at(0).toInt(), size.at(1).toInt());
    QTemporaryDir dir;
    if (!UseTestScreen(gScreen.width(), gScreen.height(), dir))
        return 1;
    QApplication app(argc, argv);
    TestReadableTexts t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_readabletexts.moc"

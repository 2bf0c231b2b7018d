// The advanced MIL-STD-704 window's display settings, through the dialogs
// the operator gets: the setting changed in the dialog shows on the graphs
// once the dialog has closed.
#include "FirmwareFixture.h"
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/Ms704MeasArea.h>
#include <core/ui/frmSetup.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/MeasurementWindows.h>
#include <platform/PlotView.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <compliance/firmware/FirmwareWindows.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QtTest>

class TestMs704Dialogs : public QObject {
    Q_OBJECT

private slots:
    // Each settings dialog of the measurement area: a value changed, the
    // dialog closed as the operator closes it (it has no OK), and the graph
    // shows it.
    void graphsShowTheClosedDialogsSettings_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("waveform graph settings") << 1;
        QTest::newRow("spectrum display settings") << 2;
    }
    void graphsShowTheClosedDialogsSettings()
    {
        QFETCH(int, tab);
        FirmwareFixture fx;
        setDialogs(nullptr);  // Qt's own dialogs, as the operator gets them
        gInterfaceType = LinkKind::None;
        gOptions[Option::Advanced] = true;
        gGraphSettings.Grid = 0;
        gWaveSettings.YScale[0] = 0;
        RegisterMeasurementWindows();
        RegisterFirmwareTestWindows();
        QTemporaryDir dir;
        const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
        QVERIFY(wOpened);
        frmMS704& w = *wOpened;
        w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
        w.show();
        auto* tabs = w.findChild<QTabBar*>("tabLoadMeas");
        tabs->setCurrentIndex(tab);
        auto* wave = w.findChild<PlotView*>("pegoCurrent(0)");
        auto* spectrum = w.findChild<PlotView*>("pegoSpectrum(0)");
        QVERIFY(!wave->isFixedScale(PlotView::ValueAxis::Left));
        QCOMPARE(spectrum->grid(), PlotView::Grid::Both);

        w.findChild<QPushButton*>("cmdDispSettings")->click();
        QDialog* d = nullptr;
        // The window itself is modal, as its menu item shows it: the
        // dialog comes over it.
        QTRY_VERIFY((d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) && d != &w);
        if (auto* setup = qobject_cast<frmSetup*>(d)) {
            setup->cmbGrid->setCurrentIndex(int(PlotView::Grid::None));
        } else {
            auto* waveSetup = qobject_cast<WaveformGraphSetup*>(d);
            QVERIFY(waveSetup);
            waveSetup->optScale[1]->click();
            waveSetup->txtScale[0]->setText("300");
        }
        // Still open: the graphs as they were.
        QVERIFY(!wave->isFixedScale(PlotView::ValueAxis::Left));
        QCOMPARE(spectrum->grid(), PlotView::Grid::Both);
        d->close();
        if (tab == 1)
            QTRY_VERIFY(wave->isFixedScale(PlotView::ValueAxis::Left));
        else
            QTRY_COMPARE(spectrum->grid(), PlotView::Grid::None);
        QTRY_COMPARE(QApplication::activeModalWidget(), &w);
    }
};

QTEST_MAIN(TestMs704Dialogs)
#include "tst_ms704dialogs.moc"

// Boxes whose value is kept rather than sent: the shunt factor of the
// calibration data window, the graph maxima of the trace set-up and of the
// test windows' graph settings, and the watt-hour meter's plot time; and the
// trace window's offset as a trace file brings it back. Typed with real key
// presses on a "." and on a "," workstation, ended with Return or left with
// the focus in the box when the window's action takes it: more decimals than
// the box shows, an exponent form, the other notation's separator, a letter
// and a number out of range. A number is what the box then shows, what is
// stored (with ".") and what the window shows when it is opened again; a text
// that is no number is refused with one message naming the box, and the
// value kept before stays.
#include "HeldWindow.h"
#include "MenuTables.h"
#include <calibration/CalibrationWindows.h>
#include <measurement/MeasurementWindows.h>
#include <QtTest>
#include "BoxTyping.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <calibration/frmRJrs.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/TraceDataFile.h>
#include <measurement/WattHourMeter.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWattHour.h>
#include <measurement/frmWaveSetup.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

// QVERIFY in a helper that returns an outcome.
#define QVERIFY2_RET(cond)                                                               \
    do {                                                                                 \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))     \
            return {};                                                                   \
    } while (false)

QString withPoint(QString text) { return text.replace(',', '.'); }

// What became of one entry, with ".".
struct Outcome {
    QString shown;                    // the box after the action
    QString stored;                   // the value kept (settings, set-up record, plot span)
    std::optional<QString> reopened;  // the box when the window is opened again
};

}  // namespace

class TestEntryBoxesSettings;
using BoxEntry = std::function<Outcome(TestEntryBoxesSettings*, const QString&, Way)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)

class TestEntryBoxesSettings : public QObject, CalFixture {
    Q_OBJECT

    // The calibration data window: the factor typed, the window closed (no
    // file wanted); the settings' factor (kept as the box shows it, in the
    // workstation's notation) and the box of a new window.
    Outcome shuntBox(const QString& typed, Way way)
    {
        Outcome o;
        QString shownThen;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmRJrs>("frmRJrs"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmRJrs& w = *static_cast<frmRJrs*>(heldW.get());
            w.Form_Activate();
            w.show();
            QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
            typeInto(w.txtShuntFactor, typed, way);
            dlg->answers = {false};
            w.reject();
            shownThen = w.txtShuntFactor->text();
            o.shown = withPoint(shownThen);
        }
        const QString stored = store->values.value("Torvimo/Calibration Equipment/Shunt Factor");
        QVERIFY2_RET(stored == shownThen);
        o.stored = withPoint(stored);
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmRJrs>("frmRJrs"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmRJrs& again = *static_cast<frmRJrs*>(heldAgain.get());
        again.Form_Activate();
        o.reopened = withPoint(again.txtShuntFactor->text());
        dlg->answers = {false};
        again.reject();
        return o;
    }

    // The trace set-up's voltage maximum ("Max =" chosen): typed, Close.
    Outcome waveScaleBox(const QString& typed, Way way)
    {
        gWaveSettings.YScale = {2, 0, 0};
        gWaveSettings.YMaximum = {425, 34, 5000};
        Outcome o;
        {
            frmWaveStp w;
            w.show();
            QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
            typeInto(w.txtScale[0], typed, way);
            w.cmdOk->click();
            o.shown = withPoint(w.txtScale[0]->text());
        }
        o.stored = QString::number(gWaveSettings.YMaximum[0], 'f', 2);
        frmWaveStp again;
        o.reopened = withPoint(again.txtScale[0]->text());
        return o;
    }

    // A test window's graph settings, current maximum ("Max =" chosen):
    // typed, the window closed.
    Outcome graphScaleBox(const QString& typed, Way way)
    {
        gWaveSettings.YScale = {0, 2, 0};
        gWaveSettings.YMaximum = {425, 34, 5000};
        Outcome o;
        {
            const QPointer<frmMeasGraphSetup> w = OpenTableGraphSetup();
            QVERIFY2_RET(w);
            QVERIFY2_RET(QTest::qWaitForWindowExposed(w));
            typeInto(w->txtScale[1], typed, way);
            w->close();
            QVERIFY2_RET(w);  // deleted once its close has been handled, not within it
            o.shown = withPoint(w->txtScale[1]->text());
            if (w->isVisible())
                w->close();  // refused at the first close: the kept maximum is stored
        }
        o.stored = QString::number(gWaveSettings.YMaximum[1], 'f', 2);
        const QPointer<frmMeasGraphSetup> again = OpenTableGraphSetup();
        QVERIFY2_RET(again);
        o.reopened = withPoint(again->txtScale[1]->text());
        again->close();
        return o;
    }

    // The watt-hour meter's plot time, 6 h in force: typed, then Return or
    // the graph area hidden with the focus in the box; the hours the plot
    // spans.
    Outcome plotTimeBox(const QString& typed, Way way)
    {
        gInterfaceType = LinkKind::None;
        const HeldWindow heldW(OpenAsTheMenuDoes<frmWattHour>("frmWattHour"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmWattHour& w = *static_cast<frmWattHour*>(heldW.get());
        w.show();
        QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
        w.chkPlot->setChecked(true);
        typeInto(w.txtPlotTime, "6", Way::Return);
        dlg->shown.clear();
        typeInto(w.txtPlotTime, typed, way);
        if (way == Way::InBox)
            w.chkPlot->click();
        Outcome o;
        o.shown = withPoint(w.txtPlotTime->text());
        o.stored = QString::number(w.meter().plotInterval() / meas::WattHourMeter::ticksPerPoint(1));
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterCalibrationWindows();
        RegisterMeasurementWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void settingBoxTakenAtUse_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<QString>("box");    // the name a refusal starts with
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, stored and reopened, with "."; empty: refused
        QTest::addColumn<QString>("kept");   // what a refusal leaves, with "."
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Box {
            const char* name;
            QString refusal, kept;
            BoxEntry entry;
            QList<Case> cases;
        };
        const QList<Box> boxes{
            {"shunt factor", "Shunt R Value", "0.100",
             [](TestEntryBoxesSettings* t, const QString& s, Way w) { return t->shuntBox(s, w); },
             {{"decimals", "0.012345678", "0.0123457"},
              {"exponent", "5e-2", "5e-2"},  // the factor as typed
              {"other separator", "0#05", ""},
              {"letter", "0.O5", ""},
              {"out of range", "0", ""}}},
            {"trace voltage maximum", "Voltage scale", "425.00",
             [](TestEntryBoxesSettings* t, const QString& s, Way w) { return t->waveScaleBox(s, w); },
             {{"decimals", "12.555", "12.56"},
              {"exponent", "1.25e1", "12.50"},
              {"other separator", "12#5", ""},
              {"letter", "1O", ""},
              {"out of range", "5000", "1000.00"}}},
            {"graph current maximum", "Current waveform scale", "34.00",
             [](TestEntryBoxesSettings* t, const QString& s, Way w) { return t->graphScaleBox(s, w); },
             {{"decimals", "12.555", "12.56"},
              {"exponent", "1.25e1", "12.50"},
              {"other separator", "12#5", ""},
              {"letter", "1O", ""},
              {"out of range", "5000", "1000.00"}}},
            {"plot time", "Plot time", "6",
             [](TestEntryBoxesSettings* t, const QString& s, Way w) { return t->plotTimeBox(s, w); },
             {{"decimals", "2.6", "3"},
              {"exponent", "2.4e1", "24"},
              {"other separator", "2#5", ""},
              {"letter", "1O", ""},
              {"out of range", "500", "168"}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << b.refusal << typed << c.taken << b.kept << d << way;
                    }
    }

    void settingBoxTakenAtUse()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, kept);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(this, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QVERIFY2(sameWordEachTime(messages), qPrintable(messages.join(" | ")));
            QVERIFY2(messages.first().startsWith(box + ": \"" + typed + "\""), qPrintable(messages.first()));
            taken = kept;
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
        QCOMPARE(o.shown, taken);
        QCOMPARE(o.stored, taken);
        if (o.reopened)
            QCOMPARE(*o.reopened, taken);
    }

    // The offset a trace file holds is shown as a typed offset would be, in
    // the workstation's notation and the whole milliseconds a capture then
    // sends; one that is no number loads nothing of the file.
    void traceOffsetLoadedAsTyped_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown and sent, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char* name;
            const char* inFile;
            const char* taken;
        } cases[] = {
            {"fraction", "12.7", "12"},
            {"exponent", "1.2e1", "12"},
            {"older file with a comma", "12,7", "12"},
            {"letter", "1O", ""},
            {"out of range", "5000", "1000"},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, '%c'", c.name, d.toLatin1()) << QString(c.inFile) << QString(c.taken) << d;
    }

    void traceOffsetLoadedAsTyped()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        workstation(decimal);
        gOutputMode = OutputMode::Ac;
        gOutputOn = RelayState::Closed;
        gFrequency = 60;
        gWaveAcqPeriod = 31.2f;
        gWaveAcqOffset = 0;
        gWaveAcqMode = false;
        gAsciiMeasMode = false;
        gWaveSettings.BufferSize = 16;
        gWaveSettings.BufferOffset = 0;
        src->withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.arrayMode = QStringLiteral("BIN");
        });
        const QString path = QDir(dataDir.path()).filePath("offset.wfd");
        QFile::remove(path);
        frmTMeas* w = frmTMeas::instance(true);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Form_Activate();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A trace saved with offset 77, the file then given the row's offset.
        typeInto(w->txtOffset, "77", Way::Return);
        w->mnuAData->trigger();
        dlg->files.push_back(path);
        w->mnuFSaveAs->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        QCOMPARE(text.count("\r\n\"77\"\r\n"), 1);
        text.replace("\r\n\"77\"\r\n", "\r\n\"" + inFile + "\"\r\n");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();

        typeInto(w->txtOffset, "-5", Way::Return);
        dlg->shown.clear();
        dlg->files.push_back(path);
        w->mnuFOpen->trigger();
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains("Offset") && messages.first().contains("offset.wfd"),
                     qPrintable(messages.first()));
            taken = "-5";
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
        QCOMPARE(withPoint(w->txtOffset->text()), taken);
        QCOMPARE(w->txtOffset->text(), QString(taken).replace('.', decimal));
        // A capture with the focus elsewhere sends what the box shows.
        src->clearLog();
        w->mnuAData->trigger();
        QStringList sent;
        for (const QString& line : src->log())
            for (qsizetype at = line.indexOf("sens:swe:offs "); at >= 0; at = line.indexOf("sens:swe:offs ", at + 1)) {
                const QString rest = line.mid(at + 14);
                sent << QString::number(rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';')).toDouble() * 1e3);
            }
        QVERIFY(!sent.isEmpty());
        for (const QString& s : sent)
            QCOMPARE(s, taken);
        w->close();
    }

    // A maximum that is no number keeps the graph settings open at their
    // close (the window has no other way to end): the refusal says how to
    // go on, and the operator goes on so: the maximum held is kept at the
    // next close, or the number typed then is.
    void graphSettingsRefusalSaysHowToGoOn_data()
    {
        QTest::addColumn<QString>("then");    // typed after the refusal; empty: none
        QTest::addColumn<double>("stored");
        QTest::newRow("closed again") << QString() << 34.0;
        QTest::newRow("a number typed") << QString("12") << 12.0;
    }
    void graphSettingsRefusalSaysHowToGoOn()
    {
        QFETCH(QString, then);
        QFETCH(double, stored);
        gWaveSettings.YScale = {0, 2, 0};
        gWaveSettings.YMaximum = {425, 34, 5000};
        const QPointer<frmMeasGraphSetup> w = OpenTableGraphSetup();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        dlg->shown.clear();
        typeInto(w->txtScale[1], "abc", Way::InBox);
        w->close();
        QVERIFY(w && w->isVisible());
        QCOMPARE(dlg->messages(),
                 QStringList{"Current waveform scale: \"abc\" is not a number. The maximum it held is back in the "
                             "box: close the window to keep it, or type a number from 0.01 to 1000 and close it."});
        QCOMPARE(gWaveSettings.YMaximum[1], 34.0f);
        if (!then.isEmpty())
            typeInto(w->txtScale[1], then, Way::InBox);
        w->close();
        QTRY_VERIFY(!w || !w->isVisible());
        QCOMPARE(double(gWaveSettings.YMaximum[1]), stored);
        QCOMPARE(gWaveSettings.YScale[1], 2);
        QCOMPARE(dlg->messages().size(), 1);
    }
};

QTEST_MAIN(TestEntryBoxesSettings)
#include "tst_entryboxessettings.moc"

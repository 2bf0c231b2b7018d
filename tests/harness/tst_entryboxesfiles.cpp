// Values that boxes and cells keep in the settings and in files, and bring
// back from them: the graph maxima and the trace window's sampling interval
// as the settings keep them (with "." on either workstation, and read back
// in the older "," form too), the sampling interval a trace file brings back,
// and the points of the waveform editor. Typed with real key presses on a
// "." and on a "," workstation, ended with Return or left with the focus in
// the box (the cell's editor open) when the window's action takes it: more
// decimals than the box shows, an exponent form, the other notation's
// separator, a letter and a number out of range. A number is what the box
// then shows, what is kept and what the window shows when opened again; a
// text that is no number is refused with one message naming the box (the
// row and column of a cell), and the value kept before stays.
#include <QtTest>
#include "BoxTyping.h"
#include "SomePlacement.h"
#include "EntryTyping.h"
#include "MenuTables.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <mainwindow/Settings.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/frmTMeas.h>
#include "TraceCapture.h"
#include <measurement/frmWaveSetup.h>
#include <waveforms/WaveformWindows.h>
#include <waveforms/frmEdit.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

// A check in a helper that returns what it has so far.
#define QVERIFY2_RET(cond, why)                                                                     \
    do {                                                                                            \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, qPrintable(why), __FILE__, __LINE__))  \
            return {};                                                                              \
    } while (false)

QString withPoint(QString text) { return text.replace(',', '.'); }

// What became of one entry, with ".".
struct Kept {
    QString shown;     // the box after the action
    QString stored;    // the text the settings hold for it
    QString reopened;  // the box when the window is opened again on the settings read back
};

}  // namespace

class TestEntryBoxesFiles;
using BoxEntry = std::function<Kept(TestEntryBoxesFiles*, const QString&, Way)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)

class TestEntryBoxesFiles : public QObject, CalFixture {
    Q_OBJECT

    QString stored(const char* section, const char* key) const
    {
        return store->values.value(QStringLiteral("Torvimo/%1/%2").arg(section, key), "<missing>");
    }

    // The settings saved at the end of the session and read at the start of
    // the next one, the values held before forgotten.
    QStringList saveAndReadBack()
    {
        gSocketPort = 5025;  // a port a session has (the fixture's state has none)
        SaveSettings(somePlacement());
        gWaveSettings.YMaximum = {1, 1, 1};
        gWaveAcqPeriod = 1;
        WindowPlacement p = somePlacement();
        bool protection = false;
        return ReadSettings(p, protection);
    }

    // The trace set-up's voltage maximum ("Max =" chosen): typed, OK.
    Kept waveScaleBox(const QString& typed, Way way)
    {
        gWaveSettings.YScale = {2, 0, 0};
        gWaveSettings.YMaximum = {425, 34, 5000};
        Kept o;
        {
            frmWaveStp w;
            w.show();
            if (!QTest::qVerify(QTest::qWaitForWindowExposed(&w), "exposed", "", __FILE__, __LINE__))
                return o;
            typeInto(w.txtScale[0], typed, way);
            w.cmdOk->click();
            o.shown = withPoint(w.txtScale[0]->text());
        }
        const QStringList unread = saveAndReadBack();
        QVERIFY2_RET(unread.isEmpty(), unread.join(' '));
        o.stored = stored("WaveSettings", "V_YMaximum");
        frmWaveStp again;
        o.reopened = withPoint(again.txtScale[0]->text());
        return o;
    }

    // A test window's graph settings, current maximum ("Max =" chosen):
    // typed, the window closed.
    Kept graphScaleBox(const QString& typed, Way way)
    {
        gWaveSettings.YScale = {0, 2, 0};
        gWaveSettings.YMaximum = {425, 34, 5000};
        Kept o;
        {
            const QPointer<frmMeasGraphSetup> w = OpenTableGraphSetup();
            QVERIFY2_RET(w, QStringLiteral("the graph settings open from a test-table window's Settings"));
            if (!QTest::qVerify(QTest::qWaitForWindowExposed(w), "exposed", "", __FILE__, __LINE__))
                return o;
            typeInto(w->txtScale[1], typed, way);
            w->close();
            QVERIFY2_RET(w, QStringLiteral("deleted once its close has been handled, not within it"));
            o.shown = withPoint(w->txtScale[1]->text());
            if (w->isVisible())
                w->close();  // refused at the first close: the kept maximum stays
        }
        const QStringList unread = saveAndReadBack();
        QVERIFY2_RET(unread.isEmpty(), unread.join(' '));
        o.stored = stored("WaveSettings", "C_YMaximum");
        const QPointer<frmMeasGraphSetup> again = OpenTableGraphSetup();
        QVERIFY2_RET(again, QStringLiteral("the graph settings open again"));
        o.reopened = withPoint(again->txtScale[1]->text());
        again->close();
        return o;
    }

    // The trace window's sampling interval on the three-phase source (steps
    // of 31.2 us): typed, Retrieve Data; the window opened again without a
    // link shows the interval the settings brought back.
    Kept intervalBox(const QString& typed, Way way)
    {
        traceState();
        Kept o;
        {
            frmTMeas* w = openTraceWindow();
            typeInto(w->txtPeriod, typed, way);
            w->mnuAData->trigger();
            o.shown = withPoint(w->txtPeriod->text());
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const QStringList unread = saveAndReadBack();
        QVERIFY2_RET(unread.isEmpty(), unread.join(' '));
        o.stored = stored("WaveAcquisition", "Period");
        gInterfaceType = LinkKind::None;
        frmTMeas* again = openTraceWindow();
        o.reopened = withPoint(again->txtPeriod->text());
        again->close();
        return o;
    }

    // A three-phase source.
    void traceState() { traceCaptureState(*src, 31.2f); }

    // The interval in each "sens:swe:tint" a capture sends, in microseconds.
    QStringList capturedIntervals(frmTMeas* w)
    {
        src->clearLog();
        w->mnuAData->trigger();
        QStringList out;
        for (const QString& v : textsAfter(src->log(), "sens:swe:tint "))
            out << QString::number(v.toDouble() * 1e6, 'f', 1);
        return out;
    }

    // The point editor's cell of row 301 (point 300): typed, then Return
    // and Close, or Close with the editor still open.
    struct PointEntry {
        QString shown;       // the cell after Close, with "."
        bool written = false;  // Close wrote the points back
        double volts = 0;    // point 300 as written, in volts
        QString reopened;    // the cell when the editor is opened again
    };
    PointEntry pointCell(const QString& typed, Way way)
    {
        gWaveData.fill(0);
        gDialogResult = false;
        PointEntry o;
        {
            frmEdit e(nullptr, {});
            e.show();
            e.activateWindow();
            if (!QTest::qVerify(QTest::qWaitForWindowActive(&e), "active", "", __FILE__, __LINE__))
                return o;
            QTableWidget* g = e.grdEdit;
            g->setCurrentCell(300, 0);
            g->editItem(g->item(300, 0));
            auto* editor = g->viewport()->findChild<QLineEdit*>();
            if (!QTest::qVerify(editor != nullptr, "editor", "", __FILE__, __LINE__))
                return o;
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClicks(editor, typed);
            if (way == Way::Return)
                QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            e.cmdOk->click();
            o.shown = withPoint(e.cellTexts()[300]);
            o.written = gDialogResult;
            o.volts = double(gWaveData[300]) * double(wavewin::PeakVolts(wavewin::HighRangeForArb()));
        }
        frmEdit again(nullptr, {});
        o.reopened = withPoint(again.cellTexts()[300]);
        return o;
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void settingKeptWithPoint_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<QString>("box");     // the name a refusal starts with
        QTest::addColumn<QString>("typed");   // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");   // shown and reopened, with "."; empty: refused
        QTest::addColumn<QString>("stored");  // the settings' text, on either workstation
        QTest::addColumn<QString>("kept");    // what a refusal leaves shown, with "."
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken, stored;
        };
        struct Box {
            const char* name;
            QString refusal, kept, keptStored;
            BoxEntry entry;
            QList<Case> cases;
        };
        const QList<Box> boxes{
            {"trace voltage maximum", "Voltage scale", "425.00", "425.00",
             [](TestEntryBoxesFiles* t, const QString& s, Way w) { return t->waveScaleBox(s, w); },
             {{"decimals", "12.555", "12.56", "12.56"},
              {"exponent", "1.25e1", "12.50", "12.50"},
              {"other separator", "12#5", "", ""},
              {"letter", "1O", "", ""},
              {"out of range", "5000", "1000.00", "1000.00"}}},
            {"graph current maximum", "Current waveform scale", "34.00", "34.00",
             [](TestEntryBoxesFiles* t, const QString& s, Way w) { return t->graphScaleBox(s, w); },
             {{"decimals", "12.555", "12.56", "12.56"},
              {"exponent", "1.25e1", "12.50", "12.50"},
              {"other separator", "12#5", "", ""},
              {"letter", "1O", "", ""},
              {"out of range", "5000", "1000.00", "1000.00"}}},
            // Whole steps of 31.2 us, one to ten of them; held there.
            {"sampling interval", "Sampling", "31.2", "31.2",
             [](TestEntryBoxesFiles* t, const QString& s, Way w) { return t->intervalBox(s, w); },
             {{"decimals", "62.45", "62.4", "62.4"},
              {"exponent", "6.24e1", "62.4", "62.4"},
              {"other separator", "62#4", "", ""},
              {"letter", "6O", "", ""},
              {"out of range", "5000", "312.0", "312"}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << b.refusal << typed << c.taken
                            << (c.taken.isEmpty() ? b.keptStored : c.stored) << b.kept << d << way;
                    }
    }

    void settingKeptWithPoint()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Kept o = entry(this, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QVERIFY(!messages.isEmpty());
            for (const QString& m : messages)
                QVERIFY2(m.startsWith(box + ": \"" + typed + "\""), qPrintable(m));
            taken = kept;
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
        QCOMPARE(o.shown, taken);
        QCOMPARE(o.stored, stored);
        QCOMPARE(o.reopened, taken);
    }

    // Settings an earlier build wrote on a "," workstation ("425,00") read
    // as the same values on either workstation, as do those written with
    // "."; the windows show them and the next save keeps them with ".".
    void olderSettingsRead_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("separator");  // of the stored texts
        for (QChar d : {QChar('.'), QChar(',')})
            for (const char* s : {".", ","})
                QTest::addRow("'%s' settings, '%c' workstation", s, d.toLatin1()) << d << QString(s);
    }

    void olderSettingsRead()
    {
        QFETCH(QChar, decimal);
        QFETCH(QString, separator);
        workstation(decimal);
        const auto written = [&](const char* text) { return QString(text).replace('.', separator); };
        store->values.insert("Torvimo/WaveSettings/V_YMaximum", written("212.50"));
        store->values.insert("Torvimo/WaveSettings/C_YMaximum", written("33.75"));
        store->values.insert("Torvimo/WaveSettings/P_YMaximum", written("4000.00"));
        store->values.insert("Torvimo/WaveSettings/V_YScale", "2");
        store->values.insert("Torvimo/WaveSettings/C_YScale", "2");
        store->values.insert("Torvimo/WaveAcquisition/Period", written("62.4"));
        WindowPlacement p = somePlacement();
        bool protection = false;
        QCOMPARE(ReadSettings(p, protection), QStringList());
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(gWaveSettings.YMaximum, (std::array<float, 3>{212.5f, 33.75f, 4000}));
        QCOMPARE(gWaveAcqPeriod, 62.4f);
        {
            frmWaveStp w;
            QCOMPARE(w.txtScale[0]->text(), in("212.50", decimal));
            QCOMPARE(w.txtScale[1]->text(), in("33.75", decimal));
        }
        gInterfaceType = LinkKind::None;
        frmTMeas* t = openTraceWindow();
        QCOMPARE(t->txtPeriod->text(), in("62.4", decimal));
        t->close();
        SaveSettings(p);
        QCOMPARE(stored("WaveSettings", "V_YMaximum"), QString("212.50"));
        QCOMPARE(stored("WaveSettings", "C_YMaximum"), QString("33.75"));
        QCOMPARE(stored("WaveSettings", "P_YMaximum"), QString("4000.00"));
        QCOMPARE(stored("WaveAcquisition", "Period"), QString("62.4"));
    }

    // The sampling interval a trace file holds is shown as a typed interval
    // would be, in the workstation's notation and in the steps a capture
    // then sends; the trace keeps the time axis it was taken with. One that
    // is no number loads nothing of the file, and the file is named.
    void traceIntervalLoadedAsTyped_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown and sent, with "."; empty: refused
        QTest::addColumn<double>("axis");    // the loaded trace's interval, us
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char* name;
            const char* inFile;
            const char* taken;
            double axis;
        } cases[] = {
            {"a step", "62.4", "62.4", 62.4},
            {"more decimals", "62.45", "62.4", 62.45},
            {"exponent", "6.24e1", "62.4", 62.4},
            // Unquoted, a comma parts two fields of the record file.
            {"comma form, quoted", "\"62,4\"", "62.4", 62.4},
            {"quoted", "\"62.4\"", "62.4", 62.4},
            {"letter", "6O.4", "", 0},
            {"number and text", "62.4us", "", 0},
            {"out of range", "5000", "312.0", 5000},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, '%c'", c.name, d.toLatin1())
                    << QString(c.inFile) << QString(c.taken) << c.axis << d;
    }

    void traceIntervalLoadedAsTyped()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(double, axis);
        QFETCH(QChar, decimal);
        workstation(decimal);
        traceState();
        const QString path = QDir(dataDir.path()).filePath("interval.wfd");
        QFile::remove(path);
        frmTMeas* w = openTraceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A trace saved with offset 77 and the present interval, the file
        // then given the row's interval (the line after the offset).
        typeInto(w->txtOffset, "77", Way::Return);
        w->mnuAData->trigger();
        dlg->files.push_back(path);
        w->mnuFSaveAs->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        file.close();
        const qsizetype at = lines.indexOf("\"77\"");
        QVERIFY(at > 0 && at + 1 < lines.size());
        lines[at + 1] = inFile;
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join("\r\n").toUtf8());
        file.close();

        // The window then set to other values than the file holds.
        typeInto(w->txtOffset, "-5", Way::Return);
        typeInto(w->txtPeriod, in("93.6", decimal), Way::Return);
        const QString title = w->st.traceTitle;
        w->st.traceTitle = "before";
        dlg->shown.clear();
        dlg->files.push_back(path);
        w->mnuFOpen->trigger();
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains("Sampling") && messages.first().contains("interval.wfd"),
                     qPrintable(messages.first()));
            // Nothing of the file loaded.
            QCOMPARE(w->txtOffset->text(), QString("-5"));
            QCOMPARE(w->st.traceTitle, QString("before"));
            taken = "93.6";
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
            QCOMPARE(w->txtOffset->text(), QString("77"));
            QCOMPARE(w->st.traceTitle, title);
            QCOMPARE(w->st.sampleInterval, float(axis));
        }
        QCOMPARE(w->txtPeriod->text(), in(taken, decimal));
        // A capture with the focus elsewhere sends what the box shows.
        const QStringList sent = capturedIntervals(w);
        QVERIFY(!sent.isEmpty());
        for (const QString& s : sent)
            QCOMPARE(s, QString::number(taken.toDouble(), 'f', 1));
        w->close();
    }

    // The waveform editor's points: whole volts within the range the peak
    // of the voltage range gives (-425 to 424 at 300 V, -213 to 212 at
    // 150 V), typed as any number entry is.
    void pointCellTakenAtClose_data()
    {
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, written and reopened; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        const struct {
            const char* name;
            const char* typed;
            const char* taken;
        } cases[] = {
            {"decimals", "12.5", ""},
            {"zero decimals", "12.0", "12"},
            {"exponent", "1.2e1", "12"},
            {"negative", "-37", "-37"},
            {"other separator", "12#0", ""},
            {"letter", "1O", ""},
            {"out of range", "500", ""},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (Way way : {Way::Return, Way::InBox})
                for (const auto& c : cases) {
                    QString typed = typedOn(c.typed, d);
                    QTest::addRow("%s, %s, '%c'", c.name, way == Way::Return ? "Return" : "editor open",
                                  d.toLatin1())
                        << typed << QString(c.taken) << d << way;
                }
    }

    void pointCellTakenAtClose()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const PointEntry o = pointCell(typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            // Told, the row and column named (again by the OK it stopped
            // when Return had refused it); nothing written.
            QVERIFY2(sameWordEachTime(messages), qPrintable(messages.join(" | ")));
            QVERIFY2(messages.first().startsWith("Row 301, column Value: \"" + typed + "\""),
                     qPrintable(messages.first()));
            QVERIFY(!o.written);
            QCOMPARE(o.volts, 0.0);
            QCOMPARE(o.reopened, QString("0"));
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, taken);
        QVERIFY(o.written);
        QVERIFY2(qAbs(o.volts - taken.toDouble()) < 1e-3, qPrintable(QString::number(o.volts)));
        QCOMPARE(o.reopened, taken);
    }
};

QTEST_MAIN(TestEntryBoxesFiles)
#include "tst_entryboxesfiles.moc"

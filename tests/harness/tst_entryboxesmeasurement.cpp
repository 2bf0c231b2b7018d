// The waveform trace window's sampling interval and trigger offset at the
// moment a capture or Save uses them. Typed with real key presses on a "."
// and on a "," workstation, ended with Return or left with the focus in the
// box: more decimals than the box shows, an exponent form, the other
// notation's separator, a letter and a number out of range. A number is held
// to the box's steps and limits and is then what the capture sends, what the
// saved trace file holds and what a capture sends again after the file is
// opened; a text that is no number is refused with one message naming the
// box, and nothing of it is sent or saved.
#include <QtTest>
#include "BoxTyping.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <measurement/TraceDataFile.h>
#include <measurement/frmTMeas.h>
#include "TraceCapture.h"
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

// What became of one entry, in the box's own unit and with ".".
struct Outcome {
    QString shown;                 // the box after the action
    QStringList sent;              // the entry's value in each command carrying it
    std::optional<QString> saved;  // the value in the saved file; nothing: none saved
    QStringList reopened;          // sent again after the saved file was opened
};

}  // namespace

class TestEntryBoxesMeasurement;
// Types an entry into a box and reports the outcome.
using BoxEntry = std::function<Outcome(TestEntryBoxesMeasurement*, const QString&, Way)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)

class TestEntryBoxesMeasurement : public QObject, CalFixture {
    Q_OBJECT

    // The source is three-phase (steps of 31.2 us, offsets from -312 ms).
    void traceState() { traceCaptureState(*src, 31.2f); }

    // Retrieve Data chosen from the menu: the box's value in the commands
    // carrying it, in microseconds (interval) or milliseconds (offset).
    QStringList capture(frmTMeas* w, bool interval)
    {
        src->clearLog();
        w->mnuAData->trigger();
        QStringList out;
        for (const QString& v : textsAfter(src->log(), interval ? "sens:swe:tint " : "sens:swe:offs "))
            out << QString::number(v.toDouble() * (interval ? 1e6 : 1e3), 'f', 1);
        return out;
    }

    // The sampling interval: typed, Retrieve Data.
    Outcome intervalBox(const QString& typed, Way way)
    {
        traceState();
        frmTMeas* w = openTraceWindow();
        typeInto(w->txtPeriod, typed, way);
        Outcome o;
        if (way == Way::Return && !dlg->messages().isEmpty())
            return o;  // refused as it was typed
        o.sent = capture(w, true);
        o.shown = w->txtPeriod->text();
        w->close();
        return o;
    }

    // The trigger offset: typed, Retrieve Data; typed again, Save As (the
    // file keeps the box's offset with the trace); the file opened in a new
    // window and Retrieve Data again.
    Outcome offsetBox(const QString& typed, Way way)
    {
        traceState();
        const QString path = QDir(dataDir.path()).filePath("entry.wfd");
        QFile::remove(path);
        Outcome o;
        {
            frmTMeas* w = openTraceWindow();
            typeInto(w->txtOffset, typed, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = capture(w, false);
            o.shown = w->txtOffset->text();
            typeInto(w->txtOffset, typed, way);
            dlg->files.push_back(path);
            w->mnuFSaveAs->trigger();
            if (QFile::exists(path)) {
                QString error;
                const std::optional<WaveformFileContents> f = ReadWaveformFile(path, &error);
                if (!QTest::qVerify(f.has_value(), "f", qPrintable(error), __FILE__, __LINE__))
                    return o;
                o.saved = QString(f->offsetText).replace(',', '.');
            }
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (!o.saved)
            return o;
        gWaveAcqOffset = 0;
        frmTMeas* again = openTraceWindow();
        dlg->files.push_back(path);
        again->mnuFOpen->trigger();
        o.reopened = capture(again, false);
        again->close();
        return o;
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init() { setUpCal(); }
    void cleanup()
    {
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void traceBoxTakenAtUse_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<QString>("box");    // the name a refusal starts with
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, sent and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Box {
            const char* name;
            QString refusal;
            BoxEntry entry;
            QList<Case> cases;
        };
        const QList<Box> boxes{
            // Whole steps of 31.2 us, one to ten of them; held there, not refused.
            {"interval", "Sampling", &TestEntryBoxesMeasurement::intervalBox,
             {{"decimals", "62.45", "62.4"},
              {"between steps", "75", "62.4"},
              {"exponent", "6.24e1", "62.4"},
              {"other separator", "62#4", ""},
              {"letter", "6O", ""},
              {"out of range", "500", "312.0"},
              {"below one step", "0", "31.2"}}},
            // Whole milliseconds, the fraction dropped; held to -312 .. 1000.
            {"offset", "Offset", &TestEntryBoxesMeasurement::offsetBox,
             {{"decimals", "12.7", "12"},
              {"exponent", "1.5e1", "15"},
              {"negative", "-20", "-20"},
              {"other separator", "1#5", ""},
              {"letter", "1O", ""},
              {"out of range", "5000", "1000"},
              {"out of range low", "-500", "-312"}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << b.refusal << typed << c.taken << d << way;
                    }
    }

    void traceBoxTakenAtUse()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(this, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            // Told once by each use refused (as typed, or by the capture,
            // then by Save As), the box named; nothing sent or saved.
            QVERIFY(!messages.isEmpty());
            for (const QString& m : messages)
                QVERIFY2(m.startsWith(box + ": \"" + typed + "\""), qPrintable(m));
            QCOMPARE(o.sent, QStringList{});
            QCOMPARE(o.saved, std::nullopt);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY2(!o.sent.isEmpty(), "nothing was sent");
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - taken.toDouble()) < 1e-6, qPrintable(o.sent.join(' ') + " for " + taken));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), taken.toDouble());
            QCOMPARE(o.reopened, o.sent);
        }
    }
};

QTEST_MAIN(TestEntryBoxesMeasurement)
#include "tst_entryboxesmeasurement.moc"

/*
 * Checks how a 2000-byte oscilloscope trace becomes 1024 points in gWaveData, and how the read
 * behaves when the reply is unusable or the bus call fails. Each test loads a reply into the scope
 * emulator, calls ReadDsoWaveform and then looks at the shared results: the wave data, the bus
 * calls, the dialogs, the pointer and the progress window. A slow but plain reference conversion,
 * expanded, supplies the expected points where no hand-worked values are given. The progress
 * window is one shared instance, so tests check that it is left hidden and at zero.
 */
#include <QtTest>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <core/ScopeRead.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <core/ui/frmProgress.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/ScopeEmulator.h>
#include <support/ScriptedDialogs.h>
#include <array>
#include <cmath>

namespace {

// The trace as the interpolation defines it: every sample, scaled by 16, is
// spread over 256 steps along the slope from the sample before it (2048
// before the very first one); every 500th step of a block of 125 samples is
// a point.
QList<float> expanded(const QByteArray& samples)
{
    QList<float> out;
    // This start value shapes the slope across sample 0 but never reaches a point: the only point
    // inside sample 0 is step 0, where k is 0 and the result is the sample itself.
    int before = 2048;
    for (int b = 0; b < 16; ++b) {
        QList<int> steps;
        for (int i = 0; i < 125; ++i) {
            // The cast to quint8 matters because char may be signed: byte 255 has to give 4080,
            // not -16.
            const int h = 16 * quint8(samples[125 * b + i]);
            // The slope is carried on beyond the sample, not drawn up to it: the steps start at h
            // and move away from the previous value, so they can leave the range 0 to 4080.
            for (int k = 0; k < 256; ++k)
                steps << int(std::floor(h + (h - before) * k / 256.0));
            before = h;
        }
        // A block has 125 * 256 = 32000 steps, which gives 64 points, and 16 blocks give 1024.
        // Counting restarts at step 0 in each block, so the first point of a block is exactly its
        // first sample.
        for (int s = 0; s < steps.size(); s += 500)
            out << float(std::clamp(steps[s], 0, 4095) / 2048.0 - 1.0);
    }
    return out;
}

QByteArray filled(int value) { return QByteArray(2000, char(value)); }

// Records what the progress window went through.
class ProgressWatch : public QObject {
public:
    // Kept in one list so that the order of window and bar events can be compared, not just their
    // number.
    QStringList events;  // "show", "hide", bar values as "bar N"
    explicit ProgressWatch(frmProgress* w)
    {
        w->installEventFilter(this);
        // The signal is sent only when the value changes, so setting the bar to a value it already
        // has leaves no entry.
        connect(w->ProgressBar1, &QProgressBar::valueChanged, this,
                [this](int v) { events << QStringLiteral("bar %1").arg(v); });
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            events << "show";
        else if (e->type() == QEvent::Hide)
            events << "hide";
        // Returning false lets the window handle the event as usual; the filter only listens.
        return false;
    }
};

}  // namespace

// Reading a trace from the oscilloscope over the fake GPIB bus it shares
// with the source.
class TestScopeRead : public QObject {
    Q_OBJECT

    EmulatedSource* src = nullptr;
    FakeGpibBus* bus = nullptr;
    ScopeEmulator* scope = nullptr;
    ScriptedDialogs* dlg = nullptr;
    // Filled by the busyPointer hook set in init, one entry per call.
    QStringList pointer;

    // Lies outside the range from -1 to just under 1 that a conversion can yield, so a written
    // entry can't be mistaken for an untouched one. It is exact as a float, which makes the direct
    // comparison sound.
    static constexpr float kUntouched = 7.5f;

    void checkWaveDataUntouched()
    {
        for (int i = 0; i < 4096; ++i)
            if (gWaveData[i] != kUntouched)
                QFAIL(qPrintable(QString("gWaveData[%1] changed to %2").arg(i).arg(gWaveData[i])));
    }
    // The bus calls of the transfer (the driver's registration left out).
    QStringList transcript() const
    {
        QStringList out;
        // Registration calls are dropped because the tests compare the whole list, and only the
        // transfer itself is of interest.
        for (const QString& c : bus->calls())
            if (!c.contains("GpibGlobalsForThread"))
                out << c;
        return out;
    }
    void checkProgressReset()
    {
        frmProgress* w = frmProgress::instance();
        QVERIFY(w->isHidden());
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->lblPercent->text(), QString("0"));
    }

private slots:
    void init()
    {
        // The reset comes first, as the globals set below would otherwise be at its mercy.
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gGpibBoard = 0;
        gGpibAddress = 1;
        // Has to match the address given to ScopeEmulator below; driverErrorsAreReported changes
        // it to 9 to address an empty place on the bus.
        gScopeAddress = 7;
        gWaveData.fill(kUntouched);
        src = new EmulatedSource;
        bus = new FakeGpibBus(*src, 1);
        scope = new ScopeEmulator(7);
        gpib::resetDriver();
        dlg = new ScriptedDialogs;
        pointer.clear();
        ui::Hooks h;
        h.busyPointer = [this](bool busy) { pointer << (busy ? "busy" : "normal"); };
        ui::SetHooks(h);
    }
    void cleanup()
    {
        // The hook captures this test object and writes to its pointer list, so it is taken out
        // before anything is dismantled. The objects then go in the reverse order of their
        // creation, with the bus before the source it was built on.
        ui::SetHooks({});
        gpib::resetDriver();
        delete dlg;
        delete scope;
        delete bus;
        delete src;
        // A test that stops at a failed check may leave the shared window open; this hides it for
        // the next one.
        HideProgress();
    }

    void goodBlockIsConverted_data()
    {
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<QList<float>>("expected");  // empty: compare with the expansion

        // Byte 128 scales to 2048, and 2048 / 2048 - 1 is 0.
        QTest::newRow("flat mid-scale") << filled(128) << QList<float>(1024, 0.0f);
        QTest::newRow("full scale") << filled(255) << QList<float>(1024, float(4080 / 2048.0 - 1));
        QTest::newRow("zero") << filled(0) << QList<float>(1024, -1.0f);

        // Point 1 of a block is step 244 of sample 1, on the slope from sample 0:
        // 1760 + 160 * 244 / 256 = 1912.5 and 1600 - 152.5 = 1447.5 (rounded down).
        QByteArray rise = filled(128), fall = filled(128);
        rise[0] = char(100), rise[1] = char(110);
        fall[0] = char(110), fall[1] = char(100);
        // The points from 2 on stay 0: the jump back to 128 is spread over sample 2, steps 512 to
        // 767, and the points nearest to it are steps 500 and 1000.
        QList<float> riseExp(1024, 0.0f), fallExp(1024, 0.0f);
        riseExp[0] = float(1600 / 2048.0 - 1), riseExp[1] = float(1912 / 2048.0 - 1);
        fallExp[0] = float(1760 / 2048.0 - 1), fallExp[1] = float(1447 / 2048.0 - 1);
        QTest::newRow("rise between samples") << rise << riseExp;
        QTest::newRow("fall rounds towards minus infinity") << fall << fallExp;

        // Steep steps overshoot beyond the scale and are clamped.
        QByteArray steps(2000, 0);
        // Point 1, for example, is step 244 of sample 1: 4080 + 4080 * 244 / 256 = 7968.75, which
        // is cut to 4095.
        for (int i = 0; i < 2000; ++i)
            steps[i] = char(i % 2 ? 255 : 0);
        QTest::newRow("alternating extremes") << steps << QList<float>();
        QByteArray random(2000, 0);
        // The fixed seed gives the same bytes on each run, so a failing point can be reproduced.
        QRandomGenerator gen(20260307);
        for (char& c : random)
            c = char(gen.bounded(256));
        QTest::newRow("random trace") << random << QList<float>();
        QByteArray ramp(2000, 0);
        // Rises by 7 per sample and drops steeply at each wrap, such as from 252 to 3, so gentle
        // slopes and clamped ones occur in one trace.
        for (int i = 0; i < 2000; ++i)
            ramp[i] = char((i * 7) % 256);
        QTest::newRow("saw tooth") << ramp << QList<float>();
    }
    void goodBlockIsConverted()
    {
        QFETCH(QByteArray, samples);
        QFETCH(QList<float>, expected);
        // Rows without hand values rely on expanded alone. The other rows first test expanded
        // itself, so that an error in the reference is not taken for one in the conversion.
        if (expected.isEmpty())
            expected = expanded(samples);
        else
            QCOMPARE(expanded(samples), expected);  // the hand values agree with the definition
        scope->setWaveReply(ScopeEmulator::block(samples));

        QVERIFY(ReadDsoWaveform());

        for (int i = 0; i < 1024; ++i)
            if (gWaveData[i] != expected[i])
                QFAIL(qPrintable(QString("point %1: %2, expected %3").arg(i).arg(gWaveData[i]).arg(expected[i])));
        // A trace fills the first 1024 entries; the rest of the array must keep its marker.
        for (int i = 1024; i < 4096; ++i)
            QCOMPARE(gWaveData[i], kUntouched);
        // One request and one receive make up the whole transfer; a read split into several calls
        // would fail here.
        QCOMPARE(transcript(), (QStringList{"Send 0 7 WAVE:DATA?\\n", "Receive 0 7 4012 256"}));
        QCOMPARE(scope->received(), QStringList{"WAVE:DATA?"});
        QVERIFY(src->log().isEmpty());  // the source hears nothing of it
        QVERIFY(dlg->shown.isEmpty());
        checkProgressReset();
    }

    void progressWindowFollowsTheTransfer()
    {
        frmProgress* w = frmProgress::instance();
        QCOMPARE(w->windowTitle(), QString("Progress Monitor"));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->parentWidget() == nullptr);
        QCOMPARE(w->lblPSign->text(), QString("%"));
        ProgressWatch watch(w);
        scope->setWaveReply(ScopeEmulator::block(filled(128)));
        QVERIFY(ReadDsoWaveform());
        QStringList expected{"show"};
        // The bar moves by 6 after each of the 16 blocks and so ends at 96, not 100. It is set
        // back to 0 before the window hides, which is what leaves it ready for the next transfer.
        for (int b = 1; b <= 16; ++b)
            expected << QString("bar %1").arg(6 * b);
        expected << "bar 0" << "hide";
        QCOMPARE(watch.events, expected);

        // The same window, reset, for the next transfer.
        watch.events.clear();
        // A silent scope makes the receive fail, and the short wait keeps the test quick. Only the
        // first and last events are checked, to show that the window also closes after a failure.
        scope->setSilent(true);
        bus->setMaxWaitMs(50);
        QVERIFY(!ReadDsoWaveform());
        QCOMPARE(watch.events.first(), QString("show"));
        QCOMPARE(watch.events.last(), QString("hide"));
        QCOMPARE(frmProgress::instance(), w);
    }

    void updateProgressPaintsAtOnce()
    {
        ShowProgress();
        frmProgress* w = frmProgress::instance();
        // A window that is not yet exposed need not paint, so the update must wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        int paints = 0;
        QString paintedText;
        struct PaintSpy : QObject {
            int* n;
            QString* text;
            QLabel* label;
            PaintSpy(int* n, QString* t, QLabel* l) : n(n), text(t), label(l) { l->installEventFilter(this); }
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) {
                    // The text is read while the paint event is being delivered, so it shows what
                    // was on the label at that moment and not what was set afterwards.
                    ++*n;
                    *text = label->text();
                }
                return false;
            }
        } spy(&paints, &paintedText, w->lblPercent);
        UpdateProgress(50);  // no event processing in between
        QCOMPARE(w->ProgressBar1->value(), 50);
        QCOMPARE(w->lblPercent->text(), QString("50"));
        // The spy was installed after the window was exposed and no event loop has run since, so a
        // paint counted here came from within UpdateProgress.
        QVERIFY(paints >= 1);
        QCOMPARE(paintedText, QString("50"));
        HideProgress();
        checkProgressReset();
    }

    // Replies that are no complete trace are refused; nothing is converted.
    void unusableBlockIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The header takes ten bytes, "#8" and the eight digits 00002000, so the 1500 in the
        // message counts data bytes alone.
        QTest::newRow("short block")
            << ("#800002000" + filled(128).left(1500))
            << "The DSO waveform block is incomplete: 1500 of 2000 data bytes were received. Operation aborted.";
        QTest::newRow("header only")
            << QByteArray("#800002000")
            << "The DSO waveform block is incomplete: 0 of 2000 data bytes were received. Operation aborted.";
        // The declared length is judged before the received one: this block is complete in itself
        // but too small for a trace.
        QTest::newRow("other length declared")
            << ScopeEmulator::block(filled(128).left(1000))
            << "The DSO waveform block holds 1000 data bytes; 2000 are needed for a waveform. Operation aborted.";
        // The message names the 4000 bytes that the header declares, so a longer trace is refused
        // and not cut down to its first 2000 bytes.
        QTest::newRow("longer trace declared")
            << ScopeEmulator::block(QByteArray(4000, char(128))).left(4012)
            << "The DSO waveform block holds 4000 data bytes; 2000 are needed for a waveform. Operation aborted.";
        QTest::newRow("text instead of a block")
            << QByteArray("+1.23456E-03\n")
            << "The DSO reply is not a waveform data block: it begins with \"+1.23456E-\" instead of \"#8\" "
               "and eight length digits. Operation aborted.";
        // The message quotes the first ten bytes of the reply, so the last digit of this longer
        // header is missing from it.
        QTest::newRow("nine-digit length field")
            << ("#9000002000" + filled(128))
            << "The DSO reply is not a waveform data block: it begins with \"#900000200\" instead of \"#8\" "
               "and eight length digits. Operation aborted.";
        QTest::newRow("no digit in the length")
            << ("#80000 000" + filled(128))
            << "The DSO reply is not a waveform data block: it begins with \"#80000 000\" instead of \"#8\" "
               "and eight length digits. Operation aborted.";
        // Bytes that can't be printed appear as \x and two capital hex digits. Three control bytes
        // and seven of the value 0x80 make up the ten quoted.
        QTest::newRow("control bytes shown readably")
            << ("\x01\x02\n" + filled(128))
            << "The DSO reply is not a waveform data block: it begins with "
               "\"\\x01\\x02\\x0A\\x80\\x80\\x80\\x80\\x80\\x80\\x80\" "
               "instead of \"#8\" and eight length digits. Operation aborted.";
        // Has a message of its own, as there are no first bytes to quote.
        QTest::newRow("empty reply")
            << QByteArray()
            << "The DSO sent an empty reply instead of its waveform data. Operation aborted.";
    }
    void unusableBlockIsRefused()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        scope->setWaveReply(reply);
        QVERIFY(!ReadDsoWaveform());
        QCOMPARE(dlg->messages(), QStringList{message});
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        // Exactly one call is expected: a failed read sets the pointer back to normal and does not
        // itself turn it to busy.
        QCOMPARE(pointer, QStringList{"normal"});
        checkWaveDataUntouched();
        checkProgressReset();
    }

    void driverErrorsAreReported_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("calls");
        // The scope emulator stays at address 7, so the request to 9 finds no listener. The read
        // stops there, and no receive appears among the calls.
        QTest::newRow("no scope at the address")
            << 9 << false
            << "Error requesting DSO waveform data. Operation aborted.\r\nibsta = &H8000 < ERR>\r\n"
               "iberr = ENOL <No Listener>\r\nibcnt = 0x0"
            << QStringList{"Send 0 9 WAVE:DATA?\\n"};
        // Here the request succeeds and the receive times out, so both calls are listed and the
        // message is the one for getting data.
        QTest::newRow("scope does not answer")
            << 7 << true
            << "Error getting waveform data from DSO. \r\nibsta = &HC000 < ERR TIMO>\r\n"
               "iberr = EABO <Op. aborted>\r\nibcnt = 0x0"
            << QStringList{"Send 0 7 WAVE:DATA?\\n", "Receive 0 7 4012 256"};
    }
    void driverErrorsAreReported()
    {
        QFETCH(int, address);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        gScopeAddress = address;
        scope->setSilent(silent);
        // A good reply is loaded in both rows, so the address or the silence is the only cause of
        // the failure.
        scope->setWaveReply(ScopeEmulator::block(filled(128)));
        bus->setMaxWaitMs(50);
        QVERIFY(!ReadDsoWaveform());
        QCOMPARE(dlg->messages(), QStringList{message});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(pointer, QStringList{"normal"});
        QCOMPARE(transcript(), calls);
        checkWaveDataUntouched();
        checkProgressReset();
    }
};

QTEST_MAIN(TestScopeRead)
#include "tst_scoperead.moc"

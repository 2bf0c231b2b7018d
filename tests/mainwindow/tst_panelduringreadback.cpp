// The front panel used while the main window reads the source's settings
// back (as it does each time it is activated), against a source one network
// hop away: what the operator gives is neither dropped nor shown done
// without being sent. It reaches the source once the read-back has ended,
// exactly as the same action does when nothing else waits, and the panel
// and the source end where that action leaves them.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <mainwindow/frmMain.h>
#include <support/EmulatedSource.h>
#include <support/MainWindowFixture.h>
#include <support/RemoteLan.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <functional>

namespace {
using PanelAction = std::function<void(frmMain&)>;

// Typed as the operator types, key by key: what the box held selected, the
// new text, Return. All of it is input, held as a whole while an exchange
// waits and handed on, in order, once it has ended.
void type(QLineEdit* box, const QString& text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The source's log once the lines on their way have arrived: unchanged for
// a quiet spell, or `lines` long and then quiet, whichever comes first.
QStringList settledLog(const EmulatedSource& src, qsizetype lines = -1)
{
    QStringList before;
    for (int i = 0; i < 600; ++i) {
        before = src.log();
        QTest::qWait(lines >= 0 && before.size() < lines ? 50 : 300);
        if (src.log() == before && (lines < 0 || before.size() >= lines || i > 40))
            break;
    }
    return src.log();
}

// What the panel shows and the program holds of the source's settings.
QString panelState(const frmMain& w)
{
    QStringList s;
    auto checked = [](const auto& buttons) {
        QString t;
        for (const QRadioButton* b : buttons)
            t += b->isChecked() ? '1' : '0';
        return t;
    };
    s << "mode " + checked(w.optMode) << "range " + checked(w.optRange) << "phases " + checked(w.optPhase)
      << "relay " + checked(w.optRelay) << "prot " + checked(w.optProt) << "sense " + checked(w.optSense)
      << "alc " + QString::number(w.chkALC->isChecked()) << "freq " + w.txtFreq->text();
    for (int p = 0; p < 3; ++p)
        s << QString("%1: %2 V %3 A %4 deg %5").arg(p).arg(w.lblAmp[p]->text(), w.lblCur[p]->text(),
                                                         w.lblPhs[p]->text(), w.cmbWave[p]->currentText());
    s << QString("held: relay %1 freq %2 range %3 mode %4 prot %5 sense %6 alc %7")
             .arg(int(gOutputOn))
             .arg(gFrequency)
             .arg(int(gVoltRange))
             .arg(int(gOutputMode))
             .arg(int(gCurrProtOn))
             .arg(int(gExtSense))
             .arg(int(gAlcMode));
    for (const PhaseSettingRec& ph : gPhaseSettings)
        s << QString("held: %1 V %2 A %3 deg wave %4")
                 .arg(ph.ACVolt)
                 .arg(ph.CurrLimit)
                 .arg(ph.PhaseAngle)
                 .arg(ph.WaveIndex);
    return s.join('\n');
}

// The source's output settings.
QString sourceState(const EmulatedSource& src)
{
    const EmulatedSource::Output o = src.state().out;
    QStringList s;
    s << QString("%1 %2 Hz range %3 prot %4 sense %5 alc %6 relay %7 registers %8")
             .arg(o.mode)
             .arg(o.frequency)
             .arg(o.voltRange)
             .arg(o.currProt)
             .arg(o.voltSense)
             .arg(o.alc)
             .arg(o.outputOn)
             .arg(src.state().saved.size());
    for (const EmulatedSource::Phase& ph : o.phases)
        s << QString("%1 V %2 A %3 deg %4").arg(ph.acVolt).arg(ph.current).arg(ph.phase).arg(ph.function);
    return s.join('\n');
}

void activate(frmMain& w)
{
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &e);
}
}  // namespace

Q_DECLARE_METATYPE(PanelAction)

class TestPanelDuringReadBack : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow();
    }
    void cleanup()
    {
        ResetPorts();
        tearDownMainWindow();
    }

    void actionGoesOutAfterTheReadBack_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<PanelAction>("act");
        const auto rows = [](int delay, const QStringList& only) {
            const QList<QPair<const char*, PanelAction>> all = {
                {"relay closed", [](frmMain& w) { w.optRelay[1]->click(); }},
                {"voltage typed", [](frmMain& w) { type(w.txtAmpc, "115"); }},
                {"current typed", [](frmMain& w) { type(w.txtCurc, "5"); }},
                {"frequency typed", [](frmMain& w) { type(w.txtFreq, "400"); }},
                {"phase B picked, angle typed",
                 [](frmMain& w) {
                     w.optPhaseSelect[1]->click();
                     type(w.txtPhsc, "240");
                 }},
                {"low range", [](frmMain& w) { w.optRange[0]->click(); }},
                {"DC mode", [](frmMain& w) { w.optMode[1]->click(); }},
                {"protection on", [](frmMain& w) { w.optProt[1]->click(); }},
                {"external sense", [](frmMain& w) { w.optSense[1]->click(); }},
                {"ALC on", [](frmMain& w) { w.chkALC->click(); }},
                {"square wave on phase A", [](frmMain& w) { w.cmbWave[0]->setCurrentIndex(SquareSlot); }},
                {"register saved", [](frmMain& w) { w.cmdSave->click(); }},
                {"relay closed, then 115 V",
                 [](frmMain& w) {
                     w.optRelay[1]->click();
                     type(w.txtAmpc, "115");
                 }},
            };
            for (const auto& [name, act] : all)
                if (only.isEmpty() || only.contains(name))
                    QTest::newRow(qPrintable(QString("%1 ms, %2").arg(delay).arg(name))) << delay << act;
        };
        rows(20, {});
        rows(300, {"relay closed, then 115 V"});
    }
    void actionGoesOutAfterTheReadBack()
    {
        QFETCH(int, delayMs);
        QFETCH(PanelAction, act);
        store->set("Interface", "Bus", "3");
        store->set("PowerSource", "Model_number", "4");
        store->set("UserLimits", "AllowDCMode", "1");
        store->set("UserLimits", "AllowACDCMode", "1");
        src->setThreePhase(true);
        src->overrideReply("curr? max", "10.000");
        TcpEmulator tcp(*src);
        RemoteLan lan;
        // Set up and the reference runs one millisecond away, the action
        // during the read-back at the row's delay.
        if (const QString why = lan.start(tcp, 1); !why.isEmpty())
            QSKIP(qPrintable(why));
        store->set("Interface", "IPAdress", DelayedNetwork::sourceAddress());
        store->set("Interface", "SocketPort", QString::number(lan.port));
        {
            frmMain w;
            QVERIFY(w.FormLoad({"Torvimo"}));
            QCOMPARE(gInterfaceType, LinkKind::Lan);
            QCOMPARE(gThreePhase, PhaseMode::Three);
            settledLog(*src);
            const EmulatedSource::State start = src->state();
            // The settings read back and the whole panel shown from them.
            const auto readAndShow = [&] {
                activate(w);
                w.mPanelReady = false;
                w.InitControls();
                w.mPanelReady = true;
                settledLog(*src);
            };
            readAndShow();
            const QString panelStart = panelState(w);

            // The action alone, with nothing waiting.
            src->clearLog();
            dlg->shown.clear();
            act(w);
            const QStringList alone = settledLog(*src);
            QVERIFY(!alone.isEmpty());
            const QString panelAlone = panelState(w);
            const QString sourceAlone = sourceState(*src);
            const QStringList boxesAlone = dlg->messages();

            // Back where it started; the read-back alone.
            src->withState([&](EmulatedSource::State& s) { s = start; });
            readAndShow();
            QCOMPARE(panelState(w), panelStart);
            src->clearLog();
            activate(w);
            const QStringList readBack = settledLog(*src);
            QVERIFY(readBack.size() > 20);

            // The action during the read-back, while one of its queries
            // waits for the reply.
            dlg->shown.clear();
            src->clearLog();
            lan.net.setDelay(delayMs);
            bool acted = false;
            QTimer during;
            during.setInterval(1);
            connect(&during, &QTimer::timeout, [&] {
                if (!acted && gReadStateBusy && gQueryBusy && src->log().size() >= 3) {
                    acted = true;
                    act(w);
                }
            });
            during.start();
            activate(w);
            during.stop();
            QVERIFY(acted);
            const QStringList seen = settledLog(*src, readBack.size() + alone.size());
            lan.net.setDelay(1);
            // The read-back whole, then the action whole. Between them the
            // panel may ask again what it shows as the read-back puts a
            // control back (a range shown is followed by its current
            // bound): queries only, nothing that changes the source.
            QVERIFY2(seen.size() >= alone.size() && seen.mid(seen.size() - alone.size()) == alone,
                     qPrintable(seen.join(" | ")));
            const QStringList before = seen.first(seen.size() - alone.size());
            QStringList extra;
            qsizetype next = 0;
            for (const QString& line : before) {
                if (next < readBack.size() && line == readBack[next])
                    ++next;
                else
                    extra << line;
            }
            QCOMPARE(next, readBack.size());
            for (const QString& line : extra)
                QVERIFY2(line.contains('?'), qPrintable(line + " in " + seen.join(" | ")));
            QCOMPARE(panelState(w), panelAlone);
            QCOMPARE(sourceState(*src), sourceAlone);
            QCOMPARE(dlg->messages(), boxesAlone);

            dlg->answers = {false};  // leave the relay as it is on the way out
            w.FormQueryUnload();
        }
        ResetPorts();
    }
};

QTEST_MAIN(TestPanelDuringReadBack)
#include "tst_panelduringreadback.moc"

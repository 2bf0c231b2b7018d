#pragma once
#include "EmulatorWaveformState.h"
#include "EmulatorListState.h"
#include "EmulatorIecState.h"
#include "EmulatorCalibrationState.h"
#include "EmulatorFirmwareState.h"
#include "EmulatorTableState.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include "EmulatorMeasurementState.h"
#include "EmulatorHarmonicState.h"
#include "EmulatorTraceState.h"
#include "EmulatorEutState.h"
#include <array>
#include <functional>

// An emulated power source for the tests: it parses the command lines the
// program sends, keeps the state a real unit would keep and answers the
// queries. It knows nothing of the link; TcpEmulator, PtyEmulator and
// FakeGpibBus carry its lines over TCP, a pseudo terminal or the fake GPIB
// library. Every member is thread-safe (one mutex): the links run in their
// own threads while the test reads and changes the state.
//
// Parsing rules:
// - A line holds one or more commands separated by ";". A command starting
//   with ":" is taken from the root. A command without the ":" is first
//   tried at the level of the previous command of the line (the previous
//   header minus its last node, as SCPI does) and, when nothing matches
//   there, from the root. Common commands ("*cls") leave the level alone.
// - Header nodes match their short or long form, any letter case
//   ("volt", "VOLTage", "Volt"); nodes in brackets in the table may be left
//   out ("[SOURce:]VOLTage[:LEVel]").
// - A query may carry a parameter after a blank ("freq? max").
// - The first failing command pushes its error and ends the line (the rest
//   of the line is not run); answers already produced are still sent.
// - Each line with at least one query gets one reply line: the answers
//   joined by ";", ended by "\n" (or "\r\n" with the CR LF fault).
class EmulatedSource {
public:
    struct Phase {
        double acVolt = 120.0;   // "volt:ac", "volt" in AC and AC+DC mode
        double dcVolt = 0.0;     // "volt:dc", "volt" in DC mode
        double offset = 0.0;     // "volt:offs"
        double current = 10.0;   // "curr"
        double phase = 0.0;      // "phas"
        double voltMax = 300.0;  // answer of "volt? max"
        QString function = QStringLiteral("SINUSOID");  // "func?" answer
        int clipThd = 10;        // "func:csin? thd"
        double impReal = 17.0;   // "outp:imp:real" (milliohms)
    };

    // The output settings that "*sav" stores and "*rcl" restores.
    struct Output {
        QString mode = QStringLiteral("AC");        // "AC", "DC" or "ACDC"
        double frequency = 60.0;
        QString freqMode = QStringLiteral("FIX");   // "FIX", "SENS", "AUX"
        double voltRange = 300.0;                   // "volt:rang?"
        bool currProt = false;                      // "curr:prot:stat?" 0/1
        double currProtDelay = 0.5;                 // seconds
        QString voltSense = QStringLiteral("INT");  // "INT" or "EXT"
        QString senseCoupling = QStringLiteral("AC");  // "AC" or "DC"
        QString riMode = QStringLiteral("LATC");    // "LATC", "LIVE", "OFF"
        int alc = 0;                                // 0 off, 1 on, 2 reg
        bool outputOn = false;
        bool impedanceOn = false;                   // "outp:imp:stat"
        bool coupled = true;                        // "inst:coup all|none"
        int selected = 0;                           // "inst:nsel" - 1
        std::array<Phase, 3> phases;
        Output();
    };

    struct UserWaveform {
        QString name;             // as the program sent it
        QList<double> points;     // last "trac:data"
    };

    struct State {
        // Identity and discovery.
        QString idn = QStringLiteral("NORVANE Instruments,Zq-E,HK1234,REV 1.05");
        QList<int> options;       // "*opt?" fields; default 21, Option::Advanced (2) on
        double freqMin = 45.0, freqMax = 1200.0;            // lim:freq:low?/high?
        double freqQueryMin = 16.0, freqQueryMax = 1200.0;  // "freq? min"/"freq? max"
        double limVoltHigh = 300.0, limVoltLow = 150.0;     // lim:volt:high?/low?
        double limCurrent = 10.0;                           // lim:curr?
        double currentMax = 10.0;                           // "curr? max"
        int limPhase = 0;                                   // lim:phase? 0/120/other
        QString systemConfig = QStringLiteral("+1,+0,NONE");  // syst:conf?
        QString outputCount = QStringLiteral("+1");           // syst:conf:nout?
        QString trigOutMode = QStringLiteral("FSTR");         // outp:ttlt:mode?
        QString scpiVersion = QStringLiteral("1997.0");       // syst:vers?
        double relayHold = 0.1;                               // pons:relay:hold? (s)
        double impedanceMax = 1000.0;                         // "outp:imp:real? max" (milliohms)

        Output out;
        QHash<int, Output> saved;  // "*sav n" registers
        int lastRegister = 15;     // highest register number of *sav/*rcl

        QList<UserWaveform> waveforms;  // user registers in catalog order
        int waveformRegisters = 62;     // capacity; "trac:def" beyond it gives -254
        WaveformMemoryState waveformMemory;

        QList<QPair<int, QString>> errors;  // oldest first
        int errorQueueSize = 30;

        int eventEnable = 0;  // "*ese" (standard event status enable register)

        // Other state the program sets.
        bool remote = false, lockout = false;  // syst:rem / syst:rwl / syst:loc
        QString arrayMode = QStringLiteral("ASC");  // meas:array:mode
        QString sweepInterval;                      // sens:swe:tint parameter
        QString thdMode = QStringLiteral("RMSQ");   // meas:thd:mode "RMSQ" or "FUND"
        QString controller = QStringLiteral("MASTER");  // syst:cont? "MASTER" or "AUX"
        int abortCount = 0;                         // "ABORT" commands seen
        // Power-on settings, self-test and front-panel display.
        QString powerOn = QStringLiteral("RST");      // outp:pon "RST" or "RCL0"
        QString clockMode = QStringLiteral("STAN");   // pons:cloc "STAN", "MAST", "AUX"
        QString selfTest = QStringLiteral("0");       // "*tst?" answer
        QList<QPair<int, QString>> selfTestErrors;    // queued by "*tst?"
        QString displayText;                          // disp:text, quotes removed
        bool displayOn = true;                        // disp:wind:stat
        QString displayMode = QStringLiteral("NORM"); // disp:mode "NORM" or "TEXT"
        EmulatorListState lists;                      // transient lists and triggers
        EmulatedMeasurement meas;                     // readings and watt-hour meter
        EmulatorIecState iec;                         // EN 61000-4-11 named starts
        EmulatedHarmonics harmonics;                  // harmonic arrays and THD
        EmulatedTrace trace;                          // waveform acquisition and record
        EmulatorCalibrationState cal;                 // calibration lock, codes, coefficients
        EmulatorFirmwareState firmware;               // DO-160 and MIL-STD-704 test programs
        EmulatorEutState eut;                         // EUT measurement faults
        EmulatorTableState tables;                    // test-table windows: frequency slew

        State();
    };

    // Fault switches (the links read them; see setters below).
    struct Faults {
        bool noReply = false;      // queries run but no reply line is sent
        int replyDelayMs = 0;      // pause before a reply is sent
        int splitGapMs = -1;       // -1: one write; else two writes this far apart
        int splitAt = -1;          // byte where the reply is cut; -1 = middle
        bool crlf = false;         // replies end in CR LF instead of LF
        int optionCount = -1;      // "*opt?" field count; -1 = options.size()
        int dropAfterLines = -1;   // lines until the link closes the connection; -1 never
        int silentAfterQueries = -1;  // query lines still answered before it goes silent; -1 never
        QString lateLine;          // the next line equal to this gets its reply late (once)
        // The line left unanswered (setUnansweredLine).
        QString quietLine;
        int quietTimes = 0;
        // The slow query kind (setSlowReply).
        QString slowLine;
        int slowMs = 0;
        int slowTimes = 0;
        int afterSlowMs = 0;
        int afterSlowLines = 0;
        int afterSlowLeft = 0;
        // The replies faulted by a pattern of the line (faultReplies).
        QRegularExpression faultPattern;
        int faultLateMs = -1;   // -1: on time
        int faultKeep = -1;     // bytes kept of the reply; -1: all of it
        int faultTimes = 0;
    };

    EmulatedSource();

    // One received line without its terminator. Logs it, runs it and returns
    // the reply to send: empty when the line held no query (or with the
    // no-reply fault), else one element holding the whole reply line.
    QList<QByteArray> handleLine(const QByteArray& line);

    // Every line received, exactly as received (Latin-1), oldest first.
    QStringList log() const;
    // When each line of log() came, in ms of real time since the source was
    // made (the same index as log()).
    QList<qint64> logTimes() const;
    // The time now on the clock of logTimes().
    qint64 elapsedMs() const;
    void clearLog();
    // Waits (real time) until the log holds at least n lines.
    bool waitForLog(int n, int timeoutMs = 5000) const;

    // The bytes on the wire of a byte-stream link (TCP, pseudo terminal), in
    // order: every received line with its terminator and every reply write,
    // as text lines "> " (to the source) or "< " (from it) followed by the
    // bytes with \r, \n, \\ and other non-printing bytes escaped (\xNN).
    void recordWire(bool received, const QByteArray& bytes);
    QByteArray wire() const;
    void clearWire();

    // State access under the lock.
    void withState(const std::function<void(State&)>& fn);
    State state() const;
    Phase phase(int index) const;  // 0..2

    // Convenience setters.
    void setIdn(const QString& idn);
    void setOptions(const QList<int>& fields);
    void setThreePhase(bool on);  // lim:phase 120 and nout "+3", or 0 and "+1"
    void pushError(int code, const QString& text);
    QList<QPair<int, QString>> errors() const;

    // Faults.
    Faults faults() const;
    void setNoReply(bool on);
    void setReplyDelay(int ms);
    void setSplitReply(int gapMs, int at = -1);  // gapMs < 0 switches it off
    void setCrLf(bool on);
    void setOptionCount(int n);  // extra fields answer 0; -1 restores
    // The peer that closes the connection: the n-th line received from now on
    // is logged but neither run nor answered, and the link closes the
    // connection (TCP only). -1 switches it off; the fault fires once.
    void setDropAfter(int lines);
    // The source that stops answering: the next n query lines are answered,
    // every later one is run but gets no reply (until -1 switches it off).
    void setSilentAfter(int queries);
    // The one late reply: the reply to the next line received equal to
    // `line` is held back until the line after it has come (the program
    // gave up on it and asked something else), and goes out just ahead of
    // that line's reply. Fires once.
    void setLateReply(const QString& line);
    // For the links: true for the line set late (once).
    bool takeLateReply(const QByteArray& line);
    // A query kind the source takes long over, as a slow unit does: the
    // replies to the next `times` lines equal to `line` go out `ms` after
    // the source began on them, and the `nextLines` query lines after each
    // of them are answered `nextMs` after the reply before them. The source
    // works through its lines in order: it begins on a line once the reply
    // before it is out. Other replies come as the delay fault says.
    void setSlowReply(const QString& line, int ms, int times = 1, int nextMs = 0, int nextLines = 0);
    // The replies to the next `times` query lines that `pattern` (a regular
    // expression, searched in the line without the blanks around it) finds
    // in: with keepBytes >= 0 only their first keepBytes bytes go out, with
    // no line end (a reply that stops part-way; 0: no reply at all); with
    // lateMs >= 0 they go out that long after the source began on them, as
    // the slow fault's. times 0 switches it off.
    void faultReplies(const QString& pattern, int lateMs, int keepBytes, int times = 1);
    // The next `times` lines equal to `line` (blanks around it aside) are
    // run but left unanswered; other lines holding the same query are
    // answered.
    void setUnansweredLine(const QString& line, int times = 1);
    // For the links, for a query line received: the ms its reply takes
    // after the reply before it, or -1 when the slow fault leaves it alone.
    int takeSlowReply(const QByteArray& line);
    // A device clear (GPIB): the source drops the work it had on hand, so
    // the lines the slow fault still held back after its slow reply are
    // answered as any other.
    void deviceCleared();
    // For the links: true once after the line that ran the drop fault out.
    bool takeDrop();
    // Replies held until the test has looked: while on, the reply to a line
    // goes out only once releaseReplies() has reached that line (the lines
    // counted by linesHandled() since the source was made), and then the
    // reply delay in force at that moment after it. Off lets every held
    // reply go as if released now. Byte-stream links only (TCP, the pseudo
    // terminal).
    void holdReplies(bool on);
    void releaseReplies(quint64 throughLine);
    quint64 linesHandled() const;
    // For the links: whether replies are held now, and whether the reply
    // to line n may go out.
    bool holdingReplies() const;
    bool replyReleased(quint64 line) const;
    // Runs action in the link's thread when a line equal to `line` arrives,
    // once, before that line is logged and run (the action must not call
    // back into this source).
    void onLine(const QString& line, std::function<void()> action);
    // The next line that `pattern` (a regular expression, searched in the
    // line without the blanks around it) finds in raises the error `code`
    // with `text` as the source runs it, as a command the source refuses
    // does; once. `then` sets faults at that moment, in the source's own
    // turn (the error read that follows the line late, say).
    void raiseErrorAt(const QString& pattern, int code, const QString& text,
                      std::function<void(Faults&)> then = {});
    // Replaces the answer of one query (resolved like a received query, so
    // "lim:volt:high?" also catches "LIMit:VOLTage:HIGH?"; a query parameter
    // is part of the key: "freq? max"). With rawLine the whole reply line of
    // a line holding that query becomes exactly `reply`, no terminator added
    // (a reply cut short). count < 0: until cleared; else that many times.
    void overrideReply(const QString& query, const QByteArray& reply, bool rawLine = false,
                       int count = -1);
    void clearOverrides();
    // Writes every keyword answer (letters only: "IDLE", "BUSY", "RST") as
    // `form` gives it, as sources differ in blanks and case; empty: as is.
    // With `queries` (resolved as overrideReply resolves them), only the
    // answers to those queries take the form, numbers as well as keywords
    // ("*opc?" answering "+1.000000E+00").
    void setKeywordForm(std::function<QString(const QString&)> form, const QStringList& queries = {});
    // Writes each field of one query's answer (resolved as overrideReply
    // resolves it; the fields are the answer's comma-separated items: the
    // "*opt?" flags, the points of a list) as `form` gives it, after any
    // override, as sources differ in how they write a number or a keyword
    // ("+0.000000E+00", " 0", "max"). An empty form writes it as is again.
    void setAnswerForm(const QString& query, std::function<QString(const QString&)> form);

    struct Override {
        int row = -1;
        QString param;
        QByteArray reply;
        bool rawLine = false;
        int count = -1;
    };

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_logChanged;
    State m_state;
    Faults m_faults;
    QStringList m_log;
    QList<qint64> m_logTimes;
    QElapsedTimer m_since;
    QByteArray m_wire;
    QList<Override> m_overrides;
    std::function<QString(const QString&)> m_keywordForm;
    QList<int> m_keywordFormRows;  // empty: every keyword answer
    struct AnswerForm {
        int row = -1;
        QString param;
        std::function<QString(const QString&)> form;
    };
    QList<AnswerForm> m_answerForms;
    // The answer of a query of `row` with `param` in the form set for it
    // (under the lock).
    QString answerInForm(int row, const QString& param, const QString& answer) const;
    // The table row and lower-case parameter of a query; -1 for none.
    static int queryRow(const QString& query, QString* param);
    QHash<QString, std::function<void()>> m_lineActions;
    struct RaisedError {
        QRegularExpression pattern;
        int code = 0;
        QString text;
        std::function<void(Faults&)> then;
    };
    QList<RaisedError> m_raised;
    bool m_dropNow = false;
    quint64 m_handled = 0;          // lines handled since the source was made
    bool m_holding = false;         // holdReplies
    quint64 m_releasedThrough = 0;  // the last line whose reply may go
};

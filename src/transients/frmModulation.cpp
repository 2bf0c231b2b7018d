/*
 * Builds a two-tab window for voltage and frequency modulation, keeps one record of settings per
 * tab, and runs, loads or saves those records. Typed text passes through acceptBox, which refuses
 * it or writes it back normalized and then reads the tab into its record; showEntries carries
 * values the other way, from record to boxes. Start hands the current tab's record and a fresh set
 * of limits to the runner, which reports back through callbacks and lets events in while it works.
 * That is why m_running guards Start, the file actions and closing. File dialogs answer through
 * callbacks, so the run state and the window's existence are checked again when the answer comes.
 */
#include "frmModulation.h"
#include <core/LinkHealth.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/RefusedEntries.h>
#include <core/ui/RunFocus.h>
#include <core/NumberEntry.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <core/ui/SourceDoor.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <reports/ReportHelpers.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <core/InputHold.h>

using namespace modulation;

namespace {
// A QPointer turns null when the window is destroyed, so ModulationWindow() gives null before the
// first window is built and after it is gone. Callers must test the result.
QPointer<frmModulation> g_instance;
const QString kFilter = QStringLiteral("Modulation Tests (*.mod)|*.mod|All Files (*.*)|*.*");

// Copies the global limits at the moment of the call. cmdStart_Click calls it for each run, so a
// range or mode changed while the window was open counts from the next Start.
ModulationLimits currentLimits()
{
    ModulationLimits l;
    l.dcMode = gOutputMode == OutputMode::Dc;
    l.highRange = gVoltRange == VoltRange::High;
    l.acVoltLow = gAcVoltLimitLow;
    l.acVoltHigh = gAcVoltLimitHigh;
    l.dcVoltLow = gDcVoltLimitLow;
    l.dcVoltHigh = gDcVoltLimitHigh;
    l.freqMin = gFreqMin;
    l.freqMax = gFreqMax;
    return l;
}
// The average box: volts with one decimal, hertz with two (as the
// frequency list's points are sent).
const char* averageMask(Tab t) { return t == Tab::Voltage ? "#0.0" : "#0.00"; }
// Uses the same decimal character as acceptBox, so text written from a record can be read back
// when the box is accepted again.
QString fmt(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar()); }
}  // namespace

frmModulation* ModulationWindow() { return g_instance.data(); }

frmModulation::frmModulation(QWidget* parent) : QMainWindow(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("frmModulation"));
    setWindowTitle(QStringLiteral("Modulation Control"));
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    tabModulation = new QTabWidget(central);
    tabModulation->setObjectName(QStringLiteral("tabModulation"));
    // Read once, while the window is built: the unit labels and the disabled Frequency tab keep
    // this mode for the window's life, whereas setDefaults, currentLimits and closeEvent read
    // gOutputMode afresh.
    const bool dc = gOutputMode == OutputMode::Dc;
    // The loop index is also the Tab value and the index into the box arrays and m_rec: 0 is
    // voltage, 1 is frequency. Changing the tab order would break tab() and each place that casts
    // between the two.
    for (int t = 0; t < 2; ++t) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("fraModMode%1").arg(t));
        auto* form = new QFormLayout(page);
        auto box = [&](const char* tip) {
            auto* e = new QLineEdit(page);
            e->setToolTip(QString::fromLatin1(tip));
            // textEdited comes only from the user's typing, not from setText, so filling the boxes
            // in showEntries does not mark the settings as changed.
            connect(e, &QLineEdit::textEdited, this, [this] { m_changed = true; });
            return e;
        };
        txtVNom[t] = box("Set nominal voltage");
        txtModDepth[t] = box("Modulation depth in % of Vnom");
        txtModFreq[t] = box("Modulation frequency");
        txtRunTime[t] = box("Run time in seconds");
        const QString unit = t == 0 ? (dc ? "Vdc" : "Vrms") : "Hz";
        const QString depthUnit = t == 0 ? (dc ? QStringLiteral("± Vdc") : QStringLiteral("± Vrms")) : "± Hz";
        auto row = [&](QLineEdit* e, const QString& u) {
            auto* w = new QWidget(page);
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e);
            h->addWidget(new QLabel(u, w));
            return w;
        };
        form->addRow(t == 0 ? "V Average:" : "F Average:", row(txtVNom[t], unit));
        form->addRow("Mod Depth:", row(txtModDepth[t], depthUnit));
        form->addRow("Rep Rate:", row(txtModFreq[t], "Hz"));
        form->addRow("Run time:", row(txtRunTime[t], "Secs."));
        // A copy for the callbacks below, which run long after the loop variable is gone; each box
        // must remember which tab it belongs to.
        const auto tabIndex = Tab(t);
        for (QLineEdit* e : {txtVNom[t], txtModDepth[t], txtModFreq[t], txtRunTime[t]})
            OnEntryFinished(e, this, [this, e, tabIndex] { acceptBox(e, tabIndex); });
        if (t == 0) {
            fraPhase = new QGroupBox(QStringLiteral("Ph&ase:"), page);
            auto* ph = new QHBoxLayout(fraPhase);
            for (int n = 0; n < 3; ++n) {
                chkPhase[n] = new QCheckBox(QString(QChar('A' + n)), fraPhase);
                chkPhase[n]->setToolTip(QStringLiteral("Select phase(s) to modulate"));
                // clicked is not emitted by setChecked, so loading a record into the phase boxes
                // leaves m_changed alone. The click itself does not reach the record; readEntries
                // picks it up with the next accepted box.
                connect(chkPhase[n], &QCheckBox::clicked, this, [this] { m_changed = true; });
                ph->addWidget(chkPhase[n]);
            }
            form->addRow(fraPhase);
        }
        tabModulation->addTab(page, t == 0 ? "Voltage" : (dc ? "[Freq n/a in DC mode]" : "Frequency"));
        tabModulation->setTabToolTip(t, t == 0 ? "Set voltage modulation parameters" : "Set frequency modulation parameters");
    }
    if (dc) {
        // No frequency modulation in DC mode: the tab strip takes no choice.
        tabModulation->setTabEnabled(1, false);
        tabModulation->tabBar()->setEnabled(false);
    }
    top->addWidget(tabModulation);
    auto* buttons = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("&Start"), central);
    cmdStart->setToolTip(QStringLiteral("Start modulation"));
    cmdAbort = new QPushButton(QStringLiteral("&Abort"), central);
    MarkRunStop(cmdAbort);
    cmdAbort->setToolTip(QStringLiteral("Abort modulation in progress"));
    auto* img = new QLabel(QStringLiteral("●"), central);
    img->setObjectName(QStringLiteral("imgOutput"));
    auto* lblOutput = new QLabel(QStringLiteral("Output ON"), central);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdAbort);
    buttons->addStretch();
    buttons->addWidget(img);
    buttons->addWidget(lblOutput);
    top->addLayout(buttons);
    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setValue(0);
    top->addWidget(ProgressBar1);
    setCentralWidget(central);
    lblStatus = new QLabel(QStringLiteral("Ready..."), this);
    statusBar()->addWidget(lblStatus, 1);
    connect(cmdStart, &QPushButton::clicked, this, &frmModulation::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &frmModulation::cmdAbort_Click);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({file->addAction(QStringLiteral("&New"), this, &frmModulation::mnuFNew_Click),
                        file->addAction(QStringLiteral("&Open..."), this, &frmModulation::mnuFOpen_Click),
                        file->addAction(QStringLiteral("&Save"), this, &frmModulation::mnuFSave_Click),
                        file->addAction(QStringLiteral("Save &As..."), this, &frmModulation::mnuFSAs_Click)});
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    menuBar()->addAction(QStringLiteral("&Help"), this, [] { ShowHelpTopic(900); });

    // A box disabled by itself stays disabled inside an enabled group, so on a split-phase model B
    // cannot be chosen while A and C can. Outside three-phase mode the whole group is locked.
    if (gThreePhase == PhaseMode::Three) {
        fraPhase->setEnabled(true);
        chkPhase[1]->setEnabled(!IsSplitPhase(gModelIndex));
    } else {
        fraPhase->setEnabled(false);
        chkPhase[0]->setChecked(true);
    }
    // The records must be filled before showEntries, which copies them into the boxes.
    setDefaults(Tab::Voltage);
    setDefaults(Tab::Frequency);
    showEntries(Tab::Voltage);
    showEntries(Tab::Frequency);
    ShowOutputState(this);

    // The runner reaches this window only through these callbacks. They capture the window itself,
    // and the runner is its member.
    RunView view;
    // At least 1, because a QProgressBar with the range 0 to 0 shows a moving busy bar instead of
    // a position.
    view.progressRange = [this](int m) { ProgressBar1->setRange(0, std::max(m, 1)); };
    // QProgressBar ignores a value beyond its range, so a late count is cut to the maximum: with a
    // range of 10, a value of 12 shows as 10 and the bar ends full.
    view.progress = [this](int v) { ProgressBar1->setValue(std::min(v, ProgressBar1->maximum())); };
    view.status = [this](const QString& s) { lblStatus->setText(s); };
    view.showOutputState = [this] { ShowOutputState(this); };
    // Lets clicks and close requests in during a run; without it neither Abort nor the window's
    // close button would be handled until the run had ended.
    view.processEvents = [] { programClock().processEvents(); };
    m_runner = ModulationRunner(view);
}

frmModulation::~frmModulation() = default;

Tab frmModulation::tab() const { return tabModulation->currentIndex() == 1 ? Tab::Frequency : Tab::Voltage; }

// Changes only the record; the caller must follow with showEntries to make the boxes agree. The
// voltage average starts from the first phase's setting for the present output mode, the frequency
// average from the set frequency.
void frmModulation::setDefaults(Tab t)
{
    if (t == Tab::Voltage)
        m_rec[0] = Defaults(gOutputMode == OutputMode::Dc ? gPhaseSettings[0].DCVolt : gPhaseSettings[0].ACVolt);
    else
        m_rec[1] = Defaults(gFrequency);
}

// Reads the whole tab, not just the box that changed. acceptBox calls it after rewriting the box,
// so the record holds the rounded value that is on screen.
void frmModulation::readEntries(Tab t)
{
    const int i = int(t);
    ModulationRec& r = m_rec[size_t(i)];
    r.average = ParseSingle(txtVNom[i]->text());
    // Depth and rate lose their sign, so -5 is stored as 5; the average above keeps its sign.
    r.depth = std::fabs(ParseSingle(txtModDepth[i]->text()));
    r.rate = std::fabs(ParseSingle(txtModFreq[i]->text()));
    r.runTime = RunTimeFromText(txtRunTime[i]->text());
    if (t == Tab::Voltage) {
        // Rebuilt from zero so that unticked phases drop out. A is bit 1, B is 2 and C is 4: A and
        // C together give 1 | 4 = 5, which showEntries tests bit by bit. A frequency record's
        // phases are left untouched.
        r.phases = 0;
        for (int n = 0; n < 3; ++n)
            if (chkPhase[n]->isChecked())
                r.phases |= 1 << n;
    }
}

bool frmModulation::acceptBox(QLineEdit* box, Tab t)
{
    const int i = int(t);
    // Copied first, because showEntries below overwrites the box and the refusal message is still
    // made from what was typed.
    const QString typed = box->text();
    if (!AcceptEntry(typed, QStringLiteral("0.##########"), DisplayDecimalChar())) {
        const QString name = box == txtVNom[i] ? (t == Tab::Voltage ? QStringLiteral("V Average")
                                                                   : QStringLiteral("F Average"))
                             : box == txtModDepth[i] ? QStringLiteral("Mod Depth")
                             : box == txtModFreq[i]  ? QStringLiteral("Rep Rate")
                                                     : QStringLiteral("Run time");
        // The box takes back the value it held; nothing is sent.
        showEntries(t);
        // The refusal is reported after the old value is back in the box; takeEntries later asks
        // RefusedAtUse about it.
        RefuseBoxEntry(box, name + QStringLiteral(": ") + EntryRefusal(typed, DisplayDecimalChar()));
        return false;
    }
    // Each box is brought to its own decimals once: what it then shows is
    // what a run sends and Save writes.
    if (box == txtVNom[i])
        box->setText(AcceptEntry(typed, QString::fromLatin1(averageMask(t)), DisplayDecimalChar())->text);
    else if (box == txtModDepth[i])
        box->setText(NormalizeModDepth(typed, t));
    else if (box == txtModFreq[i])
        box->setText(NormalizeModRate(typed));
    else
        box->setText(NormalizeRunTime(typed));
    // Must follow the rewriting above: an average typed as 120 on the voltage tab becomes 120.0 in
    // the box, and the record is read from that text.
    readEntries(t);
    return true;
}

// Accepts the four boxes again even if they were not touched, and stops at the first refusal, so
// one press gives one message. RefusedAtUse is asked first, since acceptBox would find the
// restored old value perfectly good.
bool frmModulation::takeEntries(Tab t)
{
    const int i = int(t);
    // A box refused as the press took the focus shows the value it held,
    // not the operator's: the action stops with its word.
    for (QLineEdit* e : {txtVNom[i], txtModDepth[i], txtModFreq[i], txtRunTime[i]})
        if (RefusedAtUse(e) || !acceptBox(e, t))
            return false;
    return true;
}

void frmModulation::showEntries(Tab t)
{
    // Writes the record with the same decimals acceptBox uses for the average, so showing a value
    // and accepting it again does not alter it.
    const int i = int(t);
    const ModulationRec& r = m_rec[size_t(i)];
    txtVNom[i]->setText(fmt(r.average, averageMask(t)));
    txtModDepth[i]->setText(fmt(r.depth, t == Tab::Voltage ? "#0.0" : "#0.00"));
    txtModFreq[i]->setText(fmt(r.rate, "#0.00"));
    txtRunTime[i]->setText(QString::number(r.runTime));
    if (t == Tab::Voltage)
        for (int n = 0; n < 3; ++n)
            chkPhase[n]->setChecked(r.phases & (1 << n));
}

void frmModulation::cmdStart_Click()
{
    // Events are handled during a run, so this can be entered again before the first call has
    // returned.
    if (m_running)
        return;
    // Set before the entries are checked, so the file actions are already refused while
    // takeEntries works on the boxes.
    m_running = true;
    SetRunControlEnabled(this, cmdStart, false, cmdAbort);
    const Tab t = tab();
    const int i = int(t);
    if (!takeEntries(t)) {
        m_running = false;
        cmdStart->setEnabled(true);
        return;
    }
    // Returns only when the run has ended or was aborted; Abort and close requests arrive inside
    // this call through processEvents.
    m_runner.start(t, m_rec[size_t(i)], currentLimits());
    txtRunTime[i]->setText(QString::number(m_rec[size_t(i)].runTime));
    // Must be false before the close() below, or closeEvent would take the run as still going and
    // put the close off again.
    m_running = false;
    SetRunControlEnabled(this, cmdStart, true, cmdAbort);
    if (m_closePending) {
        // The close that ended the run: the run's closing steps sent its
        // abort, the window's own close sends none again.
        m_closingAbortSent = true;
        m_closePending = false;
        close();
        m_closingAbortSent = false;
    }
}

void frmModulation::mnuFNew_Click()
{
    // While this window's modulation runs, the window shows the settings
    // that run: the file actions are refused whole, and so is an answer
    // that comes once the run has begun.
    if (ui::OwnRunRefuses(this, m_running))
        return;
    dialogs().askYesNo(QStringLiteral("This operation will erase all settings.\r\nAre you sure you want to continue ?"),
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ui::OwnRunRefuses(this, m_running))
                               return;
                           m_changed = false;
                           // With no name left, the next Save goes to Save As instead of
                           // overwriting the file that was open before.
                           m_fileName.clear();
                           for (Tab t : {Tab::Voltage, Tab::Frequency}) {
                               setDefaults(t);
                               showEntries(t);
                           }
                           forgetRefusals();
                       });
}

void frmModulation::chooseFile(const QString& title, bool forSaving, std::function<void(std::optional<QString>)> chosen)
{
    FileDialogOptions o;
    // The first dialog starts in the program folder; later ones start from the path last chosen,
    // whether it was opened or saved.
    if (m_dialogName.isEmpty())
        m_dialogName = paths::programFolder() + QStringLiteral("/*.mod");
    o.fileName = m_dialogName;
    o.filter = kFilter;
    o.title = title;
    QPointer<frmModulation> self(this);
    auto picked = [self, chosen = std::move(chosen)](const std::optional<QString>& name) {
        // A cancelled dialog and a destroyed window both give the caller an empty answer, so it
        // must not touch the window unless it gets a path.
        if (!self || !name) {
            chosen(std::nullopt);
            return;
        }
        QString path = *name;
        // Only the name is examined, so a dot in a folder does not count: test becomes test.mod,
        // while test.v2 stays as it is.
        if (!QFileInfo(path).fileName().contains('.'))
            path += QStringLiteral(".mod");
        self->m_dialogName = path;
        chosen(path);
    };
    if (forSaving)
        dialogs().saveFileName(o, picked);
    else
        dialogs().openFileName(o, picked);
}

void frmModulation::mnuFOpen_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    chooseFile(QStringLiteral("Open Modulation Test File..."), false, [this](const std::optional<QString>& chosen) {
        if (chosen)
            openChosen(*chosen);
    });
}

void frmModulation::openChosen(const QString& path)
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    // Case is ignored, so A.MOD passes; a name such as test.v2, which chooseFile leaves alone, is
    // turned down here.
    if (!path.contains(QStringLiteral(".mod"), Qt::CaseInsensitive)) {
        dialogs().message(QStringLiteral("File type selected is not a valid for this test mode.\r\n"
                                         "EN 61000-4 file type must be .mod."),
                          gAppTitle, MsgIcon::Information);
        return;
    }
    QString err;
    if (!LoadModulationFile(path, m_rec[0], m_rec[1], &err)) {
        dialogs().message("The modulation file could not be read.\r\n" + err, gAppTitle, MsgIcon::Critical);
        return;
    }
    // Reached only after a successful load, so a failed one leaves the file name, the changed mark
    // and the boxes as they were.
    m_changed = false;
    m_fileName = path;
    showEntries(Tab::Voltage);
    showEntries(Tab::Frequency);
    forgetRefusals();
}

// Called after showEntries by New and Open. takeEntries stops at a box whose refusal still stands,
// so an old refusal must not outlive the value it concerned.
void frmModulation::forgetRefusals()
{
    // Every box shows the program's value now (a file's, the defaults).
    for (const auto* boxes : {&txtVNom, &txtModDepth, &txtModFreq, &txtRunTime})
        for (QLineEdit* b : *boxes)
            ForgetBoxRefusal(b);
}

void frmModulation::save(const QString& path)
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    // The file holds both records, so both tabs must be accepted, including the one not in view. A
    // refusal on the voltage tab ends the save before the frequency boxes are looked at.
    if (!takeEntries(Tab::Voltage) || !takeEntries(Tab::Frequency))
        return;
    const QString err = SaveModulationFile(path, m_rec[0], m_rec[1]);
    if (!err.isEmpty()) {
        dialogs().message("Error in module frmModulation - Save_To_IniFile\r\n" + err, gAppTitle, MsgIcon::Critical);
        return;
    }
    // Cleared only once the file is written; after a refused entry or a write error, closing still
    // asks about the changes.
    m_changed = false;
}

void frmModulation::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    if (!m_fileName.isEmpty())
        save(m_fileName);
    else
        mnuFSAs_Click();
}

void frmModulation::mnuFSAs_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    saveAs({});
}

// `then` continues whatever waited for the save, such as a close. It is called after a cancelled
// dialog and a declined overwrite as well as after a save; only a destroyed window drops it. The
// menu passes an empty one.
void frmModulation::saveAs(std::function<void()> then)
{
    QPointer<frmModulation> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    chooseFile(QStringLiteral("Save Modulation Settings As..."), true, [self, after](const std::optional<QString>& chosen) {
        if (!self || !chosen) {
            after();
            return;
        }
        const QString path = *chosen;
        ConfirmOverwrite(path, QStringLiteral("File specified already exists. Do you want to \r\noverwrite this file?"),
                         gAppTitle, [self, after, path](bool yes) {
                             if (self && yes && !ui::OwnRunRefuses(self, self->m_running)) {
                                 self->m_fileName = path;
                                 self->save(path);
                             }
                             after();
                         });
    });
}

// May run more than once for one close: first during a run, where it only asks the run to stop,
// then from cmdStart_Click, and again after a question about unsaved changes. The flags keep the
// source commands from being repeated between these passes.
void frmModulation::closeEvent(QCloseEvent* e)
{
    m_runner.abort();
    if (m_running) {
        // The count-down ends at its next second; the window closes then.
        m_closePending = true;
        e->ignore();
        return;
    }
    // Closed during another window's run: nothing goes to the source (its
    // abort and mode resets would end that run). Sent once, before the
    // question about the changes.
    if (!m_closingSent && gInterfaceType != LinkKind::None && !AnyRunInProgress()) {
        // After a run ended by closing, only the abort and its wait are skipped; the modulation
        // modes are still reset.
        if (!m_closingAbortSent) {
            SendCommand(0, QStringLiteral("abort"));
            DelayMs(500);
        }
        ResetModulationModes(gOutputMode != OutputMode::Dc);
    }
    m_closingSent = true;
    // Unchanged settings close at once, as the left side already decides. Otherwise the window
    // stays open until the question is settled, with saveAs carrying on the close.
    const bool now =
        !m_changed ||
        CloseAskingToSave(this, &m_closeAnswered,
                          QStringLiteral("You made changes to the test parameters.\r\nWould you like to save these changes?"),
                          gAppTitle, false, [this](std::function<void()> go) { saveAs(go); });
    if (now) {
        // Cleared with the accepted close, so a window that is shown again sends its commands at
        // its next close.
        m_closingSent = false;
        e->accept();
        return;
    }
    e->ignore();
}

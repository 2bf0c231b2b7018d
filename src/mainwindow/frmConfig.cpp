/*
 * Shows a ConfigSession's record in a dialog and hands the operator's changes back to it. The
 * constructor builds the controls, then loads the session and copies its record into them. Clicks
 * on the radio buttons and the transfer box, and an accepted hold-off, go to the session as they
 * happen; the user limits, allowed modes and popup choice are collected by entries() when the
 * dialog is closed with its settings. cmdOk_Click applies and reject cancels, and m_finishing,
 * shared by both, lets the outcome be decided once.
 */
#include "frmConfig.h"
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/RefusedEntries.h>
#include <core/NumberEntry.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

namespace {
// Drawn as something to read rather than to fill in: the ground of the field
// (or of a check box's square) takes the colour of the window.
void lookReadOnly(QWidget* w)
{
    QPalette p = w->palette();
    // The three groups are set alike so that the look stays when the window loses the focus or the
    // control is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, p.color(group, QPalette::Window));
    w->setPalette(p);
}

// A box that shows a value and takes no input.
QLineEdit* infoField()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    lookReadOnly(e);
    // The width is measured from a sample number in the field's own font, so it follows the font
    // in use.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000.00")));
    return e;
}

QPushButton* button(const QString& caption)
{
    auto* b = new QPushButton(caption);
    // Enter in an entry box must not close the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The order is that of the user limit texts: showRecord, entries and the reset use the same index
// for txtSoft. Moving a caption here without its text would label a box with the wrong limit.
const char* const kUserLimitCaptions[ConfigUserLimitFields] = {
    "Frequency Max (Hz):",     "Frequency Min (Hz):",     "Vac High Range Max:",    "Vac Low Range Max:",
    "+Vdc High Range Max:",    "+Vdc Low Range Max:",     "-Vdc High Range Min:",   "-Vdc Low Range Min:",
};
}  // namespace

frmConfig::frmConfig(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("AC Source Configuration");
    buildWindow();
    // Loading comes after building because showRecord writes through the control pointers without
    // testing them, and they are null until buildWindow has run.
    Form_Load();
    // Placed once the loaded texts have given the layout its size.
    PositionForm(this);
}

frmConfig::~frmConfig() = default;

// Creates the controls and then connects them, once per dialog. The middle layout is declared
// outside its block because the remote inhibit and hold-off frames are added to it later, together
// with the right column.
void frmConfig::buildWindow()
{
    auto* top = new QVBoxLayout(this);

    // Identity.
    {
        auto* box = new QGroupBox;
        auto* g = new QGridLayout(box);
        lblModel = new QLabel;
        lblSerial = new QLabel;
        lblFWRev = new QLabel;
        lblKTRPartNumber = new QLabel;
        lblSeriesID = new QLabel;
        g->addWidget(lblModel, 0, 0);
        g->addWidget(lblSerial, 0, 1);
        g->addWidget(lblSeriesID, 0, 2);
        g->addWidget(lblFWRev, 1, 0);
        g->addWidget(lblKTRPartNumber, 1, 1);
        top->addWidget(box);
    }

    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // Left column: what the source is (information only).
    {
        auto* col = new QVBoxLayout;
        auto* limits = new QGroupBox("Hardware Limits:");
        auto* form = new QGridLayout(limits);
        static const char* const captions[6] = {"Frequency Max:", "Frequency Min:", "High Vac Range:",
                                                "Low Vac Range:",  "CurLimit Max:",  "Power Rating:"};
        static const char* const units[6] = {"Hz", "Hz", "V", "V", "A per amplifier", "VA"};
        // Captions, units and the record's limitTexts share this index, so the three lists must
        // keep one order.
        for (int k = 0; k < 6; ++k) {
            txtLimit[size_t(k)] = infoField();
            form->addWidget(new QLabel(captions[k]), k, 0);
            form->addWidget(txtLimit[size_t(k)], k, 1);
            form->addWidget(new QLabel(units[k]), k, 2);
        }
        form->setColumnStretch(1, 1);
        col->addWidget(limits);

        auto* sys = new QGroupBox("System:");
        txtSystemSetting = infoField();
        (new QVBoxLayout(sys))->addWidget(txtSystemSetting);
        col->addWidget(sys);

        fraPhase = new QGroupBox("Phase C angle:");
        txtPhase = infoField();
        (new QVBoxLayout(fraPhase))->addWidget(txtPhase);
        col->addWidget(fraPhase);

        fraController = new QGroupBox("Controller:");
        lblControllerState = new QLabel;
        (new QVBoxLayout(fraController))->addWidget(lblControllerState);
        col->addWidget(fraController);
        col->addStretch();
        columns->addLayout(col);
    }

    // Middle column: installed options (information only), and below them
    // the remote inhibit and relay hold-off of the source's settings, so
    // that the dialog fits a laptop screen.
    auto* mid = new QVBoxLayout;
    {
        auto* opts = new QGroupBox("Options:");
        auto* g = new QGridLayout(opts);
        for (int k = 0; k < ConfigOptionBoxes; ++k) {
            auto* c = new QCheckBox;
            // The box is closed to the mouse and the focus instead of being disabled, so its
            // caption is not greyed. Its tick comes from showRecord.
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            c->setFocusPolicy(Qt::NoFocus);
            lookReadOnly(c);
            chkOption[size_t(k)] = c;
            // The boxes fill a column of nine before the next one starts: index 10 stands in row 1
            // of column 1.
            g->addWidget(c, k % 9, k / 9);
        }
        mid->addWidget(opts);
        columns->addLayout(mid);
    }

    // Right column: the source's settings.
    {
        auto* col = new QVBoxLayout;
        // Builds a titled frame of radio buttons and numbers them from 0 in the order of the
        // captions. The number is both the index in the button array and the id the group reports
        // on a click. The array is written through a plain pointer, so there must be no more
        // captions than the array has places. The frame is returned for callers that hide it
        // later.
        auto radioFrame = [&](const char* title, std::initializer_list<const char*> captions, QButtonGroup*& group,
                              QRadioButton** buttons, QVBoxLayout* into) {
            auto* box = new QGroupBox(title);
            auto* v = new QVBoxLayout(box);
            group = new QButtonGroup(this);
            int id = 0;
            for (const char* c : captions) {
                auto* r = new QRadioButton(c);
                group->addButton(r, id);
                buttons[id++] = r;
                v->addWidget(r);
            }
            into->addWidget(box);
            return box;
        };
        radioFrame("Clock sync:", {"Internal", "Ext. or Line", "To -QM (AUX)"}, m_syncGroup, optSync.data(), col);
        fraTrigMode = radioFrame("Ext. Trig Mode:", {"Trigger", "Func. Strobe"}, m_trigGroup, optTrigMode.data(), col);
        fraTHDMode = radioFrame("THD Calc Mode:", {"/ RMSQuare", "/ FUNDamental"}, m_thdGroup, optTHDMode.data(), col);
        radioFrame("Remote Inhibit:", {"Live", "Latch", "Off"}, m_riGroup, optRemInhibit.data(), mid);

        fraRelayHoldoff = new QGroupBox("Relay Holdoff:");
        auto* h = new QHBoxLayout(fraRelayHoldoff);
        txtRelayHoldoff = new QLineEdit;
        txtRelayHoldoff->installEventFilter(this);
        h->addWidget(txtRelayHoldoff);
        h->addWidget(new QLabel("msec."));
        mid->addWidget(fraRelayHoldoff);
        mid->addStretch();

        chkAsciiMode = new QCheckBox("Use ASCII Xfrs");
        col->addWidget(chkAsciiMode);
        cmdLANSettings = button("LAN Settings");
        col->addWidget(cmdLANSettings);
        col->addStretch();
        columns->addLayout(col);
    }

    // The operator's own limits.
    {
        auto* row = new QHBoxLayout;
        auto* limits = new QGroupBox("User Limits:");
        auto* g = new QGridLayout(limits);
        for (int k = 0; k < ConfigUserLimitFields; ++k) {
            txtSoft[size_t(k)] = new QLineEdit;
            // Two limits share a row, each as a label and a box. Index 5 gives row 2 with its
            // label in column 2 and its box in column 3; the eight fields use rows 0 to 3, which
            // leaves row 4 to the button.
            const int r = k / 2, c = (k % 2) * 2;
            g->addWidget(new QLabel(kUserLimitCaptions[k]), r, c);
            g->addWidget(txtSoft[size_t(k)], r, c + 1);
        }
        cmdResetUserLimits = button("Set User Limits to Maximum Values");
        g->addWidget(cmdResetUserLimits, 4, 0, 1, 4);
        row->addWidget(limits, 1);

        auto* right = new QVBoxLayout;
        auto* modes = new QGroupBox("Allowed Modes:");
        auto* v = new QVBoxLayout(modes);
        static const char* const modeCaptions[ConfigAllowedModes] = {"AC", "DC", "AC+DC"};
        for (int k = 0; k < ConfigAllowedModes; ++k) {
            chkAllowMode[size_t(k)] = new QCheckBox(modeCaptions[k]);
            v->addWidget(chkAllowMode[size_t(k)]);
        }
        right->addWidget(modes);
        chkDataEntryError = new QCheckBox("Show Error message popup on invalid entries.");
        right->addWidget(chkDataEntryError);
        right->addStretch();
        // The dialog's buttons under them.
        auto* h = new QHBoxLayout;
        cmdOk = button("Cl&ose");
        cmdCancel = button("&Cancel");
        cmdHelp = button("&Help");
        h->addStretch();
        h->addWidget(cmdOk);
        h->addWidget(cmdCancel);
        h->addWidget(cmdHelp);
        right->addLayout(h);
        row->addLayout(right);
        top->addLayout(row);
    }

    // Only the operator's own clicks reach the session; what the load
    // selects is not a change.
    // Each group's buttons stand in the order of its values' codes.
    connect(m_syncGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // An id that matches no mode gives no value, and the session is then left as it is.
        if (const auto mode = fromStored<SyncMode>(id))
            m_session.pickSync(*mode);
    });
    connect(m_trigGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (const auto mode = fromStored<TrigOutMode>(id))
            m_session.pickTrigMode(*mode);
    });
    connect(m_thdGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (const auto mode = fromStored<ThdMode>(id))
            m_session.pickThdMode(*mode);
    });
    connect(m_riGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (const auto mode = fromStored<RemoteInhibit>(id))
            m_session.pickRemoteInhibit(*mode);
    });
    connect(chkAsciiMode, &QCheckBox::clicked, this, [this](bool on) { m_session.setAscii(on); });
    OnEntryFinished(txtRelayHoldoff, this, [this] {
        // A box that was only entered and left is not taken. One taken by the Enter key has its
        // modified mark cleared, so leaving it afterwards does not enter the value again.
        if (txtRelayHoldoff->isModified())
            txtRelayHoldoff_Accept();
    });
    connect(cmdResetUserLimits, &QPushButton::clicked, this, [this] { cmdResetUserLimits_Click(); });
    connect(cmdLANSettings, &QPushButton::clicked, this, [this] { cmdLANSettings_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}

void frmConfig::Form_Load()
{
    // A failed load does not stop the dialog from opening: the record is shown as far as it was
    // filled, then the operator is told. The record goes first so that the controls already hold
    // it while the message stands.
    try {
        m_session.load();
    } catch (const RuntimeError& e) {
        showRecord(m_session.record());
        dialogs().message("Trapped error while loading frmConfig: " + e.description, gAppTitle, MsgIcon::Critical);
        return;
    } catch (const std::exception& e) {
        showRecord(m_session.record());
        dialogs().message("Trapped error while loading frmConfig: " + QString::fromLocal8Bit(e.what()), gAppTitle,
                          MsgIcon::Critical);
        return;
    }
    showRecord(m_session.record());
}

// Copies the whole record into the controls. Texts, ticks and selections written here do not come
// back to the session as operator changes, because the connections listen for clicks.
void frmConfig::showRecord(const ConfigRecord& r)
{
    for (int k = 0; k < ConfigOptionBoxes; ++k) {
        chkOption[size_t(k)]->setText(r.optionCaptions[size_t(k)]);
        chkOption[size_t(k)]->setChecked(r.optionTicked[size_t(k)]);
    }
    chkOption[size_t(toStored(Option::Lan))]->setVisible(r.lanOptionBoxVisible);
    chkOption[size_t(toStored(Option::PhaseMode))]->setEnabled(r.phaseModeBoxEnabled);

    // The stored code of the mode is the button's index, so it must stay within the array: 0 to 2
    // here, and 0 to 1 for the trigger and THD modes. A new mode needs its button at the same
    // place.
    optSync[size_t(toStored(r.sync))]->setChecked(true);
    // The disabled state is set apart from the selection, so a mode that can no longer be picked
    // is still shown when it is the one in force.
    optSync[1]->setEnabled(r.syncLineEnabled);
    optSync[2]->setEnabled(r.syncAuxEnabled);

    txtPhase->setText(r.phaseText);
    chkAsciiMode->setEnabled(r.asciiEnabled);
    chkAsciiMode->setChecked(r.ascii);
    optTrigMode[size_t(toStored(r.trigMode))]->setChecked(true);

    lblModel->setText(r.modelText);
    lblSerial->setText(r.serialText);
    lblFWRev->setText(r.revisionText);
    lblKTRPartNumber->setText(r.partNumberText);
    lblSeriesID->setText(r.seriesText);
    lblSeriesID->setVisible(r.seriesVisible);

    for (int k = 0; k < 6; ++k)
        txtLimit[size_t(k)]->setText(r.limitTexts[size_t(k)]);
    txtSystemSetting->setText(r.systemSetting);

    for (int k = 0; k < ConfigUserLimitFields; ++k)
        txtSoft[size_t(k)]->setText(r.userLimitTexts[size_t(k)]);
    for (int k = 0; k < ConfigAllowedModes; ++k)
        chkAllowMode[size_t(k)]->setChecked(r.allowedModes[size_t(k)]);

    fraController->setVisible(r.controllerVisible);
    lblControllerState->setText(r.controllerState);
    fraTHDMode->setVisible(r.thdVisible);
    // The THD mode may be absent; the buttons then stay as they were, which after building means
    // none is selected.
    if (r.thdMode)
        optTHDMode[size_t(toStored(*r.thdMode))]->setChecked(true);

    chkDataEntryError->setChecked(r.showEntryErrors);
    txtRelayHoldoff->setText(QString::number(r.relayHoldoff));
    optRemInhibit[size_t(toStored(r.riMode))]->setChecked(true);
    cmdLANSettings->setVisible(r.lanSettingsVisible);
}

bool frmConfig::eventFilter(QObject* watched, QEvent* event)
{
    // Both the main Enter key and the one on the number pad take the hold-off. The event ends here
    // whether the entry was accepted or refused, so the dialog does not see the key.
    if (watched == txtRelayHoldoff && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            txtRelayHoldoff_Accept();
            return true;  // the key goes no further
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmConfig::txtRelayHoldoff_Accept()
{
    // Taken, the box shows the whole milliseconds that are sent ("12.9"
    // is 12); refused, the value in force again, and a word: Close then
    // stores nothing until a hold-off is taken.
    const QString typed = txtRelayHoldoff->text().trimmed();
    // The session answers with nothing when it takes the entry, and with the text to put back when
    // it refuses. The typed text is kept apart because the box is overwritten before the message
    // quotes it.
    const std::optional<QString> back = m_session.enterRelayHoldoff(typed);
    txtRelayHoldoff->setText(back ? *back : QString::number(m_session.pendingHoldoff()));
    // With the mark cleared, neither leaving the box nor closing the dialog enters the same text
    // once more.
    txtRelayHoldoff->setModified(false);
    if (back)
        RefuseBoxEntry(txtRelayHoldoff, QStringLiteral("Relay Holdoff: ") +
                                            (AcceptEntry(typed, QStringLiteral("0.##########"))
                                                 ? QStringLiteral("\"%1\" is outside 0 to 1000.").arg(typed)
                                                 : EntryRefusal(typed)));
    return !back;
}

// Collects the texts as typed, without checking them; apply() judges them. Clock sync, trigger,
// THD, inhibit and transfer format are left out because the session received them at the click.
ConfigEntries frmConfig::entries() const
{
    ConfigEntries e;
    for (int k = 0; k < ConfigUserLimitFields; ++k)
        e.userLimitTexts[size_t(k)] = txtSoft[size_t(k)]->text();
    for (int k = 0; k < ConfigAllowedModes; ++k)
        e.allowedModes[size_t(k)] = chkAllowMode[size_t(k)]->isChecked();
    e.showEntryErrors = chkDataEntryError->isChecked();
    return e;
}

void frmConfig::cmdOk_Click()
{
    // A second press while the close is under way must not apply the settings again.
    if (m_finishing)
        return;
    // A hold-off typed but not yet taken is taken now, as leaving the box
    // would; one refused (now, or as the press took the focus) stores
    // nothing.
    if (RefusedAtUse(txtRelayHoldoff) || (txtRelayHoldoff->isModified() && !txtRelayHoldoff_Accept()))
        return;
    // The flag below is set after this test, so a refusal leaves both closing buttons working.
    if (m_session.apply(entries()) != ConfigApplyResult::Accepted)
        return;  // the refusal was shown; the dialog stays open as typed
    m_finishing = true;
    // The base class is called directly. The dialog's own accept() leads back to cmdOk_Click,
    // which would return at once now that m_finishing is set, and the dialog would stay open.
    QDialog::accept();
}

void frmConfig::accept() { cmdOk_Click(); }

void frmConfig::cmdCancel_Click() { reject(); }

void frmConfig::reject()
{
    // OK or Cancel already taken, and the close it began held while the
    // source answered another request: the close that comes now ends the
    // dialog, with the result already decided.
    if (m_finishing) {
        QDialog::done(result());
        return;
    }
    // Set before the session is told, so that a further close during the cancelling takes the
    // branch above and does not cancel twice.
    m_finishing = true;
    m_session.cancel();
    QDialog::reject();
}

void frmConfig::cmdHelp_Click()
{
    ShowHelpTopic(HelpContextId);
}

void frmConfig::cmdResetUserLimits_Click()
{
    // Fills the boxes and nothing more: the values reach the session when the dialog is closed
    // with its settings, and cancelling still drops them.
    const auto texts = UserLimitResetTexts();
    for (int k = 0; k < ConfigUserLimitFields; ++k)
        txtSoft[size_t(k)]->setText(texts[size_t(k)]);
}

void frmConfig::cmdLANSettings_Click()
{
    dialogs().message(LanSummaryText(), "LAN Setting Summary", MsgIcon::Information);
}

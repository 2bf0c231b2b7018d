/*
 * Lets the user choose the link to the source, test it, type commands over it and apply it.
 * buildControls() makes the controls, Form_Load() fills them from the global settings, and
 * choice() gathers them back into one value for verifying, applying or sending. Verify, Close and
 * Send share a path: leave if busy or closed, take the entry box of the chosen link, wait for
 * running monitors, then act with m_busy raised. The window ends through unload(), whose
 * m_unloaded flag stops later presses and close events from acting again.
 */
#include "frmInter.h"
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <core/Terminal.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {
constexpr int TwipsPerPixel = 15;

// Counts a press as under way until the scope ends, whichever return is taken. It is a count and
// not a flag because monitorsEndFirst() adds to the same number. The counter is a member of the
// dialog, so the dialog has to outlive the scope, even when the press closes it.
class BusyScope {
public:
    explicit BusyScope(int& n) : m_n(n) { ++m_n; }
    ~BusyScope() { --m_n; }
private:
    int& m_n;
};

// The terminal's view of this window: the receive box, the command box and
// the link type buttons.
class InterTerminalView : public TerminalView {
public:
    explicit InterTerminalView(frmInter& w) : m_w(w) {}
    void setReceiveText(const QString& text) override { m_w.txtReceive()->setPlainText(text); }
    void insertReceiveText(const QString& text) override
    {
        QTextCursor c = m_w.txtReceive()->textCursor();
        c.insertText(text);
        m_w.txtReceive()->setTextCursor(c);
    }
    void repaintReceive() override { m_w.txtReceive()->repaint(); }
    void focusCommand() override { m_w.cboSend()->setFocus(); }
    void selectSimulation() override
    {
        // Checking a button that is already checked emits no signal, so the click handler is
        // called directly; otherwise the frames and the Close button would not be set anew.
        if (m_w.optType(0)->isChecked())
            m_w.optType_Click(0);
        else
            m_w.optType(0)->setChecked(true);
    }
private:
    frmInter& m_w;
};

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter in an entry box presses nothing by itself.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The board index and the TCP port are whole numbers in their ranges: typed
// otherwise they are refused, naming the box, rather than cut to something
// the operator did not type.
EntryRule boardIdRule()
{
    return EntryRule{QStringLiteral("0"),
                     EntryRange{0, double(iface::BoardMax), QStringLiteral("0"), QString::number(iface::BoardMax), true},
                     QStringLiteral("Board ID")};
}

EntryRule ipPortRule()
{
    return EntryRule{QStringLiteral("0"), EntryRange{1, 65535, QStringLiteral("1"), QStringLiteral("65535"), true},
                     QStringLiteral("IP Port")};
}

// A box never narrower than its widest value: the window may be made as
// narrow as its layout lets it, and an address cut to ".0.1" reads as none.
void fitToWidest(QLineEdit* e, const QString& widest)
{
    // The style works out the frame around the text, so the width fits whatever style is in use.
    // initFrom() does not set the line width, which is why it is asked for separately.
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QMargins m = e->textMargins();
    // The box's own horizontal margin (2 px a side) and room for the cursor.
    const int text = e->fontMetrics().horizontalAdvance(widest) + m.left() + m.right() + 4 + 2;
    e->setMinimumWidth(
        e->style()->sizeFromContents(QStyle::CT_LineEdit, &o, QSize(text, e->fontMetrics().height()), e).width());
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
}

frmInter::frmInter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInter"));
    setWindowTitle(QStringLiteral("Interface Configuration"));
    setModal(true);
    buildControls();
    Form_Load();
}

frmInter::~frmInter() = default;

void frmInter::showModal(QWidget* parent, std::function<void(const InterfaceDialogOutcome&)> closed)
{
    // Taken before the dialog is constructed, because Form_Load() already changes globals such as
    // gCommPort. The copy travels with the callback and is handed to FinishInterfaceDialog()
    // whatever the dialog's result code.
    const LinkSnapshot before = TakeLinkSnapshot();
    OpenDialog(new frmInter(parent), [before, closed = std::move(closed)](int) {
        const InterfaceDialogOutcome o = FinishInterfaceDialog(before);
        if (closed)
            closed(o);
    });
}

void frmInter::buildControls()
{
    // Link type.
    m_fraType = new QGroupBox(QStringLiteral("&Type:"), this);
    m_fraType->setObjectName(QStringLiteral("fraType"));
    m_fraType->setToolTip(QStringLiteral("Select Interface Type."));
    m_typeGroup = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(m_fraType);
    const QStringList typeCaptions = {QStringLiteral("Simulation mode"), QStringLiteral("USB(VCom) / RS232"),
                                      QStringLiteral("IEEE-488 Bus"), QStringLiteral("LAN - TCP/IP")};
    // The button id is the link kind's code, which optType_Click() and choice() turn back with
    // fromStored(); moving a caption means moving the code too.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(typeCaptions[i], m_fraType);
        b->setObjectName(QStringLiteral("optType_%1").arg(i));
        m_optType[size_t(i)] = b;
        m_typeGroup->addButton(b, i);
        typeLayout->addWidget(b);
    }
    m_optType[1]->setToolTip(QStringLiteral("For USB, use 460800 baudrate. See Help for details"));
    typeLayout->addStretch(1);
    // A change toggles two buttons, the old one off and the new one on; only the second counts.
    // Unlike clicked, this signal also answers setChecked() from the code, on which the return to
    // simulation relies.
    connect(m_typeGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optType_Click(id);
    });

    // Serial settings.
    m_fraRS = new QGroupBox(QStringLiteral("USB VCom Ports:"), this);
    m_fraRS->setObjectName(QStringLiteral("fraRS"));
    m_rsGroup = new QButtonGroup(this);
    auto* rsLayout = new QGridLayout(m_fraRS);
    // Button id i stands for port i + 1, four to a row: id 5 is Com6 in row 1, column 1. The baud
    // controls sit in row 2, so there is room for eight ports above them.
    for (int i = 0; i < iface::CommPortCount; ++i) {
        auto* b = new QRadioButton(QStringLiteral("Com%1").arg(i + 1), m_fraRS);
        b->setObjectName(QStringLiteral("optRS_%1").arg(i));
        m_optRS[size_t(i)] = b;
        m_rsGroup->addButton(b, i);
        rsLayout->addWidget(b, i / 4, i % 4);
    }
    connect(m_rsGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optRS_Click(id);
    });
    auto* lblBaud = makeLabel(QStringLiteral("lblBaud"), QStringLiteral("&Baud:"), m_fraRS);
    m_cmbBaud = new QComboBox(m_fraRS);
    m_cmbBaud->setObjectName(QStringLiteral("cmbBaud"));
    lblBaud->setBuddy(m_cmbBaud);
    // Any change of the baud, also a choice from the list, reopens the
    // terminal's port with the new rate.
    connect(m_cmbBaud, &QComboBox::currentIndexChanged, this, [this] { cmbBaud_Change(); });
    m_chkHandshake = new QCheckBox(QStringLiteral("HW HShk"), m_fraRS);
    m_chkHandshake->setObjectName(QStringLiteral("chkHandshake"));
    connect(m_chkHandshake, &QCheckBox::toggled, this, [this] { mSettingsChanged = true; });
    rsLayout->addWidget(lblBaud, 2, 0);
    rsLayout->addWidget(m_cmbBaud, 2, 1, 1, 2);
    rsLayout->addWidget(m_chkHandshake, 2, 3);

    // IEEE-488 settings.
    m_fraIEEE = new QGroupBox(QStringLiteral("&IEEE Settings:"), this);
    m_fraIEEE->setObjectName(QStringLiteral("fraIEEE"));
    auto* ieeeLayout = new QGridLayout(m_fraIEEE);
    auto* lblBoardID = makeLabel(QStringLiteral("lblBoardID"), QStringLiteral("Board ID:"), m_fraIEEE);
    m_txtBoardID = new QLineEdit(m_fraIEEE);
    m_txtBoardID->setObjectName(QStringLiteral("txtBoardID"));
    m_txtBoardID->setToolTip(QStringLiteral("NI GPIBn Controller Device ID 0 - 7 (default = 0)"));
    RoundEntryBox(m_txtBoardID, boardIdRule());
    auto* lblAddress = makeLabel(QStringLiteral("lblAddress"), QStringLiteral("Address:"), m_fraIEEE);
    m_cboAddress = new QComboBox(m_fraIEEE);
    m_cboAddress->setObjectName(QStringLiteral("cboAddress"));
    m_cboAddress->setToolTip(QStringLiteral("Power Source GPIB address setting."));
    ieeeLayout->addWidget(lblBoardID, 0, 0);
    ieeeLayout->addWidget(m_txtBoardID, 0, 1);
    ieeeLayout->addWidget(lblAddress, 1, 0);
    ieeeLayout->addWidget(m_cboAddress, 1, 1);

    // LAN settings.
    m_fraLanIO = new QGroupBox(QStringLiteral("&LAN Settings"), this);
    m_fraLanIO->setObjectName(QStringLiteral("fraLanIO"));
    auto* lanLayout = new QGridLayout(m_fraLanIO);
    auto* lblIPAddress = makeLabel(QStringLiteral("lblIPAddress"), QStringLiteral("IP Address:"), m_fraLanIO);
    m_txtIPaddress = new QLineEdit(iface::DefaultIpAddress, m_fraLanIO);
    m_txtIPaddress->setObjectName(QStringLiteral("txtIPaddress"));
    auto* lblIPPort = makeLabel(QStringLiteral("lblIPPort"), QStringLiteral("IP Port:"), m_fraLanIO);
    m_txtIPPort = new QLineEdit(iface::DefaultIpPort, m_fraLanIO);
    m_txtIPPort->setObjectName(QStringLiteral("txtIPPort"));
    RoundEntryBox(m_txtIPPort, ipPortRule());
    fitToWidest(m_txtIPaddress, QStringLiteral("255.255.255.255"));
    fitToWidest(m_txtIPPort, QStringLiteral("65535"));
    lanLayout->addWidget(lblIPAddress, 0, 0);
    lanLayout->addWidget(m_txtIPaddress, 0, 1);
    lanLayout->addWidget(lblIPPort, 1, 0);
    lanLayout->addWidget(m_txtIPPort, 1, 1);

    // Buttons.
    m_cmdVerify = makeButton(QStringLiteral("cmdVerify"), QStringLiteral("&Verify Connection..."), this);
    m_cmdVerify->setToolTip(QStringLiteral("Verify communication settings."));
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("Cl&ose"), this);
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    m_cmdHelp = makeButton(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    connect(m_cmdVerify, &QPushButton::clicked, this, &frmInter::cmdVerify_Click);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmInter::cmdOk_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmInter::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmInter::cmdHelp_Click);

    m_lblWarning = makeLabel(QStringLiteral("lblWarning"), QStringLiteral("SELECT INTERFACE TYPE"), this);
    m_lblWarning->setAlignment(Qt::AlignCenter);

    // Terminal.
    m_fraSend = new QGroupBox(QStringLiteral("Send Command:"), this);
    m_fraSend->setObjectName(QStringLiteral("fraSend"));
    auto* sendLayout = new QHBoxLayout(m_fraSend);
    m_cboSend = new QComboBox(m_fraSend);
    m_cboSend->setObjectName(QStringLiteral("cboSend"));
    m_cboSend->setEditable(true);
    // The command goes out exactly as typed: no completion, and sent
    // commands are not added to the list.
    m_cboSend->setCompleter(nullptr);
    m_cboSend->setInsertPolicy(QComboBox::NoInsert);
    m_cboSend->setToolTip(QStringLiteral("Interactive Command Line."));
    m_cmdSend = makeButton(QStringLiteral("cmdSend"), QStringLiteral("&Send"), m_fraSend);
    connect(m_cmdSend, &QPushButton::clicked, this, &frmInter::cmdSend_Click);
    // No button in this window is a default one, so Enter is tied to Send here. A disabled Send
    // means that a command is still being handled.
    connect(m_cboSend->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_cmdSend->isEnabled())
            cmdSend_Click();
    });
    sendLayout->addWidget(m_cboSend, 1);
    sendLayout->addWidget(m_cmdSend);

    m_fraReceive = new QGroupBox(QStringLiteral("Receive:"), this);
    m_fraReceive->setObjectName(QStringLiteral("fraReceive"));
    auto* receiveLayout = new QHBoxLayout(m_fraReceive);
    m_txtReceive = new QPlainTextEdit(m_fraReceive);
    m_txtReceive->setObjectName(QStringLiteral("txtReceive"));
    m_txtReceive->setToolTip(QStringLiteral("Response data received."));
    m_txtReceive->setReadOnly(true);
    m_txtReceive->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_cmdClear = makeButton(QStringLiteral("cmdClear"), QStringLiteral("Clr"), m_fraReceive);
    connect(m_cmdClear, &QPushButton::clicked, this, &frmInter::cmdClear_Click);
    receiveLayout->addWidget(m_txtReceive, 1);
    receiveLayout->addWidget(m_cmdClear, 0, Qt::AlignTop);

    // Arrangement: link type, the settings of the chosen link and the
    // buttons side by side; the instruction line; the terminal below.
    auto* settings = new QVBoxLayout;
    settings->addWidget(m_fraRS);
    settings->addWidget(m_fraIEEE);
    settings->addWidget(m_fraLanIO);
    settings->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdVerify);
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    buttons->addWidget(m_cmdHelp);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_fraType);
    top->addLayout(settings, 1);
    top->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_lblWarning);
    main->addWidget(m_fraSend);
    main->addWidget(m_fraReceive, 1);
}

void frmInter::Form_Load()
{
    gDialogResult = false;
    // The type buttons stand in the order of the link kinds' codes.
    m_optType[size_t(toStored(gInterfaceType))]->setChecked(true);
    ShowInterfaceFrames(gInterfaceType);

    m_cboAddress->clear();
    for (int a = 0; a < iface::GpibAddressCount; ++a)
        m_cboAddress->addItem(QString::number(a));
    // Items are numbered from 0, so index and address are the same. A stored address outside the
    // list is pulled to the nearest end, for instance -1 to 0.
    m_cboAddress->setCurrentIndex(qBound(0, gGpibAddress, iface::GpibAddressCount - 1));

    m_txtBoardID->setText(QString::number(gGpibBoard));

    m_cmbBaud->clear();
    m_cmbBaud->addItems(BaudList());

    // The clamped port is written back to the global, so that the index below stays in range: port
    // 3 checks button 2, and choice() adds the 1 again.
    gCommPort = ClampCommPort(gCommPort);
    m_optRS[size_t(gCommPort - 1)]->setChecked(true);

    m_cmbBaud->setCurrentIndex(qBound(0, gBaudIndex, iface::BaudCount - 1));
    m_chkHandshake->setChecked(gHandshake);

    m_txtIPaddress->setText(gIpAddress.isEmpty() ? iface::DefaultIpAddress : gIpAddress);
    m_txtIPPort->setText(gSocketPort > 0 ? QString::number(gSocketPort) : iface::DefaultIpPort);

    m_cboSend->clear();
    m_cboSend->addItems(terminal::ReadyMadeCommands());
    // Filling an empty combo box selects its first entry; this is undone so that the command line
    // starts blank.
    m_cboSend->setCurrentIndex(-1);
    m_cboSend->setEditText(QString());

    mModelIndex = gModelIndex;
    // Comes after ShowInterfaceFrames(), whose layout also sets this button, so this rule wins at
    // opening: Close is available at once for simulation, while the other links start with it
    // disabled.
    m_cmdOk->setEnabled(m_optType[0]->isChecked());
    // Stays last: filling the controls above emits the same signals as the user's changes, and
    // their handlers set this flag.
    mSettingsChanged = false;
}

int frmInter::selectedType() const { return m_typeGroup->checkedId(); }

// Reads the controls as they stand. The board and port go out as text, so callers run
// takeLinkBox() first. A combo box with nothing selected gives -1, which is raised to 0.
InterfaceChoice frmInter::choice() const
{
    InterfaceChoice c;
    c.linkType = fromStored<LinkKind>(selectedType()).value_or(LinkKind::None);
    c.commPort = m_rsGroup->checkedId() + 1;
    c.baudIndex = qMax(0, m_cmbBaud->currentIndex());
    c.handshake = m_chkHandshake->isChecked();
    c.gpibAddress = qMax(0, m_cboAddress->currentIndex());
    c.boardText = m_txtBoardID->text();
    c.ipAddress = m_txtIPaddress->text();
    c.ipPortText = m_txtIPPort->text();
    return c;
}

void frmInter::ShowInterfaceFrames(LinkKind linkType)
{
    const PanelLayout l = PanelLayoutFor(linkType);
    m_fraRS->setVisible(l.serial);
    m_fraIEEE->setVisible(l.ieee);
    m_fraLanIO->setVisible(l.lan);
    m_cmdVerify->setVisible(l.verify);
    m_fraSend->setVisible(l.terminal);
    m_fraReceive->setVisible(l.terminal);
    m_cmdOk->setEnabled(l.closeEnabled);
    m_chkHandshake->setVisible(l.handshake);
    m_lblWarning->setText(l.warning);
    m_heightTwips = l.heightTwips;
    // The hidden and shown frames alter the minimum size only once the layout has been redone, so
    // without this the resize could use the old figures.
    if (QLayout* lay = layout())
        lay->activate();
    // The width never shrinks here, so switching links does not make the window narrower. The
    // height is the layout's wish or the minimum, whichever is larger: 6000 twips ask for 400
    // pixels, but a minimum of 450 gives 450.
    resize(qMax(width(), minimumSizeHint().width()),
           qMax(minimumSizeHint().height(), m_heightTwips / TwipsPerPixel));
}

// Also takes over the new layout's state for Close, so a result from Verify on the previous link
// no longer decides it.
void frmInter::optType_Click(int index)
{
    ShowInterfaceFrames(fromStored<LinkKind>(index).value_or(LinkKind::None));
    mSettingsChanged = true;
}

void frmInter::optRS_Click(int) { mSettingsChanged = true; }

void frmInter::cmbBaud_Change() { mSettingsChanged = true; }

// Only the chosen link's box is taken, so a bad entry for another link does not stand in the way:
// 70000 as IP Port matters with LAN chosen and is ignored with IEEE-488. The serial and simulation
// links have no number box and pass.
bool frmInter::takeLinkBox()
{
    switch (fromStored<LinkKind>(selectedType()).value_or(LinkKind::None)) {
    case LinkKind::Gpib:
        return TakeEntryBox(m_txtBoardID).has_value();
    case LinkKind::Lan:
        return TakeEntryBox(m_txtIPPort).has_value();
    default:
        return true;
    }
}

// Returns true when the press has to wait; the caller then leaves at once and the same press is
// run again later from its start, entry check included.
bool frmInter::monitorsEndFirst(void (frmInter::*press)())
{
    // The press acts once the monitors have ended; meanwhile the window
    // stays, as while Verify, Close or Send waits.
    const bool waits = LinkChangeWaitsForMonitors(choice(), this, [this, press] {
        // The wait's count goes first, since the press leaves at once while m_busy is not 0. The
        // count runs 0, 1 during the wait, 0 here, then 1 again by BusyScope. This needs the
        // callback to run after monitorsEndFirst() has returned, as the count is raised only
        // below.
        --m_busy;
        (this->*press)();
    });
    if (waits) {
        ++m_busy;
        // Text goes in at the cursor, which the user may have moved by selecting earlier output.
        m_txtReceive->moveCursor(QTextCursor::End);
        m_txtReceive->insertPlainText(QStringLiteral("Stopping the ") + MonitorName() +
                                      QStringLiteral(" before the link changes...\n"));
    }
    return waits;
}

void frmInter::cmdVerify_Click()
{
    if (m_busy || m_unloaded)
        return;
    // The box of the chosen link as it stands, the focus perhaps still in
    // it; refused, nothing is tried.
    if (!takeLinkBox() || monitorsEndFirst(&frmInter::cmdVerify_Click))
        return;
    BusyScope busy(m_busy);
    m_cmdVerify->setEnabled(false);
    // Close is switched on during the attempt, so its earlier state is kept for the case that the
    // choice is refused.
    const bool closeWasEnabled = m_cmdOk->isEnabled();
    m_cmdOk->setEnabled(true);
    // Three outcomes: empty means refused and puts Close back as it was; 0 or more is the model
    // index, so 3 is kept for cmdOk_Click() and Close stays on; a negative number switches Close
    // off.
    const std::optional<int> result = VerifyInterface(choice());
    if (!result)
        m_cmdOk->setEnabled(closeWasEnabled);  // refused: nothing was tried
    else if (*result >= 0)
        mModelIndex = *result;
    else
        m_cmdOk->setEnabled(false);
    m_cmdVerify->setEnabled(true);
}

void frmInter::cmdOk_Click()
{
    if (m_busy || m_unloaded)
        return;
    // Refused, nothing is opened or stored and the dialog stays.
    if (!takeLinkBox() || monitorsEndFirst(&frmInter::cmdOk_Click))
        return;
    BusyScope busy(m_busy);
    m_cmdOk->setEnabled(false);
    const CloseOutcome outcome = ApplyInterface(choice(), mModelIndex, [this](const QString& line) {
        m_txtReceive->moveCursor(QTextCursor::End);
        m_txtReceive->insertPlainText(line + "\n");
        m_txtReceive->repaint();
    });
    switch (outcome) {
    case CloseOutcome::Accepted:
        unload(QDialog::Accepted);
        break;
    case CloseOutcome::Refused:
        m_cmdOk->setEnabled(true);
        break;
    case CloseOutcome::Failed:
        // Back to simulation, which enables Close again.
        if (m_optType[0]->isChecked())
            optType_Click(0);
        else
            m_optType[0]->setChecked(true);
        // The button only changes what the window shows; the link kind held in the global is reset
        // separately.
        gInterfaceType = LinkKind::None;
        break;
    }
}

void frmInter::cmdCancel_Click()
{
    // Cancel, and Esc through reject(), do nothing while Verify, Close or Send is working or
    // waiting.
    if (m_busy || m_unloaded)
        return;
    gDialogResult = false;
    unload(QDialog::Rejected);
}

void frmInter::cmdClear_Click() { m_txtReceive->clear(); }

void frmInter::cmdHelp_Click() { ShowHelpTopic(iface::HelpTopic); }

void frmInter::cmdSend_Click()
{
    if (m_busy || m_unloaded)
        return;
    // Refused, nothing is sent; the command stays selected, to be sent again.
    if (!takeLinkBox()) {
        m_cboSend->lineEdit()->selectAll();
        return;
    }
    if (monitorsEndFirst(&frmInter::cmdSend_Click))
        return;
    BusyScope busy(m_busy);
    m_cmdSend->setEnabled(false);
    // Read at this point and not at the first press: after a wait for the monitors the text as it
    // then stands is sent.
    const QString command = m_cboSend->currentText();
    // Lives only for this call, so TerminalSend() must not keep a reference to it.
    InterTerminalView view(*this);
    TerminalSend(choice(), command, mSettingsChanged, view);
    m_cmdSend->setEnabled(true);
    m_cboSend->lineEdit()->selectAll();
}

// Closing the window by its frame counts as Close when that button is enabled, and as Cancel
// otherwise. If Close was tried but neither closed the window nor began a wait, the window still
// goes, with gDialogResult false.
void frmInter::Form_QueryUnload()
{
    if (m_cmdOk->isEnabled())
        cmdOk_Click();
    // A Close that waits for the monitors to end closes the window itself.
    if (!m_unloaded && m_busy == 0) {
        gDialogResult = false;
        unload(QDialog::Rejected);
    }
}

void frmInter::closeEvent(QCloseEvent* e)
{
    // unload() has run already; a close event that comes with or after it must not apply the
    // settings again.
    if (m_unloaded) {
        e->accept();
        return;
    }
    // Verify, Close or Send is waiting: the window stays until it is done.
    if (m_busy) {
        e->ignore();
        return;
    }
    // Decided here without QDialog::closeEvent(), which would call reject() and so cancel before
    // Close was tried.
    Form_QueryUnload();
    if (m_unloaded)
        e->accept();
    else
        e->ignore();
}

void frmInter::reject()
{
    // Escape leaves as Cancel does.
    cmdCancel_Click();
}

void frmInter::unload(int result)
{
    // Set before done(), because ending the dialog can bring a close event, and closeEvent() tells
    // by this flag that the decision is made.
    m_unloaded = true;
    QDialog::done(result);
}

#include "frmDisplayLCD.h"
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

frmDisplayLCD* frmDisplayLCD::s_instance = nullptr;

namespace {
// Typing stops at 16 characters; a longer text read from the source stays
// whole (it is not checked when the program sets it) and can be shortened.
class TypedLengthValidator : public QValidator {
public:
    explicit TypedLengthValidator(QObject* parent) : QValidator(parent) { }
    State validate(QString& input, int&) const override
    {
        return input.size() <= DisplayLineLength || input.size() <= m_longest ? Acceptable : Invalid;
    }
    void remember(const QString& text) { m_longest = int(text.size()); }
private:
    int m_longest = 0;
};

void setLineText(QLineEdit* e, const QString& text)
{
    if (auto* v = dynamic_cast<TypedLengthValidator*>(const_cast<QValidator*>(e->validator())))
        v->remember(text);
    e->setText(text);
}
}

frmDisplayLCD* frmDisplayLCD::showModeless(QWidget* owner)
{
    if (!s_instance)
        new frmDisplayLCD(owner);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

frmDisplayLCD::frmDisplayLCD(QWidget* owner) : QDialog(owner)
{
    s_instance = this;
    setObjectName(QStringLiteral("frmDisplayLCD"));
    setWindowTitle(QStringLiteral("Display Subsystem"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    // User text: two fixed-pitch lines of 16 characters and Update.
    fraDispText = new QGroupBox(QStringLiteral("User Text:"), this);
    fraDispText->setObjectName(QStringLiteral("fraDispText"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto makeLine = [&](const char* name) {
        auto* e = new QLineEdit(fraDispText);
        e->setObjectName(QLatin1String(name));
        e->setValidator(new TypedLengthValidator(e));
        e->setFont(fixed);
        e->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(DisplayLineLength + 2, QLatin1Char('W'))));
        return e;
    };
    txtLine1 = makeLine("txtLine1");
    txtLine2 = makeLine("txtLine2");
    cmdUpdate = new QPushButton(QStringLiteral("Update"), fraDispText);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    auto* textGrid = new QGridLayout(fraDispText);
    textGrid->addWidget(new QLabel(QStringLiteral("Line 1:"), fraDispText), 0, 0);
    textGrid->addWidget(txtLine1, 0, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("Line 2:"), fraDispText), 1, 0);
    textGrid->addWidget(txtLine2, 1, 1);
    textGrid->addWidget(cmdUpdate, 0, 2, 2, 1, Qt::AlignVCenter);

    auto* modeBox = new QGroupBox(QStringLiteral("Display Mode:"), this);
    modeBox->setObjectName(QStringLiteral("fraDispMode"));
    auto* modeLayout = new QVBoxLayout(modeBox);
    auto* modeGroup = new QButtonGroup(this);
    const QString modeCaptions[2] = {QStringLiteral("Normal"), QStringLiteral("User Text")};
    for (int i = 0; i < 2; ++i) {
        optDispMode[size_t(i)] = new QRadioButton(modeCaptions[i], modeBox);
        optDispMode[size_t(i)]->setObjectName(QStringLiteral("optDispMode_%1").arg(i));
        modeGroup->addButton(optDispMode[size_t(i)], i);
        modeLayout->addWidget(optDispMode[size_t(i)]);
    }
    auto* stateBox = new QGroupBox(QStringLiteral("Display State:"), this);
    stateBox->setObjectName(QStringLiteral("fraDispState"));
    auto* stateLayout = new QVBoxLayout(stateBox);
    auto* stateGroup = new QButtonGroup(this);
    const QString stateCaptions[2] = {QStringLiteral("Off"), QStringLiteral("On")};
    for (int i = 0; i < 2; ++i) {
        optDispState[size_t(i)] = new QRadioButton(stateCaptions[i], stateBox);
        optDispState[size_t(i)]->setObjectName(QStringLiteral("optDispState_%1").arg(i));
        stateGroup->addButton(optDispState[size_t(i)], i);
        stateLayout->addWidget(optDispState[size_t(i)]);
    }
    // The design's selections, made before the handlers are connected: the
    // normal display, so the user text and Update wait for "User Text".
    optDispMode[0]->setChecked(true);
    optDispState[1]->setChecked(true);
    showTextMode(false);

    cmdFlash = new QPushButton(QStringLiteral("Flash"), this);
    cmdFlash->setObjectName(QStringLiteral("cmdFlash"));
    cmdFlash->setAutoDefault(false);
    tmrFlashDisplay = new QTimer(this);
    tmrFlashDisplay->setObjectName(QStringLiteral("tmrFlashDisplay"));

    connect(cmdUpdate, &QPushButton::clicked, this, &frmDisplayLCD::cmdUpdate_Click);
    connect(cmdFlash, &QPushButton::clicked, this, &frmDisplayLCD::cmdFlash_Click);
    connect(tmrFlashDisplay, &QTimer::timeout, this, &frmDisplayLCD::tmrFlashDisplay_Timer);
    // A selection changed by the operator or by the activation runs the
    // option's handler.
    connect(modeGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optDispMode_Click(id);
    });
    connect(stateGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optDispState_Click(id);
    });

    // The text frame on top; mode, state and Flash in a row below.
    auto* row = new QHBoxLayout;
    row->addWidget(modeBox);
    row->addWidget(stateBox);
    auto* flashColumn = new QVBoxLayout;
    flashColumn->addStretch(1);
    flashColumn->addWidget(cmdFlash);
    row->addLayout(flashColumn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fraDispText);
    main->addLayout(row);

    Form_Load();
}

frmDisplayLCD::~frmDisplayLCD()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void frmDisplayLCD::Form_Load()
{
    // Text not read leaves the lines empty; the operator is told.
    const ReadBackRound round;
    if (const std::optional<QString> text = AskReadBack(QStringLiteral("disp:text?"))) {
        const DisplayLines l = SplitDisplayText(*text);
        setLineText(txtLine1, l.line1);
        setLineText(txtLine2, l.line2);
    }
    tmrFlashDisplay->stop();
    tmrFlashDisplay->setInterval(DisplayFlashIntervalMs);
}

bool frmDisplayLCD::event(QEvent* e)
{
    const bool r = QDialog::event(e);
    // Read once the activation is delivered: the queries wait in the event
    // loop, and the window closed and deleted there must not be in the
    // middle of the activation's delivery.
    if (e->type() == QEvent::WindowActivate)
        QMetaObject::invokeMethod(this, &frmDisplayLCD::Form_Activate, Qt::QueuedConnection);
    return r;
}

void frmDisplayLCD::Form_Activate()
{
    // A query lets window events run; an activation arriving meanwhile is
    // not read twice, and a close among them ends the reading (and may take
    // the window with it).
    if (m_activating)
        return;
    m_activating = true;
    const QPointer<frmDisplayLCD> self(this);
    // A state that was not read (no reply, or a run holds the source) keeps
    // what is shown, and nothing is set on the source for it; the operator
    // is told once which went unanswered.
    const ReadBackRound round;
    const QString state = AskReadBack(QStringLiteral("disp:wind:stat?")).value_or(QString());
    if (!self || !isVisible())
        return;
    if (!state.isEmpty())
        optDispState[DisplayReplyIsOn(state) ? 1 : 0]->setChecked(true);
    const QString mode = AskReadBack(QStringLiteral("disp:mode?")).value_or(QString());
    if (!self || !isVisible())
        return;
    if (!mode.isEmpty()) {
        const bool text = DisplayReplyIsText(mode);
        optDispMode[text ? 1 : 0]->setChecked(true);
        showTextMode(text);
    }
    m_activating = false;
}

void frmDisplayLCD::optDispMode_Click(int index)
{
    const bool text = index == 1;
    SendCommand(0, DisplayModeCommand(text));
    showTextMode(text);
}

// The user text and its Update take input only in the user-text mode.
void frmDisplayLCD::showTextMode(bool text)
{
    fraDispText->setEnabled(text);
    cmdUpdate->setEnabled(text);
}

void frmDisplayLCD::optDispState_Click(int index) { SendCommand(0, DisplayStateCommand(index == 1)); }

void frmDisplayLCD::cmdUpdate_Click() { SendCommand(0, DisplayTextCommand(txtLine1->text(), txtLine2->text())); }

void frmDisplayLCD::cmdFlash_Click()
{
    if (cmdFlash->text() == QLatin1String("Flash")) {
        tmrFlashDisplay->start();
        cmdFlash->setText(QStringLiteral("Stop"));
    } else {
        tmrFlashDisplay->stop();
        SendCommand(0, DisplayStateCommand(true));
        cmdFlash->setText(QStringLiteral("Flash"));
    }
}

void frmDisplayLCD::tmrFlashDisplay_Timer() { SendCommand(0, m_flasher.tick()); }

void frmDisplayLCD::stopFlashing()
{
    // A display left dark by the flashing is switched on again, as Stop does.
    if (tmrFlashDisplay->isActive()) {
        tmrFlashDisplay->stop();
        SendCommand(0, DisplayStateCommand(true));
        cmdFlash->setText(QStringLiteral("Flash"));
    }
}

void frmDisplayLCD::done(int r)
{
    stopFlashing();
    QDialog::done(r);
}

void frmDisplayLCD::closeEvent(QCloseEvent* e)
{
    stopFlashing();
    QDialog::closeEvent(e);
}

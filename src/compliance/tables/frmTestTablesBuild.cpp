// The test-table window: its menus, sections and controls.
#include "frmTestTables.h"
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <core/ui/SourceDoor.h>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <core/InputHold.h>

using namespace tables;

namespace {
QLabel* readout(QWidget* parent, const QString& name, int width = 70)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(width);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Black or white, whichever stands out more against a background: one of
// the two always reaches a contrast of 4.5 : 1.
QColor ReadableOn(const QColor& background)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(background.red()) + 0.7152 * channel(background.green())
                             + 0.0722 * channel(background.blue());
    // Contrast with black (L + 0.05) / 0.05 against white 1.05 / (L + 0.05).
    return (luminance + 0.05) * (luminance + 0.05) >= 0.05 * 1.05 ? QColor(Qt::black) : QColor(Qt::white);
}

// The link cells of a test table: their text in the link colour, and on the
// selection highlight in black or white, whichever reads better on it,
// whether the style draws selected text in the item's colour or its own.
class LinkCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            return;
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor text = ReadableOn(option->palette.color(g, QPalette::Highlight));
            option->palette.setColor(g, QPalette::Text, text);
            option->palette.setColor(g, QPalette::HighlightedText, text);
        }
    }
};

// The step cells' editors. A cell entering editing is told (the steps count
// as edited from then on, whatever is typed). With multiLine the free-text
// cells ("Comment", "Description") are edited over several lines, up to
// 1000 characters on screen.
class StepCellDelegate : public QStyledItemDelegate {
public:
    StepCellDelegate(bool multiLine, std::function<void(int column)> opened, QObject* parent)
        : QStyledItemDelegate(parent), m_multiLine(multiLine), m_opened(std::move(opened))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_opened)
            m_opened(index.column() + 1);
        if (!m_multiLine || !isComment(index))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = new QPlainTextEdit(parent);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
            const QString text = edit->toPlainText();
            if (text.size() > kMaxChars) {
                const QSignalBlocker block(edit);
                edit->setPlainText(text.left(kMaxChars));
                edit->moveCursor(QTextCursor::End);
            }
        });
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(editor))
            edit->setPlainText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(editor))
            model->setData(index, edit->toPlainText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (qobject_cast<QPlainTextEdit*>(editor))
            editor->setGeometry(option.rect.adjusted(0, 0, 0, option.rect.height() * 3));
        else
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }

private:
    static constexpr int kMaxChars = 1000;
    bool m_multiLine = false;
    std::function<void(int column)> m_opened;
    static bool isComment(const QModelIndex& index)
    {
        const QString h = index.model()->headerData(index.column(), Qt::Horizontal).toString();
        return h == QLatin1String("Comment") || h == QLatin1String("Description");
    }
};
}  // namespace

void frmTestTables::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({file->addAction(QStringLiteral("&New"), this, [this] { mnuFNew_Click(); }),
                        file->addAction(QStringLiteral("&Open..."), this, [this] { mnuFOpen_Click(); }),
                        file->addAction(QStringLiteral("&Save"), this, [this] { mnuFSave_Click(); }),
                        file->addAction(QStringLiteral("Save &As..."), this, [this] { mnuFSAs_Click(); })});
    file->addSeparator();
    mnuFPrint = file->addAction(QStringLiteral("&Print..."), this, [this] { mnuFPrint_Click(); });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    // The row commands change only this window's grids (the steps in
    // memory, the test table on the screen): beside another window's run
    // they act; in this window's own run their handlers refuse them.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* cut = edit->addAction(QStringLiteral("Cu&t"), this, [this] { mnuECut_Click(); });
    QAction* copy = edit->addAction(QStringLiteral("&Copy"), this, [this] { mnuECopy_Click(); });
    QAction* paste = edit->addAction(QStringLiteral("&Paste"), this, [this] { mnuEPaste_Click(); });
    edit->addSeparator();
    QAction* insert = edit->addAction(QStringLiteral("&Insert Row"), this, [this] { mnuEInsert_Click(); });
    QAction* remove = edit->addAction(QStringLiteral("&Delete Row"), this, [this] { mnuEDelete_Click(); });
    ui::ActsBesideARun({cut, copy, paste, insert, remove});
    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    // Start beside a run of another window, or during this window's own
    // measurement, is refused at the door: nothing of it runs.
    mnuRStart = run->addAction(QStringLiteral("&Run"), this, ui::BehindSourceDoor(this, [this] { cmdStart_Click(); }));
    mnuRStart->setObjectName(QStringLiteral("mnuRStart"));
    mnuRAbort = run->addAction(QStringLiteral("St&op"), this, [this] { stopPressed(); });
    mnuRAbort->setObjectName(QStringLiteral("mnuRAbort"));
    MarkRunStop(mnuRAbort);
    QAction* help = menuBar()->addAction(QStringLiteral("&Help"));
    connect(help, &QAction::triggered, this, [this] { ShowHelpTopic(profile().helpTopic); });
}

QWidget* frmTestTables::buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    auto* relay = new QGroupBox(QStringLiteral("Pwr Output:"), bar);
    relay->setObjectName(QStringLiteral("fraOutputRelay"));
    auto* rh = new QHBoxLayout(relay);
    cmdOutputOn = new QPushButton(QStringLiteral("On"), relay);
    cmdOutputOn->setObjectName(QStringLiteral("cmdOutputOn"));
    cmdOutputOn->setToolTip(QStringLiteral("Close Output Relay "));
    cmdOutputOff = new QPushButton(QStringLiteral("Off"), relay);
    cmdOutputOff->setObjectName(QStringLiteral("cmdOutputOff"));
    // Off during a run ends it: a way out, as Stop is.
    MarkRunStop(cmdOutputOff);
    cmdOutputOff->setToolTip(QStringLiteral("Open Output Relay (aborts test in progress)"));
    auto* img = new QLabel(relay);
    img->setObjectName(QStringLiteral("imgOutput"));
    lblOutput = new QLabel(relay);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    rh->addWidget(cmdOutputOn);
    rh->addWidget(cmdOutputOff);
    rh->addWidget(img);
    rh->addWidget(lblOutput);
    // The relay buttons talk to the source: refused at the door beside
    // another window's run (Off in this window's own run is its way out).
    connect(cmdOutputOn, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdOutputOn_Click(); }));
    connect(cmdOutputOff, &QPushButton::clicked, this, [this] {
        if (!m_testRunning && ui::SourceDoorRefuses(this))
            return;
        cmdOutputOff_Click();
    });
    h->addWidget(relay);

    auto* freq = new QGroupBox(QStringLiteral("Test Frequency:"), bar);
    auto* fh = new QHBoxLayout(freq);
    cmbTestFrequency = new QComboBox(freq);
    cmbTestFrequency->setObjectName(QStringLiteral("cmbTestFrequency"));
    cmbTestFrequency->setMinimumWidth(100);
    fh->addWidget(cmbTestFrequency);
    // A test frequency's choice programs the source: beside another
    // window's run it is refused at the door and the list goes back to the
    // entry in use.
    connect(cmbTestFrequency, &QComboBox::activated, this, [this](int i) {
        if (ui::SourceDoorRefuses(this)) {
            selectTestFrequencySilently(m_frequencyEntry);
            return;
        }
        m_frequencyEntry = i;
        cmbTestFrequency_Click(i);
    });
    h->addWidget(freq);

    lblDemoMode = new QLabel(QStringLiteral("DEMO MODE ONLY !!!"), bar);
    lblDemoMode->setObjectName(QStringLiteral("lblDemoMode"));
    lblDemoMode->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    h->addWidget(lblDemoMode);
    h->addStretch(1);
    cmdPrint = new QPushButton(profile().texts.printButton, bar);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    connect(cmdPrint, &QPushButton::clicked, this, [this] { mnuFPrint_Click(); });
    h->addWidget(cmdPrint);
    return bar;
}

QWidget* frmTestTables::buildSelectionPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraTestMode(0)"));
    auto* g = new QGridLayout(page);
    g->setContentsMargins(6, 6, 6, 6);

    // The table's description heads the selection pane, so the test table
    // has the page's whole height beside it.
    lblTableHeader = new QLabel(page);
    lblTableHeader->setObjectName(QStringLiteral("lblTableHeader"));
    lblTableHeader->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblTableHeader->setWordWrap(true);
    g->addWidget(lblTableHeader, 0, 0);

    auto* lib = new QWidget(page);
    auto* lh = new QHBoxLayout(lib);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->addWidget(new QLabel(QStringLiteral("Select Revision:"), lib));
    cmbAirFrame = new QComboBox(lib);
    cmbAirFrame->setObjectName(QStringLiteral("cmbAirFrame"));
    cmbAirFrame->setToolTip(QStringLiteral("Select test file database"));
    cmbAirFrame->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lh->addWidget(cmbAirFrame, 1);
    connect(cmbAirFrame, &QComboBox::activated, this, [this](int i) { cmbAirFrame_Click(i); });
    g->addWidget(lib, 1, 0);

    fraTableSelect = new QGroupBox(profile().texts.groupFrame, page);
    fraTableSelect->setObjectName(QStringLiteral("fraTableSelect"));
    auto* og = new QGridLayout(fraTableSelect);
    const int n = int(profile().groups.size());
    const int perColumn = (n + 1) / 2;
    for (int k = 0; k < n; ++k) {
        auto* b = new QRadioButton(profile().groups.at(k).caption, fraTableSelect);
        b->setObjectName(ControlArrayName("optTestTable", k));
        og->addWidget(b, k % perColumn, k / perColumn);
        optTestTable.append(b);
        // A group's choice may set the source up for it: beside another
        // window's run it is refused at the door and its button goes back.
        connect(b, &QRadioButton::clicked, this, [this, k] {
            if (ui::SourceDoorRefuses(this)) {
                setGroupButton(m_groupIndex);
                return;
            }
            optTestTable_Click(k);
        });
    }
    g->addWidget(fraTableSelect, 2, 0);

    m_controls->buildSelection(page, g, 3);

    // Present source settings.
    auto* steady = new QGroupBox(QStringLiteral("Present Power Source Output Settings:"), page);
    steady->setObjectName(QStringLiteral("fraSteadyState"));
    auto* sg = new QGridLayout(steady);
    sg->addWidget(new QLabel(QStringLiteral("Mode:"), steady), 0, 0);
    txtOprnMode = readout(steady, QStringLiteral("txtOprnMode"));
    sg->addWidget(txtOprnMode, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Freq (Hz):"), steady), 0, 2);
    txtFrequency = readout(steady, QStringLiteral("txtFrequency"));
    sg->addWidget(txtFrequency, 0, 3);
    lblAmplitude = new QLabel(QStringLiteral("Volts (RMS):"), steady);
    lblAmplitude->setObjectName(QStringLiteral("lblAmplitude"));
    sg->addWidget(lblAmplitude, 2, 0);
    steady->setToolTip(profile().texts.steadyToolTip);
    sg->addWidget(new QLabel(profile().texts.steadyCurrentLabel, steady), 3, 0);
    sg->addWidget(new QLabel(QStringLiteral("Phase (deg):"), steady), 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("Waveform:"), steady), 5, 0);
    for (int p = 0; p < 3; ++p) {
        sg->addWidget(new QLabel(QStringLiteral("Phase ") + QChar('A' + p), steady), 1, 1 + p);
        txtAmplitude[p] = readout(steady, ControlArrayName("txtAmplitude", p));
        txtCurrent[p] = readout(steady, ControlArrayName("txtCurrent", p));
        txtPhaseAngle[p] = readout(steady, ControlArrayName("txtPhaseAngle", p));
        cmbWaveform[p] = new QComboBox(steady);
        cmbWaveform[p]->setObjectName(ControlArrayName("cmbWaveform", p));
        cmbWaveform[p]->setEnabled(false);
        sg->addWidget(txtAmplitude[p], 2, 1 + p);
        sg->addWidget(txtCurrent[p], 3, 1 + p);
        sg->addWidget(txtPhaseAngle[p], 4, 1 + p);
        sg->addWidget(cmbWaveform[p], 5, 1 + p);
    }
    m_controls->buildSourceSettings(steady, sg);
    g->addWidget(steady, 4, 0);
    g->setRowStretch(5, 1);

    grdTestNumbers = new QTableWidget(page);
    grdTestNumbers->setObjectName(QStringLiteral("grdTestNumbers"));
    grdTestNumbers->setToolTip(QStringLiteral("Test table - Selected test by clicking on row"));
    grdTestNumbers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTestNumbers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTestNumbers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTestNumbers->horizontalHeader()->setStretchLastSection(true);
    // A text wider than its column is broken over lines, its row as tall as
    // it takes (fitTestTableRows), so that every title reads whole.
    grdTestNumbers->setWordWrap(true);
    grdTestNumbers->setTextElideMode(Qt::ElideRight);
    if (profile().link.column > 0)
        grdTestNumbers->setItemDelegateForColumn(profile().link.column - 1, new LinkCellDelegate(grdTestNumbers));
    const int lineHeight = grdTestNumbers->fontMetrics().height() + 2;
    grdTestNumbers->verticalHeader()->setMinimumSectionSize(lineHeight);
    grdTestNumbers->verticalHeader()->setDefaultSectionSize(lineHeight);
    connect(grdTestNumbers, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // A link cell opens its window, then chooses the test as any cell does.
        if (isLinkCell(r + 1, c + 1))
            emit linkOpened(profile().link.window, profile().link.caption);
        grdTestNumbers_Click(r + 1);
    });
    // The pointer over the table follows its active row (showTablePointer).
    grdTestNumbers->setMouseTracking(true);
    g->addWidget(grdTestNumbers, 0, 1, 6, 1);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget* frmTestTables::buildControlPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraTestMode(1)"));
    auto* v = new QVBoxLayout(page);
    auto* head = new QHBoxLayout();
    lblTestGroup = new QLabel(page);
    lblTestGroup->setObjectName(QStringLiteral("lblTestGroup"));
    lblTestGroup->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(lblTestGroup);
    txtTestFileHeader = new QLineEdit(page);
    txtTestFileHeader->setObjectName(QStringLiteral("txtTestFileHeader"));
    head->addWidget(txtTestFileHeader, 1);
    chkPhaseDisplay = new QCheckBox(QStringLiteral("Show Phase B, C data"), page);
    chkPhaseDisplay->setObjectName(QStringLiteral("chkPhaseDisplay"));
    chkPhaseDisplay->setChecked(profile().phaseDisplayAtStart);
    m_showPhases = profile().phaseDisplayAtStart;
    head->addWidget(chkPhaseDisplay);
    v->addLayout(head);
    connect(txtTestFileHeader, &QLineEdit::textEdited, this, [this](const QString& t) { m_seq->setDescription(t); });
    // Every change of the box, the operator's or the program's (activation,
    // a file's PhaseDisplay=0), shows or hides the phase B and C columns.
    connect(chkPhaseDisplay, &QCheckBox::toggled, this,
            [this](bool on) {
                m_seq->setPhaseDisplay(on);  // Save writes the box as it stands
                ShowPhaseDataColumns(chkPhaseDisplay->isEnabled() && on);
            });

    grdSettings = new QTableWidget(page);
    grdSettings->setObjectName(QStringLiteral("grdSettings"));
    grdSettings->setToolTip(QStringLiteral("Test steps - Select test by clicking on row."));
    grdSettings->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSettings->setItemDelegate(new StepCellDelegate(
        profile().sequence.multiLineComments,
        [this](int column) {
            if (!m_filling)
                m_seq->markEdited(column);
        },
        grdSettings));
    connect(grdSettings, &QTableWidget::currentCellChanged, this, [this](int r, int, int pr, int) {
        if (r != pr)
            grdSettings_RowChanged(r + 1);
    });
    connect(grdSettings, &QTableWidget::cellChanged, this, [this](int r, int c) { grdSettings_Edited(r + 1, c + 1); });
    // A cell entering or leaving editing marks the steps as edited, changed or not.
    // (Bound to the steps: a window torn down with a cell open marks nothing.)
    connect(grdSettings->itemDelegate(), &QAbstractItemDelegate::closeEditor, m_seq.get(), [this] {
        if (!m_filling)
            m_seq->markEdited(grdSettings->currentColumn() + 1);
    });
    v->addWidget(grdSettings, 1);

    auto* desc = new QGroupBox(QStringLiteral("Test Step Description:"), page);
    desc->setObjectName(QStringLiteral("fraDescription"));
    auto* dl = new QVBoxLayout(desc);
    txtDescription = new QPlainTextEdit(desc);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setReadOnly(true);
    txtDescription->setMaximumHeight(54);
    dl->addWidget(txtDescription);
    v->addWidget(desc);

    auto* bottom = new QHBoxLayout();
    fraExecOptions = new QGroupBox(QStringLiteral("Execution Options:"), page);
    fraExecOptions->setObjectName(QStringLiteral("fraExecOptions"));
    auto* eg = new QGridLayout(fraExecOptions);
    const char* execCaptions[] = {"Execute all steps", "Single Step", "Loop on Step"};
    for (int k = 0; k < 3; ++k) {
        optExecutionControl[k] = new QRadioButton(QString::fromLatin1(execCaptions[k]), fraExecOptions);
        optExecutionControl[k]->setObjectName(ControlArrayName("optExecutionControl", k));
        eg->addWidget(optExecutionControl[k], k, 0);
    }
    optExecutionControl[0]->setChecked(true);
    chkReturnSteady = new QCheckBox(QStringLiteral("Revert to Steady State on Abort"), fraExecOptions);
    chkReturnSteady->setObjectName(QStringLiteral("chkReturnSteady"));
    chkReturnSteady->setChecked(profile().steps.restoreOnAbortAtOpen);
    chkAutoAcquire = new QCheckBox(QStringLiteral("Auto-acquire EUT Data after execution"), fraExecOptions);
    chkAutoAcquire->setObjectName(QStringLiteral("chkAutoAcquire"));
    eg->addWidget(chkReturnSteady, 0, 1);
    eg->addWidget(chkAutoAcquire, 1, 1);
    bottom->addWidget(fraExecOptions);
    // The trigger-output choice is a frame of its own beside the execution
    // options: radio buttons are exclusive among every button below their
    // parent, nested frames included, so the two choices would otherwise
    // form one group.
    const QStringList trigCaptions = TriggerButtonCaptions(profile().triggerButtons);
    fraOptions = new QGroupBox(profile().triggerFrame, page);
    fraOptions->setObjectName(QStringLiteral("fraOptions"));
    auto* trig = fraOptions;
    auto* th = new QVBoxLayout(trig);
    optFuncStrobe = new QRadioButton(trigCaptions.at(0), trig);
    optFuncStrobe->setObjectName(QStringLiteral("optFuncStrobe"));
    optTrigOut = new QRadioButton(trigCaptions.at(1), trig);
    optTrigOut->setObjectName(QStringLiteral("optTrigOut"));
    (profile().triggerButtons == TriggerButtons::BotFirst ? optTrigOut : optFuncStrobe)->setChecked(true);
    th->addWidget(optFuncStrobe);
    th->addWidget(optTrigOut);
    connect(optTrigOut, &QRadioButton::toggled, this, [this] { applyColumnVisibility(); });
    bottom->addWidget(fraOptions);

    auto* status = new QGroupBox(QStringLiteral("Test Status:"), page);
    status->setObjectName(QStringLiteral("fraTestStatus"));
    auto* sl = new QVBoxLayout(status);
    lblProgressStep = new QLabel(QStringLiteral("Active step:"), status);
    lblProgressStep->setObjectName(QStringLiteral("lblProgressStep"));
    pgbProgressStep = new QProgressBar(status);
    pgbProgressStep->setObjectName(QStringLiteral("pgbProgressStep"));
    lblProgressTest = new QLabel(QStringLiteral("Complete test:"), status);
    lblProgressTest->setObjectName(QStringLiteral("lblProgressTest"));
    pgbProgressTest = new QProgressBar(status);
    pgbProgressTest->setObjectName(QStringLiteral("pgbProgressTest"));
    for (QProgressBar* b : {pgbProgressStep, pgbProgressTest}) {
        b->setRange(0, 1);
        b->setValue(0);
        b->setTextVisible(false);
    }
    sl->addWidget(lblProgressStep);
    sl->addWidget(pgbProgressStep);
    sl->addWidget(lblProgressTest);
    sl->addWidget(pgbProgressTest);
    bottom->addWidget(status, 1);

    auto* buttons = new QVBoxLayout();
    // Start and Abort stand in a frame of their own where the profile names one.
    QWidget* execParent = page;
    QBoxLayout* exec = buttons;
    if (!profile().texts.execControlFrame.isEmpty()) {
        auto* frame = new QGroupBox(profile().texts.execControlFrame, page);
        frame->setObjectName(QStringLiteral("fraExecControl"));
        exec = new QVBoxLayout(frame);
        execParent = frame;
        buttons->addWidget(frame);
    }
    cmdStart = new QPushButton(QStringLiteral("Start"), execParent);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdAbort = new QPushButton(QStringLiteral("Abort"), execParent);
    MarkRunStop(cmdAbort);
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    cmdAbort->setEnabled(false);
    lblTestInProgress = new QLabel(QStringLiteral("Test in progress"), page);
    lblTestInProgress->setObjectName(QStringLiteral("lblTestInProgress"));
    lblTestInProgress->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblTestInProgress->hide();
    exec->addWidget(cmdStart);
    exec->addWidget(cmdAbort);
    buttons->addWidget(lblTestInProgress);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    connect(cmdStart, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdStart_Click(); }));
    connect(cmdAbort, &QPushButton::clicked, this, [this] { stopPressed(); });
    v->addLayout(bottom);
    return page;
}

// Two rows of boxes, closely spaced: the frame leaves the test pages most
// of the window.
QWidget* frmTestTables::buildUserData()
{
    auto* box = new QGroupBox(QStringLiteral("User Data:"), this);
    fraUserData = box;
    box->setObjectName(QStringLiteral("fraUserData"));
    auto* g = new QGridLayout(box);
    g->setContentsMargins(9, 2, 9, 2);
    g->setVerticalSpacing(2);
    auto add = [&](QLineEdit*& e, const char* name, const char* caption, int row, int col, int span = 1) {
        g->addWidget(new QLabel(QString::fromLatin1(caption), box), row, col * 2);
        e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(e, row, col * 2 + 1, 1, span);
    };
    add(txtEUT, "txtEUT", "EUT:", 0, 0);
    add(txtTestedBy, "txtTestedBy", "Tested by:", 0, 1);
    add(txtSite, "txtSite", "Test site:", 0, 2);
    add(txtTemp, "txtTemp", "Temperature:", 0, 3);
    add(txtComment, "txtComment", "Comment:", 1, 0, 3);
    add(txtHumidity, "txtHumidity", "Humidity:", 1, 2);
    add(txtPressure, "txtPressure", "Pressure:", 1, 3);
    return box;
}

// Where the profile fixes the frame's top above the bottom of the client
// area, the frame takes the height down to the status bar; never less than
// its boxes need.
void frmTestTables::placeUserData()
{
    const int twips = profile().userDataTopTwips;
    if (twips <= 0 || !fraUserData)
        return;
    QLayout* central = centralWidget()->layout();
    const QMargins m = central->contentsMargins();
    if (m.bottom() != 0)
        central->setContentsMargins(m.left(), m.top(), m.right(), 0);
    const int fromBottom = (twips + TwipsPerPixel / 2) / TwipsPerPixel;
    fraUserData->setFixedHeight(
        qMax(fraUserData->minimumSizeHint().height(), fromBottom - statusBar()->height()));
}


// ------------------------------------------------- the profile's controls

QWidget* frmTestTables::buildProfileControls(QWidget* parent)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(QStringLiteral("fraProfileControls"));
    auto* h = new QHBoxLayout(slot);
    h->setContentsMargins(0, 0, 0, 0);
    m_controls->buildMeasurement(slot, h);
    const bool used = h->count() > 0;
    h->addStretch(1);
    slot->setVisible(used);
    return slot;
}

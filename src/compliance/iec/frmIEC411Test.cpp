#include "frmIEC411Test.h"
#include <core/HeldTick.h>
#include <core/LinkHealth.h>
#include <core/ui/SourceDoor.h>
#include <reports/ReportHelpers.h>
#include <core/Numbers.h>
#include <core/SelfTimer.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/OutputLamp.h>
#include <core/ui/RunFocus.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>
#include <core/InputHold.h>

namespace {
// The window's timer object driving the run.
class SelfRunTimer : public RunTimer {
public:
    SelfTimer timer;
    void setEnabled(bool on) override { timer.setEnabled(on); }
    bool enabled() const override { return timer.Enabled(); }
    void setInterval(qint32 ms) override { timer.setInterval(ms); }
    qint32 interval() const override { return timer.Interval(); }
};

std::unique_ptr<RunTimer> orSelfTimer(std::unique_ptr<RunTimer> t)
{
    return t ? std::move(t) : std::make_unique<SelfRunTimer>();
}

// The test-status panel. Its text is broken over lines in the room the
// window leaves it beside the clock, so that no text widens the window or
// runs under the clock: it keeps two lines, more when a text needs them at
// the width it has.
class StatusPanel : public QLabel {
public:
    StatusPanel()
    {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int twoLines = 2 * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
        return {0, qMax(twoLines, heightForWidth(width()))};
    }
    QSize sizeHint() const override { return {QLabel::sizeHint().width(), minimumSizeHint().height()}; }
    // The height is asked of the two hints above, for the width the panel
    // has: the window's layouts are not made to trade height for width.
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        // Another width breaks the text over another number of lines.
        if (e->oldSize().width() != width())
            updateGeometry();
    }
};

// Cells of a column hold numbers within its limits, with its decimals.
// Every keystroke reaches the box; a text the column cannot take is refused
// as a whole when the box is left, with a word, and the cell keeps its value.
class SequenceDelegate : public QStyledItemDelegate {
public:
    explicit SequenceDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    IecMode mode = IecMode::Dips;
    // Told the text as typed while the cell takes its rounded form (the
    // change handler runs inside), and nothing once it has.
    std::function<void(const std::optional<QString>&)> onTyped;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new QLineEdit(parent);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The message box takes the focus from the cell's box; that second
        // commit must not refuse the same text again.
        if (m_refusing)
            return;
        const QString typed = static_cast<QLineEdit*>(editor)->text();
        const QString text = typed.trimmed();
        if (text.isEmpty()) {
            model->setData(index, QString());
            return;
        }
        if (typed == index.data().toString())
            return;
        const auto taken = TakeSequenceCell(text, mode, index.row() + 1, index.column() + 1);
        if (const auto* e = std::get_if<AcceptedEntry>(&taken)) {
            if (onTyped)
                onTyped(text);
            model->setData(index, GridNumberText(e->value));
            if (onTyped)
                onTyped(std::nullopt);
            return;
        }
        const QScopedValueRollback refusing(m_refusing, true);
        RefuseCellEntry(editor, index, std::get<QString>(taken));
    }

private:
    mutable bool m_refusing = false;
};

}  // namespace

frmIEC411Test::frmIEC411Test(QWidget* parent, std::unique_ptr<RunTimer> timer)
    : ClosingDialog(parent), m_timer(orSelfTimer(std::move(timer))), m_run(*this, *m_timer)
{
    setObjectName(QStringLiteral("frmIEC411Test"));
    setWindowTitle(QStringLiteral("EN 61000-4-11 Voltage Dips, Interruptions and Variations Test"));
    setModal(true);
    if (auto* st = dynamic_cast<SelfRunTimer*>(m_timer.get()))
        connect(&st->timer, &SelfTimer::Timer, this, [this] { m_run.onTimer(); });
    buildWindow();
    Form_Load();
    PositionForm(this);
}

frmIEC411Test::~frmIEC411Test()
{
    m_timer->setEnabled(false);
    // A cell editor still open is committed as the widgets go, after this
    // window's own members are gone: nothing of it reaches them.
    if (grdSequence) {
        grdSequence->disconnect(this);
        static_cast<SequenceDelegate*>(grdSequence->itemDelegate())->onTyped = nullptr;
    }
}

void frmIEC411Test::buildWindow()
{
    auto* top = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    buildMenus(bar);
    top->setMenuBar(bar);

    TabStrip1 = new QTabWidget;
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    fraIEC411[0] = buildSetupPage();
    fraIEC411[1] = new QWidget;
    {
        auto* v = new QVBoxLayout(fraIEC411[1]);
        grdSequence = new QTableWidget(0, kSequenceColumns);
        grdSequence->setObjectName(QStringLiteral("grdSequence"));
        auto* delegate = new SequenceDelegate(grdSequence);
        delegate->onTyped = [this](const std::optional<QString>& text) { m_typed = text; };
        grdSequence->setItemDelegate(delegate);
        grdSequence->setSelectionBehavior(QAbstractItemView::SelectItems);
        grdSequence->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        fitSequenceHeadings();
        grdSequence->verticalHeader()->setDefaultSectionSize(grdSequence->fontMetrics().height() + 8);
        v->addWidget(grdSequence);
        v->addWidget(new QLabel(QStringLiteral("Note: Set Delay to -1 to display user prompt after each step.")));
    }
    fraIEC411[2] = new QWidget;
    {
        auto* v = new QVBoxLayout(fraIEC411[2]);
        txtObservation = new QPlainTextEdit;
        txtObservation->setObjectName(QStringLiteral("txtObservation"));
        txtObservation->setPlainText(QStringLiteral("Observations:"));
        txtObservation->setToolTip(QStringLiteral("Double click to clear"));
        txtObservation->viewport()->installEventFilter(this);
        v->addWidget(txtObservation);
    }
    const char* const tabs[3] = {"Test Setup", "Test Levels", "Operator Observations"};
    const char* const tips[3] = {"General test settings", "Voltage levels and durations", "Observations made on the EUT"};
    for (int k = 0; k < 3; ++k) {
        fraIEC411[size_t(k)]->setObjectName(QStringLiteral("fraIEC411(%1)").arg(k));
        TabStrip1->addTab(fraIEC411[size_t(k)], QString::fromLatin1(tabs[k]));
        TabStrip1->setTabToolTip(k, QString::fromLatin1(tips[k]));
    }
    top->addWidget(TabStrip1);

    // Always visible: buttons, verdict, read-back and output indicator.
    auto* row = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("Sta&rt"));
    cmdAbort = new QPushButton(QStringLiteral("&Stop"));
    MarkRunStop(cmdAbort);
    cmdPrint = new QPushButton(QStringLiteral("&Print report"));
    for (QPushButton* b : {cmdStart, cmdAbort, cmdPrint}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    cmdAbort->setEnabled(false);
    lblResult = new QLabel;
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setMinimumWidth(80);
    lblResult->setAlignment(Qt::AlignCenter);
    lblResult->setAutoFillBackground(true);
    lblResult->setFrameShape(QFrame::Panel);
    lblResult->setFrameShadow(QFrame::Sunken);
    row->addWidget(lblResult);
    auto* meas = new QGridLayout;
    meas->addWidget(new QLabel(QStringLiteral("Voltage")), 0, 0);
    meas->addWidget(new QLabel(QStringLiteral("Current")), 0, 1);
    for (int k = 0; k < 2; ++k) {
        lblMData[size_t(k)] = new QLabel;
        lblMData[size_t(k)]->setObjectName(QStringLiteral("lblMData(%1)").arg(k));
        lblMData[size_t(k)]->setFrameShape(QFrame::Panel);
        lblMData[size_t(k)]->setFrameShadow(QFrame::Sunken);
        lblMData[size_t(k)]->setMinimumWidth(70);
        lblMData[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        meas->addWidget(lblMData[size_t(k)], 1, k);
    }
    row->addLayout(meas);
    imgOutput = new QLabel;
    imgOutput->setObjectName(QStringLiteral("imgOutput"));
    imgOutput->setPixmap(OutputLampPixmap());
    lblOutput = new QLabel;
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    row->addWidget(imgOutput);
    row->addWidget(lblOutput);
    top->addLayout(row);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The date panel is tipped "System Time" and the time panel "System
    // Date", as the main window's status bar has them.
    const char* const panelTips[3] = {"Test Status", "System Time", "System Date"};
    for (int k = 0; k < 3; ++k) {
        panels[size_t(k)] = k == 0 ? new StatusPanel : new QLabel;
        panels[size_t(k)]->setToolTip(QString::fromLatin1(panelTips[k]));
        panels[size_t(k)]->setAlignment(k == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        StatusBar1->addWidget(panels[size_t(k)], k == 0 ? 1 : 0);
    }
    top->addWidget(StatusBar1);

    tmrMeas = new QTimer(this);
    tmrMeas->setInterval(1000);
    connect(tmrMeas, &QTimer::timeout, this, [this] { readingsTick(); });
    m_readingsHeld = new HeldTick(
        this, [this] { return tmrMeas->isActive() && !m_run.active() && !AnyRunInProgress(); },
        [this] {
            tmrMeas->start();
            readingsTick();
        });
    // The date and time panels keep the system's date and time while the
    // window is open, whatever the run does with the read-back timer.
    tmrClock = new QTimer(this);
    tmrClock->setInterval(1000);
    connect(tmrClock, &QTimer::timeout, this, [this] { showDateAndTime(); });

    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    for (int k = 0; k < 2; ++k) {
        connect(optLevel[size_t(k)], &QRadioButton::clicked, this, [this, k] { optLevel_Click(k); });
        OnEntryFinished(txtParm[size_t(k)], this, [this, k] { txtParm_Validate(k); });
    }
    connect(grdSequence, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_filling)
            grdSequence_Change(c + 1, r + 1);
    });
}

QWidget* frmIEC411Test::buildSetupPage()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto named = [](QLineEdit* e, const QString& name) {
        e->setObjectName(name);
        return e;
    };
    lblPhaseMode = new QLabel;
    g->addWidget(new QLabel(QStringLiteral("Phase mode:")), 0, 0);
    g->addWidget(lblPhaseMode, 0, 1);
    chkPeakCurrent = new QCheckBox(QStringLiteral("Include Peak Current pre-test"));
    chkPeakCurrent->setObjectName(QStringLiteral("chkPeakCurrent"));
    lblPeakCurrent = new QLabel(numtext::inNotation(QStringLiteral("0.000"), DisplayDecimalChar()));
    g->addWidget(chkPeakCurrent, 1, 0);
    g->addWidget(lblPeakCurrent, 1, 1);
    txtPreTest = named(new QLineEdit(QStringLiteral("0")), QStringLiteral("txtPreTest"));
    g->addWidget(new QLabel(QStringLiteral("Pre-Test delay (s) =")), 2, 0);
    g->addWidget(txtPreTest, 2, 1);
    RoundEntryBox(txtPreTest, PreTestDelayRule());
    const char* const parms[2] = {"Unom:", "Fnom:"};
    for (int k = 0; k < 2; ++k) {
        txtParm[size_t(k)] = named(new QLineEdit, QStringLiteral("txtParm(%1)").arg(k));
        txtParm[size_t(k)]->installEventFilter(this);
        g->addWidget(new QLabel(QString::fromLatin1(parms[k])), 3 + k, 0);
        g->addWidget(txtParm[size_t(k)], 3 + k, 1);
    }
    auto* fraTestLevel = new QGroupBox(QStringLiteral("Test Mode:"));
    auto* lv = new QVBoxLayout(fraTestLevel);
    optLevel[0] = new QRadioButton(QStringLiteral("Dips and Interruptions"));
    optLevel[1] = new QRadioButton(QStringLiteral("Voltage Variations"));
    for (int k = 0; k < 2; ++k) {
        optLevel[size_t(k)]->setObjectName(QStringLiteral("optLevel(%1)").arg(k));
        lv->addWidget(optLevel[size_t(k)]);
    }
    optLevel[0]->setChecked(true);
    lblTestTime = new QLabel(QStringLiteral("Test time = 0:00"));
    lv->addWidget(lblTestTime);
    g->addWidget(fraTestLevel, 5, 0, 1, 2);

    auto* fraUserData = new QGroupBox(QStringLiteral("User Data:"));
    auto* u = new QGridLayout(fraUserData);
    txtTestedBy = named(new QLineEdit, QStringLiteral("txtTestedBy"));
    txtSite = named(new QLineEdit, QStringLiteral("txtSite"));
    txtEUT = named(new QLineEdit, QStringLiteral("txtEUT"));
    txtComment = named(new QLineEdit, QStringLiteral("txtComment"));
    txtTemp = named(new QLineEdit, QStringLiteral("txtTemp"));
    txtHumidity = named(new QLineEdit, QStringLiteral("txtHumidity"));
    txtPressure = named(new QLineEdit, QStringLiteral("txtPressure"));
    const std::pair<const char*, QLineEdit*> boxes[] = {{"Tested by:", txtTestedBy}, {"Test Site:", txtSite},
                                                        {"EUT:", txtEUT},           {"Comment:", txtComment},
                                                        {"Temp:", txtTemp},         {"Hum:", txtHumidity},
                                                        {"Press:", txtPressure}};
    int r = 0;
    for (const auto& b : boxes) {
        u->addWidget(new QLabel(QString::fromLatin1(b.first)), r, 0);
        u->addWidget(b.second, r++, 1);
    }
    g->addWidget(fraUserData, 0, 2, 7, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(6, 1);
    return page;
}

void frmIEC411Test::buildMenus(QMenuBar* bar)
{
    auto add = [this](QMenu* m, int id, const std::function<void()>& fn) {
        QAction* a = m->addAction(LoadResString(id));
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({add(file, 1001, [this] { mnuFNew_Click(); }), add(file, 1002, [this] { mnuFOpen_Click(); }),
                        add(file, 1004, [this] { mnuFSave_Click(); }),
                        add(file, 1005, [this] { mnuFSAs_Click(); })});
    file->addSeparator();
    mnuFPrint = add(file, 1010, [this] { cmdPrint_Click(); });
    file->addSeparator();
    add(file, 1012, [this] { mnuFExit_Click(); });
    QMenu* runMenu = bar->addMenu(QStringLiteral("&Run"));
    mnuRAll = add(runMenu, 1055, [this] { cmdStart_Click(); });
    mnuRAbort = add(runMenu, 1062, [this] { cmdAbort_Click(); });
    MarkRunStop(mnuRAbort);
    mnuRAbort->setEnabled(false);
    QAction* help = bar->addAction(LoadResString(1090));
    connect(help, &QAction::triggered, this, [] { ShowHelpTopic(HelpContextId); });
}

void frmIEC411Test::Form_Load()
{
    panels[0]->setText(QStringLiteral("Ready..."));
    showDateAndTime();
    tmrClock->start();
    lblPhaseMode->setText(gThreePhase == PhaseMode::Three ? QStringLiteral("Three") : QStringLiteral("Single"));
    showNominal(0, gPhaseSettings[0].ACVolt);
    showNominal(1, gFrequency);
    SetupSequenceGrid(IecMode::Dips);
    FillSequenceGrid(IecMode::Dips);
    m_saved = true;
    ShowOutputState(this);
    m_run.UpdateMeasurements();
    tmrMeas->start();
}

// Every column at least as wide as the widest heading of either test, in
// bold (the heading of the current cell's column is drawn bold) with the
// header's margins, and the grid wide enough for all of them beside the row
// numbers and the scroll bar: no heading is cut at any window size.
void frmIEC411Test::fitSequenceHeadings()
{
    QHeaderView* header = grdSequence->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int widest = 0;
    for (IecMode mode : {IecMode::Dips, IecMode::Variations})
        for (const SequenceColumn& c : SequenceColumns(mode))
            widest = qMax(widest, fm.horizontalAdvance(c.header) + margins + fm.averageCharWidth());
    header->setMinimumSectionSize(widest);
    const int rowNumbers = fm.horizontalAdvance(QStringLiteral("0000")) + 2 * margins;
    const int scrollBar = grdSequence->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdSequence);
    grdSequence->setMinimumSize(widest * kSequenceColumns + rowNumbers + scrollBar + 2 * grdSequence->frameWidth(), 260);
}

IecMode frmIEC411Test::currentMode() const { return optLevel[1]->isChecked() ? IecMode::Variations : IecMode::Dips; }

void frmIEC411Test::SetupSequenceGrid(IecMode mode)
{
    grdSequence->hide();
    m_filling = true;
    static_cast<SequenceDelegate*>(grdSequence->itemDelegate())->mode = mode;
    grdSequence->clearContents();
    grdSequence->setRowCount(SequenceDataRows(mode));
    QStringList headers;
    for (const SequenceColumn& c : SequenceColumns(mode))
        headers << c.header;
    grdSequence->setHorizontalHeaderLabels(headers);
    m_filling = false;
    grdSequence->show();
}

void frmIEC411Test::setGridText(const SequenceGridText& g)
{
    m_filling = true;
    for (int r = 0; r < grdSequence->rowCount(); ++r) {
        for (int c = 0; c < kSequenceColumns; ++c) {
            const QString text = g.value(r).value(c);
            QTableWidgetItem* item = grdSequence->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grdSequence->setItem(r, c, item);
            }
            item->setText(text);
        }
    }
    m_filling = false;
}

SequenceGridText frmIEC411Test::readGridText() const
{
    SequenceGridText g;
    for (int r = 0; r < grdSequence->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < kSequenceColumns; ++c)
            row << (grdSequence->item(r, c) ? grdSequence->item(r, c)->text() : QString());
        g << row;
    }
    return g;
}

void frmIEC411Test::FillSequenceGrid(IecMode mode) { setGridText(::FillSequenceGrid(m_run.tables, mode)); }

SequenceReadResult frmIEC411Test::ReadSequenceGrid(IecMode mode)
{
    SequenceGridText g = readGridText();
    const SequenceReadResult res = ::ReadSequenceGrid(g, mode, m_run.tables);
    setGridText(g);
    if (res.tsTiReset)
        dialogs().message(TsTiWarningText(), gAppTitle, MsgIcon::Exclamation);
    if (!res.ok) {
        dialogs().message(res.error, gAppTitle, MsgIcon::Information);
        setStatus(QStringLiteral("Copying of test sequence failed..."));
    }
    return res;
}

GridText frmIEC411Test::gridText() const
{
    GridText t;
    for (const SequenceColumn& c : SequenceColumns(currentMode()))
        t.headings << c.header;
    t.rows = readGridText();
    return t;
}

void frmIEC411Test::grdSequence_Change(int col, int row)
{
    m_saved = false;
    // Rows of the other test type are not the rows that ran.
    if (m_ran && m_ran->mode == currentMode())
        dropRunRecord();
    SequenceGridText g = readGridText();
    const std::optional<QString> typed = std::exchange(m_typed, std::nullopt);
    if (ApplySharedColumn(g, currentMode(), col, row - 1, m_run.tables, typed))
        setGridText(g);
}

void frmIEC411Test::optLevel_Click(int index)
{
    // A look at the other test type leaves the test that ran as it was: its
    // record stays (the reports take it while its test is shown). Tables
    // the other type shares with it, changed since, make it another test.
    const IecMode mode = index == 1 ? IecMode::Variations : IecMode::Dips;
    if (m_ran && ::FillSequenceGrid(m_run.tables, m_ran->mode) != m_ran->grid.rows)
        dropRunRecord();
    SetupSequenceGrid(mode);
    FillSequenceGrid(mode);
    showTestTime(ModeChangeEstimate(m_run.tables, mode, m_run.nominal[1]));
}

void frmIEC411Test::showTestTime(double seconds) { lblTestTime->setText(TestTimeText(seconds)); }

void frmIEC411Test::txtParm_Validate(int index)
{
    // The warning takes the focus from the box before its text is
    // corrected; that focus change is no second entry.
    if (m_checkingNominal)
        return;
    acceptNominal(index);
}

bool frmIEC411Test::acceptNominal(int index)
{
    const QScopedValueRollback checking(m_checkingNominal, true);
    QLineEdit* box = txtParm[size_t(index)];
    const auto taken = TakeEntry(box->text(), NominalRule(index), DecimalChar());
    if (const QString* why = std::get_if<QString>(&taken)) {
        box->setText(m_nominalShown[size_t(index)]);
        RefuseBoxEntry(box, *why);
        return false;
    }
    const double v = std::get<AcceptedEntry>(taken).value;
    double lo = 0, hi = 0;
    if (index == 0) {
        hi = gVoltRange == VoltRange::High ? gUserLimits[2] : gUserLimits[3];
    } else {
        lo = gUserLimits[1];
        hi = gUserLimits[0];
    }
    const NominalCheck c = CheckNominal(v, lo, hi);
    // The box shows the whole volts (hertz), the fraction cut off, and the
    // run and Save take the box: 230.55 runs 230. The value held keeps the
    // fraction for the test-time estimate.
    showNominal(index, c.value, EnteredNominalText(c.value));
    if (c.corrected)
        dialogs().message(NominalWarningText(), gAppTitle, MsgIcon::Exclamation);
    // Other nominal values are another test than the one that ran.
    if (m_ran && box->text() != (index == 0 ? m_ran->info.NominalVoltage : m_ran->info.NominalFrequency))
        dropRunRecord();
    // A value outside the limits is corrected and told; nothing is refused.
    return true;
}

bool frmIEC411Test::takeEntries()
{
    if (m_checkingNominal)
        return false;
    // A box showing a value the window or a file gave it, or one already
    // accepted, holds its value; a text typed since is an entry not yet
    // finished; a box refused since (as the press took the focus) holds no
    // value of the operator's.
    for (int k = 0; k < 2; ++k)
        if (RefusedAtUse(txtParm[size_t(k)]) || (txtParm[size_t(k)]->isModified() && !acceptNominal(k)))
            return false;
    return TakeEntryBox(txtPreTest).has_value();
}

void frmIEC411Test::showNominal(int index, double value) { showNominal(index, value, NominalText(value)); }

void frmIEC411Test::showFileNominal(int index, const QString& text)
{
    txtParm[size_t(index)]->setText(text);
    txtParm[size_t(index)]->setModified(false);
    ForgetBoxRefusal(txtParm[size_t(index)]);
    m_nominalShown[size_t(index)] = txtParm[size_t(index)]->text();
}

void frmIEC411Test::showNominal(int index, double value, const QString& text)
{
    showFileNominal(index, text);
    m_run.nominal[size_t(index)] = float(value);
}

void frmIEC411Test::txtObservation_DblClick() { txtObservation->setPlainText(QStringLiteral("Observations:\r\n")); }

void frmIEC411Test::ClearSequenceGrid()
{
    m_filling = true;
    for (int r = 0; r < grdSequence->rowCount(); ++r)
        for (int c = 0; c < kSequenceColumns; ++c)
            if (QTableWidgetItem* i = grdSequence->item(r, c))
                i->setText(QString());
    m_filling = false;
    ForgetRefusedCells(grdSequence);
}

bool frmIEC411Test::eventFilter(QObject* o, QEvent* e)
{
    if (txtObservation && o == txtObservation->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        txtObservation_DblClick();
        return true;
    }
    for (int k = 0; k < 2; ++k) {
        if (o == txtParm[size_t(k)] && e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtParm_Validate(k);
                return true;  // Enter does not reach the dialog's buttons
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---- the run's view ----

void frmIEC411Test::setStatus(const QString& text) { panels[0]->setText(text); }

void frmIEC411Test::setResult(const QString& text, const QColor& c)
{
    lblResult->setText(text);
    QPalette p = lblResult->palette();
    p.setColor(QPalette::Window, c);
    lblResult->setPalette(p);
    lblResult->repaint();
}

void frmIEC411Test::setMeasurement(int index, const QString& text) { lblMData[size_t(qBound(0, index, 1))]->setText(text); }

void frmIEC411Test::setPeakCurrent(const QString& text) { lblPeakCurrent->setText(text); }

void frmIEC411Test::selectGridRow(int row)
{
    grdSequence->clearSelection();
    if (row > 0 && row <= grdSequence->rowCount())
        grdSequence->selectRow(row - 1);
}

void frmIEC411Test::setRunning(bool running)
{
    // The focus goes to the control that ends what comes next (Stop at the
    // start, Start at the end) before the one holding it is disabled.
    QPushButton* next = running ? cmdAbort : cmdStart;
    next->setEnabled(true);
    if (running)
        MoveFocusBeforeDisabling(this, next, {cmdStart, cmdPrint, fraIEC411[0], fraIEC411[1]});
    else
        MoveFocusBeforeDisabling(this, next, {cmdAbort});
    for (QWidget* w : {static_cast<QWidget*>(cmdStart), static_cast<QWidget*>(cmdPrint), fraIEC411[0], fraIEC411[1]})
        w->setEnabled(!running);
    mnuRAll->setEnabled(!running);
    mnuFPrint->setEnabled(!running);
    cmdAbort->setEnabled(running);
    mnuRAbort->setEnabled(running);
    // The run's record is taken as it ends: the rows and mode that ran, the
    // nominal values, result and times it wrote.
    if (running) {
        m_runGoing = true;
    } else if (std::exchange(m_runGoing, false)) {
        ReportRecord r;
        r.info = m_run.info;
        for (const SequenceColumn& c : SequenceColumns(m_run.mode))
            r.grid.headings << c.header;
        r.grid.rows = ::FillSequenceGrid(m_run.tables, m_run.mode);
        r.mode = m_run.mode;
        m_ran = std::move(r);
    }
}

void frmIEC411Test::setAbortEnabled(bool on)
{
    SetRunControlEnabled(this, cmdAbort, on, cmdStart);
    mnuRAbort->setEnabled(on);
}

void frmIEC411Test::appendObservation(const QString& note)
{
    QString text = note;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtObservation->setPlainText(txtObservation->toPlainText() + QLatin1Char('\n') + text);
}

void frmIEC411Test::setPreTestDelayText(const QString& text) { txtPreTest->setText(text); }

void frmIEC411Test::showOutputState() { ShowOutputState(this); }

void frmIEC411Test::showDateAndTime()
{
    const QDateTime now = programClock().now();
    panels[1]->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
    panels[2]->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
}

void frmIEC411Test::readingsTick()
{
    // Beside another window's run the readings stand as they are: that run
    // holds the source, and a read-back refused there would blank them and
    // say "Not sent". So while another exchange waits (a watt-hour tick,
    // another window's read-back) or a monitor's pass holds the source (a
    // tick come between the lines of a pass of the 1 s log), but then the
    // tick waits in line and is taken once its turn has come. A tick that
    // comes during this window's own read-back is that read-back's.
    if (m_reading || m_run.active() || AnyRunInProgress())
        return;
    if (m_readingsHeld->mustWait()) {
        m_readingsHeld->hold();
        return;
    }
    m_readingsHeld->drop();
    const QScopedValueRollback reading(m_reading, true);
    // Each reading is one pass of a monitor: the source is the window's from
    // its first line to its last; another window's reading, or input made
    // meanwhile, goes out once it is over.
    const RunScope monitor(ops::IecReadings);
    const MonitorPass pass(monitor);
    m_run.UpdateMeasurements();
}

void frmIEC411Test::setMeasTimerEnabled(bool on)
{
    if (on)
        tmrMeas->start();
    else
        tmrMeas->stop();
}

// The test-table window: the two grids, the Edit and File menus and the
// report request.
#include "ColumnWidths.h"
#include "PreRun.h"
#include <core/ui/EntryBox.h>
#include <core/LineEnds.h>
#include "TableHelpers.h"
#include "TableReport.h"
#include "frmTestTables.h"
#include <core/ui/SourceDoor.h>
#include <reports/ReportHelpers.h>
#include "StepEntry.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QPointer>
#include <QApplication>
#include <QStylePainter>
#include <QStyleOptionHeader>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QAction>
#include <QAbstractButton>
#include <QVBoxLayout>
#include <algorithm>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolTip>

using namespace tables;

namespace {

// The widest word of a text, for a cell that breaks its text between words.
int widestWord(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

// Column widths as percentages of the grid's usable width, all inside it,
// never narrower than the column's heading or the widest word of its cells
// (the rows take the lines the texts need); a wholeColumn shows its texts
// whole (see TestTableColumnWidths).
void applyWidths(QTableWidget* t, const CellGrid& g, int wholeColumn = 0)
{
    const int usable = std::max(200, t->viewport()->width() - 30);
    const QFontMetrics heading(t->horizontalHeader()->font());
    const int n = g.columnCount();
    QList<int> least(n + 1, 24), words(n + 1, 24);
    QList<double> share(n + 1, 0.0);
    int total = 0;
    for (int c = 1; c <= n; ++c) {
        least[c] = std::max(24, heading.horizontalAdvance(g.header(c)) + 16);
        share[c] = g.width(c) * usable / 100.0;
        words[c] = least[c];
        for (int r = 0; r < t->rowCount(); ++r)
            if (const QTableWidgetItem* item = t->item(r, c - 1))
                words[c] = std::max(words[c], widestWord(QFontMetrics(item->font()), item->text()) + 12);
        total += words[c];
    }
    // A word too wide for any fair share (the columns' words together past
    // the grid) is left cut, its cell's tip showing it whole.
    for (int c = 1; c <= n; ++c)
        least[c] = total <= usable ? words[c] : std::min(words[c], std::max(least[c], int(share[c])));
    int oneLine = 0, twoLines = 0;
    if (wholeColumn >= 1 && wholeColumn <= n) {
        oneLine = twoLines = least[wholeColumn];
        for (int r = 0; r < t->rowCount(); ++r)
            if (const QTableWidgetItem* item = t->item(r, wholeColumn - 1)) {
                const QFontMetrics fm(item->font());
                oneLine = std::max(oneLine, fm.horizontalAdvance(item->text()) + 12);
                twoLines = std::max(twoLines, TwoLineWidth(fm, item->text()) + 12);
            }
    }
    const QList<int> width = TestTableColumnWidths(least, share, wholeColumn, oneLine, twoLines, usable);
    for (int c = 1; c <= n; ++c)
        t->setColumnWidth(c - 1, width[c]);
}

// The corner cell over the row numbers shows the file's column-0 heading,
// which the corner button holds as its text.
class CornerHeading : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        QStyleOptionHeader opt;
        opt.initFrom(button);
        opt.rect = button->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.orientation = Qt::Horizontal;
        opt.text = button->text();
        opt.textAlignment = Qt::AlignCenter;
        QStylePainter painter(button);
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }
};

// Column 0 of a sequence file: its heading in the corner cell, and the row
// numbers as wide as its share of the grid's usable width (never narrower
// than the numbers and the heading).
void showColumnZero(QTableWidget* t, const CellGrid& g)
{
    if (auto* corner = t->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!corner->property("cornerHeading").toBool()) {
            corner->installEventFilter(new CornerHeading(corner));
            corner->setProperty("cornerHeading", true);
        }
        corner->setText(g.header(0));
        corner->update();
    }
    QHeaderView* rows = t->verticalHeader();
    const int usable = std::max(200, t->width() - 30);
    const int heading = QFontMetrics(t->horizontalHeader()->font()).horizontalAdvance(g.header(0)) + 16;
    const int share = int(g.width(0) * usable / 100.0);
    rows->setFixedWidth(std::max({rows->sizeHint().width(), heading, share}));
}

// Step-grid column widths as percentages of the grid's usable width, never
// narrower than the column's heading. Shares that add up to more than the
// grid shows are narrowed (down to their headings and values; free text
// down to its heading) until the shown columns fit, so no heading stands
// cut at the grid's edge; the file's widths stay as they are.
void fitStepWidths(QTableWidget* t, const CellGrid& g)
{
    showColumnZero(t, g);
    const int usable = std::max(200, t->viewport()->width() - 30);
    const QFontMetrics heading(t->horizontalHeader()->font());
    const int n = g.columnCount();
    QList<int> wanted(n + 1, 0), least(n + 1, 0);
    QList<bool> shown(n + 1, false);
    for (int c = 1; c <= n; ++c) {
        int need = std::max(24, heading.horizontalAdvance(g.header(c)) + 16);
        const bool freeText = g.header(c) == QLatin1String("Comment") || g.header(c) == QLatin1String("Description");
        if (!freeText)
            for (int r = 0; r < t->rowCount(); ++r)
                if (const QTableWidgetItem* item = t->item(r, c - 1))
                    need = std::max(need, QFontMetrics(item->font()).horizontalAdvance(item->text()) + 12);
        least[c] = need;
        wanted[c] = std::max(need, int(g.width(c) * usable / 100.0));
        shown[c] = !t->isColumnHidden(c - 1);
    }
    const QList<int> width = FittedStepWidths(least, wanted, shown, t->viewport()->width());
    for (int c = 1; c <= n; ++c)
        t->setColumnWidth(c - 1, width[c]);
}
}  // namespace

// ------------------------------------------------------------------ grids

void frmTestTables::fillTestTableGrid()
{
    const StructureTable& t = m_table.table();
    lblTableHeader->setText(t.description);
    const CellGrid& g = t.grid;
    grdTestNumbers->clear();
    // Rows start at the common height: the link rows of the group before
    // are not this group's.
    grdTestNumbers->setRowCount(0);
    grdTestNumbers->setColumnCount(g.columnCount());
    grdTestNumbers->setRowCount(g.rowCount());
    QStringList headers;
    for (int c = 1; c <= g.columnCount(); ++c)
        headers << g.header(c);
    grdTestNumbers->setHorizontalHeaderLabels(headers);
    for (int r = 1; r <= g.rowCount(); ++r)
        for (int c = 1; c <= g.columnCount(); ++c) {
            auto* item = new QTableWidgetItem(g.cell(r, c));
            // The test number columns read centred.
            if (c <= 2)
                item->setTextAlignment(Qt::AlignCenter);
            grdTestNumbers->setItem(r - 1, c - 1, item);
        }
    fitTestTableColumns();
    if (g.rowCount() > 0)
        grdTestNumbers->selectRow(0);
}

// The link column reads whole: its cells' texts set its least width; the
// rows then take the height their texts need at those widths.
void frmTestTables::fitTestTableColumns()
{
    applyWidths(grdTestNumbers, m_table.table().grid, profile().link.column);
    fitRowNumberColumn();
    fitTestTableRows();
}

// A table read from its column 0 gives the row-number column its heading
// (the top-left cell) and its share of the grid's width, never narrower
// than its numbers.
void frmTestTables::fitRowNumberColumn()
{
    if (profile().structureFirstColumn != 0)
        return;
    const CellGrid& g = m_table.table().grid;
    QHeaderView* rows = grdTestNumbers->verticalHeader();
    auto* corner = grdTestNumbers->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner) {
        auto* heading = corner->findChild<QLabel*>(QStringLiteral("lblRowNumberHeading"));
        if (!heading) {
            heading = new QLabel(corner);
            heading->setObjectName(QStringLiteral("lblRowNumberHeading"));
            heading->setAlignment(Qt::AlignCenter);
            heading->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* fill = new QVBoxLayout(corner);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(heading);
        }
        heading->setFont(grdTestNumbers->horizontalHeader()->font());
        heading->setText(g.header(0));
    }
    const int usable = std::max(200, grdTestNumbers->width() - 30);
    const QFontMetrics fm(rows->font());
    const int least = fm.horizontalAdvance(QString::number(std::max(1, g.rowCount()))) + 12;
    rows->setFixedWidth(std::max(least, int(g.width(0) * usable / 100.0)));
}

// What a test-table cell keeps clear beside its text, left and right.
int frmTestTables::cellTextMargin() const
{
    return 2 * (grdTestNumbers->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdTestNumbers) + 1);
}

// A cell too small for its text even on several lines (a word wider than
// its column) ends in "..."; its tool tip shows the whole text (other
// cells keep the grid's tip).
bool frmTestTables::showCutCellText(const QHelpEvent* e)
{
    const QTableWidgetItem* item = grdTestNumbers->itemAt(e->pos());
    if (!item || isLinkCell(item->row() + 1, item->column() + 1))
        return false;
    const QRect cell = grdTestNumbers->visualItemRect(item);
    const int room = cell.width() - cellTextMargin();
    const QRect text = QFontMetrics(item->font()).boundingRect(QRect(0, 0, std::max(1, room), 10000),
                                                               Qt::TextWordWrap, item->text());
    if (text.width() <= room && text.height() <= cell.height())
        return false;
    QToolTip::showText(e->globalPos(), item->text(), grdTestNumbers->viewport());
    return true;
}

bool frmTestTables::eventFilter(QObject* watched, QEvent* e)
{
    // Column widths are shares of the grid's width: they follow its size.
    if (e->type() == QEvent::Resize) {
        if (watched == grdTestNumbers->viewport())
            fitTestTableColumns();
        else if (watched == grdSettings->viewport())
            fitStepWidths(grdSettings, m_seq->grid());
    }
    if (e->type() == QEvent::ToolTip && watched == grdTestNumbers->viewport()
        && showCutCellText(static_cast<QHelpEvent*>(e)))
        return true;
    if (e->type() == QEvent::MouseMove && watched == grdTestNumbers->viewport())
        showTablePointer();
    return QMainWindow::eventFilter(watched, e);
}

// In a table with link rows the pointer is the hand anywhere over the table
// while the active row (set by a click or the keys, not the row under the
// pointer) is a link row of the group chosen, else the arrow; with no group
// chosen it stays as it is.
void frmTestTables::showTablePointer()
{
    if (profile().link.column <= 0
        || std::none_of(optTestTable.cbegin(), optTestTable.cend(), [](const QRadioButton* b) { return b->isChecked(); }))
        return;
    const int first = profile().groups.value(GetSelectedGroupIndex()).linkRow;
    const int row = grdTestNumbers->currentRow() + 1;
    const bool link = first > 0 && (row == first || row == first + 1);
    grdTestNumbers->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void frmTestTables::fillSequenceGrid()
{
    m_filling = true;
    const CellGrid& g = m_seq->grid();
    grdSettings->clear();
    grdSettings->setColumnCount(g.columnCount());
    grdSettings->setRowCount(g.rowCount());
    QStringList headers;
    for (int c = 1; c <= g.columnCount(); ++c)
        headers << g.header(c);
    grdSettings->setHorizontalHeaderLabels(headers);
    const QColor cyan(0xC0, 0xFF, 0xFF), yellow(0xFF, 0xFF, 0xC0);
    const SequenceOptions& o = profile().sequence;
    const std::optional<int> marked = o.markedColumn.isEmpty() ? std::nullopt : g.findColumn(o.markedColumn);
    // Columns 1 and 2 centred, then the values right-aligned and the column
    // before the last (the step's text) left-aligned, the later rule winning.
    const int n = g.columnCount();
    const auto alignment = [n](int c) -> Qt::Alignment {
        if (c <= n - 2)
            return Qt::AlignRight | Qt::AlignVCenter;
        if (c == n - 1)
            return Qt::AlignLeft | Qt::AlignVCenter;
        return c <= 2 ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    };
    for (int r = 1; r <= g.rowCount(); ++r)
        for (int c = 1; c <= g.columnCount(); ++c) {
            auto* item = new QTableWidgetItem(g.cell(r, c));
            item->setTextAlignment(alignment(c));
            if (c <= 2 || (g.columnCount() >= 13 && (c == 12 || c == 13)))
                item->setBackground(cyan);
            else if ((c >= 6 && c <= 8) || (marked && *marked > 1 && c == *marked))
                item->setBackground(yellow);
            grdSettings->setItem(r - 1, c - 1, item);
        }
    txtTestFileHeader->setText(m_seq->description());
    // A file's 0 clears the box; any other value leaves it as it is, and
    // the box is what a later Save writes.
    if (!m_seq->phaseDisplay())
        chkPhaseDisplay->setChecked(false);
    m_seq->setPhaseDisplay(chkPhaseDisplay->isChecked());
    ShowFrequencyColumns(gOutputMode != OutputMode::Dc);
    if (g.rowCount() > 0) {
        grdSettings->setCurrentCell(0, 0);
        grdSettings->selectRow(0);
    }
    txtDescription->setPlainText(m_seq->stepDescription(1));
    m_filling = false;
}

void frmTestTables::refreshSequenceCell(int row, int col)
{
    QTableWidgetItem* item = grdSettings->item(row - 1, col - 1);
    if (!item || item->text() == m_seq->cell(row, col))
        return;
    m_filling = true;
    item->setText(m_seq->cell(row, col));
    m_filling = false;
}

void frmTestTables::ShowFrequencyColumns(bool show)
{
    m_showFrequency = show;
    applyColumnVisibility();
}

void frmTestTables::ShowPhaseDataColumns(bool show)
{
    m_showPhases = show;
    applyColumnVisibility();
}

void frmTestTables::applyColumnVisibility()
{
    const int n = grdSettings->columnCount();
    const QVector<bool> shown = StepColumnsShown(n, m_showFrequency, m_showPhases);
    for (int c = 1; c <= n && c < shown.size(); ++c)
        grdSettings->setColumnHidden(c - 1, !shown.at(c));
    // The step trigger flags: shown (light yellow) while "Trig List" drives
    // the triggers, hidden (white) under "Trig BOT".
    if (const std::optional<int> trig = m_seq->triggerColumn(); trig && *trig <= n) {
        const bool listTriggers = !optTrigOut->isChecked();
        grdSettings->setColumnHidden(*trig - 1, !listTriggers);
        const QSignalBlocker block(grdSettings);
        for (int r = 0; r < grdSettings->rowCount(); ++r)
            if (QTableWidgetItem* item = grdSettings->item(r, *trig - 1))
                item->setBackground(listTriggers ? QColor(0xFF, 0xFF, 0xC0) : QColor(Qt::white));
    }
    // The shown columns share the grid's width.
    fitStepWidths(grdSettings, m_seq->grid());
}

void frmTestTables::grdSettings_RowChanged(int row)
{
    if (row < 1)
        return;
    lblProgressStep->setText(GetStepTimeText(row));
    txtDescription->setPlainText(m_seq->stepDescription(row));
}

void frmTestTables::grdSettings_Edited(int row, int col)
{
    if (m_filling)
        return;
    QTableWidgetItem* item = grdSettings->item(row - 1, col - 1);
    const QString typed = item ? item->text() : QString();
    // A number is rounded to its column's format as it is accepted; what the
    // cell then shows is what the run sends and Save writes.
    const auto accepted = AcceptStepEntry(m_seq->grid(), row, col, typed, profile().sequence.freqMask);
    if (const auto* refused = std::get_if<StepEntryRefused>(&accepted)) {
        if (item) {
            m_filling = true;
            item->setText(m_seq->cell(row, col));
            m_filling = false;
        }
        RefuseCellEntry(grdSettings, grdSettings->model()->index(row - 1, col - 1), refused->message);
        return;
    }
    const QString& text = std::get<QString>(accepted);
    if (item && item->text() != text) {
        m_filling = true;
        item->setText(text);
        m_filling = false;
    }
    m_seq->setCell(row, col, text);
}

QString frmTestTables::GetStepTimeText(int row) const { return StepTimeText(m_seq->grid(), row); }

int frmTestTables::activeSequenceRow() const { return grdSettings->currentRow() + 1; }
int frmTestTables::activeTableRow() const { return grdTestNumbers->currentRow() + 1; }

void frmTestTables::afterSequenceLoaded()
{
    m_held = shownTest();
    // Steps from a file of the File menu name the test they hold: the row of
    // the selected table whose file it is, else the file's own description.
    if (m_seq->source() != SequenceSource::TestRow)
        m_held->selectedTestText = testOfFile(m_seq->fileName());
    m_totalTestSeconds = numtext::roundHalfEven(ComputeTotalTestTime(m_seq->grid()).seconds);
    lblProgressTest->setText(FormatElapsedOfTotal(QStringLiteral("Complete test: "), 0, m_totalTestSeconds));
    pgbProgressTest->setRange(0, int(std::clamp<qint64>(m_totalTestSeconds, 1, INT_MAX)));
    pgbProgressTest->setValue(0);
    lblProgressStep->setText(GetStepTimeText(1));
    setStatus(QStringLiteral("Test sequence file load completed. - Select Test Control tab to view test program."));
}

QString frmTestTables::testOfFile(const QString& path) const
{
    const StructureTable& t = m_table.table();
    const QFileInfo file(path);
    for (int r = 1; r <= t.grid.rowCount(); ++r) {
        const QString name = t.sequenceName(r);
        if (!name.isEmpty() && QFileInfo(m_revision.sequenceFile(name)) == file)
            return t.testDescription(r);
    }
    return m_seq->description();
}

void frmTestTables::confirmDiscardEdits(std::function<void(bool)> done)
{
    if (!m_seq->modified()) {
        done(true);
        return;
    }
    dialogs().askYesNo(kSaveChangesQuestion, gAppTitle, MsgIcon::Question, false, [this, done](bool yes) {
        if (!yes)
            done(true);  // No: the edits go
        else
            saveAs(done);
    });
}

// -------------------------------------------------------------- Edit menu

// The steps a run sends are those its Start took, and the test table
// names its test: while the window's own run (or acquisition) goes on, a
// row command is refused whole, told in the window (ownRunRefuses).

void frmTestTables::mnuECopy_Click()
{
    if (ownRunRefuses())
        return;
    if (tabSections->currentIndex() == 0)
        m_table.copyRow(activeTableRow());
    else if (tabSections->currentIndex() == 1)
        m_seq->copyRow(activeSequenceRow());
}

void frmTestTables::mnuECut_Click()
{
    if (ownRunRefuses())
        return;
    if (tabSections->currentIndex() == 0) {
        m_table.cutRow(activeTableRow());
        fillTestTableGrid();
    } else if (tabSections->currentIndex() == 1) {
        m_seq->cutRow(activeSequenceRow());
    }
}

void frmTestTables::mnuEPaste_Click()
{
    if (ownRunRefuses())
        return;
    if (tabSections->currentIndex() == 0) {
        m_table.pasteRow(std::max(1, activeTableRow()));
        fillTestTableGrid();
    } else if (tabSections->currentIndex() == 1) {
        m_seq->pasteRow(std::max(1, activeSequenceRow()));
    }
}

void frmTestTables::mnuEInsert_Click()
{
    if (ownRunRefuses())
        return;
    if (tabSections->currentIndex() == 0) {
        m_table.insertRow(std::max(1, activeTableRow()));
        fillTestTableGrid();
    } else if (tabSections->currentIndex() == 1) {
        m_seq->insertRow(std::max(1, activeSequenceRow()));
    }
}

void frmTestTables::mnuEDelete_Click()
{
    if (ownRunRefuses())
        return;
    if (tabSections->currentIndex() == 0) {
        m_table.deleteRow(activeTableRow());
        fillTestTableGrid();
    } else if (tabSections->currentIndex() == 1) {
        m_seq->deleteRow(activeSequenceRow());
    }
}

// -------------------------------------------------------------- File menu

QString frmTestTables::fileFilter() const
{
    return profile().dialogLabel + QStringLiteral(" (*.ini)|*.ini|All Files (*.*)|*.*");
}

// What a run sends and records is what the window held at its Start (an
// acquisition's too): while one goes on, a file action, or the answer to a
// box it opened before, is refused whole, with a word.
bool frmTestTables::ownRunRefuses() { return ui::OwnRunRefuses(this, m_testRunning || m_acq->acquiring()); }

void frmTestTables::mnuFNew_Click()
{
    if (ownRunRefuses())
        return;
    dialogs().askYesNo(QStringLiteral("This action will clear all data from the test") + CrLf +
                           QStringLiteral("data grid. Are you sure you want to continue?"),
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ownRunRefuses())
                               return;
                           m_seq->clearData();
                           m_held = shownTest();
                           m_held->selectedTestText.clear();
                           lblTestGroup->setText(groupLabel(GetSelectedGroupIndex(), true));
                           txtTestFileHeader->setText(m_seq->description());
                       });
}

// Open and Save As share this window's own dialog, whose file name stays
// from one use to the next (never a folder another window's dialog
// visited). Open, and Save of steps that have no file yet, first point an
// empty name at the selected revision's folder; Save As presets nothing.
FileDialogOptions frmTestTables::testFileDialog(const QString& title) const
{
    FileDialogOptions o;
    o.title = title;
    if (!m_lastDialogName.isEmpty()) {
        o.initialDir = QFileInfo(m_lastDialogName).absolutePath();
        o.fileName = m_lastDialogName;
    }
    o.filter = fileFilter();
    o.filterIndex = 1;
    return o;
}

void frmTestTables::presetDialogFolder()
{
    if (m_lastDialogName.isEmpty())
        m_lastDialogName = QDir(m_revision.folder()).filePath(QStringLiteral("*.ini"));
}

void frmTestTables::mnuFOpen_Click()
{
    if (ownRunRefuses())
        return;
    // Unsaved step edits are asked about before another file can replace them.
    confirmDiscardEdits([this](bool go) {
        if (!go || ownRunRefuses())
            return;
        presetDialogFolder();
        dialogs().openFileName(testFileDialog(QStringLiteral("Open Test File...")),
                               [this](const std::optional<QString>& chosen) {
                                   if (chosen && !chosen->isEmpty() && !ownRunRefuses())
                                       openChosen(*chosen);
                               });
    });
}

void frmTestTables::openChosen(const QString& picked)
{
    const std::optional<QString> chosen = picked;
    m_lastDialogName = *chosen;
    QString error;
    if (m_seq->load(WithIniExtension(*chosen), SequenceSource::FileMenu, &error)) {
        afterSequenceLoaded();
        markHeldTestRow();  // the steps are no test row's now
    } else {
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
    }
}

void frmTestTables::mnuFSave_Click()
{
    if (ownRunRefuses() || !TakeOpenCell(grdSettings))
        return;
    if (m_seq->fileName().isEmpty()) {
        presetDialogFolder();
        mnuFSAs_Click();
        return;
    }
    QString error;
    if (m_seq->save(m_seq->fileName(), &error)) {
        setStatus(QStringLiteral("Test sequence file saved as ") + FileNameOf(m_seq->fileName()));
    } else {
        saveFailed(error);
    }
}

void frmTestTables::saveFailed(const QString& error)
{
    // The status line showed the records being written: it tells the
    // failure, not the last record.
    const QString failed = QStringLiteral("ERROR: Test file save failed.");
    setStatus(failed);
    if (!error.isEmpty())
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
    dialogs().message(failed, gAppTitle, MsgIcon::Critical);
}

void frmTestTables::mnuFSAs_Click()
{
    if (!ownRunRefuses())
        saveAs({});
}

void frmTestTables::saveAs(std::function<void(bool)> done)
{
    QPointer<frmTestTables> self(this);
    auto finish = [self, done](bool saved) {
        if (self && done)
            done(saved);
    };
    if (!TakeOpenCell(grdSettings)) {
        finish(false);
        return;
    }
    dialogs().saveFileName(testFileDialog(QStringLiteral("Save Test File As...")),
                           [self, finish](const std::optional<QString>& chosen) {
                               if (!self || !chosen || chosen->isEmpty() || self->ownRunRefuses()) {
                                   finish(false);
                                   return;
                               }
                               self->m_lastDialogName = *chosen;
                               const QString f = SaveAsIniName(*chosen);
                               ConfirmOverwrite(f,
                                                QStringLiteral("WARNING: File specified already exists.") + CrLf +
                                                    QStringLiteral("Do you want to overwrite this file?"),
                                                gAppTitle, [self, finish, f](bool yes) {
                                                    if (!self || !yes || self->ownRunRefuses()) {
                                                        finish(false);
                                                        return;
                                                    }
                                                    QString error;
                                                    if (!self->m_seq->save(f, &error)) {
                                                        self->saveFailed(error);
                                                        finish(false);
                                                        return;
                                                    }
                                                    self->setStatus(QStringLiteral("Test sequence file saved as ") +
                                                                    FileNameOf(f));
                                                    finish(true);
                                                });
                           });
}

// ----------------------------------------------------------------- report

TableReportRequest frmTestTables::reportRequest()
{
    TableReportRequest r;
    r.profile = m_profile;
    // The report of a run names what ran, as long as that is still what is
    // selected; otherwise it is the selection's: its group, library and
    // table, and the steps on hand only when they came from them.
    if (const RanTest* ran = standingRun()) {
        r.group = ran->group;
        r.revisionIndex = ran->revisionIndex;
        r.libraryName = ran->libraryName;
        r.selectedTestText = ran->selectedTestText;
        r.testTable = &ran->testTable;
        r.sequence = &ran->sequence;
    } else {
        r.group = GetSelectedGroupIndex();
        r.revisionIndex = m_revision.revisionIndex();
        r.libraryName = cmbAirFrame->currentText();
        r.testTable = &m_table.table();
        if (heldIsSelected()) {
            r.selectedTestText = m_held->selectedTestText;
            r.sequence = &m_seq->sequence();
        }
    }
    // The sequence's trigger column takes part when "Trig List" drives the triggers.
    // A sequence with a trigger column moves the report's comment column,
    // whichever trigger option is chosen (the templates have no such column).
    const QString& trigger = profile().sequence.triggerColumn;
    const std::optional<int> trigColumn =
        trigger.isEmpty() || !r.sequence ? std::nullopt : r.sequence->grid.findColumn(trigger);
    r.triggerColumn = trigColumn && *trigColumn > 1;
    r.inputText = m_controls->inputText();
    r.observations = txtObservations->toPlainText();
    r.mode = gOutputMode;
    r.threePhase = gThreePhase == PhaseMode::Three;
    for (bool b : m_acq->frequencyMeasured)
        r.measAcquired.append(b);
    r.selectedFrequency = cmbTestFrequency->currentIndex();
    r.dataFolder = useDataFolder();
    for (int p = 0; p < 3; ++p) {
        r.waveformGraphs[p] = pegoCurrent[p];
        r.spectrumGraphs[p] = pegoSpectrum[p];
        r.harmonicGrids[p] = &m_spectrumCells[p];
    }
    r.printed = QDateTime::currentDateTime();
    r.status = [this](const QString& t) { setStatus(t); };
    r.boxes = this;
    return r;
}

void frmTestTables::mnuFPrint_Click()
{
    // During a run the status line stays on the run.
    const std::optional<QString> runStatus =
        m_testRunning ? std::optional<QString>(statusBar()->currentMessage()) : std::nullopt;
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    if (!runStatus)
        setStatus(QStringLiteral("Printing Report, please wait..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The report prints a copy of the record with the user data of the
    // boxes: the record itself stays the run's (a run that no longer stands
    // beside the selection prints as none, and prints again once it does).
    ReportInfoRec printed = m_info;
    if (m_ran && !standingRun())
        printed = loadRecord();
    printed.EutDescription = txtEUT->text();
    printed.TestedBy = txtTestedBy->text();
    printed.Temperature = txtTemp->text();
    printed.TestSite = txtSite->text();
    printed.Humidity = txtHumidity->text();
    printed.Pressure = txtPressure->text();
    printed.UserComment = txtComment->text();
    printed.Observations = txtObservations->toPlainText();
    // With no run on record, the report names the steps on hand, wherever
    // they came from since, when they are the selection's; none else.
    if (!standingRun())
        printed.TestFileName = heldIsSelected() ? RecordTestFileName(profile(), reportFacts()) : QString();
    std::optional<QString> failure;
    if (gReportFormat == ReportFormat::WordProcessor) {
        TableReportRequest request = reportRequest();
        // An AC group's graphs and harmonic tables show a test frequency's
        // own stored data, never the last frequency measured: the selected
        // one's; while a run's record stands and another group is chosen,
        // or the selected one was not measured since, the run's own, judged
        // as at the run's end (not against the limits chosen since).
        const RanTest* ran = standingRun();
        int shown = cmbTestFrequency->currentIndex();
        if (ran && (ran->group != GetSelectedGroupIndex() || !m_acq->frequencyMeasured.value(shown)))
            shown = ran->entry;
        request.selectedFrequency = shown;
        const int group = request.group;
        std::array<CellGrid, 3> runCells;
        if (group >= 0 && group < profile().groups.size() && profile().groups.at(group).kind == GroupKind::Ac &&
            m_acq->frequencyMeasured.value(shown)) {
            LoadMeasDataFile(shown);
            if (ran && shown == ran->entry)
                for (int p = 0; p < 3; ++p) {
                    fillSpectrumCells(p, ran->limits, ran->frequency, runCells[size_t(p)], nullptr);
                    request.harmonicGrids[size_t(p)] = &runCells[size_t(p)];
                }
        }
        TableReportResult res;
        if (runStatus) {
            // A run still going on is reported as such: not completed, no
            // end time; its record stays for the run's own end.
            MarkPrintedDuringRun(printed);
            request.status = nullptr;
        }
        res = WriteTableReport(printed, request);
        if (!res.fileName.isEmpty())
            m_lastReport = res.fileName;
        if (res.report.outcome == ReportOutcome::Failed && !res.abandoned)
            failure = res.report.error;
    } else {
        dialogs().message(QStringLiteral("Selected print format not supported.") + CrLf + profile().texts.formatHint,
                          gAppTitle, MsgIcon::Exclamation);
    }
    QApplication::restoreOverrideCursor();
    mnuFPrint->setEnabled(true);
    cmdPrint->setEnabled(true);
    // A report that could not be written is told in a box and stays named
    // in the status line.
    if (failure)
        dialogs().message(*failure, gAppTitle, MsgIcon::Information);
    if (runStatus)
        setStatus(*runStatus);
    else
        setStatus(failure ? QStringLiteral("Print request failed...") + *failure : QStringLiteral("Ready..."));
}

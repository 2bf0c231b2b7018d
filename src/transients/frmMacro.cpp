/*
 * Edits, runs, saves and prints a list of macro commands. The list widget holds the entries;
 * toRunner copies them and the options into runner before a run or a save, and fromRunner brings
 * back the selected row, the response and the status, also through the runner's changed hook. A
 * run stays on the call stack of the button's handler while events can still be processed, so menu
 * clicks may arrive in the middle of it; Open, New and Save As therefore test for a run again when
 * their dialogs answer. CurrentFileName and MacroChanged carry the file and the unsaved edits
 * between the actions.
 */
#include "frmMacro.h"
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <core/ui/SourceDoor.h>
#include <core/ui/RunFocus.h>
#include <platform/GridPrint.h>
#include <platform/NumberText.h>
#include <platform/PageText.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QPainter>
#include <QPrinter>
#include <platform/PdfFileGuard.h>
#include <platform/WholeFile.h>
#include <QFontMetricsF>
#include <QUrl>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <core/InputHold.h>

// A QPointer turns null by itself when the window is destroyed, so MacroWindow() never hands out a
// dangling pointer. The constructor sets it, which makes the newest window the one found.
static QPointer<frmMacro> g_macro;

frmMacro* MacroWindow() { return g_macro.data(); }

static const QString MacroFilter = QStringLiteral("Command Macro Files (*.txt)|*.TXT|All Files (*.*)|*.*");

frmMacro::frmMacro(QWidget* parent) : QMainWindow(parent)
{
    g_macro = this;
    setObjectName("frmMacro");
    setWindowTitle("Command Macro Control");
    auto* central = new QWidget(this);
    auto* g = new QGridLayout(central);
    g->addWidget(new QLabel("Active Macro List:"), 0, 0, 1, 3);
    lstMacro = new QListWidget;
    g->addWidget(lstMacro, 1, 0, 6, 3);
    cmdMoveUp = new QPushButton("Up");
    cmdMoveUp->setToolTip("Move entry up in list");
    cmdMoveDown = new QPushButton("Down");
    cmdMoveDown->setToolTip("Move entry down in list");
    g->addWidget(cmdMoveUp, 1, 3);
    g->addWidget(cmdMoveDown, 2, 3);
    chkErrorCheck = new QCheckBox("Error Check");
    chkErrorCheck->setToolTip("Check for errors after each command");
    chkLoop = new QCheckBox("Loop until Abort");
    chkLoop->setToolTip("Run in loop mode");
    g->addWidget(chkErrorCheck, 3, 3);
    g->addWidget(chkLoop, 4, 3);
    cmdRun = new QPushButton("&Run");
    cmdRun->setToolTip("Run command macro from selected entry");
    cmdStep = new QPushButton("S&tep");
    cmdStep->setToolTip("Single step through command macro");
    cmdAbort = new QPushButton("&Abort");
    MarkRunStop(cmdAbort);
    cmdAbort->setToolTip("Abort execution");
    cmdAbort->setEnabled(false);
    g->addWidget(cmdRun, 7, 0);
    g->addWidget(cmdStep, 7, 1);
    g->addWidget(cmdAbort, 7, 2);
    cmdEdit = new QPushButton("Copy entry -->");
    cmdEdit->setToolTip("Copy entry to edit box");
    txtEditLine = new QLineEdit;
    g->addWidget(cmdEdit, 8, 0);
    g->addWidget(txtEditLine, 8, 1, 1, 3);
    g->addWidget(new QLabel("Response:"), 9, 0);
    lblRespData = new QLabel;
    g->addWidget(lblRespData, 9, 1, 1, 3);
    setCentralWidget(central);
    StatusBar1 = new QLabel;
    statusBar()->addWidget(StatusBar1, 1);
    resize(560, 420);

    QMenu* file = menuBar()->addMenu("&File");
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    for (auto [caption, slot] : {std::pair{"&New", &frmMacro::mnuFNew_Click}, std::pair{"&Open", &frmMacro::mnuFOpen_Click},
                                 std::pair{"&Save", &frmMacro::mnuFSave_Click},
                                 std::pair{"Save &As...", &frmMacro::mnuFSAs_Click}}) {
        QAction* a = file->addAction(caption);
        connect(a, &QAction::triggered, this, slot);
        ui::ActsBesideARun(a);
    }
    mnuFPrint = file->addAction("&Print");
    connect(mnuFPrint, &QAction::triggered, this, &frmMacro::mnuFPrint_Click);
    connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    connect(edit->addAction("&Copy"), &QAction::triggered, this, &frmMacro::mnuECopy_Click);
    connect(edit->addAction("&Paste"), &QAction::triggered, this, &frmMacro::mnuEPaste_Click);
    connect(edit->addAction("Using &Notepad..."), &QAction::triggered, this, &frmMacro::mnuENotepad_Click);
    connect(edit->addAction("&Insert"), &QAction::triggered, this, [this] {
        // With nothing selected currentRow() is -1 and the entry goes in at row 0, which also
        // works on an empty list. Otherwise it goes in above the selected entry.
        const int r = std::max(0, lstMacro->currentRow());
        lstMacro->insertItem(r, "new entry");
        lstMacro->setCurrentRow(r);
        MacroChanged = true;
    });
    connect(edit->addAction("&Delete"), &QAction::triggered, this, [this] {
        const int r = lstMacro->currentRow();
        if (r < 0)
            return;
        // takeItem gives the item to the caller, so it has to be deleted here or it would leak.
        delete lstMacro->takeItem(r);
        // The selection stays at the same row, or moves to the new last one: deleting row 2 of
        // three entries gives min(2, 1) = 1. Deleting the only entry gives min(0, -1) = -1, which
        // is no selection.
        lstMacro->setCurrentRow(std::min(r, lstMacro->count() - 1));
        MacroChanged = true;
    });
    connect(menuBar()->addAction("&Help"), &QAction::triggered, this, [] { ShowHelpTopic(180); });

    connect(cmdRun, &QPushButton::clicked, this, &frmMacro::cmdRun_Click);
    connect(cmdStep, &QPushButton::clicked, this, &frmMacro::cmdStep_Click);
    connect(cmdAbort, &QPushButton::clicked, this, [this] { runner.requestAbort(); });
    connect(cmdEdit, &QPushButton::clicked, this, &frmMacro::cmdEdit_Click);
    // Enter is what writes the edit box back into the list, replacing the current entry; until
    // then the text fetched by cmdEdit_Click is only a copy.
    connect(txtEditLine, &QLineEdit::returnPressed, this, [this] {
        if (lstMacro->currentItem()) {
            lstMacro->currentItem()->setText(txtEditLine->text());
            MacroChanged = true;
        }
    });
    connect(cmdMoveUp, &QPushButton::clicked, this, [this] { moveEntry(-1); });
    connect(cmdMoveDown, &QPushButton::clicked, this, [this] { moveEntry(1); });
    // RunMacro is called on the window's own thread, so without this hook a click on Abort could
    // not be delivered until the run had ended.
    runner.processEvents = [] { programClock().processEvents(); };
    runner.changed = [this] { fromRunner(); };
}

frmMacro::~frmMacro() = default;

// Moves the current entry up (-1) or down (1) and keeps it selected; a move past either end does
// nothing. The target row holds in both directions although the item is taken out first: moving
// row 1 of three down leaves rows 0 and 1, and inserting at 2 appends it. Ownership passes to this
// method with takeItem and back to the list with insertItem.
void frmMacro::moveEntry(int by)
{
    const int r = lstMacro->currentRow();
    const int to = r + by;
    if (r < 0 || to < 0 || to >= lstMacro->count())
        return;
    QListWidgetItem* it = lstMacro->takeItem(r);
    lstMacro->insertItem(to, it);
    lstMacro->setCurrentRow(to);
    MacroChanged = true;
}

// Takes a snapshot: the runner works on its own copy of the entries, so it has to be called again
// before each use that must see later edits. With nothing selected, runner.selected becomes -1.
void frmMacro::toRunner()
{
    runner.entries.clear();
    for (int i = 0; i < lstMacro->count(); ++i)
        runner.entries << lstMacro->item(i)->text();
    runner.selected = lstMacro->currentRow();
    runner.errorCheck = chkErrorCheck->isChecked();
    runner.loop = chkLoop->isChecked();
    // The folder goes without the file name, so C:/m/a.txt gives C:/m; a macro that has no file
    // yet passes an empty folder.
    runner.macroFolder = CurrentFileName.isEmpty() ? QString() : QFileInfo(CurrentFileName).absolutePath();
}

void frmMacro::fromRunner()
{
    // A row outside the list would clear the selection, so it is skipped and the present selection
    // stays.
    if (runner.selected >= 0 && runner.selected < lstMacro->count())
        lstMacro->setCurrentRow(runner.selected);
    lblRespData->setText(runner.response);
    StatusBar1->setText(runner.status);
}

// The button that started the run must be passed again at its end, because the other one of Run
// and Step is worked out from it and switched off and on here.
void frmMacro::setRunning(bool running, QPushButton* from)
{
    QPushButton* other = from == cmdRun ? cmdStep : cmdRun;
    ShowRunControls(this, from, cmdAbort, running, {other});
    other->setEnabled(!running);
}

void frmMacro::cmdRun_Click()
{
    toRunner();
    // An abort may have been asked for while nothing ran, since closeEvent asks for one at each
    // attempt to close; a request left over from that must not end this run.
    runner.abortRequested = false;
    setRunning(true, cmdRun);
    runner.RunMacro();
    // Shows the final state before the controls are released, whether or not the runner reported
    // its last change.
    fromRunner();
    setRunning(false, cmdRun);
}

// The list selection carries the position between steps: toRunner passes the current row, and
// fromRunner selects the row the runner stands at afterwards. Entries are copied afresh for each
// step, so edits made between two steps count.
void frmMacro::cmdStep_Click()
{
    toRunner();
    setRunning(true, cmdStep);
    runner.Step();
    fromRunner();
    setRunning(false, cmdStep);
}

// Reads the file before touching the list, so a failed load reports the error and leaves the
// entries and the change flag as they were. It does not set CurrentFileName; the caller does that
// when true comes back.
bool frmMacro::LoadMacroFile(const QString& fileName)
{
    QString error;
    const auto entries = macro::LoadMacroFile(fileName, &error);
    if (!entries) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    lstMacro->clear();
    lstMacro->addItems(*entries);
    StatusBar1->setText("Macro = " + fileName);
    if (lstMacro->count() > 0)
        lstMacro->setCurrentRow(0);
    MacroChanged = false;
    return true;
}

// Writes the entries as the list shows them now, by way of toRunner. MacroChanged is cleared only
// after a successful write, and CurrentFileName is left to the caller.
bool frmMacro::SaveMacroFile(const QString& fileName)
{
    toRunner();
    QString error;
    if (!macro::SaveMacroFile(fileName, runner.entries, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    MacroChanged = false;
    return true;
}

// A name typed without a dot gets the extension: "ramp" becomes "ramp.txt", while "ramp.mac" stays
// as it is.
static QString withTxt(const QString& name)
{
    return name.contains('.') ? name : name + ".txt";
}

void frmMacro::mnuFOpen_Click()
{
    // While this window's macro runs, the window shows the macro that runs:
    // the file actions are refused whole, and so is an answer that comes
    // once the run has begun.
    if (ui::OwnRunRefuses(this, runner.running()))
        return;
    dialogs().openFileName({"Open Command Macro File...", QString(), QString(), MacroFilter, 1},
                           [this](const std::optional<QString>& name) {
                               if (!name || ui::OwnRunRefuses(this, runner.running()))
                                   return;
                               const QString path = withTxt(*name);
                               if (LoadMacroFile(path))
                                   CurrentFileName = path;
                           });
}

void frmMacro::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, runner.running()))
        return;
    save({});
}

// The follow-up step may be empty, as it is from the menu; closeEvent passes the one that goes on
// with closing. Without a file name the step is handed to saveAs, because the answer to its dialog
// comes through a callback.
void frmMacro::save(std::function<void()> then)
{
    if (CurrentFileName.isEmpty()) {
        saveAs(std::move(then));
        return;
    }
    SaveMacroFile(CurrentFileName);
    if (then)
        then();
}

void frmMacro::mnuFSAs_Click()
{
    if (ui::OwnRunRefuses(this, runner.running()))
        return;
    saveAs({});
}

void frmMacro::saveAs(std::function<void()> then)
{
    // The dialogs answer through callbacks, and the window may have been destroyed by then; the
    // callbacks test this pointer before they touch any member.
    QPointer<frmMacro> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    dialogs().saveFileName(
        {"Save Command Macro File As...", QString(), QString(), MacroFilter, 1},
        [self, after](const std::optional<QString>& name) {
            if (!self || !name) {
                after();
                return;
            }
            // The extension is added before the overwrite question, so that the question concerns
            // the very file that would be written.
            const QString path = withTxt(*name);
            ConfirmOverwrite(path, "File specified already exists.\r\nDo you want to overwrite this file?",
                             gAppTitle, [self, after, path](bool yes) {
                                 // The order of the tests matters: self comes first because the
                                 // others dereference it, and the write comes last so that a
                                 // refusal leaves the disk alone. The new name is taken over only
                                 // when the write succeeded.
                                 if (self && yes && !ui::OwnRunRefuses(self, self->runner.running()) &&
                                     self->SaveMacroFile(path))
                                     self->CurrentFileName = path;
                                 after();
                             });
        });
}

void frmMacro::mnuFNew_Click()
{
    if (ui::OwnRunRefuses(this, runner.running()))
        return;
    dialogs().askYesNo("This action will delete all entries.\r\nAre you sure you want to proceed?", gAppTitle,
                       MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ui::OwnRunRefuses(this, runner.running()))
                               return;
                           lstMacro->clear();
                           // Without a name the next Save asks for one instead of writing the new
                           // list over the old file.
                           CurrentFileName.clear();
                       });
}

void frmMacro::closeEvent(QCloseEvent* e)
{
    // Closing asks a running macro to stop before anything else, even if the window then stays
    // open for the question about saving.
    runner.requestAbort();
    // An unchanged macro closes without a question, since the second operand is then not
    // evaluated. When CloseAskingToSave gives false the event is ignored and the window stays; the
    // function it hands to save is the step to take after saving.
    const bool now = !MacroChanged ||
                     CloseAskingToSave(this, &m_closeAnswered,
                                       "Changes were made to command macro.\r\nDo you wish to save these changes?",
                                       gAppTitle, true, [this](std::function<void()> go) { save(go); });
    if (now)
        e->accept();
    else
        e->ignore();
}

// Puts the entry on the clipboard as well as in the edit box; the list itself does not change.
void frmMacro::cmdEdit_Click()
{
    if (!lstMacro->currentItem())
        return;
    txtEditLine->setText(lstMacro->currentItem()->text());
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(lstMacro->currentItem()->text());
}

void frmMacro::mnuECopy_Click()
{
    if (!lstMacro->currentItem())
        return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(lstMacro->currentItem()->text());
}

// Replaces the current entry instead of adding one, and does nothing without a selection or text.
// Cutting at the line feed leaves the carriage return of a Windows line end, hence the removal:
// "a\r\nb" gives "a\r" and then "a".
void frmMacro::mnuEPaste_Click()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty() || !lstMacro->currentItem())
        return;
    // One entry is one line: a pasted block keeps its first line.
    lstMacro->currentItem()->setText(text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')));
    MacroChanged = true;
}

void frmMacro::mnuENotepad_Click()
{
    // The macro file opens in the desktop's editor for text; a file that is
    // not text is not handed to the desktop, which might run it.
    if (!CurrentFileName.isEmpty()) {
        // The test is by inheritance, so types derived from plain text pass too.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(CurrentFileName);
        if (!type.inherits(QStringLiteral("text/plain"))) {
            dialogs().message("The macro file is not a text file:\r\n" + CurrentFileName, gAppTitle,
                              MsgIcon::Information);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(CurrentFileName));
    }
    StatusBar1->setText("Macro file open for editing. Use File, Open to reload after editing.");
}

// Returns an empty string when the listing was printed, otherwise the text to show the operator.
// The entries are read straight from the list, so the runner's copy is not touched.
QString frmMacro::PrintMacroListing(QPrinter& printer)
{
    QStringList entries;
    for (int i = 0; i < lstMacro->count(); ++i)
        entries << lstMacro->item(i)->text();
    macro::ListingInfo info;
    info.manufacturer = gManufacturer;
    info.appTitle = gAppTitle;
    info.appVersion = gAppVersion;
    info.modelName = gModelName;
    info.serialNumber = gSerialNumber;
    info.firmwareRev = numtext::formatMask(gFirmwareRev, "0.00", DisplayDecimalChar());
    info.printDate = GeneralDateTime(programClock().now());
    printer.setDocName(gAppTitle + QStringLiteral(" Command Macro Listing"));
    // The margins of the program's other reports: an inch at top and
    // bottom, half an inch at the sides.
    printer.setPageMargins(QMarginsF(36, 72, 36, 72), QPageLayout::Point);
    // Declared before the painter, so on an early return the painter is destroyed first and the
    // guard after it.
    PdfFileGuard pdf(printer);
    QPainter p;
    if (!p.begin(&printer))
        return pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                            : QStringLiteral("The printer could not be opened.");
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    // Measured with the face the workstation really uses for it.
    const QFontMetricsF fm(p.font(), &printer);
    const QRectF page = PrintableArea(printer);
    const QString indent(5, QLatin1Char(' '));
    // The indent is put before each part after wrapping, so its width has to come off the page
    // width first, or full lines would run past the right edge.
    const double room = page.width() - fm.horizontalAdvance(indent);
    // The printed rows; the closing block (the blank line, the rules and
    // the program lines after the entries) is counted from its first row.
    const QStringList lines = macro::MacroListingLines(entries, info);
    const qsizetype closing = lines.size() - 5;  // the listing ends with five closing lines
    QStringList rows;
    qsizetype closingRow = 0, lastEntryRow = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == closing)
            closingRow = rows.size();
        if (i == closing - 1)
            lastEntryRow = rows.size();
        for (const QString& part : WrapToWidth(lines.at(i), fm, room, room))
            rows << indent + part;
    }
    const int perSheet = LinesThatFit(fm, page.height());
    // The closing block stays whole on the sheet of the last entry: where
    // it would be parted, the last entry goes over with it.
    QList<qsizetype> breaks;
    // Each break is the first row of a new sheet. With 50 rows to a sheet, the last entry at row
    // 48, the closing block at 49 and 54 rows in all, the break at 50 would part the block, so it
    // moves back to 48. A break exactly at closingRow counts too, as it would part the block from
    // its entry. The comparison with the previous break stops the same row from being chosen again
    // and again when the last entry already starts a sheet.
    for (qsizetype at = perSheet; at < rows.size(); at += perSheet) {
        if (at >= closingRow && lastEntryRow > (breaks.isEmpty() ? 0 : breaks.last()))
            at = lastEntryRow;
        breaks << at;
    }
    // drawText takes the baseline, so the first row starts one ascent down; at 0 its letters would
    // lie above the printable area.
    double y = fm.ascent();
    bool ok = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (breaks.contains(i)) {
            // Once a new page has failed, ok stays false and no further page is requested; the
            // failure is reported after the painter has ended.
            ok = ok && printer.newPage();
            y = fm.ascent();
        }
        p.drawText(QPointF(0, y), rows.at(i));
        y += LinePitch(fm);
    }
    // The painter must end before the guard finishes, since ending completes the output and its
    // result is what finish() is given.
    const bool ended = p.end();
    if (!ok)
        return pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("a page could not be started"))
                            : QStringLiteral("The listing could not be printed whole.");
    if (const auto why = pdf.finish(ended))
        return *why;
    if (!ended)
        return QStringLiteral("The listing could not be printed whole.");
    return {};
}

void frmMacro::mnuFPrint_Click()
{
    if (lstMacro->count() == 0) {
        dialogs().message(QStringLiteral("Noting to print."), gAppTitle, MsgIcon::Exclamation);
        return;
    }
    // Stays off until the print lambda has run, so a second print cannot be started while the
    // printer is still being chosen. The lambda switches it on again after a cancel, a failure or
    // a success.
    mnuFPrint->setEnabled(false);
    StatusBar1->setText(QStringLiteral("Printing macro data, please wait..."));
    // The default printer, or a PDF file where there is none, as every
    // other print of the program.
    auto print = [this](std::shared_ptr<QPrinter> printer) {
        if (!printer) {
            StatusBar1->setText(QStringLiteral("Print cancelled."));
        } else if (const QString error = PrintMacroListing(*printer); !error.isEmpty()) {
            dialogs().message(error, gAppTitle, MsgIcon::Information);
            StatusBar1->setText(QStringLiteral("Print failed: ") + error);
        } else {
            StatusBar1->setText(QStringLiteral("Print completed."));
        }
        mnuFPrint->setEnabled(true);
    };
    if (!printToPdf.isEmpty()) {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        // The callback captures the shared pointer, which keeps the printer alive until the answer
        // comes.
        PreparePrinter(printer, printToPdf, this, [print, printer](bool) { print(printer); });
    } else {
        ChooseReportPrinter(gAppTitle + QStringLiteral(" Command Macro Listing"), print);
    }
}

#include "frmMacro.h"
#include <core/SourceState.h>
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

    QMenu* file = menuBar()->addMenu("&File");
    connect(file->addAction("&New"), &QAction::triggered, this, &frmMacro::mnuFNew_Click);
    connect(file->addAction("&Open"), &QAction::triggered, this, &frmMacro::mnuFOpen_Click);
    connect(file->addAction("&Save"), &QAction::triggered, this, &frmMacro::mnuFSave_Click);
    connect(file->addAction("Save &As..."), &QAction::triggered, this, &frmMacro::mnuFSAs_Click);
    connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    connect(edit->addAction("&Insert"), &QAction::triggered, this, [this] {
        const int r = std::max(0, lstMacro->currentRow());
        lstMacro->insertItem(r, "new entry");
        lstMacro->setCurrentRow(r);
        MacroChanged = true;
    });
    connect(edit->addAction("&Delete"), &QAction::triggered, this, [this] {
        const int r = lstMacro->currentRow();
        if (r < 0)
            return;
        delete lstMacro->takeItem(r);
        lstMacro->setCurrentRow(std::min(r, lstMacro->count() - 1));
        MacroChanged = true;
    });

    connect(cmdRun, &QPushButton::clicked, this, &frmMacro::cmdRun_Click);
    connect(cmdStep, &QPushButton::clicked, this, &frmMacro::cmdStep_Click);
    connect(cmdAbort, &QPushButton::clicked, this, [this] { runner.abortRequested = true; });
    connect(cmdEdit, &QPushButton::clicked, this, [this] {
        if (lstMacro->currentItem())
            txtEditLine->setText(lstMacro->currentItem()->text());
    });
    connect(txtEditLine, &QLineEdit::returnPressed, this, [this] {
        if (lstMacro->currentItem()) {
            lstMacro->currentItem()->setText(txtEditLine->text());
            MacroChanged = true;
        }
    });
    connect(cmdMoveUp, &QPushButton::clicked, this, [this] { moveEntry(-1); });
    connect(cmdMoveDown, &QPushButton::clicked, this, [this] { moveEntry(1); });
    runner.processEvents = [] { programClock().processEvents(); };
    runner.changed = [this] { fromRunner(); };
}

frmMacro::~frmMacro() = default;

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

void frmMacro::toRunner()
{
    runner.entries.clear();
    for (int i = 0; i < lstMacro->count(); ++i)
        runner.entries << lstMacro->item(i)->text();
    runner.selected = lstMacro->currentRow();
    runner.errorCheck = chkErrorCheck->isChecked();
    runner.loop = chkLoop->isChecked();
    runner.macroFolder = CurrentFileName.isEmpty() ? QString() : QFileInfo(CurrentFileName).absolutePath();
}

void frmMacro::fromRunner()
{
    if (runner.selected >= 0 && runner.selected < lstMacro->count())
        lstMacro->setCurrentRow(runner.selected);
    lblRespData->setText(runner.response);
    StatusBar1->setText(runner.status);
}

void frmMacro::setRunning(bool running)
{
    cmdRun->setEnabled(!running);
    cmdStep->setEnabled(!running);
    cmdAbort->setEnabled(running);
}

void frmMacro::cmdRun_Click()
{
    toRunner();
    runner.abortRequested = false;
    setRunning(true);
    runner.RunMacro();
    fromRunner();
    setRunning(false);
}

void frmMacro::cmdStep_Click()
{
    toRunner();
    setRunning(true);
    runner.Step();
    fromRunner();
    setRunning(false);
}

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

static QString withTxt(const QString& name)
{
    return name.contains('.') ? name : name + ".txt";
}

void frmMacro::mnuFOpen_Click()
{
    const auto name = dialogs().openFileName({"Open Command Macro File...", QString(), QString(), MacroFilter, 1});
    if (!name)
        return;
    const QString path = withTxt(*name);
    if (LoadMacroFile(path))
        CurrentFileName = path;
}

void frmMacro::mnuFSave_Click()
{
    if (CurrentFileName.isEmpty())
        mnuFSAs_Click();
    else
        SaveMacroFile(CurrentFileName);
}

void frmMacro::mnuFSAs_Click()
{
    const auto name = dialogs().saveFileName({"Save Command Macro File As...", QString(), QString(), MacroFilter, 1});
    if (!name)
        return;
    const QString path = withTxt(*name);
    if (QFileInfo::exists(path)
        && !dialogs().askYesNo("File specified already exists.\r\nDo you want to overwrite this file?", gAppTitle,
                               MsgIcon::Question, true))
        return;
    if (SaveMacroFile(path))
        CurrentFileName = path;
}

void frmMacro::mnuFNew_Click()
{
    if (!dialogs().askYesNo("This action will delete all entries.\r\nAre you sure you want to proceed?", gAppTitle,
                            MsgIcon::Question, true))
        return;
    lstMacro->clear();
    CurrentFileName.clear();
}

void frmMacro::closeEvent(QCloseEvent* e)
{
    runner.abortRequested = true;
    if (MacroChanged
        && dialogs().askYesNo("Changes were made to command macro.\r\nDo you wish to save these changes?", gAppTitle,
                              MsgIcon::Question, true))
        mnuFSave_Click();
    e->accept();
}

/*
 * Builds the modal dialog that edits the shared report settings. The constructor makes and
 * connects the widgets, then Form_Load copies the settings into them; cmdOk_Click copies them
 * back, while cancelling leaves the settings as they were. A folder picked in the drive list or
 * the tree goes through m_directory, and drvDirectory_Change passes it to txtFolder. That text
 * box, not m_directory, is what closing the dialog stores.
 */
#include "frmIEC_Report_setup.h"
#include "ReportSettings.h"
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

frmIEC_Report_setup::frmIEC_Report_setup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIEC_Report_setup"));
    setWindowTitle(QStringLiteral("Report Setup"));
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* fraHeaders = new QGroupBox(QStringLiteral("Report Headers:"));
    auto* hv = new QVBoxLayout(fraHeaders);
    // Box k edits gReportHeader[k], both when loading and when closing.
    for (int k = 0; k < 2; ++k) {
        txtHeader[size_t(k)] = new QLineEdit;
        txtHeader[size_t(k)]->setObjectName(QStringLiteral("txtHeader(%1)").arg(k));
        hv->addWidget(txtHeader[size_t(k)]);
    }
    top->addWidget(fraHeaders);

    auto* fraFormat = new QGroupBox(QStringLiteral("Report format:"));
    auto* fv = new QVBoxLayout(fraFormat);
    m_format = new QButtonGroup(this);
    // The order is fixed: each position is the button's id, which cmdOk_Click converts with
    // fromStored, and the index Form_Load gets from toStored.
    const char* const formats[3] = {"Output directly to Windows Printer", "Direct to ASCII Test File",
                                    "Generate MS Word Document:"};
    for (int k = 0; k < 3; ++k) {
        optReportFormat[size_t(k)] = new QRadioButton(QString::fromLatin1(formats[k]));
        optReportFormat[size_t(k)]->setObjectName(QStringLiteral("optReportFormat(%1)").arg(k));
        m_format->addButton(optReportFormat[size_t(k)], k);
        fv->addWidget(optReportFormat[size_t(k)]);
    }
    auto* fraWordPrompt = new QGroupBox;
    auto* pv = new QVBoxLayout(fraWordPrompt);
    // A second group keeps this choice independent of the report format, so one button can be
    // checked in each.
    m_prompt = new QButtonGroup(this);
    // Position 0 means asking for the name and position 1 an automatic one, as cmdOk_Click reads
    // them.
    const char* const prompts[2] = {"Prompt User for MS Word report filename",
                                    "Let program assign random sequence number file name"};
    for (int k = 0; k < 2; ++k) {
        optUserPrompt[size_t(k)] = new QRadioButton(QString::fromLatin1(prompts[k]));
        optUserPrompt[size_t(k)]->setObjectName(QStringLiteral("optUserPrompt(%1)").arg(k));
        m_prompt->addButton(optUserPrompt[size_t(k)], k);
        pv->addWidget(optUserPrompt[size_t(k)]);
    }
    fv->addWidget(fraWordPrompt);
    top->addWidget(fraFormat);

    auto* fraDestinationFolder = new QGroupBox(QStringLiteral("Destination Folder for Word Reports:"));
    auto* dg = new QGridLayout(fraDestinationFolder);
    txtFolder = new QLineEdit;
    drvDriveLetter = new QComboBox;
    drvDriveLetter->setToolTip(QStringLiteral("Select drive"));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && !v.rootPath().isEmpty())
            drvDriveLetter->addItem(v.rootPath());
    drvDirectory = new QTreeView;
    drvDirectory->setToolTip(QStringLiteral("Select directory"));
    m_model = new QFileSystemModel(this);
    // Folders only, without the "." and ".." entries, so every row in the tree can serve as a
    // destination.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // This sets what the model watches, not what the tree shows; the view gets no root index, so
    // it starts at the model's top and other drives can be reached.
    m_model->setRootPath(QDir::rootPath());
    drvDirectory->setModel(m_model);
    // Column 0 holds the name; the file details beside it are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        drvDirectory->hideColumn(c);
    drvDirectory->setHeaderHidden(true);
    drvDirectory->setMinimumHeight(160);
    cmdBrowse = new QPushButton(QStringLiteral("Browse"));
    dg->addWidget(txtFolder, 0, 0, 1, 2);
    dg->addWidget(drvDriveLetter, 1, 0);
    dg->addWidget(cmdBrowse, 1, 1);
    dg->addWidget(drvDirectory, 2, 0, 1, 2);
    top->addWidget(fraDestinationFolder);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("Cl&ose"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"));
    buttons->addStretch();
    for (QPushButton* b : {cmdOK, cmdCancel, cmdHelp}) {
        // In a dialog, push buttons are automatic defaults; without this, Enter in a text box
        // could press one of these three.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    // activated comes from the operator's choice alone, so filling the list above does not change
    // the folder.
    connect(drvDriveLetter, &QComboBox::activated, this, [this] { drvDriveLetter_Change(); });
    // Activation covers the keyboard and, depending on the platform, the double click; the single
    // click is connected below. Where both arrive for one row, the second just sets the same
    // folder again.
    connect(drvDirectory, &QTreeView::activated, this, [this](const QModelIndex& i) {
        m_directory = m_model->filePath(i);
        drvDirectory_Change();
    });
    connect(drvDirectory, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        m_directory = m_model->filePath(i);
        drvDirectory_Change();
    });
    // Must follow the creation of all widgets and both button groups, because it writes to them
    // without checking the pointers.
    Form_Load();
    PositionForm(this);
}

frmIEC_Report_setup::~frmIEC_Report_setup() = default;

bool frmIEC_Report_setup::setDirectoryPath(const QString& path)
{
    const QDir dir(path);
    // An empty path is tested separately, since QDir takes it as the current directory, which
    // exists. Returning here leaves m_directory, the tree and the text box unchanged.
    if (path.isEmpty() || !dir.exists())
        return false;
    // The path is made absolute and tidy, so "C:/Data/../Reports" becomes "C:/Reports" in the text
    // box as well.
    m_directory = QDir::cleanPath(dir.absolutePath());
    const QModelIndex index = m_model->index(m_directory);
    drvDirectory->setCurrentIndex(index);
    drvDirectory->scrollTo(index);
    // Called directly because setting the current index from code raises neither clicked nor
    // activated.
    drvDirectory_Change();
    return true;
}

void frmIEC_Report_setup::Form_Load()
{
    for (int k = 0; k < 2; ++k)
        txtHeader[size_t(k)]->setText(gReportHeader[size_t(k)]);
    optReportFormat[size_t(toStored(gReportFormat))]->setChecked(true);
    optUserPrompt[size_t(toStored(gFileNamePrompt))]->setChecked(true);
    // An empty setting stands for the default folder, which is shown in full; closing the dialog
    // then stores that path in place of the empty setting.
    txtFolder->setText(gReportFolder.isEmpty() ? DefaultReportFolder() : gReportFolder);
    // Fails when the stored folder no longer exists, for example on a removed drive. The box then
    // shows the default folder, but gReportFolder keeps the old one unless the dialog is closed
    // with cmdOK.
    if (!setDirectoryPath(txtFolder->text())) {
        dialogs().message(QStringLiteral("Invalid directory selected. Destination directory\r\n"
                                         "will be set to default reports directory."),
                          gAppTitle, MsgIcon::Information);
        txtFolder->setText(DefaultReportFolder());
        setDirectoryPath(txtFolder->text());
    }
}

void frmIEC_Report_setup::cmdOk_Click()
{
    for (int k = 0; k < 2; ++k)
        gReportHeader[size_t(k)] = txtHeader[size_t(k)]->text();
    // checkedId() is -1 when no button is checked; a number that fromStored cannot convert falls
    // back to the printer.
    gReportFormat = fromStored<ReportFormat>(m_format->checkedId()).value_or(ReportFormat::Printer);
    gFileNamePrompt = m_prompt->checkedId() == 0 ? ReportNaming::Ask : ReportNaming::Automatic;
    // An emptied box stores an empty setting, which ReportFolderOf reads as the default folder.
    gReportFolder = txtFolder->text();
    accept();
}

void frmIEC_Report_setup::cmdCancel_Click() { reject(); }

void frmIEC_Report_setup::cmdHelp_Click() { ShowHelpTopic(HelpContextId); }

void frmIEC_Report_setup::drvDriveLetter_Change()
{
    const QString previous = m_directory;
    // On success setDirectoryPath has already moved the tree and the text box to the drive's root;
    // on failure both still show the earlier folder.
    if (!setDirectoryPath(drvDriveLetter->currentText())) {
        dialogs().message(QStringLiteral("The drive %1 is not ready.").arg(drvDriveLetter->currentText()), gAppTitle,
                          MsgIcon::Information);
        m_directory = previous;
    }
}

void frmIEC_Report_setup::drvDirectory_Change() { txtFolder->setText(m_directory); }

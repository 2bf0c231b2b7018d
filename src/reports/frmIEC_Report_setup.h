#pragma once
#include <QDialog>
#include <array>

class QButtonGroup;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

// "Report Setup": the two report header lines, the report format, how
// word-processor reports are named and the folder they go to. Edits the
// shared report settings; Close stores them, Cancel leaves them.
class frmIEC_Report_setup : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 325;

    explicit frmIEC_Report_setup(QWidget* parent = nullptr);
    ~frmIEC_Report_setup() override;

    void Form_Load();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    // The drive list chose a drive (a mount point): the folder list shows its root.
    void drvDriveLetter_Change();
    // The folder list opened a folder: its path goes to txtFolder.
    void drvDirectory_Change();
    // Opens a folder in the folder list; false when it does not exist.
    bool setDirectoryPath(const QString& path);
    QString directoryPath() const { return m_directory; }

    std::array<QLineEdit*, 2> txtHeader{};
    std::array<QRadioButton*, 3> optReportFormat{};
    std::array<QRadioButton*, 2> optUserPrompt{};
    QLineEdit* txtFolder = nullptr;
    QComboBox* drvDriveLetter = nullptr;
    QTreeView* drvDirectory = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

private:
    QFileSystemModel* m_model = nullptr;
    QButtonGroup* m_format = nullptr;
    QButtonGroup* m_prompt = nullptr;
    QString m_directory;
};

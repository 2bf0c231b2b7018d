#pragma once
#include <optional>
#include "Modulation.h"
#include <QMainWindow>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// "Modulation Control": amplitude or frequency modulation of the output for
// a run time, with its settings kept in modulation files. One instance,
// modeless, opened from the main window.
class frmModulation : public QMainWindow {
    Q_OBJECT
public:
    explicit frmModulation(QWidget* parent = nullptr);
    ~frmModulation() override;

    QTabWidget* tabModulation = nullptr;
    std::array<QLineEdit*, 2> txtVNom{}, txtModDepth{}, txtModFreq{}, txtRunTime{};
    QGroupBox* fraPhase = nullptr;
    std::array<QCheckBox*, 3> chkPhase{};
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdAbort = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus = nullptr;

    bool changed() const { return m_changed; }
    QString currentFileName() const { return m_fileName; }
    modulation::ModulationRec record(modulation::Tab t) const { return m_rec[size_t(t)]; }

    void cmdStart_Click();
    void cmdAbort_Click() { m_runner.abort(); }
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void readEntries(modulation::Tab t);
    // A box's entry brought to its decimals (and into the record), or
    // refused with a message and the box's value put back.
    bool acceptBox(QLineEdit* box, modulation::Tab t);
    // Every box of a tab accepted; false when one was refused.
    bool takeEntries(modulation::Tab t);
    void showEntries(modulation::Tab t);
    void forgetRefusals();
    void setDefaults(modulation::Tab t);
    // The file dialog of Open and Save As; the chosen path with ".mod" added
    // when its name has no extension, remembered for the next dialog.
    // The file chooser; `chosen` gets the path (".mod" added where it has
    // no extension), or nothing when cancelled.
    void chooseFile(const QString& title, bool forSaving, std::function<void(std::optional<QString>)> chosen);
    void openChosen(const QString& path);
    void saveAs(std::function<void()> then);
    bool m_closeAnswered = false;
    bool m_closingSent = false;
    void save(const QString& path);
    modulation::Tab tab() const;

    std::array<modulation::ModulationRec, 2> m_rec{};
    modulation::ModulationRunner m_runner;
    bool m_changed = false;
    bool m_running = false;
    bool m_closePending = false;
    bool m_closingAbortSent = false;  // closed by the run it ended: its abort went out
    QString m_fileName;
    QString m_dialogName;
};

frmModulation* ModulationWindow();

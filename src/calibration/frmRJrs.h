#pragma once
#include <optional>
#include "CalData.h"
#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "Zq Series Cal Data": the source's calibration coefficients, its
// controller temperature and last calibration date; saving them to and
// loading them from calibration data files, writing them into the source,
// printing the calibration report and recording the equipment used.
class frmRJrs : public QDialog {
    Q_OBJECT
public:
    explicit frmRJrs(QWidget* parent = nullptr);

    void Form_Load();
    // What the window does each time it is shown.
    void Form_Activate();
    void cmdLoadCalData_Click();
    void cmdSaveCalData_Click();
    void loadCalFile(const QString& name, std::function<void()> ended);
    void writeLoadedCal();
    void saveCalData(std::function<void()> then);
    void writeCalFile(const QString& path);
    void cmdPrint_Click();
    // The boxes into the equipment list; false when the shunt factor's
    // entry was refused (said, the factor held before kept). `closing`: as
    // the window closes, a refusal made before is not told again.
    bool ReadCalEquipment(bool closing = false);
    void ShowCalEquipment();

    const CalCoefficients& coefficients() const { return m_coef; }
    void setCoefficients(const CalCoefficients& c);
    bool dataSaved() const { return m_saved; }
    QString lastCalDate() const { return m_lastCalDate; }
    std::optional<double> controllerTemp() const { return m_temp; }
    const CalEquipmentRec& equipment() const { return m_equipment; }

    std::array<QLabel*, 3> lblOutCoef{};
    std::array<QLabel*, 6> lblMeasCoef{};
    QLabel* lblMeasCurrSPhase = nullptr;
    std::array<QLabel*, 3> lblPhaseCal{};
    QLabel* lblTambientC = nullptr;
    QLabel* lblCalDate = nullptr;
    QPushButton* cmdLoadCalData = nullptr;
    QPushButton* cmdSaveCalData = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    std::array<QLineEdit*, 4> txtMake{}, txtModel{}, txtSerial{}, txtCalDate{};
    QLineEdit* txtShuntFactor = nullptr;
    QLineEdit* txtCalTech = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void build();
    void showCoefficients();
    CalCoefficients m_coef;
    cal::DataWriteAccess m_access;
    CalEquipmentRec m_equipment;
    std::optional<double> m_temp;  // nothing when the source did not give it
    QString m_lastCalDate;
    bool m_saved = false;
    bool m_closed = false;
    bool m_activated = false;
};

#pragma once
#include "support/DocxReader.h"
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/LinkHealth.h>
#include <platform/IniFile.h>
#include <core/ui/WindowRegistry.h>
#include <support/QuickWaitClock.h>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <functional>
#include <cmath>
#include <optional>

using namespace tables;

namespace {
const QString Library = QStringLiteral("DO160_RevF");

// A program folder holding a copy of a few files of the sample library.
struct LibraryFolder {
    QTemporaryDir dir;
    explicit LibraryFolder(const QStringList& more = {})
    {
        const QString from = QFINDTESTDATA("../../../resources/DO160_RevF");
        const QString to = dir.filePath(Library);
        QDir().mkpath(to);
        QStringList files{"DO160_Structure_ACF115.ini", "DO160F_ACF115_Normal.ini", "DO160F_ACF115_Modulation.ini",
                          "DO160_Structure_ANF115.ini", "DO160F_ANF115_Frequencies.ini", "DO160_Structure_ADC28.ini",
                          "DO160F_ADC28_Normal.ini", "DO160F_ADC28_Steps.ini", "DO160_Distortion_Limits.ini"};
        for (const QString& f : files + more)
            QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f));
        for (const QString& f : QDir(to).entryList(QDir::Files))
            QFile(QDir(to).filePath(f)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return QDir(dir.filePath(Library)).filePath(name); }
};

inline QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A one-step sequence of one second.
inline void writeShortSequence(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Dimensions]\r\nNoRows=1\r\nNoCols=14\r\nDescription=Short\r\n[GridData]\r\n"
            "Header1=Freq\r\nHeader2=FSlew\r\nHeader3=Volt_A\r\nHeader4=VSlew_A\r\nHeader5=Wave_A\r\n"
            "Header6=Volt_B\r\nHeader7=VSlew_B\r\nHeader8=Wave_B\r\nHeader9=Volt_C\r\nHeader10=VSlew_C\r\n"
            "Header11=Wave_C\r\nHeader12=Dwell\r\nHeader13=Loop\r\nHeader14=Description\r\n"
            "[RowData1]\r\nFreq=400.0\r\nFSlew=MAX\r\nVolt_A=115.0\r\nVSlew_A=MAX\r\nWave_A=SIN\r\n"
            "Volt_B=115.0\r\nVSlew_B=MAX\r\nWave_B=SIN\r\nVolt_C=115.0\r\nVSlew_C=MAX\r\nWave_C=SIN\r\n"
            "Dwell=1.0000\r\nLoop=1\r\nDescription=one second\r\n");
}

// The whole transcript of a one-step single-phase run at 400 Hz, 115 V and
// one second: error read, list modes and trigger set-up, the step's lists
// (both slews, the shape as sent), the start and its completion.
inline QStringList oneStepRun(const QString& slew, const QString& shape, const QString& freq = "400.0",
                       const QString& volt = "115.0", const QString& freqSlew = {})
{
    return {"syst:err? ",
            "freq:mode list;:freq:slew:mode list",
            "inst:coup none;:inst:nsel 1",
            "volt:mode list;:volt:slew:mode list",
            "func:mode list",
            "trig:tran:source imm;:list:step auto;:list:coun 1",
            "trig:coun none",
            "outp:ttlt:mode trig;:outp:ttlt 1",
            "outp:ttlt:sour list",
            ":init:cont 0;:trig:sync:phas 0.0;:trig:sync:sour phas",
            "abort",
            "trig:stat? ",
            "list:freq " + freq + ";:list:freq:slew " + (freqSlew.isEmpty() ? slew : freqSlew),
            "inst:coup none;:inst:nsel 1",
            "list:volt " + volt + ";:list:volt:slew " + slew,
            "list:shap " + shape,
            "list:dwell 1.0000;:list:coun 1",
            "list:ttlt 1;:list:rep 0",
            "abort",
            "trig:stat? ",
            ":init",
            "syst:err? ",
            "trig:stat? "};
}

inline void prepareSource()
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = false;
    gReportFormat = ReportFormat::WordProcessor;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    gWaveSettings.Color = {1, 4, 0};  // blue volts, red amperes
    gGraphSettings.Color = {1, 4, 0, 0};
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

// The emulated source set up as the program believes it is (prepareSource
// and what a test changed after it): the window as its menu item opens it
// is activated and reads the source's set-up back then, so a set-up held
// only in the program's own settings would be read away (an open relay
// brings the relay question at Start).
inline void emulatePrepared(ListFixture& fx)
{
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.mode = gOutputMode == OutputMode::Dc ? QStringLiteral("DC") : QStringLiteral("AC");
        s.out.frequency = gFrequency;
        s.out.voltRange = gVoltRange == VoltRange::Low ? gAcVoltLimitLow : gAcVoltLimitHigh;
        s.out.outputOn = gOutputOn == RelayState::Closed;
        s.outputCount = gThreePhase == PhaseMode::Three ? QStringLiteral("+3") : QStringLiteral("+1");
        for (int p = 0; p < 3; ++p) {
            s.out.phases[p].acVolt = gPhaseSettings[p].ACVolt;
            s.out.phases[p].current = gPhaseSettings[p].CurrLimit;
        }
    });
}

// What the window's activation asks a single-phase source, as its menu item
// shows it: the error queue, the set-up read back (with the advanced option
// the user waveforms and the clipped sine too), then the error queue again.
inline QStringList activationReadBack(bool advanced)
{
    QStringList q{"syst:err? ", "source:mode? ", "freq? ",      "freq:mode? ",      "volt:rang? ",
                  "curr:prot:stat? ", "volt:sens? ", "sens:coup? ", "outp:ri:mode? ", "volt:alc? ",
                  "outp? ",      "curr:prot:del? ", "syst:conf:nout? "};
    if (advanced)
        q << "trac:cat? " << "inst:nsel 1;:func:csin? thd " << "inst:nsel 1" << "volt? " << "func? "
          << "func:csin? thd ";
    else
        q << "inst:nsel 1" << "volt? ";
    return q << "curr? " << "phas? " << "volt? max " << "syst:err? ";
}

inline QTableWidget* grid(QWidget& w, const char* name) { return w.findChild<QTableWidget*>(QLatin1String(name)); }

inline void shoot(frmTestTables& w, int section, int measTab, const QString& name)
{
    ShootTableWindow(w, section, measTab, name);
}

// The program's state as a table-window test starts it.
inline void ResetForTableWindowTest()
{
    ResetSourceStateForTests();
    tables::ResetTableSettingsForTests();
    gAppTitle = "Torvimo";
    gDecimalChar = '.';
    QLocale::setDefault(QLocale::c());
}
}  // namespace

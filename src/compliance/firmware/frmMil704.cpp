/*
 * Fits the shared firmware test window to revisions D, E and F. Handlers write to the selection
 * first, then refresh what depends on it; revision and phase changes share testBox_Click for that.
 * Choosing a nominal frequency just stores its index.
 */
#include "frmMil704.h"
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

frmMil704::frmMil704(QWidget* parent) : frmFirmwareTest(MakeMil704Selection(), parent)
{
    setObjectName("frmMil704");
    // The run exists before the window is built, and it works on the same selection as the
    // controls.
    run = std::make_unique<Mil704Run>(selection, static_cast<FirmwareRunView&>(*this));
    buildWindow("MIL-STD 704 (Rev D/E/F)", HelpContextId);
    setTabToolTips({{"Steady State", "Test selections for Steady State Tests"},
                    {"Transient", "Test selections for Transient State Tests"},
                    {"Emergency", "Test selections for Emergency tests"},
                    {"Abnormal", "Test selections for Abnormal tests"},
                    {"Observations", "User observations during the test"}});
}

void frmMil704::addOwnOptions(QVBoxLayout* column, QHBoxLayout* /*row*/)
{
    fraTestFreq = optionFrame("fraTestFreq", "Nom. Freq:", selection.testFreqCaptions, optTestFreq, [this](int i) {
        selection.testFreq = i;
    });
    column->addWidget(fraTestFreq);
}

void frmMil704::refreshOwnOptions()
{
    fraTestFreq->setVisible(selection.testFreqVisible);
    for (int i = 0; i < optTestFreq.size(); ++i)
        optTestFreq[i]->setChecked(i == selection.testFreq);
}

void frmMil704::Form_Activate()
{
    // The selection is fitted to the source first, since the tables and controls below are filled
    // from it.
    Mil704Activate(selection, facts());
    showOutputState();
    run->rebuildTables();
    refreshFromSelection();
    updateTestTime();
}

void frmMil704::optStandard_Click(int index)
{
    Mil704SetStandard(selection, index, facts());
    refreshFromSelection();
    testBox_Click();
}

void frmMil704::optPhase_Click(int index)
{
    selection.phase = index;
    testBox_Click();
}

void frmMil704::testBox_Click()
{
    // Tables come before the estimate, as in Form_Activate.
    run->rebuildTables();
    updateTestTime();
}

#include "frmRTCA.h"
#include "GroupTestFile.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <utility>

namespace {
// The modulation levels are kept, sent and saved with "." as decimal point;
// their boxes show them in the workstation's notation.
QString shown(const QString& level) { return numtext::inNotation(level, DisplayDecimalChar()); }
QStringList shown(const QStringList& levels)
{
    QStringList out;
    for (const QString& l : levels)
        out << shown(l);
    return out;
}
}  // namespace

frmRTCA::frmRTCA(QWidget* parent) : frmFirmwareTest(MakeDo160Selection(), parent)
{
    setObjectName("frmRTCA");
    run = std::make_unique<Do160Run>(selection, static_cast<FirmwareRunView&>(*this));
    buildWindow("RTCA-DO160", HelpContextId);
    setTabToolTips({{"Normal State", "Test selections for Normal State Tests"},
                    {"Emergency", "Test selections for Emergency tests"},
                    {"Abnormal", "Test selections for Abnormal tests"},
                    {"Observations", "User observations made during test"}});
}

void frmRTCA::addOwnOptions(QVBoxLayout* column, QHBoxLayout* row)
{
    fraGroup = optionFrame("fraGroup", "&Group:", selection.groupCaptions, optGroup, [this](int i) { optGroup_Click(i); });
    column->addWidget(fraGroup);
    auto* params = new QGroupBox("Normal State Parameters:", this);
    params->setObjectName("fraParameters");
    auto* form = new QFormLayout(params);
    auto combo = [&](QComboBox*& c, const char* name, bool editable) {
        c = new QComboBox(params);
        c->setObjectName(name);
        c->setEditable(editable);
    };
    combo(cmbFreq, "cmbFreq", true);
    combo(cmbVMod, "cmbVMod", true);
    combo(cmbInt, "cmbInt", false);
    cmbFreq->addItems(shown(selection.freqModList));
    cmbVMod->addItems(shown(selection.voltModList));
    txtRepeat = new QLineEdit(selection.repeat, params);
    txtRepeat->setObjectName("txtRepeat");
    form->addRow("Frequency modulation:", cmbFreq);
    form->addRow("Voltage modulation:", cmbVMod);
    form->addRow("Power interruption #:", cmbInt);
    form->addRow("Repeat:", txtRepeat);
    // A column of their own: below the standard and group they would make
    // the window too tall for a small screen.
    auto* paramsColumn = new QVBoxLayout;
    paramsColumn->addWidget(params);
    paramsColumn->addStretch();
    row->addLayout(paramsColumn, 1);
    // A level chosen from the list is taken at once; a typed one when its
    // editing ends (Enter, leaving the box) or when an action uses it, by
    // the rule the file is read with.
    for (QComboBox* c : {cmbFreq, cmbVMod}) {
        // A typed level is never added to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
            if (!m_syncing)
                takeLevel(c);
        });
        OnEntryFinished(c->lineEdit(), this, [this, c] {
            if (!m_syncing && !m_telling)
                takeLevel(c);
        });
    }
    connect(cmbInt, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_syncing)
            selection.interrupt = t;
    });
    // The repeat count is taken by its rule when its entry ends or when an
    // action uses it, never corrected as it is typed; taken, it renews the
    // estimate.
    RoundEntryBox(txtRepeat, Do160RepeatRule());
    OnEntryFinished(txtRepeat, this, [this] {
        if (!m_syncing && std::holds_alternative<AcceptedEntry>(
                              TakeEntry(txtRepeat->text(), Do160RepeatRule(), DisplayDecimalChar())))
            txtRepeat_Change();
    });
}

bool frmRTCA::takeRepeat()
{
    if (!TakeEntryBox(txtRepeat))
        return false;
    txtRepeat_Change();
    return true;
}

bool frmRTCA::takeLevel(QComboBox* box)
{
    const bool freq = box == cmbFreq;
    QString& level = freq ? selection.freqMod : selection.voltMod;
    const TakenLevel t = TakeModulationLevel(box->currentText(), freq ? selection.freqModList : selection.voltModList,
                                             freq ? QStringLiteral("Frequency modulation")
                                                  : QStringLiteral("Voltage modulation"),
                                             DisplayDecimalChar());
    if (t.level)
        level = *t.level;
    // The box shows what is sent and saved: the level taken, or after a
    // refusal the one it held.
    {
        const bool syncing = std::exchange(m_syncing, true);
        box->setCurrentText(shown(level));
        m_syncing = syncing;
    }
    if (t.level)
        return true;
    const bool telling = std::exchange(m_telling, true);
    RefuseBoxEntry(box->lineEdit(), t.refusal);
    m_telling = telling;
    return false;
}

void frmRTCA::fileOpened(const FirmwareSelection& before)
{
    // The file's levels replace whatever was typed.
    for (QComboBox* c : {cmbFreq, cmbVMod}) {
        c->lineEdit()->setModified(false);
        ForgetBoxRefusal(c->lineEdit());
    }
    txtRepeat->setModified(false);
    ForgetBoxRefusal(txtRepeat);
    frmFirmwareTest::fileOpened(before);
}

bool frmRTCA::takeOwnEntries()
{
    // A level refused as the press took the focus shows the one it held:
    // the action does not take that for the operator's.
    for (QComboBox* c : {cmbFreq, cmbVMod})
        if (RefusedAtUse(c->lineEdit()) || !takeLevel(c))
            return false;
    return takeRepeat();
}

void frmRTCA::refreshOwnOptions()
{
    fraGroup->setVisible(selection.groupVisible);
    for (int i = 0; i < optGroup.size(); ++i) {
        optGroup[i]->setText(selection.groupCaptions.value(i));
        optGroup[i]->setChecked(i == selection.group);
    }
    // A level typed and not yet taken stays for its box's rule to take.
    for (auto [c, level] : {std::pair{cmbFreq, &selection.freqMod}, {cmbVMod, &selection.voltMod}})
        if (!c->lineEdit()->isModified())
            c->setCurrentText(shown(*level));
    if (cmbInt->count() != selection.interruptList.size() ||
        (cmbInt->count() && cmbInt->itemText(cmbInt->count() - 1) != selection.interruptList.last())) {
        cmbInt->clear();
        cmbInt->addItems(selection.interruptList);
    }
    cmbInt->setCurrentIndex(int(selection.interruptList.indexOf(selection.interrupt)));
    if (!txtRepeat->isModified())
        txtRepeat->setText(selection.repeat);
}

void frmRTCA::setOwnOptionsLocked(bool locked)
{
    fraGroup->setEnabled(!locked);
    // The parameters go with the tests they set.
    findChild<QGroupBox*>("fraParameters")->setEnabled(!locked);
}

void frmRTCA::Form_Activate()
{
    Do160Activate(selection, facts());
    showOutputState();
    run->rebuildTables();
    refreshFromSelection();
    updateTestTime();
}

void frmRTCA::optStandard_Click(int index)
{
    Do160SetStandard(selection, index);
    refreshFromSelection();
    run->rebuildTables();
    updateTestTime();
}

void frmRTCA::optGroup_Click(int index)
{
    Do160SetGroup(selection, index);
    refreshFromSelection();
    run->rebuildTables();
    updateTestTime();
}

void frmRTCA::optPhase_Click(int index)
{
    Do160SetPhase(selection, index);
    refreshFromSelection();
}

void frmRTCA::txtRepeat_Change()
{
    // The box holds a count its rule took: a whole number, the same text
    // in either notation.
    selection.repeat = txtRepeat->text();
    updateTestTime();
}

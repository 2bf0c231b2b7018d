#include "ProfileControls.h"
#include <core/ui/Captions.h>
#include <core/ui/EntryKeys.h>
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <platform/NumberText.h>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tables {

void ProfileControls::buildSelection(QWidget* /*page*/, QGridLayout* /*grid*/, int /*row*/) {}
void ProfileControls::buildSourceSettings(QWidget* /*frame*/, QGridLayout* /*grid*/) {}
void ProfileControls::buildMeasurement(QWidget* /*slot*/, QBoxLayout* /*row*/) {}
void ProfileControls::buildSpectrumSide(QWidget* /*slot*/, QBoxLayout* /*column*/) {}
void ProfileControls::activate(bool /*dc*/, bool /*threePhase*/, int /*revisionIndex*/) {}
void ProfileControls::revisionChosen(bool /*dc*/, int /*revisionIndex*/) {}
int ProfileControls::eutCategory() const { return 0; }
int ProfileControls::operatorTable() const { return 0; }
std::optional<QString> ProfileControls::inputText() const { return std::nullopt; }

void InputBoxControl::buildSelection(QWidget* page, QGridLayout* grid, int row)
{
    auto* in = new QWidget(page);
    auto* ih = new QHBoxLayout(in);
    ih->setContentsMargins(0, 0, 0, 0);
    ih->addWidget(new QLabel(QStringLiteral("Input:"), in));
    m_input = new QLineEdit(in);
    m_input->setObjectName(QStringLiteral("txtInput"));
    ih->addWidget(m_input, 1);
    grid->addWidget(in, row, 0);
}

std::optional<QString> InputBoxControl::inputText() const
{
    return m_input ? m_input->text() : QString();
}

void EutCategoryControl::buildMeasurement(QWidget* slot, QBoxLayout* row)
{
    m_frame = new QGroupBox(QStringLiteral("EUT Category:"), slot);
    m_frame->setObjectName(QStringLiteral("fraEUTCategory"));
    auto* eh = new QHBoxLayout(m_frame);
    for (int k = 0; k < 3; ++k) {
        m_options[size_t(k)] = new QRadioButton(QString(QChar('A' + k)), m_frame);
        m_options[size_t(k)]->setObjectName(ControlArrayName("optEUTCategory", k));
        eh->addWidget(m_options[size_t(k)]);
    }
    m_options[0]->setChecked(true);
    row->addWidget(m_frame);
}

void EutCategoryControl::activate(bool dc, bool /*threePhase*/, int revisionIndex)
{
    revisionChosen(dc, revisionIndex);
}

// The category shows in AC where the revision reads it.
void EutCategoryControl::revisionChosen(bool dc, int revisionIndex)
{
    if (!m_frame)
        return;
    const int rev = qBound(0, revisionIndex, 30);
    m_frame->setVisible(!dc && (m_revisions == -1 || (m_revisions & (1 << rev)) != 0));
}

int EutCategoryControl::eutCategory() const
{
    for (int k = 0; k < 3; ++k)
        if (m_options[size_t(k)] && m_options[size_t(k)]->isChecked())
            return k;
    return 0;
}

void LimitsTableControl::buildSpectrumSide(QWidget* slot, QBoxLayout* column)
{
    m_frame = new QGroupBox(QStringLiteral("Limits:"), slot);
    m_frame->setObjectName(QStringLiteral("fraCurrDistSelect"));
    m_frame->setToolTip(QStringLiteral("Select Table A.8 for EUT's rated over 20KVA"));
    auto* dh = new QVBoxLayout(m_frame);
    for (int table : m_tables) {
        auto* b = new QRadioButton(QStringLiteral("Tbl %1").arg(table), m_frame);
        b->setObjectName(ControlArrayName("optDistTable", table));
        QObject::connect(b, &QRadioButton::clicked, m_frame, [this, table] { choose(table); });
        m_options.append(b);
        dh->addWidget(b);
    }
    m_options.first()->setChecked(true);
    m_table = m_tables.first();
    column->addWidget(m_frame);
}

// In DC the frame is left as it is (the DC table takes no choice).
void LimitsTableControl::activate(bool dc, bool threePhase, int /*revisionIndex*/)
{
    if (!m_frame || dc)
        return;
    m_table = m_tables.first();
    m_options.first()->setChecked(true);
    m_frame->setVisible(threePhase);
}

int LimitsTableControl::operatorTable() const { return m_table; }

void LimitsTableControl::choose(int table)
{
    if (table == m_table)
        return;
    m_table = table;
    if (limitsTableChosen)
        limitsTableChosen();
}

namespace {
// The largest slew the box takes: what a slew list entry ("####0.0000") holds.
constexpr double kLargestMaxFreqSlew = 99999.9999;
}  // namespace

void BuildMaxFrequencySlewBox(QWidget* frame, QGridLayout* grid)
{
    auto* box = new QGroupBox(QStringLiteral("FSlew MAX:"), frame);
    box->setObjectName(QStringLiteral("fraMaxFreqSlew"));
    box->setToolTip(QStringLiteral("Limits rate of frequency changes unless FSlew is specified in test"));
    auto* fh = new QHBoxLayout(box);
    auto* slew = new QLineEdit(QStringLiteral("100"), box);
    slew->setObjectName(QStringLiteral("txtMaxFreqSlew"));
    fh->addWidget(slew);
    auto* unit = new QLabel(QStringLiteral("Hz/s"), box);
    unit->setObjectName(QStringLiteral("lblMaxFreqSlew"));
    fh->addWidget(unit);
    // The value is taken when the entry is finished (Return or leaving the
    // box), never at a keystroke: "0.5" typed key by key passes through "0"
    // on its way. A text that is no number, or a slew below 0, is refused
    // naming the box, which takes back what it held; a finished entry of 0,
    // or an emptied box, shows 100 again. No command uses the value.
    const QChar dec = DisplayDecimalChar();
    RoundEntryBox(slew, EntryRule{QStringLiteral("0.####"),
                                  EntryRange{0.0, kLargestMaxFreqSlew, QStringLiteral("0"),
                                             numtext::formatMask(kLargestMaxFreqSlew, QStringLiteral("0.0000"), dec)},
                                  QStringLiteral("FSlew MAX")});
    // Connected after the rule, so it sees the value the rule took.
    OnEntryFinished(slew, slew, [slew] {
        const QString t = slew->text().trimmed();
        const std::optional<AcceptedEntry> e = AcceptEntry(t, QStringLiteral("0.####"));
        if (t.isEmpty() || (e && e->value == 0.0))
            slew->setText(QStringLiteral("100"));
    });
    // Under the phases, so the frame stays as narrow as its three columns.
    grid->addWidget(box, grid->rowCount(), 0, 1, 4);
}

}  // namespace tables

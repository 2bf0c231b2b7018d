#pragma once
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

// A standard's own controls in its test-table window. The window gives each
// build step its place and reads the operator's choices back; a profile's
// hooks make one set per window (ProfileHooks::makeControls). The steps run
// in the order the window is built, so the controls keep their place in the
// tab order.
namespace tables {

class ProfileControls {
public:
    virtual ~ProfileControls() = default;

    // The selection page, below the power-group frame: row `row` of its grid.
    virtual void buildSelection(QWidget* page, QGridLayout* grid, int row);
    // The present source settings frame: rows 0-1 of its column 4.
    virtual void buildSourceSettings(QWidget* frame, QGridLayout* grid);
    // The measurement page's row kept for them; it shows only when a step put something in it.
    virtual void buildMeasurement(QWidget* slot, QBoxLayout* row);
    // The current spectrum page's column left of the harmonic tables.
    virtual void buildSpectrumSide(QWidget* slot, QBoxLayout* column);

    // At each activation of the window, and after a revision was chosen.
    virtual void activate(bool dc, bool threePhase, int revisionIndex);
    virtual void revisionChosen(bool dc, int revisionIndex);

    // The operator's EUT category (0 = A).
    virtual int eutCategory() const;
    // The operator's limits table; 0: the profile offers no choice.
    virtual int operatorTable() const;
    // The "Input:" box (and its report bookmark); nullopt: the profile has none.
    virtual std::optional<QString> inputText() const;

    // Set by the window: called when the operator chose another limits table.
    std::function<void()> limitsTableChosen;
};

// "Input:" and a line of text below the power groups; the report writes it
// under its own bookmark.
class InputBoxControl : public ProfileControls {
public:
    void buildSelection(QWidget* page, QGridLayout* grid, int row) override;
    std::optional<QString> inputText() const override;

private:
    QLineEdit* m_input = nullptr;
};

// "EUT Category:" A, B or C among the measurement parameters, shown in AC in
// the revisions of `revisions` (bit k for RevisionIndex k; -1 every one).
class EutCategoryControl : public ProfileControls {
public:
    explicit EutCategoryControl(int revisions) : m_revisions(revisions) {}
    void buildMeasurement(QWidget* slot, QBoxLayout* row) override;
    void activate(bool dc, bool threePhase, int revisionIndex) override;
    void revisionChosen(bool dc, int revisionIndex) override;
    int eutCategory() const override;

private:
    int m_revisions;
    QGroupBox* m_frame = nullptr;
    std::array<QRadioButton*, 3> m_options{};
};

// "Limits:" with one "Tbl <n>" option per table, left of the harmonic
// tables, shown for a three-phase source; each activation in AC goes back to
// the first.
class LimitsTableControl : public ProfileControls {
public:
    explicit LimitsTableControl(QList<int> tables) : m_tables(std::move(tables)) {}
    void buildSpectrumSide(QWidget* slot, QBoxLayout* column) override;
    void activate(bool dc, bool threePhase, int revisionIndex) override;
    int operatorTable() const override;

private:
    void choose(int table);
    QList<int> m_tables;
    int m_table = 0;
    QGroupBox* m_frame = nullptr;
    QList<QRadioButton*> m_options;
};

// The "FSlew MAX:" box of the source settings frame. No command reads it (a
// run's slews come from its steps). A finished entry is taken through the
// box's rule; one reading 0, or an emptied box, becomes "100".
void BuildMaxFrequencySlewBox(QWidget* frame, QGridLayout* grid);

}  // namespace tables

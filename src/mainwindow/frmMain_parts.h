// Small building blocks the main window's files share: number texts for the
// readouts, the panel's slider and the helpers that move sliders, select
// options and list items without raising their handlers.
#pragma once
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <functional>

namespace mainpanel {
inline QString fmt(double v, const char* mask)
{
    return numtext::formatMask(v, mask, DisplayDecimalChar());
}


// A slider that also reports the release of the mouse button over it, after
// the slider has taken the release in (its position is then committed).
class PanelSlider : public QSlider {
public:
    PanelSlider(const QString& name, QWidget* parent) : QSlider(Qt::Horizontal, parent)
    {
        setObjectName(name);
        setTracking(false);  // a drag commits its position on release
        setTickPosition(QSlider::TicksBelow);
        setMinimumWidth(140);
    }
    std::function<void()> onMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QSlider::mouseReleaseEvent(e);
        if (onMouseUp)
            onMouseUp();
    }
};

// A number as plain text with a blank before a non-negative value (" 60").
inline QString plainNumber(float v)
{
    const QString t = numtext::shortestText(v, QChar('.'));
    return v >= 0 ? QStringLiteral(" ") + t : t;
}

// Moves a slider; its change handling runs when the position changes. A
// position outside the slider's span is not taken: the slider shows the
// nearest end without raising anything and false comes back.
inline bool moveSlider(QSlider* s, int pos)
{
    if (pos >= s->minimum() && pos <= s->maximum()) {
        s->setValue(pos);
        return true;
    }
    const QSignalBlocker block(s);
    s->setValue(qBound(s->minimum(), pos, s->maximum()));
    return false;
}

// Moves a slider to show a value typed into its entry box, without raising
// its change handling: the entry hands the value to its sender itself, so
// the value goes to the source once. A position outside the span shows the
// nearest end.
inline void showOnSlider(QSlider* s, int pos)
{
    const QSignalBlocker block(s);
    s->setValue(qBound(s->minimum(), pos, s->maximum()));
}

// New span of a slider; a position the span cuts is moved silently (the
// caller shows the value that counts).
inline void setSpan(QSlider* s, int min, int max, int tick)
{
    const QSignalBlocker block(s);
    s->setRange(min, max);
    s->setTickInterval(qMax(1, tick));
    s->setPageStep(qMax(1, tick));
}

inline void setSliderMax(QSlider* s, int max)
{
    const QSignalBlocker block(s);
    s->setMaximum(max);
}

inline QLabel* readout(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 8);
    return l;
}

inline QLineEdit* entryBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    const int w = e->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000")) + 14;
    e->setMinimumWidth(w);
    e->setMaximumWidth(w + 20);
    return e;
}

inline QToolButton* spinButton(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setAutoRaise(false);
    b->setFixedSize(18, 12);
    return b;
}

// Option buttons of one group; the first is selected, as the form starts.
template <size_t N>
inline QGroupBox* optionFrame(QWidget* parent, const QString& frameName, const QString& title, const QString& arrayName,
                       const std::array<const char*, N>& captions, std::array<QRadioButton*, N>& buttons)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(frameName);
    auto* l = new QVBoxLayout(box);
    l->setSpacing(2);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(QString::fromLatin1(captions[i]), box);
        buttons[i]->setObjectName(QStringLiteral("%1(%2)").arg(arrayName).arg(i));
        group->addButton(buttons[i], int(i));
        l->addWidget(buttons[i]);
    }
    buttons[0]->setChecked(true);
    l->addStretch();
    return box;
}

template <size_t N>
inline void selectOption(const std::array<QRadioButton*, N>& buttons, int index)
{
    if (index >= 0 && index < int(N))
        buttons[size_t(index)]->setChecked(true);
}

// The option buttons of a coded value stand in the order of its codes.
template <size_t N, typename E>
    requires std::is_enum_v<E>
inline void selectOption(const std::array<QRadioButton*, N>& buttons, E value)
{
    selectOption(buttons, toStored(value));
}

// The value an option button of a coded value stands for.
template <typename E>
inline E optionValue(int index)
{
    return fromStored<E>(index).value();
}

// Selects a list item; an index the list does not hold selects nothing.
inline void selectItem(QComboBox* c, int index)
{
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}
}  // namespace mainpanel

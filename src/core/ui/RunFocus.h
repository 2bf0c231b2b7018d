#pragma once
#include <initializer_list>

class QWidget;

// Before controls of `window` are disabled as a run starts or stops (Start
// and the step grid at Start, Abort when pressed): where the focus is in one
// of them, it goes to `to` (the control that ends what comes next), or off
// every control when `to` is null or disabled. Qt would otherwise pass it on
// to the next control in the tab order, a text box with its text selected
// for the next key to overwrite. A window left without a focus gets `to`.
void MoveFocusBeforeDisabling(QWidget* window, QWidget* to, std::initializer_list<QWidget*> disabling);

// Enables or disables one control that starts or ends a run (Start, Abort,
// Stop) by the rule above: before it is disabled the focus in it goes to
// `next` (off every control when `next` is null or disabled); once it is
// enabled, a window left without a focus gives it to the control.
void SetRunControlEnabled(QWidget* window, QWidget* control, bool on, QWidget* next);

// Start and the control that ends the run (`stop`) as a run starts
// (`running`) or ends: the one that ends what comes next (Stop at the start,
// Start at the end) is enabled and takes the focus from the other, and from
// `locked` (what the window disables while it runs), before they are
// disabled. The window enables and disables `locked` itself.
void ShowRunControls(QWidget* window, QWidget* start, QWidget* stop, bool running,
                     std::initializer_list<QWidget*> locked = {});

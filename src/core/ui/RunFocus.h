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

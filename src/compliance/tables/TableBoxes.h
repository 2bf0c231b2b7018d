#pragma once
#include "platform/Dialogs.h"
#include <QString>

// The message and question boxes of a test-table window. The engine never
// opens a box itself: it asks its window's view, which shows the box (tests
// answer through a view of their own). The defaults show the program's
// boxes under the program title.
namespace tables {

class TableBoxes {
public:
    virtual ~TableBoxes() = default;
    // A box with an OK button.
    virtual void tell(const QString& text, MsgIcon icon);
    // Yes/No as a step of the run (it waits for the answer); true for Yes.
    virtual bool askYesNo(const QString& text, MsgIcon icon, bool defaultNo);
    // OK/Cancel as a step of the run; true for OK.
    virtual bool askOkCancel(const QString& text, MsgIcon icon, bool defaultCancel);
    // Yes/No beside the run, which goes on while it is open: `done` gets
    // true for Yes once it has closed, never once the run's way out has
    // closed it.
    virtual void askYesNoThen(const QString& text, MsgIcon icon, bool defaultNo, Answered done);
};

// The view's boxes, or the program's own where there is no view.
TableBoxes& BoxesOf(TableBoxes* view);

}  // namespace tables

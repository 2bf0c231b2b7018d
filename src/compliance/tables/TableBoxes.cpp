/*
 * Shows a table window's boxes through the program's dialogs, titled with gAppTitle. BoxesOf picks
 * the window's own view, or one shared default object when it gets a null view.
 */
#include "TableBoxes.h"
#include "core/SourceState.h"

namespace tables {

void TableBoxes::tell(const QString& text, MsgIcon icon) { dialogs().message(text, gAppTitle, icon); }

bool TableBoxes::askYesNo(const QString& text, MsgIcon icon, bool defaultNo)
{
    return AskYesNoStep(text, gAppTitle, icon, defaultNo);
}

bool TableBoxes::askOkCancel(const QString& text, MsgIcon icon, bool defaultCancel)
{
    return AskOkCancelStep(text, gAppTitle, icon, defaultCancel);
}

void TableBoxes::askYesNoThen(const QString& text, MsgIcon icon, bool defaultNo, Answered done)
{
    // The run's own question: its way out closes it unanswered.
    AskYesNoForRun(text, gAppTitle, icon, defaultNo, std::move(done));
}

TableBoxes& BoxesOf(TableBoxes* view)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers never delete it.
    static TableBoxes program;
    return view ? *view : program;
}

}  // namespace tables

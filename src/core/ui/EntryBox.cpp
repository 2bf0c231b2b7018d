#include "EntryBox.h"
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <QLineEdit>

void RoundEntryBox(QLineEdit* box, const QString& mask, const QString& name)
{
    const char* kAccepted = "acceptedText";
    box->setProperty(kAccepted, box->text());
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, mask, name, kAccepted] {
        const QString typed = box->text();
        if (typed.trimmed().isEmpty())
            return;  // an empty box is judged where it is read
        if (const std::optional<AcceptedEntry> e = AcceptEntry(typed, mask, DisplayDecimalChar())) {
            box->setText(e->text);
            box->setProperty(kAccepted, e->text);
            return;
        }
        box->setText(box->property(kAccepted).toString());
        dialogs().message(name + QStringLiteral(": ") + EntryRefusal(typed, DisplayDecimalChar()), gAppTitle,
                          MsgIcon::Exclamation);
    });
    // A value the window sets becomes the one a refusal puts back.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, kAccepted](const QString& text) {
        if (!box->isModified())
            box->setProperty(kAccepted, text);
    });
}

#include "EntryBox.h"
#include <core/SourceState.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/RefusedEntries.h>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>

namespace {

// What a box keeps of its rule: the rule and the value a refusal puts back.
class EntryRuleHolder : public QObject {
public:
    EntryRuleHolder(QLineEdit* box, EntryRule r) : QObject(box), rule(std::move(r)), accepted(box->text())
    {
        setObjectName(QStringLiteral("entryRule"));
    }
    EntryRule rule;
    QString accepted;
};

EntryRuleHolder* holderOf(const QLineEdit* box)
{
    return box ? box->findChild<EntryRuleHolder*>(QStringLiteral("entryRule"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The value in force back in the box; the refusal stands until an entry
// there is accepted.
void refuse(QLineEdit* box, EntryRuleHolder* h, const QString& why)
{
    if (h)
        box->setText(h->accepted);
    RefuseBoxEntry(box, why);
}

// Shows the accepted text (when it differs) and keeps it as the value a
// refusal puts back.
void show(QLineEdit* box, EntryRuleHolder* h, const QString& text)
{
    if (box->text() != text)
        box->setText(text);
    if (h)
        h->accepted = text;
}

}  // namespace

void RoundEntryBox(QLineEdit* box, const QString& mask, const QString& name)
{
    RoundEntryBox(box, EntryRule{mask, EntryRange{}, name});
}

void RoundEntryBox(QLineEdit* box, const EntryRule& rule)
{
    // A box given a rule again (limits that changed) keeps its handlers,
    // their order among the window's own, and the value it holds.
    if (EntryRuleHolder* old = holderOf(box)) {
        old->rule = rule;
        return;
    }
    auto* h = new EntryRuleHolder(box, rule);
    // The connections live with the holder: a box being destroyed, or one
    // given a new rule, runs none of them.
    OnEntryFinished(box, h, [box, h] {
        // A box losing the focus as its window closes takes nothing and says
        // nothing (nor as it is destroyed: no focus-out comes then).
        if (!box->window()->isVisible())
            return;
        const QString typed = box->text();
        if (typed.trimmed().isEmpty())
            return;  // an empty box is judged where it is read
        const auto r = TakeEntry(typed, h->rule, DisplayDecimalChar());
        if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&r))
            show(box, h, e->text);
        else
            refuse(box, h, std::get<QString>(r));
    });
    // A value the window sets becomes the one a refusal puts back.
    QObject::connect(box, &QLineEdit::textChanged, h, [box, h](const QString& text) {
        if (!box->isModified())
            h->accepted = text;
    });
}

std::optional<double> TakeEntryBox(QLineEdit* box)
{
    // Refused before (the focus leaving the box as the action was pressed,
    // Return, an earlier take) and not entered since: the value shown is
    // not the operator's.
    if (RefusedAtUse(box))
        return std::nullopt;
    EntryRuleHolder* h = holderOf(box);
    const EntryRule rule = h ? h->rule : EntryRule{QStringLiteral("0.##########"), {}, box->objectName()};
    const auto r = TakeEntry(box->text(), rule, DisplayDecimalChar());
    if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&r)) {
        show(box, h, e->text);
        box->setModified(false);
        return e->value;
    }
    refuse(box, h, std::get<QString>(r));
    return std::nullopt;
}

std::optional<double> TakeEntryBoxInForce(QLineEdit* box)
{
    if (!StandingRefusal(box))
        return TakeEntryBox(box);
    EntryRuleHolder* h = holderOf(box);
    const EntryRule rule = h ? h->rule : EntryRule{QStringLiteral("0.##########"), {}, box->objectName()};
    const auto r = TakeEntry(box->text(), rule, DisplayDecimalChar());
    if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&r))
        return e->value;
    return std::nullopt;
}

bool TakeEntryBoxes(std::initializer_list<QLineEdit*> boxes)
{
    for (QLineEdit* b : boxes)
        if (!TakeEntryBox(b))
            return false;
    return true;
}

std::optional<QString> LoadEntryBox(QLineEdit* box, const QString& fileText)
{
    EntryRuleHolder* h = holderOf(box);
    const EntryRule rule = h ? h->rule : EntryRule{QStringLiteral("0.##########"), {}, box->objectName()};
    const auto r = TakeStoredEntry(fileText, rule, DisplayDecimalChar());
    if (const QString* why = std::get_if<QString>(&r))
        return *why;
    box->setModified(false);
    show(box, h, std::get<AcceptedEntry>(r).text);
    ForgetBoxRefusal(box);
    return std::nullopt;
}

std::optional<EntryRule> EntryRuleOf(const QLineEdit* box)
{
    if (const EntryRuleHolder* h = holderOf(box))
        return h->rule;
    return std::nullopt;
}

bool CommitOpenCell(QAbstractItemView* grid)
{
    const QModelIndex at = grid ? grid->currentIndex() : QModelIndex();
    QWidget* editor = at.isValid() ? grid->indexWidget(at) : nullptr;
    if (!editor)
        return false;
    QAbstractItemDelegate* d = grid->itemDelegateForIndex(at);
    emit d->commitData(editor);
    emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TakeOpenCell(QAbstractItemView* grid)
{
    const int told = RefusalsTold();
    CommitOpenCell(grid);
    const std::optional<QString> why = StandingCellRefusal(grid);
    if (!why)
        return true;
    // Told once: by the commit just made, or now for a refusal before.
    if (RefusalsTold() == told)
        TellStandingRefusal(*why);
    return false;
}

#include "EntryAtUse.h"
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <QLineEdit>

namespace {

// The rule lives with its box, as a child object, so it goes with the box.
class BoxRuleHolder : public QObject {
public:
    BoxRuleHolder(QLineEdit* box, BoxRule r) : QObject(box), rule(std::move(r)), held(box->text()) {}
    BoxRule rule;
    QString held;  // the text last accepted or set by the window
};

BoxRuleHolder* holderOf(QLineEdit* box)
{
    if (box)
        for (QObject* c : box->children())
            if (auto* h = dynamic_cast<BoxRuleHolder*>(c))
                return h;
    return nullptr;
}

// Accepts the box's text; quiet: an empty box is left to the action.
std::optional<AcceptedEntry> accept(QLineEdit* box, BoxRuleHolder* h, bool emptyRefused)
{
    const QString typed = box->text();
    if (typed.trimmed().isEmpty() && !emptyRefused)
        return std::nullopt;
    const auto r = TakeEntryText(typed, h->rule, DisplayDecimalChar());
    if (const auto* e = std::get_if<AcceptedEntry>(&r)) {
        h->held = e->text;
        if (box->text() != e->text)
            box->setText(e->text);
        box->setModified(false);
        return *e;
    }
    // The box shows what it held before the message takes the focus: its
    // leaving the box then finds nothing more to refuse.
    box->setText(h->held);
    box->setModified(false);
    dialogs().message(std::get<QString>(r), gAppTitle, MsgIcon::Exclamation);
    return std::nullopt;
}

}  // namespace

std::variant<AcceptedEntry, QString> TakeEntryText(const QString& text, const BoxRule& rule, QChar decimalChar)
{
    auto r = AcceptEntryInRange(text, rule.mask, decimalChar, rule.range);
    if (std::holds_alternative<AcceptedEntry>(r))
        return r;
    QString why = rule.name + QStringLiteral(": ") + std::get<QString>(r);
    if (!rule.hint.isEmpty())
        why += QLatin1Char(' ') + rule.hint;
    return why;
}

void RuleEntryBox(QLineEdit* box, const BoxRule& rule)
{
    auto* h = new BoxRuleHolder(box, rule);
    QObject::connect(box, &QLineEdit::editingFinished, h, [box, h] {
        // A window closing or hiding takes the focus from its box: no entry
        // finishes there (Cancel tells nothing); an action takes the box.
        if (box->isVisible())
            accept(box, h, false);
    });
    // A value the window sets becomes the one a refusal puts back.
    QObject::connect(box, &QLineEdit::textChanged, h, [box, h](const QString& text) {
        if (!box->isModified())
            h->held = text;
    });
}

std::optional<AcceptedEntry> TakeEntryBox(QLineEdit* box)
{
    BoxRuleHolder* h = holderOf(box);
    Q_ASSERT(h);
    if (!h)
        return std::nullopt;
    return accept(box, h, true);
}

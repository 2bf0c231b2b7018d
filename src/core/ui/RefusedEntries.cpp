#include "RefusedEntries.h"
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <QAbstractItemView>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>

namespace {

int g_told = 0;

void tell(const QString& why)
{
    ++g_told;
    dialogs().message(why, gAppTitle, MsgIcon::Exclamation);
}

bool isEnter(const QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A box's refusal: it stands while the box shows the text it was left with
// and nothing has been typed there since.
class BoxRefusal : public QObject {
public:
    explicit BoxRefusal(QLineEdit* box) : QObject(box), m_box(box)
    {
        setObjectName(QStringLiteral("entryRefusal"));
        connect(box, &QLineEdit::textEdited, this, [this] { standing = false; });
        box->installEventFilter(this);
    }
    bool stands() const { return standing && m_box->text() == shown; }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Return enters the value shown again: its rule judges it anew.
        if (isEnter(e))
            standing = false;
        return false;
    }

    bool standing = false;
    QString why;
    QString shown;  // the text the refusal left in the box

private:
    QLineEdit* m_box;
};

BoxRefusal* boxRefusalOf(const QLineEdit* box)
{
    return box ? box->findChild<BoxRefusal*>(QStringLiteral("entryRefusal"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The refusals of one grid's cells, each standing while its cell shows the
// text the refusal left there and no editor has been typed in on it. The
// text is compared when a refusal is asked for, not as the cell changes: a
// grid the window fills again (emptied, then the same values) keeps them.
class CellRefusals : public QObject {
public:
    explicit CellRefusals(QAbstractItemView* grid) : QObject(grid), m_grid(grid), m_model(grid->model())
    {
        setObjectName(QStringLiteral("cellRefusals"));
        grid->viewport()->installEventFilter(this);
    }

    void add(const QModelIndex& cell, const QString& why)
    {
        drop([&](const Standing& s) { return s.at == cell; });
        m_standing.push_back({QPersistentModelIndex(cell), why, cell.data(Qt::DisplayRole).toString()});
    }
    std::optional<QString> first()
    {
        prune();
        const auto f = std::min_element(m_standing.begin(), m_standing.end(), [](const Standing& a, const Standing& b) {
            return std::pair(a.at.row(), a.at.column()) < std::pair(b.at.row(), b.at.column());
        });
        if (f == m_standing.end())
            return std::nullopt;
        return f->why;
    }
    void clear() { m_standing.clear(); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // An editor opened on a cell: typing in it, or Return, is a new
        // entry of that cell.
        if (o == m_grid->viewport() && e->type() == QEvent::ChildPolished) {
            auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
            auto* text = qobject_cast<QLineEdit*>(editor);
            if (!text && editor)
                text = editor->findChild<QLineEdit*>();
            if (text && !text->property("cellRefusalsWatch").toBool()) {
                text->setProperty("cellRefusalsWatch", true);
                QPointer<QWidget> ed(editor);
                connect(text, &QLineEdit::textEdited, this, [this, ed] { enteredIn(ed); });
                text->installEventFilter(this);
                m_editorOf.insert(text, ed);
                connect(text, &QObject::destroyed, this, [this, text] { m_editorOf.remove(text); });
            }
            return false;
        }
        if (isEnter(e))
            if (auto it = m_editorOf.find(o); it != m_editorOf.end())
                enteredIn(*it);
        return false;
    }

private:
    struct Standing {
        QPersistentModelIndex at;
        QString why;
        QString shown;  // the text the refusal left in the cell
    };

    template <class P> void drop(P p) { m_standing.erase(std::remove_if(m_standing.begin(), m_standing.end(), p), m_standing.end()); }

    // A cell that left the grid (its row removed, the model reset or
    // replaced) takes its refusal with it; so does one that shows another
    // value now.
    void prune()
    {
        if (!m_grid || m_grid->model() != m_model) {
            m_standing.clear();
            return;
        }
        drop([](const Standing& s) { return !s.at.isValid() || s.at.data(Qt::DisplayRole).toString() != s.shown; });
    }
    void enteredIn(const QPointer<QWidget>& editor)
    {
        if (!editor || !m_grid)
            return;
        drop([&](const Standing& s) { return s.at.isValid() && m_grid->indexWidget(s.at) == editor.data(); });
    }

    QPointer<QAbstractItemView> m_grid;
    QPointer<QAbstractItemModel> m_model;
    std::vector<Standing> m_standing;
    QHash<QObject*, QPointer<QWidget>> m_editorOf;
};

CellRefusals* cellRefusalsOf(const QAbstractItemView* grid)
{
    return grid ? grid->findChild<CellRefusals*>(QStringLiteral("cellRefusals"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The view a widget is, or whose cell editor it is (or is in).
QAbstractItemView* gridOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return view;
    return nullptr;
}

}  // namespace

void RefuseBoxEntry(QLineEdit* box, const QString& why)
{
    BoxRefusal* r = boxRefusalOf(box);
    if (!r)
        r = new BoxRefusal(box);
    r->why = why;
    r->shown = box->text();
    r->standing = true;
    tell(why);
}

std::optional<QString> StandingRefusal(const QLineEdit* box)
{
    const BoxRefusal* r = boxRefusalOf(box);
    if (!r || !r->stands())
        return std::nullopt;
    return r->why;
}

bool RefusedAtUse(const QLineEdit* box)
{
    const std::optional<QString> why = StandingRefusal(box);
    if (why)
        tell(*why);
    return why.has_value();
}

void ForgetBoxRefusal(QLineEdit* box)
{
    if (BoxRefusal* r = boxRefusalOf(box))
        r->standing = false;
}

void RefuseCellEntry(QWidget* gridOrEditor, const QModelIndex& cell, const QString& why)
{
    if (QAbstractItemView* grid = gridOf(gridOrEditor); grid && cell.isValid()) {
        CellRefusals* r = cellRefusalsOf(grid);
        if (!r)
            r = new CellRefusals(grid);
        r->add(cell, why);
    }
    tell(why);
}

std::optional<QString> StandingCellRefusal(const QAbstractItemView* grid)
{
    CellRefusals* r = cellRefusalsOf(grid);
    return r ? r->first() : std::nullopt;
}

void ForgetRefusedCells(QAbstractItemView* grid)
{
    if (CellRefusals* r = cellRefusalsOf(grid))
        r->clear();
}

int RefusalsTold() { return g_told; }

void TellStandingRefusal(const QString& why) { tell(why); }

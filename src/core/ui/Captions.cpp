#include "Captions.h"
#include <core/StringTable.h>
#include <platform/NumberText.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>

bool ResIdFromText(const QString& text, int& id)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const qint64 r = numtext::roundHalfEven(v);
    if (r < -32768 || r > 32767)
        return false;
    id = int(r);
    return true;
}

bool TryLoadResString(int id, QString& text)
{
    const QString t = LoadResString(id);
    if (t.isEmpty())
        return false;
    text = t;
    return true;
}

namespace {

// The text of the id held in a text, read as a 16-bit integer.
bool textForIdText(const QString& idText, QString& out)
{
    int id = 0;
    return ResIdFromText(idText, id) && TryLoadResString(id, out);
}

// The text of the id held in a text read by its leading number; only ids of
// at least minimum count.
bool textForLeadingNumber(const QString& idText, double minimum, QString& out)
{
    const double v = numtext::leadingNumber(idText);
    if (!(v >= minimum) || v > 32767)
        return false;
    return TryLoadResString(int(numtext::roundHalfEven(v)), out);
}

QString tagOf(const QObject* o)
{
    QVariant v = o->property(kTagProperty);
    if (!v.isValid())
        v = o->property("resId");
    return v.isValid() ? v.toString() : QString();
}

bool isImage(const QLabel* l)
{
    return !l->pixmap().isNull();
}

// A widget inside the window, not inside another window (a popup or a
// dialog) that the window owns.
bool isControlOf(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->isWindow())
            return false;
    return true;
}

// A menu of the window's own menu bar or of its controls (submenus included).
bool isMenuOf(const QMenu* m, const QWidget* window)
{
    const QWidget* p = m->parentWidget();
    while (qobject_cast<const QMenu*>(p))
        p = p->parentWidget();
    return p && isControlOf(p, window);
}

void loadMenuItems(QWidget* window)
{
    QSet<QAction*> done;
    QList<QWidget*> menus;
    for (QMenuBar* b : window->findChildren<QMenuBar*>())
        if (isControlOf(b, window))
            menus << b;
    for (QMenu* m : window->findChildren<QMenu*>())
        if (isMenuOf(m, window))
            menus << m;
    for (QWidget* m : menus) {
        for (QAction* a : m->actions()) {
            if (done.contains(a) || a->isSeparator())
                continue;
            done.insert(a);
            QString t;
            if (textForIdText(a->text(), t))
                a->setText(t);
        }
    }
}

void loadTabs(QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        QString t;
        if (textForIdText(bar->tabData(i).toString(), t))
            bar->setTabText(i, t);
        if (textForIdText(bar->tabToolTip(i), t))
            bar->setTabToolTip(i, t);
    }
}

void loadToolbar(QToolBar* bar)
{
    for (QAction* a : bar->actions()) {
        QString t;
        if (!a->isSeparator() && textForIdText(a->toolTip(), t))
            a->setToolTip(t);
    }
}

void loadStatusBar(QStatusBar* bar)
{
    for (QLabel* panel : bar->findChildren<QLabel*>()) {
        QString t;
        if (textForIdText(panel->toolTip(), t))
            panel->setToolTip(t);
        if (textForIdText(panel->text(), t))
            panel->setText(t);
    }
}

void loadCombo(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        QString t;
        if (textForIdText(box->itemText(i), t))
            box->setItemText(i, t);
    }
}

void loadColumnHeaders(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        QString t;
        if (textForIdText(model->headerData(c, Qt::Horizontal, Qt::UserRole).toString(), t))
            model->setHeaderData(c, Qt::Horizontal, t, Qt::DisplayRole);
    }
}

bool inStatusBar(const QWidget* w)
{
    for (const QObject* p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QStatusBar*>(p))
            return true;
    return false;
}

// Any other control: the caption from the Tag's leading number when above 0,
// the tool tip from the tool tip's leading number when at least 1.
void loadOtherControl(QWidget* w)
{
    QString t;
    if (textForLeadingNumber(tagOf(w), 1, t)) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(t);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(t);
    }
    if (textForLeadingNumber(w->toolTip(), 1, t))
        w->setToolTip(t);
}

void loadControl(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (inStatusBar(label))
            return;  // a status-bar panel, done with its bar
        if (isImage(label))
            return;  // the program carries no bitmap resources
        QString t;
        if (textForIdText(tagOf(label), t))
            label->setText(t);
        return;
    }
    if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
        return;  // menu items are done together
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        loadTabs(tabs);
        return;
    }
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
        loadToolbar(bar);
        return;
    }
    if (auto* bar = qobject_cast<QStatusBar*>(w)) {
        loadStatusBar(bar);
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        loadCombo(box);
        return;
    }
    if (qobject_cast<QTreeView*>(w) || qobject_cast<QTableView*>(w)) {
        loadColumnHeaders(static_cast<QAbstractItemView*>(w));
        return;
    }
    loadOtherControl(w);
}

}

void LoadResStrings(QWidget* window)
{
    if (!window)
        return;
    QString t;
    if (textForIdText(tagOf(window), t))
        window->setWindowTitle(t);
    // The table defines no font (ids 20 and 21), so windows normally keep
    // their design fonts.
    {
        QFont f = window->font();
        bool changed = false;
        if (TryLoadResString(20, t)) {
            f.setFamily(t);
            changed = true;
        }
        int size = 0;
        if (TryLoadResString(21, t) && ResIdFromText(t, size) && size > 0) {
            f.setPointSize(size);
            changed = true;
        }
        if (changed)
            window->setFont(f);
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControlOf(w, window))
            continue;  // popups, child windows and their contents
        loadControl(w);
    }
    loadMenuItems(window);
}

QPoint PositionFor(const QSize& frameSize, const QRect& available)
{
    auto place = [](int start, int room, int size) {
        if (size > room)
            return start;  // keep the top-left (and the title bar) on screen
        return start + (room - size) / 2;
    };
    return {place(available.x(), available.width(), frameSize.width()),
            place(available.y(), available.height(), frameSize.height())};
}

namespace {
QScreen* screenOf(QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Shrinks the window to the room the area leaves its frame, not below its
// minimum size.
void shrinkInto(QWidget* window, const QRect& area)
{
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    const QSize room = area.size() - frameExtra;
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
}

// Fits each window the first time it is shown, before it appears.
class OnScreenKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !w->property(kFitted).toBool()) {
                w->setProperty(kFitted, true);
                FitOnScreen(w);
            }
        }
        return false;
    }
    static constexpr const char* kFitted = "torvimoFittedOnScreen";
};
}  // namespace

QString ControlArrayName(const char* array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

void PositionForm(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    // A window not shown yet has the size it was created with, not the one
    // its layout will give it: it is centred by the latter (its whole size
    // hint, not the two thirds of the screen adjustSize() allows a window).
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->resize(window->sizeHint().expandedTo(window->minimumSizeHint()));
    shrinkInto(window, screen->availableGeometry());
    window->move(PositionFor(window->frameGeometry().size(), screen->availableGeometry()));
}

void FitOnScreen(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.contains(window->frameGeometry()))
        return;
    shrinkInto(window, area);
    const QRect frame = window->frameGeometry();
    auto clampTo = [](int at, int start, int room, int size) {
        if (size >= room)
            return start;  // keep the top-left (and the title bar) on screen
        return std::clamp(at, start, start + room - size);
    };
    const QPoint to(clampTo(frame.x(), area.x(), area.width(), frame.width()),
                    clampTo(frame.y(), area.y(), area.height(), frame.height()));
    window->move(window->pos() + (to - frame.topLeft()));
}

void ResizeToDesign(QWidget* window, QSize designSize)
{
    if (!window)
        return;
    const QScreen* screen = screenOf(window);
    if (screen)
        designSize = designSize.boundedTo(screen->availableGeometry().size() - WindowFrameRoom);
    window->resize(designSize.expandedTo(window->minimumSizeHint()));
}

void KeepWindowsOnScreen()
{
    static OnScreenKeeper* keeper = nullptr;
    if (keeper || !QCoreApplication::instance())
        return;
    keeper = new OnScreenKeeper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keeper);
}

QString GetLocaleText(int localeId, int item)
{
    Q_UNUSED(localeId);
    const QLocale loc = QLocale::system();
    if (item == LocaleItemCountry)
        return QLocale::territoryToString(loc.territory());
    return {};
}

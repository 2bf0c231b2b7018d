#include <QtTest>
#include <support/RegisteredWindowProbe.h>
#include <support/TestScreen.h>
#include <support/ValueBoxes.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmInit.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmConfig.h>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <support/ScriptedDialogs.h>
#include <functional>
#include <memory>

namespace {
// The screen the tests run on: 1600 x 1000 pixels, as on a small laptop, or
// the size TORVIMO_TEST_SCREEN gives ("1280x800", "1024x768").
int ScreenWidth = 1600;
int ScreenHeight = 1000;

// A simulated source with every option, so that every part of the
// configuration dialog shows.
void simulateFullSource()
{
    ResetSourceStateForTests();
    ResetCommandServicesForTests();
    gAppTitle = "Torvimo";
    SimulateModel(4);
    gInterfaceType = LinkKind::None;
    gFirmwareRev = 0.3f;
    gOptions.fill(1);
    gPhaseLimit = 120;
}

// The colour in the middle of a widget as it is drawn.
QColor colourInside(QWidget* w, QPoint at = {})
{
    const QImage img = w->grab().toImage();
    if (at.isNull())
        at = QPoint(img.width() / 2, img.height() / 2);
    return img.pixelColor(at * img.devicePixelRatio());
}

// A picture of a window as it opened, when TORVIMO_SCREENSHOTS names a folder.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString("%1-%2x%3.png").arg(name).arg(ScreenWidth).arg(ScreenHeight)));
}

// Room a window manager's frame takes around a window: a title bar and
// borders. The offscreen platform draws none, so the size and place a
// window asks for are checked with this room added.
const QSize FrameRoom(16, 48);

// The controls a scroll area of the window shows in part or not at all:
// the operator has to scroll to reach them. (A grid or a text box scrolls
// its own lines; it is no such area.)
QStringList hiddenInScrollAreas(QWidget* window)
{
    QStringList out;
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (!area->isVisibleTo(window) || !area->widget())
            continue;
        const QRect view = area->viewport()->rect();
        for (QWidget* c : area->widget()->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(window) || (c->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(c)))
                continue;
            if (!view.contains(QRect(c->mapTo(area->viewport(), QPoint(0, 0)), c->size()))) {
                const auto* label = qobject_cast<QLabel*>(c);
                out << QString("%1 \"%2\" hidden in %3").arg(c->objectName(), label ? label->text() : QString(),
                                                           area->objectName());
            }
        }
    }
    return out;
}

// The size each window has when it is first shown, before the program fits
// it on the screen: what the window itself asked for.
class AskedSize : public QObject {
public:
    QHash<QWidget*, QSize> asked;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && !asked.contains(w))
                asked.insert(w, w->size());
        }
        return false;
    }
};

// The middle of a check box's indicator.
QPoint indicatorCentre(QCheckBox* box)
{
    QStyleOptionButton opt;
    opt.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
}
}  // namespace

// Where the program's own dialogs come up, on a screen whose size the test
// sets, and how their information-only fields look.
class TestWindowPlacement : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dlg;

private slots:
    void initTestCase()
    {
        QScreen* s = QGuiApplication::primaryScreen();
        QVERIFY(s);
        QCOMPARE(s->geometry().size(), QSize(ScreenWidth, ScreenHeight));
    }
    void init()
    {
        simulateFullSource();
        dlg = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() { dlg.reset(); }

    // Each dialog comes up centred in the free area of the screen with the
    // size its layout gives it, its buttons on the screen.
    void dialogsComeUpCentredAndWhole_data()
    {
        QTest::addColumn<std::function<QDialog*()>>("make");
        QTest::addColumn<std::function<QList<QPushButton*>(QDialog*)>>("buttons");
        QTest::newRow("configuration")
            << std::function<QDialog*()>([] { return new frmConfig; })
            << std::function<QList<QPushButton*>(QDialog*)>([](QDialog* d) {
                   auto* c = static_cast<frmConfig*>(d);
                   return QList<QPushButton*>{c->cmdOk, c->cmdCancel, c->cmdHelp};
               });
        QTest::newRow("power-on settings")
            << std::function<QDialog*()>([] { return new frmInit; })
            << std::function<QList<QPushButton*>(QDialog*)>([](QDialog* d) {
                   auto* c = static_cast<frmInit*>(d);
                   return QList<QPushButton*>{c->cmdOk, c->cmdCancel, c->cmdHelp};
               });
    }
    void dialogsComeUpCentredAndWhole()
    {
        QFETCH(std::function<QDialog*()>, make);
        QFETCH(std::function<QList<QPushButton*>(QDialog*)>, buttons);
        std::unique_ptr<QDialog> d(make());
        const QPoint placed = d->pos();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        shoot(d.get(), QTest::currentDataTag());
        QCOMPARE(d->pos(), placed);  // showing it moves nothing
        QCOMPARE(d->size(), d->sizeHint().expandedTo(d->minimumSizeHint()));

        const QRect area = d->screen()->availableGeometry();
        const QRect frame = d->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QString("frame %1,%2 %3x%4 outside %5x%6")
                                                      .arg(frame.x()).arg(frame.y())
                                                      .arg(frame.width()).arg(frame.height())
                                                      .arg(area.width()).arg(area.height())));
        // Centred as far as the window frame, unknown before showing, allows.
        QVERIFY(qAbs(frame.center().x() - area.center().x()) <= frame.width() - d->width());
        QVERIFY(qAbs(frame.center().y() - area.center().y()) <= frame.height() - d->height());
        for (QPushButton* b : buttons(d.get())) {
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            QVERIFY2(area.contains(onScreen), qPrintable(b->text()));
        }
    }

    // Every window the menus open comes up wholly inside the free area of
    // the screen, every value it shows whole in its box: each new window is
    // looked at as it shows and closed.
    void menuWindowsOpenWhollyOnScreen()
    {
        RegisterAllWindows();
        KeepWindowsOnScreen();
        // Installed after the fitter, so it sees each window before it.
        AskedSize asked;
        qApp->installEventFilter(&asked);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QStringList outside, seen;
        for (const WindowSlot& slot : WindowSlots()) {
            if (!HasWindowOpener(slot.window))
                continue;
            simulateFullSource();
            gThreePhase = PhaseMode::Three;
            QSet<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    before.insert(w);
            auto look = [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible() || before.contains(w) || !w->isWindow())
                        continue;
                    before.insert(w);
                    const QRect frame = w->frameGeometry();
                    const QString name = QString("%1 \"%2\"").arg(slot.window, w->windowTitle());
                    seen << name;
                    if (!area.contains(frame))
                        outside << QString("%1: %2,%3 %4x%5").arg(name).arg(frame.x()).arg(frame.y())
                                       .arg(frame.width()).arg(frame.height());
                    // The size the window asked for, and the size it has
                    // once it has fitted itself to its contents, leave room
                    // for a frame and its title bar: nothing is left for
                    // the fitter to cut, nothing goes under the screen's edge.
                    const QSize own = asked.asked.value(w);
                    for (const auto& [how, size] : {std::pair{"asked for", own}, {"is", w->size()}})
                        if ((size + FrameRoom).boundedTo(area.size()) != size + FrameRoom)
                            outside << QString("%1 %2 %3x%4").arg(name, how).arg(size.width()).arg(size.height());
                    for (const QString& box : CutValues(w))
                        outside << QString("%1: %2").arg(name, box);
                    for (const QString& control : hiddenInScrollAreas(w))
                        outside << QString("%1: %2").arg(name, control);
                    shoot(w, w->objectName().isEmpty() ? QString(slot.window) : w->objectName());
                    if (auto* d = qobject_cast<QDialog*>(w))
                        QTimer::singleShot(0, d, &QDialog::reject);
                    else
                        QTimer::singleShot(0, w, &QWidget::close);
                }
            };
            ProbeRegisteredWindow(this, slot.window, before, look);
        }
        QVERIFY2(seen.size() >= 20, qPrintable(seen.join("\n")));
        // Each on a line of its own: the failure message alone is cut short.
        for (const QString& line : outside)
            qWarning().noquote() << line;
        QVERIFY2(outside.isEmpty(), qPrintable(QString("on %1x%2:\n").arg(area.width()).arg(area.height())
                                                + outside.join("\n")));
    }

    // A window placed before anything sized it is centred by the size its
    // layout gives it.
    void positionFormSizesByTheLayout()
    {
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* tall = new QWidget;
        tall->setMinimumSize(500, ScreenHeight - 100);
        layout->addWidget(tall);
        PositionForm(&w);
        const QRect area = w.screen()->availableGeometry();
        QCOMPARE(w.size(), w.sizeHint());
        QCOMPARE(w.frameGeometry().center().y(), area.center().y());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(area.contains(w.frameGeometry()));
    }

    // The fields of the configuration dialog that only show what the source
    // is take no input and are drawn unlike the fields the operator fills.
    void informationFieldsLookReadOnly()
    {
        frmConfig d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Sampled right of the text, inside the frame.
        const auto ground = [](QLineEdit* e) { return colourInside(e, QPoint(e->width() - 6, e->height() / 2)); };
        const QColor editable = ground(d.txtSoft[0]);
        QList<QLineEdit*> shows(d.txtLimit.begin(), d.txtLimit.end());
        shows << d.txtSystemSetting << d.txtPhase;
        for (QLineEdit* e : shows) {
            QVERIFY(e->isReadOnly());
            QCOMPARE(e->focusPolicy(), Qt::NoFocus);
            QVERIFY(ground(e) != editable);
        }
        QCheckBox* ownBox = d.chkAllowMode[0];
        const QColor ownIndicator = colourInside(ownBox, indicatorCentre(ownBox));
        for (QCheckBox* box : d.chkOption) {
            if (!box->isVisible())
                continue;
            const bool was = box->isChecked();
            // Clicked as the operator would: through the window.
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, box->mapTo(&d, indicatorCentre(box)));
            QCOMPARE(box->isChecked(), was);  // a click changes nothing
            box->setChecked(ownBox->isChecked());
            QVERIFY2(colourInside(box, indicatorCentre(box)) != ownIndicator, qPrintable(box->text()));
            box->setChecked(was);
        }
        d.reject();
    }
};

int main(int argc, char** argv)
{
    // The offscreen platform with a screen of the size the tests need.
    const QStringList size = qEnvironmentVariable("TORVIMO_TEST_SCREEN").split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        ScreenWidth = size[0].toInt();
        ScreenHeight = size[1].toInt();
    }
    QTemporaryDir dir;
    if (!UseTestScreen(ScreenWidth, ScreenHeight, dir))
        return 1;
    QApplication app(argc, argv);
    TestWindowPlacement t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowplacement.moc"

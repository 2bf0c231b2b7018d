#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/frmInit.h>
#include <mainwindow/frmConfig.h>
#include <support/ScriptedDialogs.h>
#include <functional>
#include <memory>

namespace {
// The screen the tests run on: 1600 x 1000 pixels, as on a small laptop.
constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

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

    // A window placed before anything sized it is centred by the size its
    // layout gives it.
    void positionFormSizesByTheLayout()
    {
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* tall = new QWidget;
        tall->setMinimumSize(500, 900);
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
    QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QString(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(ScreenWidth)
                .arg(ScreenHeight)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestWindowPlacement t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowplacement.moc"

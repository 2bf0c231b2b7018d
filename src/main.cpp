#include <QApplication>
#include <core/ui/Captions.h>
#include <core/ui/EntryKeys.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmMain.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvimo");
    KeepWindowsOnScreen();
    KeepEnterFromDefaultButtons();
    RegisterAllWindows();
    frmMain w;
    // From here a log-out or a kill runs the shut-down, start-up included.
    EndProgramOnShutDownSignals(w);
    if (!w.FormLoad(QApplication::arguments()))
        return 0;
    // Ended during start-up: the shut-down has run already.
    if (w.isShutDown())
        return 0;
    w.show();
    EndProgramWithMainWindow(w);
    return app.exec();
}

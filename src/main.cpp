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
    if (!w.FormLoad(QApplication::arguments()))
        return 0;
    w.show();
    EndProgramWithMainWindow(w);
    return app.exec();
}

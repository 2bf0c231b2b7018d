#include <QApplication>
#include <mainwindow/frmMain.h>
#include <measurement/TraceWindows.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvimo");
    RegisterTraceWindows();
    frmMain w;
    if (!w.FormLoad(QApplication::arguments()))
        return 0;
    w.show();
    return app.exec();
}

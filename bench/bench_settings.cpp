// Measures saving the per-user settings into the desktop's store (in a
// temporary folder): the whole set as SaveSettings writes it, and the same
// keys written one store opening at a time for comparison.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <core/SourceState.h>
#include <mainwindow/Settings.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    ResetSourceStateForTests();
    ScriptedDialogs dlg;
    WindowPlacement p;
    p.top = 40;
    p.left = 100;
    p.height = 500;
    p.width = 700;

    QElapsedTimer t;
    double whole = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        SaveSettings(p);
        whole += t.nsecsElapsed() / 1e6;
    }

    // The same keys, each through its own opening of the store.
    QStringList keys;
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Torvimo", paths::appName());
        keys = s.allKeys();
    }
    NativeSettingsStore store;
    double perKey = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        for (const QString& k : keys) {
            const qsizetype slash = k.indexOf('/');
            store.save(paths::appName(), k.left(slash), k.mid(slash + 1), QString::number(i));
        }
        perKey += t.nsecsElapsed() / 1e6;
    }

    std::printf("settings save, whole set (%lld keys): %.2f ms\n", static_cast<long long>(keys.size()),
                whole / rounds);
    std::printf("settings save, one store opening per key: %.2f ms\n", perKey / rounds);
    return 0;
}

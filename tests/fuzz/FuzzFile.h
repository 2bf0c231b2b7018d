#pragma once
// What the fuzz targets share: the bytes of one run written to a file the
// reader under test opens by name. Each target is one small program built
// with libFuzzer; run it with a corpus folder, e.g.
//   ./fuzz_recordfile -max_total_time=600 corpus/
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <platform/Dialogs.h>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A file in the temporary folder, private to this process, holding the run's
// bytes; the name ends with suffix (the reader's extension).
inline QString FuzzFile(const uint8_t* data, size_t size, const char* suffix)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("torvimo-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix)));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

// Boxes a reader shows answer at once, without a window: questions with Yes
// (so a reader that asks goes on reading), input boxes and file dialogs with
// Cancel. Installed for every target before its first run.
class FuzzDialogs : public DialogService {
public:
    FuzzDialogs() { setDialogs(this); }
    void message(const QString&, const QString&, MsgIcon, Closed closed) override
    {
        if (closed)
            closed();
    }
    void askYesNo(const QString&, const QString&, MsgIcon, bool, Answered done) override { done(true); }
    void inputBox(const QString&, const QString&, const QString&, bool, TextChosen done) override
    {
        done(std::nullopt);
    }
    void openFileName(const FileDialogOptions&, TextChosen done) override { done(std::nullopt); }
    void saveFileName(const FileDialogOptions&, TextChosen done) override { done(std::nullopt); }
};
inline FuzzDialogs g_fuzzDialogs;

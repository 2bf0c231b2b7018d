#pragma once
// What a press beside a run may not change besides the widgets and the
// stored source state: each open window's report record (what its next
// report prints) and the files of the data folders (names, sizes and
// contents). Taken with the program's snapshot before and after a press.
#include <compliance/firmware/frmFirmwareTest.h>
#include <compliance/firmware/FirmwareRun.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/frmTestTables.h>
#include <measurement/frmHMeas.h>
#include <reports/TestReport.h>
#include <support/ProgramSnapshot.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QPointer>

namespace beside {

inline QString infoText(const ReportInfoRec& i)
{
    return QStringList{i.ReportTitle,     i.TestFileName,   i.TestType,   i.NominalVoltage, i.NominalFrequency,
                       i.TestResult,      i.EutDescription, i.TestedBy,   i.UserComment,    i.TestSite,
                       i.Temperature,     i.Humidity,       i.Pressure,   i.Observations,   i.TimeStarted,
                       i.TimeEnded,       i.PeakInrushText, i.EosOption ? "EOS" : "no EOS"}
        .join(" | ");
}

// The record a window's next report prints; empty for a window that keeps
// none (its widgets are its record).
inline QString recordOf(QWidget* w)
{
    if (auto* t = qobject_cast<frmTestTables*>(w))
        return infoText(t->reportRecord());
    if (auto* f = dynamic_cast<frmFirmwareTest*>(w))
        return f->run ? infoText(f->run->info) : QString();
    if (auto* s = qobject_cast<frmABD0100Dips*>(w))
        return infoText(s->test.record().info) + " | " + s->test.record().phaseLetters + " | " +
               s->test.record().conformity;
    if (auto* i = qobject_cast<frmIEC411Test*>(w)) {
        const frmIEC411Test::ReportRecord r = i->reportRecord();
        QStringList rows;
        for (const QStringList& row : r.grid.rows)
            rows << row.join(',');
        return infoText(r.info) + " | mode " + QString::number(int(r.mode)) + " | " + rows.join(' ');
    }
    if (auto* h = qobject_cast<frmHMeas*>(w)) {
        QStringList out;
        for (const HarmonicRecord& r : h->records)
            out << r.voltThd + "/" + r.currThd + (r.held ? " held" : " empty");
        return out.join(" | ");
    }
    return {};
}

// Every file under `folder`: its path there, size and a digest of its
// bytes.
inline QStringList filesIn(const QString& folder)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        out << root.relativeFilePath(path) + " " + QString::number(bytes.size()) + " bytes " +
                   QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    out.sort();
    return out;
}

// The program's snapshot with every open window's record and the files of
// the given folders.
struct State {
    ProgramSnapshot program;
    QList<QPair<QPointer<QWidget>, QString>> records;
    QStringList files;
};

inline State take(const QSet<QWidget*>& leave, const QStringList& folders)
{
    State s;
    s.program = TakeProgramSnapshot(leave);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            s.records.append({w, recordOf(w)});
    for (const QString& f : folders)
        s.files << filesIn(f);
    return s;
}

// What a press may not have changed: the program's snapshot as
// PressFaults judges it; no window's record but that of the window pressed
// when the press went through; no file when the press was refused, and no
// file that was there before (a file in use) when it went through, but
// for the closing path's own saves (`closes`: Escape, close, Exit).
inline QStringList faults(const State& before, const State& after, const QWidget* pressed,
                          const std::function<bool(const QString&)>& isWord, bool closes)
{
    QStringList out = PressFaults(before.program, after.program, pressed, isWord);
    bool refused = false;
    for (const SnapshotChange& c : SnapshotChanges(before.program, after.program))
        if (c.window == pressed && isWord(c.after))
            refused = true;
    for (const auto& [w, record] : before.records) {
        if (!w || (w == pressed && !refused))
            continue;
        for (const auto& [w2, now] : after.records)
            if (w2 == w && now != record)
                out << (refused ? "refused, yet the record of " : "record of ") + w->objectName() + ": " + record +
                           " -> " + now;
    }
    if (before.files != after.files) {
        QStringList gone, came;
        for (const QString& f : before.files)
            if (!after.files.contains(f))
                gone << f;
        for (const QString& f : after.files)
            if (!before.files.contains(f))
                came << f;
        if (refused || (!gone.isEmpty() && !closes))
            out << QString(refused ? "refused, yet files: " : "files in use: ") + gone.join(", ") + " -> " +
                       came.join(", ");
    }
    return out;
}

}  // namespace beside

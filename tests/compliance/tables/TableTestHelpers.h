#pragma once
// What the test-table tests share: golden transcripts, the run's transcript
// with what the source refused, and screenshots of the window.
#include <compliance/tables/TableRun.h>
#include <compliance/tables/TableSettings.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <compliance/tables/TableWindows.h>
#include <core/ui/WindowRegistry.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <core/SourceState.h>
#include <reports/ReportSettings.h>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// The commands the source received, then what it refused as the run recorded it.
inline QStringList RunTranscript(QStringList log, const tables::TableRun& run)
{
    for (const QString& e : run.sourceErrors())
        for (const QString& line : e.split('\n', Qt::SkipEmptyParts))
            log << "source error: " + line.trimmed();
    return log;
}

// Compares a transcript with fixtures/golden/<name>; with
// TORVIMO_UPDATE_GOLDEN set the file is written first.
inline void CompareGolden(const QStringList& log, const QString& name)
{
    const QString golden = QFINDTESTDATA("fixtures/golden") + "/" + name;
    if (qEnvironmentVariableIsSet("TORVIMO_UPDATE_GOLDEN")) {
        QFile f(golden);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(log.join('\n').toUtf8() + '\n');
    }
    QFile f(golden);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(golden));
    const QStringList expected = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(log, expected);
}

// With TORVIMO_SCREENSHOTS set: the window as it looks, one PNG per page.
inline void ShootTableWindow(frmTestTables& w, int section, int measTab, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(section);
    if (measTab >= 0)
        w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(measTab);
    QCoreApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name + ".png"));
}

// Copies every file below `from` to the same place below `to`, writable.
inline void CopyFolderTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(f));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Opens a window by its registry name, as its menu item does; the window
// shown, or nullptr.
inline frmTestTables* OpenTableWindow(const QString& name)
{
    if (!OpenRegisteredWindow(name))
        return nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmTestTables*>(t); f && f->objectName() == name && f->isVisible())
            return f;
    return nullptr;
}

// Before each window test: windows closed earlier are gone, the source state
// is fresh, and the report's program and source identity are fixed.
inline void ResetForWindowTest()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetSourceStateForTests();
    tables::ResetTableSettingsForTests();
    gAppTitle = "Torvimo";
    gAppVersion = "1.2";
    gModelName = "AX-3000";
    gSerialNumber = "SN42";
    gDecimalChar = '.';
}

// The simulated three-phase 400 Hz AC source the window tests open on:
// output on, the advanced-features option, reports in the word processor
// with the file name asked for, 115 V and 10 A on every phase.
inline void SimulatedThreePhaseSource()
{
    gInterfaceType = LinkKind::None;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Ask;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    gWaveAcqPeriod = 10.4f;
    gWaveSettings.Color = {1, 4, 0};
    gGraphSettings.Color = {1, 4, 0, 0};
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

// A program folder holding copies of shipped sample-library folders.
struct SampleLibraryCopy {
    QTemporaryDir dir;
    explicit SampleLibraryCopy(const QStringList& revisions)
    {
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        for (const QString& rev : revisions)
            CopyFolderTree(res.filePath(rev), dir.filePath(rev));
    }
    QString path() const { return dir.path(); }
};

// The text of a label or a line edit of a window, by object name.
inline QString WidgetText(QWidget& w, const char* name)
{
    if (auto* l = w.findChild<QLabel*>(QLatin1String(name)))
        return l->text();
    if (auto* e = w.findChild<QLineEdit*>(QLatin1String(name)))
        return e->text();
    return "<no " + QString(name) + ">";
}

// The window profile of a standard: "DO160", "MS704", "ABD", "A350",
// "AMD24" or "B787".
inline tables::ProfileBinding TableProfileOf(const QString& standard)
{
    if (standard == "DO160")
        return tables::Do160();
    if (standard == "MS704")
        return tables::Ms704();
    if (standard == "ABD")
        return tables::Abd();
    if (standard == "A350")
        return tables::A350();
    if (standard == "AMD24")
        return tables::Amd24();
    return tables::B787();
}

// Empty when a table cell shows its whole text inside it, on as many lines
// as it takes; else what is cut.
inline QString CutTableCell(const QTableWidget* table, const QTableWidgetItem* item)
{
    // The text's margins inside the cell (which lies inside its grid line).
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QRect cell = table->visualItemRect(item);
    const QRect text = QFontMetrics(item->font())
                           .boundingRect(QRect(0, 0, cell.width() - margin, 10000), Qt::TextWordWrap, item->text());
    return text.width() <= cell.width() - margin && text.height() <= cell.height()
               ? QString()
               : QString("row %1: \"%2\" takes %3x%4 in a %5x%6 cell").arg(item->row() + 1).arg(item->text())
                     .arg(text.width()).arg(text.height()).arg(cell.width()).arg(cell.height());
}

// A sequence grid with these column headers (columns 1..) and rows.
inline tables::SequenceGrid SequenceOf(const QStringList& headers, const QList<QStringList>& rows)
{
    tables::SequenceGrid s;
    s.grid.resize(int(rows.size()), int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        s.grid.setHeader(c + 1, headers.at(c));
    for (int r = 0; r < rows.size(); ++r)
        s.grid.setRowCells(r + 1, rows.at(r));
    return s;
}

// A program folder of writable library copies: each pair names the folder
// made and the folder below `from` whose files it receives.
struct CopiedLibraries {
    QTemporaryDir dir;
    CopiedLibraries(const QString& from, const QList<QPair<QString, QString>>& folders)
    {
        for (const auto& [made, source] : folders)
            CopyFolderTree(QDir(from).filePath(source), dir.filePath(made));
    }
    QString path() const { return dir.path(); }
};

// A standard's test-table window as its menu item opens it, for one test's
// (or one row's) scope: the library folder `folder`, `stored` the library
// position the program remembers for the standard. Closed through the close
// path when the scope ends, before what was declared ahead of it goes.
class TablesOpened {
public:
    TablesOpened(tables::ProfileBinding binding, const QString& folder, int stored = 0)
    {
        RegisterTableWindows();
        SetTableLibraryFolder(folder);
        if (binding.data->storedRevision)
            *binding.data->storedRevision = stored;
        else if (stored != 0)
            qWarning("%s remembers no library position", qPrintable(binding.data->windowName));
        m_window = OpenTableWindow(binding.data->windowName);
    }
    TablesOpened(const TablesOpened&) = delete;
    TablesOpened& operator=(const TablesOpened&) = delete;

    explicit operator bool() const { return !m_window.isNull(); }
    frmTestTables* get() const { return m_window.data(); }
    frmTestTables& operator*() const { return *m_window; }
    frmTestTables* operator->() const { return m_window.data(); }

private:
    // Declared first: it goes last, closing the window.
    RegistryWindowsClosedAtScopeEnd m_closes;
    QPointer<frmTestTables> m_window;
};

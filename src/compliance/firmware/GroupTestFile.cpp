#include "GroupTestFile.h"
#include "FirmwareRecord.h"
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/FileKind.h>
#include <platform/IniFile.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <tuple>
#include <cmath>

namespace {

const char* const kGeneral = "General Settings";
const char* const kParameters = "Normal State Parameters";

// The section in which earlier builds of a window kept a group's boxes
// (empty: none); a box missing from its present section is read there.
QString formerSection(FirmwareWindow w, const TestGroup& g)
{
    if (w == FirmwareWindow::Ms704 && g.arrayName == QLatin1String("chkTransfer"))
        return QStringLiteral("Transfer test");
    return {};
}

QString readValue(const QString& section, const QString& key, const QString& def, const QString& path)
{
    QString v = GetPrivateProfileString(section, key, def, path).trimmed();
    if (v.endsWith(QChar(0)))
        v.chop(1);
    return v;
}

// The keys of a save, gathered and then written to the file in one piece:
// a save that fails leaves the file as it was, never half old, half new.
struct Writer {
    const QString& path;
    QString* error;
    QList<IniWrite> writes;
    void operator()(const QString& section, const QString& key, const QString& value)
    {
        writes.append({section, key, value});
    }
    bool write()
    {
        QString why;
        if (WritePrivateProfileStrings(writes, path, &why))
            return true;
        if (error)
            *error = "The test file " + QDir::toNativeSeparators(path) + " could not be written: " + why +
                     ".\r\nThe file was left as it was.";
        return false;
    }
};

// A whole index; nullopt for text that is not a number.
std::optional<int> readIndex(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e6)
        return std::nullopt;
    return int(std::lround(v));
}

// A parameter the run sends as typed: a plain decimal number ("0.2",
// "5.0", "10") from above 0 to the largest of its list.
bool plainParameter(const QString& text, const QStringList& offered)
{
    static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (text.size() > 16 || !plain.match(text).hasMatch())
        return false;
    double largest = 0.0;
    for (const QString& o : offered)
        largest = std::max(largest, o.toDouble());
    const double v = text.toDouble();
    return v > 0.0 && v <= largest;
}

}  // namespace

TakenLevel TakeModulationLevel(const QString& typed, const QStringList& offered, const QString& name,
                                                   QChar decimalChar)
{
    const QString t = typed.trimmed();
    // A level of the list, chosen or typed as the list shows it, goes as the
    // list holds it ("1.0").
    for (const QString& o : offered)
        if (t == numtext::inNotation(o, decimalChar))
            return {o, {}};
    double largest = 0.0;
    for (const QString& o : offered)
        largest = std::max(largest, o.toDouble());
    const QString largestText = numtext::shortestDoubleText(largest, decimalChar);
    const QString hint = QStringLiteral(" A level above 0 and at most %1 is needed.").arg(largestText);
    const auto r = AcceptEntryInRange(t, QStringLiteral("0.######"), decimalChar,
                                      EntryRange{0.0, largest, QStringLiteral("0"), largestText});
    if (const auto* why = std::get_if<QString>(&r))
        return {std::nullopt, name + QStringLiteral(": ") + *why + hint};
    const double v = std::get<AcceptedEntry>(r).value;
    // The file's own check: what is taken here, Open takes again.
    const QString kept = numtext::formatMask(v, QStringLiteral("0.######"), QLatin1Char('.'));
    if (v <= 0.0 || !plainParameter(kept, offered))
        return {std::nullopt, name + QStringLiteral(": \"%1\" is not above 0.").arg(t) + hint};
    return {kept, {}};
}

namespace {

// A test box: digits, of which the place of the first "1" counts, so "1"
// ticks, "01" greys and "0" clears; a "1" further on is a value no box
// takes, and a value with anything but digits ("l", "yes") is no box value
// (read as cleared, its test would silently be skipped).
std::optional<int> boxValue(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int v = int(text.indexOf(QLatin1Char('1'))) + 1;
    return v > 2 ? std::nullopt : std::optional<int>(v);
}

// A key or section only the other kind of group test file holds (a .160
// file named .704, or the reverse); nothing when there is none.
std::optional<QString> otherKindKey(const IniSnapshot& ini, bool rtca)
{
    const QString general = QString::fromLatin1(kGeneral);
    if (rtca) {
        if (ini.has(general, QStringLiteral("Test_Revision")))
            return QStringLiteral("it holds the key Test_Revision of [%1], which only MIL-STD-704 group test files "
                                  "hold.").arg(general);
        for (const char* s : {"Transient State test", "Transfer test"})
            if (ini.hasSection(QString::fromLatin1(s)))
                return QStringLiteral("it holds the section [%1], which only MIL-STD-704 group test files hold.")
                    .arg(QLatin1String(s));
        return std::nullopt;
    }
    if (ini.has(general, QStringLiteral("Eurocae_Group")))
        return QStringLiteral("it holds the key Eurocae_Group of [%1], which only DO-160 group test files hold.")
            .arg(general);
    if (ini.hasSection(QString::fromLatin1(kParameters)))
        return QStringLiteral("it holds the section [%1], which only DO-160 group test files hold.")
            .arg(QLatin1String(kParameters));
    return std::nullopt;
}

// The test sections in the order a file keeps them, whatever order a
// window's tabs show the groups in.
int sectionRank(const TestGroup& g)
{
    static const QStringList order{QStringLiteral("Normal State test"), QStringLiteral("Transient State test"),
                                   QStringLiteral("Emergency State test"), QStringLiteral("Abnormal State test")};
    const qsizetype k = order.indexOf(g.fileSection);
    return k < 0 ? int(order.size()) : int(k);
}

}  // namespace

QString GroupFileExtension(FirmwareWindow w) { return w == FirmwareWindow::Do160 ? ".160" : ".704"; }

QStringList RevisionLetters(FirmwareWindow w)
{
    if (w == FirmwareWindow::Mil704)
        return {"D", "E", "F"};
    if (w == FirmwareWindow::Ms704)
        return {"A", "B", "C", "D", "E", "F"};
    return {};
}

bool SaveTestFile(const FirmwareSelection& s, const QString& path, QString* error)
{
    Writer w{path, error, {}};
    const bool rtca = s.window == FirmwareWindow::Do160;
    // A level Open would refuse is not written.
    if (rtca)
        for (const auto& [level, offered, what] :
             {std::tuple{s.freqMod, s.freqModList, "frequency"}, std::tuple{s.voltMod, s.voltModList, "voltage"}})
            if (!plainParameter(level, offered)) {
                if (error)
                    *error = QStringLiteral("The %1 modulation \"%2\" is no level above 0 and at most %3. The test "
                                            "file %4 was not written.")
                                 .arg(QLatin1String(what), level, offered.last(), QDir::toNativeSeparators(path));
                return false;
            }
    w(kGeneral, "Test_Standard", QString::number(s.standard));
    if (rtca)
        w(kGeneral, "Eurocae_Group", QString::number(s.group));
    else
        w(kGeneral, "Test_Revision", RevisionLetters(s.window).value(s.standard));
    QList<int> groups;
    for (int g = 0; g < s.groups.size(); ++g)
        if (!s.groups.at(g).fileSection.isEmpty())
            groups << g;
    std::stable_sort(groups.begin(), groups.end(),
                     [&s](int a, int b) { return sectionRank(s.groups.at(a)) < sectionRank(s.groups.at(b)); });
    for (const int g : groups) {
        const TestGroup& group = s.groups.at(g);
        for (const TestBox& b : group.boxes)
            w(group.fileSection, b.caption, QString::number(b.value));
        if (rtca && g == 0) {
            w(kParameters, "Frequency_Modulation", s.freqMod);
            w(kParameters, "Voltage_Modulation", s.voltMod);
            w(kParameters, "Power_Interrupts", s.interrupt);
            w(kParameters, "Power_Repeat", s.repeat);
        }
    }
    w("UserData", "Test Site", s.site);
    w("UserData", "TestedBy", s.testedBy);
    w("UserData", "EUT", s.eut);
    w("UserData", "Comment", s.comment);
    w("Nominal Settings", "AC_Voltage", RecordNumber(gPhaseSettings[0].ACVolt));
    w("Nominal Settings", "DC_Voltage", RecordNumber(gPhaseSettings[0].DCVolt));
    w("Nominal Settings", "Frequency", RecordNumber(gFrequency));
    return w.write();
}

bool LoadTestFile(FirmwareSelection& target, const FirmwareSourceFacts& f, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why + QStringLiteral("\r\nThe file \"%1\" was not loaded.").arg(QFileInfo(path).fileName());
        return false;
    };
    // Read into a copy: a refused file leaves the window's selections alone.
    FirmwareSelection s = target;
    const bool rtca = s.window == FirmwareWindow::Do160;
    // A file of another kind (empty, no text, cut short, without the general
    // settings every group test file holds) is refused before any value.
    const QString kind = rtca ? QStringLiteral("DO-160 group test") : QStringLiteral("MIL-STD-704 group test");
    if (const auto fault = filekind::iniFault(path, kind, {QString::fromLatin1(kGeneral)})) {
        if (error)
            *error = *fault;
        return false;
    }
    if (const auto other = otherKindKey(IniSnapshot(path), rtca)) {
        if (error)
            *error = filekind::refusal(path, kind, *other);
        return false;
    }
    const QString standardText = readValue(kGeneral, "Test_Standard", "0", path);
    const std::optional<int> standard = readIndex(standardText);
    if (!standard)
        return fail("Invalid standard index \"" + standardText + "\" in the test file.");
    const int k = *standard;
    int revision = -1;
    if (rtca) {
        if (k < 0 || k >= s.standardCaptions.size())
            return fail("Invalid standard index " + QString::number(k) + " in the test file.");
        revision = k;
    } else {
        const QString letter = readValue(kGeneral, "Test_Revision", "", path).toUpper();
        if (!letter.isEmpty()) {
            revision = RevisionLetters(s.window).indexOf(letter);
            if (revision < 0)
                return fail("The test file is for revision " + letter + ", which this window does not offer.");
        } else if (k >= 0 && k < s.standardCaptions.size()) {
            revision = k;
        } else {
            return fail("Invalid revision index " + QString::number(k) + " in the test file.");
        }
    }
    if (rtca) {
        Do160SetStandard(s, revision);
        const QString groupText = readValue(kGeneral, "Eurocae_Group", "0", path);
        const std::optional<int> g = readIndex(groupText);
        if (!g || *g < 0 || *g >= s.groupCaptions.size())
            return fail("Invalid group index \"" + groupText + "\" in the test file.");
        Do160SetGroup(s, *g);
    } else if (s.window == FirmwareWindow::Mil704) {
        Mil704SetStandard(s, revision, f);
    } else {
        s.standard = revision;
    }
    for (int g = 0; g < s.groups.size(); ++g) {
        TestGroup& group = s.groups[g];
        if (group.fileSection.isEmpty())
            continue;
        const QString former = formerSection(s.window, group);
        const QStringList present = former.isEmpty() ? QStringList() : GetPrivateProfileKeys(group.fileSection, path);
        for (TestBox& b : group.boxes) {
            const bool earlier = !former.isEmpty() && !present.contains(b.caption, Qt::CaseInsensitive);
            const QString text = readValue(earlier ? former : group.fileSection, b.caption, "0", path);
            const std::optional<int> v = boxValue(text);
            if (!v)
                return fail("Invalid value \"" + text + "\" of \"" + b.caption + "\" in the test file.");
            b.value = *v;
        }
        if (rtca && g == 0) {
            // The modulation levels go to the source as they stand in the file.
            const QString fm = readValue(kParameters, "Frequency_Modulation", "0.014", path);
            if (!fm.isEmpty()) {
                if (!plainParameter(fm, s.freqModList))
                    return fail("Invalid frequency modulation \"" + fm + "\" in the test file: a number above 0 and at most " +
                                s.freqModList.last() + " is needed.");
                s.freqMod = fm;
            }
            const QString vm = readValue(kParameters, "Voltage_Modulation", "0.01", path);
            if (!vm.isEmpty()) {
                if (!plainParameter(vm, s.voltModList))
                    return fail("Invalid voltage modulation \"" + vm + "\" in the test file: a number above 0 and at most " +
                                s.voltModList.last() + " is needed.");
                s.voltMod = vm;
            }
            const QString in = readValue(kParameters, "Power_Interrupts", "1", path);
            if (!in.isEmpty()) {
                if (!s.interruptList.contains(in))
                    return fail("Power interruption " + in + " is not offered for the standard and group of the test file.");
                s.interrupt = in;
            }
            // The repeat count is read by the rule its box takes it with.
            const QString rep = readValue(kParameters, "Power_Repeat", "2", path);
            if (!rep.isEmpty()) {
                const auto taken = TakeStoredEntry(rep, Do160RepeatRule(), QLatin1Char('.'));
                if (const QString* why = std::get_if<QString>(&taken))
                    return fail("Invalid repeat count \"" + rep + "\" of Power_Repeat in the test file. " + *why);
                s.repeat = StoredEntryText(std::get<AcceptedEntry>(taken).value, Do160RepeatRule());
            }
        }
    }
    // The tests the loaded standard and group do not offer are hidden and cleared.
    if (rtca)
        Do160UpdateTestVisibility(s);
    const QString site = readValue("UserData", "Test Site", "", path);
    const QString by = readValue("UserData", "TestedBy", "", path);
    const QString eut = readValue("UserData", "EUT", "", path);
    const QString comment = readValue("UserData", "Comment", "", path);
    if (!site.isEmpty())
        s.site = site;
    if (!by.isEmpty())
        s.testedBy = by;
    if (!eut.isEmpty())
        s.eut = eut;
    if (!comment.isEmpty())
        s.comment = comment;
    target = std::move(s);
    return true;
}

// ---------------------------------------------------------------------------
// File menu
// ---------------------------------------------------------------------------

namespace {

QString initialName(FirmwareWindow w)
{
    return QDir(paths::programFolder()).filePath("IEC_Test/*" + GroupFileExtension(w));
}

QString openFilter(FirmwareWindow w)
{
    return w == FirmwareWindow::Do160 ? "DO-160 Immunity Tests (*.160)|*.160|All Files (*.*)|*.*"
                                      : "MIL-STD 704 Immunity Tests (*.704)|*.704|All Files (*.*)|*.*";
}

QString saveFilter(FirmwareWindow w)
{
    return w == FirmwareWindow::Do160 ? "DO 160 Immunity Tests (*.160)|*.160|All Files (*.*)|*.*"
                                      : "MIL-STD 704 Immunity Tests (*.704)|*.704|All Files (*.*)|*.*";
}

QString withExtension(QString name, FirmwareWindow w)
{
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += GroupFileExtension(w);
    return name;
}

}  // namespace

void GroupFileMenu::New()
{
    testFileName.clear();
    // Boxes no file keeps (the advanced window's normal transients and
    // power failures) keep their ticks.
    for (TestGroup& g : selection.groups)
        if (!g.fileSection.isEmpty())
            for (TestBox& b : g.boxes)
                b.value = 0;
}

void GroupFileMenu::Open(std::function<void(GroupFileOpen)> done)
{
    const FirmwareWindow w = selection.window;
    if (dialogName.isEmpty())
        dialogName = initialName(w);
    FileDialogOptions o;
    o.title = "Open Test File...";
    o.fileName = dialogName;
    o.initialDir = QFileInfo(dialogName).absolutePath();
    o.filter = openFilter(w);
    dialogs().openFileName(o, [menu = *this, done](const std::optional<QString>& chosen) mutable {
        if (chosen && menu.refusedNow && menu.refusedNow()) {
            done(GroupFileOpen::NotTried);
            return;
        }
        done(chosen ? menu.openChosen(*chosen) : GroupFileOpen::NotTried);
    });
}

GroupFileOpen GroupFileMenu::openChosen(const QString& chosen)
{
    const FirmwareWindow w = selection.window;
    dialogName = chosen;
    const QString name = withExtension(chosen, w);
    const QString ext = GroupFileExtension(w);
    if (!name.contains(ext, Qt::CaseInsensitive)) {
        dialogs().message(LoadResString(2046) + "\r\n" + LoadResString(2047) + ext + ".", gAppTitle,
                          MsgIcon::Information);
        return GroupFileOpen::NotTried;
    }
    QString error;
    if (!LoadTestFile(selection, facts, name, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
        return GroupFileOpen::Failed;
    }
    testFileName = name;
    return GroupFileOpen::Opened;
}

void GroupFileMenu::SaveAs(std::function<void(bool)> done)
{
    const FirmwareWindow w = selection.window;
    FileDialogOptions o;
    o.title = w == FirmwareWindow::Do160 ? "Save DO160 Test File As..." : "Save MIL-STD 704 Test File As...";
    o.fileName = dialogName;
    if (!dialogName.isEmpty())
        o.initialDir = QFileInfo(dialogName).absolutePath();
    o.filter = saveFilter(w);
    dialogs().saveFileName(o, [menu = *this, w, done](const std::optional<QString>& chosen) {
        if (!chosen || (menu.refusedNow && menu.refusedNow())) {
            done(false);
            return;
        }
        menu.dialogName = *chosen;
        const QString name = withExtension(*chosen, w);
        ConfirmOverwrite(name, "File specified already exists. Do you want to \r\noverwrite this file?", gAppTitle,
                         [menu, name, done](bool yes) {
                             if (!yes || (menu.refusedNow && menu.refusedNow())) {
                                 done(false);
                                 return;
                             }
                             QString error;
                             if (!SaveTestFile(menu.selection, name, &error)) {
                                 dialogs().message(error, gAppTitle, MsgIcon::Critical);
                                 done(false);
                                 return;
                             }
                             menu.testFileName = name;
                             done(true);
                         });
    });
}

void GroupFileMenu::Save(std::function<void(bool)> done)
{
    if (!testFileName.isEmpty()) {
        QString error;
        if (!SaveTestFile(selection, testFileName, &error)) {
            dialogs().message(error, gAppTitle, MsgIcon::Critical);
            done(false);
            return;
        }
        done(true);
        return;
    }
    if (dialogName.isEmpty())
        dialogName = initialName(selection.window);
    SaveAs(std::move(done));
}

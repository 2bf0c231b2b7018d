#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <functional>
#include <optional>

// The report settings every test window shares, and how reports are named.
// The settings themselves are the shared values gReportFormat,
// gReportHeader, gReportFolder and gFileNamePrompt (read at start-up and
// written at exit by the main window, which converts their stored forms);
// these functions apply the naming rules.

// The shared settings as the typed values.
ReportFormat CurrentReportFormat();
ReportNaming CurrentReportNaming();

// The folder of the shipped report templates ("Reports" in the program
// folder) and a template's path there.
QString ReportTemplateFolder();
QString ReportTemplatePath(const QString& templateName);
// The default report folder: "Reports" in the per-user data folder, made
// when missing.
QString DefaultReportFolder();
// The folder of a report: the setting when it is not empty, else the default.
QString ReportFolderOf(const QString& folderSetting);

// The extension of word-processor reports.
inline constexpr const char* kWordReportExtension = ".docx";

// The name of an automatic report: folder, prefix, the number with six
// digits and the extension, e.g. IEC411-000042.docx. The number is drawn
// from 0 to range - 1; a name whose file exists is never used: the next free
// number is taken (counting on past the range when all in it are taken).
// `draw` gives the first number (a random one in the program); nullopt when
// no free name exists at all.
std::optional<QString> AutomaticReportName(const QString& folder, const QString& prefix, int range,
                                           const std::function<int(int range)>& draw = {});

// The prompt of the report name input box.
QString ReportNamePrompt(const QString& folder);
// The name the operator typed, as a report path in the folder. Nothing when
// the answer is Cancel or empty, or names a folder (a path separator), which
// abandons the report; a message says why for the last case. An existing
// file is replaced only when the operator agrees.
std::optional<QString> ReportNameFromAnswer(const QString& folder, const std::optional<QString>& answer);

// The name the operator typed over the proposed folder and prefix: a
// complete path, or a name in the folder; the extension is added. Nothing
// when the answer is Cancel or empty. An existing file is replaced only
// when the operator agrees.
std::optional<QString> ReportPathFromAnswer(const QString& folder, const std::optional<QString>& answer);

// The report name by the naming setting: made up, or asked for (input box of
// the dialog service, proposing the prefix). Nothing when the report is
// abandoned.
std::optional<QString> ChooseReportName(ReportNaming naming, const QString& folder, const QString& prefix, int range);

#pragma once
#include "TransientLists.h"
#include <QString>
#include <array>

// The transient list file (.TRL): the window's whole state, 107 lines of
// text ended by CR LF.
//   1      the comment, unquoted
//   2      list count, the four list selections (0/1), "Start Randomly" and
//          "Start at:" (-1 chosen, 0 not)
//   3      phase angle, degrees
//   4      trigger source index (0 Immediate, 1 ExtTrig, 2 GPIB GET)
//   5, 6   "Auto" and "Once" (-1 chosen, 0 not)
//   7      the point count of lists 1..14
//   8..107 row 1..100 of lists 1..14: numbers bare, texts in double quotes,
//          nothing as an empty field
// Rows beyond a list's count are written as the list data hold them.

namespace lists {

struct ListFileContents {
    QString comment;
    int listCount = 1;
    std::array<int, 4> select{0, 1, 1, 1};      // check box values, 1 = selected
    std::array<bool, 2> phaseOption{true, false};  // "Start Randomly", "Start at:"
    float phaseAngle = 0;
    QString phaseAngleText;  // as the file holds it (read files only), for the box's rule
    int triggerIndex = 0;                       // as stored; out of range means Immediate
    bool autoStep = true;
    bool onceStep = false;
    ListTable lists;
};

// The list count range a file may hold: every 16-bit value an older file
// can hold, and up to the repeat box's 99999.
constexpr int MinFileListCount = -32768;
constexpr int MaxFileListCount = 99999;

// Writes the file whole or not at all; empty text on success, else the
// message for the operator (the old file, if any, is left as it was).
QString SaveListFile(const QString& path, const ListFileContents& c);
// Reads and checks the whole file; empty text on success, else the message
// for the operator, in which case `out` is left unchanged.
QString LoadListFile(const QString& path, ListFileContents& out);

// The file's text (what SaveListFile writes).
QString ListFileText(const ListFileContents& c);
// Reads a file's text; empty text on success, else the reason.
QString ParseListFileText(const QString& text, ListFileContents& out);

}  // namespace lists

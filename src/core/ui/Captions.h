#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Captions from the string table, window placement and locale texts.
//
// Where a control takes its text from the string table, the id is held in the
// control itself as decimal text:
//   - the window, labels, buttons, group boxes and any other widget: the
//     dynamic property "Tag" (a QString or a number); "resId" is read when a
//     widget has no "Tag";
//   - menu items (actions of a QMenuBar or QMenu): their own text;
//   - tab strips (QTabBar, also the one inside a QTabWidget): each tab's data
//     (QTabBar::tabData) is its Tag, each tab's tool tip holds a tool-tip id;
//   - toolbars: each action's tool tip;
//   - status bars: each QLabel placed in a QStatusBar is a panel; its tool tip
//     and its text hold ids;
//   - combo boxes: each list item;
//   - list views (QTreeView, QTableView and their widget forms): each column
//     header's Qt::UserRole data is its Tag;
//   - images (a QLabel that shows a picture): the Tag names a bitmap resource;
//     the program carries none, so images keep their pictures.
//   - any other widget: the Tag for its caption (button text, group-box title)
//     and its tool tip for the tool tip.

// The object name of element `index` of a control array: "optPhase(2)".
QString ControlArrayName(const char* array, int index);

// The dynamic property that carries a widget's string id.
inline constexpr const char* kTagProperty = "Tag";

// Replaces the design texts of a window and its controls with the texts whose
// ids they carry. A missing or non-numeric id, an id the table does not hold
// or a control without such a text leaves that one text as designed; nothing
// is reported.
void LoadResStrings(QWidget* window);

// The id a text holds when read as a 16-bit integer (blanks around it
// allowed, a fraction rounded halves to even); false for empty text, text
// that is no number and numbers outside -32768..32767.
bool ResIdFromText(const QString& text, int& id);

// The text of a string-table id; false when the table has no text for it.
bool TryLoadResString(int id, QString& text);

// Centres a window in the area of its screen that the task bar and docks
// leave free, keeping its size; a window not shown and not sized yet first
// takes the size its layout gives it. Call it once the window's contents
// are filled in. A window larger than that area is first made as small as
// the area (not below its minimum size); one that still does not fit is put
// at the area's top-left corner, so its title bar stays reachable.
void PositionForm(QWidget* window);
// Makes a window no larger than the free area of its screen (not below its
// minimum size) and moves it, as little as it takes, wholly into that area.
void FitOnScreen(QWidget* window);
// The room a window manager's frame takes around a window: a title bar and
// borders.
inline constexpr QSize WindowFrameRoom(16, 48);
// Gives a window its design size where the free area of its screen has room
// for it and a window frame, else as much as there is room for (not below
// its minimum size).
void ResizeToDesign(QWidget* window, QSize designSize);
// From here on every window and dialog of the program is fitted on its
// screen (FitOnScreen) the first time it is shown.
void KeepWindowsOnScreen();
// The top-left corner PositionForm gives a window of the given frame size.
QPoint PositionFor(const QSize& frameSize, const QRect& available);

// One item of the workstation's locale as text. Every locale id is read as
// the user's default locale; item 6 is the country name in English (e.g.
// "Germany"). Other items give empty text.
QString GetLocaleText(int localeId, int item);

// Locale id and item understood by GetLocaleText.
inline constexpr int LocaleUserDefault = 0x0400;
inline constexpr int LocaleItemCountry = 6;

// Measures: twips per pixel of the program's layouts.
inline constexpr int TwipsPerPixel = 15;

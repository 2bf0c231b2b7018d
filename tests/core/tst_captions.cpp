/*
 * Checks the program's visible texts and windows: the string table, captions that widgets take
 * from it by id, help pages and their window, window placement and the splash. Qt Test calls the
 * private slots, and a slot ending in _data fills the rows for the slot it is named after. The
 * table is loaded once for the whole run, while source state, scripted dialogs, pointer hook and
 * help file are set afresh before each function and each data row. Tests then act through globals
 * such as gManufacturer and read the outcome from the widgets, the recorded dialogs and the
 * recorded pointer changes.
 */
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <core/ui/frmHelp.h>
#include <core/ui/frmSplash.h>
#include <platform/Paths.h>
#include <support/ScriptedDialogs.h>

// The string table, captions from it, help and window placement.
class TestCaptions : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dlg;
    // Filled by the hook that init() installs and emptied there too, so a test sees only the
    // changes it caused itself.
    QStringList pointer;  // "busy" / "normal" in the order asked

private slots:
    // Runs once before the other slots. The caption tests look ids up in the table loaded here, so
    // a missing strings.txt shows up as many failing rows, not just one.
    void initTestCase() { LoadStringTable(paths::programFolder() + "/strings.txt"); }

    // Runs before each test function and again before each data row, so a row can't lean on what
    // an earlier row left behind.
    void init()
    {
        ResetSourceStateForTests();
        dlg = std::make_unique<ScriptedDialogs>();
        pointer.clear();
        ui::Hooks h;
        // The lambda holds this and writes to pointer, which is why cleanup() replaces the hooks
        // with empty ones.
        h.busyPointer = [this](bool busy) { pointer << (busy ? "busy" : "normal"); };
        ui::SetHooks(h);
        // Undoes the paths set by helpFileMapsToHelpFolder() and missingHelpFolderIsReported().
        // The tests that read real help pages need the default, which lies in the program folder.
        SetHelpFile(QString());
    }
    void cleanup()
    {
        ui::SetHooks({});
        dlg.reset();
        // The help window outlives a test, so it is hidden here: noHelpForOtherBrands() and others
        // judge by its visibility. The pointer is null when no help window has been made yet.
        if (frmHelp* w = frmHelp::instance(false))
            w->hide();
    }

    // ---- the string table ----

    void stringTable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // Texts are compared character for character, with their ampersands and blanks: 1488 and
        // 2047 end in a blank because more text follows them. Different ids may share a text, as
        // 1051 and 1061 do, but each id stands here once. A change to one of these lines in
        // strings.txt has to be made here as well.
        const QList<QPair<int, QString>> quoted = {
            {1000, "&File"}, {1001, "&New"}, {1002, "&Open..."}, {1004, "&Save"}, {1005, "Save &As..."},
            {1010, "&Print..."}, {1012, "E&xit"}, {1020, "&Edit"}, {1021, "Cu&t"}, {1022, "&Copy"},
            {1023, "&Paste"}, {1027, "&Insert Row"}, {1028, "&Delete Row"}, {1050, "&Measurements"},
            {1051, "&Run"}, {1054, "Data &Log Files..."}, {1055, "&All"}, {1061, "&Run"}, {1062, "St&op"},
            {1090, "&Help"}, {1120, "Output ON"}, {1121, "Output OFF"}, {1135, "Ready..."},
            {1140, "Tr&ansient"}, {1141, "Read Source &List"}, {1142, "&Write Source List"}, {1203, "OK"},
            {1339, "Norvane"}, {1383, "Zq-A"}, {1384, "Zq-B"}, {1387, "Zq-E"}, {1389, "Zq-G/2"},
            {1393, "Zp-A"}, {1394, "Zp-B"}, {1395, "Zp-E"}, {1400, "User Data:"}, {1403, "Tested by:"},
            {1404, "EUT:"}, {1456, "RS232"}, {1457, "IEEE-488"}, {1470, "Calibration sequence completed..."},
            {1473, "Output relay is open. Program output first and"},
            {1474, "close output relay. Then try again."},
            {1475, "Invalid DMM current reference reading data entry."},
            {1476, "Invalid DMM voltage reference reading data entry."},
            {1477, "Enter correct data and try again."},
            {1478, "Waiting for calibration cycle completion..."},
            {1479, "Error occuring programming output."}, {1480, "Check settings and try again."},
            {1481, "Please enter the Authorization Password"}, {1482, "to gain access to this capability."},
            {1483, "Authorized User Password Verification"},
            {1488, "File specified already exists. Do you want to "}, {1489, "overwrite this file?"},
            {1490, "Torvimo.chm"}, {1511, "File specified already exists."},
            {1512, "Do you want to overwrite this file?"},
            {1531, "This operation will erase all entries from the data entry grid."},
            {1532, "Are you sure you want to continue ?"}, {1561, "Calibration coefficients for Phase"},
            {1566, "Output is off. Phase measurent requires output"},
            {1567, "to be closed and some voltage present."}, {1568, "Use Program Output button to set output."},
            {1569, "Then try again."}, {1570, "Error occuring programming output."},
            {1571, "Check settings and try again."},
            {1572, "New calibration coefficients have not been saved yet."},
            {1573, "Do you want to save this data to non-volatile memory?"},
            {1574, "DMM Measurement reading too low or invalid"},
            {1575, "Please make sure correct phase output is connected to DMM."},
            {1576, "DMM measurement query in progress, please wait..."}, {1577, "DMM query completed."},
            {1578, "Could not find DMM at specified address."}, {2001, "Comment:"},
            {2044, "You made changes to the test parameters."}, {2045, "Would you like to save these changes?"},
            {2046, "File type selected is not a valid for this test mode."},
            {2047, "EN 61000-4 file type must be "}, {2067, "BUSY"},
            {2520, "WARNING: Changing clip level will require output voltage"},
            {2521, "to be dropped to 0 V. Do you wish to proceed?"},
            {2522, "Zq/Zp Series - Single chassis"}, {2523, "Zq/Zp Series - Dual chassis"},
        };
        // The row is named after the id, so a failure report tells which entry of the table is
        // wrong.
        for (const auto& [id, text] : quoted)
            QTest::addRow("%d", id) << id << text;
    }
    void stringTable()
    {
        QFETCH(int, id);
        QTEST(LoadResString(id), "text");
    }

    // Every line of the file is a comment or one id and its text, and no id
    // is given twice (a second line would silently replace the first).
    void stringTableFileWellFormed()
    {
        // Reads the raw file instead of asking LoadResString(), because a repeated id can no
        // longer be seen once the table is loaded.
        QFile f(paths::programFolder() + "/strings.txt");
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QSet<int> seen;
        int lineNo = 0;
        // Digits, one tab, then any text, even none: "1203\tOK" gives the id 1203, while blanks in
        // place of the tab, or a blank ahead of the digits, fail the line.
        const QRegularExpression shape("^(\\d+)\\t.*$");
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            ++lineNo;
            // Empty lines pass as well. A file that ends in a line break always yields one, as
            // split() returns an empty last piece.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const auto m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(QString("line %1: %2").arg(lineNo).arg(line)));
            const int id = m.captured(1).toInt();
            QVERIFY2(!seen.contains(id), qPrintable(QString("id %1 given twice").arg(id)));
            seen.insert(id);
        }
    }

    // A text counts as an id when the whole of it, blanks around it aside, is a number. Fractions
    // round to the nearest whole number and halves to the even one, so 12.5 gives 12 and 13.5
    // gives 14. 40000 is refused because it lies above 32767, the largest signed 16-bit value.
    void resIdFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("id");
        QTest::newRow("plain") << "1203" << true << 1203;
        QTest::newRow("blanks around") << "  1203 " << true << 1203;
        QTest::newRow("half to even down") << "12.5" << true << 12;
        QTest::newRow("half to even up") << "13.5" << true << 14;
        QTest::newRow("negative") << "-1" << true << -1;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "OK" << false << 0;
        QTest::newRow("digits then letters") << "1203x" << false << 0;
        QTest::newRow("separator") << "-" << false << 0;
        QTest::newRow("beyond 16 bits") << "40000" << false << 0;
    }
    void resIdFromText()
    {
        QFETCH(QString, text);
        // Starts at 0, the value the refused rows expect, so those rows hold whether the function
        // leaves id alone or sets it to 0.
        int id = 0;
        QTEST(ResIdFromText(text, id), "ok");
        QTEST(id, "id");
    }

    // ---- captions from the string table ----

    void loadResStrings()
    {
        QWidget w;
        w.setWindowTitle("design");
        // The window's own title comes from its Tag: 1090 turns "design" into "&Help".
        w.setProperty("Tag", "1090");
        auto* layout = new QVBoxLayout(&w);

        auto* menuBar = new QMenuBar(&w);
        // Menus and actions carry the id as their text, not in a property. The separator has no
        // text and "&Plain item" is no number, so both must come through unchanged.
        QMenu* file = menuBar->addMenu("1000");
        QAction* fileNew = file->addAction("1001");
        QAction* sep = file->addSeparator();
        QAction* plainItem = file->addAction("&Plain item");
        QMenu* sub = file->addMenu("1020");
        QAction* subItem = sub->addAction("1021");
        layout->setMenuBar(menuBar);

        auto* lblEmpty = new QLabel("design empty", &w);
        auto* lblOk = new QLabel("design ok", &w);
        lblOk->setProperty("Tag", "1203");
        auto* lblUnknown = new QLabel("design unknown", &w);
        // An id the table has no text for: the label must keep its design text and not go blank.
        lblUnknown->setProperty("Tag", "9999");
        auto* lblLeading = new QLabel("design leading", &w);
        lblLeading->setProperty("Tag", "1203abc");  // labels need a whole number
        auto* lblResId = new QLabel("design resId", &w);
        // A label can also name its string through an integer resId property, without any Tag.
        lblResId->setProperty("resId", 1135);
        auto* image = new QLabel(&w);
        QPixmap pm(8, 8);
        pm.fill(Qt::red);
        // A QLabel drops its pixmap when it is given a text. This label has a Tag with a valid id,
        // so it shows that picture labels are passed over.
        image->setPixmap(pm);
        image->setProperty("Tag", "1203");

        auto* tabs = new QTabWidget(&w);
        tabs->addTab(new QWidget, "design tab 0");
        tabs->addTab(new QWidget, "design tab 1");
        // A tab's id sits in the tab bar's data, while its tool tip is an id itself. Tab 1 has no
        // data and a tip in words, so it keeps both texts.
        tabs->tabBar()->setTabData(0, "1055");
        tabs->setTabToolTip(0, "1090");
        tabs->setTabToolTip(1, "plain tip");

        auto* toolBar = new QToolBar(&w);
        QAction* tbOn = toolBar->addAction("tb-on");
        // For tool bar actions the id is in the tool tip; the snapshot below checks the tip and
        // not the action's text.
        tbOn->setToolTip("1121");
        QAction* tbPlain = toolBar->addAction("tb-plain");
        tbPlain->setToolTip("Plain words");

        auto* status = new QStatusBar(&w);
        // A status bar panel holds ids in both its text and its tool tip, and each is looked up on
        // its own: 1135 gives "Ready..." and 1120 gives "Output ON".
        auto* panel = new QLabel("1135", status);
        panel->setToolTip("1120");
        status->addWidget(panel);

        auto* combo = new QComboBox(&w);
        // Items are replaced one by one, so a list may mix ids and words.
        combo->addItems({"1456", "1457", "plain words"});

        auto* tree = new QTreeWidget(&w);
        tree->setColumnCount(2);
        tree->setHeaderLabels({"design 0", "design 1"});
        // Header ids are kept in the user role of the column's item, for the tree here and for the
        // table below. The columns without such data keep their design labels.
        tree->headerItem()->setData(0, Qt::UserRole, "1403");
        auto* table = new QTableWidget(1, 2, &w);
        table->setHorizontalHeaderLabels({"design a", "design b"});
        table->horizontalHeaderItem(1)->setData(Qt::UserRole, "1404");

        auto* btnZero = new QPushButton("design zero", &w);
        // Zero and text without a leading number both mean that there is no id, so these two
        // buttons keep their captions.
        btnZero->setProperty("Tag", "0");
        auto* btnLetters = new QPushButton("design letters", &w);
        btnLetters->setProperty("Tag", "abc");
        btnLetters->setToolTip("Plain tool tip");
        auto* btnLeading = new QPushButton("design leading", &w);
        // Buttons are read more loosely than labels: the leading number is enough, so "1203 is OK"
        // gives 1203 and the caption "OK". The label tagged "1203abc" above keeps its text.
        btnLeading->setProperty("Tag", "1203 is OK");
        btnLeading->setToolTip("1121");
        auto* group = new QGroupBox("design group", &w);
        // The Tag is an integer here and a string elsewhere; both kinds have to work.
        group->setProperty("Tag", 1400);

        // A dialog the window owns is a window of its own: not touched.
        auto* child = new QDialog(&w);
        // Its Tag is a valid id, so the text "child design" at the end of the expected list proves
        // that the search stops at the dialog.
        auto* childLabel = new QLabel("child design", child);
        childLabel->setProperty("Tag", "1203");

        for (QWidget* c : std::initializer_list<QWidget*>{lblEmpty, lblOk, lblUnknown, lblLeading, lblResId, image,
                                                          tabs, toolBar, status, combo, tree, table, btnZero,
                                                          btnLetters, btnLeading, group})
            layout->addWidget(c);

        // Collects the texts in a fixed order that the expected list repeats position by position.
        // A new widget needs its entry at the same place in both.
        auto snapshot = [&] {
            QStringList s;
            s << w.windowTitle() << file->title() << fileNew->text() << sep->text() << plainItem->text()
              << sub->title() << subItem->text() << lblEmpty->text() << lblOk->text() << lblUnknown->text()
              << lblLeading->text() << lblResId->text() << image->text() << tabs->tabText(0) << tabs->tabText(1)
              << tabs->tabToolTip(0) << tabs->tabToolTip(1) << tbOn->toolTip() << tbPlain->toolTip()
              << panel->text() << panel->toolTip() << combo->itemText(0) << combo->itemText(1)
              << combo->itemText(2) << tree->headerItem()->text(0) << tree->headerItem()->text(1)
              << table->horizontalHeaderItem(0)->text() << table->horizontalHeaderItem(1)->text()
              << btnZero->text() << btnLetters->text() << btnLetters->toolTip() << btnLeading->text()
              << btnLeading->toolTip() << group->title() << childLabel->text();
            return s;
        };

        LoadResStrings(&w);
        const QStringList expected = {
            "&Help", "&File", "&New", "", "&Plain item", "&Edit", "Cu&t",
            "design empty", "OK", "design unknown", "design leading", "Ready...", "",
            "&All", "design tab 1", "&Help", "plain tip", "Output OFF", "Plain words",
            "Ready...", "Output ON", "RS232", "IEEE-488", "plain words",
            "Tested by:", "design 1", "design a", "EUT:",
            "design zero", "design letters", "Plain tool tip", "OK", "Output OFF", "User Data:",
            "child design"};
        QCOMPARE(snapshot(), expected);
        // The empty text in the snapshot alone would not show that the picture survived.
        QVERIFY(!image->pixmap().isNull());

        // A second run finds no ids left among these texts.
        LoadResStrings(&w);
        // The same list must come out again, so calling LoadResStrings() twice on one window does
        // no harm.
        QCOMPARE(snapshot(), expected);
    }

    void loadResStringsToleratesNothing()
    {
        // A null window is accepted, and a window with neither Tag nor children keeps its title.
        LoadResStrings(nullptr);
        QWidget w;
        w.setWindowTitle("keep");
        LoadResStrings(&w);
        QCOMPARE(w.windowTitle(), QString("keep"));
    }

    // ---- help ----

    void helpWindowType_data()
    {
        // The brand must match exactly, letter case included, once trailing blanks are cut. A tab
        // is not cut, and neither is a leading blank. An empty type stands for a brand without
        // help, the case noHelpForOtherBrands() follows through to the window.
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("type");
        QTest::newRow("Marbek AG") << "Marbek AG" << ">Olt7xxx_Window";
        QTest::newRow("Norvane") << "Norvane" << ">Pallimor_Window";
        QTest::newRow("UQ Corporation") << "UQ Corporation" << ">Zorgui_Window";
        QTest::newRow("trailing blanks cut") << "Norvane   " << ">Pallimor_Window";
        QTest::newRow("lower case") << "norvane" << "";
        QTest::newRow("leading blank") << " Norvane" << "";
        QTest::newRow("trailing tab kept") << "Norvane\t" << "";
        QTest::newRow("longer name") << "UQ Corporation Inc." << "";
        QTest::newRow("Marbek alone") << "Marbek" << "";
        QTest::newRow("empty") << "" << "";
    }
    void helpWindowType()
    {
        QFETCH(QString, brand);
        QTEST(HelpWindowType(brand), "type");
    }

    void helpFileMapsToHelpFolder()
    {
        QCOMPARE(HelpFile(), paths::programFolder() + "/Torvimo.chm");
        // Both sides go through QDir, so a different spelling of the same folder does not fail the
        // comparison.
        QCOMPARE(QDir(HelpFolder()).absolutePath(), QDir(paths::programFolder() + "/help").absolutePath());
        // The pages are looked for in a folder named help beside the help file. The path is only
        // worked out, so it need not exist.
        SetHelpFile("/opt/x/Torvimo.chm");
        QCOMPARE(HelpFolder(), QString("/opt/x/help"));
    }

    void helpTopics_data()
    {
        QTest::addColumn<int>("context");
        for (int id : {0, 110, 118, 120, 130, 140, 148, 164, 168, 169, 170, 180, 200, 210, 220, 230, 235, 244,
                       260, 270, 274, 275, 285, 290, 295, 325, 340, 358, 359, 360, 365, 366, 370, 380, 390, 400,
                       700, 800, 900, 910})
            QTest::addRow("%d", id) << id;
    }
    // Each window's context id has a page of its own, with a title and text,
    // whose links all lead to pages that exist.
    void helpTopics()
    {
        QFETCH(int, context);
        const QString page = HelpTopicFile(context);
        // Has to come first: an unknown id falls back to 0.html, so without this check a missing
        // page would pass as the contents page.
        QCOMPARE(QFileInfo(page).fileName(), QString("%1.html").arg(context));
        QFile f(page);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(html.contains("<h1>"));
        QVERIFY(html.contains("<p>"));
        const QRegularExpression link("href=\"([^\"]+)\"");
        // Each target is appended to the help folder as it stands, so links must be plain file
        // names. A web address, or a name with an anchor such as "110.html#top", would fail here.
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(QFileInfo::exists(HelpFolder() + "/" + target), qPrintable(target));
        }
    }

    void unknownTopicShowsContents()
    {
        // Covers an id that is too large and a negative one; both lead to the contents page.
        QCOMPARE(QFileInfo(HelpTopicFile(12345)).fileName(), QString("0.html"));
        QCOMPARE(QFileInfo(HelpTopicFile(-1)).fileName(), QString("0.html"));
    }

    void showHelpTopic()
    {
        // The trailing blanks are deliberate: the window type checked below is found only if they
        // are cut on the way.
        gManufacturer = "Norvane  ";
        gAppTitle = "Torvimo";
        ShowHelpTopic(270);
        frmHelp* w = frmHelp::instance(false);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowType(), QString(">Pallimor_Window"));
        QCOMPARE(QFileInfo(w->currentPage()).fileName(), QString("270.html"));
        QVERIFY(w->browser()->toPlainText().contains("Harmonic Analysis"));
        QCOMPARE(w->windowTitle(), QString("Torvimo Help"));
        // Compared before the next request, since ShowHtmlHelp() switches the pointer as well and
        // would add to the list.
        QCOMPARE(pointer, (QStringList{"busy", "normal"}));

        // The contents command.
        ShowHtmlHelp(HH_DISPLAY_TOPIC, 0);
        // Read through the same pointer as before: the second request changes the page of the
        // window already open.
        QCOMPARE(QFileInfo(w->currentPage()).fileName(), QString("0.html"));
        QVERIFY(dlg->shown.isEmpty());
    }

    // Help asked from a modal dialog is modal itself, so the dialog does not
    // block it; asked from a modeless window it is modeless.
    void helpAboveModalDialog()
    {
        gManufacturer = "UQ Corporation";
        QDialog d;
        d.setModal(true);
        d.show();
        ShowHelpTopic(140);
        frmHelp* w = frmHelp::instance(false);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowType(), QString(">Zorgui_Window"));
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        // With two modal windows open, Qt reports the one on top. Were it still the dialog, the
        // help window would get no input.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(w));
        // Both are hidden before help is asked for again. Qt applies a changed modality only when
        // a window is next shown, and the dialog must no longer be modal on screen for the
        // modeless case.
        w->hide();
        d.hide();
        ShowHelpTopic(140);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowModality(), Qt::NonModal);
    }

    void noHelpForOtherBrands_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<int>("command");
        QTest::newRow("other brand") << "Someone Else" << HH_HELP_CONTEXT;
        QTest::newRow("brand in lower case") << "norvane" << HH_HELP_CONTEXT;
        // The brand is one that has help, so only the command can be the reason that nothing
        // opens.
        QTest::newRow("unknown command") << "Norvane" << 99;
    }
    void noHelpForOtherBrands()
    {
        QFETCH(QString, brand);
        QFETCH(int, command);
        gManufacturer = brand;
        if (frmHelp* w = frmHelp::instance(false))
            w->hide();
        ShowHtmlHelp(command, 270);
        frmHelp* w = frmHelp::instance(false);
        // Null is allowed because no help window exists when this test runs on its own.
        QVERIFY(!w || !w->isVisible());
        QVERIFY(dlg->shown.isEmpty());
        // The pointer goes to busy and back even when nothing is shown, so it can't be left busy
        // on this path.
        QCOMPARE(pointer, (QStringList{"busy", "normal"}));
    }

    void missingHelpFolderIsReported()
    {
        // A new, empty folder, so there is no help folder beneath it. The brand set below does
        // have help, which leaves the missing pages as the only obstacle.
        QTemporaryDir empty;
        SetHelpFile(empty.path() + "/Torvimo.chm");
        gManufacturer = "Norvane";
        gAppTitle = "Torvimo";
        ShowHelpTopic(0);
        // Comparing the whole list also proves that exactly one message came, which the index in
        // the next check relies on. The message names the help file, not the folder of pages.
        QCOMPARE(dlg->messages(), QStringList{"The help file " + empty.path() + "/Torvimo.chm cannot be found."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(pointer, (QStringList{"busy", "normal"}));
    }

    // ---- window placement ----

    void positionFor_data()
    {
        // The position is the area's corner plus half of the room left over: in the first row (800
        // - 400) / 2 = 200 and (600 - 300) / 2 = 150.
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("no bar") << QSize(400, 300) << QRect(0, 0, 800, 600) << QPoint(200, 150);
        // 1024x768 screen with a 30-pixel bar at the bottom: 15 pixels
        // (225 twips) above the screen-centred position.
        QTest::newRow("bar at bottom") << QSize(200, 100) << QRect(0, 0, 1024, 738) << QPoint(412, 319);
        // The same 319 as with the bar at the bottom, plus the area's top edge at 30, gives 349.
        QTest::newRow("bar at top") << QSize(200, 100) << QRect(0, 30, 1024, 738) << QPoint(412, 349);
        // 60-pixel bar at the left: 30 pixels (450 twips) right of centre.
        QTest::newRow("bar at left") << QSize(300, 200) << QRect(60, 0, 964, 768) << QPoint(392, 284);
        // A bar at the right narrows the area but leaves its left edge at 0, so x is (964 - 300) /
        // 2 = 332 with nothing added.
        QTest::newRow("bar at right") << QSize(300, 200) << QRect(0, 0, 964, 768) << QPoint(332, 284);
        // The room left is 99 pixels each way, and 99 / 2 gives 49.
        QTest::newRow("odd room rounds down") << QSize(101, 101) << QRect(0, 0, 200, 200) << QPoint(49, 49);
        // Half the room would be (1024 - 1200) / 2 = -88, which would put the title bar's left end
        // off the screen; x is held at 0. The other axis is still centred: 30 + 319 = 349.
        QTest::newRow("wider than the area") << QSize(1200, 100) << QRect(0, 30, 1024, 738) << QPoint(0, 349);
        // Here y would be (768 - 900) / 2 = -66 and is held at 0, while x is 60 + (964 - 200) / 2
        // = 442.
        QTest::newRow("taller than the area") << QSize(200, 900) << QRect(60, 0, 964, 768) << QPoint(442, 0);
    }
    void positionFor()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QTEST(PositionFor(frame, available), "pos");
    }

    void positionFormKeepsWindowInside()
    {
        QWidget w;
        w.resize(300, 200);
        PositionForm(&w);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // pos() includes the window frame, so it is paired with the frame's size and not with the
        // 300 x 200 of the contents.
        const QRect placed(w.pos(), w.frameGeometry().size());
        QVERIFY(area.contains(placed));
        QCOMPARE(placed.center().x() - area.center().x(), 0);
        // One pixel is allowed for halving an odd height: in an area 601 high, a frame of 200 sits
        // at y 200 with its centre at 299, against 300 for the area.
        QVERIFY(qAbs(placed.center().y() - area.center().y()) <= 1);
        PositionForm(nullptr);
    }

    // ---- splash ----

    void splash()
    {
        // A QPointer turns null when its widget is deleted, which is how the last check sees that
        // closing the splash also destroys it.
        QPointer<QWidget> s = frmSplash::ShowSplash();
        QVERIFY(s);
        QVERIFY(s->isVisible());
        auto* splash = static_cast<frmSplash*>(s.data());
        QCOMPARE(splash->lblMessage()->text(),
                 QString("Please wait while this program retrieves the AC Power Source configuration..."));
        // Without this flag other windows can come in front of the splash.
        QVERIFY(!(s->windowFlags() & Qt::WindowStaysOnTopHint));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At 15 twips to the pixel, 100 twips are 6.67 pixels, rounded to 7. They count from the
        // corner of the available area, so a bar at the top or left shifts the splash too.
        QCOMPARE(s->pos(), area.topLeft() + QPoint(7, 7));  // 100 twips
        s->close();
        // The deletion that close() asks for is only posted and would wait for the event loop,
        // which doesn't run here, so it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.isNull());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"

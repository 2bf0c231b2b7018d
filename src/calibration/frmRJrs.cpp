/*
 * Shows the calibration coefficients of the power source and moves them between source, data file
 * and printed report, together with a list of the equipment used. The first show reads the source
 * into m_coef, and the labels are refreshed from there. A load replaces m_coef and may write it to
 * the source; save and print first collect the equipment boxes into m_equipment. File and question
 * dialogs answer through callbacks, so the work continues there and not after the call. m_saved
 * decides whether done() offers a save, and m_access holds the access a write opened until the
 * close.
 */
#include "frmRJrs.h"
#include "CalReport.h"
#include "CalibrationAccess.h"
#include "CalWindowParts.h"
#include <core/CommandServices.h>
#include <core/ui/SourceDoor.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <platform/NumberText.h>
#include <QPointer>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace cal;

namespace {
const QString kFilter = QStringLiteral("NV Calibration Data (*.cal)|*.cal|All Files (*.*)|*.*");
void info(const QString& t, MsgIcon icon) { dialogs().message(t, gAppTitle, icon); }
// The shunt factor box, named by its label here. It keeps the factor as
// typed ("0.100"): so it is stored, filed and printed.
EntryRule ShuntBoxRule()
{
    EntryRule r = ShuntFactorRule();
    r.name = QStringLiteral("Shunt R Value");
    r.text = EntryText::AsTyped;
    return r;
}
}  // namespace

// Form_Load() sets the title and the saved flag; the source is not read here but at the first
// show, in Form_Activate().
frmRJrs::frmRJrs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRJrs"));
    build();
    Form_Load();
}

void frmRJrs::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* fraOutput = new QGroupBox(QStringLiteral("&Output Cal Coefficients:"), this);
    fraOutput->setToolTip(QStringLiteral("Displays calibration coefficients retrieved from AC source"));
    auto* go = new QGridLayout(fraOutput);
    auto* fraMeas = new QGroupBox(QStringLiteral("&Measurement Cal Coefficients:"), this);
    fraMeas->setToolTip(QStringLiteral("Displays measurement calibration coefficients retrieved from AC source"));
    auto* gm = new QGridLayout(fraMeas);
    auto* fraPhsCal = new QGroupBox(QStringLiteral("&Phase Offset Coefficients."), this);
    auto* gp = new QGridLayout(fraPhsCal);
    go->addWidget(new QLabel(QStringLiteral("Full Scale:")), 1, 0);
    gm->addWidget(new QLabel(QStringLiteral("Volt AC Full Scale:")), 1, 0);
    gm->addWidget(new QLabel(QStringLiteral("Curr AC Full Scale:")), 2, 0);
    gm->addWidget(new QLabel(QStringLiteral("1 Phase Mode:")), 3, 0);
    for (int p = 0; p < 3; ++p) {
        const QString letter(QChar('A' + p));
        go->addWidget(new QLabel(letter), 0, p + 1, Qt::AlignCenter);
        gm->addWidget(new QLabel(letter), 0, p + 1, Qt::AlignCenter);
        gp->addWidget(new QLabel(letter), 0, p, Qt::AlignCenter);
        lblOutCoef[size_t(p)] = calwin::ValueLabel(QStringLiteral("lblOutCoef(%1)").arg(p), QString(), this);
        go->addWidget(lblOutCoef[size_t(p)], 1, p + 1);
        // One array serves both rows: indices 0 to 2 are the voltage coefficients and 3 to 5 the
        // current ones. Phase B (p = 1) therefore uses labels 1 and 4, the same layout as
        // m_coef.meas.
        lblMeasCoef[size_t(p)] = calwin::ValueLabel(QStringLiteral("lblMeasCoef(%1)").arg(p), QString(), this);
        lblMeasCoef[size_t(p + 3)] = calwin::ValueLabel(QStringLiteral("lblMeasCoef(%1)").arg(p + 3), QString(), this);
        gm->addWidget(lblMeasCoef[size_t(p)], 1, p + 1);
        gm->addWidget(lblMeasCoef[size_t(p + 3)], 2, p + 1);
        lblPhaseCal[size_t(p)] = calwin::ValueLabel(QStringLiteral("lblPhaseCal(%1)").arg(p), QString(), this);
        // This grid has no column of row captions, so the phase sits in column p, not p + 1 as in
        // the other two.
        gp->addWidget(lblPhaseCal[size_t(p)], 1, p);
    }
    lblMeasCurrSPhase = calwin::ValueLabel(QStringLiteral("lblMeasCurrSPhase"), QStringLiteral("0"), this);
    gm->addWidget(lblMeasCurrSPhase, 3, 1);
    outer->addWidget(fraOutput);
    outer->addWidget(fraMeas);
    auto* row = new QHBoxLayout;
    row->addWidget(fraPhsCal);
    auto* state = new QGridLayout;
    state->addWidget(new QLabel(QStringLiteral("T controller =")), 0, 0);
    lblTambientC = calwin::ValueLabel(QStringLiteral("lblTambientC"), QString(), this);
    lblTambientC->setToolTip(QStringLiteral("Ambient temperature on Jr/Jv Controller board"));
    state->addWidget(lblTambientC, 0, 1);
    state->addWidget(new QLabel(QStringLiteral("Last Cal Date =")), 1, 0);
    lblCalDate = calwin::ValueLabel(QStringLiteral("lblCalDate"), QStringLiteral("n/a"), this);
    state->addWidget(lblCalDate, 1, 1);
    row->addLayout(state);
    outer->addLayout(row);

    auto* fraCalEquipment = new QGroupBox(QStringLiteral("Calibration data:"), this);
    auto* ge = new QGridLayout(fraCalEquipment);
    const char* const cols[] = {"Make", "Model", "Serial no.", "Cal Due Date"};
    for (int c = 0; c < 4; ++c)
        ge->addWidget(new QLabel(QString::fromLatin1(cols[c])), 0, c + 1);
    for (int k = 0; k < 4; ++k) {
        ge->addWidget(new QLabel(EquipmentSlotHeading(k)), k + 1, 0);
        // The four member arrays are the columns and k is the row. For k = 2 and c = 1 the new box
        // becomes txtModel[2] and goes to grid row 3, column 2, past the heading row and the
        // caption column.
        std::array<QLineEdit*, 4>* boxes[] = {&txtMake, &txtModel, &txtSerial, &txtCalDate};
        for (int c = 0; c < 4; ++c) {
            auto* e = new QLineEdit(this);
            (*boxes[c])[size_t(k)] = e;
            ge->addWidget(e, k + 1, c + 1);
        }
    }
    ge->addWidget(new QLabel(QStringLiteral("Cal Technician:")), 5, 0);
    txtCalTech = new QLineEdit(this);
    ge->addWidget(txtCalTech, 5, 1, 1, 2);
    ge->addWidget(new QLabel(QStringLiteral("Shunt R Value")), 5, 3);
    txtShuntFactor = new QLineEdit(calwin::Shown(QStringLiteral("0.0100000")), this);
    ge->addWidget(txtShuntFactor, 5, 4);
    // Taken by its rule when its entry ends and again when the list is
    // read, so the factor filed, printed and kept is the one shown.
    RoundEntryBox(txtShuntFactor, ShuntBoxRule());
    outer->addWidget(fraCalEquipment);

    auto* buttons = new QHBoxLayout;
    cmdLoadCalData = new QPushButton(QStringLiteral("Load"), this);
    cmdSaveCalData = new QPushButton(QStringLiteral("Save"), this);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), this);
    cmdPrint->setToolTip(QStringLiteral("Print calibration data report to default printer"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    // No button is the dialog's default: Return ends an entry in a box and
    // does not start a load (with its password question) or a save.
    for (QPushButton* b : {cmdLoadCalData, cmdSaveCalData, cmdPrint, cmdHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(cmdLoadCalData, &QPushButton::clicked, this, &frmRJrs::cmdLoadCalData_Click);
    connect(cmdSaveCalData, &QPushButton::clicked, this, &frmRJrs::cmdSaveCalData_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmRJrs::cmdPrint_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(168); });
}

void frmRJrs::Form_Load()
{
    setWindowTitle("Zq Series Cal Data - " + gModelName + " S/N: " + gSerialNumber + " [FW = "
                   + numtext::shortestText(gFirmwareRev, DisplayDecimalChar()) + "]");
    // False until a load or a save succeeds, so closing after merely viewing the source's
    // coefficients also brings the save question.
    m_saved = false;
}

// Qt sends a show event each time the window is shown. m_activated limits the reading to the
// first, so that showing it again does not replace coefficients loaded from a file or equipment
// text being typed.
void frmRJrs::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

// Fills the window from the source and the stored equipment list. The temperature and date are
// kept as members as well as shown, because the data file and the report are later made from them.
void frmRJrs::Form_Activate()
{
    // Override cursors are stacked in Qt, so this call needs the matching restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReadCalFromSource(m_coef);
    showCoefficients();
    LoadCalEquipmentList(m_equipment);
    ShowCalEquipment();
    if (gInterfaceType != LinkKind::None) {
        m_temp = ReplyNumber(Query(0, QStringLiteral("syst:temp?"), 1));
        m_lastCalDate = Query(0, QStringLiteral("cal:date?"), 1);
    } else {
        // Without an interface there is nothing to query: 23.0 and the text from CalDateText()
        // take the place of the two replies.
        m_temp = 23.0;
        m_lastCalDate = CalDateText();
    }
    lblTambientC->setText(ControllerTempText(m_temp, DisplayDecimalChar()));
    lblCalDate->setText(m_lastCalDate);
    QApplication::restoreOverrideCursor();
}

// Replaces the whole set and redraws it, so the labels do not lag behind m_coef. m_saved is left
// to the caller.
void frmRJrs::setCoefficients(const CalCoefficients& c)
{
    m_coef = c;
    showCoefficients();
}

void frmRJrs::showCoefficients()
{
    for (int p = 0; p < 3; ++p) {
        lblOutCoef[size_t(p)]->setText(m_coef.out[size_t(p)]);
        lblMeasCoef[size_t(p)]->setText(m_coef.meas[size_t(p)]);
        lblMeasCoef[size_t(p + 3)]->setText(m_coef.meas[size_t(p + 3)]);
        lblPhaseCal[size_t(p)]->setText(m_coef.phase[size_t(p)]);
    }
    lblMeasCurrSPhase->setText(m_coef.measSPhase);
}

// Copies the boxes into m_equipment. The return value concerns the shunt factor alone: the other
// fields are copied as they stand, even when it is false. Save and print stop on false, while the
// close ignores it.
bool frmRJrs::ReadCalEquipment(bool closing)
{
    for (size_t k = 0; k < 4; ++k) {
        m_equipment.Make[k] = txtMake[k]->text();
        m_equipment.Model[k] = txtModel[k]->text();
        m_equipment.Serial[k] = txtSerial[k]->text();
        m_equipment.CalDate[k] = txtCalDate[k]->text();
    }
    m_equipment.CalTechnician = txtCalTech->text();
    // The factor as the box stands, the focus perhaps still in it. Refused
    // (said, naming the box), the box shows again the factor it held and
    // that one is kept; the settings and the data file hold it as typed,
    // as the box and the report show it. At the close a refusal made before
    // keeps the factor held without a second word.
    const bool taken = (closing ? TakeEntryBoxInForce(txtShuntFactor) : TakeEntryBox(txtShuntFactor)).has_value();
    // The box is parsed again after the take, since a refusal may have changed its text. If this
    // text is refused too, m_equipment keeps its earlier factor.
    const auto held = TakeEntry(txtShuntFactor->text(), ShuntBoxRule(), DisplayDecimalChar());
    if (const AcceptedEntry* a = std::get_if<AcceptedEntry>(&held))
        m_equipment.ShuntFactor = a->text;
    return taken;
}

void frmRJrs::ShowCalEquipment()
{
    for (size_t k = 0; k < 4; ++k) {
        txtMake[k]->setText(m_equipment.Make[k]);
        txtModel[k]->setText(m_equipment.Model[k]);
        txtSerial[k]->setText(m_equipment.Serial[k]);
        txtCalDate[k]->setText(m_equipment.CalDate[k]);
    }
    // Through the box's rule, as a typed factor is shown; a stored text the
    // rule refuses leaves the box as it was.
    LoadEntryBox(txtShuntFactor, m_equipment.ShuntFactor);
    txtCalTech->setText(m_equipment.CalTechnician);
}

// Starts a load. Without an interface the file dialog opens directly; otherwise a password is
// asked first. Each way out has to call ended(), or the Load button stays disabled.
void frmRJrs::cmdLoadCalData_Click()
{
    cmdLoadCalData->setEnabled(false);
    // The callbacks may run after the window has gone; the QPointer then reads as null and they
    // leave the members alone.
    QPointer<frmRJrs> self(this);
    // The button comes back once the load has ended, whichever way.
    auto ended = [self] {
        if (self)
            self->cmdLoadCalData->setEnabled(true);
    };
    auto choose = [self, ended] {
        FileDialogOptions o;
        o.title = QStringLiteral("Load Calibration Data from...");
        o.filter = kFilter;
        o.initialDir = gCalSaveDir;
        dialogs().openFileName(o, [self, ended](const std::optional<QString>& name) {
            if (self && name)
                self->loadCalFile(*name, ended);
            else
                ended();
        });
    };
    if (gInterfaceType == LinkKind::None) {
        choose();
        return;
    }
    dialogs().inputBox(QStringLiteral("Please enter the Authorization Password\r\nto gain access to this capability."),
                       QStringLiteral("Authorized User Password Verification"), QString(), true,
                       [self, ended, choose](const std::optional<QString>& pw) {
                           if (!self) {
                               return;
                           }
                           // A cancelled prompt is treated like a wrong password. Both sides are
                           // lowered first, so upper and lower case do not count.
                           if (!pw || pw->toLower() != LoadAccessCodes().filePassword.toLower()) {
                               info(QStringLiteral("Calibration password entered was invalid.\r\nAccess to "
                                                         "Calibration adjustments denied."),
                                          MsgIcon::Exclamation);
                               ended();
                               return;
                           }
                           choose();
                       });
}

// Takes over a data file and offers to write it to the source. ended is called on a failed parse
// and after the question is answered, whichever the answer.
void frmRJrs::loadCalFile(const QString& name, std::function<void()> ended)
{
    // Parsing works on a copy, so a file that fails halfway leaves m_coef and the labels as they
    // were.
    CalCoefficients loaded = m_coef;
    if (!ParseCalFile(WithCalExtension(name), loaded)) {
        ended();
        return;
    }
    setCoefficients(loaded);
    // The set now shown already exists in a file, so the close need not offer to save it.
    m_saved = true;
    dialogs().askYesNo(QStringLiteral("New calibration coefficient data loaded. Do you want to\r\n"
                                      "write this data to the power source?"),
                       gAppTitle, MsgIcon::Question, true, [this, ended](bool yes) {
                           if (yes)
                               writeLoadedCal();
                           ended();
                       });
}

// Sends m_coef to the source and reports one of three outcomes. m_access is passed along so that
// the access opened for the write outlives this call; done() closes it.
void frmRJrs::writeLoadedCal()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString date;
    const CalWriteOutcome outcome = WriteCalToSource(m_coef, m_access, &date);
    // The cursor is restored before the outcome is reported, so that the message does not appear
    // under the wait cursor.
    QApplication::restoreOverrideCursor();
    const QString powerCycle = QStringLiteral("Please recycle power on source to reboot.");
    switch (outcome) {
    case CalWriteOutcome::Stored:
        // An empty date keeps the earlier one, which later goes into the data file and the report.
        if (!date.isEmpty())
            m_lastCalDate = date;
        info("Calibration Data written to AC Source.\r\n" + powerCycle, MsgIcon::Information);
        break;
    case CalWriteOutcome::NotStored:
        // The source works with the coefficients it took until a power
        // cycle brings back the ones it has stored.
        info("Error occured during Cal Write operation.\r\n" + powerCycle, MsgIcon::Exclamation);
        break;
    // Here no power cycle is asked for, because the source still works with the coefficients it
    // had.
    case CalWriteOutcome::NothingChanged:
        info(QStringLiteral("Error occured during Cal Write operation."), MsgIcon::Exclamation);
        break;
    }
}

// The button has nothing to run afterwards, so it passes an empty function, which saveCalData()
// tests before calling.
void frmRJrs::cmdSaveCalData_Click() { saveCalData({}); }

// Collects the equipment, asks for a file and writes it. then runs however this ends, be it a
// refused entry, a cancelled dialog, a declined overwrite, a failed write or a success, as long as
// the window exists. done() relies on that to finish closing.
void frmRJrs::saveCalData(std::function<void()> then)
{
    QPointer<frmRJrs> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    // A refused entry stops the save before a file is chosen.
    if (!ReadCalEquipment()) {
        after();
        return;
    }
    FileDialogOptions o;
    o.title = QStringLiteral("Save Calibration Data As...");
    o.filter = kFilter;
    o.initialDir = gCalSaveDir;
    dialogs().saveFileName(o, [self, after](const std::optional<QString>& chosen) {
        if (!self || !chosen) {
            after();
            return;
        }
        // The extension is added before the overwrite question, so the question is about the file
        // that would really be written.
        const QString path = WithCalExtension(*chosen);
        ConfirmOverwrite(path, QStringLiteral("File specified already exists. Do you want to \r\noverwrite this file?"),
                         gAppTitle, [self, after, path](bool yes) {
                             if (self && yes)
                                 self->writeCalFile(path);
                             after();
                         });
    });
}

// Writes m_coef with the equipment last collected; saveCalData() calls ReadCalEquipment()
// beforehand for that reason. On failure the error is shown, and neither m_saved nor the
// remembered folder changes.
void frmRJrs::writeCalFile(const QString& path)
{
    CalFileContext ctx;
    ctx.path = path;
    ctx.when = programClock().now();
    ctx.controllerTemp = m_temp;
    ctx.lastCalDate = m_lastCalDate;
    ctx.equipment = m_equipment;
    QString error;
    if (!WriteCalFile(m_coef, ctx, &error)) {
        info(error, MsgIcon::Critical);
        return;
    }
    m_saved = true;
    // The folder becomes the starting place of the next load or save dialog: saving
    // C:/cal/unit.cal leaves C:/cal.
    gCalSaveDir = QFileInfo(path).absolutePath();
}

// Prints the coefficients and equipment. A refused shunt factor stops it before the button is
// disabled, so there is nothing to undo on that path.
void frmRJrs::cmdPrint_Click()
{
    if (!ReadCalEquipment())
        return;
    cmdPrint->setEnabled(false);
    CalReportContext ctx;
    ctx.when = programClock().now();
    ctx.controllerTemp = m_temp;
    ctx.lastCalDate = m_lastCalDate;
    ctx.equipment = m_equipment;
    // The lines are composed before a printer is chosen, so the report shows the values as they
    // stood when Print was pressed.
    const QStringList lines = CalReportLines(m_coef, ctx);
    ChooseReportPrinter(gAppTitle + " Calibration Report", [this, lines](std::shared_ptr<QPrinter> printer) {
        // A null printer means none was chosen: nothing is printed and no error is shown, but the
        // button still comes back.
        if (printer) {
            QString error;
            if (!PrintCalReport(*printer, lines, &error)) {
                info(error, MsgIcon::Information);
                info(QStringLiteral("Print request failed..."), MsgIcon::Information);
            }
        }
        cmdPrint->setEnabled(true);
    });
}

void frmRJrs::done(int r)
{
    // The close locks the calibration and the limits: refused at the door
    // beside another window's run, the window stays open; the program's end
    // goes past.
    if (!m_closed && !ProgramClosing() && ui::SourceDoorRefuses(this))
        return;
    if (!m_closed) {
        // Set before anything else, so that a second call goes straight to QDialog::done() and
        // neither locks nor asks again.
        m_closed = true;
        // The result is ignored: a refused shunt factor does not hold the window open, and the
        // list is stored with the factor held.
        ReadCalEquipment(true);
        SaveCalEquipmentList(m_equipment);
        // The calibration a write opened is locked again, then the limit
        // protection.
        m_access.close();
        if (!m_saved) {
            // The window goes once the question (and the Save As it leads
            // to) has closed.
            QPointer<frmRJrs> self(this);
            // The qualified call goes to the base class and does not come back through this
            // override. It runs after a no, and after a yes once saveCalData() has ended, even if
            // the file dialog was cancelled.
            auto finish = [self, r] {
                if (self)
                    self->QDialog::done(r);
            };
            dialogs().askYesNo(QStringLiteral("Calibration data has not been save to disk. Do you want to \r\n"
                                              "save this data to a file?"),
                               gAppTitle, MsgIcon::Question, true, [self, finish](bool yes) {
                                   if (self && yes)
                                       self->saveCalData(finish);
                                   else
                                       finish();
                               });
            // The window stays up for now; finish closes it with the same result code r.
            return;
        }
    }
    QDialog::done(r);
}

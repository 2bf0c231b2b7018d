/*
 * Dialog for setting up two data logs, one for standard measurements and one for harmonics. Index
 * 0 is the standard log and index 1 the harmonic one in the widget arrays and form records alike.
 * The constructor builds both frames and fills them from gLogSettings by way of a LoggerForm.
 * Close gathers the boxes into a new LoggerForm and hands it to storeLoggerForm; Cancel leaves the
 * settings as they were. The outcome goes into gDialogResult, which both buttons set before the
 * dialog finishes.
 */
#include "frmLogger.h"
#include "MeasurementState.h"
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <core/ui/ModalWindow.h>

using namespace meas;

frmLogger::frmLogger(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogger"));
    setWindowTitle(QStringLiteral("Data File Setup"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    const char* const frameTitles[2] = {"Standard Measurement Log File Settings", "Harmonic Data Log File Settings"};
    const char* const nameLabels[2] = {"File &name:", "F&ile name:"};
    const char* const browseCaptions[2] = {"&Browse...", "Bro&wse..."};
    const char* const commentLabels[2] = {"Comm&ent:", "Co&mment:"};
    for (int k = 0; k < 2; ++k) {
        auto* fra = new QGroupBox(QString::fromLatin1(frameTitles[k]), this);
        fraLogger[size_t(k)] = fra;
        auto* g = new QGridLayout(fra);
        auto* nameLabel = new QLabel(QString::fromLatin1(nameLabels[k]), fra);
        txtLog[size_t(k)] = new QLineEdit(fra);
        nameLabel->setBuddy(txtLog[size_t(k)]);
        cmdBrowse[size_t(k)] = new QPushButton(QString::fromLatin1(browseCaptions[k]), fra);
        auto* commentLabel = new QLabel(QString::fromLatin1(commentLabels[k]), fra);
        txtComment[size_t(k)] = new QLineEdit(fra);
        commentLabel->setBuddy(txtComment[size_t(k)]);
        g->addWidget(nameLabel, 0, 0);
        g->addWidget(txtLog[size_t(k)], 0, 1, 1, 3);
        g->addWidget(cmdBrowse[size_t(k)], 0, 4);
        g->addWidget(commentLabel, 1, 0);
        g->addWidget(txtComment[size_t(k)], 1, 1, 1, 4);

        auto* intvl = new QGroupBox(QStringLiteral("Inter&val:"), fra);
        auto* il = new QHBoxLayout(intvl);
        txtIntvl[size_t(k)] = new QLineEdit(intvl);
        txtIntvl[size_t(k)]->setFixedWidth(50);
        il->addWidget(txtIntvl[size_t(k)]);
        il->addWidget(new QLabel(QStringLiteral("sec"), intvl));
        g->addWidget(intvl, 2, 0, 1, 2);

        auto* stamp = new QGroupBox(QStringLiteral("Time &Stamp:"), fra);
        auto* sl = new QVBoxLayout(stamp);
        auto* stampGroup = new QButtonGroup(stamp);
        // The radio buttons of both frames lie in one flat array, two per frame: frame k owns 2k
        // and 2k+1. For the harmonic frame (k = 1), slot 2 is the serial number and slot 3 the
        // ASCII string. optMode is laid out the same way, with Overwrite first.
        optStamp[size_t(2 * k)] = new QRadioButton(QStringLiteral("Serial number"), stamp);
        optStamp[size_t(2 * k + 1)] = new QRadioButton(QStringLiteral("ASCII String"), stamp);
        for (int j = 0; j < 2; ++j) {
            stampGroup->addButton(optStamp[size_t(2 * k + j)]);
            sl->addWidget(optStamp[size_t(2 * k + j)]);
        }
        g->addWidget(stamp, 2, 2);

        auto* mode = new QGroupBox(QStringLiteral("File Mo&de:"), fra);
        auto* ml = new QVBoxLayout(mode);
        auto* modeGroup = new QButtonGroup(mode);
        optMode[size_t(2 * k)] = new QRadioButton(QStringLiteral("Overwrite"), mode);
        optMode[size_t(2 * k + 1)] = new QRadioButton(QStringLiteral("Append"), mode);
        for (int j = 0; j < 2; ++j) {
            modeGroup->addButton(optMode[size_t(2 * k + j)]);
            ml->addWidget(optMode[size_t(2 * k + j)]);
        }
        g->addWidget(mode, 2, 3);

        if (k == 1) {
            fraPhase = new QGroupBox(QStringLiteral("&Phase:"), fra);
            auto* pl = new QHBoxLayout(fraPhase);
            for (int p = 0; p < 3; ++p) {
                chkPhase[size_t(p)] = new QCheckBox(QString(QChar('A' + p)), fraPhase);
                pl->addWidget(chkPhase[size_t(p)]);
            }
            // These starting states matter beyond display: without the advanced option Form_Load
            // leaves them alone, and cmdOk_Click still reads them, so phase A and the angles go
            // into the form as on.
            chkPhase[0]->setChecked(true);
            chkHmPhs = new QCheckBox(QStringLiteral("Ph&ase"), fra);
            chkHmPhs->setChecked(true);
            auto* right = new QVBoxLayout;
            right->addWidget(fraPhase);
            right->addWidget(chkHmPhs);
            g->addLayout(right, 2, 4);
        }
        outer->addWidget(fra);
        connect(cmdBrowse[size_t(k)], &QPushButton::clicked, this, [this, k] { cmdBrowse_Click(k); });
        // The loop index is cast straight to LogRecord, so the frame order must match that enum's
        // values or a box gets the other log's interval rule.
        RoundEntryBox(txtIntvl[size_t(k)], intervalRule(static_cast<LogRecord>(k)));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOk = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    // QDialog makes its push buttons auto-default, so Enter in a text box could press one of these
    // three and close the dialog by accident.
    cmdOk->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    cmdHelp->setAutoDefault(false);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    outer->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, &frmLogger::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogger::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmLogger::cmdHelp_Click);
    // Must come last, since it writes to widgets from both frames and then sizes the window to the
    // finished layout.
    Form_Load();
}

void frmLogger::showModal(QWidget* parent, std::function<void()> closed)
{
    // No pointer to the dialog is kept here; the caller learns of the end through the callback,
    // and of the outcome through gDialogResult.
    ShowModalWindow(new frmLogger(parent), std::move(closed));
}

void frmLogger::Form_Load()
{
    const LoggerForm f = loggerFormFrom(gLogSettings);
    for (int k = 0; k < 2; ++k) {
        const LoggerEntries& e = f.records[size_t(k)];
        txtLog[size_t(k)]->setText(e.fileName);
        txtComment[size_t(k)]->setText(e.comment);
        txtIntvl[size_t(k)]->setText(QString::number(e.interval));
        // Checking one button of a pair clears its partner. With k = 1 and overwrite false the
        // index is 2 + 1 = 3, the harmonic Append button.
        optMode[size_t(2 * k + (e.overwrite ? 0 : 1))]->setChecked(true);
        optStamp[size_t(2 * k + (e.serialStamp ? 0 : 1))]->setChecked(true);
    }
    if (!advancedOption()) {
        // The phase boxes keep their design states.
        fraLogger[1]->setVisible(false);
        m_heightTwips = 2850;
    } else {
        // The saved phases are put in first, so that the branch below can clear B and C when the
        // source is not in three-phase mode. A then keeps its saved state, though the disabled
        // group stops the user from changing it.
        for (int p = 0; p < 3; ++p)
            chkPhase[size_t(p)]->setChecked(f.harmonicPhases[size_t(p)]);
        if (threePhaseMode()) {
            fraPhase->setEnabled(true);
        } else {
            fraPhase->setEnabled(false);
            if (splitPhaseSource())
                chkPhase[1]->setEnabled(false);
            chkPhase[1]->setChecked(false);
            chkPhase[2]->setChecked(false);
        }
        chkHmPhs->setVisible(true);
        chkHmPhs->setChecked(f.harmonicPhaseAngles);
        fraLogger[1]->setVisible(true);
        m_heightTwips = 5010;
    }
    // The harmonic frame has just been shown or hidden; activating the layout brings the size
    // hints used next up to date.
    layout()->activate();
    // The twip sizes are only minimums, so larger fonts or longer captions can still widen or
    // heighten the window. At 15 twips per pixel, 7000 gives 466 pixels after integer division.
    resize(std::max(sizeHint().width(), 7000 / TwipsPerPixel),
           std::max(minimumSizeHint().height(), m_heightTwips / TwipsPerPixel));
    PositionForm(this);
}

void frmLogger::cmdBrowse_Click(int index)
{
    FileDialogOptions o;
    o.title = QStringLiteral("Select Data Logging File");
    o.fileName = txtLog[size_t(index)]->text();
    o.filter = QStringLiteral("Tab Delimited Data (*.txt)|*.TXT|CSV Data (*.csv)|*.CSV|All Files (*.*)|*.*");
    o.filterIndex = 1;
    // No loop of its own: a log running goes on while the chooser is open.
    dialogs().openFileName(o, [this, index](const std::optional<QString>& path) {
        // An empty result means no file was chosen, and the name already in the box stays.
        if (path)
            txtLog[size_t(index)]->setText(*path);
    });
}

void frmLogger::cmdOk_Click()
{
    // The intervals as they stand, the focus perhaps still in one: a refused
    // box is told and nothing is stored.
    std::array<int, 2> seconds{};
    for (int k = 0; k < 2; ++k) {
        const std::optional<double> taken = TakeEntryBox(txtIntvl[size_t(k)]);
        if (!taken)
            return;
        // The cast drops any fraction, so 12.7 would become 12 seconds.
        seconds[size_t(k)] = int(*taken);
    }
    LoggerForm f;
    for (int k = 0; k < 2; ++k) {
        LoggerEntries& e = f.records[size_t(k)];
        e.fileName = txtLog[size_t(k)]->text();
        e.comment = txtComment[size_t(k)]->text();
        e.interval = seconds[size_t(k)];
        // Reading the first button of each pair is enough: not Overwrite means Append, and not
        // serial number means ASCII string.
        e.overwrite = optMode[size_t(2 * k)]->isChecked();
        e.serialStamp = optStamp[size_t(2 * k)]->isChecked();
    }
    for (int p = 0; p < 3; ++p)
        f.harmonicPhases[size_t(p)] = chkPhase[size_t(p)]->isChecked();
    f.harmonicPhaseAngles = chkHmPhs->isChecked();
    const auto missing = storeLoggerForm(f, gLogSettings, fieldSeparator());
    // storeLoggerForm can alter the file names in f. Altered names are shown before the check for
    // a missing one, so the user sees them even when the dialog stays open.
    for (int k = 0; k < 2; ++k)
        if (txtLog[size_t(k)]->text() != f.records[size_t(k)].fileName)
            txtLog[size_t(k)]->setText(f.records[size_t(k)].fileName);
    if (missing) {
        dialogs().message(QStringLiteral("Data file must be specified."), gAppTitle, MsgIcon::Information);
        return;
    }
    // Set before accept(), so that code run by the closing already finds the result.
    gDialogResult = true;
    accept();
}

void frmLogger::cmdCancel_Click()
{
    gDialogResult = false;
    reject();
}

void frmLogger::cmdHelp_Click() { ShowHelpTopic(290); }

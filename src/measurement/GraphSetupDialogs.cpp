/*
 * Lets the user choose the scale and colour of the voltage and current traces and writes the
 * choices to gWaveSettings on closing. The constructor builds and connects the widgets, then calls
 * Form_Load to fill them from the settings. Both ways of closing, done() and closeEvent(), ask
 * Form_QueryUnload first, which checks the maxima, stores everything together and can keep the
 * window open. The two derived windows share all of this.
 */
#include "GraphSetupDialogs.h"
#include "WaveSettings.h"
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <core/ui/ModalWindow.h>

WaveformGraphSetup::WaveformGraphSetup(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Waveform Graph Settings"));
    setModal(true);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const QString titles[2] = {QStringLiteral("Voltage waveform scale:"), QStringLiteral("Current waveform scale:")};
    // These texts last only until Form_Load, at the end of the constructor, replaces them with the
    // stored maxima.
    const QString designMaxima[2] = {QStringLiteral("425"), QStringLiteral("34")};
    auto* column = new QVBoxLayout;
    for (int q = 0; q < 2; ++q) {
        auto* box = new QGroupBox(titles[q], this);
        box->setObjectName(QStringLiteral("fraScaling_%1").arg(q));
        auto* group = new QButtonGroup(box);
        auto* layout = new QGridLayout(box);
        for (int j = 0; j < 2; ++j) {
            const int index = 2 * q + j;
            auto* o = new QRadioButton(j == 0 ? QStringLiteral("Auto") : QStringLiteral("Max ="), box);
            o->setObjectName(QStringLiteral("optScale_%1").arg(index));
            optScale[size_t(index)] = o;
            group->addButton(o, index);
            layout->addWidget(o, j, 0);
            // toggled also fires for the button being switched off, so only the one going on is
            // acted on.
            connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
                if (on)
                    optScale_Click(index);
            });
        }
        auto* t = new QLineEdit(designMaxima[q], box);
        t->setObjectName(QStringLiteral("txtScale_%1").arg(q));
        txtScale[size_t(q)] = t;
        // Read in the workstation's notation and shown to two decimals; a
        // text that is no number is refused, naming the box and saying how
        // to go on (the window has no other way to end than its close).
        RoundEntryBox(t, EntryRule{QStringLiteral("###0.00"), {}, titles[q].chopped(1),
                                   QStringLiteral("The maximum it held is back in the box: close the window to keep "
                                                  "it, or type a number from 0.01 to 1000 and close it.")});
        // Must follow the assignment of txtScale[q]: checking the button runs optScale_Click at
        // once, which uses that box and disables it.
        optScale[size_t(2 * q)]->setChecked(true);
        layout->addWidget(t, 1, 1);
        connect(t, &QLineEdit::returnPressed, this, [this, q] { txtScale_Enter(q); });
        column->addWidget(box);
    }
    auto* colours = new QGroupBox(QStringLiteral("&Trace Colors:"), this);
    colours->setObjectName(QStringLiteral("fraColors"));
    auto* colourGrid = new QGridLayout(colours);
    const QString names[2] = {QStringLiteral("Voltage ="), QStringLiteral("Current =")};
    for (int q = 0; q < 2; ++q) {
        auto* c = new QComboBox(colours);
        c->setObjectName(QStringLiteral("cmbColor_%1").arg(q));
        cmbColor[size_t(q)] = c;
        auto* l = new QLabel(names[q], colours);
        l->setObjectName(QStringLiteral("lblClr_%1").arg(q));
        l->setBuddy(c);
        colourGrid->addWidget(l, q, 0);
        colourGrid->addWidget(c, q, 1);
    }
    column->addWidget(colours);

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a maximum box would
    // also click Help.
    cmdHelp->setAutoDefault(false);
    connect(cmdHelp, &QPushButton::clicked, this, &WaveformGraphSetup::cmdHelp_Click);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(cmdHelp);
    helpColumn->addStretch(1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(column);
    main->addLayout(helpColumn);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last because it uses the combo boxes, radio buttons and maximum boxes created above.
    Form_Load();
}

void WaveformGraphSetup::Form_Load()
{
    const GraphScaleForm f = GraphScaleFromSettings(gWaveSettings);
    for (size_t q = 0; q < 2; ++q) {
        cmbColor[q]->addItems(WaveColourNames());
        cmbColor[q]->setCurrentIndex(f.color[q]);
        // Auto is already checked by the constructor, and checking it again emits no toggled
        // signal, so the state of the maximum box is set directly on the next line.
        optScale[2 * q + (f.fixedScale[q] ? 1 : 0)]->setChecked(true);
        txtScale[q]->setEnabled(f.fixedScale[q]);
        txtScale[q]->setText(f.maximum[q]);
    }
}

// Half the index is the quantity and an odd index is "Max =": 3 enables the current box, 2
// disables it.
void WaveformGraphSetup::optScale_Click(int index) { txtScale[size_t(index / 2)]->setEnabled(index % 2 == 1); }

// Enter brings the text within limits at once but stores nothing; that waits for the close.
void WaveformGraphSetup::txtScale_Enter(int index)
{
    QLineEdit* t = txtScale[size_t(index)];
    if (TakeEntryBox(t))
        t->setText(LimitWaveScaleText(t->text()));
}

void WaveformGraphSetup::cmdHelp_Click() { ShowHelpTopic(285); }

bool WaveformGraphSetup::Form_QueryUnload()
{
    // QDialog::closeEvent calls reject(), which comes back through done(), so one close can get
    // here twice. The second pass answers true without checking or storing again.
    if (m_unloaded)
        return true;
    // A maximum box in use is taken as it stands, the focus perhaps still
    // in it, and shows the maximum stored; a refused one keeps the window
    // open and stores nothing. One refused before shows the maximum in
    // force again, which the close keeps.
    for (QLineEdit* t : txtScale) {
        // A box disabled by Auto is not checked, yet its text is still stored below with the rest.
        if (!t->isEnabled())
            continue;
        if (!TakeEntryBoxInForce(t))
            return false;
        t->setText(LimitWaveScaleText(t->text()));
    }
    // Set only after both boxes have passed, so a refused close can be tried again in full. If the
    // second box refuses, the first may already show its limited text, but the settings are
    // unchanged.
    m_unloaded = true;
    GraphScaleForm f;
    for (size_t q = 0; q < 2; ++q) {
        f.color[q] = cmbColor[q]->currentIndex();
        // The two buttons of a quantity exclude each other, so Auto being off means "Max =" is on.
        f.fixedScale[q] = !optScale[2 * q]->isChecked();
        f.maximum[q] = txtScale[q]->text();
    }
    StoreGraphScale(f, gWaveSettings);
    return true;
}

void WaveformGraphSetup::done(int r)
{
    // Escape arrives here through reject() without a close event, so the check is needed here as
    // well as in closeEvent.
    if (!Form_QueryUnload())
        return;
    QDialog::done(r);
}

void WaveformGraphSetup::closeEvent(QCloseEvent* e)
{
    if (!Form_QueryUnload()) {
        // Ignoring the event is what keeps the window open after a refused maximum.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Only the object name sets this window apart from frmMeasGraphSetup. Both edit the same
// gWaveSettings, so choices stored by one appear in the other when it is next opened.
frmMSGraphSetup::frmMSGraphSetup(QWidget* parent) : WaveformGraphSetup(QStringLiteral("frmMSGraphSetup"), parent) {}

void frmMSGraphSetup::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmMSGraphSetup(parent), std::move(closed));
}

frmMeasGraphSetup::frmMeasGraphSetup(QWidget* parent)
    : WaveformGraphSetup(QStringLiteral("frmMeasGraphSetup"), parent)
{
}

void frmMeasGraphSetup::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmMeasGraphSetup(parent), std::move(closed));
}

/*
 * Keeps one progress window for the whole program and drives it through three free functions. A
 * caller shows it, updates it as the work goes on and hides it; hiding also resets it, so the next
 * use starts at 0. Each function gets the window from instance(), which builds it on the first
 * call.
 */
#include "frmProgress.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress* frmProgress::instance()
{
    static frmProgress* w = nullptr;  // lives until the program ends
    if (!w)
        w = new frmProgress;
    return w;
}

frmProgress::frmProgress() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progress Monitor"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);  // the labels beside it show the number
    ProgressBar1->setMinimumWidth(240);

    lblPercent = new QLabel(QStringLiteral("0"), this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest number, so the row does not shift between 9 and 100; the window's size
    // is fixed below.
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    lblPSign = new QLabel(QStringLiteral("%"), this);
    lblPSign->setObjectName(QStringLiteral("lblPSign"));

    auto* row = new QHBoxLayout;
    row->addWidget(ProgressBar1, 1);
    row->addWidget(lblPercent);
    row->addWidget(lblPSign);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    setFixedSize(sizeHint());

    Form_Load();
}

void frmProgress::Form_Load()
{
    // Above all other windows; position and size stay as they are.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void ShowProgress()
{
    frmProgress* w = frmProgress::instance();
    w->show();
    // show() leaves the painting to the event loop, which a busy caller may not reach for a while.
    w->repaint();
}

void UpdateProgress(int percent)
{
    frmProgress* w = frmProgress::instance();
    // QProgressBar ignores a value outside its range, so 120 is brought to 100 to fill the bar.
    w->ProgressBar1->setValue(qBound(0, percent, 100));
    w->lblPercent->setText(QString::number(percent));
    w->lblPercent->repaint();
}

void HideProgress()
{
    frmProgress* w = frmProgress::instance();
    w->ProgressBar1->setValue(0);
    w->lblPercent->setText(QStringLiteral("0"));
    w->hide();
}

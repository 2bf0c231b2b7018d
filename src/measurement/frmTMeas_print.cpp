/*
 * Prints the window's trace as text pages of a sample table or as the graph, whichever the print
 * box selects, holding the clear button disabled and a waiting text in the status until the
 * printer choice is answered and the job is done.
 */
#include "TracePrint.h"
#include "frmTMeas.h"
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <QAction>
#include <QComboBox>
#include <QPrinter>

void frmTMeas::PrintWaveform()
{
    QAction* clear = buttons.value(QStringLiteral("tb-clear"));
    clear->setEnabled(false);
    const QString before = statusText();
    setStatusText(QStringLiteral("Processing print request...Please stand by..."));
    // Shared with the callback's copy, so the printer still exists if the choice is answered after
    // this method has returned.
    auto printer = std::make_shared<QPrinter>();
    ChooseTracePrinter(printer, this, [this, printer, clear, before](bool chosen) {
        bool ok = false;
        if (chosen) {
            const bool dc = gOutputMode == OutputMode::Dc;
            QString error;
            if (cmbPrint->currentIndex() == 1)
                ok = PrintTextPages(*printer, TraceTablePages(st, param(), dc, gManufacturer), &error);
            else
                ok = PrintTraceGraph(*Pego1, *printer, gWaveSettings.PrintMode, &error);
            if (!ok)
                dialogs().message(error.isEmpty() ? QStringLiteral("The printer could not be started.") : error,
                                  gAppTitle, MsgIcon::Information);
        }
        clear->setEnabled(true);
        setStatusText(ok ? before : QStringLiteral("Print request failed...") + before);
    });
}

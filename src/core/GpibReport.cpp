/*
 * Turns the GPIB status variables ibsta, iberr and ibcnt into readable lines and shows them under
 * a caller's message. The text functions read these variables at the moment they are called, so
 * the report has to be made before another GPIB call changes them. ShowGpibError joins the three
 * texts and opens the box.
 */
#include "GpibReport.h"
#include "SourceState.h"
#include <platform/Dialogs.h>
#include <platform/Gpib.h>

namespace {
struct Bit {
    int mask;
    const char* name;
};
const Bit kBits[] = {
    {0x8000, "ERR"}, {0x4000, "TIMO"}, {0x2000, "END"}, {0x1000, "SRQI"}, {0x800, "RQS"},
    {0x100, "CMPL"}, {0x80, "LOK"}, {0x40, "REM"}, {0x20, "CIC"}, {0x10, "ATN"},
    {0x8, "TACS"}, {0x4, "LACS"}, {0x2, "DTAS"}, {0x1, "DCAS"},
};

QString errorLine(int code)
{
    switch (code) {
    case 0: return "iberr = EDVR <DOS Error>";
    case 1: return "iberr = ECIC <Not CIC>";
    case 2: return "iberr = ENOL <No Listener>";
    case 3: return "iberr = EADR <Address Error>";
    case 4: return "iberr = EARG <Invalid argument>";
    case 5: return "iberr = ESAC <Not Sys Ctrlr>";
    case 6: return "iberr = EABO <Op. aborted>";
    case 7: return "iberr = ENEB <No GPIB board>";
    case 10: return "iberr = EOIP <Async I/O in prg>";
    case 11: return "iberr = ECAP <No capability>";
    case 12: return "iberr = EFSO <File sys. error>";
    case 14: return "iberr = EBUS <Command error>";
    case 15: return "iberr = ESTB <Status byte lost>";
    case 16: return "iberr = ESRQ <SRQ stuck high>";
    case 20: return "iberr = ETAB <Table overflow>";
    default: return QString();
    }
}

// A number written with its sign position: a blank for 0 and above.
QString signed_(int v) { return v >= 0 ? " " + QString::number(v) : QString::number(v); }
}

QString IbstaText()
{
    // Only the low 16 bits are shown and decoded: 0x8100 gives "&H8100 < ERR CMPL>", with a blank
    // before each name.
    const int sta = gpib::ibsta & 0xFFFF;
    QString s = "\r\nibsta = &H" + QString::number(sta, 16).toUpper() + " <";
    for (const Bit& b : kBits)
        if (sta & b.mask)
            s += QString(" ") + b.name;
    return s + ">";
}

QString IberrText()
{
    // iberr tells the cause of a failure only while the ERR bit is set; without it the bare number
    // is shown.
    if (!(gpib::ibsta & gpib::ERR))
        return "\r\nNo error, iberr = " + signed_(gpib::iberr);
    const QString line = errorLine(gpib::iberr);
    // A code that errorLine does not know, such as 8, leaves the whole line out.
    return line.isEmpty() ? QString() : "\r\n" + line;
}

QString IbcntText()
{
    return "\r\nibcnt = 0x" + QString::number(gpib::ibcnt & 0xFFFF, 16).toUpper();
}

void ShowGpibError(QString& message)
{
    // The caller's own string grows, so a second call with it would carry both reports.
    message = message + IbstaText() + IberrText() + IbcntText();
    dialogs().message(message, gAppTitle, MsgIcon::Exclamation);
}

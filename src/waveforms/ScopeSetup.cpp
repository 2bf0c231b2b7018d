/*
 * Holds what differs between the oscilloscope models and runs the identity check over GPIB.
 * VerifyScope sends the text from IdentityQuery, reads one reply line and looks for IdentityMark
 * in it, showing NotFoundText when it is absent. The address functions are plain comparisons
 * without bus traffic, and no state of the check is stored here.
 */
#include "ScopeSetup.h"
#include <core/GpibReport.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>

namespace scope {

Model ModelFromSetting(int value)
{
    // The cast relies on the enumerators running from 0 to 4 without a gap. A further model needs
    // this bound raised, or its stored value would load as None.
    return value >= 0 && value <= 4 ? Model(value) : Model::None;
}

int SettingOf(Model m) { return int(m); }

QString ModelCaption(Model m)
{
    switch (m) {
    case Model::TekTds: return QStringLiteral("TEK TDS Series");
    case Model::Hp54600: return QStringLiteral("HP 54600 Series");
    case Model::LeCroy9400: return QStringLiteral("LeCroy 9400A");
    case Model::Scpi: return QStringLiteral("SCPI Compatible");
    case Model::None: return QStringLiteral("No Scope");
    }
    return {};
}

QString IdentityQuery(Model m) { return m == Model::LeCroy9400 ? QStringLiteral("ID?") : QStringLiteral("*IDN?"); }

QString IdentityMark(Model m)
{
    switch (m) {
    case Model::TekTds: return QStringLiteral("TEK3");
    case Model::Hp54600: return QStringLiteral("5460");
    case Model::LeCroy9400: return QStringLiteral("LECROY 9400");
    default: return {};
    }
}

QString NotFoundText(Model m)
{
    switch (m) {
    case Model::TekTds: return QStringLiteral("Unable to Find Tek TDS300 Series at IEEE Address ");
    case Model::Hp54600: return QStringLiteral("Unable to Find HP54600 Series at IEEE Address ");
    case Model::LeCroy9400: return QStringLiteral("Unable to Find LeCroy 9400A at IEEE Address ");
    default: return {};
    }
}

bool AddressTakenBySource(int address, bool sourceOnGpib, int sourceAddress)
{
    return sourceOnGpib && address == sourceAddress;
}

QString AddressTakenText()
{
    return QStringLiteral("Selected IEEE address already in use by AC Source! Please specify different address value.");
}

bool UploadAvailable(Model m, int scopeAddress, int sourceAddress)
{
    // Compares with the source's address whatever link the source is on, unlike
    // AddressTakenBySource, which lets an equal address pass when the source is not on GPIB.
    return m == Model::Hp54600 && scopeAddress != sourceAddress && scopeAddress > 0;
}

bool VerifyScope(Model m, int board, int address)
{
    const auto addr = gpib::Addr4882_t(address);
    gpib::SendIFC(board);
    gpib::Send(board, addr, IdentityQuery(m).toLatin1(), gpib::NLend);
    // ibsta holds the status of the latest GPIB call, so it must be tested before the next call
    // overwrites it.
    if (gpib::ibsta & gpib::ERR) {
        QString msg = QStringLiteral("Error Sending Identity Command to Oscilloscope!");
        ShowGpibError(msg);
        return false;
    }
    QByteArray buffer(255, ' ');
    ui::ShowBusyPointer();
    gpib::Receive(board, addr, buffer, gpib::STOPend);
    // The pointer is restored before the status test, so that the error return below does not
    // leave it busy.
    ui::ShowNormalPointer();
    if (gpib::ibsta & gpib::ERR) {
        QString msg = QStringLiteral("Error Getting Identity from Oscilloscope! ");
        ShowGpibError(msg);
        return false;
    }
    const int lf = int(buffer.indexOf('\n'));
    if (lf < 0) {
        dialogs().message(QStringLiteral("The oscilloscope's identity reply has no line end."), gAppTitle,
                          MsgIcon::Information);
        return false;
    }
    const QString reply = QString::fromLatin1(buffer.left(lf));
    const QString found = "Found : " + reply + " at IEEE Address " + QString::number(address);
    switch (m) {
    case Model::TekTds:
    case Model::Hp54600:
    case Model::LeCroy9400:
        if (!reply.contains(IdentityMark(m))) {
            dialogs().message(NotFoundText(m) + QString::number(address), gAppTitle, MsgIcon::Exclamation);
            return false;
        }
        dialogs().message(found, gAppTitle, MsgIcon::Information);
        return true;
    case Model::Scpi:
        dialogs().message(found, gAppTitle, MsgIcon::Information);
        return true;
    // None gets here after the same exchange as the others, so a bus error or a reply without a
    // line end has already returned false.
    case Model::None:
        return true;
    }
    return true;
}

}  // namespace scope

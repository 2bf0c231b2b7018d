/*
 * Fetches one oscilloscope trace over GPIB and converts it into gWaveData. ReadDsoWaveform frames
 * the work with the progress window and the exception handlers, while transfer sends the query,
 * receives the reply, has CheckDsoBlock judge it and then runs ConvertDsoBlock over the 16 blocks.
 * The first write to gWaveData comes after the last check that can refuse the reply, which is what
 * keeps the previous trace intact on a refusal.
 */
#include "ScopeRead.h"
#include "GpibReport.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include "UiHooks.h"
#include "ui/frmProgress.h"
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The first bytes of a reply as readable text, for messages.
QString visible(const QByteArray& bytes)
{
    // The cast to uchar keeps bytes from 0x80 up from turning negative where char is signed. A
    // line feed comes out as "\x0A".
    QString out;
    for (char ch : bytes) {
        const uchar c = uchar(ch);
        if (c >= 0x20 && c < 0x7F)
            out += QChar(c);
        else
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

void refuse(const QString& text)
{
    ui::ShowNormalPointer();
    dialogs().message(text, gAppTitle, MsgIcon::Exclamation);
}

void trapped(const QString& description)
{
    dialogs().message(QStringLiteral("Trapped error ") + description + QStringLiteral(" while performing scope transfer."),
                      gAppTitle, MsgIcon::Critical);
}

bool transfer()
{
    QByteArray cmd("WAVE:DATA?");
    gpib::Send(gGpibBoard, gpib::Addr4882_t(gScopeAddress), cmd, gpib::NLend);
    // ibsta is overwritten by each driver call, so it must be read before the next one.
    if (gpib::ibsta & gpib::ERR) {
        ui::ShowNormalPointer();
        QString msg = QStringLiteral("Error requesting DSO waveform data. Operation aborted.");
        ShowGpibError(msg);
        return false;
    }

    // Receive fills memory that must already exist, so the buffer gets its full size first.
    QByteArray reply(dso::ReplyBuffer, ' ');
    gpib::Receive(gGpibBoard, gpib::Addr4882_t(gScopeAddress), reply, gpib::STOPend);
    if (gpib::ibsta & gpib::ERR) {
        ui::ShowNormalPointer();
        QString msg = QStringLiteral("Error getting waveform data from DSO. ");
        ShowGpibError(msg);
        return false;
    }

    // The buffer starts out full of blanks, so the driver's count in ibcntl, not the buffer's
    // size, tells how much arrived.
    const QString problem = CheckDsoBlock(reply, qint64(gpib::ibcntl));
    if (!problem.isEmpty()) {
        refuse(problem);
        return false;
    }

    const auto* data = reinterpret_cast<const quint8*>(reply.constData()) + dso::HeaderBytes;
    const int blocks = dso::Samples / dso::BlockSamples;
    for (int b = 0; b < blocks; ++b) {
        ConvertDsoBlock(data + b * dso::BlockSamples, gWaveData.data() + b * dso::BlockPoints);
        // Runs from 6 to 96 over the 16 blocks.
        UpdateProgress(6 * (b + 1));
    }
    return true;
}

}  // namespace

QString CheckDsoBlock(const QByteArray& reply, qint64 received)
{
    // Keeps a negative or oversized count from reaching beyond the buffer.
    const qint64 n = std::clamp<qint64>(received, 0, reply.size());
    const QByteArray got = reply.left(int(n));
    const QString aborted = QStringLiteral(" Operation aborted.");

    // The size is tested first so that the indexing here and in the loop stays within the bytes
    // received.
    bool header = got.size() >= dso::HeaderBytes && got[0] == '#' && got[1] == '8';
    for (int i = 2; header && i < dso::HeaderBytes; ++i)
        header = got[i] >= '0' && got[i] <= '9';
    if (!header) {
        if (got.isEmpty())
            return QStringLiteral("The DSO sent an empty reply instead of its waveform data.") + aborted;
        return QStringLiteral("The DSO reply is not a waveform data block: it begins with \"%1\" "
                              "instead of \"#8\" and eight length digits.")
                   .arg(visible(got.left(dso::HeaderBytes)))
            + aborted;
    }
    const qint64 declared = got.mid(2, 8).toLongLong();
    if (declared != dso::Samples)
        return QStringLiteral("The DSO waveform block holds %1 data bytes; %2 are needed for a waveform.")
                   .arg(declared)
                   .arg(dso::Samples)
            + aborted;
    // Only a shortfall is refused; extra bytes after the samples, such as a line end, are ignored.
    const qint64 data = n - dso::HeaderBytes;
    if (data < dso::Samples)
        return QStringLiteral("The DSO waveform block is incomplete: %1 of %2 data bytes were received.")
                   .arg(data)
                   .arg(dso::Samples)
            + aborted;
    return QString();
}

// For samples 128 and 130, point 1 has q = 500, j = 1 and k = 244, so h = 2080 and p = 2048. The
// value is 2080 + 32 * 244 / 256 = 2110.5, rounded down to 2110, and the point is 2110 / 2048 - 1,
// about 0.030. The last point, m = 63, reads sample 123.
void ConvertDsoBlock(const quint8* samples, float* points)
{
    for (int m = 0; m < dso::BlockPoints; ++m) {
        const int q = 500 * m;
        const int j = q / 256;
        const int k = q % 256;
        const int h = 16 * samples[j];
        int value = h;
        // Within a block k is 0 only at m = 0, where j is 0 too, so samples[j - 1] never reaches
        // before the block.
        if (k > 0) {
            const int p = 16 * samples[j - 1];
            // Rounded down, also for a falling slope.
            value = int(std::floor(h + double(h - p) * k / 256.0));
        }
        // Going on along a steep slope can leave the range: from 0 to 255, h is already 4080 and
        // the added part can exceed 15.
        const int v = std::clamp(value, 0, 4095);
        points[m] = float(v / 2048.0 - 1.0);
    }
}

bool ReadDsoWaveform()
{
    bool ok = false;
    try {
        ShowProgress();
        // ok stays false when transfer throws, and HideProgress still runs because both handlers
        // fall through to it.
        ok = transfer();
    } catch (const RuntimeError& e) {
        trapped(e.description);
    } catch (const std::exception& e) {
        trapped(QString::fromLocal8Bit(e.what()));
    }
    HideProgress();
    return ok;
}

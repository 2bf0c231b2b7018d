/*
 * Redirects a printer's PDF output into an in-memory file and copies it to the real target only
 * when the document is complete. The constructor swaps the printer's output name, finish() checks
 * and copies the pages, and the destructor puts the name back and releases the memory. An empty
 * m_target marks a print on paper, for which each step does nothing.
 */
#include "PdfFileGuard.h"
#include "WholeFile.h"
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <cerrno>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

PdfFileGuard::PdfFileGuard(QPrinter& printer) : m_printer(printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    m_target = printer.outputFileName();
#ifdef Q_OS_LINUX
    m_memory = ::memfd_create("torvimo-pdf", MFD_CLOEXEC);
    if (m_memory >= 0) {
        m_memoryName = QStringLiteral("/proc/self/fd/%1").arg(m_memory);
        // The printer opens the memory by this name, so without /proc it is given up and the
        // printer writes to the target itself.
        if (QFileInfo::exists(m_memoryName)) {
            printer.setOutputFileName(m_memoryName);
            return;
        }
        ::close(m_memory);
        m_memory = -1;
        m_memoryName.clear();
    }
#endif
}

PdfFileGuard::~PdfFileGuard()
{
    // QPrinter does not take a new output name while it is printing.
    if (!m_target.isEmpty() && !m_memoryName.isEmpty() && m_printer.printerState() != QPrinter::Active)
        m_printer.setOutputFileName(m_target);
#ifdef Q_OS_LINUX
    if (m_memory >= 0)
        ::close(m_memory);
#endif
}

std::optional<QString> PdfFileGuard::finish(bool painterEnded)
{
    // A second call reports nothing and writes nothing.
    if (m_target.isEmpty() || m_finished)
        return std::nullopt;
    m_finished = true;
    if (!painterEnded)
        return FileNotWrittenMessage(m_target, QStringLiteral("the printer did not finish the document"));
    // Without memory to make the pages in, the printer wrote the file
    // itself; a file it left cut short has no end mark.
    const QString made = m_memoryName.isEmpty() ? m_target : m_memoryName;
    QFile f(made);
    if (!f.open(QIODevice::ReadOnly))
        return FileNotWrittenMessage(m_target, f.errorString());
    const QByteArray bytes = f.readAll();
    // A whole PDF ends with its end mark.
    if (!bytes.trimmed().endsWith("%%EOF"))
        return FileNotWrittenMessage(m_target, QStringLiteral("the printer did not finish the document"));
    // The printer has already written the target, so there is nothing to copy.
    if (m_memoryName.isEmpty())
        return std::nullopt;
    if (const auto why = WriteWholeFile(m_target, bytes))
        return FileNotWrittenMessage(m_target, *why);
    return std::nullopt;
}

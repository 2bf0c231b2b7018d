#pragma once
#include <QString>
#include <optional>

class QPrinter;

// A print to a PDF file is written whole, or the file that stood there is
// left as it was. While the guard lives, a printer that writes a PDF file
// makes its pages in memory; finish() then writes them to the file in one
// piece (through WriteWholeFile). A printer that prints on paper passes
// through untouched.
//
// Made before the painter begins on the printer; finish() after the painter
// has ended.
class PdfFileGuard {
public:
    explicit PdfFileGuard(QPrinter& printer);
    ~PdfFileGuard();
    PdfFileGuard(const PdfFileGuard&) = delete;
    PdfFileGuard& operator=(const PdfFileGuard&) = delete;

    // Whether the printer writes a PDF file.
    bool toFile() const { return !m_target.isEmpty(); }
    // The file the pages go to (empty on paper).
    QString fileName() const { return m_target; }

    // Writes the pages to the file once every page is made (painterEnded:
    // what QPainter::end returned). The message naming the file and the
    // reason when the pages could not be made or written; nothing on paper
    // or on success. A print that is cancelled or fails on the way does not
    // call it: the file is then left as it was.
    std::optional<QString> finish(bool painterEnded);

private:
    QPrinter& m_printer;
    QString m_target;
    int m_memory = -1;        // the in-memory file the pages go to
    QString m_memoryName;     // its name as the printer opens it
    bool m_finished = false;
};

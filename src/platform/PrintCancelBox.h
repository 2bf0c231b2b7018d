#pragma once
#include <QString>
#include <memory>

class QProgressDialog;

// The box with a Cancel button that a print job shows while its pages go to
// the printer ("Printing ... - Click Cancel to quit"). It appears only in a
// widget application and only when the job takes more than a second.
class PrintCancelBox {
public:
    // pages: the job's page count, 0 when not known beforehand.
    PrintCancelBox(const QString& text, const QString& title, int pages);
    ~PrintCancelBox();
    PrintCancelBox(const PrintCancelBox&) = delete;
    PrintCancelBox& operator=(const PrintCancelBox&) = delete;

    // Called before page (1-based) is printed; false once the operator
    // cancelled the job.
    bool pageStarts(int page);

    // The text of the most recent job's box (shown or not).
    static QString lastText();

private:
    std::unique_ptr<QProgressDialog> m_box;
};

/*
 * Keeps the text of the latest print job and, when a QApplication exists, drives a progress dialog
 * page by page; without one each page is simply let through.
 */
#include "PrintCancelBox.h"
#include <QApplication>
#include <QProgressDialog>

namespace {
QString& lastBoxText()
{
    static QString text;
    return text;
}
}  // namespace

PrintCancelBox::PrintCancelBox(const QString& text, const QString& title, int pages)
{
    lastBoxText() = text;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Without a known page count the box shows a busy bar.
    m_box = std::make_unique<QProgressDialog>(text, QStringLiteral("Cancel"), 0, qMax(0, pages));
    m_box->setWindowTitle(title);
    m_box->setMinimumDuration(1000);
}

PrintCancelBox::~PrintCancelBox() = default;

bool PrintCancelBox::pageStarts(int page)
{
    if (!m_box)
        return true;
    // The bar counts finished pages: page 3 of 10 sets 2, while a maximum of 0 stays busy.
    m_box->setValue(m_box->maximum() > 0 ? qBound(0, page - 1, m_box->maximum()) : 0);
    return !m_box->wasCanceled();
}

QString PrintCancelBox::lastText() { return lastBoxText(); }

#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The program's word processor: fills report templates in the Office Open
// XML word-processing format (.docx, also .dotx templates) and saves the
// result as a new document. Every report writer of the program goes through
// this class.
//
// - openTemplate() reads the template into memory; the template file is
//   never written. The saved document is an ordinary document (a .dotx
//   template is saved as a .docx).
// - Bookmarks are those of the document body, named without regard to
//   letter case ("bk102" finds "Bk102"). Writing text or a picture at a
//   bookmark replaces what the bookmark held (as typing over a selected
//   bookmark does); the bookmark then encloses the new content. Each call
//   says whether the bookmark was found, so a caller can tell a complete
//   report from an incomplete one.
// - Text: a TAB becomes a tab, CR LF (or a lone CR or LF) a line break. The
//   new text takes the character format of the text it replaces, else of the
//   text before the bookmark.
// - The page header and footer are those of the first page (the first-page
//   header when the first section has a different first page); a template
//   without them gets them.
class WordDocument {
public:
    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // Opens a template as a new document. False and a message when the file
    // is missing, unreadable or not a word-processing document.
    bool openTemplate(const QString& path, QString* error = nullptr);
    // Opens an empty document (one empty paragraph, no bookmarks), for a
    // report whose template is missing.
    bool openBlank(QString* error = nullptr);
    bool isOpen() const;

    // A paragraph of text at the end of the body.
    void appendParagraph(const QString& text);

    // The body's bookmark names, in document order.
    QStringList bookmarkNames() const;
    bool hasBookmark(const QString& name) const;

    // Replaces the bookmark's content with the text; false when the document
    // has no such bookmark (nothing changes then).
    bool setBookmarkText(const QString& bookmark, const QString& text);

    // Puts a PNG picture in line with the text at the bookmark (replacing its
    // content), shown at the given size in millimetres. False when the
    // bookmark is missing or the data is not a PNG picture (error says which).
    bool insertPicture(const QString& bookmark, const QByteArray& png, const QSizeF& sizeMm,
                       QString* error = nullptr);

    // Two lines at the start of the page header (two paragraphs).
    void addHeaderLines(const QString& line1, const QString& line2);
    // At the start of the page footer: "Printed:", TAB, the date as
    // mm-dd-yyyy, a blank, the time as hh:mm:ss (24-hour), TAB, and with
    // FooterPages::Numbered the page number field, " of " and the
    // number-of-pages field.
    enum class FooterPages { Numbered, None };
    void addPrintedFooter(const QDateTime& printed, FooterPages pages = FooterPages::Numbered);

    // Writes the document under a new name, whole or not at all. False and a
    // message when it cannot be written (for example a missing folder).
    bool saveAs(const QString& path, QString* error = nullptr);

    // The document as it would be saved (the bytes saveAs writes).
    std::optional<QByteArray> toBytes(QString* error = nullptr);

private:
    // Reads the package the reader holds; path names it in a message.
    bool openPackage(const QString& path, QString* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

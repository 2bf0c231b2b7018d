#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Comma-separated record files in the classic BASIC "Write #" / "Input #"
// layout:   "text",12.5,-3,#TRUE#<CR><LF>
// Numbers always use "." as decimal point, whatever the workstation's locale.

class RecordWriter {
public:
    // Text in double quotes. A double quote inside the text is written
    // doubled ("") so that the reader gives it back unchanged.
    void add(const QString& text);
    void add(const char* text) { add(QString::fromUtf8(text)); }
    // Numbers without quotes or leading blank, shortest form that reads back
    // as the same value: 0.5, -3, 1.5E-07. Infinity and not-a-number are
    // written as 0.
    void add(double value);
    void add(float value);
    // A single in the general form of the data files (numtext::generalText):
    // at most seven significant digits, 0.25, 1.5E-05, 1.234568E+07.
    void addGeneral(float value);
    void add(int value);
    void add(qint64 value);
    // #TRUE# or #FALSE#.
    void add(bool value);
    // A date literal: #yyyy-mm-dd hh:mm:ss#, the time left out at midnight.
    void add(const QDateTime& value);
    // An empty field: a value that was not measured (nextNumberOrEmpty
    // gives it back as none).
    void addEmpty();
    // Ends the record with CR LF.
    void endRecord();

    // The text so far (an unfinished record is not yet ended).
    const QString& text() const { return m_text; }
    // Writes the text as UTF-8, ending an unfinished record first; the file
    // is replaced as a whole or not at all. On failure the reason goes to
    // *error.
    bool save(const QString& path, QString* error = nullptr);

private:
    void separate();
    QString m_text;
    bool m_inRecord = false;
};

class RecordReader {
public:
    RecordReader() = default;
    // Reads from text (the whole file).
    explicit RecordReader(const QString& text);
    // Reads the whole file (UTF-8 when valid, otherwise Latin-1); false and
    // error() when it cannot be read.
    bool open(const QString& path);

    // The next field as text: leading blanks skipped; a quoted field runs to
    // its closing quote (line ends inside are part of it, "" is one quote);
    // an unquoted field runs to the next comma or line end and is trimmed.
    // False with "Input past end of file" when no field is left.
    bool next(QString& field);
    // The next field as a number ("." decimal point, optional sign and
    // exponent: 12, -.5, 1.5E-05, 1.5e-5). False with "Type mismatch" when
    // the field is no number (an empty field included) and "Overflow" when it
    // is too large; the field is consumed either way.
    bool nextNumber(double& value);
    // The same, but an empty unquoted field (a value that was not measured)
    // reads as none instead of failing; so does an empty line, the last
    // ones of the text too.
    bool nextNumberOrEmpty(std::optional<double>& value);
    // A number rounded to a whole number (halves to even); "Overflow" outside
    // the int range.
    bool nextInt(int& value);
    // #TRUE# / #FALSE#, or a number (not 0 is true).
    bool nextBool(bool& value);

    // True when nothing but blanks and line ends is left.
    bool atEnd() const;
    // The message of the last failure, with the line and field it concerns;
    // empty while every read succeeded.
    QString error() const { return m_error; }
    // Line (1-based) and field within the record (1-based) of the field read
    // last.
    int line() const { return m_fieldLine; }
    int field() const { return m_fieldNo; }
    // The text of the field read last, as the file spells it (without the
    // quotes of a quoted field); empty when no field was left.
    QString lastField() const { return m_lastField; }

private:
    bool fail(const QString& what, const QString& detail = QString());
    bool take(QString& field, bool& quoted);
    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;        // line at m_pos
    int m_nextField = 1;   // number of the next field within its record
    int m_fieldLine = 0;
    int m_fieldNo = 0;
    QString m_error;
    QString m_lastField;
    bool m_afterComma = false;  // the last field ended at a comma: one more follows
};

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>

struct zip;
struct zip_source;

// Reading a zip archive held in memory (the file is read once and closed, so
// the file itself is never changed).
class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // False and a message when the file cannot be read or is not a zip
    // archive, or when one of its entries cannot be read back whole (a
    // damaged entry is found on opening, not when it is first used).
    bool openFile(const QString& path, QString* error = nullptr);
    bool openData(const QByteArray& data, QString* error = nullptr);
    bool isOpen() const { return m_zip != nullptr; }

    // Entry names in archive order.
    QStringList names() const;
    int indexOf(const QString& name) const;
    // The uncompressed bytes of an entry; nullopt when it is missing or damaged.
    std::optional<QByteArray> read(const QString& name) const;
    std::optional<QByteArray> read(int index) const;

private:
    friend class ZipWriter;
    void close();
    QByteArray m_data;
    zip* m_zip = nullptr;
};

// Building a zip archive in memory.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds data under a name; compressed with deflate unless stored.
    bool add(const QString& name, const QByteArray& data, bool store = false);
    // Copies an entry of an open reader as it is (no recompression). The
    // reader must stay open until finish().
    bool copy(const ZipReader& from, int index);
    // The archive's bytes; nullopt and a message on failure. The writer is
    // spent afterwards.
    std::optional<QByteArray> finish(QString* error = nullptr);

private:
    zip_source* m_out = nullptr;
    zip* m_zip = nullptr;
    std::list<QByteArray> m_keep;  // buffers libzip reads at finish()
    QString m_error;
};

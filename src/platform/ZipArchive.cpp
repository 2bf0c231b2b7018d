/*
 * Reads and builds zip archives in memory with libzip. The reader keeps the archive's bytes and
 * tries out the entries on opening, so damage shows up before anything is used. The writer gathers
 * new data and entries taken from a reader, but libzip fetches their bytes only when finish()
 * closes the archive. The sources must therefore outlive the add and copy calls, and much of the
 * code here is about who owns a source or buffer at each step.
 */
#include "ZipArchive.h"
#include <QFile>
#include <zip.h>
#include <limits>

namespace {
QString zipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}
}

ZipReader::~ZipReader() { close(); }

// zip_discard() frees the handle without writing anything. The null pointer afterwards makes a
// second call harmless and isOpen() false.
void ZipReader::close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
}

bool ZipReader::openFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return openData(f.readAll(), error);
}

bool ZipReader::openData(const QByteArray& data, QString* error)
{
    // The open archive reads straight from m_data, so it must be closed before the bytes are
    // replaced.
    close();
    m_data = data;
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer; it is not copied either, which is why it has to
    // be a member and not the caller's array.
    zip_source_t* src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &ze);
    // The consistency check compares every entry's own header with the
    // archive's directory; the reads below check its data.
    if (src) {
        m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
        // An opened archive owns its source; after a failed open the source is still ours to free.
        if (!m_zip)
            zip_source_free(src);
    }
    if (!m_zip && error)
        *error = QStringLiteral("Not a valid document archive (%1).").arg(zipErrorText(&ze));
    zip_error_fini(&ze);
    if (!m_zip)
        return false;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        if (!read(int(i))) {
            // The message needs the entry's name from the open archive, so it is built before
            // close().
            if (error)
                *error = QStringLiteral("The document archive is damaged: its entry %1 cannot be read.")
                             .arg(QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
            close();
            return false;
        }
    }
    return true;
}

QStringList ZipReader::names() const
{
    QStringList out;
    if (!m_zip)
        return out;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        out << QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return out;
}

int ZipReader::indexOf(const QString& name) const
{
    if (!m_zip)
        return -1;
    return int(zip_name_locate(m_zip, name.toUtf8().constData(), 0));
}

std::optional<QByteArray> ZipReader::read(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return std::nullopt;
    return read(i);
}

// Returns the whole entry or nothing. Sizes above half the int range (1073741823 bytes) are
// refused before memory is allocated.
std::optional<QByteArray> ZipReader::read(int index) const
{
    if (!m_zip || index < 0)
        return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > zip_uint64_t(std::numeric_limits<int>::max() / 2))
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f)
        return std::nullopt;
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    // An empty entry is valid and gives an empty array, not nullopt. For others a failed read
    // returns -1 and a short one too few bytes, and both fail the comparison below.
    const zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
    zip_fclose(f);
    if (got != zip_int64_t(st.size))
        return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------

ZipWriter::ZipWriter()
{
    zip_error_t ze;
    zip_error_init(&ze);
    m_out = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (m_out) {
        // A second reference, because closing or discarding the archive releases the one it holds,
        // while finish() still has to read the packed bytes. If the open fails, one reference is
        // freed here and the other in the destructor.
        zip_source_keep(m_out);
        m_zip = zip_open_from_source(m_out, ZIP_TRUNCATE, &ze);
        if (!m_zip) {
            m_error = zipErrorText(&ze);
            zip_source_free(m_out);
        }
    } else {
        m_error = zipErrorText(&ze);
    }
    zip_error_fini(&ze);
}

ZipWriter::~ZipWriter()
{
    // The handle is still set only when finish() was not reached; the archive is then dropped
    // unwritten before our own reference to the buffer is released.
    if (m_zip)
        zip_discard(m_zip);
    if (m_out)
        zip_source_free(m_out);
}

bool ZipWriter::add(const QString& name, const QByteArray& data, bool store)
{
    if (!m_zip)
        return false;
    // libzip reads the data at zip_close(), so a copy is held until then. The copy shares its
    // bytes with the caller's array, and a later change there detaches from it.
    m_keep.push_back(data);
    const QByteArray& kept = m_keep.back();
    zip_source_t* s = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!s) {
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return false;
    }
    // A name already present is replaced, so the last add or copy under a name wins. Once added,
    // the source belongs to the archive; only on failure must it be freed here.
    const zip_int64_t idx = zip_file_add(m_zip, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(s);
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return false;
    }
    zip_set_file_compression(m_zip, zip_uint64_t(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    return true;
}

bool ZipWriter::copy(const ZipReader& from, int index)
{
    if (!m_zip || !from.m_zip || index < 0)
        return false;
    const char* name = zip_get_name(from.m_zip, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    // Start 0 and length -1 take the whole entry. The source refers to the reader's archive and
    // does not hold the bytes itself.
    zip_source_t* s = zip_source_zip(m_zip, from.m_zip, zip_uint64_t(index), 0, 0, -1);
    if (!s || !name) {
        if (s)
            zip_source_free(s);
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return false;
    }
    if (zip_file_add(m_zip, name, s, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(s);
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return false;
    }
    return true;
}

std::optional<QByteArray> ZipWriter::finish(QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("The document could not be packed (%1).").arg(text);
        return std::nullopt;
    };
    if (!m_zip)
        return fail(m_error);
    // The packing happens here, so errors in the sources added earlier surface now. Success frees
    // the handle, so it is only set to null; failure leaves it alive, so its error text is read
    // first and then it is discarded.
    if (zip_close(m_zip) != 0) {
        const QString text = QString::fromLocal8Bit(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        return fail(text);
    }
    m_zip = nullptr;
    QByteArray out;
    if (zip_source_open(m_out) != 0)
        return fail(QStringLiteral("cannot read the packed data"));
    // The size is found by seeking to the end and asking for the position; the second seek goes
    // back to the start for the read.
    zip_source_seek(m_out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(m_out);
    zip_source_seek(m_out, 0, SEEK_SET);
    if (size > 0) {
        out.resize(qsizetype(size));
        if (zip_source_read(m_out, out.data(), zip_uint64_t(size)) != size) {
            zip_source_close(m_out);
            return fail(QStringLiteral("cannot read the packed data"));
        }
    }
    zip_source_close(m_out);
    m_keep.clear();
    return out;
}

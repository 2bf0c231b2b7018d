#pragma once
#include <QByteArray>
#include <QList>

// The test side's handle on the fake GPIB library: loads the library file
// the program's GPIB layer then loads too (TORVIMO_GPIB_LIBRARY is pointed
// at it) and attaches one device; the destructor detaches it and unloads.
class FakeGpibLibrary {
public:
    // Gets the bytes sent to the device (fakegpib_write_fn).
    using WriteFn = void (*)(void* ctx, const char* data, long len, int end);

    // resetFirst resets the library (devices, replies, log, switches) before
    // the device is attached; who names the owner in the load assertion.
    FakeGpibLibrary(int address, WriteFn onWrite, void* ctx, bool resetFirst, const char* who);
    ~FakeGpibLibrary();
    FakeGpibLibrary(const FakeGpibLibrary&) = delete;
    FakeGpibLibrary& operator=(const FakeGpibLibrary&) = delete;

    static const char* path();
    bool isLoaded() const { return m_handle != nullptr; }
    void* symbol(const char* name) const;
    // A library entry point; null when the library or the name is missing.
    template <typename T>
    T fn(const char* name) const
    {
        return reinterpret_cast<T>(symbol(name));
    }

    // Adds the bytes of one send to buffer and takes out the whole lines:
    // a line ends at LF, or at the END of a send without LF.
    static QList<QByteArray> takeLines(QByteArray& buffer, const QByteArray& bytes, bool end);

private:
    int m_address;
    void* m_handle = nullptr;
};

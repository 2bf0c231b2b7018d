/*
 * Loads the fake library, attaches one device with its write callback, and cuts the sent bytes
 * into lines. Entry points are looked up by name, and a missing one is skipped.
 */
#include "FakeGpibLibrary.h"
#include <QtGlobal>
#include <dlfcn.h>

#ifndef TORVIMO_FAKE_GPIB_PATH
#error "TORVIMO_FAKE_GPIB_PATH must name the fake GPIB library"
#endif

FakeGpibLibrary::FakeGpibLibrary(int address, WriteFn onWrite, void* ctx, bool resetFirst,
                                 const char* who)
    : m_address(address)
{
    qputenv("TORVIMO_GPIB_LIBRARY", QByteArray(TORVIMO_FAKE_GPIB_PATH));
    // Never unmapped, even after the last dlclose: the leak checker of a
    // sanitizer build walks stacks into the library at exit, after every
    // handle on it is closed.
    m_handle = dlopen(TORVIMO_FAKE_GPIB_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Q_ASSERT_X(m_handle, who, dlerror());
    Q_UNUSED(who);
    // The reset drops devices too, so after the attach it would remove this one.
    if (resetFirst) {
        if (auto reset = fn<void (*)()>("fakegpib_reset"))
            reset();
    }
    if (auto attach = fn<void (*)(int, WriteFn, void*)>("fakegpib_attach"))
        attach(m_address, onWrite, ctx);
}

FakeGpibLibrary::~FakeGpibLibrary()
{
    if (!m_handle)
        return;
    // The library stays mapped after dlclose, so without this it would keep a callback whose
    // context is gone.
    if (auto detach = fn<void (*)(int)>("fakegpib_detach"))
        detach(m_address);
    dlclose(m_handle);
}

const char* FakeGpibLibrary::path() { return TORVIMO_FAKE_GPIB_PATH; }

void* FakeGpibLibrary::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

QList<QByteArray> FakeGpibLibrary::takeLines(QByteArray& buffer, const QByteArray& bytes, bool end)
{
    buffer += bytes;
    QList<QByteArray> lines;
    int lf;
    // With "AB" held, "C\nD" gives the line "ABC" and leaves "D", which becomes a line only at
    // END.
    while ((lf = buffer.indexOf('\n')) >= 0) {
        lines << buffer.left(lf);
        buffer.remove(0, lf + 1);
    }
    if (end && !buffer.isEmpty()) {
        lines << buffer;
        buffer.clear();
    }
    return lines;
}

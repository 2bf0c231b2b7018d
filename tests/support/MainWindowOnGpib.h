#pragma once
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/MemorySettingsStore.h>
#include <memory>

// The program linked to the emulated source on GPIB address 5: the fake bus
// that carries its lines and the settings that choose it. The program reads
// the settings as it starts.
inline std::unique_ptr<FakeGpibBus> LinkOnGpib(EmulatedSource& src, MemorySettingsStore& store)
{
    auto bus = std::make_unique<FakeGpibBus>(src, 5);
    gpib::resetDriver();
    store.set("Interface", "Bus", "2");
    store.set("Interface", "ACSourceAddress", "5");
    return bus;
}

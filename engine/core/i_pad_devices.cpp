#include "engine/core/i_pad_devices.h"

#include <atomic>

namespace {
std::atomic<IPadDevices*> g_devices{nullptr};
}

void SetPadDevices(IPadDevices* devices) { g_devices.store(devices, std::memory_order_release); }

IPadDevices* GetPadDevices() { return g_devices.load(std::memory_order_acquire); }

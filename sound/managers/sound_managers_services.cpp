/*
 * Holds the service callbacks in one file-local slot, which installing sets and the getter reads
 * on every call.
 */
#include "sound/managers/sound_managers_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<SoundManagersServices> g_services;
}  // namespace

const SoundManagersServices& GetSoundManagersServices() { return g_services.Get(); }

void InstallSoundManagersServices(const SoundManagersServices* services) { g_services.Install(services); }

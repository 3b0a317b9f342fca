#pragma once
// The additional-content query the sound tests install: an item counts as
// registered while it is in RegisteredItems().

#include <cstdint>
#include <set>

#include "sound/managers/sound_managers_services.h"
#include "tests/support/scoped_services.h"

inline std::set<uint32_t>& RegisteredItems() {
  static std::set<uint32_t> items;
  return items;
}

using ScopedSoundServices = ScopedServices<&GetSoundManagersServices, &InstallSoundManagersServices>;

// Empties the set and has `services` answer from it.
inline void InstallRegisteredItemsQuery(SoundManagersServices& services) {
  RegisteredItems().clear();
  services.isItemRegistered = [](uint32_t item) { return RegisteredItems().count(item) != 0; };
}

#pragma once
// Whether an additional-content item is registered. The sound managers ask
// it for the music pieces, sound banks and voice packs that additional
// content brings; the registry that knows the answer sits above this
// library and answers through the SoundManagersServices member
// `isItemRegistered` (sound_managers_services.h). Before it starts, and
// after it shuts down, no item counts as registered.

#include <cstdint>

using DlcItemQuery = bool (*)(uint32_t item);

// False without a query.
bool IsDlcItemRegistered(uint32_t item);

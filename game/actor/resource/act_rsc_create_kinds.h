#pragma once
// Which resource ids take a manager's variant create path, and which motion
// ids take shared cartridges. The character-resource loader asks the same
// questions. The actor mode flags are the frame's (TestActorFlags).

#include <cstdint>

// Models: the variant path (group slots with pre-made streams).
bool IsVariantModelRscId(int32_t id);
// Textures: the variant path (pre-made texture contexts).
bool IsVariantTextureRscId(int32_t id);
// Motions: the motion manager's create-kind answer (unused by its create).
bool IsVariantMotionRscId(int32_t id);
// Motions whose cartridges come from the shared array.
bool IsSharedMotionId(int32_t id);
// Motion ids that name motion packs (the manager's pack holder), not
// cartridges.
bool IsMotionPackId(int32_t id);

// The ids a kind-12 battle without game-mode bit B 0x400 keeps off the
// variant path belong to the realm battle being set up: true while that
// battle exists.
bool IsRealmKind12Battle();

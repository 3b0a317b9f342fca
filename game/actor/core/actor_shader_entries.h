#pragma once
// The actor shader entries: the 83 shaders actors draw with, built once
// from the shader pack (LINKDATA 23,082 for float16 targets, else 23,080:
// a count, then (offset, size) per library file, then the files), each
// registered in the shader slot table under its scene shader index; the
// per-draw parameter setters and the once-per-frame refresh.

#include <cstdint>

#include "game/actor/core/actor_draw_set.h"

namespace hxgl {
class CShader;
}
class CActMainModelObject;

inline constexpr int32_t kActorShaderPackFile = 23080;
inline constexpr int32_t kActorShaderPackFileFloat16 = 23082;

// Reads the pack and builds the 83 entries; a pack that cannot be read
// leaves them as they are. `float16` picks the pack file. Entries without
// a shader are not registered (the table would count their slot free).
void LoadActorShaderPack(ActorDrawSet* set, bool float16);
// The same over pack bytes in memory (the file's whole image).
void BuildActorShaderEntries(ActorDrawSet* set, const uint8_t* pack, uint32_t size);

// Stores registration, type and flags; types 0..7 get a new shader from
// the type's creator (null on failure), higher types keep theirs; then the
// entry's parameter handles and technique. No bytes or size 0: nothing
// changes. Returns `bytes`.
const void* CreateActorShaderEntry(uint32_t size, int32_t type, ActorShaderEntry* entry, const void* bytes,
                                   int32_t registration, int32_t technique, uint32_t flags);
// The entry's parameter handles by its flags ("ParamRimColor" and
// "ParamScale" for rim entries, "cRim" for shade, "dirtRate" for dirt) and
// its technique; a null shader leaves the handles -1.
void SetUpActorShaderEntry(ActorShaderEntry* entry, int32_t technique);
// Takes the entry out of the shader slot table and drops its own
// reference (derived entries own none). An unregistered entry without a
// shader of its own is left alone.
void ReleaseActorShaderSlot(ActorShaderEntry* entry);
// Releases the slots of every registered entry, last to first.
void ReleaseActorShaderEntries(ActorDrawSet* set);

// Per-draw setters. `buffer` (0..2) is the frame buffer being drawn, the
// render queue's read block; row 255 means none (the caller skips the rim
// and shade calls).
// Mode 4: rim colour and pair of row + 100 x buffer on entries 3, 8, 13,
// 19, 31, 36, 42, 47 flagged 0x4 that hold `shader`. Rows of 100 and above
// are ignored.
void SetActorShaderSlotConstants(ActorDrawSet* set, hxgl::CShader* shader, uint32_t row, uint32_t buffer);
// Modes 2 and 3: shade vector (index & 0xFF) of the frame on entries 4, 9,
// 14, 20, 32, 37, 43, 48 flagged 0x8 that hold `shader`; mode 1 hands it,
// with `shader`, to `deferred`, or to the deferred lighting when none is
// given. Indices of
// 250 and above are ignored.
void SetActorShaderVector(ActorDrawSet* set, hxgl::CShader* shader, uint32_t index, uint32_t buffer,
                          void (*deferred)(hxgl::CShader* shader, const hxgl::S_VECTOR4& value) = nullptr);
// The rim colour and two floats of a rim entry holding `shader`.
void SetEntryColourParams(ActorShaderEntry* entry, hxgl::CShader* shader, const float colour[4],
                          const float pair[2]);
// Modes 2 and 3: dirt row `slot` of the frame on entries 15, 21, 38, 49
// flagged 0x10 that hold `shader`; a dirt shader (type 5) also takes the
// two textures. A slot outside the rows (255: none) puts the entries back
// to no dirt: a zero row and no textures. Mode 1 hands the row and both
// textures, with `shader` and `object`, to the deferred renderer's dirt
// hook (ActorServices::deferredDirtHook) instead.
void ApplyDirtParameters(ActorDrawSet* set, hxgl::CShader* shader, uint32_t slot, uint32_t buffer,
                         const void* tileTexture, const void* maskTexture,
                         const CActMainModelObject* object = nullptr);

// Once per drawn frame before the actors: the actor render states, then
// RefreshEntry on every entry without the rim flag. The rim twin
// does the same for the entries with it.
void UpdateActorShaderParams(ActorDrawSet* set);
void RefreshRimEntries(ActorDrawSet* set);
// Puts the entry's shader back into the scene under its slot; a rim entry
// also takes the draw set's view values.
void RefreshEntry(ActorDrawSet* set, ActorShaderEntry* entry);

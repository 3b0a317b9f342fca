#pragma once
// Small helpers of the battle presentation director: the index of an
// effect slot kind, the two time-window tests its keyed tracks use, the
// reset of the players' slot table, the effect of the few weapons that
// bring one, and the release of the director's work buffers.

#include <cstdint>

namespace hxgl {
class IMemoryAllocator;
}

namespace Effect {

class PlayerEffectSlots;

// 0..3 for the kinds 1..4; -1 for any other kind.
int32_t EffectKindToIndex(int32_t kind);

// start <= t < start + length. The sum is kept wide so that a window at a
// large start does not gain or lose its last instant to rounding.
bool IsInSpan(float start, float length, float t);

// A key time crossed by a step that may wrap: now - step < key <= previous,
// or now >= key with previous < key + step.
bool IsInWrappedSpan(float key, float step, float now, float previous);

// Every handle none and every state idle; the table back (null for null).
PlayerEffectSlots* ResetEffectSlots(PlayerEffectSlots* table);

// The effect id of an actor's weapon: 172 for 4933..4942 except 4934 and
// 4936 (-1) and 4939 (173); -1 for every other weapon. False, nothing
// written, for a null out.
bool GetWeaponEffect(int32_t weaponId, int32_t* effectId);

inline constexpr int32_t kEffectWorkBuffers = 6;

// The director's work buffers, taken from `allocator`; count i belongs to
// buffer i and a null buffer is not held.
struct EffectWorkRecord {
  hxgl::IMemoryAllocator* allocator = nullptr;
  void* buffers[kEffectWorkBuffers] = {};
  uint32_t counts[kEffectWorkBuffers] = {};
};

// The held buffers returned to the record's allocator (in the order 5, 4,
// 3, 1, 2, 0) and their pointers cleared; every count cleared. False for a
// null record, and for held buffers without an allocator: those are kept
// with their counts rather than dropped, so that their memory is not lost.
bool ReleaseEffectWorkBuffers(EffectWorkRecord* record);

}  // namespace Effect

/*
 * Holds small stateless helpers that work only on what the caller passes in. The two window tests
 * widen their floats before adding or subtracting, and the release helper walks a fixed order of
 * buffers and reports whether everything held could be given back.
 */
#include "game/effect/effect_director_helpers.h"

#include <initializer_list>

#include "engine/core/memory/i_memory_allocator.h"
#include "game/effect/player_effect_slots.h"

namespace Effect {

int32_t EffectKindToIndex(int32_t kind) {
  return kind >= 1 && kind <= 4 ? kind - 1 : -1;
}

bool IsInSpan(float start, float length, float t) {
  const long double from = start;
  return from <= t && t < from + length;
}

bool IsInWrappedSpan(float key, float step, float now, float previous) {
  const long double k = key;
  // With step 2 and key 5, now 6 and previous 6 pass here since 4 < 5 <= 6; previous 4 fails here
  // but passes below since 4 < 7.
  if (static_cast<long double>(now) - step < k && k <= previous) return true;
  return now >= key && previous < k + step;
}

PlayerEffectSlots* ResetEffectSlots(PlayerEffectSlots* table) {
  if (table != nullptr) table->Clear();
  return table;
}

bool GetWeaponEffect(int32_t weaponId, int32_t* effectId) {
  if (effectId == nullptr) return false;
  int32_t effect = -1;
  if (weaponId >= 4933 && weaponId <= 4942 && weaponId != 4934 && weaponId != 4936) {
    effect = weaponId == 4939 ? 173 : 172;
  }
  *effectId = effect;
  return true;
}

bool ReleaseEffectWorkBuffers(EffectWorkRecord* record) {
  if (record == nullptr) return false;
  bool released = true;
  for (int32_t i : {5, 4, 3, 1, 2, 0}) {
    void*& buffer = record->buffers[i];
    // An empty slot needs no allocator, so it still gets its count cleared and does not turn the
    // result false.
    if (buffer != nullptr && record->allocator == nullptr) {
      released = false;
      continue;
    }
    if (buffer != nullptr) record->allocator->Free(buffer);
    buffer = nullptr;
    record->counts[i] = 0;
  }
  return released;
}

}  // namespace Effect

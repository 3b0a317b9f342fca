/*
 * Puts a caller's settings block into its starting state and hands out pointers into its per-type
 * rate table.
 */
#include "game/battle/mode/field_object_settings.h"

#include <cstring>

void ConstructFieldObjectSettings(FieldObjectSettings* settings) {
  if (settings == nullptr) return;
  *settings = FieldObjectSettings{};
  // The rates and marks are written after the whole-block reset, which would otherwise zero them
  // again.
  for (FieldObjectTypeEntry& entry : settings->types) {
    for (float& rate : entry.rates) rate = 1.0f;
  }
  std::memset(settings->marksA, 0xFF, sizeof(settings->marksA));
  std::memset(settings->marksB, 0xFF, sizeof(settings->marksB));
  std::memset(settings->marksC, 0xFF, sizeof(settings->marksC));
}

FieldObjectTypeEntry* GetFieldObjectTypeEntry(FieldObjectSettings* settings, int32_t type) {
  if (settings == nullptr || type < 0 || type >= kFieldObjectTypes) return nullptr;
  return &settings->types[type];
}

/*
 * Turns raw, caller-owned storage into HUD sprite records. Build constructs the record in place
 * and passes null through; the wrappers fix its type, and three of them then store a starting
 * value.
 */
#include "game/battle/hud/hud_support_records.h"

#include <memory>

namespace {

template <typename Record>
Record* Build(void* storage) {
  // Construction without arguments applies the members' default initializers, so a starting value
  // has to be written afterwards.
  return storage != nullptr ? std::construct_at(static_cast<Record*>(storage)) : nullptr;
}

}  // namespace

HudMapMarkerSet* ConstructMapMarkerSet(void* storage) { return Build<HudMapMarkerSet>(storage); }

HudGaugeRecord* ConstructGaugeRecord(void* storage) { return Build<HudGaugeRecord>(storage); }

HudIconRow* ConstructIconRow(void* storage, int32_t value) {
  HudIconRow* row = Build<HudIconRow>(storage);
  if (row != nullptr) row->value = value;
  return row;
}

HudPairRecord* ConstructPairRecord(void* storage) { return Build<HudPairRecord>(storage); }

HudStretchRows* ConstructStretchRows(void* storage, int32_t value) {
  HudStretchRows* rows = Build<HudStretchRows>(storage);
  if (rows != nullptr) rows->value = value;
  return rows;
}

HudValueSprite* ConstructValueSprite(void* storage, int32_t value) {
  HudValueSprite* sprite = Build<HudValueSprite>(storage);
  if (sprite != nullptr) sprite->value = value;
  return sprite;
}

#include "game/battle/scene/battle_sound_services.h"

#include <cstdlib>

#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/services_overlay.h"
#include "game/data/state/character_record.h"
#include "sound/managers/sound_managers_services.h"

namespace {

ServicesOverlay<SoundManagersServices> g_battleSoundServices(&GetSoundManagersServices,
                                                             &InstallSoundManagersServices);

// The position of actor `actor`; false for an empty slot.
bool ActorPoint(int32_t actor, float out[4]) {
  if (ActorAt(actor) == nullptr) return false;
  const hxgl::S_VECTOR4* position = GetActorPosition(actor);
  out[0] = position->x;
  out[1] = position->y;
  out[2] = position->z;
  out[3] = position->w;
  return true;
}

// The crowd is counted on the battle data's 250-unit coarse cells; a
// position off the field (or not a number) reads a cell far past the
// field, so it is never near one on it, and the cell distance is taken in
// 64 bits.
constexpr int32_t kCrowdCellReach = 10;

hxgl::S_VECTOR4 ToVector(const float position[4]) {
  return hxgl::S_VECTOR4{position[0], position[1], position[2], position[3]};
}

// Where unit `unit` stands while it is on the field: a player's unit at the
// player's own actor, any other at the actor of its index while it holds
// a group slot.
bool UnitFieldPosition(int32_t unit, const BattleUnitRecord& record, float out[4]) {
  for (int32_t player = 0; player < kBattlePlayerCount; ++player) {
    if (GetBattlePlayerUnit(player) == unit) return GetBattlePlayerActorPosition(player, out);
  }
  if (record.group < 0 || record.group >= kBattleNoGroup) return false;
  return ActorPoint(unit, out);
}

}  // namespace

int32_t GetBattlePlayerUnit(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr || record->unit < 0 || record->unit >= kBattleUnits) return -1;
  return record->unit;
}

bool GetBattlePlayerActorPosition(int32_t player, float out[4]) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return out != nullptr && record != nullptr && ActorPoint(record->actor, out);
}

bool GetBattleUnitVoiceInfo(int32_t unit, BattleUnitVoiceInfo* out) {
  if (out == nullptr || unit < 0 || unit >= kBattleUnits) return false;
  const BattlePlayerRecord* owner = nullptr;
  for (int32_t player = 0; player < kBattlePlayerCount; ++player) {
    if (GetBattlePlayerUnit(player) == unit) owner = GetTakingPartPlayerRecord(player);
  }
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  int32_t row = -1;
  if (owner != nullptr) {
    *out = BattleUnitVoiceInfo{};
    // The player's own actor, the one the listener follows, so that the
    // voice is placed, cut and asked for its action events on the same
    // actor.
    out->actor = owner->actor;
    row = owner->modelRow;
  } else {
    // Any other unit speaks while it is bound to a group slot: through the
    // actor of its own index, with the master row its binding gave it.
    if (record == nullptr || record->group < 0 || record->group >= kBattleNoGroup) return false;
    *out = BattleUnitVoiceInfo{};
    out->actor = unit;
    row = record->masterRow;
  }
  if (record != nullptr) out->fourthWord = record->word30;
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), row);
  if (character == nullptr) return true;
  out->hasRow = true;
  out->characterId = character->officer;
  out->modelIndex = GetCharacterField(character, CHARACTER_MODEL);
  // The 15th 16-bit word, and the 9th..12th (the four extra part numbers).
  out->motionKey = character->value18;
  for (int32_t band = 0; band < 4; ++band) out->bandKeys[band] = character->lookWords[band];
  return true;
}

namespace {

// The units of the sides whose bits are set in `sides` (bit 0 side 0, bit 1
// side 1) counted around the cell in one pass over the units.
int32_t CountSidesNearCell(int32_t cellX, int32_t cellZ, uint32_t sides) {
  int32_t count = 0;
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) {
    const BattleUnitRecord* record = GetLiveUnitRecord(unit);
    if (record == nullptr || (record->side != 0 && record->side != 1) || (record->flags & kUnitFlagDefeated) != 0) {
      continue;
    }
    if ((sides & (1u << record->side)) == 0) continue;
    float position[4];
    if (!UnitFieldPosition(unit, *record, position)) continue;
    int32_t x = 0;
    int32_t z = 0;
    WorldToCoarseCell(ToVector(position), &x, &z);
    if (std::llabs(int64_t{x} - cellX) <= kCrowdCellReach && std::llabs(int64_t{z} - cellZ) <= kCrowdCellReach) {
      ++count;
    }
  }
  return count;
}

}  // namespace

int32_t CountUnitsNearCell(int32_t cellX, int32_t cellZ, int32_t side) {
  if (side != 0 && side != 1) return 0;
  return CountSidesNearCell(cellX, cellZ, 1u << side);
}

int32_t CountUnitsNearPlayer(int32_t player) {
  float position[4];
  if (!GetBattlePlayerActorPosition(player, position)) return 0;
  int32_t x = 0;
  int32_t z = 0;
  WorldToCoarseCell(ToVector(position), &x, &z);
  return CountSidesNearCell(x, z, 0x3u);
}

void InstallBattleSoundServices() {
  g_battleSoundServices.Install([](SoundManagersServices& services) {
    BattleSoundQueries& q = services.battle;
    q.playerUnit = &GetBattlePlayerUnit;
    q.playerPosition = [](int32_t player, hxsl::Vec4* out) {
      float point[4];
      if (out == nullptr || !GetBattlePlayerActorPosition(player, point)) return false;
      *out = hxsl::Vec4{point[0], point[1], point[2], point[3]};
      return true;
    };
    q.unitVoiceInfo = &GetBattleUnitVoiceInfo;
    q.unitsNearPlayer = &CountUnitsNearPlayer;
  });
}

void RestoreBattleSoundServices() { g_battleSoundServices.Restore(); }

#include "game/realm/weapon_index.h"

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"

namespace {

WeaponIndexBlock* g_index = nullptr;

constexpr int32_t kPositionWithoutInfluence = 9;
// The officers whose own weapon types lie outside their character rows:
// officer kExtraTypeOfficers[i] also marks type 83 + i.
constexpr int32_t kExtraTypeOfficers[] = {29, 39, 40, 41, 48, 55, 57, 60, 63};
constexpr int32_t kFirstExtraType = 83;

void MarkType(WeaponIndexBlock* index, int32_t type) {
  if (type >= 0 && type < kWeaponIndexTypes) index->typeMarkers[type] = 1;
}

void MarkMember(WeaponIndexBlock* index, int32_t officer) {
  const CharacterRecord* row =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(officer));
  if (row != nullptr) MarkType(index, row->weaponType);
  int32_t extra = kFirstExtraType;
  for (const int32_t special : kExtraTypeOfficers) {
    if (special == officer) MarkType(index, extra);
    ++extra;
  }
}

}  // namespace

// ----------------------------------------------------------------- the block

void CreateWeaponIndex() {
  if (g_index != nullptr) return;
  void* memory = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(sizeof(WeaponIndexBlock)), 16);
  if (memory == nullptr) return;
  g_index = new (memory) WeaponIndexBlock{};
}

void DestroyWeaponIndex() {
  if (g_index == nullptr) return;
  GetProgramHeap().heap.Free(g_index);
  g_index = nullptr;
}

WeaponIndexBlock* GetWeaponIndex() { return g_index; }

// --------------------------------------------------------------- the markers

void MarkSideWeaponTypes(WeaponIndexBlock* index) {
  if (index == nullptr) return;
  std::memset(index->typeMarkers, 0, sizeof(index->typeMarkers));
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficer(player)) return;
  if (GetOfficerPosition(player) == kPositionWithoutInfluence) {
    MarkMember(index, player);
    return;
  }
  int32_t members[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(members, GetPlayerOfficerValue());
  for (int32_t i = 0; i < count; ++i) MarkMember(index, members[i]);
}

bool IsWeaponTypeMarked(int32_t type) {
  return g_index != nullptr && type >= 0 && type < kWeaponIndexTypes && g_index->typeMarkers[type] != 0;
}

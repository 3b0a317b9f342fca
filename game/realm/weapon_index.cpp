/*
 * Keeps one heap block of weapon lookups, so that callers find weapons by type, grade or listing
 * without searching the whole weapon table. The block must be created first and then built.
 * Marking the side's weapon types and building the command sets come after that, because the build
 * empties the markers and both bit sets. Most functions work on the block they are given, while a
 * few read the shared g_index instead. The lookups check their arguments first and answer a
 * missing block with 0, 1, -1 or false.
 */
#include "game/realm/weapon_index.h"

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_shop_rules.h"

namespace {

WeaponIndexBlock* g_index = nullptr;

constexpr int32_t kPositionWithoutInfluence = 9;
// The officers whose own weapon types lie outside their character rows:
// officer kExtraTypeOfficers[i] also marks type 83 + i.
constexpr int32_t kExtraTypeOfficers[] = {29, 39, 40, 41, 48, 55, 57, 60, 63};
constexpr int32_t kFirstExtraType = 83;
constexpr int32_t kListedFlagBit = 3;
constexpr int32_t kWeaponVariants = 3;

// The lowest set bit wins: a weapon with bits 1 and 2 set is variant 1. A weapon with none of the
// three bits cannot be told from one with bit 0, as both give 0.
int32_t WeaponVariant(const WeaponRecord& weapon) {
  for (int32_t bit = 0; bit < kWeaponVariants; ++bit) {
    if (TestWeaponRecordFlag(&weapon, bit)) return bit;
  }
  return 0;
}

// Ids are filled with -1 because 0 is a valid weapon id. The counts must be zeroed too, since the
// build appends at them.
void Empty(WeaponIndexBlock* index) {
  for (int32_t& id : index->firstWeapon) id = -1;
  for (int32_t& id : index->listedWeapons) id = -1;
  index->listedCount = 0;
  std::memset(index->typeMarkers, 0, sizeof(index->typeMarkers));
  for (auto& list : index->stock) {
    for (int32_t& id : list) id = -1;
  }
  for (int32_t& count : index->stockCounts) count = 0;
  std::memset(index->influenceAffinity, 0, sizeof(index->influenceAffinity));
  for (int32_t& power : index->influencePower) power = 1;
  std::memset(index->traitSet, 0, sizeof(index->traitSet));
  std::memset(index->commandSet, 0, sizeof(index->commandSet));
}

// The bit helpers below do no checks of their own, so the public functions ask this first. The
// four words hold 128 bits, but 100..127 are refused.
bool IsSetBit(int32_t n) { return n >= 0 && n < kWeaponIndexSetBits; }

// Bit 70 lies in word 2 (70 / 32) at bit 6 (70 % 32).
void SetBit(uint32_t* set, int32_t n) { set[n / 32] |= 1u << (n % 32); }
void ClearBit(uint32_t* set, int32_t n) { set[n / 32] &= ~(1u << (n % 32)); }
bool TestBit(const uint32_t* set, int32_t n) { return (set[n / 32] >> (n % 32) & 1u) != 0; }

void MarkType(WeaponIndexBlock* index, int32_t type) {
  if (type >= 0 && type < kWeaponIndexTypes) index->typeMarkers[type] = 1;
}

void MarkMember(WeaponIndexBlock* index, int32_t officer) {
  const CharacterRecord* row =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(officer));
  if (row != nullptr) MarkType(index, row->weaponType);
  // Counts up in step with the array, so an officer's place there decides the type: officer 40
  // stands third and marks 85. This runs even when no character row was found.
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
  // This form of new leaves the arrays with indeterminate contents, so Empty has to follow before
  // the block is read.
  g_index = new (memory) WeaponIndexBlock;
  Empty(g_index);
}

// Pointers handed out by GetWeaponIndex and GetShopStock end with the block and must not be kept
// past this call.
void DestroyWeaponIndex() {
  if (g_index == nullptr) return;
  GetProgramHeap().heap.Free(g_index);
  g_index = nullptr;
}

WeaponIndexBlock* GetWeaponIndex() { return g_index; }

// ----------------------------------------------------------------- the build

bool BuildWeaponIndex(WeaponIndexBlock* index) {
  const WeaponTable* weapons = GetWeaponTable();
  if (index == nullptr || weapons == nullptr) return false;
  // Comes after both checks, so a refused build keeps the earlier contents.
  Empty(index);
  for (int32_t id = 0; id < kWeaponIndexWeapons; ++id) {
    const WeaponRecord& weapon = weapons->records[id];
    // Done before the type check, so a listed weapon with a type outside the tables is still
    // listed. The array has room for every id.
    if (TestWeaponRecordFlag(&weapon, kListedFlagBit)) index->listedWeapons[index->listedCount++] = id;
    const int32_t type = weapon.type;
    if (type < 0 || type >= kWeaponIndexTypes) continue;
    if (weapon.grade >= 0 && weapon.grade < kWeaponIndexGrades) {
      // Type 2, grade 3 is entry 2 * 8 + 3 = 19. Ids rise through the loop, so filling only an
      // empty entry keeps the lowest id.
      int32_t& first = index->firstWeapon[type * kWeaponIndexGrades + weapon.grade];
      if (first < 0) first = id;
    }
    int32_t& count = index->stockCounts[type];
    // Once a type has 100 weapons, later ones are left out and the count stays at 100.
    if (count < kShopStockPerType) index->stock[type][count++] = id;
  }
  return true;
}

// --------------------------------------------------------------- the markers

void MarkSideWeaponTypes(WeaponIndexBlock* index) {
  if (index == nullptr) return;
  // Cleared before the player is checked, so without a valid player officer no type stays marked.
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

// ------------------------------------------------------------ the shop stock

int32_t GetShopStock(int32_t type, const WeaponIndexBlock* index, const int32_t** ids) {
  // Set first, so a refused call cannot leave the caller with an old pointer.
  if (ids != nullptr) *ids = nullptr;
  if (index == nullptr || type < 0 || type >= kWeaponIndexTypes) return 0;
  if (ids != nullptr) *ids = index->stock[type];
  return index->stockCounts[type];
}

// ---------------------------------------------------------- the command sets

void BuildCommandSets(WeaponIndexBlock* index) {
  if (index == nullptr) return;
  ClearTraitSet(index);
  ClearCommandSet(index);
  int32_t traits[kSideTraitCapacity];
  const int32_t count = ListSideTraits(traits);
  // Traits outside 0..99 are dropped from the set here, but IsCommandUnlocked below still gets the
  // full list.
  for (int32_t i = 0; i < count; ++i) SetTraitBit(index, traits[i]);
  for (int32_t k = 0; k < kCommandDefinitionCount && k < kWeaponIndexSetBits; ++k) {
    if (IsCommandUnlocked(k, traits, count)) SetCommandBit(index, k);
  }
}

void ClearTraitSet(WeaponIndexBlock* index) {
  if (index != nullptr) std::memset(index->traitSet, 0, sizeof(index->traitSet));
}

void SetTraitBit(WeaponIndexBlock* index, int32_t n) {
  if (index != nullptr && IsSetBit(n)) SetBit(index->traitSet, n);
}

bool IsTraitBitSet(const WeaponIndexBlock* index, int32_t n) {
  return index != nullptr && IsSetBit(n) && TestBit(index->traitSet, n);
}

void ClearCommandSet(WeaponIndexBlock* index) {
  if (index != nullptr) std::memset(index->commandSet, 0, sizeof(index->commandSet));
}

void SetCommandBit(WeaponIndexBlock* index, int32_t n) {
  if (index != nullptr && IsSetBit(n)) SetBit(index->commandSet, n);
}

void ClearCommandBit(WeaponIndexBlock* index, int32_t n) {
  if (index != nullptr && IsSetBit(n)) ClearBit(index->commandSet, n);
}

bool IsCommandBitSet(const WeaponIndexBlock* index, int32_t n) {
  return index != nullptr && IsSetBit(n) && TestBit(index->commandSet, n);
}

// --------------------------------------------------------------- the lookups

int32_t GetWeaponTypeMarker(const WeaponIndexBlock* index, int32_t type) {
  if (index == nullptr || type < 0 || type >= kWeaponIndexTypes) return 0;
  return index->typeMarkers[type];
}

int32_t GetListedWeapon(const WeaponIndexBlock* index, int32_t n) {
  if (index == nullptr || n < 0 || n >= index->listedCount) return -1;
  return index->listedWeapons[n];
}

int32_t GetFirstWeapon(const WeaponIndexBlock* index, int32_t type, int32_t grade) {
  if (index == nullptr || type < 0 || type >= kWeaponIndexTypes || grade < 0 || grade >= kWeaponIndexGrades) return -1;
  return index->firstWeapon[type * kWeaponIndexGrades + grade];
}

int32_t FindWeaponId(const WeaponIndexBlock* index, int32_t grade, int32_t type, int32_t variant) {
  const WeaponTable* weapons = GetWeaponTable();
  if (weapons == nullptr || variant < 0 || variant >= kWeaponVariants) return -1;
  const int32_t first = GetFirstWeapon(index, type, grade);
  if (first < 0) return -1;
  // The first-weapon entry holds the lowest id of this type and grade, so starting there skips no
  // candidate. Weapons of other types and grades may lie in between, hence the full comparison.
  for (int32_t id = first; id < kWeaponIndexWeapons; ++id) {
    const WeaponRecord& weapon = weapons->records[id];
    if (weapon.type == type && weapon.grade == grade && WeaponVariant(weapon) == variant) return id;
  }
  return -1;
}

int32_t FindWeaponIdIfLoaded(int32_t type, int32_t grade, int32_t variant) {
  // Grade and type change places here; both are int32_t, so the compiler would not notice a
  // mix-up.
  return FindWeaponId(g_index, grade, type, variant);
}

int32_t GetInfluencePower(int32_t influence) {
  if (g_index == nullptr || influence < 0 || influence >= kWeaponIndexInfluences) return 1;
  return g_index->influencePower[influence];
}

// The stage's battle layout records copied into the battle records from
// outside bytes: a short record refused with its battle record untouched,
// a copied one leaving every index inside its table or at its none value.
//
// Input: a kind byte (0 route node, 1 base, 2 army, 3 group; others modulo
// 4), then
// the record's bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/battle/scene/battle_layout_loading.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// Runs `load` on a copy of `record`; a refused or kept record must come
// back byte for byte.
template <typename Record, typename Load>
Record* LoadChecked(Record* record, Load load, const uint8_t* data, uint32_t size) {
  auto before = std::make_unique<Record>(*record);
  const LayoutCopyResult result = load(record, data, size);
  if (result != LayoutCopyResult::kCopied) {
    if (std::memcmp(before.get(), record, sizeof(Record)) != 0) Fail("a refused record changed");
    return nullptr;
  }
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  static auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  const uint8_t* record = data + 1;
  const auto bytes = static_cast<uint32_t>(size - 1);
  switch (data[0] % 4) {
    case 0:
      if (const BattleRouteNodeRecord* node = LoadChecked(&block->routeNodes[3], &LoadRouteNode, record, bytes)) {
        for (const auto& link : node->links) {
          if (link[0] > kBattleNoRouteNode) Fail("a link names no node");
        }
      }
      break;
    case 1:
      block->bases[3].baseFlags = 0x1;
      if (const BattleBaseRecord* base = LoadChecked(&block->bases[3], &LoadBase, record, bytes)) {
        if (base->owner < 0 || base->owner > kBattleNoSide) Fail("a base side out of range");
        if (base->guardArmy < 0 || base->guardArmy > kBattleNoArmy) Fail("a garrison out of range");
        if (base->defenceCount < 0 || base->defenceCount > 255) Fail("a defence count out of its byte");
      }
      CountSideBaseKinds(block.get(), 0);
      break;
    case 3:
      if (const BattleGroupRecord* group = LoadChecked(&block->groups[3], &LoadGroup, record, bytes)) {
        if (group->indexCount < 0 || group->indexCount > kGroupPoolEntries) Fail("a unit count out of range");
        if (group->entryCount != group->indexCount) Fail("the pool and its index disagree");
        for (int32_t i = 0; i < group->indexCount; ++i) {
          const int32_t entry = group->indexEntries[i];
          if (entry < 0 || entry >= kGroupPoolEntries) Fail("an index entry outside the pool");
          const int32_t unit = group->entries[entry].words[0];
          if (unit < 0 || unit >= kBattleNoUnit) Fail("a listed unit out of range");
        }
      }
      break;
    default:
      if (const BattleArmyRecord* army = LoadChecked(&block->armies[3], &LoadArmy, record, bytes)) {
        if (army->groupCount < 0 || army->groupCount > kArmyGroupListCapacity) Fail("a group count out of range");
        for (int32_t group : army->groupList) {
          if (group < 0 || group > kBattleNoGroup) Fail("a group out of range");
        }
        if (army->groupCount > 0 && (army->groupPosition < 0 || army->groupPosition >= army->groupCount)) {
          Fail("a list position outside the list");
        }
        if (army->side < 0 || army->side > kBattleNoSide) Fail("an army side out of range");
        if (army->index < 0 || army->index > kBattleNoArmy) Fail("an army index out of range");
      }
      break;
  }
  return 0;
}

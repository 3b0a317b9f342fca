#include "game/battle/scene/battle_layout_loading.h"

#include <algorithm>
#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/route_preparation.h"

namespace {

// Layout offsets.
constexpr uint32_t kNodeLinks = 0;
constexpr uint32_t kNodeCosts = 8;
constexpr uint32_t kNodeAreaWord = 16;
constexpr uint32_t kNodeWord = 20;
constexpr uint32_t kNodeByte = 22;
constexpr uint32_t kNodeMapByte = 23;
constexpr uint32_t kBaseFlagWord = 0;
constexpr uint32_t kBaseOwner = 180;
constexpr uint32_t kBaseGarrison = 181;
constexpr uint32_t kBaseDefenceLimit = 182;
constexpr uint32_t kBaseDefenceCount = 183;
// Byte 184 is the base's part in the battle (a home base 1, a special base
// 3: the record's `kind`) and byte 185 its counted type (2 ordinary, 3..5:
// the record's `state`), the two fields that the set-up and the capture
// read by those names.
constexpr uint32_t kBaseKind = 184;
constexpr uint32_t kBaseState = 185;
constexpr uint32_t kArmyPosition = 8;
constexpr uint32_t kArmyFlagsB = 28;
constexpr uint32_t kArmyFlags = 32;
constexpr uint32_t kArmyCap = 166;
constexpr uint32_t kArmyGroups = 176;
constexpr uint32_t kArmyIndex = 195;
constexpr uint32_t kArmyBase = 196;
constexpr uint32_t kArmyNode = 197;
constexpr uint32_t kArmySide = 199;
constexpr uint32_t kArmyListPosition = 200;
constexpr uint32_t kGroupUnits = 34;

// The base's flag bit that lets the layout fill it.
constexpr uint32_t kBaseTakesLayout = 0x1u;

float LeFloat(const uint8_t* at) {
  const uint32_t bits = LoadLe32(at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int32_t SideOrNone(uint8_t side) { return side <= 1 ? side : kBattleNoSide; }
int32_t IndexOrNone(uint32_t value, int32_t none) { return value < static_cast<uint32_t>(none) ? value : none; }

}  // namespace

LayoutCopyResult LoadRouteNode(BattleRouteNodeRecord* node, const uint8_t* layout, uint32_t size) {
  if (node == nullptr || layout == nullptr || size < kLayoutRouteNodeRecordBytes) return LayoutCopyResult::kRefused;
  if (node->state >= kRouteNodeUnwalkable) return LayoutCopyResult::kKept;
  for (int32_t i = 0; i < kRouteNodeLinks; ++i) {
    node->links[i][0] = static_cast<uint8_t>(IndexOrNone(layout[kNodeLinks + i], kBattleNoRouteNode));
    node->linkCosts[i] = layout[kNodeCosts + i];
  }
  node->areaWord = LoadLe32(layout + kNodeAreaWord);
  node->layoutWord = LoadLe16(layout + kNodeWord);
  node->layoutByte = layout[kNodeByte];
  node->mapByte = layout[kNodeMapByte];
  return LayoutCopyResult::kCopied;
}

LayoutCopyResult LoadBase(BattleBaseRecord* base, const uint8_t* layout, uint32_t size) {
  if (base == nullptr || layout == nullptr || size < kLayoutBaseRecordBytes) return LayoutCopyResult::kRefused;
  if ((base->baseFlags & kBaseTakesLayout) == 0) return LayoutCopyResult::kKept;
  base->baseFlags = LoadLe32(layout + kBaseFlagWord);
  base->owner = SideOrNone(layout[kBaseOwner]);
  base->defenceCount = std::min(layout[kBaseDefenceLimit], layout[kBaseDefenceCount]);
  base->guardArmy = IndexOrNone(layout[kBaseGarrison], kBattleNoArmy);
  base->kind = layout[kBaseKind];
  base->state = layout[kBaseState];
  return LayoutCopyResult::kCopied;
}

LayoutCopyResult LoadArmy(BattleArmyRecord* army, const uint8_t* layout, uint32_t size) {
  if (army == nullptr || layout == nullptr || size < kLayoutArmyRecordBytes) return LayoutCopyResult::kRefused;
  for (int32_t i = 0; i < 3; ++i) army->position[i] = LeFloat(layout + kArmyPosition + 4 * i);
  army->position[3] = 1.0f;
  army->flagsB = LoadLe32(layout + kArmyFlagsB);
  army->flags = LoadLe32(layout + kArmyFlags);
  army->capPercent = std::min<uint32_t>(army->capPercent, LoadLe16(layout + kArmyCap));
  // The layout holds six slots; the word after them is not a seventh.
  int32_t count = 0;
  for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) {
    const uint16_t group = LoadLe16(layout + kArmyGroups + 2 * i);
    if (group >= kBattleNoGroup) break;
    army->groupList[count++] = group;
  }
  for (int32_t i = count; i < kArmyGroupListCapacity; ++i) army->groupList[i] = kBattleNoGroup;
  army->groupCount = count;
  army->index = IndexOrNone(layout[kArmyIndex], kBattleNoArmy);
  army->targetBase = IndexOrNone(layout[kArmyBase], kBattleNoBase);
  army->targetNode = IndexOrNone(layout[kArmyNode], kBattleNoRouteNode);
  army->side = SideOrNone(layout[kArmySide]);
  army->groupPosition = count == 0 ? 0 : std::min<int32_t>(layout[kArmyListPosition], count - 1);
  return LayoutCopyResult::kCopied;
}

LayoutCopyResult LoadGroup(BattleGroupRecord* group, const uint8_t* layout, uint32_t size) {
  if (group == nullptr || layout == nullptr || size < kLayoutGroupRecordBytes) return LayoutCopyResult::kRefused;
  EmptyGroupPool(group);
  // The thirty slots fill the pool's thirty entries in order, so the free
  // list never runs dry; the bytes after the slots are not a thirty-first.
  for (int32_t i = 0; i < kGroupPoolEntries; ++i) {
    const uint16_t unit = LoadLe16(layout + kGroupUnits + 2 * i);
    if (unit >= kBattleNoUnit) break;
    const int32_t entry = group->freeHead;
    group->freeHead = group->next[entry];
    group->next[entry] = -1;
    group->entries[entry].words[0] = unit;
    group->indexEntries[group->indexCount++] = entry;
    ++group->entryCount;
  }
  return LayoutCopyResult::kCopied;
}

void CountSideBaseKinds(BattleDataBlock* block, int32_t side) {
  if (block == nullptr || side < 0 || side >= kBattleDataSides) return;
  int32_t* counts = block->sides[side].baseKindCounts;
  for (int32_t t = 0; t < kCountedBaseTypes; ++t) counts[t] = 0;
  // The counted types are the bases' states 3..5, the ones a capture
  // moves from side to side (base_capture.h): counting anything else
  // would leave counts that no capture ever lowers.
  for (const BattleBaseRecord& base : block->bases) {
    if (base.owner != side || !IsBaseValid(base)) continue;
    const int32_t type = base.state - kFirstCountedBaseType;
    if (type >= 0 && type < kCountedBaseTypes) ++counts[type];
  }
}

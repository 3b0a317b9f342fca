#include "game/stage/stage_object_set.h"

// Sections: initial states, the area index, the height walk.

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"

using hxgl::S_VECTOR4;

namespace {

bool IsAreaList(int32_t list) { return list >= 0 && list < kStageAreaListCount; }

// The group's position in the index's array, -1 when it is not one of them.
int32_t GroupNumber(const StageAreaIndex* index, const StageObjectGroup* group) {
  if (index->groups == nullptr || group == nullptr || group < index->groups) return -1;
  const auto n = group - index->groups;
  return n < index->groupCount && n < kStageAreaNone ? static_cast<int32_t>(n) : -1;
}

bool FileGroupOn(StageAreaIndex* index, uint16_t group, int32_t list) {
  StageAreaNode* node = AllocHeightNode(index);
  if (node == nullptr) return false;
  node->group = group;
  PushHeightNode(index, node, list);
  return true;
}

void ExtendAreaBox(StageAreaIndex* index, int32_t area, uint32_t x, uint32_t z) {
  if (area < 0 || area >= kStageAreaIdCount) return;
  StageAreaBox& box = index->areaBoxes[area];
  box.minX = static_cast<uint8_t>(std::min<uint32_t>(box.minX, x));
  box.minZ = static_cast<uint8_t>(std::min<uint32_t>(box.minZ, z));
  box.maxX = static_cast<uint8_t>(std::max<uint32_t>(box.maxX, x));
  box.maxZ = static_cast<uint8_t>(std::max<uint32_t>(box.maxZ, z));
}

// The 128-bit area set of the cells under a group's box.
void GroupAreas(const StageObjectGroup* group, uint32_t* areas) {
  CollectCellAreasInActiveLayout(&group->boxMin, areas, &group->boxMax);
}

// The one list a group with a list flag is filed on; -1 for a group filed
// on the areas under its box.
int32_t GroupFlagList(uint8_t flags) {
  if ((flags & kStageGroupList1) != 0) return kStageAreaListFlag1;
  if ((flags & kStageGroupList2) != 0) return kStageAreaListFlag2;
  if ((flags & kStageGroupGateOwned) != 0) return kStageAreaListGate;
  return -1;
}

bool HasArea(const uint32_t* areas, int32_t area) { return (areas[area / 32] >> (area % 32) & 1u) != 0; }

bool ContainsXZ(const S_VECTOR4& lo, const S_VECTOR4& hi, float x, float z) {
  return x >= lo.x && x <= hi.x && z >= lo.z && z <= hi.z;
}

}  // namespace

// --- initial states ---

void InitStageObjectEntry(StageObjectEntry* entry) { *entry = StageObjectEntry{}; }

void InitStageObjectGroup(StageObjectGroup* group) { *group = StageObjectGroup{}; }

StageObjectEntry* GetStageObjectEntry(int32_t n) {
  StageObjectSet* set = GetCurStageSetSlot6();
  if (set == nullptr || set->entries == nullptr) return nullptr;
  if (n >= 0 && n < set->entryCount) return &set->entries[n];
  const uint32_t extra = static_cast<uint32_t>(n) - static_cast<uint32_t>(set->extraEntryBase);
  if (set->extraEntryBase == 0 || set->extraEntries == nullptr || extra >= kStageExtraEntryCount) return nullptr;
  return &set->extraEntries[extra];
}

// --- the area index ---

void InitHeightChains(StageAreaIndex* index) {
  for (int32_t i = 0; i < kStageAreaNodeCount; ++i) {
    index->nodes[i] = StageAreaNode{};
    index->nodes[i].self = static_cast<uint16_t>(i);
  }
  std::fill(std::begin(index->heads), std::end(index->heads), kStageAreaNone);
  index->nextFresh = 0;
  std::fill(std::begin(index->areaBoxes), std::end(index->areaBoxes), StageAreaBox{});
  index->areaCulling = 1;
}

void BuildStageAreaBoxes(StageAreaIndex* index, const StageLayout* layout) {
  std::fill(std::begin(index->areaBoxes), std::end(index->areaBoxes), StageAreaBox{});
  if (layout == nullptr || layout->cells == nullptr) return;
  const uint32_t cellsX = GetStageLayoutCellsX(layout);
  const uint32_t cellsZ = GetStageLayoutCellsZ(layout);
  for (uint32_t z = 0; z < cellsZ; ++z) {
    for (uint32_t x = 0; x < cellsX; ++x) {
      const StageCell& cell = layout->cells[x + z * cellsX];
      ExtendAreaBox(index, cell.areaFirst, x, z);
      ExtendAreaBox(index, cell.areaSecond, x, z);
    }
  }
}

void InitStageAreaIndex(StageAreaIndex* index, StageObjectGroup* groups, int32_t groupCount,
                        const StageLayout* layout) {
  InitHeightChains(index);
  index->groups = groups;
  index->groupCount = groups != nullptr ? std::max(groupCount, 0) : 0;
  BuildStageAreaBoxes(index, layout);
  const int32_t stage = layout != nullptr ? layout->stageNumber : -1;
  index->areaCulling = stage >= 140 && stage <= 179 ? 0 : 1;
}

StageAreaNode* AllocHeightNode(StageAreaIndex* index) {
  const uint16_t free = index->heads[kStageAreaListFree];
  if (free < kStageAreaNodeCount) {
    StageAreaNode* node = &index->nodes[free];
    index->heads[kStageAreaListFree] = node->next;
    node->next = kStageAreaNone;
    node->group = kStageAreaNone;
    return node;
  }
  if (index->nextFresh >= kStageAreaNodeCount) return nullptr;
  StageAreaNode* node = &index->nodes[index->nextFresh++];
  node->next = kStageAreaNone;
  node->group = kStageAreaNone;
  return node;
}

void PushHeightNode(StageAreaIndex* index, StageAreaNode* node, int32_t list) {
  if (node == nullptr || !IsAreaList(list)) return;
  node->next = index->heads[list];
  index->heads[list] = node->self;
}

bool RemoveHeightNode(StageAreaIndex* index, uint16_t group, int32_t list) {
  if (!IsAreaList(list) || list == kStageAreaListFree) return false;
  uint16_t* link = &index->heads[list];
  // At most every node once: a corrupt chain cannot loop the walk.
  for (int32_t steps = 0; *link < kStageAreaNodeCount && steps < kStageAreaNodeCount; ++steps) {
    StageAreaNode& node = index->nodes[*link];
    if (node.group == group) {
      *link = node.next;
      node.group = kStageAreaNone;
      PushHeightNode(index, &node, kStageAreaListFree);
      return true;
    }
    link = &node.next;
  }
  return false;
}

bool FileStageObjectGroup(const StageObjectGroup* group, StageAreaIndex* index) {
  const int32_t n = GroupNumber(index, group);
  if (n < 0) return false;
  const auto number = static_cast<uint16_t>(n);
  if ((group->flags & kStageGroupHeightObject) != 0 && !FileGroupOn(index, number, kStageAreaListHeight)) {
    return false;
  }
  const int32_t list = GroupFlagList(group->flags);
  if (list >= 0) return FileGroupOn(index, number, list);
  uint32_t areas[4] = {};
  GroupAreas(group, areas);
  for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
    if (HasArea(areas, area) && !FileGroupOn(index, number, area)) return false;
  }
  return true;
}

bool UnfileStageObjectGroup(StageAreaIndex* index, const StageObjectGroup* group) {
  const int32_t n = GroupNumber(index, group);
  if (n < 0) return false;
  const auto number = static_cast<uint16_t>(n);
  bool found = true;
  if ((group->flags & kStageGroupHeightObject) != 0) found = RemoveHeightNode(index, number, kStageAreaListHeight);
  const int32_t list = GroupFlagList(group->flags);
  if (list >= 0) return RemoveHeightNode(index, number, list) && found;
  uint32_t areas[4] = {};
  GroupAreas(group, areas);
  for (int32_t area = 0; area < kStageAreaIdCount; ++area) {
    if (HasArea(areas, area) && !RemoveHeightNode(index, number, area)) found = false;
  }
  return found;
}

StageObjectGroup* GetAreaIndexGroup(int32_t n, const StageAreaIndex* index) {
  if (index == nullptr || index->groups == nullptr || n < 0 || n >= index->groupCount) return nullptr;
  return &index->groups[n];
}

// --- the height walk ---

bool GetGridObjectHeight(const S_VECTOR4* point, const StageAreaIndex* index, float* outHeight) {
  float best = -FLT_MAX;
  if (index != nullptr) {
    uint16_t at = index->heads[kStageAreaListHeight];
    for (int32_t steps = 0; at < kStageAreaNodeCount && steps < kStageAreaNodeCount; ++steps) {
      const StageAreaNode& node = index->nodes[at];
      at = node.next;
      const StageObjectGroup* group = node.group == kStageAreaNone ? nullptr : GetAreaIndexGroup(node.group, index);
      if (group == nullptr || !(best < group->boxMax.y) ||
          !ContainsXZ(group->boxMin, group->boxMax, point->x, point->z) || group->firstEntry == nullptr) {
        continue;
      }
      for (int32_t i = 0; i < group->entryCount; ++i) {
        const StageObjectEntry& part = group->firstEntry[i];
        if (ContainsXZ(part.worldMin, part.worldMax, point->x, point->z)) best = std::max(best, part.worldMax.y);
      }
    }
  }
  *outHeight = best;
  return best >= 0.0f;
}

// --- placement and bounds ---

void RebuildPartMatrix(StageObjectEntry* entry) {
  if (entry == nullptr) return;
  hxgl::MatrixFromQuatTrans(&entry->worldMatrix, &entry->rotation, &entry->position);
}

void UpdatePartBounds(StageObjectEntry* entry) {
  if (entry == nullptr) return;
  S_VECTOR4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  S_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  for (int32_t corner = 0; corner < 8; ++corner) {
    const S_VECTOR4 local{(corner & 1) != 0 ? entry->localMax.x : entry->localMin.x,
                          (corner & 2) != 0 ? entry->localMax.y : entry->localMin.y,
                          (corner & 4) != 0 ? entry->localMax.z : entry->localMin.z, 1.0f};
    S_VECTOR4 world;
    hxgl::TransformPoint(&entry->worldMatrix, &local, &world);
    lo = S_VECTOR4{std::min(lo.x, world.x), std::min(lo.y, world.y), std::min(lo.z, world.z), 1.0f};
    hi = S_VECTOR4{std::max(hi.x, world.x), std::max(hi.y, world.y), std::max(hi.z, world.z), 1.0f};
  }
  entry->worldMin = lo;
  entry->worldMax = hi;
  entry->centre = S_VECTOR4{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f};
  const S_VECTOR4 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 0.0f};
  entry->radius = hxgl::Vec3Length(&half);
  entry->extent = std::max(half.x, half.z);
}

void ReleaseObjectEffects(StageObjectGroup* group) {
  if (group == nullptr || group->firstEntry == nullptr) return;
  for (int32_t i = 0; i < group->entryCount; ++i) {
    for (uint8_t& slot : group->firstEntry[i].effectSlots) slot = kStagePartNoEffect;
  }
}

void UpdateObjectBounds(StageObjectGroup* group) {
  if (group == nullptr || group->firstEntry == nullptr || group->entryCount <= 0) return;
  S_VECTOR4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  S_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  int32_t largest = 0;
  for (int32_t i = 0; i < group->entryCount; ++i) {
    const StageObjectEntry& entry = group->firstEntry[i];
    lo = S_VECTOR4{std::min(lo.x, entry.worldMin.x), std::min(lo.y, entry.worldMin.y),
                   std::min(lo.z, entry.worldMin.z), 1.0f};
    hi = S_VECTOR4{std::max(hi.x, entry.worldMax.x), std::max(hi.y, entry.worldMax.y),
                   std::max(hi.z, entry.worldMax.z), 1.0f};
    const int32_t lodClass = entry.definition != nullptr ? entry.definition->lodClass : 5;
    largest = std::max(largest, lodClass);
  }
  group->boxMin = lo;
  group->boxMax = hi;
  group->centre = S_VECTOR4{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f};
  group->largestEntryClass = static_cast<uint8_t>(std::clamp(largest, 0, 255));
}

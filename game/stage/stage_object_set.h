#pragma once
// StageObjectSet: the placed objects of a stage (slot 6 of a stage set):
// object groups (one placed model each) made of object entries (one part
// each, with its own box), and the area index that files the groups under
// the stage's areas and its special lists.
//
// Only what the height answers need is here yet: the groups' and entries'
// boxes and initial states, and the area index with its lists. A group
// whose flag byte has kStageGroupHeightObject is a height object (a roof,
// a platform): it goes on the index's height list, and the height walk
// (GetGridObjectHeight) finds the highest part top over a point among
// those groups alone. The display lists, model and cloth instances, the
// object data and the gimmick links are the object code's to add.
//
// The set is written while it loads and read-only while it is active:
// queries take no lock.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageLayout;

// --- records ---

// An object part: its boxes (minimum and maximum corner, w 1 once placed).
struct StageObjectEntry {
  hxgl::S_VECTOR4 localMin{};
  hxgl::S_VECTOR4 localMax{};
  hxgl::S_VECTOR4 worldMin{};
  hxgl::S_VECTOR4 worldMax{};
  hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t displayIndex = -1;
  uint32_t flags = 0;
  // The deploy byte of the part's model record: 1 lets units be placed on
  // it.
  uint8_t deployMark = 0;
};

// Group flag byte.
inline constexpr uint8_t kStageGroupHeightObject = 0x1;
inline constexpr uint8_t kStageGroupList1 = 0x2;
inline constexpr uint8_t kStageGroupList2 = 0x4;
inline constexpr uint8_t kStageGroupGateOwned = 0x8;

// One placed model: its box over all its parts and its parts (entryCount
// entries from firstEntry).
struct StageObjectGroup {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 boxMin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 boxMax{0.0f, 0.0f, 0.0f, 1.0f};
  StageObjectEntry* firstEntry = nullptr;
  int32_t id = -1;
  int32_t entryCount = 0;
  int32_t battleWord = -1;
  uint8_t flags = 0;
  uint8_t largestEntryClass = 5;
};

// The area index: 6,144 nodes linked into 133 lists, one per area id
// (0..127) and five special ones.
inline constexpr uint16_t kStageAreaNone = 0xFFFF;
inline constexpr int32_t kStageAreaNodeCount = 6144;
inline constexpr int32_t kStageAreaIdCount = 128;
inline constexpr int32_t kStageAreaListFlag1 = 128;   // groups with kStageGroupList1
inline constexpr int32_t kStageAreaListFlag2 = 129;   // groups with kStageGroupList2
inline constexpr int32_t kStageAreaListGate = 130;    // groups with kStageGroupGateOwned
inline constexpr int32_t kStageAreaListFree = 131;    // nodes given back
inline constexpr int32_t kStageAreaListHeight = 132;  // the height objects
inline constexpr int32_t kStageAreaListCount = 133;

struct StageAreaNode {
  uint16_t group = kStageAreaNone;
  uint16_t next = kStageAreaNone;
  uint16_t spare[2] = {0, 0};
  uint16_t self = kStageAreaNone;
};
static_assert(sizeof(StageAreaNode) == 10);

// The cells carrying an area id: minimum and maximum cell x and z (empty:
// minimum 255, 255 and maximum 0, 0).
struct StageAreaBox {
  uint8_t minX = 255;
  uint8_t minZ = 255;
  uint8_t maxX = 0;
  uint8_t maxZ = 0;
};

struct StageAreaIndex {
  StageAreaNode nodes[kStageAreaNodeCount];
  uint16_t heads[kStageAreaListCount];
  uint16_t nextFresh = 0;
  StageAreaBox areaBoxes[kStageAreaIdCount];
  StageObjectGroup* groups = nullptr;
  int32_t groupCount = 0;
  // 1: the area boxes may be used for visibility tests.
  int32_t areaCulling = 1;
};

inline constexpr int32_t kStageExtraEntryCount = 4800;

struct StageObjectSet {
  StageObjectGroup* groups = nullptr;
  StageObjectEntry* entries = nullptr;
  StageAreaIndex* areaIndex = nullptr;
  int32_t entryCount = 0;
  int32_t groupCount = 0;
  // Large stages number kStageExtraEntryCount further entries from
  // extraEntryBase on (0: no such table).
  int32_t extraEntryBase = 0;
  StageObjectEntry* extraEntries = nullptr;
};

// --- initial states ---

void InitStageObjectEntry(StageObjectEntry* entry);
void InitStageObjectGroup(StageObjectGroup* group);

// Entry n of the active object set: 0 <= n < entryCount, else one of the
// extra table; null for any other n or without a set.
StageObjectEntry* GetStageObjectEntry(int32_t n);

// --- the area index ---

// Every node indexed and unlinked, every list empty, no node handed out,
// the area boxes empty, area culling 1.
void InitHeightChains(StageAreaIndex* index);
// Empties the index, stores the groups, builds the area boxes from the
// layout's cells, and turns area culling off on stages 140..179.
void InitStageAreaIndex(StageAreaIndex* index, StageObjectGroup* groups, int32_t groupCount,
                        const StageLayout* layout);
// The box of every area id over the layout's cells (both area ids of a
// split cell count); every box empty without a layout.
void BuildStageAreaBoxes(StageAreaIndex* index, const StageLayout* layout);
// A node from the free list, else the next node never handed out; null
// once all 6,144 are taken.
StageAreaNode* AllocHeightNode(StageAreaIndex* index);
// Pushes the node at the head of list 0..132; nothing for another list.
void PushHeightNode(StageAreaIndex* index, StageAreaNode* node, int32_t list);
// Unlinks the node of group `group` from list 0..132 and gives it back to
// the free list; false when the list holds no such node.
bool RemoveHeightNode(StageAreaIndex* index, uint16_t group, int32_t list);
// Files a group of the index's group array on its lists: the height list
// for a height object, then the first list of kStageGroupList1, the second
// of kStageGroupList2, the cells' areas under its box (on the active
// layout) unless kStageGroupGateOwned, or the gate list. False when a node
// could not be had (the group stays partly filed) or the group is not one
// of the index's.
bool FileStageObjectGroup(const StageObjectGroup* group, StageAreaIndex* index);
// Takes the group off every list it was filed on; false when a node is
// missing (or the group is not one of the index's).
bool UnfileStageObjectGroup(StageAreaIndex* index, const StageObjectGroup* group);
// Group n of the index, null for n out of range (65535 included).
StageObjectGroup* GetAreaIndexGroup(int32_t n, const StageAreaIndex* index);

// --- the height walk ---

// The highest part top over the point's x and z among the groups of the
// height list (box bounds inclusive), checking a group's parts only when
// its box holds the point and its top lies above the best so far. The
// best is the lowest float when nothing was found (or without an index);
// the result is whether it is 0 or more.
bool GetGridObjectHeight(const hxgl::S_VECTOR4* point, const StageAreaIndex* index, float* outHeight);

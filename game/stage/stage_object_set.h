#pragma once
// StageObjectSet: the placed objects of a stage (slot 6 of a stage set):
// object groups (one placed model each) made of object entries (one part
// each, with its own box), and the area index that files the groups under
// the stage's areas and its special lists.
//
// A group is one `StageObjectRecord` (a placed object) and an entry one
// `StageObjectPart`; both names are kept, the record names being the ones
// the gimmicks use.
//
// Only what the height answers and the gimmicks need is here yet: the
// groups' and entries' boxes and initial states, the area index with its
// lists, and the placement, definitions, flags, collision ids and effect
// slots the gimmicks drive. A group whose flag byte has
// kStageGroupHeightObject is a height object (a roof, a platform): it goes
// on the index's height list, and the height walk (GetGridObjectHeight)
// finds the highest part top over a point among those groups alone. The
// display lists, model and cloth instances and the object list's reader are
// the object code's to add; it fills the definition pointers below.
//
// The set is written while it loads and read-only while it is active:
// queries take no lock.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/memory_allocator.h"

struct StageLayout;
struct StagePartDraw;
class CGimmickBasic;
namespace hxgl {
class S_CE_OBJECT;
struct Frustum;
struct S_CAMERA;
}

// --- records ---

// The definitions below are what the object list's reader builds for each
// object and part (in memory, never a file record); the gimmicks only read
// them.

// One locator of a part: an attack id (-1 none) and its placement relative
// to the part.
struct StagePartLocator {
  int16_t attackId = -1;
  hxgl::S_MATRIX44 placement{};
};

// One collision shape of a part's collision data: its template object
// (cloned into the collision world; template kind 1 is the only kind a
// gimmick part can be built from) and its offset from the part.
struct StagePartShape {
  hxgl::S_CE_OBJECT* shapeTemplate = nullptr;
  int32_t templateKind = 0;
  hxgl::S_VECTOR4 offset{0.0f, 0.0f, 0.0f, 1.0f};
};

// One collision box of a part's model (debris is built from them).
struct StagePartBox {
  hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 size{};
};

struct StagePartCollisionData {
  const StagePartShape* shapes = nullptr;
  int32_t shapeCount = 0;
  const StagePartBox* boxes = nullptr;
  int32_t boxCount = 0;
};

struct StagePartDefinition {
  // The part's position in its object's frame, as the stage data places it
  // (gates move their leaves from here).
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  // Its turn (radians about x, then y, then z) and scale there.
  hxgl::S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 1.0f};
  int8_t collisionOption = 0;  // positive: the collision mask loses 0x10
  uint8_t material = 0;        // 0..15, the gimmick material table
  int8_t lodClass = 0;         // 0..9
  uint8_t debrisClass = 0;
  uint32_t debrisFlags = 0;    // nonzero: the part breaks into debris
  uint8_t obstacle = 0;        // 1: the part blocks passage on the battle map
  uint8_t kind = 0;            // 0..4 (IsStageObjectKind0..4)
  int8_t countByte = 0;        // IsStageObjectCountPositive
  // 1 or more: the part keeps its collision while no player is near.
  uint8_t farCollision = 0;
  // Nonzero: the part's effects are not its gimmick's to switch (the
  // group-wide starts and stops pass it by).
  uint16_t effectControl = 0;
  const StagePartLocator* locators = nullptr;
  int32_t locatorCount = 0;
};

// Where an effect slot sits on its part: a position and a turn (Euler
// angles in radians about x, y and z, as the stage effect table takes
// them) in the part's frame, and which effect it shows.
struct StagePartEffectPlacement {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
  // The effect the slot shows (read as unsigned 16 bits; valid below 512).
  int16_t effectId = 0;
};
// A part's effects: its locators from firstLocator on, how many effect
// slots it has, and where each slot sits (effectSlotCount placements; null:
// every slot at the part's origin).
struct StagePartEffectDefinition {
  int32_t firstLocator = 0;
  int32_t locatorCount = 0;
  int32_t effectSlotCount = 0;
  const StagePartEffectPlacement* placements = nullptr;
};

// The object's definition as the gimmicks read it.
struct StageObjectDefinition {
  int32_t gimmickKind = -1;   // 0..58, anything else: no gimmick
  int8_t durabilityClass = 0;
  int8_t targetSide = -1;     // -1 none, 0..3
  uint8_t hitFilter = 0;      // 0 any attack, 1..5 (the gimmick hit rules)
  // Mode 3: a gate's camera shakes start at referencePoint (in the
  // object's frame); any other mode: at the object's position.
  int8_t pointMode = 0;
  hxgl::S_VECTOR4 referencePoint{0.0f, 0.0f, 0.0f, 1.0f};
  // The row of the stage's parameter tables the gimmick reads (gusts: the
  // gust table); -1 none.
  int32_t parameterNumber = -1;
};

// The gimmick's placement record: its link id (-1 none), two parameter
// bytes and an index (the gate table slot, the break number; -1 none).
struct StageObjectPlacement {
  int16_t linkId = -1;
  int8_t param1 = -1;
  uint8_t param2 = 0;
  int32_t index = -1;
};
inline constexpr int8_t kStageObjectPointModeReference = 3;

// Part flag bits.
inline constexpr uint32_t kStagePartFixed = 0x2;        // no bob phase
inline constexpr uint32_t kStagePartHidden = 0x4;       // not drawn
inline constexpr uint32_t kStagePartNoCollision = 0x8;
inline constexpr uint32_t kStagePartBobPhaseSet = 0x80;

inline constexpr int32_t kStagePartEffectSlots = 8;
inline constexpr uint8_t kStagePartNoEffect = 255;
// Collision kinds of a part.
inline constexpr int32_t kStagePartCollisionStatic = 1;
inline constexpr int32_t kStagePartCollisionDynamic = 2;

struct StageObjectGroup;
struct StageInstanceContextTable;

// An object part (`StageObjectPart`): its boxes (minimum and maximum corner,
// w 1 once placed), placement, collision and effects.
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

  StageObjectGroup* owner = nullptr;
  const StagePartDefinition* definition = nullptr;
  const StagePartEffectDefinition* effectDefinition = nullptr;
  const StagePartCollisionData* collisionData = nullptr;
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion
  hxgl::S_MATRIX44 worldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The length of the local box's diagonal; the culling, drawing and
  // rolling tests take half of it as the part's reach.
  float radius = 0.0f;
  // The narrower of the world box's x and z sizes (a rolling stone's
  // diameter: half of it lies between its centre and the ground).
  float extent = 0.0f;
  // The last hit's impulse; a part that breaks throws its debris with it.
  hxgl::S_VECTOR4 impulse{};
  float bobPhase = 0.0f;
  float burnValue = 0.0f;
  // One collision id (-1 none) and one local matrix per shape of the
  // part's collision data, in two arrays of collisionSlots entries that the
  // object set's builder allocates with the part from the set's heap (null
  // and 0 for a part without collision data).
  int32_t* collisionIds = nullptr;
  hxgl::S_MATRIX44* collisionLocal = nullptr;
  int32_t collisionSlots = 0;
  // The running effect of each slot in the stage effect table.
  uint8_t effectSlots[kStagePartEffectSlots] = {255, 255, 255, 255, 255, 255, 255, 255};
  uint16_t objectId = 0;  // the part's id in the collision and effect systems
  int32_t collisionGroup = -1;
  int32_t collisionKind = kStagePartCollisionStatic;
  // The two banner colours a flag's cloth part is drawn with (white until
  // a flag is coloured).
  hxgl::S_VECTOR4 clothColour[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  // The banner design the cloth shows (-1 none) and its sub-design word.
  int32_t clothDesign = -1;
  int32_t clothSubDesign = 0;
  // The part was rebuilt as a flag part from a flag object's record.
  uint8_t flagPart = 0;
  // The part's stage cloth object (an index into the set's cloth pool, -1
  // none) and its draw state (stage_object_submit.h; null: not drawn).
  int32_t clothObject = -1;
  StagePartDraw* draw = nullptr;
  // The instance contexts of an animated part's model (AddStageInstanceContext;
  // null: the part is not animated). The model's instance list owns it.
  StageInstanceContextTable* instanceContexts = nullptr;
};
using StageObjectPart = StageObjectEntry;

// Group flag byte.
inline constexpr uint8_t kStageGroupHeightObject = 0x1;
inline constexpr uint8_t kStageGroupList1 = 0x2;
inline constexpr uint8_t kStageGroupList2 = 0x4;
// Set by a gimmick that drives the object (gates, doors, the draw bridge).
inline constexpr uint8_t kStageGroupGateOwned = 0x8;

// One placed model: its box over all its parts and its parts (entryCount
// entries from firstEntry).
// (`StageObjectRecord`.)
struct StageObjectGroup {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 boxMin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 boxMax{0.0f, 0.0f, 0.0f, 1.0f};
  StageObjectEntry* firstEntry = nullptr;
  // The object's 16-bit index in its set (the renderer's visibility bits,
  // the side records); -1 before it is built.
  int32_t id = -1;
  int32_t entryCount = 0;
  // The battle object number (0..99 for a battle object, else none).
  int32_t battleWord = -1;
  uint8_t flags = 0;
  uint8_t largestEntryClass = 5;
  // The length of the box's diagonal, and of its diagonal over x and z.
  float diagonal = 0.0f;
  float horizontalDiagonal = 0.0f;

  const StageObjectDefinition* definition = nullptr;
  const StageObjectPlacement* placement = nullptr;
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion
  hxgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 1.0f};
  hxgl::S_MATRIX44 worldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The gimmick that drives the object; null for an object without one.
  CGimmickBasic* gimmick = nullptr;
};
using StageObjectRecord = StageObjectGroup;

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

inline constexpr int32_t kStageAreaViews = 2;
inline constexpr int32_t kStageAreaWorkBlockBytes = (kStageAreaNone + 1) / 8;

struct StageAreaIndex {
  StageAreaNode nodes[kStageAreaNodeCount];
  uint16_t heads[kStageAreaListCount];
  uint16_t nextFresh = 0;
  StageAreaBox areaBoxes[kStageAreaIdCount];
  StageObjectGroup* groups = nullptr;
  int32_t groupCount = 0;
  // 1: the area boxes may be used for visibility tests.
  int32_t areaCulling = 1;
  // Each view's work block: the mark bits of its pass over the lists
  // (CollectViewAreaGroups), one for every group index a node can name.
  uint8_t workBlocks[kStageAreaViews][kStageAreaWorkBlockBytes] = {};
};

inline constexpr int32_t kStageExtraEntryCount = 4800;
// Spare groups after the loaded ones: on large stages, and one for the
// banner while game-mode flag 0x1000 is set.
inline constexpr int32_t kStageSpareGroupsLarge = 120;
inline constexpr uint32_t kGameModeBannerGroup = 0x1000;
inline constexpr uint32_t kGameModeSplitScreen = 0x1;
inline constexpr uint32_t kGameModeSplitScreenOff = 0x800000;

// The drawing distances: one per level-of-detail class 0..9, then the near
// radius, two factors (0.7, 0.4; never halved) and the object drawing
// distance.
inline constexpr int32_t kStageDistanceCount = 14;
inline constexpr int32_t kStageLodClassCount = 10;
inline constexpr int32_t kStageDistanceNear = 10;
inline constexpr int32_t kStageDistanceFactorA = 11;
inline constexpr int32_t kStageDistanceFactorB = 12;
inline constexpr int32_t kStageDistanceObjects = 13;
inline constexpr int32_t kStageListSizeCount = 5;

struct StageObjectData;
struct StageVisibleChain;
struct StageTimedObjectSlots;
struct StageModelObjectPools;
struct StageObjectDrawLists;
struct StagePieceGroupPool;
namespace hxgl {
class IMemoryAllocator;
}

struct StageObjectSet {
  StageObjectGroup* groups = nullptr;
  StageObjectEntry* entries = nullptr;
  StageAreaIndex* areaIndex = nullptr;
  int32_t entryCount = 0;
  int32_t groupCount = 0;
  // Groups allocated (groupCount plus the spare ones).
  int32_t groupCapacity = 0;
  // Large stages number kStageExtraEntryCount further entries from
  // extraEntryBase on (0: no such table); extraEntryCount is the group
  // count there. The table itself is made with the set's block on a battle
  // stage (PrepareStageObjectSet) and goes with it.
  int32_t extraEntryCount = 0;
  int32_t extraEntryBase = 0;
  StageObjectEntry* extraEntries = nullptr;
  // The loaded object data (its definitions are what groups and entries
  // point at) and the allocator of the groups, entries and collision
  // arrays.
  StageObjectData* objectData = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
  // One collision id and local matrix per shape of every entry; entries
  // point into them.
  int32_t* collisionIds = nullptr;
  hxgl::S_MATRIX44* collisionLocal = nullptr;
  int32_t listSizes[kStageListSizeCount] = {};
  float distances[kStageDistanceCount] = {};
  // Seconds until the next level-of-detail pass; -1 forces one.
  float lodTimer = -1.0f;
  // The sixteen timed object slots (stage_object_lod.h); null: none.
  StageTimedObjectSlots* timedSlots = nullptr;
  // The stage model and cloth object pools (stage_model_object.h) and the
  // per-view draw lists the submission fills (stage_draw_lists.h); null:
  // none made.
  StageModelObjectPools* modelObjects = nullptr;
  StageObjectDrawLists* drawLists = nullptr;
  // The sixteen groups of a broken object's flying pieces
  // (stage_break_fragments.h), with their lock; null: none made.
  StagePieceGroupPool* pieceGroups = nullptr;
  // The set's own program-heap block (null while not prepared) and the
  // binned heap over it, from which PrepareStageObjectSet makes the object
  // data record, the area index and the timed slots, and which then is the
  // set's allocator. A set filled from other storage leaves them empty.
  void* arena = nullptr;
  hxgl::CMemoryAllocator heap;

  // Releases the draw lists (ReleaseStageObjectSetLists; a load makes them
  // for its objects), every entry (collision arrays included) and group,
  // keeps the object data record but releases its buffers.
  void DetachObjects();
};

// Visits every part of the set: its entries, then the flag objects' table,
// which is whole when present (GetObjectEntry reads it so); its count word
// counts groups, not parts.
template <typename Visit>
void ForEachStageObjectPart(StageObjectSet* set, Visit visit) {
  for (int32_t i = 0; set->entries != nullptr && i < set->entryCount; ++i) visit(&set->entries[i]);
  for (int32_t i = 0; set->extraEntries != nullptr && i < kStageExtraEntryCount; ++i) visit(&set->extraEntries[i]);
}

// --- memory ---

// The heap of a set's own block: the battle stages' sets also hold the
// flag objects, the spare groups and the extra parts.
inline constexpr uint32_t kStageObjectHeapBytesLarge = 4608000;
inline constexpr uint32_t kStageObjectHeapBytes = 1536000;

// Before a load: ReleaseStageObjectSet, then the set's block from the
// program heap (the large heap on a battle stage, IsBattleStage) with a
// binned heap over it, which becomes the set's allocator; from it the
// object data record, the area index (empty), the sixteen timed object
// slots and the sixteen piece groups (free, each with a lock of its own
// when the engine system object can make one), and on a battle stage the
// table of kStageExtraEntryCount extra entries, each at its initial state.
// False, with nothing held, when the program heap or the block has no room.
bool PrepareStageObjectSet(StageObjectSet* set);
// Every object detached (DetachObjects), then what PrepareStageObjectSet
// made given back with the block; the set is empty. Nothing for a set that
// was never prepared, whose prepare failed, or that was filled from other
// storage.
void ReleaseStageObjectSet(StageObjectSet* set);

// --- initial states ---

void InitStageObjectEntry(StageObjectEntry* entry);
void InitStageObjectGroup(StageObjectGroup* group);

// --- loading ---

// The drawing distances (0, 5000, 10000, 10000, 20000, 20000, 40000, 40000,
// 80000, 256000, 8000, 0.7, 0.4, 8000; all but the two factors halved in
// split-screen play: game-mode flag 0x1 set and 0x800000 clear) and the
// display-list sizes (large stages 768, 8, 256, 64, 256; else 384, 4, 128,
// 32, 128).
void InitStageObjectSetDistances(StageObjectSet* set);
// groupCount from the object data's group count, entryCount the sum of
// the group sources' part counts; on large stages extraEntryCount =
// groupCount and extraEntryBase = entryCount.
void CountStageObjectEntries(StageObjectSet* set);
// `count` initialised entries or groups from the allocator (tag 41,
// alignment 16); null when it has no room.
StageObjectEntry* AllocateStageObjectEntries(int32_t count, hxgl::IMemoryAllocator* allocator);
StageObjectGroup* AllocateStageObjectGroupArray(int32_t count, hxgl::IMemoryAllocator* allocator);
// OBJECT_DATA_OK when the object data's group and part sources can build
// the counted groups: none named, or every group's run of parts inside the
// part sources and at most 65,535 entries in all (OBJECT_DATA_BAD_INDEX),
// and the set's group and entry counts those of the data (else
// OBJECT_DATA_BAD_COUNT); OBJECT_DATA_RECORDS_UNREAD when groups are named
// without sources.
int32_t CheckStageObjectSources(const StageObjectSet* set);
// The groups (plus 120 spare ones on large stages, else one with game-mode
// flag 0x1000) and the entries, each filled from its sources: placement,
// definitions, boxes, world matrices and bounds, one collision id (-1) and
// identity matrix per shape. False, with nothing allocated, when the set
// has no object data or allocator, its sources fail the check above or the
// allocator has no room.
bool AllocateStageObjectGroups(StageObjectSet* set);
// Binds an entry to its owner and definition and decides whether it is
// hidden: a level-of-detail class of 0 or below, or a class (capped at 9)
// whose drawing distance is 0.
void InitStageObjectPart(const StagePartDefinition* definition, StageObjectEntry* part, int32_t index,
                         StageObjectGroup* owner, const StageObjectSet* set);
// The class rule of that decision: a class of 0 or below (no definition:
// 0), or a class whose drawing distance in the set is 0 (no set: every
// class).
bool IsStagePartClassHidden(const StageObjectSet* set, const StagePartDefinition* definition);
// For an entry of class 9 (its definition's level-of-detail class,
// negative taken as 0 and above 9 as 9) whose first collision id is set:
// that id (when 0..1023) goes on the collision world's release list (which
// keeps 1,024 and ignores more), the id becomes -1 and its local matrix
// the identity; true. False otherwise, with nothing changed.
bool ReleaseEntryCollisionIds(StageObjectEntry* entry);
// ReleaseEntryCollisionIds, then the entry back to its initial state (its
// collision arrays belong to the set and are freed with it).
void ReleaseStageObjectEntry(StageObjectEntry* entry);
// ReleaseStageObjectEntry on each of `count` entries, then the array back
// to the allocator and the pointer cleared; nothing for a null array.
void ReleaseStageObjectEntryArray(StageObjectEntry** entries, int32_t count, hxgl::IMemoryAllocator* allocator);
// Empties the set's area index (on the active layout) and files every
// loaded group on it again; false when the set has no index or a group
// could not be filed.
bool RebuildHeightChains(StageObjectSet* set);
// Counts, checks and allocates the groups and entries from the set's
// loaded object data; on failure the set holds nothing and the reason is
// returned (an OBJECT_DATA_RESULT).
int32_t BuildStageObjects(StageObjectSet* set);
// Loads an object data image into the set: detach, distances, read, then
// BuildStageObjects. On failure the set holds nothing and the reason is
// returned. Until the group and entry records of the file can be decoded a
// file that names groups is refused with OBJECT_DATA_RECORDS_UNREAD.
int32_t LoadStageObjects(StageObjectSet* set, const uint8_t* image, uint32_t size);

// A set load's object step: the object file of the stage
// (kStageObjectFiles) read whole and handed to LoadStageObjectSetImage;
// false for a missing file (the set is detached either way).
bool LoadStageObjectSet(int32_t stageNumber, StageObjectSet* set);
// The object file's image: the set detached with its distances reset;
// then the image must be a container of exactly two sub-files (else
// false). Sub-file 0 is the object list, loaded into the set
// (LoadStageObjects) and filed on the area index over the active layout;
// sub-file 1 is the gimmick placement list, whose records are not read
// yet, so no gimmick is placed. An object list the reader refuses
// (truncated, wrong magic, counts that do not add up, no room) gives false
// with the set empty. One that names groups whose records cannot be
// decoded yet (OBJECT_DATA_RECORDS_UNREAD) also leaves the set empty but
// answers true: the stage then runs without its objects rather than not
// at all.
bool LoadStageObjectSetImage(StageObjectSet* set, const uint8_t* image, uint32_t size);

// --- releasing the drawing ---

// What the set drew with, given back before the set is reused: the model
// and cloth instance pools (ReleaseStageObjectSetPools), every entry's
// display and cloth indexes (-1) and its draw state's instance pointers
// (they named the pools' instances), and the views' draw lists
// (ReleaseStageObjectSetLists). The objects themselves stay. Nothing for
// a null set.
void ReleaseStageObjectDisplayLists(StageObjectSet* set);
// One stage set's: its settings' environment resources
// (ReleaseSettingsEnvResources) and ReleaseStageObjectDisplayLists on its
// object set. Nothing for a null set or a missing record.
struct StageSet;
void ReleaseStageSetObjects(StageSet* set);

// --- drawing range ---

// The extra drawing distance while a demo event of type 6 runs.
inline constexpr float kStageDrawBiasEvent = 10000.0f;
// 10,000 while a demo event of type 6 runs, else 0.
float GetStageDrawBias();
// An object not marked always-drawn (kStageGroupList1, a part of class 9
// or more) is out of range when `distance` exceeds the drawing distance of
// its largest part class plus the bias plus half its size (half its box
// diagonal).
bool IsStageObjectBeyondDrawRange(const StageObjectSet* set, const StageObjectGroup* group, float distance,
                                  float bias);

// --- queries ---

// Entry attribute tests on GetStageObjectEntry (false when absent).
bool IsStageObjectKind0(int32_t n);
bool IsStageObjectKind1(int32_t n);
bool IsStageObjectKind2(int32_t n);
bool IsStageObjectKind3(int32_t n);
bool IsStageObjectKind4(int32_t n);
bool IsStageObjectCountPositive(int32_t n);
// Group n of the active set (0 <= n < groupCount): its battle word (-1
// otherwise), its centre (nothing otherwise).
int32_t GetStageObjectGroupBattleWord(int32_t n);
void GetStageObjectGroupCentre(int32_t n, hxgl::S_VECTOR4* out);

// Entry n of the active object set: 0 <= n < entryCount, else one of the
// extra table; null for any other n or without a set.
StageObjectEntry* GetStageObjectEntry(int32_t n);
// The material (0..15) under `point`: stage object `objectIndex`'s own
// when it has one (its part's material byte below 16), else the layout
// cell's of the active layout; -1 names no object. 0 for a null point.
int32_t GetGroundMaterial(int32_t objectIndex, const hxgl::S_VECTOR4* point);
// The same on a given set; and its group n (null outside 0..groupCount-1).
StageObjectEntry* GetObjectEntry(StageObjectSet* set, int32_t n);
StageObjectGroup* GetObjectGroup(StageObjectSet* set, int32_t n);

// --- placement and bounds ---

// The part's world matrix from its position and rotation.
void RebuildPartMatrix(StageObjectEntry* entry);
// The part's world box: the eight corners of its local box through its
// world matrix (four would do for a turn about y alone, but a part tilted
// about x or z, a bridge deck or a lever, would lose its height), with the
// centre, the radius (the local box's diagonal length) and the extent (the
// narrower of the world box's x and z sizes).
void UpdatePartBounds(StageObjectEntry* entry);
// The object's box over its parts' world boxes, its centre, its diagonal
// and horizontal diagonal, and its largest level-of-detail class (a part
// without definition counts as 5, a negative class as 0, one above 9 as
// 9). The box follows parts wherever they stand, below the ground too.
// Nothing for an object without parts.
void UpdateObjectBounds(StageObjectGroup* group);
// Forgets the running effect of every effect slot of every part (each slot
// back to none); the effects themselves are left to end on their own. On
// a screen with kStageScreenDetachEffects each forgotten effect is first
// detached from its part (StageServices::detachStageEffect). Nothing
// without an object.
inline constexpr uint32_t kStageScreenDetachEffects = 0x2;
void ReleaseObjectEffects(StageObjectGroup* group);
// ReleaseObjectEffects on each of the `count` groups of a list (the
// layout's groups of a set); nothing for a null list or a count of 0 or
// less.
void ClearGroupEffectIds(StageObjectGroup* groups, int32_t count);

// --- the area index ---

// Every node indexed and unlinked, every list empty, no node handed out,
// the area boxes empty, area culling 1.
void InitHeightChains(StageAreaIndex* index);
// Empties the index, stores the groups, builds the area boxes from the
// layout's cells, and turns area culling off on stages 140..179.
void InitStageAreaIndex(StageAreaIndex* index, StageObjectGroup* groups, int32_t groupCount,
                        const StageLayout* layout);
// The index *holder names emptied (no groups, every list and box at
// rest), destroyed and given back to `allocator`, *holder cleared; nothing
// when it holds none.
void ReleaseAreaIndexRecord(hxgl::IMemoryAllocator* allocator, StageAreaIndex** holder);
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
// A group that moved or changed its flags: every node of it taken off
// every list of the active object set's index (wherever it was filed
// before), then filed under its present box and flags; false without an
// active index, for a group not of the index, or when a node could not be
// had (the group is then filed as far as the nodes went).
bool RefileStageObjectGroup(const StageObjectGroup* group);
// Area `area`'s box (its cells, 500 units each, over the stage's height
// range, 0 to kStageHeightMax)
// lies wholly outside the view volume. False for an area outside 0..127,
// while area culling is off (stages 140..179), for an area no cell
// carries, or without an index or view. The view's sign bits must be
// prepared (hxgl::Frustum::PrepareSignBits).
bool IsStageAreaCulled(const StageAreaIndex* index, const hxgl::Frustum* view, int32_t area);
// Group n of the index, null for n out of range (65535 included).
StageObjectGroup* GetAreaIndexGroup(int32_t n, const StageAreaIndex* index);
// One pass over the lists (a view's culling) marks the groups it met in
// `marks`, one bit per group of the index (bit n in byte n / 8, at least
// groupCount bits, cleared by the caller before the pass), and links them
// into `chain` (the view's visible chain). MarkHeightChain walks list
// 0..132 and links each group on it that the pass has not marked yet at the
// chain's head, marking it, so a group filed on several lists joins the
// pass's chain once. A group outside the index's groups or the chain's
// capacity is passed over; a corrupt list ends after every node was seen
// once. The number of groups linked: 0 for the free list, another list
// number, or a null index, marks or chain.
int32_t MarkHeightChain(const StageAreaIndex* index, int32_t list, uint8_t* marks, StageVisibleChain* chain);

// Zeroes view n's work block (n 0..1; nothing for another n).
void ClearAreaIndexWorkBlock(int32_t n, StageAreaIndex* index);
// The groups view `view` (0..1) may see, linked into its chain once each:
// the chain emptied and the view's work block cleared; every area of the
// 128-bit mask (four words, bit i of word i / 32 for area i) whose box is
// not culled by the frustum (IsStageAreaCulled; a null frustum culls
// nothing) marked (MarkHeightChain); then the flag-1, flag-2 and gate
// lists, always. True; false, with nothing done, for another view or
// without index, mask or chain.
bool CollectViewAreaGroups(StageAreaIndex* index, int32_t view, const hxgl::Frustum* frustum,
                           const uint32_t areaMask[4], StageVisibleChain* chain);
// The same for a view's camera: the mask is every area while the screen
// shows all areas (game-mode flag 0x40), else that of the view's special
// area on the active layout (GetAreaMask; every area for none); the
// frustum that of the camera's view-projection (none without camera).
inline constexpr uint32_t kGameModeAllAreas = 0x40;
bool CollectViewAreaGroups(StageAreaIndex* index, int32_t view, const hxgl::S_CAMERA* camera,
                           StageVisibleChain* chain);

// --- the height walk ---

// The highest part top over the point's x and z among the groups of the
// height list (box bounds inclusive), checking a group's parts only when
// its box holds the point and its top lies above the best so far. The
// best is the lowest float when nothing was found (or without an index);
// the result is whether it is 0 or more.
bool GetGridObjectHeight(const hxgl::S_VECTOR4* point, const StageAreaIndex* index, float* outHeight);

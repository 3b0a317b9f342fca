#pragma once
// StageGimmickSet: slot 7 of a stage set, the stage's gimmicks: the table
// of the placed gimmicks (up to 512) and the lists through which the
// stage's event handling addresses them (by number, ships and harbours by
// group and member, gates by gate index, ladders, action sequences,
// breakable crates, the ships, harbours and gusts, moving ships by object
// index).
//
// This is the set's data alone; the gimmick library (game/stage/gimmick/)
// creates the gimmicks, enters them here and takes them out again
// (RegisterStageGimmick, ReleaseStageGimmicks). The timed gimmick slots
// and placement list are the stage code's to add.
//
// Written on the thread that steps the stage; no lock.

#include <cstdint>

#include "game/stage/stage_gimmick_events.h"

class CGimmickBasic;
struct ShipSlotRecord;

inline constexpr int32_t kStageGimmickCapacity = 512;
inline constexpr int32_t kStageGimmickNumbers = 200;
inline constexpr int32_t kStageGimmickGroups = 16;
inline constexpr int32_t kStageGimmickGroupMembers = 16;
inline constexpr int32_t kStageGimmickBreaks = 20;
inline constexpr int32_t kStageGateCapacity = 64;

// A list of gimmicks in the order they were entered (at most the table's
// capacity, so it can never overflow while the table itself has room).
struct StageGimmickList {
  CGimmickBasic* items[kStageGimmickCapacity] = {};
  int32_t count = 0;
};

// The stage's gimmick parameter file ("DMIG") as loaded into the set: one
// block of the set's allocator holding the file's header, word table,
// entry table and data area, every entry checked to lie in the data area
// (game/stage/gimmick/gimmick_param_file.h loads and reads it). Empty: no
// file, every lookup gives its default.
struct GimmickParamFile {
  uint8_t* image = nullptr;
  uint32_t wordCount = 0;
  uint32_t entryCount = 0;
  uint32_t dataSize = 0;
};

// A moving ship and the object index it is found by.
struct StageGimmickByObject {
  int32_t objectIndex = -1;
  CGimmickBasic* gimmick = nullptr;
};

// ---- the flag table (game/stage/gimmick/stage_flags.h works it)
inline constexpr int32_t kStagePoleFlags = 20;
inline constexpr int32_t kStageFieldFlags = 40;
// The group words of the stage's swappable model list.
inline constexpr int32_t kStageSwappableGroupWords = 45;

class CGimmickBaseFlag;
class CGimmickDynamicBase;
struct StageObjectGroup;

// A flag entry's states: set and waiting to be placed (1), being placed
// (2), placed (5).
inline constexpr int32_t kStageFlagWaiting = 1;
inline constexpr int32_t kStageFlagPlacing = 2;
inline constexpr int32_t kStageFlagPlaced = 5;

// A flag entry: the flag object on a pole or in the field and the base
// flag gimmick (its partner) that shows the side's banner on it. Pole
// entries use `type`, field entries `value` and `placement`.
struct StageFlagEntry {
  int32_t key = -1;         // the pole's (object's) id
  int32_t modelGroup = -1;  // from the swappable list's group words
  int32_t sideSlot = 0;     // a: 0..1
  int32_t type = 0;         // b of a pole flag: 0..1
  int32_t modelIndex = 0;   // a * 8 + b * 4 (pole), a * 4 + 24 (field)
  int32_t value = 0;        // a field flag's value
  // The side shown: 0 or 1, any other value is neutral.
  int32_t sideValue = 0;
  int32_t placement[3] = {};  // a field flag's placement value, thrice
  int32_t state = 0;
  // The frame values of the flag's cloth: the previous, current and next.
  float frames[3] = {};
  StageObjectGroup* object = nullptr;
  CGimmickBaseFlag* partner = nullptr;
  // The dynamic base the set made for this entry (CreateStageBaseObjects);
  // it becomes the object's gimmick when it is attached to one
  // (AttachBaseObject). Null: none made.
  CGimmickDynamicBase* base = nullptr;
};
using StagePoleFlag = StageFlagEntry;
using StageFieldFlag = StageFlagEntry;

struct StageFlagTable {
  StagePoleFlag poles[kStagePoleFlags] = {};
  StageFieldFlag fields[kStageFieldFlags] = {};
  // The model display's banner (residence and model-display screens).
  CGimmickBaseFlag* banner = nullptr;
  // The swappable model list's group words; null while the stage has no
  // swappable list (the flags are then never placed).
  const int32_t* groupWords = nullptr;
};

struct StageGimmickSet {
  // The placed gimmicks; a null entry is a free slot.
  CGimmickBasic* table[kStageGimmickCapacity] = {};
  int32_t placedCount = 0;

  CGimmickBasic* byNumber[kStageGimmickNumbers] = {};
  CGimmickBasic* byGroup[kStageGimmickGroups][kStageGimmickGroupMembers] = {};
  // Gates of kinds 0..4: entry i is the gate of gate index i, the owner's
  // object index (0..63; gates of a higher index are not entered); empty
  // entries between are null and count is one past the highest.
  StageGimmickList gates;
  StageGimmickList ladders;
  StageGimmickList actionSequences;
  // Breakable crates: kinds 10 and 40 by their object index (below 20), and
  // kind 45 apart in the order they were made (at most 20), so that neither
  // ever takes the other's entry.
  CGimmickBasic* breaksByIndex[kStageGimmickBreaks] = {};
  CGimmickBasic* breaksInOrder[kStageGimmickBreaks] = {};
  int32_t breaksInOrderCount = 0;
  // Kinds 25, 26, 35 and 43.
  StageGimmickList shipsHarboursGusts;
  StageGimmickByObject movingShips[kStageGimmickCapacity] = {};
  int32_t movingShipCount = 0;
  GimmickParamFile paramFile;
  // The ship slots whose facing ramps are joined each frame (owned by the
  // stage's set-up, game/stage/gimmick/gimmick_ship_slots.h); null: none.
  ShipSlotRecord* shipSlots = nullptr;
  // The sides' flags on the stage's poles and in its field, and the model
  // display's banner.
  StageFlagTable flags;
  // The touches and attacks the collision step noted, per frame block
  // (stage_gimmick_events.h).
  StageGimmickEventQueue events[kGimmickEventBlocks];
};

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
// (RegisterStageGimmick, ReleaseStageGimmicks). The flag tables, timed
// gimmick slots and placement list are the stage code's to add.
//
// Written on the thread that steps the stage; no lock.

#include <cstdint>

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
};

#pragma once
// The ship slots: ships and harbours that lie side by side on a stage are
// grouped into sixteen slots of up to 64 ships each (a ship's group byte is
// its slot, its member byte its position). Every frame, after the gimmicks
// have stepped, each active slot joins the lowered ramps of its linked
// ships so that two facing ramps meet in the middle.
//
// A ship's ramp table entry links its ramp k to partner position k (the
// position of the other ship in the same slot) and partner ramp k (that
// ship's ramp), -1 for none.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

namespace hxgl {
class IMemoryAllocator;
}
class CGimmickShipBasic;

inline constexpr int32_t kShipSlotCount = 16;
inline constexpr int32_t kShipSlotPositions = 64;
inline constexpr int32_t kShipSlotUnused = -1;

struct ShipSlot {
  CGimmickShipBasic** buffer = nullptr;  // kShipSlotPositions ships, or null
  int32_t number = 0;
  // -1 unused; 0 a slot with a ship buffer; others configured without one.
  int32_t configuration = kShipSlotUnused;
  // 0 not yet decided, 1 ships present, -1 configured but empty.
  int32_t active = 0;
  int32_t secondWord = 0;
  int32_t linkWord = -1;
};

struct ShipSlotRecord {
  hxgl::IMemoryAllocator* allocator = nullptr;  // the slot buffers' heap
  ShipSlot slots[kShipSlotCount];
};

// Every slot to its initial values (number i, unused, no buffer).
void InitShipSlotRecord(ShipSlotRecord* record);
// 64 for configuration 0, else 0.
int32_t ShipSlotBufferSize(int32_t configuration);
// Slot i takes configuration byte i (the stage layout's ship slot bytes);
// a configured slot gets a buffer of ShipSlotBufferSize entries (cleared)
// from the record's allocator. False when a buffer could not be had (that
// slot then stays without one and takes no ships).
bool SetupShipSlots(ShipSlotRecord* record, const int8_t configuration[kShipSlotCount]);
// Slot <= 15 with configuration 0 and a ship or harbour kind (25, 26, 27,
// 35).
bool CanRegisterShip(const ShipSlotRecord* record, GimmickKind kind, int32_t slot);
// The ship kinds other than the chained ship: the moving and dummy ships
// and the harbour (26, 27, 35).
bool IsNonChainShipKind(GimmickKind kind);
// The gimmick into its slot's buffer at its position; false (the gimmick
// still works, it only joins no ramps) for a gimmick whose kind is not
// made as a ship or harbour class, a slot out of range or without buffer,
// or a position outside 0..63. The gimmick must be of its kind's class
// (GimmickClassOfKind), as the creator makes it.
bool RegisterShip(CGimmickBasic* gimmick, ShipSlotRecord* record);
// After the gimmicks are made: configured slots without ships are marked
// empty (-1), the others active (1).
void MarkEmptyShipSlots(ShipSlotRecord* record);
// A configured slot (configuration 0) still undecided becomes active (1);
// a slot already marked empty or active, or not configured, is left.
void ActivateShipSlot(ShipSlot* slot);
// Every buffer given back; every slot unused.
void ReleaseShipSlotRecord(ShipSlotRecord* record);
// The same, then the record's allocator word set to `next` (null clears
// it): the record is ready to be set up again on another heap.
void ReleaseShipSlotRecord(ShipSlotRecord* record, hxgl::IMemoryAllocator* next);
// One slot's buffer given back to `allocator` (the record's); the slot
// unused again, its number kept. Nothing without a slot; without an
// allocator the buffer is only dropped.
void ReleaseShipSlot(ShipSlot* slot, hxgl::IMemoryAllocator* allocator);
// ReleaseShipSlotRecord, then the record itself (made on `allocator`)
// destroyed and given back, its allocator word cleared first and *holder
// cleared; nothing when it holds none.
void ReleaseShipSlotRecordRecord(hxgl::IMemoryAllocator* allocator, ShipSlotRecord** holder);
// One slot's ramp joins (see the file comment); each pair is joined at
// most once a call, although both ships list each other.
void JoinShipRamps(ShipSlot* slot);
// JoinShipRamps of every active slot with a buffer; nothing without a
// record.
void JoinAllShipRamps(ShipSlotRecord* record);

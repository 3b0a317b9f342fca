#pragma once
// The event commands' slot table: 600 slots the battle's event commands
// read and write, one table per battle on the program heap (16-byte
// aligned), reached through one process-wide pointer between the battle's
// set-up and release.
//
// A slot's 16-bit value is 200 while the slot is free; a slot whose first
// byte (the value's low byte) is below 200 names a stage sound or
// environment entry. The two bytes after it and the slot's forty bytes
// start at 255; the fifty words after the slots start at 0. Their roles are
// the event commands'; nothing here reads them.

#include <cstdint>

inline constexpr int32_t kEventSlotCount = 600;
inline constexpr uint16_t kEventSlotFree = 200;
inline constexpr int32_t kEventSlotBytes = 40;
inline constexpr int32_t kEventSlotTableWords = 50;

struct EventSlot {
  uint16_t value;
  uint8_t pair[2];
  uint8_t bytes[kEventSlotBytes];
};
static_assert(sizeof(EventSlot) == 44);

struct EventSlotTable {
  EventSlot slots[kEventSlotCount];
  int32_t words[kEventSlotTableWords];
};

// Every slot free (value 200, its bytes 255) and the words 0. Nothing for
// a null table.
void ConstructEventSlotTable(EventSlotTable* table);
// Whether slot `slot` (0..599) names a stage sound or environment entry:
// its first byte is below 200. False for a slot out of range or a null
// table.
bool EventSlotNamesStageEntry(const EventSlotTable* table, int32_t slot);

// The battle's table: made (and constructed) on the program heap on the
// first call and kept until released; null when the heap has no room.
EventSlotTable* AllocEventSlotTable();
// The table made by AllocEventSlotTable; null outside a battle.
EventSlotTable* GetEventSlotTable();
// The table given back to the program heap, the pointer cleared. A second
// call does nothing.
void ReleaseEventSlotTable();

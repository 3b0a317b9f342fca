#include "game/battle/event/event_slot_table.h"

#include "engine/core/memory/program_heap.h"

namespace {

// Set up and released on the thread that steps the battle scene, which is
// also the only thread that runs the event commands.
EventSlotTable* g_eventSlotTable = nullptr;

}  // namespace

void ConstructEventSlotTable(EventSlotTable* table) {
  if (table == nullptr) return;
  for (EventSlot& slot : table->slots) {
    slot.value = kEventSlotFree;
    slot.pair[0] = slot.pair[1] = 0xFF;
    for (uint8_t& byte : slot.bytes) byte = 0xFF;
  }
  for (int32_t& word : table->words) word = 0;
}

bool EventSlotNamesStageEntry(const EventSlotTable* table, int32_t slot) {
  if (table == nullptr || slot < 0 || slot >= kEventSlotCount) return false;
  return (table->slots[slot].value & 0xFFu) < kEventSlotFree;
}

EventSlotTable* AllocEventSlotTable() {
  if (g_eventSlotTable == nullptr) {
    g_eventSlotTable = NewOnProgramHeap<EventSlotTable>();
    ConstructEventSlotTable(g_eventSlotTable);
  }
  return g_eventSlotTable;
}

EventSlotTable* GetEventSlotTable() { return g_eventSlotTable; }

void ReleaseEventSlotTable() {
  EventSlotTable* table = g_eventSlotTable;
  if (table == nullptr) return;
  g_eventSlotTable = nullptr;
  DeleteOnProgramHeap(table);
}

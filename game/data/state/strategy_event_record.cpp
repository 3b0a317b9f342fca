#include "game/data/state/strategy_event_record.h"

// Sections: tables and stamp, field accessors, the event-run table.

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = StrategyEventRecord;

constexpr MasterField kFields[STRATEGY_EVENT_FIELD_COUNT] = {
    /* HEAD */ MasterStored<uint8_t>(offsetof(R, head)),
    /* VALUE */ MasterStored<int16_t>(offsetof(R, values), 10),
    /* BYTE */ MasterStored<uint8_t>(offsetof(R, bytes), 4),
    /* LINK */
    WithStride(MasterRange<int16_t>(offsetof(R, links), 0, kStrategyEventIdCount - 1, 10,
                                    MASTER_WRITE_NONE, kStrategyEventNone),
               sizeof(StrategyEventLink)),
    /* LINK_VALUE */
    WithStride(MasterStored<int16_t>(offsetof(R, links) + offsetof(StrategyEventLink, value), 10, 0),
               sizeof(StrategyEventLink)),
    /* BYTE_E */ MasterStored<uint8_t>(offsetof(R, byteE)),
    /* BYTE_F */ MasterStored<int8_t>(offsetof(R, byteF)),
    /* TAIL */ MasterStored<int8_t>(offsetof(R, tail), 3),
};
constexpr MasterFieldTable<StrategyEventRecord, STRATEGY_EVENT_FIELD_ID,
                           STRATEGY_EVENT_FIELD_COUNT>
    kTable{kFields};

constexpr MasterBits kFlagsA = {offsetof(R, flagsA), 5};
constexpr MasterBits kFlagsB = {offsetof(R, flagsB), 10};

uint32_t g_strategyEventStamp = kStrategyEventInitialStamp;

}  // namespace

// ------------------------------------------------------- tables and stamp

RealmTable6* GetRealmTable6() {
  return static_cast<RealmTable6*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE6));
}
RealmTable0* GetRealmTable0() {
  return static_cast<RealmTable0*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE0));
}

StrategyEventRecord* GetStrategyEventRecord(RealmTable6* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const StrategyEventRecord* GetStrategyEventRecord(const RealmTable6* table, int32_t n) {
  return MasterRecordAt(table, n);
}
StrategyEventRecord* GetStrategyEventRecord(RealmTable0* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const StrategyEventRecord* GetStrategyEventRecord(const RealmTable0* table, int32_t n) {
  return MasterRecordAt(table, n);
}

uint32_t GetStrategyEventStamp() { return g_strategyEventStamp; }
void SetStrategyEventStamp(uint32_t stamp) { g_strategyEventStamp = stamp; }

// -------------------------------------------------------- field accessors

int32_t GetStrategyEventField(const StrategyEventRecord* record, STRATEGY_EVENT_FIELD_ID id,
                              int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestStrategyEventFlagA(const StrategyEventRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagsA, bit);
}
bool TestStrategyEventFlagB(const StrategyEventRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagsB, bit);
}
bool HasStrategyEventFlagB(const StrategyEventRecord* record) {
  return record != nullptr && record->flagsB != 0;
}

// ---------------------------------------------------- the event-run table

EventRunTable* GetEventRunTable() {
  return static_cast<EventRunTable*>(GetGameSingleton(GAME_SINGLETON_EVENT_RUN_TABLE));
}

int32_t CopyEventRun(const EventRunTable* table, int32_t start, EventRunEntry* out,
                     int32_t capacity) {
  if (table == nullptr || out == nullptr || start < 0 || start >= kEventRunEntryCount) return 0;
  const int16_t event = table->entries[start].event;
  if (event == kStrategyEventNone) return 0;
  int32_t count = 0;
  for (int32_t i = start; i < kEventRunEntryCount && count < capacity; ++i) {
    if (table->entries[i].event != event) break;
    std::memcpy(&out[count], &table->entries[i], sizeof(EventRunEntry));
    ++count;
  }
  return count;
}

#include "game/data/state/realm_work_tables.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

template <typename Table>
Table* Singleton(int32_t id) {
  static_assert(alignof(Table) <= 16);
  return static_cast<Table*>(GetGameSingleton(id));
}

template <size_t N>
int32_t ByteAt(const int8_t (&bytes)[N], int32_t element) {
  return (element >= 0 && static_cast<size_t>(element) < N) ? bytes[element] : -1;
}

}  // namespace

WorkTable16x12* GetWorkTable16x12() { return Singleton<WorkTable16x12>(GAME_SINGLETON_WORK_16X12); }
WorkTable576x4* GetWorkTable576x4() { return Singleton<WorkTable576x4>(GAME_SINGLETON_BLOCK_2304); }
WorkTable40x12* GetWorkTable40x12() { return Singleton<WorkTable40x12>(GAME_SINGLETON_BLOCK_480); }
WorkTable400x12* GetWorkTable400x12() {
  return Singleton<WorkTable400x12>(GAME_SINGLETON_BLOCK_4800);
}
WorkTable512x4* GetWorkTable512x4() { return Singleton<WorkTable512x4>(GAME_SINGLETON_BLOCK_2048); }
WorkTable1024x20* GetWorkTable1024x20() {
  return Singleton<WorkTable1024x20>(GAME_SINGLETON_BLOCK_20480);
}

WorkRecord12* GetWorkRecord12(WorkTable16x12* table, int32_t n) { return MasterRecordAt(table, n); }
WorkRecord4* GetWorkRecord4(WorkTable576x4* table, int32_t n) { return MasterRecordAt(table, n); }
WorkBytes12* GetWorkBytes12(WorkTable40x12* table, int32_t n) { return MasterRecordAt(table, n); }
WorkWordBytes12* GetWorkWordBytes12(WorkTable400x12* table, int32_t n) {
  return MasterRecordAt(table, n);
}
WorkByteWord4* GetWorkByteWord4(WorkTable512x4* table, int32_t n) {
  return MasterRecordAt(table, n);
}
WorkRecord20* GetWorkRecord20(WorkTable1024x20* table, int32_t n) {
  return MasterRecordAt(table, n);
}
void InitWorkRecord12(WorkRecord12* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}

int32_t GetWorkBytes12Byte(const WorkBytes12* record, int32_t element) {
  return record != nullptr ? ByteAt(record->bytes, element) : -1;
}
int32_t GetWorkWordBytes12Word(const WorkWordBytes12* record) {
  return record != nullptr ? record->word : -1;
}
int32_t GetWorkWordBytes12Byte(const WorkWordBytes12* record, int32_t element) {
  return record != nullptr ? ByteAt(record->bytes, element) : -1;
}
int32_t GetWorkByteWord4Byte(const WorkByteWord4* record) {
  return record != nullptr ? record->byte : -1;
}
int32_t GetWorkByteWord4Word(const WorkByteWord4* record) {
  return record != nullptr ? record->word : -1;
}

/*
 * Gives typed access to six singleton tables: a table getter casts the singleton's block, a record
 * getter bounds the index, and the field readers return signed values from the record. Null passes
 * down this chain, so a reader can take a record getter's result unchecked and answers -1. The
 * record pointers point into the shared table, so a write through one is seen by every later
 * reader.
 */
#include "game/data/state/realm_work_tables.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

// The cast is unchecked, so the id must name the block that was made for Table.
template <typename Table>
Table* Singleton(int32_t id) {
  static_assert(alignof(Table) <= 16);
  return static_cast<Table*>(GetGameSingleton(id));
}

// N comes from the array itself, so the bound follows the record's declaration: element 10 gives
// -1 for the 10 bytes of table 10 but reads a byte from the 12 of table 13. The negative test
// comes before the cast, which would turn -1 into a huge index. A stored -1 looks the same as an
// element outside.
template <size_t N>
int32_t ByteAt(const int8_t (&bytes)[N], int32_t element) {
  return (element >= 0 && static_cast<size_t>(element) < N) ? bytes[element] : -1;
}

}  // namespace

RealmTable7* GetRealmTable7() { return Singleton<RealmTable7>(GAME_SINGLETON_REALM_TABLE7); }
RealmTable14* GetRealmTable14() { return Singleton<RealmTable14>(GAME_SINGLETON_REALM_TABLE14); }
RealmTable13* GetRealmTable13() { return Singleton<RealmTable13>(GAME_SINGLETON_REALM_TABLE13); }
RealmTable10* GetRealmTable10() {
  return Singleton<RealmTable10>(GAME_SINGLETON_REALM_TABLE10);
}
RealmTable9* GetRealmTable9() { return Singleton<RealmTable9>(GAME_SINGLETON_REALM_TABLE9); }
RealmTable8* GetRealmTable8() {
  return Singleton<RealmTable8>(GAME_SINGLETON_REALM_TABLE8);
}

RealmTable7Record* GetRealmTable7Record(RealmTable7* table, int32_t n) { return MasterRecordAt(table, n); }
RealmTable14Record* GetRealmTable14Record(RealmTable14* table, int32_t n) { return MasterRecordAt(table, n); }
RealmTable13Record* GetRealmTable13Record(RealmTable13* table, int32_t n) { return MasterRecordAt(table, n); }
RealmTable10Record* GetRealmTable10Record(RealmTable10* table, int32_t n) {
  return MasterRecordAt(table, n);
}
RealmTable9Record* GetRealmTable9Record(RealmTable9* table, int32_t n) {
  return MasterRecordAt(table, n);
}
RealmTable8Record* GetRealmTable8Record(RealmTable8* table, int32_t n) {
  return MasterRecordAt(table, n);
}
void InitRealmTable7Record(RealmTable7Record* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}

int32_t GetRealmTable13Byte(const RealmTable13Record* record, int32_t element) {
  return record != nullptr ? ByteAt(record->bytes, element) : -1;
}
// The int16_t is sign-extended, so a stored -1 cannot be told from a null record.
int32_t GetRealmTable10Word(const RealmTable10Record* record) {
  return record != nullptr ? record->word : -1;
}
int32_t GetRealmTable10Byte(const RealmTable10Record* record, int32_t element) {
  return record != nullptr ? ByteAt(record->bytes, element) : -1;
}
int32_t GetRealmTable9Byte(const RealmTable9Record* record) {
  return record != nullptr ? record->byte : -1;
}
int32_t GetRealmTable9Word(const RealmTable9Record* record) {
  return record != nullptr ? record->word : -1;
}

/*
 * Turns row, seat, slot and index arguments into byte positions inside the actor resource tables
 * and decodes the few bytes found there. The readers check their own indices first and then go
 * through RunningTableBytes, which alone touches the running set and answers null when the set is
 * absent or the range leaves the table. The ModelRsc readers reach it by way of ModelRscRowBytes.
 * The bool readers write their output only once bytes were found, while EventWeaponModelId answers
 * -1 instead.
 */
#include "game/actor/resource/model_rsc_rows.h"

#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"

namespace {
constexpr int32_t kWeaponAttachTable = 5;
constexpr int32_t kModelRscTable = 7;
constexpr int32_t kBoneAdjustByte = 66;
constexpr int32_t kSeatNodeByte = 82;
constexpr int32_t kWeaponFlagsByte = 103;
constexpr int32_t kWeaponAttachEntryBytes = 4;
// The files of the event weapons' model tables follow one another in the
// character motion table's part: 23054 (D from byte 3,060, B from 3,570),
// then 23055 (C from its byte 0, A from 250).
constexpr int32_t kCharaMotionTable = 12;
constexpr uint32_t kSecondModelFileByte = 4080;

// `count` bytes at `at` of table `table` of the running set; null without
// the set or past the table's end.
const uint8_t* RunningTableBytes(int32_t table, uint32_t at, uint32_t count) {
  const ActorRscTables* tables = GetActorRscTables();
  if (tables == nullptr) return nullptr;
  const ActorRscTableLayout& layout = GetActorRscTableLayout(table);
  // Testing `at` first keeps the subtraction from wrapping; a plain at + count could overflow and
  // pass.
  if (at > layout.bytes || count > layout.bytes - at) return nullptr;
  return tables->bytes + layout.offset + at;
}

// Bytes at `at` of model resource row `row`; null outside the rows.
const uint8_t* ModelRscRowBytes(int32_t row, int32_t at, uint32_t count) {
  if (row < 0 || row >= kModelRscRowCount) return nullptr;
  static_assert(kModelRscRowCount * kModelRscRowBytes == 374400, "one row per resource id");
  // The last row's last byte is 3599 * 104 + 103 = 374399, just inside the 374400 asserted above.
  return RunningTableBytes(kModelRscTable, static_cast<uint32_t>(row * kModelRscRowBytes + at), count);
}

// Low byte first, read bytewise so `at` needs no alignment; FF FF gives -1 through the signed
// cast.
int16_t LoadS16(const uint8_t* at) { return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))); }
}  // namespace

bool ModelRscSeatNode(int32_t row, int32_t seat, int8_t* out) {
  // The seat has to be checked here: seat 8 would be byte 90, still inside the row, so the row
  // lookup would accept it.
  if (out == nullptr || seat < 0 || seat >= kModelRscSeatCount) return false;
  const uint8_t* at = ModelRscRowBytes(row, kSeatNodeByte + seat, 1);
  if (at == nullptr) return false;
  *out = static_cast<int8_t>(*at);
  return true;
}

bool ModelRscBoneAdjustment(int32_t row, int32_t index, ModelRscBoneAdjust* out) {
  if (out == nullptr || index < 0 || index >= kModelRscBoneAdjustCount) return false;
  const uint8_t* at = ModelRscRowBytes(row, kBoneAdjustByte + 4 * index, 4);
  if (at == nullptr) return false;
  *out = {static_cast<int8_t>(at[0]), static_cast<int8_t>(at[1]), static_cast<int8_t>(at[2]),
          static_cast<int8_t>(at[3])};
  return true;
}

bool ModelRscWeaponFlags(int32_t row, uint8_t* out) {
  if (out == nullptr) return false;
  const uint8_t* at = ModelRscRowBytes(row, kWeaponFlagsByte, 1);
  if (at == nullptr) return false;
  *out = *at;
  return true;
}

bool ReadWeaponAttachEntry(int32_t row, int32_t slot, WeaponAttachEntry* out) {
  if (out == nullptr || row < 0 || row >= kWeaponAttachRows || slot < 0 || slot >= kWeaponAttachSlots) return false;
  static_assert(kWeaponAttachRows * kWeaponAttachSlots * kWeaponAttachEntryBytes == 1600, "the whole table");
  // Row 99, slot 3 starts at (99 * 4 + 3) * 4 = 1596, the last whole entry.
  const uint8_t* at = RunningTableBytes(
      kWeaponAttachTable, static_cast<uint32_t>((row * kWeaponAttachSlots + slot) * kWeaponAttachEntryBytes),
      kWeaponAttachEntryBytes);
  if (at == nullptr) return false;
  *out = {LoadS16(at), LoadS16(at + 2)};
  return true;
}

int32_t EventWeaponModelId(int32_t table, int32_t index) {
  struct Place {
    uint32_t byte;
    int32_t count;
  };
  // Indexed by the table id, so the order must stay C, A, D, B. The runs touch without
  // overlapping: D ends at 3060 + 255 * 2 = 3570 where B starts, and C ends at 4080 + 125 * 2 =
  // 4330 where A starts.
  static constexpr Place kPlaces[] = {{kSecondModelFileByte, kEventWeaponModelsByType},
                                      {kSecondModelFileByte + 250, kEventWeaponModelsByType},
                                      {3060, kEventWeaponModelsByChara},
                                      {3570, kEventWeaponModelsByChara}};
  if (table < EventWeaponModelsC || table > EventWeaponModelsB) return -1;
  const Place& place = kPlaces[table];
  if (index < 0 || index >= place.count) return -1;
  const uint8_t* at = RunningTableBytes(kCharaMotionTable, place.byte + 2 * static_cast<uint32_t>(index), 2);
  return at != nullptr ? LoadS16(at) : -1;
}


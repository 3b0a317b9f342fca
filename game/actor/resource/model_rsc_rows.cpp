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

// `count` bytes at `at` of table `table` of the running set; null without
// the set or past the table's end.
const uint8_t* RunningTableBytes(int32_t table, uint32_t at, uint32_t count) {
  const ActorRscTables* tables = GetActorRscTables();
  if (tables == nullptr) return nullptr;
  const ActorRscTableLayout& layout = GetActorRscTableLayout(table);
  if (at > layout.bytes || count > layout.bytes - at) return nullptr;
  return tables->bytes + layout.offset + at;
}

// Bytes at `at` of model resource row `row`; null outside the rows.
const uint8_t* ModelRscRowBytes(int32_t row, int32_t at, uint32_t count) {
  if (row < 0 || row >= kModelRscRowCount) return nullptr;
  static_assert(kModelRscRowCount * kModelRscRowBytes == 374400, "one row per resource id");
  return RunningTableBytes(kModelRscTable, static_cast<uint32_t>(row * kModelRscRowBytes + at), count);
}

int16_t LoadS16(const uint8_t* at) { return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))); }
}  // namespace

bool ModelRscSeatNode(int32_t row, int32_t seat, int8_t* out) {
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
  const uint8_t* at = RunningTableBytes(
      kWeaponAttachTable, static_cast<uint32_t>((row * kWeaponAttachSlots + slot) * kWeaponAttachEntryBytes),
      kWeaponAttachEntryBytes);
  if (at == nullptr) return false;
  *out = {LoadS16(at), LoadS16(at + 2)};
  return true;
}

#include "game/actor/resource/model_rsc_rows.h"

#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"

namespace {
constexpr int32_t kModelRscTable = 7;
constexpr int32_t kSeatNodeByte = 82;
}  // namespace

bool ModelRscSeatNode(int32_t row, int32_t seat, int8_t* out) {
  const ActorRscTables* tables = GetActorRscTables();
  if (tables == nullptr || out == nullptr || row < 0 || row >= kModelRscRowCount || seat < 0 ||
      seat >= kModelRscSeatCount) {
    return false;
  }
  const ActorRscTableLayout& layout = GetActorRscTableLayout(kModelRscTable);
  static_assert(kModelRscRowCount * kModelRscRowBytes == 374400, "one row per resource id");
  const uint32_t at = static_cast<uint32_t>(row * kModelRscRowBytes + kSeatNodeByte + seat);
  if (at >= layout.bytes) return false;
  *out = static_cast<int8_t>(tables->bytes[layout.offset + at]);
  return true;
}

// Posing from saved edit records and the loaded body-shape data: an
// officer, a soldier and a horse record and the body-shape floats as
// CharaPoseInputWriter lays them out, posed into a given block and into
// the cache. The plain table counts as loaded up to the last full row the
// input supplies, as the loader sets it. A record byte that picks a row
// past the data would show here as a read outside the holder; a wrong row
// inside it cannot be seen here (the posing tests check the rows).

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/app/chara_posing.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "tools/data_writers/chara_pose_input_writer.h"

namespace {

using Input = datawriters::CharaPoseInputWriter;

// Copies the next `count` floats of the input into `out` (zero past its
// end).
void TakeFloats(const uint8_t* data, size_t size, size_t* at, float* out, size_t count) {
  const size_t bytes = count * sizeof(float);
  const size_t have = *at < size ? std::min(size - *at, bytes) : 0;
  std::memset(out, 0, bytes);
  if (have > 0) std::memcpy(out, data + *at, have);
  *at += bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool created = CreateEditTable();
  if (!created || size < Input::kFloatsAt) return 0;
  std::memcpy(GetEditTableOfficer(0), data, Input::kOfficerBytes);
  std::memcpy(GetEditTableSoldier(0), data + Input::kOfficerBytes, Input::kSoldierBytes);
  std::memcpy(GetEditTableHorse(0), data + Input::kOfficerBytes + Input::kSoldierBytes, Input::kHorseBytes);
  auto* cells = reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells);
  for (size_t c = 14; c < sizeof GetEditTable()->block.partCells; c += 16) cells[c] = data[Input::kCellFlagAt];

  CAllEditBodyShapeData* body = GetEditBodyShapeData();
  size_t at = Input::kFloatsAt;
  for (auto& shape : body->shape) TakeFloats(data, size, &at, &shape.rows[0][0], sizeof shape.rows / sizeof(float));
  for (auto& block : body->size) TakeFloats(data, size, &at, &block.rows[0][0], sizeof block.rows / sizeof(float));
  TakeFloats(data, size, &at, &body->partsSize.rows[0][0], sizeof body->partsSize.rows / sizeof(float));
  const size_t extraAt = at;
  TakeFloats(data, size, &at, &body->extra[0][0], sizeof body->extra / sizeof(float));
  const size_t extraRows = extraAt < size ? (size - extraAt) / sizeof body->extra[0] : 0;
  body->extraRowCount = static_cast<uint32_t>(std::min<size_t>(extraRows, kEditBodyExtraRows));

  CharaPoseBlock block;
  PoseCharaModel(nullptr, kCharaPoseKindOfficer, 0, &block);
  PoseCharaModel(nullptr, kCharaPoseKindSoldier, 0, &block);
  CountedIdTable* table = GetCountedIdTable();
  for (int32_t list = 0; list < kCountedIdLists; ++list) {
    if (!AddCountedId(0, table, list)) continue;
    (void)PoseCountedModel(0, table, list);
    ReleaseCountedId(0, table, list);
  }
  return 0;
}

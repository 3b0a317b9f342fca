/*
 * A table's kind picks one of five rows of functions, which turn a particle's start cell, age and
 * lifetime into a frame value and a frame index into a UV rectangle. Where a row's frame moves,
 * its Update and FrameAt share one formula: Update stores the result in the particle's state,
 * FrameAt returns it. The stepped row counts frames in updates instead of cells, so it has its own
 * start, rectangle and wrap functions, which convert by the rate. The kind indexes the rows
 * directly and must be below 5.
 */
#include "engine/effect/uv_frame_table.h"

#include <cmath>
#include <cstring>

#include "engine/effect/effect_node_fields.h"

namespace hxgl {

namespace {

// The remainder with the dividend's sign, in double.
float Fmod(double a, double b) { return static_cast<float>(std::fmod(a, b)); }

float CountOf(const UvFrameTable* table) { return static_cast<float>(table->count); }
// The cells lie directly behind the 16-byte header, so a table is only usable in one block with
// them.
const uint8_t* Cells(const UvFrameTable* table) { return reinterpret_cast<const uint8_t*>(table) + sizeof(UvFrameTable); }

float StateFloat(const uint8_t* state, uint32_t at) { return NodeFloat(state, at); }
constexpr uint32_t kStart = 0;
constexpr uint32_t kFrame = 4;
constexpr uint32_t kLifetime = 8;
constexpr uint32_t kAge = 12;

float ByAge(const UvFrameTable* table, float age, uint32_t start) {
  if (table->count == 0) return 0.0f;
  // With rate 8, age 1.5, start 2 and 10 cells this is 14 mod 10, frame 4. The fraction is kept.
  return Fmod(table->rate * age + static_cast<float>(start), CountOf(table));
}
float OverLife(const UvFrameTable* table, float age, float lifetime, uint32_t start) {
  if (table->count == 0) return 0.0f;
  // Here the rate is the number of cells passed in a whole life: rate 4 at half the lifetime adds
  // 2 to the start.
  return Fmod(table->rate * age / lifetime + static_cast<float>(start), CountOf(table));
}
float Stepped(const UvFrameTable* table, float frame) {
  if (table->count == 0) return 0.0f;
  // The rate is the number of updates a cell lasts. With rate 3 and 4 cells the cycle is 12
  // updates, so frame 11 goes back to 0.
  return Fmod(frame + 1.0f, table->rate * CountOf(table));
}

void NoUpdate(const UvFrameTable*, uint8_t*) {}
void UpdateByAge(const UvFrameTable* table, uint8_t* state) {
  SetNodeFloat(state, kFrame, ByAge(table, StateFloat(state, kAge), NodeWord(state, kStart)));
}
void UpdateOverLife(const UvFrameTable* table, uint8_t* state) {
  SetNodeFloat(state, kFrame,
               OverLife(table, StateFloat(state, kAge), StateFloat(state, kLifetime), NodeWord(state, kStart)));
}
void UpdateStepped(const UvFrameTable* table, uint8_t* state) {
  SetNodeFloat(state, kFrame, Stepped(table, StateFloat(state, kFrame)));
}

float FrameAtFixed(const UvFrameTable*, float frame, uint32_t, float, float) { return frame; }
float FrameAtByAge(const UvFrameTable* table, float, uint32_t start, float age, float) {
  return ByAge(table, age, start);
}
float FrameAtOverLife(const UvFrameTable* table, float, uint32_t start, float age, float lifetime) {
  return OverLife(table, age, lifetime, start);
}
float FrameAtStepped(const UvFrameTable* table, float frame, uint32_t, float, float) { return Stepped(table, frame); }

void WriteStart(uint8_t* out, uint32_t n) {
  SetNodeWord(out, 0, n);
  SetNodeFloat(out, 4, static_cast<float>(n));
}
void StartFrameCell(const UvFrameTable* table, uint8_t* out, uint32_t n) {
  WriteStart(out, table->count == 0 ? 0 : n % table->count);
}
void StartFrameStepped(const UvFrameTable* table, uint8_t* out, uint32_t n) {
  if (table->count == 0) {
    WriteStart(out, 0);
    return;
  }
  // The start cell becomes an update count: rate 3, 4 cells and n = 5 give 15 mod 12 = 3, the
  // first update of cell 1.
  const float f = Fmod(table->rate * static_cast<float>(n), table->rate * CountOf(table));
  WriteStart(out, f > 0.0f ? static_cast<uint32_t>(f) : 0);
}

void CopyCell(const UvFrameTable* table, uint8_t* out, uint32_t index) {
  if (index >= table->count) {
    std::memset(out, 0, kUvCellBytes);
    return;
  }
  std::memcpy(out, Cells(table) + kUvCellBytes * uint64_t{index}, kUvCellBytes);
}
void FrameRectCell(const UvFrameTable* table, uint8_t* out, uint32_t index, float) { CopyCell(table, out, index); }
void FrameRectStepped(const UvFrameTable* table, uint8_t* out, uint32_t index, float) {
  // Back from updates to cells: index 7 at rate 3 is 2.33, cell 2. Without a positive rate cell 0
  // is shown.
  const float cell = table->rate > 0.0f ? static_cast<float>(index) / table->rate : 0.0f;
  // Converting a float of 2^32 or more to uint32_t is undefined, so such values become the count,
  // which CopyCell answers with zeros.
  CopyCell(table, out, cell < 4294967040.0f ? static_cast<uint32_t>(cell) : table->count);
}
// The rectangle slides by whole periods of its own width rounded up.
void FrameRectScrolled(const UvFrameTable* table, uint8_t* out, uint32_t index, float t) {
  CopyCell(table, out, index);
  if (index >= table->count) return;
  // This kind keeps two 16-bit speeds in the rate's four bytes, so its row must not use functions
  // that read the rate as a float.
  int16_t speed[2];
  std::memcpy(speed, &table->rate, sizeof(speed));
  const float u0 = NodeFloat(out, 0), v0 = NodeFloat(out, 4), u1 = NodeFloat(out, 8), v1 = NodeFloat(out, 12);
  // Speed 512 at t = 3 gives 1.5; a cell 0.25 wide has period 1, so du is 0.5. Both edges move by
  // it, which keeps the cell's size.
  const float du = Fmod(static_cast<float>(speed[0]) * t / 1024.0f, std::ceil(std::fabs(u1 - u0)));
  const float dv = Fmod(t * static_cast<float>(speed[1]) / 1024.0f, std::ceil(std::fabs(v1 - v0)));
  SetNodeFloat(out, 0, u0 + du);
  SetNodeFloat(out, 4, v0 + dv);
  SetNodeFloat(out, 8, u1 + du);
  SetNodeFloat(out, 12, v1 + dv);
}

uint32_t WrapCell(const UvFrameTable* table, uint32_t n) { return table->count == 0 ? 0 : n % table->count; }
uint32_t WrapStepped(const UvFrameTable* table, uint32_t n) {
  // The wrap is done in cells and then scaled to updates, the unit FrameRectStepped expects: n = 6
  // of 4 cells at rate 3 is cell 2, index 6.
  const float f = table->rate * static_cast<float>(WrapCell(table, n));
  return f > 0.0f && f < 4294967040.0f ? static_cast<uint32_t>(f) : 0;
}

}  // namespace

// The order must match UV_FRAME_KIND_ID.
const UvFrameTableRow UvFrameTableOps[kUvFrameTableKinds] = {
    {NoUpdate, FrameAtFixed, StartFrameCell, FrameRectCell, WrapCell},
    {UpdateByAge, FrameAtByAge, StartFrameCell, FrameRectCell, WrapCell},
    {UpdateOverLife, FrameAtOverLife, StartFrameCell, FrameRectCell, WrapCell},
    {UpdateStepped, FrameAtStepped, StartFrameStepped, FrameRectStepped, WrapStepped},
    {NoUpdate, FrameAtFixed, StartFrameCell, FrameRectScrolled, WrapCell},
};

}  // namespace hxgl

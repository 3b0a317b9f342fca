/*
 * Picks three neighbouring floats out of the body tables as vectors, and maps a body part to its
 * partner on the other side. The public triple readers only choose a table group and a first
 * column; the shared helpers check the bounds and build the vector. The mirror lookup uses two
 * constant lists of part ranges and no body data.
 */
#include "game/data/state/edit_body_readers.h"

namespace {

constexpr hxgl::S_VECTOR4 kNone = {0.0f, 0.0f, 0.0f, 0.0f};

// Does no checking: the row must hold at least first + 3 floats.
hxgl::S_VECTOR4 Triple(const float* row, uint32_t first, float w) {
  return {row[first], row[first + 1], row[first + 2], w};
}

hxgl::S_VECTOR4 ShapeTriple(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder,
                            uint32_t first) {
  // The indices are unsigned, so a negative number passed in wraps to a huge one and fails these
  // upper limits too.
  if (holder == nullptr || table >= kEditBodyShapeTableCount || row >= kEditBodyShapeRows) {
    return kNone;
  }
  return Triple(holder->shape[table].rows[row], first, 1.0f);
}

hxgl::S_VECTOR4 SizeTriple(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder,
                           uint32_t first) {
  if (holder == nullptr || table >= kEditBodySizeTableCount || row >= kEditBodySizeRows) {
    return kNone;
  }
  return Triple(holder->size[table].rows[row], first, 1.0f);
}

}  // namespace

hxgl::S_VECTOR4 GetShapeTriple1(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder) {
  return ShapeTriple(table, row, holder, 0);
}

hxgl::S_VECTOR4 GetShapeTriple2(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder) {
  return ShapeTriple(table, row, holder, 3);
}

hxgl::S_VECTOR4 GetShapeTriple3(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder) {
  return ShapeTriple(table, row, holder, 6);
}

hxgl::S_VECTOR4 GetSizeTriple1(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder) {
  return SizeTriple(table, row, holder, 0);
}

hxgl::S_VECTOR4 GetSizeTriple2(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder) {
  return SizeTriple(table, row, holder, 3);
}

hxgl::S_VECTOR4 GetExtraTriple(int32_t selector, uint32_t row, const CAllEditBodyShapeData* holder) {
  if (holder == nullptr || row >= kEditBodyExtraRows) return kNone;
  const float* cells = holder->extra[row];
  // The w component differs by selector here, while the shape and size readers fix it at 1.
  switch (selector) {
    case 0: return Triple(cells, 0, 0.0f);
    case 1: return Triple(cells, 3, 1.0f);
    case 2: return Triple(cells, 6, 0.0f);
    default: return kNone;
  }
}

float GetShapeTrailerValue(uint32_t table, const CAllEditBodyShapeData* holder) {
  if (holder == nullptr || table >= kEditBodyShapeTableCount) return 0.0f;
  // The trailer sits in the last ordinary row, so the shape triple readers can reach that row as
  // well.
  return holder->shape[table].rows[kEditBodyShapeRows - 1][4];
}

int32_t GetMirrorBodyPart(int32_t part) {
  // Neighbours paired inside a run: first with first + 1, and so on.
  struct PairRun {
    int32_t first;
    int32_t last;
  };
  // Each run must hold an even number of parts, or its last part would be paired with one outside
  // the run.
  static constexpr PairRun kPairRuns[] = {{3, 8}, {13, 58}, {60, 61}, {82, 83}, {95, 96}};
  // Runs whose parts all move by the same step to the other side.
  struct ShiftRun {
    int32_t first;
    int32_t last;
    int32_t step;
  };
  // Every run needs its opposite: 63..69 moves by 8 to 71..77, and 71..77 moves back by -8. A run
  // without its counterpart would break the round trip.
  static constexpr ShiftRun kShiftRuns[] = {{63, 69, 8},    {71, 77, -8},  {85, 89, 5},
                                            {90, 94, -5},   {99, 100, 2},  {101, 102, -2},
                                            {103, 105, 3},  {106, 108, -3}};

  for (const PairRun& run : kPairRuns) {
    if (part >= run.first && part <= run.last) {
      // Counted from the run's start, not from zero: in 13..58, part 13 gives 14 and part 14 gives
      // 13.
      return ((part - run.first) % 2 == 0) ? part + 1 : part - 1;
    }
  }
  for (const ShiftRun& run : kShiftRuns) {
    if (part >= run.first && part <= run.last) return part + run.step;
  }
  // Parts in no run, such as 0, 59 or 70, end here along with values that are no part at all.
  return -1;
}

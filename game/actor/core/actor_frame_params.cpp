/*
 * Hands out rows in the parameter tables of the render-frame block being built. An Add function
 * asks TakeParamRow for a row, writes its value there and returns the row number in the narrow
 * form a render object keeps. The fill counters are plain integers, so appends must come from one
 * thread, after BeginActorFrameParams has emptied them for the frame.
 */
#include "game/actor/core/actor_frame_params.h"

#include "game/actor/core/act_main_model_object.h"

namespace {

// The next row of `table` in the block being built, counted; -1 when the
// block already holds `capacity` of them.
int32_t TakeParamRow(ActorDrawSet* set, ActorParamTable table, int32_t capacity, ActorFrameParams** frame) {
  if (set == nullptr) return -1;
  ActorFrameParams& params = set->frames[RenderFrameBeingBuilt() % kActorFrameBuffers];
  int32_t& fill = params.fill[table];
  // A counter outside the table (never set by these appenders) takes no row.
  if (fill < 0 || fill >= capacity) return -1;
  *frame = &params;
  // The old count is the row and the raised count is the number in use: with 100 shade rows, a
  // fill of 99 gives row 99, and the next call finds 100 and gets -1.
  return fill++;
}

// 255 stands for no row, so a table answered through here can use rows 0 to 254 at most; a larger
// row number would be cut to its low byte.
uint8_t RowOrNone(int32_t row) { return row < 0 ? kNoActorParamRow : static_cast<uint8_t>(row); }

}  // namespace

void BeginActorFrameParams(ActorDrawSet* set) {
  if (set == nullptr) return;
  for (int32_t& fill : set->frames[RenderFrameBeingBuilt() % kActorFrameBuffers].fill) fill = 0;
}

uint8_t AddDirtParams(ActorDrawSet* set, const hxgl::S_VECTOR4& value) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorDirtTable, kActorDirtRows, &frame);
  if (row >= 0) frame->dirt[row] = value;
  return RowOrNone(row);
}

uint8_t AddRimParams(ActorDrawSet* set, const hxgl::S_VECTOR4& colour, float first, float second) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorRimTable, kActorRimRows, &frame);
  if (row >= 0) {
    frame->rimColours[row] = colour;
    frame->rimPairs[0][row] = first;
    frame->rimPairs[1][row] = second;
  }
  return RowOrNone(row);
}

uint8_t AddShadeParams(ActorDrawSet* set, const hxgl::S_VECTOR4& value) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorShadeTable, kActorShadeParamRows, &frame);
  if (row >= 0) frame->shade[row] = value;
  return RowOrNone(row);
}

uint8_t AddBlendRecord(ActorDrawSet* set, const ActorBlendRecord& record) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorBlendTable, kActorRecordRows, &frame);
  if (row >= 0) frame->blends[row] = record;
  return RowOrNone(row);
}

uint8_t AddColourControllerRecord(ActorDrawSet* set, const ActorControllerRecord& record) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorControllerTable, kActorRecordRows, &frame);
  if (row >= 0) frame->controllers[row] = record;
  return RowOrNone(row);
}

int16_t AddColourTableEntry(ActorDrawSet* set, const hxgl::S_VECTOR4& colour) {
  ActorFrameParams* frame = nullptr;
  const int32_t row = TakeParamRow(set, kActorColourTable, kActorColourRows, &frame);
  if (row < 0) return kNoColourIndex;
  frame->colours[row] = colour;
  return static_cast<int16_t>(row);
}

#pragma once
// The appenders of the draw set's per-frame parameter tables: each model
// module that publishes a dirt, rim, shade, colour, blend or controller
// value this frame appends it to the tables of the render-queue block
// being built and keeps the row it got in its render object.
//
// Every table has its own fill counter per block. A block is filled again
// three frames later, so BeginActorFrameParams empties the counters of the
// block being built before the first append of a frame, and a render
// object that publishes nothing this frame must drop the rows it kept from
// three frames ago (CActMainModelObject::ClearBuiltSlots): those rows now
// belong to whoever appended them first this time.
//
// Runs on the stepping thread; the drawing thread reads another block.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_draw_set.h"

// Which fill counter of ActorFrameParams::fill serves which table.
enum ActorParamTable : int32_t {
  kActorDirtTable = 0,
  kActorRimTable = 1,
  kActorShadeTable = 2,
  kActorColourTable = 3,
  kActorBlendTable = 4,
  kActorControllerTable = 5,
};

// How many entries a frame takes of each table. The shade table holds
// more vectors than a frame appends.
inline constexpr int32_t kActorShadeParamRows = 100;

// The fill counters of the block being built back to 0.
void BeginActorFrameParams(ActorDrawSet* set);

// Each appends one entry to the block being built and answers its row, or
// kNoActorParamRow (255) when that block's table is full or there is no
// draw set; nothing is written then.
uint8_t AddDirtParams(ActorDrawSet* set, const hxgl::S_VECTOR4& value);
// The rim colour and its two values, one row of the three rim tables.
uint8_t AddRimParams(ActorDrawSet* set, const hxgl::S_VECTOR4& colour, float first, float second);
uint8_t AddShadeParams(ActorDrawSet* set, const hxgl::S_VECTOR4& value);
uint8_t AddBlendRecord(ActorDrawSet* set, const ActorBlendRecord& record);
// The record is copied; its texture list is not referenced (the module
// that appends it holds the list for as long as it draws).
uint8_t AddColourControllerRecord(ActorDrawSet* set, const ActorControllerRecord& record);

// The colour table has 900 rows, so 255 is a real row: a full table
// answers kNoColourIndex (-1) instead.
int16_t AddColourTableEntry(ActorDrawSet* set, const hxgl::S_VECTOR4& colour);

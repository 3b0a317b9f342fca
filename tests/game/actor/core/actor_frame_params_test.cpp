// The per-frame parameter appenders: each table fills its rows in order in
// the block being built and answers none once full (the colour table -1,
// since 255 is one of its rows), a new frame starts the counts again, and a
// render object drops the rows it did not publish this frame.

#include "game/actor/core/actor_frame_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/actor/core/act_main_model_object.h"

namespace {

// Only x changes with i. The largest number used is 909, which a float holds exactly, so comparing
// x alone is enough to recognise an entry.
hxgl::S_VECTOR4 ParamValue(int32_t i) { return {static_cast<float>(i), 0.5f, -1.0f, 2.0f}; }

// Without a render queue the block being built is 0.
constexpr uint32_t kBuiltBlock = 0;

// One row per appender, with the typed call hidden behind two function objects. The braces in
// int32_t{...} refuse a narrowing conversion, so each table's own row type has to widen without
// loss before it is compared.
struct ParamTable {
  const char* name;
  // Also serves as the table's identity: NoRowOf and the dirt check below tell tables apart by
  // this number alone, so a new table with 40 or 900 rows would be taken for the dirt or colour
  // table.
  int32_t capacity;
  std::function<int32_t(ActorDrawSet*, int32_t)> add;     // appends entry i, answers the row
  std::function<bool(const ActorFrameParams&, int32_t, int32_t)> holds;  // row r holds entry i
};

// The capacities are literals on purpose of the test: a table that grows or shrinks breaks the
// fill loop or the refusal check until its number here is changed too.
const ParamTable kParamTables[] = {
    {"dirt", 40, [](ActorDrawSet* s, int32_t i) { return int32_t{AddDirtParams(s, ParamValue(i))}; },
     [](const ActorFrameParams& p, int32_t r, int32_t i) { return p.dirt[r].x == ParamValue(i).x; }},
    {"rim", 100,
     [](ActorDrawSet* s, int32_t i) { return int32_t{AddRimParams(s, ParamValue(i), i + 0.25f, -i - 0.5f)}; },
     [](const ActorFrameParams& p, int32_t r, int32_t i) {
       // The fractions are exact in binary, so == holds. Entry 10 stores 10.25 in the first pair
       // row and -10.5 in the second, and swapped rows would fail.
       return p.rimColours[r].x == ParamValue(i).x && p.rimColours[r].w == 2.0f && p.rimPairs[0][r] == i + 0.25f &&
              p.rimPairs[1][r] == -i - 0.5f;
     }},
    {"shade", 100, [](ActorDrawSet* s, int32_t i) { return int32_t{AddShadeParams(s, ParamValue(i))}; },
     [](const ActorFrameParams& p, int32_t r, int32_t i) { return p.shade[r].x == ParamValue(i).x; }},
    {"colour", 900, [](ActorDrawSet* s, int32_t i) { return int32_t{AddColourTableEntry(s, ParamValue(i))}; },
     [](const ActorFrameParams& p, int32_t r, int32_t i) { return p.colours[r].x == ParamValue(i).x; }},
    {"blend", 100,
     [](ActorDrawSet* s, int32_t i) {
       // The two fields differ by 3 for the same entry, so a record stored with its members mixed
       // up does not match.
       ActorBlendRecord record;
       record.ratio1 = static_cast<float>(i);
       record.index2 = i + 3;
       return int32_t{AddBlendRecord(s, record)};
     },
     [](const ActorFrameParams& p, int32_t r, int32_t i) {
       return p.blends[r].ratio1 == static_cast<float>(i) && p.blends[r].index2 == i + 3;
     }},
    {"controller", 100,
     [](ActorDrawSet* s, int32_t i) {
       // The marks are spread over the head word and two separate channels, so a copy that takes
       // only part of the record is noticed.
       ActorControllerRecord record;
       record.word = i;
       record.channels[2].textureIndex = i + 1;
       record.channels[2].enabled = 1;
       record.channels[1].colour[0] = 0.25f;
       return int32_t{AddColourControllerRecord(s, record)};
     },
     [](const ActorFrameParams& p, int32_t r, int32_t i) {
       const ActorControllerRecord& c = p.controllers[r];
       return c.word == i && c.channels[2].textureIndex == i + 1 && c.channels[2].enabled == 1 &&
              c.channels[1].colour[0] == 0.25f;
     }},
};

// The result has to match what the table itself answers when full, 900 rows being the sign of the
// colour table.
int32_t NoRowOf(const ParamTable& table) { return table.capacity == kActorColourRows ? kNoColourIndex : kNoActorParamRow; }

TEST(ActorFrameParams, EachTableFillsItsRowsInOrderThenAnswersNone) {
  for (const ParamTable& table : kParamTables) {
    SCOPED_TRACE(table.name);
    auto set = std::make_unique<ActorDrawSet>();
    BeginActorFrameParams(set.get());
    // Entries run 10 ahead of rows: row 0 holds entry 10. A row still at zero therefore cannot
    // pass for a written one.
    for (int32_t i = 0; i < table.capacity; ++i) ASSERT_EQ(table.add(set.get(), i + 10), i);
    // Entry 7 is smaller than all the entries appended above, so it would stand out in whichever
    // row it had overwritten.
    EXPECT_EQ(table.add(set.get(), 7), NoRowOf(table));
    // The refused entry overwrote nothing; the rows hold what was appended.
    for (int32_t r = 0; r < table.capacity; ++r) ASSERT_TRUE(table.holds(set->frames[kBuiltBlock], r, r + 10)) << r;
    // The other blocks were not touched.
    for (uint32_t f = 0; f < kActorFrameBuffers; ++f) {
      if (f != kBuiltBlock) {
        // Entry 10 is what row 0 of the built block holds, so finding it here would mean the
        // append went to more than one block.
        EXPECT_FALSE(table.holds(set->frames[f], 0, 10)) << f;
      }
    }
  }
}

TEST(ActorFrameParams, TablesCountApartAndANewFrameStartsAgain) {
  auto set = std::make_unique<ActorDrawSet>();
  BeginActorFrameParams(set.get());
  for (int32_t i = 0; i < kActorDirtRows; ++i) AddDirtParams(set.get(), ParamValue(i));
  // A full dirt table leaves the others their first rows.
  for (const ParamTable& table : kParamTables) {
    // The dirt table is skipped because it is full at this point and would answer none rather than
    // 0.
    if (table.capacity != kActorDirtRows) {
      EXPECT_EQ(table.add(set.get(), 1), 0) << table.name;
    }
  }
  // Without this second start the dirt table would still refuse, and the others would answer row 1
  // instead of 0.
  BeginActorFrameParams(set.get());
  for (const ParamTable& table : kParamTables) EXPECT_EQ(table.add(set.get(), 2), 0) << table.name;
}

TEST(ActorFrameParams, ColourRow255IsARowAndAFullTableAnswersMinusOne) {
  auto set = std::make_unique<ActorDrawSet>();
  BeginActorFrameParams(set.get());
  // Takes rows 0 to 254, so the next append lands exactly on row 255.
  for (int32_t i = 0; i < 255; ++i) AddColourTableEntry(set.get(), ParamValue(i));
  EXPECT_EQ(AddColourTableEntry(set.get(), ParamValue(255)), 255);
  for (int32_t i = 256; i < kActorColourRows; ++i) AddColourTableEntry(set.get(), ParamValue(i));
  EXPECT_EQ(AddColourTableEntry(set.get(), ParamValue(1)), -1);
  // Row and entry number agree in this test, so the last row must read 899; an overwrite by the
  // refused entry would leave 1 there.
  EXPECT_EQ(set->frames[kBuiltBlock].colours[899].x, 899.0f);
}

TEST(ActorFrameParams, WithoutADrawSetNothingIsTaken) {
  BeginActorFrameParams(nullptr);
  for (const ParamTable& table : kParamTables) EXPECT_EQ(table.add(nullptr, 1), NoRowOf(table)) << table.name;
}

TEST(ActorFrameParams, ABrokenCounterTakesNoRow) {
  // No frame start here, since it would reset the counters that are about to be spoiled by hand.
  auto set = std::make_unique<ActorDrawSet>();
  // One counter lies below its table and one beyond it. A check of the upper end alone would let
  // -3 through and write in front of the first row.
  set->frames[kBuiltBlock].fill[kActorDirtTable] = -3;
  set->frames[kBuiltBlock].fill[kActorColourTable] = 5000;
  EXPECT_EQ(AddDirtParams(set.get(), ParamValue(1)), kNoActorParamRow);
  EXPECT_EQ(AddColourTableEntry(set.get(), ParamValue(1)), kNoColourIndex);
}

TEST(ActorFrameParams, ClearBuiltSlotsDropsEveryRowOfTheBuiltBlockButTheTag) {
  // Both objects get the same calls through the base pointer, so SetDirtSlot must also be callable
  // on an object that is not a dirt one.
  CActDirtModelObject dirt;
  CActMainModelObject plain;
  for (CActMainModelObject* object : {static_cast<CActMainModelObject*>(&dirt), &plain}) {
    object->SetStencilTag(9);
    object->SetRimSlot(1);
    object->SetShadeSlot(2);
    object->SetColourIndex(300);
    object->SetBlendSlot(4);
    object->SetControllerSlot(5);
    object->SetDirtSlot(6);
    // Another block keeps its rows.
    object->rimSlot[1] = 7;
    object->colourIndex[2] = 8;
    object->ClearBuiltSlots();
    EXPECT_EQ(object->stencilTag[kBuiltBlock], 9);
    EXPECT_EQ(object->rimSlot[kBuiltBlock], kNoActorParamRow);
    EXPECT_EQ(object->shadeSlot[kBuiltBlock], kNoActorParamRow);
    EXPECT_EQ(object->colourIndex[kBuiltBlock], kNoColourIndex);
    EXPECT_EQ(object->blendSlot[kBuiltBlock], kNoActorParamRow);
    EXPECT_EQ(object->controllerSlot[kBuiltBlock], kNoActorParamRow);
    EXPECT_EQ(object->rimSlot[1], 7);
    EXPECT_EQ(object->colourIndex[2], 8);
  }
  // Checked after the loop because the loop only has base pointers; the row is read from the dirt
  // object itself.
  EXPECT_EQ(dirt.dirtSlot[kBuiltBlock], kNoActorParamRow);
}

}  // namespace

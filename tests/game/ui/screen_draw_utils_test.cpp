/*
 * Runs the screen drawing helpers on small hand-made inputs and compares the corners, texture
 * coordinates, colours, header bits and hidden state they leave in the primitives. A sheet record
 * gives a picture's place in pixels, which the expected values divide by the texture size, and its
 * texture index picks one of the slots of a SheetContext. A sprite whose record or sheet is
 * missing ends up hidden, while the glyph setters return false for text they cannot draw. Link
 * texture sets and the draw list are reached through global getters, so the tests that create them
 * run on a program heap fixture and release them before that heap goes.
 */
#include "game/ui/screen_draw_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/glyph_pages.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/ui/sheet_context.h"
#include "tests/game/ui/slot_table_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUi = ScopedServices<&GetUiServices, &InstallUiServices>;

// A sheet of 300 records whose record n sits at (n, 2n), 10 + n wide and
// 20 high in a 1024 x 512 texture, with texture index n mod 4.
struct TestSheet {
  // Place, width and texture index all change with n, so a helper that reads a neighbouring record
  // gives different numbers. From record 256 on, y reaches 512 and v passes 1 (record 273 starts
  // at 546 / 512); that does no harm, as only the division is compared and nothing is drawn.
  TestSheet() : textures(4) {
    for (int32_t n = 0; n < kRecords; ++n) {
      records[n] = {static_cast<uint16_t>(n % 4), 0,    static_cast<uint16_t>(n), static_cast<uint16_t>(2 * n),
                    static_cast<uint16_t>(10 + n), 20, 1024,                      512};
    }
  }
  // The record count goes along as the bound: with 300 records, index 299 is the last valid one
  // and 300 must be refused.
  SheetSpriteSheet Sheet() const { return {textures.context, records, kRecords}; }
  static constexpr int32_t kRecords = 300;
  SheetContext textures;
  SpriteSheetRecord records[kRecords] = {};
};

// The heap is a member, so it exists before SetUp and outlives TearDown and the test body. The
// check sits in SetUp because a fatal failure there keeps the test body from running without a
// heap.
class ProgramHeapTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1u << 20;
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
  }
  ScopedProgramHeap heap_{kArenaBytes};
};

// The last two values are the far corner, not a size: a sprite at (100, 50) of size 32 x 16 ends
// at (132, 66).
void ExpectRect(const CPrimSprt& s, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(s.x0, x0);
  EXPECT_FLOAT_EQ(s.y0, y0);
  EXPECT_FLOAT_EQ(s.x1, x1);
  EXPECT_FLOAT_EQ(s.y1, y1);
}

// For points that went through a sine and cosine. An absolute tolerance is needed because an
// expected 0 may come out as a tiny non-zero number, which EXPECT_FLOAT_EQ would reject.
void ExpectNear(Point2D p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-3f);
  EXPECT_NEAR(p.y, y, 1e-3f);
}

// ------------------------------------------------------------ sheet sprites ---

TEST(ScreenSheetSprites, RecordsAndMarkersPickTheirPictureAndBadCodesHide) {
  TestSheet sheet;
  struct Case {
    const char* name;
    bool byMarker;
    int32_t code;
    int32_t wantRecord;  // -1: hidden
  };
  // A marker reaches its record through a table, not a fixed offset: marker 0 gives record 273 but
  // marker 51 gives 261, and two markers may share a record. The valid markers are 0 to 51, so
  // both ends are tried along with the first value beyond each.
  const Case cases[] = {
      {"record as given", false, 7, 7},
      {"marker 0", true, 0, 273},
      {"marker 22 repeats marker 1's record", true, 22, 274},
      {"last marker", true, 51, 261},
      {"marker past the table", true, 52, -1},
      {"negative marker", true, -1, -1},
      {"record past the sheet", false, 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sprite for each case, so that a hidden bit set by one case cannot decide the result of
    // the next.
    CPrimSprt sprite;
    if (c.byMarker) {
      SetSheetSpriteByMarker(sheet.Sheet(), c.code, {100.0f, 50.0f}, {32.0f, 16.0f}, &sprite);
    } else {
      SetSheetSprite(sheet.Sheet(), c.code, {100.0f, 50.0f}, {32.0f, 16.0f}, &sprite);
    }
    if (c.wantRecord < 0) {
      EXPECT_TRUE(sprite.IsHidden());
      continue;
    }
    EXPECT_FALSE(sprite.IsHidden()) << "the hidden bit is left as it was";
    // Worked for marker 0: record 273 is 283 wide at x 273, so u runs from 273 / 1024 to 556 /
    // 1024, and 273 mod 4 picks texture slot 1. The screen rectangle comes from the position and
    // size passed in, not from the record.
    const SpriteSheetRecord& r = sheet.records[c.wantRecord];
    EXPECT_EQ(sprite.texture, &sheet.textures.slots[r.textureIndex]);
    EXPECT_FLOAT_EQ(sprite.u0, r.x / 1024.0f);
    EXPECT_FLOAT_EQ(sprite.v0, r.y / 512.0f);
    EXPECT_FLOAT_EQ(sprite.u1, (r.x + r.width) / 1024.0f);
    EXPECT_FLOAT_EQ(sprite.v1, (r.y + r.height) / 512.0f);
    ExpectRect(sprite, 100.0f, 50.0f, 132.0f, 66.0f);
  }
}

using CommonSheetSprites = ProgramHeapTest;

TEST_F(CommonSheetSprites, MarkersReadTheCommonSheetAndHideWhileItIsMissing) {
  CPrimSprt sprite;
  SetCommonSheetSpriteByMarker(3, {0.0f, 0.0f}, {8.0f, 8.0f}, &sprite);
  EXPECT_TRUE(sprite.IsHidden()) << "no common sheet yet";

  ASSERT_TRUE(CreateLinkTexSet11());
  const SpriteSheetRecord record{0, 0, 64, 32, 16, 16, 256, 128};
  // Marker 3 stands for record 281. dataA is stepped in bytes, hence the multiplication by the
  // record size. The record starts at (64, 32) in a 256 x 128 texture, which gives the 0.25
  // expected for both u0 and v0.
  std::memcpy(GetLinkTexSet(LINK_TEX_SET_11)->dataA + 281 * sizeof(SpriteSheetRecord), &record, sizeof record);
  CPrimSprt shown;
  shown.SetHidden(false);
  SetCommonSheetSpriteByMarker(3, {10.0f, 20.0f}, {8.0f, 4.0f}, &shown);
  EXPECT_FALSE(shown.IsHidden());
  EXPECT_FLOAT_EQ(shown.u0, 0.25f);
  EXPECT_FLOAT_EQ(shown.v0, 0.25f);
  ExpectRect(shown, 10.0f, 20.0f, 18.0f, 24.0f);
  // The set is reached through a global getter, so it is given back here, while the fixture's heap
  // still exists.
  ReleaseLinkTexSet11();
}

// ------------------------------------------------------------ hidden groups ---

TEST(ScreenHiddenGroups, EachGroupHidesExactlyItsPrimitives) {
  struct Case {
    const char* name;
    void (*hide)(CPrimSprt*);
    uint32_t count;
  };
  const Case cases[] = {{"29", &HideSpriteRange29, 29}, {"17", &HideSpriteRange17, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run starts at sprites[1], leaving a visible sprite on either side even for the longer
    // group: 29 sprites cover 1 to 29, with 0 and 30 as guards. Hiding one too many or starting
    // one too early shows in the loop below.
    CPrimSprt sprites[31];
    for (CPrimSprt& s : sprites) s.SetHidden(false);
    c.hide(&sprites[1]);
    for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(sprites[i].IsHidden(), i >= 1 && i <= c.count) << i;
    c.hide(nullptr);
  }

  // The three singles are of three different primitive types, so the panel must hide them through
  // what they have in common. Each run has one sprite more than the panel covers, to catch a loop
  // that goes one too far.
  CPrimQuad single0;
  CPrimLine single1;
  CPrimSprt single2;
  CPrimSprt runA[29];
  CPrimSprt runB[9];
  for (CPrimSprt& s : runA) s.SetHidden(false);
  for (CPrimSprt& s : runB) s.SetHidden(false);
  single0.SetHidden(false);
  single1.SetHidden(false);
  single2.SetHidden(false);
  SkillPanelPrimitives panel;
  panel.singles[0] = &single0;
  panel.singles[1] = &single1;
  panel.singles[2] = &single2;
  panel.runA = runA;
  panel.runB = runB;
  HideSkillPanelPrimitives(panel);
  EXPECT_TRUE(single0.IsHidden() && single1.IsHidden() && single2.IsHidden());
  for (int32_t i = 0; i < 28; ++i) EXPECT_TRUE(runA[i].IsHidden()) << i;
  for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(runB[i].IsHidden()) << i;
  EXPECT_FALSE(runA[28].IsHidden()) << "the sprite after the 28-sprite run";
  EXPECT_FALSE(runB[8].IsHidden()) << "the sprite after the 8-sprite run";
  // A panel with nothing filled in must be accepted too.
  HideSkillPanelPrimitives(SkillPanelPrimitives{});
}

// ----------------------------------------------------------- resource slots ---

class ScreenResourceSlots : public SlotTableDeviceTest {
 protected:
  // Slots 10..40 hold a texture and a picture id.
  void Fill() {
    // Called once per case: what the previous case left loaded is given back first, then the table
    // is blanked, so each release starts from the same 31 filled slots.
    DestroyTextureSlotTable(&table_);
    ClearTextureSlotTable(&table_);
    for (int32_t slot = 10; slot <= 40; ++slot) {
      ASSERT_TRUE(LoadTextureSlot(1, &table_, slot, 64, 32, 64, 32));
      // Ids differ by slot, so a slot that was released or overwritten by mistake can be told from
      // its neighbours. The ready flag is set by hand because loading alone does not make a slot
      // ready, as the slot 34 test shows.
      table_.slots[slot].resourceId = 1000 + slot;
      table_.slots[slot].ready = 1;
    }
  }
};

TEST_F(ScreenResourceSlots, EachReleaseGivesBackItsSlotsAndNoneBelow14) {
  struct Case {
    const char* name;
    void (*release)(TextureSlotTable*);
    int32_t first, last;
  };
  const Case cases[] = {
      {"14", &ReleaseResourceSlot14, 14, 14},           {"14 to 25", &ReleaseResourceSlots14To25, 14, 25},
      {"30", &ReleaseResourceSlot30, 30, 30},           {"31", &ReleaseResourceSlot31, 31, 31},
      {"32 and 33", &ReleaseResourceSlots32To33, 32, 33}, {"34", &ReleaseResourceSlot34, 34, 34},
      {"35", &ReleaseResourceSlot35, 35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    c.release(&table_);
    // The whole filled range is checked, not just the released slots, so a release that reaches
    // outside its first and last slot fails. A released slot has id -1 and no context; the others
    // keep both.
    for (int32_t slot = 10; slot <= 40; ++slot) {
      const bool released = slot >= c.first && slot <= c.last;
      EXPECT_EQ(table_.slots[slot].resourceId, released ? -1 : 1000 + slot) << slot;
      EXPECT_EQ(table_.slots[slot].context == nullptr, released) << slot;
    }
    c.release(nullptr);
  }
}

TEST_F(ScreenResourceSlots, Slots32And33StayWhileTheyHoldNoLoadedTexture) {
  // Slot 33 gets an id but no texture, slot 32 gets both. Only slot 32 may be released, so the two
  // are judged separately and an id alone is not enough. Slot 32 is never marked ready, which
  // shows that its release does not depend on that flag.
  table_.slots[33].resourceId = 29708;
  ASSERT_TRUE(LoadTextureSlot(1, &table_, 32, 64, 32, 64, 32));
  table_.slots[32].resourceId = 29709;
  ReleaseResourceSlots32To33(&table_);
  EXPECT_EQ(table_.slots[32].resourceId, -1);
  EXPECT_EQ(table_.slots[33].resourceId, 29708) << "left alone without a texture";
}

TEST_F(ScreenResourceSlots, Slot34TextureNeedsAReadySlotWithAContext) {
  // The conditions are added one at a time: no table, no context, loaded but not ready, then
  // ready. The result points at the slot record inside the texture object, not at the object
  // itself.
  EXPECT_EQ(GetResourceSlot34Texture(nullptr), nullptr);
  EXPECT_EQ(GetResourceSlot34Texture(&table_), nullptr) << "no context";
  ASSERT_TRUE(LoadTextureSlot(1, &table_, 34, 64, 32, 64, 32));
  EXPECT_EQ(GetResourceSlot34Texture(&table_), nullptr) << "not ready";
  table_.slots[34].ready = 1;
  EXPECT_EQ(GetResourceSlot34Texture(&table_), &table_.slots[34].texture->slot);
}

// ------------------------------------------------------------------ figures ---

TEST(ScreenTwoStateButton, PulseAlphaFollowsTheFrame) {
  struct Case {
    int32_t frame, alpha;
  };
  // The alpha climbs from 0 to 252 in 30 frames, falls back to 0 at frame 60 and repeats, so frame
  // 75 equals frame 15. It never reaches 255 here, and a negative frame mirrors the positive one.
  const Case cases[] = {{0, 0}, {15, 126}, {30, 252}, {45, 126}, {60, 0}, {75, 126}, {-15, 126}};
  for (const Case& c : cases) EXPECT_EQ(TwoStateButtonAlpha(c.frame), c.alpha) << c.frame;
}

TEST(ScreenTwoStateButton, OriginMovesWithTheStatesAndTheGlowShowsOnlyWhileActive) {
  SheetContext first(2);
  SheetContext second(4);
  SpriteSheetRecord unused[1] = {};
  SpriteSheetRecord records[14] = {};
  // The picture is a 2 x 2 grid of states, of which one quarter is shown. Half of 200 x 80 is 100
  // x 40, or 0.1 of the 1000 x 400 texture each way: selected moves u0 from 0.2 to 0.3, and
  // inactive moves v0 from 0.2 to 0.3. The other sheet has its own context, so using it by mistake
  // shows in the texture pointer.
  records[13] = {2, 0, 200, 80, 200, 80, 1000, 400};
  SheetSpriteRecord holder;
  holder.sheets[0] = {first.context, unused, 1};
  holder.sheets[1] = {second.context, records, 14};

  struct Case {
    bool selected, active;
    float u0, v0;
  };
  const Case cases[] = {
      {false, true, 0.2f, 0.2f}, {true, true, 0.3f, 0.2f}, {false, false, 0.2f, 0.3f}, {true, false, 0.3f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << " active " << c.active);
    CPrimSprt sprites[2];
    // Hidden beforehand, because the base sprite must be made visible by the call and not merely
    // left as it was.
    sprites[0].SetHidden(true);
    SetTwoStateButtonSprites(sprites, &holder, {40.0f, 60.0f}, c.selected, c.active, 15);
    for (const CPrimSprt& s : sprites) {
      EXPECT_EQ(s.texture, &second.slots[2]);
      EXPECT_FLOAT_EQ(s.u0, c.u0);
      EXPECT_FLOAT_EQ(s.v0, c.v0);
      EXPECT_FLOAT_EQ(s.u1, c.u0 + 0.1f);
      EXPECT_FLOAT_EQ(s.v1, c.v0 + 0.1f);
      ExpectRect(s, 40.0f, 60.0f, 140.0f, 100.0f);
    }
    EXPECT_FALSE(sprites[0].IsHidden());
    EXPECT_EQ(sprites[1].IsHidden(), !c.active);
    if (c.active) {
      EXPECT_EQ(PrimOutputPreset(sprites[1].header), 1u);
      EXPECT_EQ(sprites[1].colour.a, 126);
    }
  }

  CPrimSprt missing[2];
  SheetSpriteRecord short_holder;
  // Thirteen records end at index 12, so record 13 is the first one missing.
  short_holder.sheets[1] = {second.context, records, 13};
  SetTwoStateButtonSprites(missing, &short_holder, {}, false, true, 0);
  EXPECT_TRUE(missing[0].IsHidden() && missing[1].IsHidden()) << "record 13 missing";
}

TEST(ScreenLeaderLine, BarAndLeaderLieOnTheirOffsetsInTheirColours) {
  // Laid out as the shell hands it over: the 80-entry colour table, of
  // which the services give the 40 from entry 40 on (leader colour n is
  // entry 40 + n); what lies past the table must never be read.
  static uint32_t colours[120] = {};
  // A filler that must not turn up in the results. Leader colour 5 is entry 45, reached as 5 from
  // the pointer the services return; adding 40 a second time would read entry 85 and give 0x55
  // bytes.
  std::memset(&colours[80], 0x55, 40 * sizeof(uint32_t));
  // The bytes lie in memory as red, green, blue, alpha, and copying them keeps that order whatever
  // the byte order of the machine.
  const uint8_t leader5[4] = {10, 20, 30, 200};
  std::memcpy(&colours[45], leader5, sizeof leader5);
  ScopedUi ui;
  // The table is static so that this lambda can read it without capturing anything.
  ui->textColours = []() -> const uint32_t* { return colours + 40; };

  CPrimLine lines[kLeaderLineCount];
  // Target straight below: the normal (dy, -dx) / |d| is (1, 0).
  SetOutlinedLeaderLine(lines, {100.0f, 50.0f}, 40.0f, {100.0f, 150.0f}, 5, false);
  struct Want {
    float x0, y0, x1, y1;
    bool outline;
  };
  const Want want[kLeaderLineCount] = {
      {99.0f, 48.0f, 140.0f, 48.0f, true},    {99.0f, 52.0f, 140.0f, 52.0f, true},
      {100.0f, 49.0f, 140.0f, 49.0f, false},  {100.0f, 50.0f, 140.0f, 50.0f, false},
      {100.0f, 51.0f, 140.0f, 51.0f, false},  {98.0f, 50.0f, 98.0f, 150.0f, true},
      {102.0f, 50.0f, 102.0f, 150.0f, true},  {99.0f, 50.0f, 99.0f, 150.0f, false},
      {100.0f, 50.0f, 100.0f, 150.0f, false}, {101.0f, 50.0f, 101.0f, 150.0f, false},
  };
  for (int32_t i = 0; i < kLeaderLineCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(lines[i].x0, want[i].x0);
    EXPECT_FLOAT_EQ(lines[i].y0, want[i].y0);
    EXPECT_FLOAT_EQ(lines[i].x1, want[i].x1);
    EXPECT_FLOAT_EQ(lines[i].y1, want[i].y1);
    const PrimColor c = lines[i].colour;
    if (want[i].outline) {
      EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255);
    } else {
      EXPECT_TRUE(c.r == 10 && c.g == 20 && c.b == 30 && c.a == 200);
    }
    EXPECT_FALSE(lines[i].IsHidden());
    EXPECT_EQ(PrimScaleMode(lines[i].header), 2u);
  }

  // Dimmed, and a target on the position: the leader folds onto it.
  SetOutlinedLeaderLine(lines, {10.0f, 10.0f}, 5.0f, {10.0f, 10.0f}, 5, true);
  // Dimming replaces the alpha of all ten lines, the black outlines included. With the target on
  // the position there is no direction to divide by, so the sideways offsets must become 0; even
  // the outlines at 5 and 6 then lie on (10, 10).
  for (const CPrimLine& line : lines) EXPECT_EQ(line.colour.a, kDimmedLeaderAlpha);
  for (int32_t i = 5; i < kLeaderLineCount; ++i) {
    EXPECT_FLOAT_EQ(lines[i].x0, 10.0f);
    EXPECT_FLOAT_EQ(lines[i].y1, 10.0f);
  }
}

TEST(ScreenLeaderLine, MainColourIsBlackWithoutTheTableOrOutsideIt) {
  static uint32_t colours[80];
  std::memset(colours, 0x7F, sizeof colours);
  CPrimLine lines[kLeaderLineCount];
  SetOutlinedLeaderLine(lines, {}, 1.0f, {1.0f, 1.0f}, 0, false);
  EXPECT_EQ(lines[3].colour.r, 0);
  EXPECT_EQ(lines[3].colour.a, 255);
  ScopedUi ui;
  ui->textColours = []() -> const uint32_t* { return colours; };
  // The array really holds 80 entries, so index 40 has a readable 0x7F value behind it; a missing
  // upper bound would show as that colour instead of black. Index 39 is the last one accepted.
  for (int32_t index : {-1, 40}) {
    SetOutlinedLeaderLine(lines, {}, 1.0f, {1.0f, 1.0f}, index, false);
    EXPECT_EQ(lines[3].colour.r, 0) << index;
  }
  SetOutlinedLeaderLine(lines, {}, 1.0f, {1.0f, 1.0f}, 39, false);
  EXPECT_EQ(lines[3].colour.r, 0x7F);
}

TEST(ScreenArrow, PiecesFollowTheDirectionWithTheirTextureBands) {
  TestSheet sheet;
  sheet.records[kArrowRecord] = {1, 0, 0, 0, 100, 24, 200, 48};  // u 0..0.5, v 0..0.5
  struct Case {
    const char* name;
    Point2D start, end;
    Point2D axis;  // unit direction
  };
  const Case cases[] = {
      {"right", {0.0f, 0.0f}, {100.0f, 0.0f}, {1.0f, 0.0f}},
      {"down the screen", {0.0f, 0.0f}, {0.0f, 100.0f}, {0.0f, 1.0f}},
      {"up", {0.0f, 100.0f}, {0.0f, 0.0f}, {0.0f, -1.0f}},
      {"left", {100.0f, 0.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}},
      {"diagonal", {0.0f, 0.0f}, {30.0f, 40.0f}, {0.6f, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrimQuad quads[kArrowQuads];
    SetArrowQuads(quads, c.start, c.end, sheet.Sheet());
    const float d = std::hypot(c.end.x - c.start.x, c.end.y - c.start.y);
    const Point2D n{-c.axis.y, c.axis.x};
    // The end pieces keep their length and only the middle stretches: for d = 100 the cuts lie at
    // 3.2 and 83.36. In the 200-wide texture the ends are 10 and 52 pixels wide, both drawn at
    // 0.32 of that size (3.2 and 16.64).
    const float along[4] = {0.0f, 3.2f, d - 16.64f, d};
    const float u[4] = {0.0f, 0.05f, 0.24f, 0.5f};
    for (int32_t i = 0; i < kArrowQuads; ++i) {
      SCOPED_TRACE(i);
      const CPrimQuad& q = quads[i];
      // The arrow's axis runs 12 pixels right of and below the given points, and its edges lie 12
      // to either side. Pointing right from (0, 0), the piece spans y 0 to 24 and starts at x 12.
      // Corners 0 and 1 are on the -n side, 2 and 3 on the +n side, near end first.
      const Point2D o{c.start.x + 12.0f, c.start.y + 12.0f};
      ExpectNear(q.positions[0], o.x + along[i] * c.axis.x - 12.0f * n.x, o.y + along[i] * c.axis.y - 12.0f * n.y);
      ExpectNear(q.positions[1], o.x + along[i + 1] * c.axis.x - 12.0f * n.x,
                 o.y + along[i + 1] * c.axis.y - 12.0f * n.y);
      ExpectNear(q.positions[2], o.x + along[i] * c.axis.x + 12.0f * n.x, o.y + along[i] * c.axis.y + 12.0f * n.y);
      ExpectNear(q.positions[3], o.x + along[i + 1] * c.axis.x + 12.0f * n.x,
                 o.y + along[i + 1] * c.axis.y + 12.0f * n.y);
      EXPECT_FLOAT_EQ(q.texcoords[0].x, u[i]);
      EXPECT_FLOAT_EQ(q.texcoords[3].x, u[i + 1]);
      EXPECT_FLOAT_EQ(q.texcoords[0].y, 0.0f);
      EXPECT_FLOAT_EQ(q.texcoords[3].y, 0.5f);
      EXPECT_EQ(q.texture, &sheet.textures.slots[1]);
      EXPECT_EQ(q.colours[2].a, 255);
      EXPECT_EQ(q.colours[2].g, 255);
      EXPECT_FALSE(q.IsHidden());
      EXPECT_EQ(PrimScaleMode(q.header), 2u);
    }
  }
}

TEST(ScreenArrow, CoincidentPointsAndAMissingRecordStaySafe) {
  TestSheet sheet;
  CPrimQuad quads[kArrowQuads];
  // With no length there is no direction, and dividing by the distance would give values that are
  // not finite. Direction and normal must both be zero, which folds all corners onto 5 + 12 = 17.
  SetArrowQuads(quads, {5.0f, 5.0f}, {5.0f, 5.0f}, sheet.Sheet());
  for (const CPrimQuad& q : quads) {
    for (const Point2D& p : q.positions) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      EXPECT_FLOAT_EQ(p.x, 17.0f);
    }
  }
  // The count equals the arrow's record index, so the sheet ends just before that record.
  const SheetSpriteSheet shortSheet{sheet.textures.context, sheet.records, kArrowRecord};
  SetArrowQuads(quads, {0.0f, 0.0f}, {50.0f, 0.0f}, shortSheet);
  for (const CPrimQuad& q : quads) EXPECT_TRUE(q.IsHidden());
}

TEST(ScreenSpinner, CounterTurnsThePictureFiveDegreesAStep) {
  TestSheet sheet;
  sheet.records[kSpinnerRecord] = {0, 0, 0, 0, 40, 20, 64, 64};
  struct Case {
    uint32_t counter;
    Point2D topLeft;  // the first corner, (-20, -10) from the centre turned
  };
  const Case cases[] = {
      {0, {-20.0f, -10.0f}}, {18, {10.0f, -20.0f}}, {36, {20.0f, 10.0f}}, {72, {-20.0f, -10.0f}},
      // 2^32 - 1 steps are 39 steps past whole turns: 195 degrees.
      {0xFFFFFFFFu, {-20.0f * std::cos(195.0f * hxgl::kDegToRad) + 10.0f * std::sin(195.0f * hxgl::kDegToRad),
                     -20.0f * std::sin(195.0f * hxgl::kDegToRad) - 10.0f * std::cos(195.0f * hxgl::kDegToRad)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    CPrimQuad quad;
    quad.SetHidden(true);
    // The centre lies 96 pixels right of and below the given position: (4, 8) gives (100, 104). 72
    // steps make a full turn, so the counter has to be reduced before it becomes a float angle;
    // five times the largest counter is too big for a float to tell single degrees apart. Step 18
    // is 90 degrees and takes (-20, -10) to (10, -20).
    SetSpinnerQuad(&quad, sheet.Sheet(), {4.0f, 8.0f}, c.counter);
    EXPECT_FALSE(quad.IsHidden());
    ExpectNear(quad.positions[0], 100.0f + c.topLeft.x, 104.0f + c.topLeft.y);
    ExpectNear(quad.positions[3], 100.0f - c.topLeft.x, 104.0f - c.topLeft.y);
    EXPECT_FLOAT_EQ(quad.texcoords[3].x, 40.0f / 64.0f);
    EXPECT_EQ(quad.texture, &sheet.textures.slots[0]);
  }
}

using ScreenDrawSpinner = ProgramHeapTest;

TEST_F(ScreenDrawSpinner, QueuesTheQuadAloneUntilTheListIsFull) {
  ASSERT_TRUE(Create2DDrawList());
  Reset2DDrawList();
  CPrimQuad quad;
  DrawSpinner(&quad, {0.0f, 0.0f}, 0);
  DrawList* list = GetDrawList();
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->entries[0].first, &quad);
  // An entry is a half-open range, so one quad ends at the address just after it.
  EXPECT_EQ(list->entries[0].end, &quad + 1);
  EXPECT_TRUE(quad.IsHidden()) << "no common sheet: the quad is queued hidden";
  while (list->count < kDrawListCapacity) ASSERT_TRUE(PushDrawEntry(&quad, &quad + 1, kDrawLayerAll));
  // On a full list the quad is dropped and the count stays at the capacity. The filler entries all
  // point to the same quad, as only their number matters.
  DrawSpinner(&quad, {0.0f, 0.0f}, 0);
  EXPECT_EQ(list->count, kDrawListCapacity);
  Reset2DDrawList();
  DestroyDrawList();
}

TEST(ScreenRotatedQuad, CornersComeInTheirOrderTurnedAboutTheCentre) {
  CPrimQuad quad;
  // The size is halved and then scaled: 20 x 10 at scale 2 reaches 20 and 10 from the centre.
  // Corner 0 is the one at +x, +y, the opposite of the spinner's first corner.
  SetRotatedQuadCorners(&quad, {20.0f, 10.0f}, {100.0f, 50.0f}, 0.0f, 2.0f);
  ExpectNear(quad.positions[0], 120.0f, 60.0f);
  ExpectNear(quad.positions[1], 80.0f, 60.0f);
  ExpectNear(quad.positions[2], 120.0f, 40.0f);
  ExpectNear(quad.positions[3], 80.0f, 40.0f);
  SetRotatedQuadCorners(&quad, {20.0f, 10.0f}, {100.0f, 50.0f}, hxgl::kHalfPi, 1.0f);
  ExpectNear(quad.positions[0], 95.0f, 60.0f);  // (10, 5) turned to (-5, 10)
}

TEST(ScreenPortraitPanels, PanelsSitApartAndHideWithoutAPicture) {
  SheetContext left(1);
  SheetContext emptyRight(1);
  emptyRight.context->SetSlot(0, nullptr);
  // Only the record's size and texture size count. Its place (50, 60) is not added to u, which
  // runs from 0 to 392 / 512, and its texture index 3 is ignored in favour of slot 0. On screen
  // the panels are 196 wide, and they start 2 and 742 pixels right of the position.
  const SpriteSheetRecord record{3, 0, 50, 60, 392, 256, 512, 512};
  CPrimSprt panels[2];
  SetPortraitPanels(panels, &record, {10.0f, 20.0f}, left.context, emptyRight.context);
  ExpectRect(panels[0], 12.0f, 20.0f, 208.0f, 276.0f);
  ExpectRect(panels[1], 752.0f, 20.0f, 948.0f, 276.0f);
  EXPECT_FLOAT_EQ(panels[0].u0, 0.0f);
  EXPECT_FLOAT_EQ(panels[0].u1, 392.0f / 512.0f);
  EXPECT_FLOAT_EQ(panels[0].v1, 0.5f);
  EXPECT_EQ(panels[0].texture, &left.slots[0]);
  EXPECT_FALSE(panels[0].IsHidden());
  EXPECT_TRUE(panels[1].IsHidden()) << "no first texture";

  // Without a record the panel falls back to u1 0.765625, the same as 392 / 512, but uses the full
  // height of the texture. Each panel is hidden by its own context alone, so a null left one does
  // not affect the right.
  SetPortraitPanels(panels, nullptr, {}, nullptr, left.context);
  EXPECT_TRUE(panels[0].IsHidden());
  EXPECT_FALSE(panels[1].IsHidden());
  EXPECT_FLOAT_EQ(panels[1].u1, 0.765625f);
  EXPECT_FLOAT_EQ(panels[1].v1, 1.0f);
}

// ------------------------------------------------------------------- glyphs ---

class ScreenGlyphs : public ProgramHeapTest {
 protected:
  void TearDown() override {
    // The page context belongs to a local of the test body and is already gone when this runs, so
    // the set must forget it before it is released. Doing this here also covers a test that
    // stopped at a failed assertion, and the test that never creates the set.
    if (LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_36)) set->textureA = nullptr;
    ReleaseLinkTexSet36();
  }
};

TEST_F(ScreenGlyphs, PagesPickThePageAndCellOfTheBytes) {
  SheetContext pages(8);
  ASSERT_TRUE(CreateLinkTexSet36());
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = pages.context;
  struct Case {
    const char* text;
    bool drawn;
    int32_t page;
    float u0, v0;
  };
  // The first byte less 0xA1 is the page, and the second byte holds the row in its high half and
  // the column in its low half, in a 16 x 16 grid. 0xA4 0x40 is page 3, row 4, column 0, so v0 is
  // 4 / 16 = 0.25. Only text of exactly two bytes is drawn.
  const Case cases[] = {
      {"\xA4\x40", true, 3, 0.0f, 0.25f},
      {"\xA1\xFF", true, 0, 15.0f / 16.0f, 15.0f / 16.0f},
      {"\x81\x21", true, 0, 1.0f / 16.0f, 2.0f / 16.0f},  // a lead without a page reads page 0
      {"\xA2\x41\x42", false, 0, 0.0f, 0.0f},
      {"\xA4", false, 0, 0.0f, 0.0f},
      {"", false, 0, 0.0f, 0.0f},
      {nullptr, false, 0, 0.0f, 0.0f},
  };
  const PrimColor colour{1, 2, 3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "null");
    CPrimSprt sprite;
    // An unlikely value, so that a refused text that still moved the sprite would show.
    sprite.x0 = -7.0f;
    EXPECT_EQ(SetGlyphSprite(c.text, {10.0f, 20.0f}, {24.0f, 24.0f}, colour, &sprite), c.drawn);
    if (!c.drawn) {
      EXPECT_FLOAT_EQ(sprite.x0, -7.0f) << "the sprite is left alone";
      continue;
    }
    EXPECT_EQ(sprite.texture, &pages.slots[c.page]);
    EXPECT_FLOAT_EQ(sprite.u0, c.u0);
    EXPECT_FLOAT_EQ(sprite.v0, c.v0);
    EXPECT_FLOAT_EQ(sprite.u1, c.u0 + 1.0f / 16.0f);
    ExpectRect(sprite, 10.0f, 20.0f, 34.0f, 44.0f);
    EXPECT_EQ(sprite.colour.b, 3);
    EXPECT_EQ(PrimOutputPreset(sprite.header), 8u);
    EXPECT_EQ(PrimScaleMode(sprite.header), 0u);
  }
  CPrimSprt outside;
  // The call still reports success when the page is missing, so the result alone does not prove
  // that the sprite has a texture: 0xFA - 0xA1 = 89, past the last page, 7.
  EXPECT_TRUE(SetGlyphSpriteFromPages("\xFA\x40", {}, {}, colour, &outside));
  EXPECT_EQ(outside.texture, nullptr) << "page 89 is past the eight-page set";
}

TEST_F(ScreenGlyphs, Slot11ServesOnlyItsReadyPage) {
  SheetContext picture(1);
  TextureSlotTable table{};
  ClearTextureSlotTable(&table);
  TextureSlot& slot = table.slots[kGlyphPageSlot];
  // 0xA1 0x48: page 129, picture 29808 + 4 x 0 + 1; row 4, column 0.
  slot.resourceId = 29809;
  slot.context = picture.context;
  const char* text = "\xA1\x48";
  CPrimSprt sprite;
  EXPECT_FALSE(SetGlyphSpriteFromSlot11(&table, text, {}, {8.0f, 8.0f}, {}, &sprite)) << "not ready";
  slot.ready = 1;
  // The second byte 0x40 is in the same row as 0x48 but in column 0 of 16 instead of 8. That is
  // the left half, held by picture 29808, while the slot holds 29809. The cells of these pictures
  // are 1/8 of the texture, so row 4 runs from v 0.5 to 0.625.
  EXPECT_FALSE(SetGlyphSpriteFromSlot11(&table, "\xA1\x40", {}, {}, {}, &sprite)) << "another page";
  // Set to a value other than the 0 that SetGlyphSprite writes, to show that the slot 11 setter
  // changes the output preset but keeps the scale mode.
  sprite.header = WithScaleMode(sprite.header, 3);
  ASSERT_TRUE(SetGlyphSpriteFromSlot11(&table, text, {2.0f, 4.0f}, {8.0f, 8.0f}, {9, 9, 9, 9}, &sprite));
  EXPECT_EQ(sprite.texture, &picture.slots[0]);
  EXPECT_FLOAT_EQ(sprite.u0, 0.0f);
  EXPECT_FLOAT_EQ(sprite.v0, 0.5f);
  EXPECT_FLOAT_EQ(sprite.v1, 0.625f);
  ExpectRect(sprite, 2.0f, 4.0f, 10.0f, 12.0f);
  EXPECT_EQ(PrimOutputPreset(sprite.header), 8u);
  EXPECT_EQ(PrimScaleMode(sprite.header), 3u) << "left alone";
  slot.context = nullptr;
  EXPECT_FALSE(SetGlyphSpriteFromSlot11(&table, text, {}, {}, {}, &sprite)) << "no context";
  EXPECT_FALSE(SetGlyphSpriteFromSlot11(nullptr, text, {}, {}, {}, &sprite));
  EXPECT_FALSE(SetGlyphSpriteFromSlot11(&table, "", {}, {}, {}, &sprite));
}

}  // namespace

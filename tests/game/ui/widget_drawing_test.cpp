// The generic widgets' frames, bars, gauges and marks laid out from a
// synthetic window sheet and layout table: which record each piece takes,
// its slices, its rectangle, which primitives show and which pulse; the
// layout records themselves; the screen rectangles; the castle pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/font_system.h"
#include "game/ui/layout_table.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/screen_rect_table.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// Divisor for the texture coordinates the tests expect. It must equal the last two values
// SheetRecord writes, or each U and V expectation is off. 1024 is a power of two, so dividing a
// record's origin by it loses nothing in a float.
constexpr float kTexture = 1024.0f;

// Record e of either sheet: at (e, 2e) in a 1024 x 1024 texture, 10 + e % 50
// wide and 20 + e % 30 high (the mark sheet's records 500 further on), so
// every record can be told apart by its texture origin and size.
SpriteSheetRecord SheetRecord(int32_t sheet, int32_t e) {
  // The shift by 500 keeps the same number on the two sheets apart: common record 7 starts at x 7,
  // mark record 7 at x 507.
  const int32_t k = sheet == WINDOW_SHEET_MARK ? e + 500 : e;
  // x is k itself and y is k / 2 in integer division, so two neighbours can share a y (24 and 25
  // both give 12) while x differs for each record of a sheet. That is why the tests identify a
  // record by its left edge. Common record 217 comes out at (217, 108), 27 wide and 27 high.
  return SpriteSheetRecord{0,
                           0,
                           static_cast<uint16_t>(k),
                           static_cast<uint16_t>(k / 2),
                           static_cast<uint16_t>(10 + k % 50),
                           static_cast<uint16_t>(20 + k % 30),
                           1024,
                           1024};
}
// The left texture edge a primitive must carry if it took record e of that sheet. Comparing it is
// how most tests here tell which record a drawer picked.
float U0(int32_t sheet, int32_t e) { return SheetRecord(sheet, e).x / kTexture; }
// Common sheet only. Bars that take just a length get their thickness from the record, so record
// 220 is 20 + 220 % 30 = 30 units high.
float Height(int32_t e) { return SheetRecord(WINDOW_SHEET_COMMON, e).height; }

// Layout record r: horizontal lengths 10r + 1..3, vertical 10r + 4..6;
// record 1 and 13 are vertical bars, 9 horizontal (so forced orientations
// show), every other record type 1.
int32_t g_widgetLayout[kLayoutTableValues];
// The service table holds functions that return a table, not the table itself, so the array needs
// this wrapper.
const int32_t* WidgetLayout() { return g_widgetLayout; }
// Entry i has red i and alpha 255 once SetUp has run, so a primitive's red tells which text colour
// it was given.
uint32_t g_widgetTextColours[40];
const uint32_t* WidgetTextColours() { return g_widgetTextColours; }

// Sets up what the drawers read: the two window sheets in link texture set 11, and the layout and
// text colour tables behind the UI services. Tests call a setup function on fresh primitives, then
// compare the fields with values worked out from SheetRecord and the layout formula. The tables
// are globals, but each SetUp refills them, so a test may change a record without putting it back.
class WidgetDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so that the memory given to the program heap outlives SetUp. Each test initialises
    // the heap over the same bytes again.
    alignas(16) static uint8_t arena[256 * 1024];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    // A failed assertion in SetUp makes the test framework skip the test body, so the bodies may
    // use the set without checking it.
    ASSERT_TRUE(CreateLinkTexSet11());
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
    for (int32_t e = 0; e < kWindowSheetRecords; ++e) {
      const SpriteSheetRecord common = SheetRecord(WINDOW_SHEET_COMMON, e);
      const SpriteSheetRecord mark = SheetRecord(WINDOW_SHEET_MARK, e);
      // The sheets are raw bytes, dataA the common one and dataB the mark one, so the offset is
      // counted in record sizes and the record is copied bytewise.
      std::memcpy(set->dataA + e * sizeof(SpriteSheetRecord), &common, sizeof common);
      std::memcpy(set->dataB + e * sizeof(SpriteSheetRecord), &mark, sizeof mark);
    }
    for (int32_t r = 0; r < kLayoutRecordCount; ++r) {
      // A layout record is its type followed by six lengths: values 1 to 3 are the horizontal
      // triple, 4 to 6 the vertical one. Record 13 therefore holds 131, 132, 133 and 134, 135,
      // 136, and a slice value shows both the record and the triple it came from.
      int32_t* v = g_widgetLayout + r * kLayoutRecordValues;
      // Both orientations are needed among the records: a bar that forces its direction can be
      // told from one that follows its record only when the two disagree.
      v[0] = (r == 1 || r == 13) ? LAYOUT_TYPE_VERTICAL : LAYOUT_TYPE_HORIZONTAL;
      for (int32_t i = 0; i < 6; ++i) v[1 + i] = 10 * r + 1 + i;
    }
    for (uint32_t i = 0; i < 40; ++i) {
      // The four bytes are red, green, blue and alpha in memory order. Copying them into the word
      // keeps that order whatever the byte order of the machine.
      const uint8_t bytes[4] = {static_cast<uint8_t>(i), 0, 0, 255};
      std::memcpy(&g_widgetTextColours[i], bytes, 4);
    }
    // Done after the tables are filled, though the drawers would see later changes too, since the
    // functions return the live arrays.
    ui_->layoutTable = &WidgetLayout;
    ui_->textColours = &WidgetTextColours;
  }
  // SheetEntrySizeAndExtent has already released the set when this runs, so the release has to
  // accept a second call.
  void TearDown() override { ReleaseLinkTexSet11(); }

  // Checks a shown nine-slice frame: its sheet record, its rectangle from the top-left corner and
  // size, and its slices. Source and destination slices must be equal, since these frames draw
  // their borders unscaled. For layout 4 the horizontal slices are 41, 42, 43 and the vertical
  // ones 44, 45, 46.
  static void ExpectFrame(const CPrimStretch9& f, int32_t entry, int32_t layout, Point2D at, Point2D size) {
    SCOPED_TRACE(testing::Message() << "entry " << entry << " layout " << layout);
    EXPECT_FALSE(f.IsHidden());
    EXPECT_FLOAT_EQ(f.u0, U0(WINDOW_SHEET_COMMON, entry));
    EXPECT_FLOAT_EQ(f.x0, at.x);
    EXPECT_FLOAT_EQ(f.y0, at.y);
    EXPECT_FLOAT_EQ(f.x1, at.x + size.x);
    EXPECT_FLOAT_EQ(f.y1, at.y + size.y);
    EXPECT_FLOAT_EQ(f.textureWidth, kTexture);
    for (uint32_t i = 0; i < 3; ++i) {
      // The vertical triple follows the horizontal one in the record, so each vertical length is
      // the horizontal one plus 3.
      const float h = static_cast<float>(10 * layout + 1 + static_cast<int32_t>(i));
      EXPECT_FLOAT_EQ(f.slices[CPrimStretch9::SLICE_DST_LEFT + i], h);
      EXPECT_FLOAT_EQ(f.slices[CPrimStretch9::SLICE_SRC_LEFT + i], h);
      EXPECT_FLOAT_EQ(f.slices[CPrimStretch9::SLICE_DST_TOP + i], h + 3.0f);
      EXPECT_FLOAT_EQ(f.slices[CPrimStretch9::SLICE_SRC_TOP + i], h + 3.0f);
    }
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// ------------------------------------------------------------ layout table ---

TEST_F(WidgetDrawingTest, LayoutSlicesFollowTheRecordType) {
  // Record 20 keeps its lengths and loses only its type, so a lookup that ignored the type would
  // return 201 or 204. The next SetUp restores it.
  g_widgetLayout[20 * kLayoutRecordValues] = 7;  // a type that is neither
  struct Case {
    const char* name;
    int32_t record;
    const int32_t* table;
    LayoutSlices want;
  };
  // Values no layout record can give. If they come back unchanged, the lookup wrote nothing at
  // all, which is what a bad record number, a null table or an unknown type must lead to.
  const LayoutSlices untouched{-1.0f, -2.0f, -3.0f, 9};
  const Case cases[] = {
      {"horizontal", 3, g_widgetLayout, {31, 32, 33, 1}},
      {"vertical", 13, g_widgetLayout, {134, 135, 136, 0}},
      {"other type", 20, g_widgetLayout, untouched},
      {"past the table", kLayoutRecordCount, g_widgetLayout, untouched},
      {"negative", -1, g_widgetLayout, untouched},
      {"no table", 3, nullptr, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, so that the result of an earlier lookup cannot pass for an untouched
    // one.
    LayoutSlices out = untouched;
    GetSliceSpec(c.record, c.table, &out);
    EXPECT_FLOAT_EQ(out.first, c.want.first);
    EXPECT_FLOAT_EQ(out.middle, c.want.middle);
    EXPECT_FLOAT_EQ(out.last, c.want.last);
    EXPECT_EQ(out.horizontal, c.want.horizontal);
  }
  // With no table, a record of zeros comes back instead of a read through null.
  EXPECT_EQ(GetLayoutRecord(nullptr, 3).horizontal[0], 0);
  // The form without a table reads the installed one: the last vertical length of record 63 is 10
  // x 63 + 6 = 636.
  EXPECT_EQ(GetLayoutRecord(63).vertical[2], 636);

  // The shell's table is the one the widget drawers read.
  LayoutSlices fromShell;
  // This form takes its table from the UI services, so it depends on the layoutTable entry that
  // SetUp installed.
  GetSliceSpecFromTable(13, &fromShell);
  EXPECT_FLOAT_EQ(fromShell.first, 134.0f);
  EXPECT_FLOAT_EQ(fromShell.last, 136.0f);
  EXPECT_EQ(fromShell.horizontal, 0);
  LayoutSlices zeroed;
  GetSliceSpecFromTable(20, &zeroed);
  EXPECT_FLOAT_EQ(zeroed.middle, 0.0f) << "a record of no kind leaves the caller's zeros";
}

// The first pulse repeats every 60 phases and the second every 120, each peaking halfway. Phase
// -60 must therefore equal phase 0 for the first (64) and phase 60 for the second (253); a plain
// remainder would keep the minus sign. The peak stays below base plus range: 254, not 256, so it
// fits in a byte.
TEST(PulseAlpha, BothPulsesRiseAndFall) {
  struct Case {
    int32_t phase;
    int32_t alpha60;  // base 64, range 192
    int32_t alpha120;
  };
  const Case cases[] = {{0, 64, 0}, {30, 254, 126}, {60, 64, 253}, {90, 254, 126}, {120, 64, 0}, {-60, 64, 253}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(PulseAlpha60(c.phase, 64.0f, 192.0f), c.alpha60);
    EXPECT_EQ(PulseAlpha120(c.phase), c.alpha120);
  }
}

// ------------------------------------------------------------------ frames ---

TEST_F(WidgetDrawingTest, FramesTakeTheirEntryAndLayoutRecord) {
  const Point2D at{100.0f, 50.0f};
  const Point2D size{300.0f, 120.0f};
  struct Case {
    // The lambdas capture at and size by reference, so those two must stay in scope for as long as
    // the cases are used.
    std::function<void(CPrimStretch9*)> setup;
    int32_t entry, layout;
    Point2D size;
  };
  // The bar form is given a length only and takes its height from record 220, which is 30.
  // SetupSheetFrameAt counts from record 1, so index 40 gives record 41.
  const Case cases[] = {
      {[&](CPrimStretch9* f) { SetupSheetFrame220(f, at, size); }, 220, 4, size},
      {[&](CPrimStretch9* f) { SetupSheetFrame217(f, at, size); }, 217, 3, size},
      {[&](CPrimStretch9* f) { SetupSheetFrame210(f, at, size); }, 210, 8, size},
      {[&](CPrimStretch9* f) { SetupSheetFrame209(f, at, size); }, 209, 7, size},
      {[&](CPrimStretch9* f) { SetupSheetBar220(f, at, 300.0f); }, 220, 4, {300.0f, Height(220)}},
      {[&](CPrimStretch9* f) { SetupSheetFrameAt(f, 40, at, size); }, 41, 14, size},
  };
  for (const Case& c : cases) {
    CPrimStretch9 frame;
    // Hidden beforehand, so that ExpectFrame's visibility check proves the setup call shows the
    // frame.
    frame.SetHidden(true);
    c.setup(&frame);
    ExpectFrame(frame, c.entry, c.layout, at, c.size);
  }
  // An index past the sheet, up to the largest, gives a frame without a
  // picture: no record, so no texture origin or size.
  for (int32_t index : {kWindowSheetRecords - 1, INT32_MAX}) {
    // The last valid record number is already one too many here, because the record used is index
    // + 1. INT32_MAX checks that this addition cannot overflow into a number that looks valid.
    SCOPED_TRACE(index);
    CPrimStretch9 frame;
    SetupSheetFrameAt(&frame, index, at, size);
    EXPECT_EQ(frame.texture, nullptr);
    EXPECT_FLOAT_EQ(frame.textureWidth, 0.0f);
    // The rectangle is still laid out: a missing picture must not disturb the geometry.
    EXPECT_FLOAT_EQ(frame.x1, at.x + size.x);
  }
}

// Frame 0 always shows; the upper two show only while blinking, and only
// the top one pulses, blended over the others.
TEST_F(WidgetDrawingTest, BlinkFramesShowAndPulseTheirUpperFrames) {
  const Point2D at{10.0f, 20.0f};
  const Point2D size{524.0f, 52.0f};
  struct Case {
    // Both drawers share one signature, so a plain function pointer serves for each case.
    void (*draw)(CPrimStretch9*, int32_t, Point2D, Point2D, bool);
    int32_t entries[3];
    bool blink;
    int32_t phase;
  };
  const Case cases[] = {
      {&DrawBlinkRowFrame, {214, 215, 215}, false, 30}, {&DrawBlinkRowFrame, {214, 215, 215}, true, 30},
      {&DrawBlinkRowFrame, {214, 215, 215}, true, 0},   {&DrawBlinkFrame, {213, 212, 212}, false, 30},
      {&DrawBlinkFrame, {213, 212, 212}, true, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries[0] << " blink " << c.blink << " phase " << c.phase);
    CPrimStretch9 frames[3];
    // Without blinking, all three frames start hidden, so frame 0 can pass only if the drawer
    // shows it.
    for (CPrimStretch9& f : frames) f.SetHidden(!c.blink);
    c.draw(frames, c.phase, at, size, c.blink);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(frames[i].u0, U0(WINDOW_SHEET_COMMON, c.entries[i]));
      // The first slice is 10 x 5 + 1 = 51 for all three frames: they differ in sheet record, not
      // in layout record.
      EXPECT_FLOAT_EQ(frames[i].slices[0], 51.0f) << "layout record 5";
      EXPECT_EQ(frames[i].IsHidden(), i > 0 && !c.blink);
    }
    EXPECT_EQ(PrimOutputPreset(frames[0].header), 0u);
    EXPECT_EQ(PrimOutputPreset(frames[1].header), 0u);
    // Output preset 1 goes with the pulse. A frame that is not pulsing must stay on preset 0,
    // otherwise the still frames would be blended differently too.
    EXPECT_EQ(PrimOutputPreset(frames[2].header), c.blink ? 1u : 0u);
    // While blinking, the top frame's alpha comes from the 60-phase pulse with base 64 and range
    // 192: 64 at phase 0, 254 at phase 30. Otherwise it stays at 255.
    EXPECT_EQ(frames[2].colour.a, c.blink ? PulseAlpha60(c.phase, 64.0f, 192.0f) : 255);
  }
}

// The frame's colour runs from left to right at half strength on the right, and highlight halves
// both ends: 255 and 128 become 128 and 64. A pulse replaces the full alpha by one that goes from
// 128 at phase 0 to 254 at phase 30.
TEST_F(WidgetDrawingTest, GradientBlinkFrameColoursAndPulse) {
  struct Case {
    bool pulse, highlight;
    int32_t phase;
    uint8_t alpha;
    uint8_t left, right;
  };
  const Case cases[] = {
      {false, false, 30, 255, 255, 128},
      {false, true, 30, 255, 128, 64},
      {true, false, 30, 254, 255, 128},
      {true, true, 0, 128, 128, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pulse " << c.pulse << " highlight " << c.highlight);
    CPrimStretch9 frames[3];
    DrawGradientBlinkFrame(frames, c.phase, {0.0f, 0.0f}, {100.0f, 40.0f}, c.pulse, c.highlight);
    // The drawer stores linear colours, so the expected 8-bit levels go through the same
    // conversion before they are compared.
    const PrimColor left = ToLinearColor(c.left, c.left, c.left, c.alpha);
    const PrimColor right = ToLinearColor(c.right, c.right, c.right, c.alpha);
    const int32_t entries[3] = {213, 212, 213};
    for (int32_t i = 0; i < 3; ++i) {
      const CPrimStretch9& f = frames[i];
      EXPECT_FLOAT_EQ(f.u0, U0(WINDOW_SHEET_COMMON, entries[i]));
      const bool shown = i == 0 || c.pulse;
      EXPECT_EQ(f.IsHidden(), !shown);
      EXPECT_EQ(f.gradient, shown ? 1 : 0);
      // The upper frames get neither gradient nor colours unless they pulse, so there is nothing
      // more to compare on a hidden one.
      if (!shown) continue;
      // The four gradient colours go by corner: 0 and 2 belong to the left edge, 1 and 3 to the
      // right.
      EXPECT_EQ(f.gradientColours[0].r, left.r);
      EXPECT_EQ(f.gradientColours[2].a, left.a);
      EXPECT_EQ(f.gradientColours[1].r, right.r);
      EXPECT_EQ(f.gradientColours[3].a, right.a);
    }
    EXPECT_EQ(PrimOutputPreset(frames[2].header), c.pulse ? 1u : 0u);
    // The pulse must reach the frame's own alpha as well as the four corner colours.
    if (c.pulse) {
      EXPECT_EQ(frames[2].colour.a, c.alpha);
    }
  }
}

TEST_F(WidgetDrawingTest, PulsingPairsKeepTheBaseAndPulseTheTop) {
  CPrimStretch9 frames[2];
  // An alpha left over from earlier use. The frame pair must set its base back to 255; the strip
  // pair further down leaves the same leftover 7 alone.
  frames[0].colour.a = 7;
  SetupPulsingFramePair(frames, 30, {5.0f, 6.0f}, {200.0f, 52.0f});
  ExpectFrame(frames[0], 216, 6, {5.0f, 6.0f}, {200.0f, 52.0f});
  ExpectFrame(frames[1], 216, 6, {5.0f, 6.0f}, {200.0f, 52.0f});
  EXPECT_EQ(frames[0].colour.a, 255);
  EXPECT_EQ(frames[1].colour.a, 253);
  EXPECT_EQ(PrimOutputPreset(frames[0].header), 0u);
  EXPECT_EQ(PrimOutputPreset(frames[1].header), 1u);

  // The battle map's cursor pair blends its pulse the same way.
  CPrimStretch9 cursor[2];
  SetupCursorFramePair(cursor, 0, {0.0f, 0.0f}, {48.0f, 48.0f});
  EXPECT_EQ(PrimOutputPreset(cursor[0].header), 0u);
  EXPECT_EQ(PrimOutputPreset(cursor[1].header), 1u);

  CPrimStretch3 bars[2];
  bars[0].colour.a = 7;
  // The strip is given a length only: it ends at x = 40 + 300 = 340, and record 34 makes it 24
  // high, so it ends at y = 104.
  SetupPulsingStripPair(bars, 15, {40.0f, 80.0f}, 300.0f);
  for (const CPrimStretch3& b : bars) {
    EXPECT_FALSE(b.IsHidden());
    EXPECT_TRUE(b.IsHorizontal());
    EXPECT_FLOAT_EQ(b.u0, U0(WINDOW_SHEET_COMMON, 34));
    EXPECT_FLOAT_EQ(b.x1, 340.0f);
    EXPECT_FLOAT_EQ(b.y1, 80.0f + Height(34));
    const float want[7] = {24, 0, 24, 0, 24, 8, 24};
    // The list skips slices 1 and 3, so the zeros at those places in want are never compared.
    for (int32_t i : {0, 2, 4, 5, 6}) EXPECT_FLOAT_EQ(b.slices[i], want[i]) << i;
  }
  // Unlike the frame pair's base, the strip pair's base keeps the caller's alpha; the setup
  // changes the top strip's alpha only.
  EXPECT_EQ(bars[0].colour.a, 7);
  EXPECT_EQ(bars[1].colour.a, PulseAlpha60(15, 0.0f, 255.0f));
  EXPECT_EQ(PrimOutputPreset(bars[1].header), 1u);
}

// -------------------------------------------------------------------- bars ---

// Record 1 is a vertical record: the row bar still runs along x, with the
// record's vertical triple.
TEST_F(WidgetDrawingTest, ListRowBarShowsASecondPulsingBarWhenSelected) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    CPrimStretch3 bars[2];
    // Starts in the state opposite to the expected one, so the call has to both show the second
    // bar when selected and hide it when not.
    bars[1].SetHidden(selected);
    SetupListRowBar(bars, 60, {10.0f, 20.0f}, 400.0f, selected);
    // Selecting changes the base bar's own record from 218 to 219; the second bar then pulses over
    // it with record 219 as well.
    const int32_t entry = selected ? 219 : 218;
    EXPECT_FALSE(bars[0].IsHidden());
    EXPECT_FLOAT_EQ(bars[0].u0, U0(WINDOW_SHEET_COMMON, entry));
    EXPECT_TRUE(bars[0].IsHorizontal());
    EXPECT_FLOAT_EQ(bars[0].x1, 410.0f);
    EXPECT_FLOAT_EQ(bars[0].y1, 20.0f + Height(entry));
    // Record 1's vertical triple is 14, 15, 16. Taking 11 here would mean the drawer had chosen
    // the triple by the direction it draws in instead of by the record's type.
    EXPECT_FLOAT_EQ(bars[0].slices[CPrimStretch3::SLICE_SRC_FIRST], 14.0f);
    EXPECT_FLOAT_EQ(bars[0].slices[CPrimStretch3::SLICE_DST_LAST], 16.0f);
    EXPECT_EQ(bars[1].IsHidden(), !selected);
    if (selected) {
      EXPECT_FLOAT_EQ(bars[1].u0, U0(WINDOW_SHEET_COMMON, 219));
      // The 120-phase pulse at its peak, phase 60.
      EXPECT_EQ(bars[1].colour.a, 253);
      EXPECT_EQ(PrimOutputPreset(bars[1].header), 1u);
    }
  }
}

// The two numbered bars take their slices from layout records 12 and 13 (121 and up, 134 and up),
// while the strips bring fixed slices of their own. Bar 223 does not force a direction, so its
// vertical record makes it run down the screen.
TEST_F(WidgetDrawingTest, SheetBarsAndStrips) {
  struct Case {
    const char* name;
    std::function<void(CPrimStretch3*)> setup;
    int32_t entry;
    bool horizontal;
    float dstFirst, srcMiddle;
    uint32_t scaleMode;
  };
  const Point2D at{30.0f, 40.0f};
  const Case cases[] = {
      {"211", [&](CPrimStretch3* b) { SetupSheetBar211(b, at, 200.0f); }, 211, true, 121, 122, 2},
      {"223 keeps its vertical record", [&](CPrimStretch3* b) { SetupSheetBar223(b, at, 200.0f); }, 223, false, 134,
       135, 2},
      {"strip 49", [&](CPrimStretch3* b) { SetupSheetStrip49(b, at, 200.0f); }, 49, true, 8, 8, 2},
      {"strip 1", [&](CPrimStretch3* b) { SetupSheetStrip1(b, at, 200.0f); }, 1, true, 24, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrimStretch3 bar;
    // Starts at scale mode 1 and hidden, so that the mode 2 and the visibility checked later must
    // come from the setup call.
    bar.header = WithScaleMode(bar.header, 1);
    bar.SetHidden(true);
    c.setup(&bar);
    EXPECT_FALSE(bar.IsHidden());
    EXPECT_FLOAT_EQ(bar.u0, U0(WINDOW_SHEET_COMMON, c.entry));
    EXPECT_EQ(bar.IsHorizontal(), c.horizontal);
    EXPECT_FLOAT_EQ(bar.slices[CPrimStretch3::SLICE_DST_FIRST], c.dstFirst);
    EXPECT_FLOAT_EQ(bar.slices[CPrimStretch3::SLICE_SRC_MIDDLE], c.srcMiddle);
    const SpriteSheetRecord r = SheetRecord(WINDOW_SHEET_COMMON, c.entry);
    // The given length applies along the bar and the record's size across it: bar 223 is 33 wide
    // and 200 high, bar 211 is 200 wide.
    EXPECT_FLOAT_EQ(bar.x1 - bar.x0, c.horizontal ? 200.0f : r.width);
    EXPECT_FLOAT_EQ(bar.y1 - bar.y0, c.horizontal ? r.height : 200.0f);
    // Scale mode is compared for strip 49 alone; the column has no effect in the other rows.
    if (c.entry == 49) {
      EXPECT_EQ(PrimScaleMode(bar.header), c.scaleMode);
    }
  }
}

// The thumb sits at top / total of the track and is visible / total of it
// long (plus the 8 units the ends overlap); a total of 0 counts as 1.
TEST_F(WidgetDrawingTest, ScrollBarThumbFollowsTheTopLine) {
  struct Case {
    int32_t total, visible;
    float top;
    float thumbY, thumbLength;
  };
  const float length = 400.0f;
  const Case cases[] = {
      {10, 10, 0.0f, 96.0f, 408.0f}, {20, 5, 0.0f, 96.0f, 108.0f}, {20, 5, 15.0f, 396.0f, 108.0f},
      {0, 1, 0.0f, 96.0f, 408.0f},   {1, 1, 0.0f, 96.0f, 408.0f},  {40, 8, 2.5f, 121.0f, 88.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << "/" << c.visible << "@" << c.top);
    CPrimStretch3 bars[2];
    SetupScrollBar(bars, c.total, c.visible, c.top, length, {600.0f, 100.0f});
    EXPECT_FLOAT_EQ(bars[0].u0, U0(WINDOW_SHEET_COMMON, 222));
    // Index 0 is the track and index 1 the thumb, so the thumb follows the track in the array.
    EXPECT_FLOAT_EQ(bars[1].u0, U0(WINDOW_SHEET_COMMON, 221));
    EXPECT_FALSE(bars[0].IsHorizontal());
    EXPECT_FALSE(bars[1].IsHorizontal()) << "record 9 is horizontal; the bar is not";
    EXPECT_FLOAT_EQ(bars[0].y0, 96.0f);
    EXPECT_FLOAT_EQ(bars[0].y1, 504.0f);
    EXPECT_FLOAT_EQ(bars[1].y0, c.thumbY);
    EXPECT_FLOAT_EQ(bars[1].y1 - bars[1].y0, c.thumbLength);
    EXPECT_FLOAT_EQ(bars[1].x1 - bars[1].x0, SheetRecord(WINDOW_SHEET_COMMON, 221).width);
    // The slices still come from record 9's horizontal triple, 91 to 93, although the bar is
    // forced to run vertically.
    EXPECT_FLOAT_EQ(bars[0].slices[CPrimStretch3::SLICE_SRC_FIRST], 91.0f);
  }
}

// ------------------------------------------------------------------ gauges ---

TEST_F(WidgetDrawingTest, ProgressGaugeFillsTheClampedFractionAndScrolls) {
  // The fill's room is the width less 12 units at each end, 424 - 24 = 400, and it starts at x
  // 112. Fractions are clamped to 0 to 1, and NAN counts as 0. The pattern scrolls one texture
  // width in 300 phases, so phase 450 gives the same offset as 150, which is 0.5.
  struct Case {
    float fraction;
    int32_t phase;
    float fillLength;
    float u0;
  };
  const float width = 424.0f;
  const Case cases[] = {
      {1.5f, 0, 400.0f, 0.0f}, {0.0f, 0, 0.0f, 0.0f}, {-1.0f, 150, 0.0f, 0.5f}, {0.5f, 450, 200.0f, 0.5f},
      {0.25f, 75, 100.0f, 0.25f}, {NAN, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fraction << " @" << c.phase);
    CPrimStretch3 frame;
    CPrimSprt fill;
    // A leftover preset that the setup has to set back to 0.
    fill.header = WithOutputPreset(fill.header, 3);
    SetupProgressGauge(&frame, &fill, {100.0f, 200.0f}, width, c.fraction, c.phase);
    EXPECT_FLOAT_EQ(frame.u0, U0(WINDOW_SHEET_COMMON, 53));
    EXPECT_FLOAT_EQ(frame.x1, 524.0f);
    EXPECT_FLOAT_EQ(frame.slices[CPrimStretch3::SLICE_SRC_MIDDLE], 12.0f);
    EXPECT_FLOAT_EQ(fill.x0, 112.0f);
    EXPECT_FLOAT_EQ(fill.x1 - fill.x0, c.fillLength);
    EXPECT_FLOAT_EQ(fill.y0, 211.0f);
    EXPECT_FLOAT_EQ(fill.y1, 227.0f);
    EXPECT_FLOAT_EQ(fill.u0, c.u0);
    // The U range grows with the fill's length, so the pattern is uncovered and not stretched:
    // half full is 200 units, 200 / 1024 of the texture.
    EXPECT_FLOAT_EQ(fill.u1, c.u0 + c.fillLength / kTexture);
    EXPECT_FLOAT_EQ(fill.v1, 1.0f);
    EXPECT_EQ(PrimOutputPreset(fill.header), 0u);
    EXPECT_EQ(PrimScaleMode(fill.header), 2u);
  }
  // A gauge narrower than its two 12-unit ends fills nothing, never
  // backwards.
  CPrimStretch3 frame;
  CPrimSprt fill;
  SetupProgressGauge(&frame, &fill, {100.0f, 200.0f}, 10.0f, 1.0f, 0);
  // 10 - 24 is negative, so the room has to be held at 0. Both the rectangle and the U range must
  // collapse, or the fill would be drawn mirrored to the left.
  EXPECT_FLOAT_EQ(fill.x1, fill.x0);
  EXPECT_FLOAT_EQ(fill.u1, fill.u0);
}

// The fill's pattern scrolls past the texture's edge, so the texture's U
// and V addressing turn to wrap; its W addressing stays.
TEST_F(WidgetDrawingTest, ProgressGaugeFillWrapsItsTexture) {
  TestAllocator allocator;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(&allocator, 1);
  ASSERT_NE(context, nullptr);
  hxgl::S_DX9_GD_TEX_SLOT slot{};
  // The two low hex digits are the U and V modes and the digit above them is W. Starting from
  // non-zero values shows which digits the gauge clears: 0x0233 must become 0x0200.
  slot.sampler.address = 0x0233u;
  context->SetSlot(0, &slot);
  // The gauge finds its fill texture through the set's textureA, so the context is hung there for
  // this test only.
  GetLinkTexSet(LINK_TEX_SET_11)->textureA = context;
  CPrimStretch3 frame;
  CPrimSprt fill;
  SetupProgressGauge(&frame, &fill, {100.0f, 200.0f}, 424.0f, 0.5f, 0);
  EXPECT_EQ(fill.texture, &slot);
  EXPECT_EQ(slot.sampler.address, 0x0200u);
  // Cleared before the context is dropped, so that the release in TearDown does not meet a pointer
  // to a context that is gone.
  GetLinkTexSet(LINK_TEX_SET_11)->textureA = nullptr;
  if (context->DropRef() == 1) context->Destroy();
}

// The second and third layers both start where the first ends and show how far b and c exceed a,
// so they overlap when both show. A layer whose value is not above a is hidden, as is one with
// NAN. The first value is clamped before the comparison and the others are not: a 1.5 ends at 111,
// and b 2.0 then adds (2 - 1) x 100 and ends at 211, past the frame.
TEST_F(WidgetDrawingTest, TripleGaugeLayersRunOnFromTheFirstValue) {
  struct Case {
    float a, b, c;
    float end1;
    bool second, third;
    float end2, end3;
  };
  // Width 102: 100 units of fill from x + 1 = 11.
  const Case cases[] = {
      {0.5f, 0.75f, 0.25f, 61.0f, true, false, 86.0f, 0.0f},
      {0.5f, 0.5f, 0.9f, 61.0f, false, true, 0.0f, 101.0f},
      {1.5f, 2.0f, 0.0f, 111.0f, true, false, 211.0f, 0.0f},
      {-0.5f, 0.1f, 0.2f, 11.0f, true, true, 21.0f, 31.0f},
      {NAN, 0.5f, NAN, 11.0f, true, false, 61.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    CPrimStretch3 frame;
    CPrimSprt layers[3];
    SetupTripleGauge(&frame, layers, {10.0f, 30.0f}, 102.0f, c.a, c.b, c.c);
    EXPECT_FLOAT_EQ(frame.u0, U0(WINDOW_SHEET_COMMON, 26));
    EXPECT_FLOAT_EQ(frame.slices[CPrimStretch3::SLICE_DST_FIRST], 4.0f);
    EXPECT_FLOAT_EQ(layers[0].x0, 11.0f);
    EXPECT_FLOAT_EQ(layers[0].x1, c.end1);
    EXPECT_FLOAT_EQ(layers[0].y0, 32.0f);
    EXPECT_FLOAT_EQ(layers[0].y1, 36.0f);
    // The texture span stays 64 texels whatever the layer's length, so here the picture is
    // stretched, unlike the progress gauge's fill.
    EXPECT_FLOAT_EQ(layers[0].u1 - layers[0].u0, 64.0f / kTexture);
    EXPECT_FLOAT_EQ(layers[0].v0, SheetRecord(WINDOW_SHEET_COMMON, 25).y / kTexture);
    EXPECT_EQ(layers[1].IsHidden(), !c.second);
    EXPECT_EQ(layers[2].IsHidden(), !c.third);
    if (c.second) {
      EXPECT_FLOAT_EQ(layers[1].x0, c.end1);
      EXPECT_FLOAT_EQ(layers[1].x1, c.end2);
      EXPECT_FLOAT_EQ(layers[1].u0, U0(WINDOW_SHEET_COMMON, 27));
    }
    if (c.third) {
      EXPECT_FLOAT_EQ(layers[2].x0, c.end1);
      EXPECT_FLOAT_EQ(layers[2].x1, c.end3);
      EXPECT_FLOAT_EQ(layers[2].u0, U0(WINDOW_SHEET_COMMON, 28));
    }
  }
}

// The HUD gauges grow with the maximum up to 1,000 and then stay at their
// cap; the fill is the clamped fraction of the frame; the wide form picks
// its fill record by colour.
TEST_F(WidgetDrawingTest, StatGaugesGrowWithTheMaximumUpToTheirCap) {
  // The frame starts at 100 units for a maximum of 0 and adds 0.3 units a point, or 0.7 in the
  // wide form: 500 gives 250 or 450, 1000 gives the caps 400 and 800. A NAN maximum lands on the
  // cap, a NAN fraction on an empty fill. Colours 0 and 1 take fill records 39 and 38, and the
  // other values tried, 2 and -5, take 37.
  struct Case {
    bool wide;
    int32_t colour;
    float maximum, fraction;
    float frameLength, fillLength;
    int32_t frameEntry, fillEntry;
  };
  const Case cases[] = {
      {false, 0, 0.0f, 0.5f, 100.0f, 50.0f, 21, 22},       {false, 0, 500.0f, 1.0f, 250.0f, 250.0f, 21, 22},
      {false, 0, 1000.0f, 2.0f, 400.0f, 400.0f, 21, 22},   {false, 0, 1001.0f, 0.25f, 400.0f, 100.0f, 21, 22},
      {false, 0, 5000.0f, -1.0f, 400.0f, 0.0f, 21, 22},    {true, 0, 500.0f, 0.5f, 450.0f, 225.0f, 36, 39},
      {true, 1, 1000.0f, 1.0f, 800.0f, 800.0f, 36, 38},    {true, 2, 1001.0f, 0.5f, 800.0f, 400.0f, 36, 37},
      {true, -5, 0.0f, NAN, 100.0f, 0.0f, 36, 37},
      {false, 0, NAN, 0.5f, 400.0f, 200.0f, 21, 22},      {true, 1, NAN, 1.0f, 800.0f, 800.0f, 36, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wide " << c.wide << " max " << c.maximum << " f " << c.fraction);
    CPrimStretch3 frame;
    CPrimStretch3 fill;
    frame.SetHidden(true);
    fill.SetHidden(true);
    if (c.wide) {
      SetupWideStatGauge(&frame, &fill, {20.0f, 40.0f}, c.maximum, c.fraction, c.colour);
    } else {
      SetupStatGauge(&frame, &fill, {20.0f, 40.0f}, c.maximum, c.fraction);
    }
    // The fill uses the layout record after the frame's: 32 and 33 for the narrow gauge, 34 and 35
    // for the wide one, so the first slices are 321 and 331 or 341 and 351.
    const int32_t frameLayout = c.wide ? 34 : 32;
    EXPECT_FALSE(frame.IsHidden());
    EXPECT_FALSE(fill.IsHidden());
    EXPECT_FLOAT_EQ(frame.u0, U0(WINDOW_SHEET_COMMON, c.frameEntry));
    EXPECT_FLOAT_EQ(fill.u0, U0(WINDOW_SHEET_COMMON, c.fillEntry));
    EXPECT_FLOAT_EQ(frame.slices[CPrimStretch3::SLICE_DST_FIRST], 10.0f * frameLayout + 1.0f);
    EXPECT_FLOAT_EQ(fill.slices[CPrimStretch3::SLICE_DST_FIRST], 10.0f * (frameLayout + 1) + 1.0f);
    EXPECT_FLOAT_EQ(frame.x0, 20.0f);
    EXPECT_FLOAT_EQ(frame.x1 - frame.x0, c.frameLength);
    EXPECT_FLOAT_EQ(fill.x0, 20.0f);
    EXPECT_NEAR(fill.x1 - fill.x0, c.fillLength, 1e-3f);
    EXPECT_FLOAT_EQ(frame.depth, 0.1f);
    EXPECT_FLOAT_EQ(fill.depth, 0.1f);
  }
}

// ------------------------------------------------------------------- marks ---

TEST_F(WidgetDrawingTest, BouncingMarksMoveOutAndBackInTheirDirection) {
  // dx and dy are the shift from the centre at that phase. It is 0 at phases 0 and 60 and 8 units
  // at 30 and 90, so the movement repeats every 60. The half sizes belong to the kind and not to
  // the sheet record: record 38 is 48 by 28, yet its mark is 64 by 32.
  struct Case {
    int32_t kind;
    int32_t phase;
    int32_t sheet, entry;
    float dx, dy;
    Point2D half;
  };
  const Case cases[] = {
      {9, 0, WINDOW_SHEET_COMMON, 38, 0.0f, 0.0f, {32.0f, 16.0f}},
      {9, 30, WINDOW_SHEET_COMMON, 38, 0.0f, 8.0f, {32.0f, 16.0f}},
      {9, 60, WINDOW_SHEET_COMMON, 38, 0.0f, 0.0f, {32.0f, 16.0f}},
      {8, 30, WINDOW_SHEET_COMMON, 38, 0.0f, -8.0f, {32.0f, 16.0f}},
      {0, 30, WINDOW_SHEET_COMMON, 36, -8.0f, 0.0f, {8.0f, 14.0f}},
      {3, 30, WINDOW_SHEET_COMMON, 37, 8.0f, 0.0f, {16.0f, 52.0f}},
      {5, 30, WINDOW_SHEET_MARK, 23, 8.0f, 0.0f, {22.0f, 14.0f}},
      {6, 30, WINDOW_SHEET_MARK, 24, -8.0f, 0.0f, {22.0f, 14.0f}},
      {10, 30, WINDOW_SHEET_COMMON, 42, -8.0f, 0.0f, {16.0f, 16.0f}},
      {11, 90, WINDOW_SHEET_COMMON, 43, 8.0f, 0.0f, {16.0f, 16.0f}},
  };
  const Point2D centre{400.0f, 300.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " phase " << c.phase);
    CPrimSprt s;
    s.SetHidden(true);
    SetupBouncingMark(&s, c.kind, centre, c.phase);
    EXPECT_FALSE(s.IsHidden());
    EXPECT_NE(s.header & kPrimCentred, 0u);
    // The rectangle is stored as corners even though the centred flag is set, so the left edge is
    // the shifted centre less the half width.
    EXPECT_NEAR(s.x0, centre.x + c.dx - c.half.x, 1e-3);
    EXPECT_NEAR(s.y0, centre.y + c.dy - c.half.y, 1e-3);
    EXPECT_NEAR(s.x1 - s.x0, 2.0f * c.half.x, 1e-3);
    EXPECT_NEAR(s.y1 - s.y0, 2.0f * c.half.y, 1e-3);
    const SpriteSheetRecord r = SheetRecord(c.sheet, c.entry);
    if (c.kind < 4) {
      // Kinds 0 to 3 share a record in pairs, each using one half of its width: even kinds the
      // left half, odd kinds the right. Kind 3 takes record 37, 47 wide, and starts 23.5 texels
      // in.
      const float cell = (r.width / 2.0f) / kTexture;
      EXPECT_NEAR(s.u0, r.x / kTexture + (c.kind % 2) * cell, 1e-6);
    } else {
      EXPECT_FLOAT_EQ(s.u0, r.x / kTexture);
    }
    const float top = r.y / kTexture;
    // Kinds 8 and 9 use the same record 38. Kind 8 swaps V, so the record's top edge is found in
    // v1.
    EXPECT_NEAR(c.kind == 8 ? s.v1 : s.v0, top, 1e-6) << "kind 8 is mirrored top to bottom";
  }
  CPrimSprt untouched;
  untouched.x0 = 5.0f;
  // The first kind past the end and a negative one must leave the sprite as it was.
  SetupBouncingMark(&untouched, kBouncingMarkKinds, centre, 0);
  SetupBouncingMark(&untouched, -1, centre, 0);
  EXPECT_FLOAT_EQ(untouched.x0, 5.0f);
}

// The name row takes the person's cached glyphs (at most six) in text
// colour 1 and hides the rest; a person past the cache, or no font, shows
// only the frame.
TEST_F(WidgetDrawingTest, HudIconRowShowsThePersonsGlyphsOverItsFrame) {
  ASSERT_TRUE(CreateFontSystem());
  FontSystem* font = GetFontSystem();
  font->nameCache.counts[7] = 3;
  // The stored count may exceed the six glyphs of a row, so the drawer has to cap it or it would
  // read past the row and write past the icons.
  font->nameCache.counts[kNameCacheRows - 1] = 9;  // more than a row holds
  // The glyph page is 64 cells wide and 128 high. 65 is column 1 of row 1, 130 column 2 of row 2,
  // and 64 x 127 + 63 is the last cell, where mixing up the two divisors would show.
  const uint16_t glyphs[kNameCacheGlyphs] = {65, 130, 64 * 127 + 63, 5, 6, 7};
  for (int32_t i = 0; i < kNameCacheGlyphs; ++i) {
    font->nameCache.glyphs[7][i] = glyphs[i];
    font->nameCache.glyphs[kNameCacheRows - 1][i] = glyphs[i];
  }
  struct Case {
    int32_t person;
    int32_t shown;
  };
  // The row count itself and -1 lie outside the cache. Row 8 lies inside it but was given no
  // glyphs, so it shows none either.
  for (const Case& c : {Case{7, 3}, Case{kNameCacheRows - 1, 6}, Case{kNameCacheRows, 0}, Case{-1, 0}, Case{8, 0}}) {
    SCOPED_TRACE(c.person);
    CPrimStretch9 frame;
    CPrimSprt icons[kHudIconRowIcons];
    // Shown beforehand, so an icon past the count can pass only if the call hides it.
    for (CPrimSprt& icon : icons) icon.SetHidden(false);
    SetupHudIconRow(&frame, icons, c.person, {100.0f, 200.0f});
    ExpectFrame(frame, 220, 4, {126.0f, 228.0f}, {159.0f, 36.0f});
    for (int32_t i = 0; i < kHudIconRowIcons; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(icons[i].IsHidden(), i >= c.shown);
      if (i >= c.shown) continue;
      // The icons start 33 units right of the row's position, 7 inside the frame at 126, and each
      // takes 24 units.
      EXPECT_FLOAT_EQ(icons[i].x0, 133.0f + 24.0f * static_cast<float>(i));
      EXPECT_FLOAT_EQ(icons[i].x1 - icons[i].x0, 24.0f);
      EXPECT_FLOAT_EQ(icons[i].y0, 235.0f);
      EXPECT_FLOAT_EQ(icons[i].y1, 259.0f);
      // Both operations are done on integers before the conversion: the remainder is the column
      // and the quotient the row.
      EXPECT_FLOAT_EQ(icons[i].u0, static_cast<float>(glyphs[i] % 64) / 64.0f);
      EXPECT_FLOAT_EQ(icons[i].v0, static_cast<float>(glyphs[i] / 64) / 128.0f);
      EXPECT_FLOAT_EQ(icons[i].u1 - icons[i].u0, 1.0f / 64.0f);
      EXPECT_EQ(icons[i].colour.r, 1);
    }
  }
  ReleaseFontSystem();
  CPrimStretch9 frame;
  CPrimSprt icons[kHudIconRowIcons];
  // Person 7 had three glyphs a moment ago, so the icons are hidden here because the font system
  // is gone.
  SetupHudIconRow(&frame, icons, 7, {0.0f, 0.0f});
  for (const CPrimSprt& icon : icons) EXPECT_TRUE(icon.IsHidden());
}

TEST_F(WidgetDrawingTest, MarkersIconsAndMarkSprites) {
  // Markers: the side picks the text colour.
  struct MarkerCase {
    int32_t side;
    uint8_t red;
  };
  // Side 0 takes text colour 3 and side 1 colour 10; the other values, here 2 and -1, fall back to
  // colour 1.
  for (const MarkerCase& c : {MarkerCase{0, 3}, MarkerCase{1, 10}, MarkerCase{2, 1}, MarkerCase{-1, 1}}) {
    CPrimSprt s;
    // The third and fourth arguments are the centre and the half size: 100 - 6 = 94 on the left,
    // 100 + 5 = 105 at the bottom.
    SetupMarkerSprite(&s, 4, {100.0f, 100.0f}, {6.0f, 5.0f}, c.side);
    EXPECT_EQ(s.colour.r, c.red) << c.side;
    EXPECT_FLOAT_EQ(s.u0, U0(WINDOW_SHEET_COMMON, 55));
    EXPECT_FLOAT_EQ(s.x0, 94.0f);
    EXPECT_FLOAT_EQ(s.y1, 105.0f);
    EXPECT_EQ(PrimScaleMode(s.header), 2u);
    EXPECT_NE(s.header & kPrimCentred, 0u);
  }
  // The service may return no colour table. The marker must then turn opaque black without reading
  // it. The table stays missing until the end of this test, so checks on text colours belong above
  // this line.
  ui_->textColours = []() -> const uint32_t* { return nullptr; };
  CPrimSprt black;
  SetupMarkerSprite(&black, 0, {0.0f, 0.0f}, {1.0f, 1.0f}, 0);
  EXPECT_EQ(black.colour.a, 255);
  EXPECT_EQ(black.colour.r, 0);
  CPrimSprt kept;
  kept.x0 = 3.0f;
  SetupMarkerSprite(&kept, kMarkerSpriteKinds, {0.0f, 0.0f}, {1.0f, 1.0f}, 0);
  EXPECT_FLOAT_EQ(kept.x0, 3.0f);

  // Icons by kind, lit or dimmed.
  struct IconCase {
    int32_t kind;
    int32_t sheet, entry;  // entry -1: hidden
  };
  // Kind 3 breaks the run on the common sheet, 29 to 32, by taking its picture from the mark
  // sheet.
  const IconCase icons[] = {{0, WINDOW_SHEET_COMMON, 29}, {2, WINDOW_SHEET_COMMON, 31}, {3, WINDOW_SHEET_MARK, 21},
                            {4, WINDOW_SHEET_COMMON, 32}, {5, 0, -1},                    {-1, 0, -1}};
  for (const IconCase& c : icons) {
    for (bool lit : {false, true}) {
      SCOPED_TRACE(testing::Message() << "icon " << c.kind << " lit " << lit);
      CPrimSprt s;
      SetupIconSprite(&s, c.kind, {7.0f, 8.0f}, lit);
      EXPECT_EQ(s.IsHidden(), c.entry < 0);
      if (c.entry < 0) continue;
      EXPECT_FLOAT_EQ(s.u0, U0(c.sheet, c.entry));
      EXPECT_FLOAT_EQ(s.x0, 7.0f);
      // A dimmed icon has its colour halved and keeps its full alpha, so it gets darker and not
      // transparent.
      const uint8_t level = lit ? 255 : 128;
      EXPECT_EQ(s.colour.g, ToLinearColor(level, level, level, 255).g);
      EXPECT_EQ(s.colour.a, 255);
    }
  }

  // Mark sprites 16..19 by (a, b); anything else hides.
  struct MarkCase {
    int32_t a, b, entry;
  };
  // The record is 16 + 2a + b, valid only while both are 0 or 1. (1, 2) and (2, 0) would reach
  // record 20, so each number has to be checked on its own before they are combined.
  for (const MarkCase& c : {MarkCase{0, 0, 16}, MarkCase{0, 1, 17}, MarkCase{1, 0, 18}, MarkCase{1, 1, 19},
                            MarkCase{1, 2, -1}, MarkCase{2, 0, -1}, MarkCase{-1, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << "mark " << c.a << "," << c.b);
    CPrimSprt s;
    SetupMarkSprite16(&s, c.a, c.b, {1.0f, 2.0f}, 99);
    EXPECT_EQ(s.IsHidden(), c.entry < 0);
    if (c.entry < 0) continue;
    EXPECT_FLOAT_EQ(s.u0, U0(WINDOW_SHEET_MARK, c.entry));
    EXPECT_EQ(s.colour.a, 99);
  }

  // The scaled mark and the keyboard's pulsing pair.
  CPrimSprt scaled;
  // Scale 2 makes the half size equal to the record's full size. Record 58 is 18 by 48, so the
  // sprite runs from x 50 - 18 = 32 and down to y 60 + 48 = 108.
  SetupCentredSprite58(&scaled, {50.0f, 60.0f}, 2.0f, 77);
  const SpriteSheetRecord r58 = SheetRecord(WINDOW_SHEET_COMMON, 58);
  EXPECT_FLOAT_EQ(scaled.x0, 50.0f - r58.width);
  EXPECT_FLOAT_EQ(scaled.y1, 60.0f + r58.height);
  EXPECT_EQ(scaled.colour.a, 77);
  EXPECT_NE(scaled.header & kPrimCentred, 0u);
  CPrimSprt pair[2];
  SetupPulsingSpritePair57(pair, {5.0f, 5.0f}, 30);
  EXPECT_FLOAT_EQ(pair[0].u0, U0(WINDOW_SHEET_COMMON, 57));
  EXPECT_EQ(pair[0].colour.a, 255);
  EXPECT_EQ(pair[1].colour.a, 252);
  EXPECT_EQ(PrimOutputPreset(pair[1].header), 1u);
}

// A quarter turn moves the top-left corner (-w/2, -h/2) to (h/2, -w/2)
// about the centre.
TEST_F(WidgetDrawingTest, SpinningQuadsTurnAboutTheirCentre) {
  // Quad 21 turns 90 degrees in 3 phases and comes round after 12, so phase 15 looks like phase 3.
  // Quad 219 needs 30 phases for 90 degrees and comes round at 120.
  struct Case {
    bool use219;
    int32_t phase;
    int32_t degrees;
  };
  const Case cases[] = {{false, 0, 0}, {false, 3, 90}, {false, 15, 90}, {true, 30, 90}, {true, 120, 0},
                        {true, 60, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.use219 ? "219" : "21") << " phase " << c.phase);
    CPrimQuad quad;
    const Point2D at{200.0f, 100.0f};
    Point2D centre = at;
    int32_t entry = 219;
    if (c.use219) {
      SetupSpinningQuad219(&quad, at, c.phase);
    } else {
      SetupSpinningQuad(&quad, at, c.phase);
      // This quad's position is the top-left corner of a 48-unit box, so its centre lies 24 units
      // in on both axes. The other quad is given its centre directly.
      centre = {at.x + 24.0f, at.y + 24.0f};
      entry = 21;
    }
    const SpriteSheetRecord r = SheetRecord(WINDOW_SHEET_COMMON, entry);
    const float hw = r.width / 2.0f;
    const float hh = r.height / 2.0f;
    Point2D want{centre.x - hw, centre.y - hh};
    // For quad 21, 31 by 41 about (224, 124), the corner goes from (208.5, 103.5) to (224 + 20.5,
    // 124 - 15.5) = (244.5, 108.5).
    if (c.degrees == 90) want = {centre.x + hh, centre.y - hw};
    if (c.degrees == 180) want = {centre.x + hw, centre.y + hh};
    EXPECT_NEAR(quad.positions[0].x, want.x, 1e-3);
    EXPECT_NEAR(quad.positions[0].y, want.y, 1e-3);
    // The texture corner stays with its vertex. If it moved as well, the picture would not appear
    // to turn.
    EXPECT_FLOAT_EQ(quad.texcoords[0].x, r.x / kTexture);
  }
}

// --------------------------------------------------------- sheet utilities ---

// Sheet lookups by a bad sheet or record number, or of a record whose
// texture size is 0, give zero sizes and texture rectangles and no texture:
// nothing is read past the sheets and nothing is divided by 0.
TEST_F(WidgetDrawingTest, SheetLookupsWithBadIdsFailCleanly) {
  struct Case {
    int32_t sheet, index;
  };
  const Case cases[] = {{WINDOW_SHEET_COMMON, -1},     {WINDOW_SHEET_COMMON, kWindowSheetRecords},
                        {WINDOW_SHEET_MARK, INT32_MAX}, {WINDOW_SHEET_MARK, INT32_MIN},
                        {2, 7},                         {-1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sheet << "/" << c.index);
    // Filled with ones, and the context below is a non-null address that nothing may follow, so a
    // failed lookup has to clear both outputs to pass.
    SpriteSheetRecord record{1, 1, 1, 1, 1, 1, 1, 1};
    const hxgl::CDX9TexContext* context = reinterpret_cast<const hxgl::CDX9TexContext*>(&record);
    EXPECT_FALSE(GetWindowSheetRecord(c.sheet, c.index, &record, &context));
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_FLOAT_EQ(GetSheetEntrySize(c.sheet, c.index).x, 0.0f);
    const SheetUVExtent e = CalcSheetUVExtent(c.sheet, c.index);
    EXPECT_FLOAT_EQ(e.u + e.v + e.width + e.height, 0.0f);
  }
  // A bar from a record past the common sheet runs its length with no
  // texture and no texture size.
  CPrimStretch3 bar;
  // The bar keeps the length it was given, but its height came from the missing record and is 0,
  // so nothing would be visible.
  SetupStretch3FromSheet(kWindowSheetRecords, &bar, LayoutSlices{4.0f, 5.0f, 6.0f, 1}, {10.0f, 20.0f}, 90.0f);
  EXPECT_EQ(bar.texture, nullptr);
  EXPECT_FLOAT_EQ(bar.x1 - bar.x0, 90.0f);
  EXPECT_FLOAT_EQ(bar.y1 - bar.y0, 0.0f);
  EXPECT_FLOAT_EQ(bar.textureWidth, 0.0f);
  // A record of no texture size has no texture rectangle.
  const SpriteSheetRecord flat{0, 0, 8, 8, 16, 16, 0, 64};
  // Only the texture width is 0; the height of 64 is usable. One zero is enough to empty the whole
  // texture rectangle, while the size of 16 by 16 needs no division and still comes back.
  std::memcpy(GetLinkTexSet(LINK_TEX_SET_11)->dataA + 5 * sizeof(SpriteSheetRecord), &flat, sizeof flat);
  const SheetUVExtent e = CalcSheetUVExtent(WINDOW_SHEET_COMMON, 5);
  EXPECT_FLOAT_EQ(e.u + e.v + e.width + e.height, 0.0f);
  EXPECT_FLOAT_EQ(GetSheetEntrySize(WINDOW_SHEET_COMMON, 5).x, 16.0f);
}

TEST_F(WidgetDrawingTest, SheetEntrySizeAndExtent) {
  // Mark record 7 is built from 507, so it is 17 wide and 47 high. The common record 7 would be 17
  // by 27, so the height shows that the right sheet was read.
  const SpriteSheetRecord r = SheetRecord(WINDOW_SHEET_MARK, 7);
  const Point2D size = GetSheetEntrySize(WINDOW_SHEET_MARK, 7);
  EXPECT_FLOAT_EQ(size.x, r.width);
  EXPECT_FLOAT_EQ(size.y, r.height);
  const SheetUVExtent e = CalcSheetUVExtent(WINDOW_SHEET_MARK, 7);
  EXPECT_FLOAT_EQ(e.u, r.x / kTexture);
  EXPECT_FLOAT_EQ(e.height, r.height / kTexture);
  // Without the sheet: nothing, and no division by a texture size of 0.
  ReleaseLinkTexSet11();
  EXPECT_FLOAT_EQ(GetSheetEntrySize(WINDOW_SHEET_COMMON, 7).x, 0.0f);
  EXPECT_FLOAT_EQ(CalcSheetUVExtent(WINDOW_SHEET_COMMON, 7).width, 0.0f);
  CPrimStretch9 frame;
  SetupSheetFrame220(&frame, {1.0f, 2.0f}, {3.0f, 4.0f});
  EXPECT_EQ(frame.texture, nullptr);
  // 1 + 3: the rectangle comes from the arguments alone and survives the missing sheet.
  EXPECT_FLOAT_EQ(frame.x1, 4.0f);
}

// ------------------------------------------------------------- screen rects ---

TEST(ScreenRectTable, CentreAndGaps) {
  // The centre of a 1280 by 720 screen.
  const Point2D centre = GetScreenRectCentre();
  EXPECT_FLOAT_EQ(centre.x, 640.0f);
  EXPECT_FLOAT_EQ(centre.y, 360.0f);
  struct Case {
    int32_t a, b;
    float gap;
  };
  // Title: 208..230 (middle 219); body: 234..334 (middle 284).
  const Case cases[] = {{0, 0, 26.0f}, {1, 1, 65.0f}, {2, 0, 4.0f}, {2, 2, 104.0f}, {7, -1, 26.0f}, {0, 2, 126.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GetScreenRectGap(c.a, c.b), c.gap) << c.a << "," << c.b;
  EXPECT_FLOAT_EQ(GetScreenRectGap(), 26.0f);
  // The rectangle count and -1 lie just outside the table on either side; both give an empty
  // rectangle.
  EXPECT_FLOAT_EQ(GetScreenRect(kScreenRectCount).width, 0.0f);
  EXPECT_FLOAT_EQ(GetScreenRect(-1).width, 0.0f);
  EXPECT_FLOAT_EQ(GetScreenRectTable()[SCREEN_RECT_DIALOG_BODY].height, 100.0f);
}

// --------------------------------------------------------- castle pictures ---

TEST(CastlePictures, OwnPicturesAndRegisteredAdditionalContent) {
  auto dlc = std::make_unique<DlcRegistry>();
  // Additional pictures begin at castle number 52 and are looked up as item 6619 + (n - 52). These
  // two registrations therefore stand for castles 55 and 77.
  dlc->RegisterDlcItem(0, 6619 + 3, nullptr, 0, DlcView{});
  dlc->RegisterDlcItem(0, 6619 + 25, nullptr, 0, DlcView{});
  struct Case {
    int32_t n;
    bool withRegistry;
    int32_t id;
  };
  // Numbers 0 to 51 map straight to 27605 + n and need no registry, so 10 gives 27615 with none.
  // From 52 on, the item has to be registered: 76 is not, although its neighbour 77 is, and falls
  // back to picture 27605. So do a negative number, 80, 81, and 55 when there is no registry.
  const Case cases[] = {
      {0, true, 27605},  {51, true, 27656},   {52, true, 27605},  {55, true, 71819}, {77, true, 73185},
      {76, true, 27605}, {80, true, 27605},   {81, true, 27605},  {-1, true, 27605}, {55, false, 27605},
      {10, false, 27615},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetCastlePictureResourceId(c.withRegistry ? dlc.get() : nullptr, c.n), c.id) << c.n;
  }
}

}  // namespace

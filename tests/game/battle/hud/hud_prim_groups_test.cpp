/*
 * Checks the memory layout of the HUD's primitive groups and the small helpers that fill or
 * animate them. The first test builds the groups on a program heap of its own, walks each as one
 * draw range and destroys them, comparing free bytes before and after. The others need no heap:
 * they pass local records, sprites and panels to a helper and compare the fields it wrote.
 */
#include "game/battle/hud/hud_prim_groups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/battle/hud/prim_range.h"

namespace {

// A group is drawn as one range: walking its members with Next from the
// first must land exactly on the address after the last.
template <class Group>
void ExpectOneRange(const char* name, Group* group, const void* end) {
  SCOPED_TRACE(name);
  EXPECT_FALSE(PrimRangeKinds(group, end).empty());
}

TEST(HudPrimGroupsTest, EveryGroupIsOneRangeAndItsDestructionDrawsNothing) {
  // Static because the program heap keeps working in this memory after Init, and because 2 MiB is
  // too much to put on a stack.
  alignas(16) static uint8_t arena[2u * 1024u * 1024u];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  Create2DDrawList();
  // Measured after the draw list is created, so memory the list took does not count as a leak at
  // the end.
  const uint32_t freeBytes = GetProgramHeap().heap.GetFreeBytes();

  auto* lines = NewOnProgramHeap<HudLinePair>();
  auto* title = NewOnProgramHeap<FramedTitleGroup>();
  auto* pass = NewOnProgramHeap<ScenePassGroup>();
  auto* text = NewOnProgramHeap<TextGroup>();
  auto* icons = NewOnProgramHeap<IconGroup>();
  auto* panelA = NewOnProgramHeap<PanelGroupA>();
  auto* panelB = NewOnProgramHeap<PanelGroupB>();
  auto* pairs = NewOnProgramHeap<TransformPairs>();
  auto* five = NewOnProgramHeap<FivePrimGroup>();
  auto* gauge = NewOnProgramHeap<GaugeLine>();
  auto* combo = NewOnProgramHeap<ComboCounterGroup>();
  auto* ko = NewOnProgramHeap<KoCounterGroup>();
  ASSERT_NE(ko, nullptr);
  ASSERT_NE(gauge, nullptr);
  ExpectOneRange("combo", combo, combo + 1);
  ExpectOneRange("ko", ko, ko + 1);
  ExpectOneRange("line pair", lines, lines + 1);
  ExpectOneRange("framed title", title, &title->cap + 1);
  ExpectOneRange("scene pass", pass, &pass->end + 1);
  // The element one past the last names the end of the range: glyphs[256] is the address after
  // glyphs[255] and is not read.
  ExpectOneRange("text", text, &text->glyphs[256]);
  ExpectOneRange("icons", icons, &icons->marks[8]);
  ExpectOneRange("panel A", panelA, &panelA->marks[6]);
  ExpectOneRange("panel B", panelB, &panelB->closing + 1);
  ExpectOneRange("transform pairs", pairs, &pairs->pairs[3]);
  ExpectOneRange("five", five, &five->last[2]);
  ExpectOneRange("gauge line", gauge, &gauge->sprites[6]);
  // Nothing has written to the groups since they were built, so these are the values construction
  // gives.
  EXPECT_EQ(pass->begin.clearFlags, 15u);
  EXPECT_EQ(pass->begin.pushFlag, 0);
  EXPECT_EQ(pass->end.unusedWord, 1u);
  EXPECT_EQ(pairs->pairs[2].transform.eyeHeight, 170.0f);

  // The first and the last member stand for the group: hiding has to reach from the plate to the
  // final mark.
  HideIconGroup(icons);
  EXPECT_TRUE(icons->plate.IsHidden());
  EXPECT_TRUE(icons->marks[7].IsHidden());

  DeleteOnProgramHeap(ko);
  DeleteOnProgramHeap(combo);
  DeleteOnProgramHeap(gauge);
  DeleteOnProgramHeap(five);
  DeleteOnProgramHeap(pairs);
  DeleteOnProgramHeap(panelB);
  DeleteOnProgramHeap(panelA);
  DeleteOnProgramHeap(icons);
  DeleteOnProgramHeap(text);
  DeleteOnProgramHeap(pass);
  DeleteOnProgramHeap(title);
  DeleteOnProgramHeap(lines);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBytes);
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST(HudPrimGroupsTest, SmallRecordsTakeTheirDefaults) {
  uint8_t record[8] = {};
  InitHudMarkRecord(record, sizeof(record));
  int16_t first = 0;
  std::memcpy(&first, record, 2);
  EXPECT_EQ(first, 200);
  EXPECT_EQ(record[2], 0xFF);
  EXPECT_EQ(record[7], 0xFF);

  CPrimSprt a, b;
  CPrimSprt* rects[2] = {&a, &b};
  // Split views are stacked on a 1280 x 720 screen: view 0 has y 0 to 360, view 1 has 360 to 720.
  // Without the split, view 1 also gets the full screen, as the last call shows.
  SetSplitViewRects(rects, 2, 1, true);
  EXPECT_EQ(b.y0, 360.0f);
  EXPECT_EQ(b.y1, 720.0f);
  SetSplitViewRect(&a, 0, true);
  EXPECT_EQ(a.y1, 360.0f);
  SetSplitViewRect(&a, 1, false);
  EXPECT_EQ(a.y0, 0.0f);
  EXPECT_EQ(a.y1, 720.0f);
  EXPECT_EQ(a.x1, 1280.0f);
  EXPECT_EQ(a.colour.a, 0);

  CPrimSprt marker;
  // The sprite is centred on the point and reaches 44 each way: 100 - 44 = 56 and 50 + 44 = 94.
  // The last argument sets alpha in sixteenths, so 8 gives 127.5 cut to 127, and 16 gives 255.
  SetMarkerSprite(&marker, nullptr, nullptr, 5, 100.0f, 50.0f, 0.5f, 8);
  EXPECT_EQ(marker.x0, 56.0f);
  EXPECT_EQ(marker.y1, 94.0f);
  EXPECT_EQ(marker.colour.a, 127);
  SetMarkerSprite(&marker, nullptr, nullptr, 0, 0.0f, 0.0f, 0.0f, 16);
  EXPECT_EQ(marker.colour.a, 255);
}

// State 1 grows from scale 0 and turns to 2 after 8 ticks; 2 rests with the transform disabled,
// however often it is stepped. State 3 starts at full scale and ends in 0, here after two steps of
// 4.
TEST(HudPrimGroupsTest, PopInRunsItsStatesAndLeavesTheIdentityAtRest) {
  PopInState pop{1, 0};
  CPrimVSTrans2D transform;
  ApplyPopInTransform(pop, &transform);
  EXPECT_EQ(transform.scale, 0.0f);
  EXPECT_EQ(transform.fade, 0.0f);
  StepPopIn(&pop, 8);
  EXPECT_EQ(pop.state, 2);
  ApplyPopInTransform(pop, &transform);
  EXPECT_EQ(transform.scale, 1.0f);
  EXPECT_EQ(transform.enable, 0);
  StepPopIn(&pop, 8);
  EXPECT_EQ(pop.state, 2);
  pop = PopInState{3, 0};
  ApplyPopInTransform(pop, &transform);
  EXPECT_EQ(transform.scale, 1.0f);
  StepPopIn(&pop, 4);
  StepPopIn(&pop, 4);
  EXPECT_EQ(pop.state, 0);
}

TEST(HudPrimGroupsTest, TargetGaugeLossFollowsTheTargetsValues) {
  struct Case {
    const char* name;
    TargetPanel before;
    int32_t ticks;
    int32_t loss;
    int32_t current;
    int32_t previous;
  };
  auto panel = [](int32_t unit, int32_t keptUnit, int32_t max, int32_t cur, int32_t prev, int32_t loss,
                  int32_t recorded) {
    TargetPanel p;
    p.person = 10;
    p.unit = unit;
    p.keptUnit = keptUnit;
    p.maximum = max;
    p.current = cur;
    p.previous = prev;
    p.loss = loss;
    p.recorded = recorded;
    return p;
  };
  // A new unit replaces the loss with previous - current, at least 0: 500 - 300 = 200. A kept unit
  // adds that drop only if previous differs from recorded, then loses 2 per tick: 50 + 200 - 4 =
  // 246. In the last row the maximum of 5000 is itself held to 1000.
  const Case cases[] = {
      {"a new target starts from its drop", panel(4, 9, 1000, 300, 500, 77, 0), 1, 200, 300, 500},
      {"a new target that gained starts at 0", panel(4, 9, 1000, 600, 500, 77, 0), 1, 0, 600, 500},
      {"the same target adds its drop", panel(4, 4, 1000, 300, 500, 50, 400), 2, 246, 300, 500},
      {"an unchanged previous value adds nothing", panel(4, 4, 1000, 300, 500, 50, 500), 2, 46, 300, 500},
      {"the loss falls not below 0", panel(4, 4, 1000, 500, 500, 1, 500), 2, 0, 500, 500},
      {"values are held to the maximum", panel(4, 4, 5000, 2000, -3, 0, 0), 1, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TargetPanel p = c.before;
    StepTargetPanelGauge(&p, c.ticks);
    EXPECT_EQ(p.loss, c.loss);
    EXPECT_EQ(p.current, c.current);
    EXPECT_EQ(p.previous, c.previous);
    // Storing previous as recorded is what keeps the next step from adding the same drop twice.
    EXPECT_EQ(p.recorded, c.previous);
    EXPECT_EQ(p.keptUnit, p.unit);
  }
  TargetPanel none = panel(4, 9, 1000, 300, 500, 77, 0);
  // With this person the step leaves the loss alone, although the unit differs from keptUnit.
  none.person = 2270;
  StepTargetPanelGauge(&none, 1);
  EXPECT_EQ(none.loss, 77);

  TargetPanel first = panel(4, 4, 1, 1, 1, 1, 1);
  first.person = 3;
  // The empty second place checks that the reset skips null panels.
  TargetPanel* panels[2] = {&first, nullptr};
  ResetTargetPanels(panels);
  EXPECT_EQ(first.unit, 150);
  EXPECT_EQ(first.person, -1);
  EXPECT_EQ(first.ids[1], -1);
}

}  // namespace

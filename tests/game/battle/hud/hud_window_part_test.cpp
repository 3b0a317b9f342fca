// The HUD window part's open and close requests, the window's reset and
// queue, and the primitive mask and group switches.

#include "game/battle/hud/hud_window_part.h"

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_sprt.h"

namespace {

// Each row puts a fresh part into one state and makes one request; a request the state does not
// accept must leave the state as it was.
TEST(HudWindowPartTest, OpenAndCloseOnlyFromTheirStates) {
  struct Case {
    int32_t state;
    bool opens;
    bool closes;
  };
  // Opening is accepted from 0 and 6, closing from 1, 2 and 4. An accepted open leads to 1 and an
  // accepted close to 3, so repeating either request changes no state.
  const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, true},
                        {3, false, false}, {6, true, false}, {4, false, true}};
  for (const Case& c : cases) {
    CWindow part;
    part.state = c.state;
    // Stale values, so the checks below prove that an accepted open rewrites them.
    part.counter = 5;
    part.dimKind = kDim;
    RequestWindowOpen(&part, false);
    EXPECT_EQ(part.state, c.opens ? 1 : c.state) << "open from " << c.state;
    if (c.opens) {
      EXPECT_EQ(part.duration, 12);
      EXPECT_EQ(part.counter, 0);
      EXPECT_EQ(part.motion, 0);
      EXPECT_EQ(part.dimKind, 3);
    }
    part = CWindow{};
    part.state = c.state;
    RequestWindowClose(&part, true);
    EXPECT_EQ(part.state, c.closes ? 3 : c.state) << "close from " << c.state;
    if (c.closes) {
      EXPECT_EQ(part.duration, 8);
      // An immediate request starts the counter at the full duration, 8 of 8.
      EXPECT_EQ(part.counter, 8) << "immediate";
      EXPECT_EQ(part.motion, 1);
    }
  }
  CWindow part;
  RequestWindowOpen(&part, true);
  EXPECT_EQ(part.counter, 12) << "immediate";
  // A null part must be tolerated; these calls pass by returning.
  RequestWindowOpen(nullptr, true);
  RequestWindowClose(nullptr, true);
}

// At namespace scope because the captureless reset callback has to reach it.
int g_resets = 0;

TEST(HudWindowPartTest, AResetWindowReadiesOnlyAnIdlePart) {
  CWindow part;
  part.state = kWindowIdle;
  part.counter = 4;
  part.dimKind = kDim;
  HudWindowRecord window;
  window.word = 9;
  window.bytes[31] = 1;
  window.part = &part;
  window.resetPart = [](CWindow*) { ++g_resets; };
  g_resets = 0;
  ResetHudWindow(&window);
  EXPECT_EQ(window.visible[0], 1);
  EXPECT_EQ(window.visible[1], 1);
  EXPECT_EQ(window.word, 0);
  EXPECT_EQ(window.bytes[31], 0);
  EXPECT_EQ(part.state, kWindowClosed);
  EXPECT_EQ(part.counter, 0);
  EXPECT_EQ(part.dimKind, 3);
  EXPECT_EQ(g_resets, 1);
  // The callback count staying at 1 shows that the part's reset is skipped along with its state
  // change.
  part.state = kWindowOpening;
  ResetHudWindow(&window);
  EXPECT_EQ(part.state, kWindowOpening) << "an opening part is left";
  EXPECT_EQ(g_resets, 1);
}

TEST(HudWindowPartTest, OnlyAVisibleWindowIsQueued) {
  alignas(16) static uint8_t arena[256 * 1024];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  ASSERT_TRUE(Create2DDrawList());
  Reset2DDrawList();
  CPrimSprt prims[3];
  HudWindowRecord window;
  window.first = &prims[0];
  // One past the last sprite: the range is half-open.
  window.end = &prims[0] + 3;
  EXPECT_FALSE(QueueWindowPrimitives(&window));
  EXPECT_EQ(Get2DDrawListCount(), 0);
  window.visible[0] = 1;
  EXPECT_TRUE(QueueWindowPrimitives(&window));
  // Three sprites make one entry, since the window is queued as a range.
  EXPECT_EQ(Get2DDrawListCount(), 1);
  EXPECT_FALSE(QueueWindowPrimitives(nullptr));
  // Empties the list before the local sprites it refers to go out of scope.
  Reset2DDrawList();
  DestroyDrawList();
}

TEST(HudWindowPartTest, MasksShowAndGroupsHide) {
  CPrimSprt prims[5];
  // Shown beforehand, because bit 4 of the mask is clear and a loop running one too far would hide
  // it.
  prims[4].SetHidden(false);
  // Bit i decides sprite i: 0b0101 shows 0 and 2 and hides 1 and 3.
  ShowPrimitivesByMask(prims, 4, 0b0101u);
  EXPECT_FALSE(prims[0].IsHidden());
  EXPECT_TRUE(prims[1].IsHidden());
  EXPECT_FALSE(prims[2].IsHidden());
  EXPECT_TRUE(prims[3].IsHidden());
  EXPECT_FALSE(prims[4].IsHidden()) << "past the group's count";
  CPrimSprt groups[kHudPrimGroupCount][kHudPrimGroupMembers];
  ResetPrimitiveGroups(groups);
  for (const auto& group : groups) {
    for (const CPrimSprt& prim : group) EXPECT_TRUE(prim.IsHidden());
  }
  // The second layout's forms follow the same rule.
  ShowPrimitivesByMaskB(&groups[0][0], 3, 0b010u);
  EXPECT_TRUE(groups[0][0].IsHidden());
  EXPECT_FALSE(groups[0][1].IsHidden());
  EXPECT_TRUE(groups[0][2].IsHidden());
  // Sprite 1 was the one left showing by mask 0b010, so its hiding proves the reset.
  ResetPrimitiveGroupsB(groups);
  EXPECT_TRUE(groups[0][1].IsHidden());
}

}  // namespace

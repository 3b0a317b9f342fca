/*
 * Checks the two colour palette windows of the editor: a plain one that reports the chosen cell,
 * and a live one that writes the cell's index into the edited colours as the cursor moves and then
 * waits while the shown model is rebuilt. Grid shapes and cursor steps are tested first as plain
 * functions, since both windows rest on them. The live window has to be set up, given its kind,
 * target and colours, and only then activated. The model viewer context is global state, so tests
 * that change it put it back or clear it. The last group adds a heap, a gallery camera and an
 * actor to follow the rebuild through to the camera.
 */
#include "game/modes/edit/edit_color_palette.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_palette_colors.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// The frame follows from the grid: 34 plus 30 for each column or row, so 3 x 5 gives 124 x 184 and
// 16 x 16 gives 514 x 514. A kind without colours still reports one column and one row, which
// keeps a division by the columns defined, but its frame is 0 x 0.
TEST(EditPaletteGrid, ShapesByKind) {
  struct Case {
    int32_t kind, colours, columns, rows, width, height;
  };
  const Case cases[] = {
      {30, 256, 16, 16, 514, 514}, {64, 256, 16, 16, 514, 514}, {32, 15, 3, 5, 124, 184},
      {36, 14, 2, 7, 94, 244},     {72, 10, 2, 5, 94, 184},     {41, 18, 2, 9, 94, 304},
      {60, 9, 1, 9, 64, 304},      {31, 0, 1, 1, 0, 0},         {-1, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const EditPaletteGrid grid = GetEditPaletteGrid(c.kind);
    EXPECT_EQ(grid.colours, c.colours) << c.kind;
    EXPECT_EQ(grid.columns, c.columns) << c.kind;
    EXPECT_EQ(grid.rows, c.rows) << c.kind;
    EXPECT_EQ(grid.frameWidth, c.width) << c.kind;
    EXPECT_EQ(grid.frameHeight, c.height) << c.kind;
  }
}

// At an edge a held button returns the position unchanged, while a fresh press goes round: from 15
// of 16, a step of 1 gives 15 when held and 0 when fresh. With a size of one the wrap lands on the
// same cell.
TEST(EditPaletteCursor, WrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t position, size, step;
    bool fresh;
    int32_t expected;
  };
  const Case cases[] = {
      {15, 16, 1, false, 15}, {15, 16, 1, true, 0}, {0, 16, -1, false, 0}, {0, 16, -1, true, 15},
      {4, 16, 1, false, 5},   {0, 1, 1, true, 0},   {0, 1, -1, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepEditPaletteCursor(c.position, c.size, c.step, c.fresh), c.expected)
        << c.position << " " << c.step << " " << c.fresh;
  }
}

TEST(EditPlainPalette, DecideReportsTheCellOnlyOnAShownGrid) {
  CEditColorPalettWin win;
  // Stale values go in first, so the checks after SetUp prove that it clears them.
  win.chosenCell = 99;
  win.column = 5;
  win.SetUp();
  EXPECT_EQ(win.chosenCell, kEditPaletteNoCell);
  EXPECT_EQ(win.column, 0);

  EXPECT_TRUE(win.OnRight(true));
  EXPECT_TRUE(win.OnRight(true));
  EXPECT_TRUE(win.OnRight(false));
  EXPECT_TRUE(win.OnDown(true));
  EXPECT_TRUE(win.OnDown(false));
  // Three steps right and two down stand on column 3 of row 2, so the reported cell is 2 * 16 + 3
  // = 35.
  EXPECT_TRUE(win.OnDecide());
  EXPECT_EQ(win.chosenCell, 35);

  win.SetUp();
  // Palette number 2 shows no grid, so there is no cell to report and the decision is refused;
  // cancelling must still work, or the window could not be left.
  win.paletteNumber = 2;
  EXPECT_FALSE(win.OnDecide());
  EXPECT_EQ(win.chosenCell, kEditPaletteNoCell);
  EXPECT_TRUE(win.OnCancel());
}

TEST(EditPlainPalette, HeldRightStopsOnTheLastColumn) {
  CEditColorPalettWin win;
  win.SetUp();
  win.column = 15;
  EXPECT_FALSE(win.OnRight(false));
  EXPECT_EQ(win.column, 15);
  EXPECT_TRUE(win.OnRight(true));
  EXPECT_EQ(win.column, 0);
  // The row is still 0 from SetUp, so a held press upwards has nowhere to go and only the fresh
  // one wraps to row 15.
  EXPECT_FALSE(win.OnUp(false));
  EXPECT_TRUE(win.OnUp(true));
  EXPECT_EQ(win.row, 15);
}

// Opens a live window on the given colours. The kind, target and colours must be in place before
// OnActivate, which reads them to put the cursor on the current colour.
CEditNewColorPalettWin OpenLive(int32_t kind, int32_t target, int32_t a, int32_t b) {
  CEditNewColorPalettWin win;
  win.SetUp();
  win.colourKind = kind;
  win.target = target;
  win.value.number = a;
  win.value.secondCurrent = b;
  win.OnActivate();
  return win;
}

// The index splits into column = index % columns and row = index / columns: 37 on 16 columns is
// column 5, row 2, and 7 on 2 columns is column 1, row 3. Target B starts from the second colour;
// A and BOTH start from the first.
TEST(EditLivePalette, ActivationPutsTheCursorOnTheCurrentColour) {
  struct Case {
    int32_t kind, target, a, b, column, row;
  };
  const Case cases[] = {
      {36, EDIT_PALETTE_TARGET_B, 0, 7, 1, 3},
      {36, EDIT_PALETTE_TARGET_A, 5, 7, 1, 2},
      {30, EDIT_PALETTE_TARGET_BOTH, 37, 0, 5, 2},
      // A colour from the record past the grid (or none) starts on cell 0.
      {32, EDIT_PALETTE_TARGET_A, 15, 0, 0, 0},
      {32, EDIT_PALETTE_TARGET_A, -1, 0, 0, 0},
      {31, EDIT_PALETTE_TARGET_A, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const CEditNewColorPalettWin win = OpenLive(c.kind, c.target, c.a, c.b);
    EXPECT_EQ(win.column, c.column) << c.kind << " " << c.a;
    EXPECT_EQ(win.row, c.row) << c.kind << " " << c.a;
    EXPECT_EQ(win.visible, 1);
  }
}

// The 9 marks the colour that is not the target: it has to survive the move, which shows that only
// the targeted colours are written.
TEST(EditLivePalette, MovesWriteTheIndexIntoTheTargetColours) {
  struct Case {
    int32_t target, a, b;
  };
  // Kind 30 from cell 0, one step right: index 1.
  const Case cases[] = {
      {EDIT_PALETTE_TARGET_BOTH, 1, 1},
      {EDIT_PALETTE_TARGET_A, 1, 9},
      {EDIT_PALETTE_TARGET_B, 9, 1},
  };
  for (const Case& c : cases) {
    CEditNewColorPalettWin win = OpenLive(30, c.target, 0, 0);
    // Written after activation, so the cursor already stands on cell 0 and the 9 cannot shift its
    // start.
    win.value.number = c.target == EDIT_PALETTE_TARGET_B ? 9 : 0;
    win.value.secondCurrent = c.target == EDIT_PALETTE_TARGET_A ? 9 : 0;
    EXPECT_TRUE(win.OnRight(true));
    EXPECT_EQ(win.value.number, c.a) << c.target;
    EXPECT_EQ(win.value.secondCurrent, c.b) << c.target;
  }
}

TEST(EditLivePalette, NarrowGridsBoundTheIndex) {
  // Kind 60 has a single column, so even a fresh sideways press finds no other cell; it reports no
  // move and the index stays 4.
  CEditNewColorPalettWin single = OpenLive(60, EDIT_PALETTE_TARGET_A, 4, 0);
  EXPECT_FALSE(single.OnLeft(true));
  EXPECT_FALSE(single.OnRight(true));
  EXPECT_EQ(single.value.number, 4);

  CEditNewColorPalettWin tall = OpenLive(41, EDIT_PALETTE_TARGET_A, 0, 0);
  // On the 2 x 9 grid the cursor goes from row 0 to row 8, then to column 1, giving 8 * 2 + 1 =
  // 17, the last of the 18 colours.
  EXPECT_TRUE(tall.OnUp(true));  // wraps to the last row
  EXPECT_TRUE(tall.OnRight(true));
  EXPECT_EQ(tall.value.number, 17);
  EXPECT_TRUE(tall.ShowsCursor());

  // Right from the last cell of the 3 x 5 grid wraps within its row.
  CEditNewColorPalettWin wide = OpenLive(32, EDIT_PALETTE_TARGET_A, 14, 0);
  EXPECT_EQ(wide.column, 2);
  EXPECT_EQ(wide.row, 4);
  // Index 14 is column 2 of row 4; the wrap returns to column 0 of the same row, so the index
  // becomes 4 * 3 = 12.
  EXPECT_TRUE(wide.OnRight(true));
  EXPECT_EQ(wide.value.number, 12);
}

// A running rebuild blocks moves, decide and cancel alike. A change that still waits for its
// rebuild blocks decide and cancel too, so the window cannot be closed between the two.
TEST(EditLivePalette, BusyOrPendingRefusesInput) {
  CEditNewColorPalettWin win = OpenLive(30, EDIT_PALETTE_TARGET_A, 3, 0);
  EXPECT_TRUE(win.OnDecide());
  EXPECT_TRUE(win.OnCancel());
  win.busy = 1;
  EXPECT_FALSE(win.OnRight(true));
  EXPECT_EQ(win.value.number, 3);
  EXPECT_FALSE(win.OnDecide());
  EXPECT_FALSE(win.OnCancel());
  win.busy = 0;
  win.pending = 1;
  EXPECT_FALSE(win.OnDecide());
  EXPECT_FALSE(win.OnCancel());
}

TEST(EditLivePalette, RebuildFinishesAfterTheSettleTicks) {
  // A viewer still loading an officer would hold the rebuild back.
  ModelViewerContext* viewer = GetModelViewerContext();
  // The context is shared by the whole program, so it is copied here and put back at the end for
  // the tests that follow.
  const ModelViewerContext kept = *viewer;
  *viewer = ModelViewerContext{};
  CEditNewColorPalettWin win = OpenLive(72, EDIT_PALETTE_TARGET_A, 0, 0);
  win.busy = 1;
  win.timer = 0;
  // Each IsInputLocked call advances the timer by this many ticks, so the settle time needs half
  // as many calls. The hook answers false throughout; it is the busy flag that shows whether the
  // rebuild is over, and the call after the loop clears it.
  win.frameTicks = 2;
  for (int32_t i = 0; i < kEditPaletteSettleTicks / 2; ++i) {
    EXPECT_FALSE(win.IsInputLocked());
    EXPECT_EQ(win.busy, 1) << i;
  }
  EXPECT_FALSE(win.IsInputLocked());
  EXPECT_EQ(win.busy, 0);
  *viewer = kept;
}

TEST(EditLivePalette, APendingChangeAsksForTheModelBeforeTheRebuild) {
  ModelViewerContext* viewer = GetModelViewerContext();
  const ModelViewerContext kept = *viewer;
  *viewer = ModelViewerContext{};
  viewer->visible = 0;
  CEditNewColorPalettWin win = OpenLive(72, EDIT_PALETTE_TARGET_A, 0, 0);
  win.pending = 1;
  // The first update only brings the timer from -1 to 0. The second makes the model visible and
  // turns the pending change into a running rebuild, so pending and busy change together.
  win.timer = -1;
  win.OnUpdate();
  EXPECT_EQ(viewer->visible, 0) << "a negative timer only counts";
  EXPECT_EQ(win.timer, 0);
  win.OnUpdate();
  EXPECT_EQ(viewer->visible, 1);
  EXPECT_EQ(win.pending, 0);
  EXPECT_EQ(win.busy, 1);
  *viewer = kept;
}

// Kind 60 has nine colours, cells 0 to 8, so 9 is the first index past them. It gets no cursor,
// and its colour is a fixed black instead of a read outside the colours.
TEST(EditLivePalette, CellsPastTheColoursAreBlack) {
  const CEditNewColorPalettWin win = OpenLive(60, EDIT_PALETTE_TARGET_A, 9, 0);
  EXPECT_FALSE(win.ShowsCursor());
  EXPECT_EQ(win.CellColour(9), kEditOpaqueBlack);
  EXPECT_EQ(win.CellColour(-1), kEditOpaqueBlack);
}

TEST(EditLivePalette, DrawingShowsOnlyTheGridsCells) {
  struct Case {
    int32_t kind, colourA;
    bool cursor;
  };
  const Case cases[] = {{32, 4, true}, {60, 8, true}, {41, 18, false}};
  for (const Case& c : cases) {
    CEditNewColorPalettWin win = OpenLive(c.kind, EDIT_PALETTE_TARGET_A, c.colourA, 0);
    win.x = 100.0f;
    win.y = 50.0f;
    // Set again after activation, so the drawing sees the out-of-range 18 of kind 41 and has to
    // hide the cursor.
    win.value.number = c.colourA;
    win.DrawContents();
    const EditPaletteGrid grid = win.Grid();
    int32_t shown = 0;
    for (const CPrimSprt& cell : win.block.cells) shown += cell.IsHidden() ? 0 : 1;
    EXPECT_EQ(shown, grid.colours) << c.kind;
    // The last cell of the grid stands on its column and row.
    const CPrimSprt& last = win.block.cells[grid.colours - 1];
    // For kind 32 the last cell is 14, which lies at column 14 % 3 = 2 and row 14 / 3 = 4.
    const EditPaletteSpot spot =
        GetEditPaletteCellSpot(100.0f, 50.0f, (grid.colours - 1) % grid.columns, (grid.colours - 1) / grid.columns);
    EXPECT_FLOAT_EQ(last.x0, spot.x) << c.kind;
    EXPECT_FLOAT_EQ(last.y1 - last.y0, 24.0f) << c.kind;
    EXPECT_EQ(win.block.cursor[0].IsHidden(), !c.cursor) << c.kind;
  }
  EXPECT_FLOAT_EQ(GetEditPaletteCellSpot(0.0f, 0.0f, 3, 2).x, 110.0f);
  EXPECT_FLOAT_EQ(GetEditPaletteCursorSpot(0.0f, 0.0f, 3, 2).y, 69.0f);
}

TEST(EditPlainPalette, DrawsNothingWithoutAPalette) {
  CEditColorPalettWin win;
  win.SetUp();
  // The cells are hidden beforehand, so any cell the first drawing touched would show up in the
  // loop.
  HideSprites(win.block.cells, kEditPaletteCells);
  win.paletteNumber = 2;
  win.DrawContents();
  for (const CPrimSprt& cell : win.block.cells) EXPECT_TRUE(cell.IsHidden());
  win.paletteNumber = 0;
  win.DrawContents();
  for (const CPrimSprt& cell : win.block.cells) EXPECT_FALSE(cell.IsHidden());
}

namespace shown_officer_model {

using PaletteActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                  CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                  CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// A shown officer model whose character resources are not ready, under a
// gallery camera the player has turned away.
class ShownOfficerModelTest : public ::testing::Test {
 protected:
  // The order matters: the heap comes first, the slots get their storage before a view module is
  // put into slot 0, and the actor manager exists before the actor is entered. The cast confirms
  // that the created module is the gallery. Its yaw of 1.0 differs from the 30 degrees of its
  // current view, so framing it again is visible as a change.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    CreateViewModule(0, slots_, 4, &camera_);
    gallery_ = dynamic_cast<CViewModuleGallery*>(slots_->active[0]);
    ASSERT_NE(gallery_, nullptr);
    gallery_->current.yawDegrees = 30.0f;
    gallery_->yaw = 1.0f;
    ActorManager* manager = CreateActorManager();
    ASSERT_NE(manager, nullptr);
    actor_.status.flags = 0;
    manager->actors[0] = &actor_;
    *GetModelViewerContext() = ModelViewerContext{};
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    // Runs while actor_ and camera_ still exist, because a fixture's members are destroyed only
    // after TearDown; the manager holds a plain pointer to actor_.
    DestroyActorSystem();
    DestroyViewModuleSlots();
  }
  // Calls of the first input hook until the rebuild ends (at most 500).
  static int32_t FramesToFinish(CEditNewColorPalettWin* win) {
    // The limit keeps a rebuild that does not end from hanging the run; it comes back as 500 and
    // fails the caller's comparison instead.
    int32_t frames = 0;
    while (win->busy != 0 && frames < 500) {
      EXPECT_FALSE(win->IsInputLocked());
      ++frames;
    }
    return frames;
  }

  // Declared first and therefore destroyed last, after the members below it.
  ScopedProgramHeap heap_{8u << 20};
  CView camera_;
  ViewModuleSlots* slots_ = nullptr;
  CViewModuleGallery* gallery_ = nullptr;
  PaletteActor actor_;
};

TEST_F(ShownOfficerModelTest, AnOfficerWaitsForHisResourcesThenIsFramedAgain) {
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->officerId = 100;
  // These two checks pin down the situation: nothing is being loaded, yet the officer's resources
  // cannot be had, so the rebuild can end only through its limit.
  ASSERT_FALSE(IsViewerContentLoading(viewer));
  ASSERT_FALSE(RequestViewerActorRsc(viewer)) << "no loader runs here";
  CEditNewColorPalettWin win = OpenLive(30, EDIT_PALETTE_TARGET_A, 0, 0);
  win.busy = 1;
  win.timer = 0;
  // The settle ticks, then the resource wait up to its limit, counted
  // while the (absent) loader is idle.
  EXPECT_EQ(FramesToFinish(&win), kEditPaletteResourceTicks + 1);
  EXPECT_NEAR(gallery_->yaw, 30.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST_F(ShownOfficerModelTest, WithoutAnOfficerOnlyTheSettleTicksRunAndTheCameraStays) {
  CEditNewColorPalettWin win = OpenLive(72, EDIT_PALETTE_TARGET_A, 0, 0);
  win.busy = 1;
  win.timer = 0;
  EXPECT_EQ(FramesToFinish(&win), kEditPaletteSettleTicks + 1);
  // An exact comparison is right here, since the value must not have been written at all.
  EXPECT_EQ(gallery_->yaw, 1.0f) << "a flag's colour leaves the officer camera alone";
}

// The designer's model wait holds the page while the shown officer's
// resources are not ready, up to its limit; without an officer it ends
// once the first frames have passed.
TEST_F(ShownOfficerModelTest, TheModelWaitHoldsForTheOfficersResources) {
  struct Case {
    int32_t officer;
    int32_t frames;
  };
  for (const Case& c : {Case{100, kEditModelWaitMaxFrames}, Case{-1, kEditModelWaitMinFrames}}) {
    GetModelViewerContext()->officerId = c.officer;
    // Turned away again for each case, or the second would pass on the yaw left by the first.
    gallery_->yaw = 1.0f;
    EditModelWait wait;
    wait.Start();
    int32_t frames = 0;
    while (wait.waiting != 0 && frames < 500) {
      // Step still returns true on the frame that ends the wait and false from the next one on, so
      // the loop watches the waiting flag and not the result.
      EXPECT_TRUE(wait.Step(true));
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.officer;
    EXPECT_FALSE(wait.Step(true));
    // Unlike the palette's rebuild, this wait frames the camera again even when there is no
    // officer.
    EXPECT_NEAR(gallery_->yaw, 30.0f * 3.14159265f / 180.0f, 1e-5f) << c.officer;
  }
}

}  // namespace shown_officer_model

}  // namespace

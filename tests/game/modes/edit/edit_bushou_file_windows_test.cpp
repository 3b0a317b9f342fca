// The officer file list's command grid and load window (cursor, decide
// and cancel towards the owner, what the grid lays out) and its tab
// captions.

#include "game/modes/edit/edit_bushou_file_windows.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/data/state/game_progress_data.h"
#include "game/ui/window.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

// Counts how often a window calls its owner. The callback hands the owner over as an untyped
// pointer, so Count may only be registered together with a FileWindowOwner, and that object must
// still exist whenever the window calls.
struct FileWindowOwner {
  int32_t calls = 0;
  static void Count(void* owner) { ++static_cast<FileWindowOwner*>(owner)->calls; }
};

TEST(EditBushouFileCommandGrid, CursorMovesWrapOnlyOnAFreshPress) {
  CEditBushouFileCommandSelectWin grid;
  // Stale values, so that the checks after SetUp prove a reopened grid forgets its last cursor and
  // choice.
  grid.row = 3;
  grid.column = 1;
  grid.command = 6;
  grid.SetUp();
  EXPECT_EQ(grid.row, 0);
  EXPECT_EQ(grid.column, 0);
  EXPECT_EQ(grid.command, -1);

  // The argument tells a fresh press (true) from a held one. Both step inside the grid, but at an
  // edge a held press returns false and stays, while a fresh one wraps: row 0 up to row 4.
  EXPECT_FALSE(grid.OnUp(false)) << "held at the top";
  EXPECT_EQ(grid.row, 0);
  EXPECT_TRUE(grid.OnUp(true));
  EXPECT_EQ(grid.row, 4);
  EXPECT_FALSE(grid.OnDown(false));
  EXPECT_TRUE(grid.OnDown(true));
  EXPECT_EQ(grid.row, 0);
  EXPECT_TRUE(grid.OnDown(false));
  EXPECT_EQ(grid.row, 1);

  // The two columns follow the same rule, so a fresh right from column 1 lands on 0.
  EXPECT_FALSE(grid.OnLeft(false));
  EXPECT_TRUE(grid.OnRight(false));
  EXPECT_EQ(grid.column, 1);
  EXPECT_FALSE(grid.OnRight(false));
  EXPECT_TRUE(grid.OnRight(true));
  EXPECT_EQ(grid.column, 0);
  EXPECT_TRUE(grid.OnLeft(true));
  EXPECT_EQ(grid.column, 1);
}

TEST(EditBushouFileCommandGrid, DecideNamesTheCommandAndCancelNone) {
  CEditBushouFileCommandSelectWin grid;
  FileWindowOwner owner;
  SetWindowCallback(&grid, &owner, &FileWindowOwner::Count);
  grid.SetUp();
  grid.column = 1;
  grid.row = 3;
  EXPECT_TRUE(grid.OnDecide());
  // Cells are numbered down each column of five rows: column 1, row 3 is 1 * 5 + 3 = 8.
  EXPECT_EQ(grid.command, 8);
  EXPECT_EQ(owner.calls, 1);

  // Cancel calls the owner too, which can tell it from a decision by the command being -1.
  EXPECT_TRUE(grid.OnCancel());
  EXPECT_EQ(grid.command, -1);
  EXPECT_EQ(owner.calls, 2);

  grid.row = 5;  // no cell
  EXPECT_FALSE(grid.OnDecide());
  EXPECT_EQ(grid.command, -1);
  EXPECT_EQ(owner.calls, 2);
}

TEST(EditBushouFileCommandGrid, LabelsAndTheDrawnCells) {
  struct Case {
    int32_t command;
    int32_t row;
  };
  // Label rows do not simply follow the command: 7 maps to 82 and 8 to 81. Ids outside 0..9 give
  // -1.
  const Case cases[] = {{0, 74}, {6, 80}, {7, 82}, {8, 81}, {9, 83}, {10, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetFileCommandLabelRow(c.command), c.row) << c.command;

  CEditBushouFileCommandSelectWin grid;
  grid.column = 2;
  DrawFileCommandGrid(&grid);
  EXPECT_TRUE(grid.frame.IsHidden()) << "nothing is drawn without a valid cursor";
  EXPECT_TRUE(grid.labels[0].IsHidden());

  grid.column = 1;
  grid.row = 2;
  DrawFileCommandGrid(&grid);
  // Column 1, row 2 is cell 1 * 5 + 2 = 7.
  for (int32_t i = 0; i < kFileCommandCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.cells[i][1].IsHidden(), i != 7) << "only the chosen cell pulses";
    EXPECT_FALSE(grid.labels[i].IsHidden());
  }
}

TEST(EditBushouLoadWindow, EntriesCursorAndDecision) {
  CEditBushouLoadSelWin window;
  FileWindowOwner owner;
  SetWindowCallback(&window, &owner, &FileWindowOwner::Count);
  EXPECT_FALSE(window.OnDown(true)) << "no entries, no cursor";

  // Five entries are offered but the window keeps four, and a null label is stored as an empty
  // string.
  const char* labels[5] = {"a", nullptr, "c", "d", "e"};
  const int32_t values[5] = {11, 12, 13, 14, 15};
  window.SetEntries(labels, values, 5);
  EXPECT_EQ(window.count, 4);
  EXPECT_STREQ(window.entryLabels[1], "");
  EXPECT_EQ(window.values[3], 14);

  window.SetUp();
  EXPECT_FALSE(window.OnUp(false));
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursor, 3);
  EXPECT_FALSE(window.OnDown(false));
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursor, 0);

  // Both answers call the owner once; decided is what separates them.
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.decided, 1);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(window.decided, 0);
  EXPECT_EQ(owner.calls, 2);

  // Slot 1 still holds 12 from the longer list, so the shorter one must overwrite it.
  window.SetEntries(labels, values, 1);
  EXPECT_EQ(window.values[1], -1) << "entries past the count are cleared";
  EXPECT_FALSE(window.OnUp(true)) << "one entry: nowhere to go";
}

class EditFileCategoryTest : public EditWorkFixture {};

TEST_F(EditFileCategoryTest, TabCaptionsAreTheProgressNamesAlwaysTerminated) {
  GameProgressData* progress = GetGameProgressData();
  ASSERT_NE(progress, nullptr);
  std::strcpy(progress->copies[0].texts[0], "First");
  std::memset(progress->copies[0].texts[16], 'Z', kProgressTextBytes);  // no terminator
  char out[32];
  EXPECT_EQ(GetEditFileCategoryName(0, out, sizeof out), 5);
  EXPECT_STREQ(out, "First");
  GetEditFileCategoryName(16, out, sizeof out);
  EXPECT_LE(std::strlen(out), static_cast<size_t>(kProgressTextBytes));
  EXPECT_EQ(out[0], 'Z');
  // The valid indices are 0..16. The buffer starts as "x" to prove that a refused index still
  // empties it.
  for (int32_t outside : {-1, 17}) {
    std::strcpy(out, "x");
    EXPECT_EQ(GetEditFileCategoryName(outside, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
  }
}

}  // namespace

// The direction line reader: the presentation kinds' flags, the next-line
// rule (a question skips its branch), the scenes and lines that never read,
// the placeholder slots.

#include "game/realm/direction/direction_scene_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test one scene table in which no line can be read: SetUp fills it with lines of kind
// 3, which the reader refuses. A test makes a line readable by giving it a lower kind through At,
// so a line it forgot to set shows up as a failed read.
class DirectionLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& scene : table_->lines) {
      // The values are, in order, kind, presentation, land key, music, sound, message, speaker and
      // a last field these tests leave at 0. Music and sound start at -1, the value a reset line
      // carries for its music.
      for (DirectionSceneLine& line : scene) line = DirectionSceneLine{3, 0, 0, -1, -1, 0, 0, 0};
    }
  }
  DirectionSceneLine& At(int32_t scene, int32_t line) { return table_->lines[scene][line]; }

  std::unique_ptr<DirectionSceneTable> table_ = std::make_unique<DirectionSceneTable>();
};

// Walks presentations 0 to 17 and two values past them, 18 and 255. Those two still read as a
// line, but with no text form and no panel.
TEST_F(DirectionLineTest, EachPresentationKindSetsItsTextFormAndPanel) {
  enum { N, Q, A, B, X };  // narration, question, speech A, speech B, no text
  struct Case {
    int32_t kind;
    int32_t text;
    int32_t panel;
  } const cases[] = {
      {0, N, -1}, {1, Q, -1}, {2, A, -1}, {3, B, -1},
      {4, N, kPanelLandMap}, {5, Q, kPanelLandMap}, {6, A, kPanelLandMap}, {7, B, kPanelLandMap},
      {8, N, kPanelWeapon}, {9, N, kPanelEquipItem}, {10, N, kPanelStratagem}, {11, N, kPanelStill},
      {12, Q, kPanelBattleSummary}, {13, X, kPanelFriendshipList}, {14, N, kPanelIncome},
      {15, N, kPanelLandMapSecond}, {16, X, kPanelOfficerCheck}, {17, X, kPanelMeritList},
      {18, X, -1}, {255, X, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each field gets a number of its own, so a reader that swapped two of them, say music 300 and
    // sound 40, would fail here.
    At(7, 0) = DirectionSceneLine{0, static_cast<uint8_t>(c.kind), 12, 300, 40, 9, 2, 0};
    DirectionLine line;
    ASSERT_TRUE(ReadDirectionLine(table_.get(), 7, 0, &line));
    EXPECT_EQ(line.narration, c.text == N);
    EXPECT_EQ(line.noticeNarration, c.text == Q);
    EXPECT_EQ(line.speechA, c.text == A);
    EXPECT_EQ(line.speechB, c.text == B);
    // Checks the whole panel array, not just the expected entry, so a presentation that also
    // switched on a second panel would fail. A case with panel -1 expects zeros throughout.
    for (int32_t p = 0; p < kDirectionPanelCount; ++p) EXPECT_EQ(line.panels[p], p == c.panel ? 1 : 0) << p;
    EXPECT_EQ(line.landKey, 12);
    EXPECT_EQ(line.music, 300);
    EXPECT_EQ(line.sound, 40);
    EXPECT_EQ(line.message, 9);
    EXPECT_EQ(line.speaker, 2);
  }
}

TEST_F(DirectionLineTest, TheNextLineFlagLooksPastAQuestionsBranch) {
  struct Case {
    const char* what;
    uint8_t kinds[kDirectionSceneLines];
    int32_t line;
    uint8_t next;
  } const cases[] = {
      {"a line followed by a line", {0, 2, 3, 3, 3, 3, 3, 3}, 0, 1},
      {"the last line of a scene", {0, 0, 3, 3, 3, 3, 3, 3}, 1, 0},
      {"a question with both branches", {1, 0, 0, 3, 3, 3, 3, 3}, 0, 1},
      {"a question whose no branch is missing", {1, 0, 3, 3, 3, 3, 3, 3}, 0, 0},
      {"the eighth line", {0, 0, 0, 0, 0, 0, 0, 0}, 7, 0},
      {"a question on the seventh line", {0, 0, 0, 0, 0, 0, 1, 0}, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes the kinds of the whole scene, since the cases share scene 40 and would otherwise see
    // each other's lines.
    for (int32_t i = 0; i < kDirectionSceneLines; ++i) At(40, i).kind = c.kinds[i];
    DirectionLine line;
    ASSERT_TRUE(ReadDirectionLine(table_.get(), 40, c.line, &line));
    EXPECT_EQ(line.nextLine, c.next);
  }
}

TEST_F(DirectionLineTest, ScenesAndLinesThatNeverPlayReadNothing) {
  // Scene 120 gets a readable kind as well, so its refusal below can only come from the scene
  // number.
  for (const int32_t scene : {0, 119, 120, 121, 255}) At(scene, 0).kind = 0;
  At(5, 0).kind = 3;
  struct Case {
    const DirectionSceneTable* table;
    int32_t scene;
    int32_t line;
    bool read;
  } const cases[] = {
      {table_.get(), 0, 0, true},    {table_.get(), 255, 0, true}, {table_.get(), 120, 0, false},
      {table_.get(), 256, 0, false}, {table_.get(), -1, 0, false}, {table_.get(), 0, -1, false},
      {table_.get(), 0, 8, false},   {table_.get(), 5, 0, false},  {nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scene << "/" << c.line);
    DirectionLine line;
    // Values a reset line does not have, so the checks after a failed read prove that the reader
    // cleared its output.
    line.narration = 1;
    line.music = 77;
    EXPECT_EQ(ReadDirectionLine(c.table, c.scene, c.line, &line), c.read);
    if (!c.read) {
      EXPECT_EQ(line.narration, 0) << "a failed read leaves the line reset";
      EXPECT_EQ(line.music, -1);
    }
  }
  EXPECT_FALSE(ReadDirectionLine(table_.get(), 0, 0, nullptr));
}

TEST(DirectionPlaceholderTest, EmptySlotsAndSetsOutOfRangeAnswerNone) {
  // Set 0 mixes filled and empty slots: 255 and -1 both count as empty and answer -1, while 7 and
  // 30 come back unchanged.
  DirectionPlaceholderSet sets[2] = {{{7, 255, -1, 30}}, {{1, 2, 3, 4}}};
  // There is no scene table here: the placeholder lookup needs only the sets and their count, 2,
  // which is also the first set index refused.
  const DirectionTables tables{nullptr, sets, 2};
  EXPECT_EQ(GetDirectionPlaceholder(tables, 0, 0), 7);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 0, 1), -1);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 0, 2), -1);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 0, 3), 30);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 1, 3), 4);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 2, 0), -1) << "beyond the sets the table has";
  EXPECT_EQ(GetDirectionPlaceholder(tables, -1, 0), -1);
  EXPECT_EQ(GetDirectionPlaceholder(tables, 1, 4), -1);
  EXPECT_EQ(GetDirectionPlaceholder(DirectionTables{}, 0, 0), -1);
}

}  // namespace

// Sections: resource numbers, the relation test, line forms.

#include "game/data/state/character_resource_numbers.h"

#include <gtest/gtest.h>

#include "game/data/state/character_record.h"
#include "game/data/state/growth_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

// Checks how a character's model number becomes resource numbers, and how two characters are
// compared to choose between paired line forms. The getters and the comparison work from stored
// state, so each test first sets the models, ranks, flags or growth relations it depends on. The
// last test joins the two halves: the comparison picks a form, and that form goes into the number.
class ResourceNumberTest : public state_rules::StateRulesTest {
 protected:
  // Character `character` with model field `model` (stored as given).
  static void SetModel(int32_t character, int16_t model) { Character(character)->model = model; }
};

// ------------------------------------------------------- resource numbers

TEST_F(ResourceNumberTest, NumbersFollowTheModelsGroup) {
  struct Case {
    const char* name;
    int16_t model;
    int32_t (*get)(int32_t character, int32_t sub);
    int32_t sub;
    int32_t expected;
  };
  // Fixes the third argument at 0 so that C fits the two-argument pointer in Case.
  const auto resourceC = [](int32_t character, int32_t n) {
    return GetCharacterResourceC(character, n, 0);
  };
  // A number is model times block size, plus sub-index, plus an offset for the model's group.
  // Model 82 part 32 gives 33 * 82 + 32 = 2738 and model 100 part 0 follows at 2739, so the models
  // between take up no numbers. A sub-index past its block must give -1, since A 5 of model 0
  // would otherwise equal A 0 of model 1.
  const Case cases[] = {
      {"model 100 part 0", 100, GetCharacterPartFileId, 0, 2739},
      {"model 82 part 32", 82, GetCharacterPartFileId, 32, 2738},
      {"model 0 part 0", 0, GetCharacterPartFileId, 0, 0},
      {"model 188 part 1", 188, GetCharacterPartFileId, 1, 33 * 188 + 1 + 8915},
      {"model 189 part 2", 189, GetCharacterPartFileId, 2, 33 * 189 + 2 + 13912},
      {"model 149 A 4", 149, GetCharacterResourceA, 4, 5 * 149 + 4 + 15807},
      {"model 107 A 0", 107, GetCharacterResourceA, 0, 5 * 107 + 6103},
      {"model 228 B 8", 228, GetCharacterResourceB, 8, 9 * 228 + 8 + 20808},
      {"model 5 B 3", 5, GetCharacterResourceB, 3, 9 * 5 + 3 + 5369},
      {"model 101 C 6", 101, resourceC, 6, 7 * 101 + 6 + 4613},
      {"model 90 has no group", 90, GetCharacterPartFileId, 0, -1},
      {"model 90, A", 90, GetCharacterResourceA, 0, -1},
      {"model 90, B", 90, GetCharacterResourceB, 0, -1},
      {"model 90, C", 90, resourceC, 0, -1},
      {"model 108 has no group", 108, GetCharacterResourceA, 0, -1},
      {"model 229 has no group", 229, GetCharacterResourceA, 0, -1},
      {"model 300 is no model", 300, GetCharacterPartFileId, 0, -1},
      {"model -1", -1, GetCharacterPartFileId, 0, -1},
      {"part 33", 0, GetCharacterPartFileId, 33, -1},
      {"A 5", 0, GetCharacterResourceA, 5, -1},
      {"B 9", 0, GetCharacterResourceB, 9, -1},
      {"C 7", 0, resourceC, 7, -1},
      {"C -1", 0, resourceC, -1, -1},
  };
  for (const Case& c : cases) {
    SetModel(7, c.model);
    EXPECT_EQ(c.get(7, c.sub), c.expected) << c.name;
  }
}

TEST_F(ResourceNumberTest, CharacterIdsAreBoundChecked) {
  SetModel(7, 10);
  EXPECT_EQ(GetCharacterPartFileId(kCharacterCount, 0), -1);
  EXPECT_EQ(GetCharacterPartFileId(-1, 0), -1);
  EXPECT_EQ(GetCharacterResourceC(7, 0, kCharacterCount), -1);
  // 2359 passes as the third argument where kCharacterCount fails, and adds nothing to the number:
  // 70 + 0 + 4732 = 4802.
  EXPECT_EQ(GetCharacterResourceC(7, 0, 2359), 7 * 10 + 4732);
  EXPECT_EQ(GetCharacterLineResource(7, kCharacterCount, 0), -1);
  EXPECT_EQ(GetCharacterLineResource(7, 8, 19), -1);
}

// -------------------------------------------------------- the relation test

TEST_F(ResourceNumberTest, PlayableModelsRelateThroughTheGrowthRecord) {
  SetModel(1, 5);
  SetModel(2, 7);
  // The record is picked by the first character's model, 5; the relation in it names the second's
  // model, 7.
  GrowthRecord* growth = GetGrowthRecord(GetGrowthTable(), 5);
  EXPECT_TRUE(CharacterOutranks(1, 2));
  SetGrowthRelation(growth, 7, true);
  EXPECT_FALSE(CharacterOutranks(1, 2));
  EXPECT_TRUE(CharacterDoesNotOutrank(1, 2));
  // Rank and flag do not count between playable models.
  Character(1)->rank = 3;
  SetCharacterFlag(Character(1), 1, true);
  EXPECT_FALSE(CharacterOutranks(1, 2));
}

TEST_F(ResourceNumberTest, OtherModelsCompareRanksAndFlagBit1) {
  SetModel(1, 120);
  SetModel(2, 5);
  struct Case {
    int16_t rankA, rankB;
    bool flag1;
    bool outranks;
  };
  // The fourth row wins on the flag alone. In the last row 0 beats 9, so 9 must read as something
  // below 0.
  const Case cases[] = {{2, 1, false, true}, {1, 2, false, false}, {2, 2, false, false},
                        {1, 2, true, true},  {7, 0, false, false},  // 7 reads as -1
                        {0, 9, false, true}};
  for (const Case& c : cases) {
    Character(1)->rank = c.rankA;
    Character(2)->rank = c.rankB;
    // Written for each row, because the flag left on by the fourth row would turn the next
    // expected false into true.
    SetCharacterFlag(Character(1), 1, c.flag1);
    EXPECT_EQ(CharacterOutranks(1, 2), c.outranks) << c.rankA << " vs " << c.rankB;
  }
  // A character without a model is no playable model either.
  SetModel(1, -1);
  SetModel(2, -1);
  Character(1)->rank = 1;
  Character(2)->rank = 0;
  SetCharacterFlag(Character(1), 1, false);
  EXPECT_TRUE(CharacterOutranks(1, 2));
}

// --------------------------------------------------------------- line forms

TEST_F(ResourceNumberTest, LineFormsPairByRelation) {
  SetModel(1, 120);
  SetModel(2, 5);
  const struct {
    int32_t line;
    int32_t outranks;
    int32_t otherwise;
  } cases[] = {{0, 0, 5},   {5, 0, 5},   {12, 0, 5},  {1, 1, 6},   {6, 1, 6},
               {2, 2, 7},   {7, 2, 7},   {3, 3, 8},   {8, 3, 8},   {4, 4, 9},
               {9, 4, 9},   {10, 10, 11}, {11, 10, 11}, {13, 13, 13}, {18, 18, 18},
               {-1, -1, -1}};
  for (const auto& c : cases) {
    Character(1)->rank = 2;
    Character(2)->rank = 1;
    EXPECT_EQ(SelectLineForm(1, 2, c.line), c.outranks) << c.line;
    Character(1)->rank = 0;
    EXPECT_EQ(SelectLineForm(1, 2, c.line), c.otherwise) << c.line;
  }
}

TEST_F(ResourceNumberTest, LineResourceUsesTheChosenForm) {
  SetModel(1, 10);
  SetModel(2, 120);
  SetModel(3, 11);
  // Model 10 against model 120: by rank.
  Character(1)->rank = 2;
  Character(2)->rank = 1;
  EXPECT_EQ(GetCharacterLineResource(1, 2, 12), 19 * 10 + 0 + 3003);
  Character(1)->rank = 0;
  EXPECT_EQ(GetCharacterLineResource(1, 2, 12), 19 * 10 + 5 + 3003);
  EXPECT_EQ(GetCharacterLineResource(1, 2, 15), 19 * 10 + 15 + 3003);
  // Against model 11 through growth record 10.
  SetGrowthRelation(GetGrowthRecord(GetGrowthTable(), 10), 11, true);
  EXPECT_EQ(GetCharacterLineResource(1, 3, 1), 19 * 10 + 6 + 3003);
}

}  // namespace

// The character gallery's rules: which tab lists an officer and that the
// model follows the cursors only after they rest (a quick run through the list loads nothing).

#include "game/modes/gallery/screens/gallery_chara.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(GalleryCharaTest, KingdomsBeyondTheFourSitUnderTheLastTab) {
  const struct {
    int8_t kingdom;
    int32_t tab;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {-1, 4}, {-128, 4}, {127, 4}};
  for (const auto& c : cases) EXPECT_EQ(GalleryKingdomTab(c.kingdom), c.tab) << int{c.kingdom};
}

TEST(GalleryCharaTest, TheSelectedCharacterCountsOnlyBelowOneHundred) {
  const int32_t saved = GetSelectedGalleryCharacter();
  SetSelectedGalleryCharacter(-1);
  EXPECT_EQ(GetSelectedGalleryCharacter(), -1);
  const struct {
    int32_t officer;
    bool character;
  } cases[] = {{-1, false}, {0, true}, {82, true}, {99, true}, {100, false}, {1000, false}};
  for (const auto& c : cases) EXPECT_EQ(IsGalleryCharacter(c.officer), c.character) << c.officer;
  SetSelectedGalleryCharacter(saved);
}

TEST(GalleryCharaTest, TheModelFollowsTheOfficerCursorOnlyAfterFifteenTicksOfRest) {
  int32_t counter = 0;
  // A cursor that moves every step never shows anything.
  for (int32_t step = 0; step < 40; ++step) EXPECT_FALSE(StepGalleryCursorRest(&counter, false, 2, false));
  // Resting at 30 frames per second (2 ticks a step): shown on the eighth.
  int32_t steps = 0;
  while (!StepGalleryCursorRest(&counter, true, 2, false)) ASSERT_LT(++steps, 20);
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(counter, 0) << "the counter starts again once shown";
  // While the window slides, the rest counts but nothing is shown.
  for (int32_t step = 0; step < 20; ++step) EXPECT_FALSE(StepGalleryCursorRest(&counter, true, 1, true));
  EXPECT_TRUE(StepGalleryCursorRest(&counter, true, 1, false));
  EXPECT_FALSE(StepGalleryCursorRest(nullptr, true, 1, false));
  // A transition that never ends keeps counting without running past int32.
  counter = INT32_MAX - 1;
  for (int32_t step = 0; step < 4; ++step) EXPECT_FALSE(StepGalleryCursorRest(&counter, true, 2, true));
  EXPECT_EQ(counter, kGalleryCursorRestTicks);
  EXPECT_TRUE(StepGalleryCursorRest(&counter, true, 2, false));
}

TEST(GalleryCharaTest, TheCostumePreviewWaitsUntilTheCursorStays) {
  GalleryCostumePreview preview;
  EXPECT_EQ(preview.Step(3, 1), -1) << "a new costume starts the wait";
  for (int32_t step = 0; step < 15; ++step) EXPECT_EQ(preview.Step(3, 1), -1) << step;
  EXPECT_EQ(preview.Step(3, 1), 3) << "shown once the counter exceeds 15";
  EXPECT_EQ(preview.Step(3, 1), -1) << "and only once";
  // Moving on before the wait ends starts it again.
  EXPECT_EQ(preview.Step(4, 1), -1);
  for (int32_t step = 0; step < 10; ++step) EXPECT_EQ(preview.Step(4, 1), -1);
  EXPECT_EQ(preview.Step(5, 1), -1);
  EXPECT_EQ(preview.counter, 0);
  // A costume outside 0..63 is never shown.
  GalleryCostumePreview outside;
  outside.Step(64, 1);
  for (int32_t step = 0; step < 20; ++step) EXPECT_EQ(outside.Step(64, 1), -1);
}

}  // namespace

// The gallery's message box: its layout, its open and hide states, and the
// message step that waits for the portrait, reveals the text glyph by
// glyph and waits (at most 120 ticks) for a held voice.

#include "game/modes/gallery/screens/gallery_talk_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/ui/talk_box.h"
#include "game/ui/texture_slots.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"

namespace {

class GalleryTalkWinTest : public ::testing::Test {
 protected:
  GalleryTalkWinTest() {
    EXPECT_TRUE(CreateTextureSlotTableObject());
    box = std::make_unique<CGalleryTalkWin>();
  }
  ~GalleryTalkWinTest() override { FreeTextureSlotTableObject(); }

  // The picture the box asked for arrives in the portrait slot.
  static void DeliverPortrait() {
    TextureSlot& slot = GetTextureSlotTable()->slots[kTalkPortraitSlot];
    slot.ready = 1;
  }
  static bool PortraitAsked(int32_t id) { return GetTextureSlotTable()->slots[kTalkPortraitSlot].resourceId == id; }

  uint8_t Alpha(int32_t glyph) const { return box->prims.body[glyph].colour.a; }

  GalleryWorld world;
  std::unique_ptr<CGalleryTalkWin> box;
};

TEST_F(GalleryTalkWinTest, ASpeakerOfMinusOneLeavesTheLeftSideEmpty) {
  TalkBoxPrims& prims = box->prims;
  const int32_t count = LayOutTalkBox(Point2D{kTalkBoxX, kTalkBoxY}, &prims, -1, -1, -1, -1, "ABCDE", true);
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(prims.left.smallFrame.IsHidden());
  EXPECT_TRUE(prims.left.largeFrame.IsHidden());
  for (int32_t i = 0; i < kTalkNameGlyphs; ++i) {
    EXPECT_TRUE(prims.left.name[i].IsHidden()) << i;
    EXPECT_TRUE(prims.left.title[i].IsHidden()) << i;
  }
  EXPECT_TRUE(prims.left.portrait.IsHidden());
  EXPECT_TRUE(prims.right.portrait.IsHidden());
  EXPECT_FALSE(prims.advanceIcon.IsHidden());

  // A person shows both frames at their places; no advance icon hides it.
  (void)LayOutTalkBox(Point2D{kTalkBoxX, kTalkBoxY}, &prims, 5, -1, -1, -1, "A", false);
  EXPECT_FALSE(prims.left.smallFrame.IsHidden());
  EXPECT_FLOAT_EQ(prims.left.largeFrame.x0, kTalkBoxX);
  EXPECT_FLOAT_EQ(prims.left.largeFrame.y0, kTalkBoxY + 183.0f);
  EXPECT_TRUE(prims.advanceIcon.IsHidden());
  HidePrimChain(nullptr);  // nothing to hide: no crash
}

TEST_F(GalleryTalkWinTest, OpenAndHideFollowTheBoxState) {
  const struct {
    int32_t from, show, immediate, to;
  } cases[] = {
      {kTalkBoxClosed, 1, 0, kTalkBoxOpening}, {kTalkBoxClosed, 1, 1, kTalkBoxOpen},
      {kTalkBoxOpen, 0, 0, kTalkBoxClosing},   {kTalkBoxOpening, 0, 0, kTalkBoxClosingEarly},
      {kTalkBoxDimmed, 0, 0, kTalkBoxClosingEarly}, {kTalkBoxOpen, 0, 1, kTalkBoxClosed},
  };
  for (const auto& c : cases) {
    box->boxState = c.from;
    box->timer = 5;
    box->Open(c.show, c.immediate, 0);
    EXPECT_EQ(box->boxState, c.to) << c.from << " show " << c.show << " immediate " << c.immediate;
    EXPECT_EQ(box->timer, 0);
  }
  const struct {
    int32_t state;
    bool moving;
  } moving[] = {{0, false}, {1, true}, {2, true}, {3, false}, {5, true}, {6, true}, {7, false}, {9, true}};
  for (const auto& m : moving) {
    box->boxState = m.state;
    EXPECT_EQ(box->IsInTransition(), m.moving) << m.state;
  }
}

TEST_F(GalleryTalkWinTest, AFiveGlyphTextWithoutVoiceIsShownEighteenTicksAfterThePortrait) {
  ShowTalkMessage(box.get(), -1, -1, "ABCDE", -1);
  EXPECT_EQ(box->boxState, kTalkBoxOpening);
  EXPECT_EQ(box->message.state, kTalkMessageWaitingPortrait);
  EXPECT_EQ(box->message.glyphCount, 5);
  EXPECT_TRUE(PortraitAsked(kTalkDefaultPortrait)) << "an unknown speaker asks for the default picture";
  // The portrait never comes: the text stays hidden.
  for (int32_t step = 0; step < 50; ++step) box->StepMessage(1);
  EXPECT_EQ(box->message.state, kTalkMessageWaitingPortrait);
  for (int32_t g = 0; g < 5; ++g) EXPECT_EQ(Alpha(g), 0) << g;

  DeliverPortrait();
  box->StepMessage(1);
  ASSERT_EQ(box->message.state, kTalkMessageRevealing);
  EXPECT_EQ(box->message.portraitShown, 1);
  for (int32_t tick = 1; tick <= 4; ++tick) box->StepMessage(1);
  // Glyph 0 four ticks into its fade, glyph 1 one tick, glyph 2 not yet.
  EXPECT_EQ(Alpha(0), 255 * 4 / 6);
  EXPECT_EQ(Alpha(1), 255 * 1 / 6);
  EXPECT_EQ(Alpha(2), 0);
  for (int32_t tick = 5; tick < 18; ++tick) box->StepMessage(1);
  EXPECT_EQ(box->message.state, kTalkMessageRevealing) << "17 ticks after the portrait";
  box->StepMessage(1);
  EXPECT_EQ(box->message.state, kTalkMessageShown) << "18 ticks after the portrait";
  for (int32_t g = 0; g < 5; ++g) EXPECT_EQ(Alpha(g), 255) << g;
}

TEST_F(GalleryTalkWinTest, AVoiceThatIsNeverHeardHoldsTheTextBackOnly120Ticks) {
  ShowTalkMessage(box.get(), -1, -1, "AB", -1);
  box->message.voiceWait = 1;  // as a started, held voice leaves it
  DeliverPortrait();
  box->StepMessage(1);
  ASSERT_EQ(box->message.portraitShown, 1);
  int32_t ticks = 1;
  while (box->message.voiceWait != 0) {
    EXPECT_EQ(Alpha(0), 0) << "no glyph shows while the voice is awaited";
    box->StepMessage(1);
    ASSERT_LT(++ticks, 200) << "the wait never ended";
  }
  EXPECT_GT(ticks, 120);
  EXPECT_LT(ticks, 125);
  box->StepMessage(1);
  EXPECT_EQ(Alpha(0), 255) << "the reveal ran on meanwhile";
}

}  // namespace

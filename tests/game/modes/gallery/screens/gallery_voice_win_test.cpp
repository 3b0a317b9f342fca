// The voice window's play window: a line without a message closes it at
// once and hands the focus back; a valid first part opens the talk box.

#include "game/modes/gallery/screens/gallery_voice_win.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/pad_state_block.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"

namespace {

TEST(GalleryVoiceWinTest, ALineWithoutAMessageClosesThePlayWindowAtOnce) {
  GalleryWorld world;
  auto frame = std::make_unique<CGalleryFrame>();
  world.Run(frame.get());
  ASSERT_TRUE(CreateTextureSlotTableObject());
  auto window = std::make_unique<CGalleryVoiceWin>();
  window->LinkChildren();
  window->SetFocusWindow(true);
  frame->SetMessageOwner(kGalleryVoiceMessage, true);
  const int32_t saved = GetSelectedGalleryCharacter();
  SetSelectedGalleryCharacter(0);
  // No voice tables: every politic line is without a message.
  window->kind = kGalleryVoiceKindPolitic;
  window->PlayGalleryVoiceLine(0);
  EXPECT_EQ(window->lineRecord.line, kGalleryPoliticFirstLine);
  EXPECT_EQ(window->playWin.state, kWindowClosing) << "ended by its end callback";
  EXPECT_EQ(window->playWin.talk.boxState, kTalkBoxClosed) << "nothing was shown";
  EXPECT_EQ(window->playWin.partCounter, 0);
  EXPECT_EQ(frame->focusWindow, window.get()) << "the list takes the input again, not the closing play window";
  EXPECT_EQ(frame->messageOwnerId, kGalleryVoiceMessage) << "the guide bar's owner is back";
  window->TearDown();
  SetSelectedGalleryCharacter(saved);
  FreeTextureSlotTableObject();
}

// While a line plays the guide bar is down and the screen has no message
// owner; the play window keeps the owner for its end.
TEST(GalleryVoiceWinTest, PlayingALineTakesTheGuideBarDownAndKeepsItsOwner) {
  GalleryWorld world;
  auto frame = std::make_unique<CGalleryFrame>();
  world.Run(frame.get());
  ASSERT_TRUE(CreateTextureSlotTableObject());
  frame->SetMessageOwner(kGalleryVoiceMessage, true);
  ASSERT_EQ(GetGuideBar()->state, kUiShown);
  auto play = std::make_unique<CGalleryVoicePlayWin>();
  int32_t ended = 0;
  SetWindowCallback(play.get(), &ended, [](void* count) { ++*static_cast<int32_t*>(count); });
  const GalleryVoiceLine line{-1};
  OpenVoicePlay(play.get(), &line);
  EXPECT_EQ(ended, 1) << "a line without a message ends at once";
  EXPECT_EQ(play->savedOwner, kGalleryVoiceMessage);
  EXPECT_EQ(frame->messageOwnerId, -1);
  EXPECT_EQ(GetGuideBar()->state, kUiClosing);
  FreeTextureSlotTableObject();
}

TEST(GalleryVoiceWinTest, DecideShowsARevealingTextWholeThenHidesTheBoxThenEndsTheLine) {
  GalleryWorld world;
  ASSERT_TRUE(CreateTextureSlotTableObject());
  PadStateBlock* pad = GetPadStateBlock();
  ASSERT_NE(pad, nullptr);
  const uint32_t savedMaskA = GetButtonMaskA(pad);
  const uint32_t savedMaskB = GetButtonMaskB(pad);
  SetButtonMasks(pad, 1u << 22, savedMaskB);
  auto play = std::make_unique<CGalleryVoicePlayWin>();
  int32_t ended = 0;
  SetWindowCallback(play.get(), &ended, [](void* count) { ++*static_cast<int32_t*>(count); });
  const GalleryVoiceLine line{kGalleryPoliticFirstLine};
  play->line = &line;
  play->partCounter = 1;
  play->talk.boxState = kTalkBoxOpen;
  play->talk.message.state = kTalkMessageRevealing;

  pad->pads[0].pressed = 0;
  EXPECT_TRUE(play->Input());
  EXPECT_EQ(play->talk.message.state, kTalkMessageRevealing) << "no press, no change";

  pad->pads[0].pressed = 1u << 22;
  EXPECT_TRUE(play->Input());
  EXPECT_EQ(play->talk.message.state, kTalkMessageShown) << "the first press shows the whole text";
  EXPECT_EQ(play->talk.boxState, kTalkBoxOpen);

  EXPECT_TRUE(play->Input());
  EXPECT_EQ(play->talk.boxState, kTalkBoxClosing) << "the second press hides the box";
  EXPECT_EQ(ended, 0);

  // Closed: a line of one part has nothing more, so the window ends.
  pad->pads[0].pressed = 0;
  play->talk.boxState = kTalkBoxClosed;
  EXPECT_TRUE(play->Input());
  EXPECT_EQ(ended, 1);

  SetButtonMasks(pad, savedMaskA, savedMaskB);
  FreeTextureSlotTableObject();
}

}  // namespace

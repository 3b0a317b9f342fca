// The voice window's play window: a line without a message closes it at
// once and hands the focus back; a valid first part opens the talk box.

#include "game/modes/gallery/screens/gallery_voice_win.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_frame.h"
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
  window->TearDown();
  SetSelectedGalleryCharacter(saved);
  FreeTextureSlotTableObject();
}

}  // namespace

// The voice window's play window: a line without a message closes it at
// once and hands the focus back; a valid first part opens the talk box.

#include "game/modes/gallery/screens/gallery_voice_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/pad_state_block.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"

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

// ------------------------------------------------------------ the lists ---

namespace {

// The lists' titles and labels come from the loaded system texts ("S<row>").
class GalleryVoiceListTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 1720, 4, 4, 4, 4});
  }
};

// The first quad's centre, or a marker when nothing was laid out.
float VoiceTitleCentre(const CPrimFont& font) {
  if (font.count <= 0 || font.quads == nullptr) return -1.0f;
  return (font.quads[0].x0 + font.quads[font.count - 1].x1) / 2.0f;
}

}  // namespace

// Each voice line takes its title from its own band of system rows in its
// update, and its draw centres it on x + 163, queued alone; the line's own
// colour is not read.
TEST_F(GalleryVoiceListTest, VoiceLinesShowTheirRowsCentredWhateverTheirColour) {
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  auto politic = std::make_unique<CUiPoliticVoiceListLine>();
  auto battle = std::make_unique<CUiBattleVoiceListLine>();
  struct Case {
    CUiSimpleLineTmpl<int32_t>* line;
    int32_t item;
    const char* text;
  };
  const Case cases[] = {
      {politic.get(), 0, "S1633"},
      {politic.get(), 78, "S1711"},
      {battle.get(), 0, "S1541"},
      {battle.get(), 91, "S1632"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.line->item = c.item;
    c.line->fitWidth = 50.0f;
    c.line->Update();
    ASSERT_NE(c.line->text, nullptr);
    EXPECT_STREQ(c.line->text, c.text);
    EXPECT_FLOAT_EQ(c.line->fitWidth, 0.0f);
    c.line->x = 100.0f;
    c.line->y = 40.0f;
    c.line->colour = 11;
    c.line->cursor = true;
    Reset2DDrawList();
    c.line->Draw();
    EXPECT_TRUE(IsRangeQueued(&c.line->font, &c.line->font + 1));
    EXPECT_EQ(ShownText(c.line->font), std::string(c.text));
    const float centre = VoiceTitleCentre(c.line->font);
    if (centre >= 0.0f) {
      EXPECT_NEAR(centre, 263.0f, 13.0f);
    }
    // The same text laid out in colour 0 by hand: the colour member of 11
    // changes nothing.
    CPrimFont reference;
    LayFontText(&reference, 263.0f, 54.0f, 24.0f, 0, TEXT_ALIGN_CENTRE, c.text);
    if (reference.count > 0 && c.line->font.count > 0) {
      EXPECT_EQ(std::memcmp(&reference.quads[0].colour, &c.line->font.quads[0].colour, sizeof(PrimColor)), 0);
    }
  }
}

// The battle list's tab is a framed tab titled by its group's label; the
// politic list's header is a bar with the same label as the battle tab's
// second group, centred on it.
TEST_F(GalleryVoiceListTest, TheBattleTabAndThePoliticHeaderShowTheGroupLabels) {
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  auto battle = std::make_unique<CBattleVoiceListMVC>();
  CUiBattleVoiceListTab& tab = battle->tab;
  static_assert(std::is_base_of_v<CUiSimpleTab, CUiBattleVoiceListTab>, "a framed tab");
  EXPECT_FLOAT_EQ(tab.width, 222.0f) << "as built";
  battle->UpdateView();
  EXPECT_FLOAT_EQ(tab.width, 316.0f) << "the list's width less the inset, from the first refresh on";
  const struct {
    int32_t value;
    const char* title;
  } tabs[] = {{0, "S1536"}, {1, "S1537"}, {4, "S1540"}, {5, ""}, {-1, ""}};
  for (const auto& c : tabs) {
    tab.value = c.value;
    tab.Update();
    ASSERT_NE(tab.title, nullptr);
    EXPECT_STREQ(tab.title, c.title) << c.value;
  }

  auto politic = std::make_unique<CPoliticVoiceListMVC>();
  CUiPoliticVoiceListIndex& index = politic->index;
  ASSERT_EQ(index.entryCount, 2);
  const ListIndexEntry& bar = index.entryStore[0];
  const ListIndexEntry& caption = index.entryStore[1];
  EXPECT_TRUE(bar.framed);
  EXPECT_FLOAT_EQ(bar.x, 0.0f);
  EXPECT_FLOAT_EQ(bar.y, 0.0f);
  EXPECT_FLOAT_EQ(bar.width, 326.0f);
  EXPECT_FALSE(caption.framed);
  EXPECT_FLOAT_EQ(caption.x, 163.0f);
  EXPECT_FLOAT_EQ(caption.y, 6.0f);
  EXPECT_FLOAT_EQ(caption.width, 264.0f);
  EXPECT_EQ(caption.alignment, TEXT_ALIGN_CENTRE);
  ASSERT_NE(caption.text, nullptr);
  EXPECT_STREQ(caption.text, "S1537") << "the battle tab's second label";
  index.x = 10.0f;
  index.y = 20.0f;
  Reset2DDrawList();
  DrawListIndex(&index);
  EXPECT_FALSE(index.entryStore[0].frame.IsHidden());
  EXPECT_TRUE(index.entryStore[0].label.IsHidden());
  EXPECT_TRUE(index.entryStore[1].frame.IsHidden());
  EXPECT_EQ(ShownText(index.entryStore[1].label), "S1537");
  EXPECT_TRUE(IsRangeQueued(&index.entryStore[0].frame, &index.entryStore[0].label + 1));
  EXPECT_TRUE(IsRangeQueued(&index.entryStore[1].frame, &index.entryStore[1].label + 1));
}

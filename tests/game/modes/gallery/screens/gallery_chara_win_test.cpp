// The character gallery: the officer list by kingdom, the select window's
// decide, cancel and costume button, the model that follows the cursor
// only once it rests, the costume lists' preview, decide and cancel, the
// name plate, the menu that waits for the model before its help, and the
// loading window.

#include "game/modes/gallery/screens/gallery_chara_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/pad_state_block.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/ui/list_data_base.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_text_arena.h"

namespace gallery_chara_win_test {

constexpr int32_t kDecide = 1;
constexpr int32_t kCostumeEvent = 3;

// Kingdom bytes of the first officers; the other characters get 0.
struct KingdomCase {
  int32_t officer;
  int8_t kingdom;
  int32_t tab;
};
constexpr KingdomCase kKingdoms[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, -1, 4}, {6, 12, 4}};

class GalleryCharaWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocateOfficerTable());
    ASSERT_TRUE(AllocateCostumeTable());
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    for (int32_t officer = 0; officer < kGalleryCharacterCount; ++officer) {
      GetOfficerRecord(GetOfficerTable(), officer)->master.byteF = 0;
    }
    for (const KingdomCase& c : kKingdoms) GetOfficerRecord(GetOfficerTable(), c.officer)->master.byteF = c.kingdom;
    // Officer 7 may wear costumes 0, 2 and 5 (5 is flagged 1); 9 is no
    // costume (0xFF) and 3 a damaged flag.
    CostumeTable* costumes = GetCostumeTable();
    costumes->flags[7][0] = 0;
    costumes->flags[7][2] = 0;
    costumes->flags[7][3] = 7;
    costumes->flags[7][5] = 1;
    SetCostumeOf(Progress(), 7, 2);
    *GetModelViewerContext() = ModelViewerContext{};
    SetSelectedGalleryCharacter(-1);
    frame_ = std::make_unique<CGalleryFrame>();
    world_.Run(frame_.get());
    chara().LinkChildren();
    SetWindowCallback(&chara(), &probe_, &EndProbe::Callback);
  }
  void TearDown() override {
    chara().TearDown();
    frame_.reset();
    SetSelectedGalleryCharacter(-1);
    *GetModelViewerContext() = ModelViewerContext{};
    DestroyPadStateBlock();
    ReleaseGameProgressData();
    ReleaseCostumeTable();
    ReleaseOfficerTable();
  }

  static GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }
  CGalleryCharaWin& chara() { return frame_->mainWin.charaWin; }
  CGalleryCharaSelWin& sel() { return frame_->mainWin.charaWin.selWin; }
  // The select window open and at rest on the kingdom tab `tab`.
  void OpenOnTab(int32_t tab) {
    chara().Open(false);
    sel().officerList.SetFilterParam(tab);
    sel().state = kWindowOpen;
  }
  static int32_t Shown() { return GetModelViewerContext()->officerId; }

  GalleryWorld world_;
  std::unique_ptr<CGalleryFrame> frame_;
  EndProbe probe_;
};

TEST_F(GalleryCharaWinTest, EveryKingdomByteFindsItsTab) {
  for (const KingdomCase& c : kKingdoms) {
    for (int32_t tab = 0; tab < 5; ++tab) {
      EXPECT_EQ(UiFilteringFunc::Bushou::IsMatchKingdom(c.officer, tab), tab == c.tab)
          << "officer " << c.officer << " tab " << tab;
    }
  }
  EXPECT_FALSE(UiFilteringFunc::Bushou::IsMatchKingdom(-1, 4)) << "no record, no tab";
  EXPECT_FALSE(UiFilteringFunc::Bushou::IsMatchKingdom(kOfficerCount, 4));

  // Tab 4 lists exactly the officers whose byte is none of 0..3.
  OpenOnTab(4);
  const CUiListBase* list = sel().officerList.Data();
  ASSERT_EQ(list->count, 3);
  UiListBase::SelectId(sel().officerList.Data(), 6);
  EXPECT_EQ(sel().CursorOfficer(), 6);
}

// The kingdom tab is built 222 wide and spans the list from the first
// refresh on: 252, ten narrower than the lines.
TEST(GalleryOfficerListTest, TheKingdomTabSpansTheListFromTheFirstRefresh) {
  auto list = std::make_unique<CGalleryOfficerList>();
  EXPECT_FLOAT_EQ(list->tab.width, 222.0f);
  list->filteringManager.f0.parameter = 3;
  list->UpdateView();
  EXPECT_FLOAT_EQ(list->tab.width, 252.0f);
  EXPECT_EQ(list->tab.value, 3);
  list->tab.Update();
  EXPECT_FLOAT_EQ(list->tab.width, 252.0f);
}

// An officer line names its officer and empties its second text; a line
// past the officers keeps what it showed. Its draw honours the line's own
// colour and queues the second text, empty as it is, after the name.
TEST_F(GalleryCharaWinTest, AnOfficerLineKeepsItsTextsOutsideTheOfficersAndQueuesBoth) {
  auto line = std::make_unique<CUiGalleryLineBushou>();
  line->text = "Kept";
  line->second = "Second";
  for (const int32_t outside : {-1, kLastOfficer + 1}) {
    line->item = static_cast<BUSHOU_ID>(outside);
    line->Update();
    EXPECT_STREQ(line->text, "Kept") << outside;
    EXPECT_STREQ(line->second, "Second") << outside;
  }
  line->item = static_cast<BUSHOU_ID>(3);
  line->fitWidth = 30.0f;
  line->Update();
  ASSERT_NE(line->text, nullptr);
  EXPECT_STRNE(line->text, "Kept");
  EXPECT_FLOAT_EQ(line->fitWidth, 0.0f);
  ASSERT_NE(line->second, nullptr);
  EXPECT_STREQ(line->second, "");

  const struct {
    int32_t colour;
    bool cursor;
    int32_t shown;
  } colours[] = {{-1, true, 0}, {-1, false, 4}, {11, true, 11}, {11, false, 11}};
  for (const auto& c : colours) {
    line->colour = c.colour;
    line->cursor = c.cursor;
    EXPECT_EQ(line->TextColour(), c.shown) << c.colour << " " << c.cursor;
  }
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  Reset2DDrawList();
  line->Draw();
  EXPECT_TRUE(IsRangeQueued(&line->font, &line->font + 1));
  EXPECT_TRUE(IsRangeQueued(&line->secondFont, &line->secondFont + 1)) << "queued though empty";
  EXPECT_FALSE(line->secondFont.IsHidden());
}

TEST_F(GalleryCharaWinTest, TheGalleryIsTheMenusFirstItem) {
  EXPECT_EQ(frame_->mainWin.SubScreen(kGalleryItemCharacters), &chara());
  EXPECT_EQ(GetGalleryCharaName(), &chara().namePlate);
  EXPECT_EQ(sel().callback, &OnCharaSelectEnd);
  EXPECT_EQ(chara().menuWin.callback, &OnCharaMenuEnd);
  EXPECT_EQ(chara().guideRow, kGalleryCharaGuideRow);
}

TEST_F(GalleryCharaWinTest, TheModelFollowsTheCursorOnlyOnceItRests) {
  OpenOnTab(0);
  ASSERT_GE(sel().officerList.Data()->count, 2);
  const int32_t first = sel().CursorOfficer();
  EXPECT_EQ(Shown(), first) << "opening shows the officer under the cursor at once";
  EXPECT_EQ(GetModelViewerContext()->visible, 1);

  // Moving on every step never lets the model follow.
  for (int32_t step = 0; step < 40; ++step) {
    UiListBase::SelectId(sel().officerList.Data(), step % 2 == 0 ? 7 : first);
    sel().StepInput(true, 0, 0, 2);
    EXPECT_EQ(Shown(), first) << "step " << step;
  }
  UiListBase::SelectId(sel().officerList.Data(), 7);
  int32_t steps = 0;
  while (Shown() != 7 && steps < 20) {
    sel().StepInput(false, 0, 0, 1);
    ++steps;
  }
  EXPECT_EQ(Shown(), 7);
  EXPECT_EQ(steps, 16) << "the step that moved the cursor plus 15 ticks of rest";

  // The plate names the officer under the cursor.
  chara().UpdateContents();
  EXPECT_EQ(chara().namePlate.character, 7);
}

TEST_F(GalleryCharaWinTest, DecideOpensTheMenuAndCancelEndsTheGallery) {
  OpenOnTab(0);
  UiListBase::SelectId(sel().officerList.Data(), 7);
  OnGalleryOfficerDecided(&sel(), kDecide);
  EXPECT_EQ(GetSelectedGalleryCharacter(), 7);
  EXPECT_EQ(Shown(), 7) << "a decide shows the officer at once";
  EXPECT_EQ(sel().state, kWindowClosing);
  EXPECT_EQ(chara().menuWin.state, kWindowOpening);
  EXPECT_EQ(frame_->focusWindow, &chara().menuWin);
  EXPECT_EQ(probe_.ends, 0);

  OnCharaMenuEnd(&chara());
  EXPECT_EQ(chara().menuWin.state, kWindowClosing);
  EXPECT_EQ(frame_->focusWindow, &sel());
  sel().state = kWindowOpen;

  PadStateBlock* pads = GetPadStateBlock();
  EXPECT_TRUE(sel().StepInput(false, GetButtonMaskB(pads), GetButtonMaskB(pads), 1));
  EXPECT_EQ(GetSelectedGalleryCharacter(), -1);
  EXPECT_EQ(probe_.ends, 1) << "the character gallery ends, no menu opens for nobody";
  EXPECT_NE(chara().menuWin.state, kWindowOpening);

  // A decide on an empty list selects nobody and also ends the gallery.
  probe_.ends = 0;
  sel().officerList.SetFilterParam(3);
  for (int32_t officer = 0; officer < kGalleryCharacterCount; ++officer) {
    GetOfficerRecord(GetOfficerTable(), officer)->master.byteF = 0;
  }
  sel().officerList.RebuildList();
  ASSERT_EQ(sel().officerList.Data()->count, 0);
  OnGalleryOfficerDecided(&sel(), kDecide);
  EXPECT_EQ(probe_.ends, 1);
}

TEST_F(GalleryCharaWinTest, TheCostumeButtonOpensTheCharactersCostumes) {
  OpenOnTab(0);
  UiListBase::SelectId(sel().officerList.Data(), 7);
  EXPECT_TRUE(sel().StepInput(false, kGalleryCostumeButton, 0, 1));
  EXPECT_EQ(GetSelectedGalleryCharacter(), 7);
  EXPECT_EQ(sel().state, kWindowClosing);
  CUiChangeCostumeListWindow& list = sel().costumeList;
  EXPECT_EQ(frame_->focusWindow, &list);
  EXPECT_EQ(list.character, 7);
  EXPECT_EQ(GetCostumeListSubject(), 7);
  EXPECT_EQ(list.Data()->count, 3) << "costumes 0, 2 and 5; not the damaged flag of 3";
  EXPECT_EQ(list.GetCurrentItem(), 2) << "the cursor starts on the stored costume";

  // The list's end brings the officer list back with the focus.
  OnCharaSelCostumeEnd(&sel());
  EXPECT_EQ(frame_->focusWindow, &sel());
  EXPECT_EQ(sel().state, kWindowOpening);
}

TEST_F(GalleryCharaWinTest, CostumeListPreviewsDecidesAndCancels) {
  CUiChangeCostumeListWindow& list = sel().costumeList;
  SetViewerPerson(GetModelViewerContext(), 7, false, false);
  ASSERT_EQ(GetModelViewerContext()->costume, 2);
  SetUpCostumeList(&list, 7);
  SetWindowCallback(&list, &probe_, &EndProbe::Callback);
  PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decide = GetButtonMaskA(pads);
  const uint32_t cancel = GetButtonMaskB(pads);

  // The preview waits until the counter has passed 15 ticks of rest.
  UiListBase::SelectId(list.Data(), 5);
  list.StepInput(true, 0, decide, cancel, 1);
  for (int32_t tick = 0; tick < 15; ++tick) list.StepInput(false, 0, decide, cancel, 1);
  EXPECT_EQ(GetModelViewerContext()->costume, 2);
  list.StepInput(false, 0, decide, cancel, 1);
  EXPECT_EQ(GetModelViewerContext()->costume, 5);

  // Cancel after the preview: the stored costume stays and is worn again.
  EXPECT_TRUE(list.StepInput(false, cancel, decide, cancel, 1));
  EXPECT_EQ(probe_.ends, 0) << "the end is reported one step later";
  EXPECT_EQ(GetModelViewerContext()->costume, 2);
  list.StepInput(false, 0, decide, cancel, 1);
  EXPECT_EQ(probe_.ends, 1);
  EXPECT_EQ(GetCostumeOf(Progress(), 7), 2);

  // Decide stores the costume under the cursor even before its preview.
  SetUpCostumeList(&list, 7);
  UiListBase::SelectId(list.Data(), 0);
  EXPECT_TRUE(list.StepInput(false, decide, decide, cancel, 1));
  EXPECT_EQ(GetCostumeOf(Progress(), 7), 0);
  list.StepInput(false, 0, decide, cancel, 1);
  EXPECT_EQ(probe_.ends, 2);
  EXPECT_EQ(GetModelViewerContext()->costume, 0) << "the model wears what was stored";
}

TEST_F(GalleryCharaWinTest, CostumeListSetUpRefusesNobody) {
  CUiChangeCostumeListWindow& list = sel().costumeList;
  SetUpCostumeList(&list, 7);
  for (int32_t nobody : {-1, 100, 2102}) {
    SetUpCostumeList(&list, nobody);
    EXPECT_EQ(list.character, 7) << nobody;
    EXPECT_EQ(GetCostumeListSubject(), 7) << nobody;
  }
  SetUpCostumeList(nullptr, 7);
}

TEST_F(GalleryCharaWinTest, TheMenusCostumeButtonAndItsEnd) {
  CGalleryCharaMenuWin& menu = chara().menuWin;
  SetSelectedGalleryCharacter(7);
  menu.Open(true);
  menu.state = kWindowOpen;
  OnCharaMenuEvent(&menu, kCostumeEvent);
  EXPECT_EQ(menu.state, kWindowClosing);
  EXPECT_EQ(menu.menuActive, 0);
  EXPECT_EQ(frame_->focusWindow, &menu.costumeList);
  EXPECT_EQ(menu.costumeList.character, 7);

  OnCharaMenuCostumeEnd(&menu);
  EXPECT_EQ(menu.menuActive, 1);
  EXPECT_EQ(frame_->focusWindow, &menu);

  // While the menu is closed its events are ignored.
  menu.menuActive = 0;
  menu.costumeList.character = -1;
  OnCharaMenuEvent(&menu, kCostumeEvent);
  EXPECT_EQ(menu.costumeList.character, -1);
}

TEST_F(GalleryCharaWinTest, TheMenuWaitsForTheModelBeforeItsHelp) {
  CGalleryCharaMenuWin& menu = chara().menuWin;
  // An officer on show whose actor does not stand yet is still loading.
  GetModelViewerContext()->officerId = 7;
  ASSERT_TRUE(IsViewerContentLoading(GetModelViewerContext()));
  menu.Open(true);
  menu.state = kWindowOpen;
  EXPECT_EQ(menu.waitingForContent, 1);
  EXPECT_TRUE(menu.IsInTransition()) << "no input while the model loads";
  menu.UpdateContents();
  EXPECT_EQ(menu.waitingForContent, 1);

  GetModelViewerContext()->officerId = -1;
  menu.UpdateContents();
  EXPECT_EQ(menu.waitingForContent, 0);
  EXPECT_FALSE(menu.IsInTransition());
  menu.Close(true);

  menu.Open(true);
  EXPECT_EQ(menu.waitingForContent, 0) << "nothing loading: the guides at once";
}

TEST_F(GalleryCharaWinTest, ThePicturesPutThePlateInItsPlace) {
  CGalleryCharaMenuWin& menu = chara().menuWin;
  SetSelectedGalleryCharacter(7);
  menu.Open(true);
  menu.state = kWindowOpen;
  chara().namePlate.x = 10.0f;
  chara().namePlate.y = 20.0f;
  for (int32_t step = 0; step < 3 && menu.menu.GetCurrentItem() != kCharaMenuPictures; ++step) menu.menu.OnDown(true);
  ASSERT_EQ(menu.menu.GetCurrentItem(), kCharaMenuPictures);
  OnCharaMenuEvent(&menu, kDecide);
  EXPECT_EQ(chara().namePlate.x, kGalleryNamePlateX);
  EXPECT_EQ(chara().namePlate.y, kGalleryNamePlateY);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  OnCharaViewEnd(&menu);
}

TEST_F(GalleryCharaWinTest, TheLoadingCursorShowsOnlyWhileAShownModelLoads) {
  CGalleryLoading& loading = chara().loading;
  loading.Open(true);
  loading.state = kWindowOpen;
  loading.counter = 59;
  loading.UpdateContents();
  EXPECT_EQ(loading.counter, 0) << "the counter stays within one cycle of the cursor";

  struct Case {
    uint8_t visible;
    int32_t officer;
  };
  for (const Case& c : {Case{1, -1}, Case{0, 7}}) {
    GetModelViewerContext()->visible = c.visible;
    GetModelViewerContext()->officerId = c.officer;
    for (CPrimSprt& sprite : loading.sprites) sprite.SetHidden(false);
    loading.DrawContents();
    for (const CPrimSprt& sprite : loading.sprites) EXPECT_TRUE(sprite.IsHidden()) << int{c.visible};
  }
  loading.state = kWindowClosing;
  for (CPrimSprt& sprite : loading.sprites) sprite.SetHidden(false);
  loading.UpdateContents();
  for (const CPrimSprt& sprite : loading.sprites) EXPECT_TRUE(sprite.IsHidden());
}

TEST_F(GalleryCharaWinTest, TheCostumeLineMarksTheWornCostume) {
  SetCostumeListSubject(7);
  CUiSimpleLineChangeCostume line;
  for (int32_t costume : {2, 5}) {
    line.item = static_cast<COSTUME_ID>(costume);
    line.Draw();
    EXPECT_EQ(line.wornMark.IsHidden(), costume != 2) << costume;
  }
  // A costume-name set above 4 leaves the name as it was.
  GetCostumeTable()->modelBytes[7] = 9;
  const char* kept = "kept";
  line.text = kept;
  line.Update();
  EXPECT_EQ(line.text, kept);
  SetCostumeListSubject(-1);
}

}  // namespace gallery_chara_win_test

namespace gallery_chara_win_test {

// The model leaves with the screen's scene: a later screen (after a movie,
// or on the next visit) must not find the viewer naming an officer whose
// actor is gone, or showing him again would change nothing and the
// character menu would wait for his model for ever.
TEST(GalleryCharaSceneTest, LeavingTheScreenEmptiesTheViewer) {
  GalleryWorld world;
  auto frame = std::make_unique<CGalleryFrame>();
  world.Run(frame.get());
  frame->OnEnter();
  ModelViewerContext* viewer = GetModelViewerContext();
  *viewer = ModelViewerContext{};
  viewer->visible = 1;
  viewer->officerId = 7;
  viewer->costume = 2;
  frame->OnLeave();
  EXPECT_EQ(viewer->officerId, -1);
  EXPECT_EQ(viewer->costume, -1);
  EXPECT_FALSE(IsViewerContentLoading(viewer));
  *viewer = ModelViewerContext{};
}

}  // namespace gallery_chara_win_test

// The officer editor's lists of existing characters: the named-officer
// presets' names through the officer-to-person map, and the face-template
// list whose moves wait for the model viewer.

#include "game/modes/edit/edit_bushou_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>

#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_bushou_face.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_bushou_lists_test {

// Checks three list behaviours of the officer editor: the lookup from officer number to person,
// the preset list's refusal to move during a model load, and the sounds the face lists hand back.
// The first two tests use this fixture because they need the edit work data and the shared viewer
// context. That context outlives a test, so it is reset on both sides of each one, and a loading
// state set in one test can't block moves in the next. The sound test needs neither and runs
// without the fixture.
class EditBushouListsTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    *GetModelViewerContext() = ModelViewerContext{};
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
};

TEST_F(EditBushouListsTest, PresetLinesAreNamedByTheOfficersPerson) {
  // The rows sit on both sides of each limit: 1700 and 1702 give their person while 1701 gives -1,
  // and 2007 gives one while 2008 does not. Officers 1700 and 1701 both map to person 30, so the
  // refusal follows the officer number, not the person. Officer 82 maps to 2269, which tells the
  // mapped person apart from the number passed in.
  const struct {
    int32_t officer, person, shown;
  } kCases[] = {
      {0, 12, 12},        {82, 2269, 2269},  {1700, 30, 30},   {1701, 30, -1},  {1702, 31, 31},
      {2007, 32, 32},     {2008, 33, -1},    {2102, 34, -1},   {2103, 35, -1},  {-1, 36, -1},
      {5, -1, -1},
  };
  for (const auto& c : kCases) {
    // Officers -1 and 2103 lie outside the range written here, so for them only the lookup's own
    // bounds are tested.
    if (c.officer >= 0 && c.officer < 2103) SetRootOfficerPerson(c.officer, c.person);
    EXPECT_EQ(GetPresetVordaBushouPerson(c.officer), c.shown) << c.officer;
  }
}

TEST_F(EditBushouListsTest, TheFaceTemplateListStaysWhileTheViewerLoads) {
  LoadEditTexts();
  CPresetEditBushouSelListWin list;
  list.SetUp();
  list.SetSecondFilterParam(0);
  list.RebuildList();
  // With more than two entries, a refused move can't be put down to a list too short to move in.
  ASSERT_GT(list.Data()->count, 2);
  const int32_t first = list.GetCurrentItem();

  const struct {
    const char* what;
    bool (*move)(CPresetEditBushouSelListWin& l);
  } kMoves[] = {
      {"down", [](CPresetEditBushouSelListWin& l) { return l.OnDown(true); }},
      {"page down", [](CPresetEditBushouSelListWin& l) { return l.OnRight(true); }},
      {"next category", [](CPresetEditBushouSelListWin& l) { return l.OnNextCategory(true); }},
      {"previous category", [](CPresetEditBushouSelListWin& l) { return l.OnPrevCategory(true); }},
      {"up", [](CPresetEditBushouSelListWin& l) { return l.OnUp(true); }},
      {"page up", [](CPresetEditBushouSelListWin& l) { return l.OnLeft(true); }},
  };
  GetModelViewerContext()->officerId = 120;  // shown, its model not in yet
  ASSERT_TRUE(IsViewerContentLoading(GetModelViewerContext()));
  // The cursor is not reset between moves, so one that got through would also fail the position
  // check of those after it.
  for (const auto& m : kMoves) {
    EXPECT_FALSE(m.move(list)) << m.what;
    EXPECT_EQ(list.GetCurrentItem(), first) << m.what;
  }
  GetModelViewerContext()->officerId = -1;
  // The same call that was refused above now succeeds, with nothing changed but the viewer's
  // officer.
  EXPECT_TRUE(list.OnDown(true));
  EXPECT_NE(list.GetCurrentItem(), first);

  // The tab reads edit text tab + 300.
  EXPECT_STREQ(GetPresetEditBushouSelTabText(2), "R302");
  CUiSimpleTabPresetEditBushouSel tab;
  // Category 1 reads text 300 + 1, hence R301 below.
  tab.value = PRESET_FILTER_CATEGORY_ID{1};
  tab.Update();
  EXPECT_STREQ(tab.title, "R301");
}

// The face lists leave the decide and cancel sounds to their page but
// still report both; the other sounds stay the list window's.
TEST(FaceListSounds, TheFaceListsReportDecideAndCancelSilently) {
  struct Lists {
    CEditHairListWin hair;
    CEditOutLineListWin outline;
    CEditEyebrowListWin eyebrow;
    CEditEyeListWin eye;
    CEditNoseListWin nose;
    CEditMouthListWin mouth;
    CEditAccessory1ListWin accessory1;
    CEditAccessory2ListWin accessory2;
    CEditMustacheListWin mustache;
    CEditBeardListWin beard;
    CEditMakeUpListWin makeUp;
    CPresetEditBushouSelListWin preset;
  };
  auto lists = std::make_unique<Lists>();
  CDominyWindowBase* windows[] = {&lists->hair,       &lists->outline,    &lists->eyebrow, &lists->eye,
                                  &lists->nose,       &lists->mouth,      &lists->accessory1,
                                  &lists->accessory2, &lists->mustache,   &lists->beard,   &lists->makeUp,
                                  &lists->preset};
  for (size_t n = 0; n < std::size(windows); ++n) {
    // Names the failing window by its index: 0 is hair, 11 the preset list.
    SCOPED_TRACE(n);
    CDominyWindowBase* w = windows[n];
    EXPECT_TRUE(w->OnDecide());
    EXPECT_TRUE(w->OnCancel());
    // Starting from 0, a getter that writes nothing fails the checks for -1 and 7.
    int32_t decide = 0;
    int32_t cancel = 0;
    int32_t refused = 0;
    w->GetDecideSound(&decide);
    w->GetCancelSound(&cancel);
    w->GetDecideRefusedSound(&refused);
    EXPECT_EQ(decide, -1);
    EXPECT_EQ(cancel, -1);
    EXPECT_EQ(refused, 7);
  }
}

}  // namespace edit_bushou_lists_test

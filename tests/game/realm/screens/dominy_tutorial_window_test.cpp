// The tutorial reference: which topics each tab lists, the tab it opens
// on, the page the topic under the cursor gets (and its picture request),
// and the way back to the owner.

#include "game/realm/screens/dominy_tutorial_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/state_services.h"
#include "game/data/state/tutorial_record.h"
#include "game/ui/texture_slots.h"
#include "game/ui/resource_slots.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

using UiFilteringFunc::Tutorial::IsMatchCategory;

// Tests the tutorial reference from its data up to its drawing: the filter over records and seen
// flags, the window that joins list and page, then the page and text helpers on their own. A topic
// reaches the screen by passing the tab's filter, becoming the list's current topic and being
// handed to the page, which may request a picture. The window tests build on the data fixture, so
// tables, pads and texture slots exist before the window does. This variable is global so that the
// captureless mode service can read it.
uint32_t g_modeFlags = 0;

class TutorialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_modeFlags = 0;
    // Answers true when at least one bit of the first mask is set; the second mask is ignored.
    state_->gameModeFlags = [](uint32_t mask1, uint32_t) { return (g_modeFlags & mask1) != 0; };
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(AllocateTutorialTable());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateTextureSlotTableObject());
  }
  // Releases in the reverse order of SetUp. The heap is a member, so it is destroyed only after
  // this has run.
  void TearDown() override {
    FreeTextureSlotTableObject();
    DestroyPadStateBlock();
    ReleaseTutorialTable();
    ReleaseGameProgressData();
    g_modeFlags = 0;
  }

  // A topic that exists, with picture byte `picture`, seen when `seen`.
  static void Topic(int32_t topic, bool seen, uint8_t picture = 0xff) {
    TutorialRecord* record = GetTutorialRecord(GetTutorialTable(), topic);
    ASSERT_NE(record, nullptr);
    record->bytes[1] = 1;
    record->bytes[3] = picture;
    // Passing false for seen does not clear a flag set earlier; it only leaves it alone.
    if (seen) SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_TUTORIAL, topic);
  }
  // Sets the flag without touching the record, which gives a topic that was seen but has no entry.
  static void Seen(int32_t topic) {
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_TUTORIAL, topic);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedProgramHeap heap_{8u << 20};
};

TEST_F(TutorialTest, ATabListsTheSeenExistingTopicsOfItsRange) {
  Topic(3, true);
  Topic(4, false);   // exists, never seen
  Seen(5);           // seen, but no entry
  Topic(60, true);
  Topic(150, true);
  Topic(199, true);
  Topic(200, true);  // past the last tab
  Topic(255, true);
  Seen(kTutorialImportTopic);  // needs no entry
  struct Case {
    int32_t topic;
    int32_t category;
    bool kept;
  };
  // The kept topics fit fifty to a tab: 60 falls in tab 1, 150 and 199 in tab 3, and 200 in none.
  // Topic 166 is kept although no entry was made for it, through the import topic's exception. The
  // last four rows step just outside the valid tabs and topics on both sides.
  const Case cases[] = {
      {3, 0, true},    {3, 1, false},   {4, 0, false},   {5, 0, false},   {60, 1, true},  {60, 0, false},
      {150, 3, true},  {199, 3, true},  {200, 3, false}, {255, 3, false}, {166, 3, true}, {166, 2, false},
      {3, -1, false},  {3, 4, false},   {-1, 0, false},  {256, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMatchCategory(c.topic, c.category), c.kept) << c.topic << " in " << c.category;
  }
  for (int32_t category = 0; category < kTutorialCategories; ++category) {
    EXPECT_FALSE(IsMatchCategory(200, category));
  }
}

TEST_F(TutorialTest, APictureByteOutsideTheFiftyPicturesMeansNone) {
  const struct {
    uint8_t byte;
    int32_t picture;
  } cases[] = {{0, 0}, {49, 49}, {50, -1}, {255, -1}};
  for (const auto& c : cases) {
    Topic(7, true, c.byte);
    EXPECT_EQ(GetTutorialPicture(7), c.picture) << int{c.byte};
  }
  EXPECT_EQ(GetTutorialPicture(-1), -1);
  EXPECT_EQ(GetTutorialPicture(256), -1);
  // The fixture's TearDown releases the table again, so the release has to accept a table that is
  // already gone.
  ReleaseTutorialTable();
  EXPECT_EQ(GetTutorialPicture(7), -1) << "no table";
  EXPECT_FALSE(IsMatchCategory(7, 0));
}

class TutorialWindowTest : public TutorialTest {
 protected:
  void SetUp() override {
    TutorialTest::SetUp();
    window_ = std::make_unique<CDominyTutorialWindow>();
    window_->SetUp();
    SetWindowCallback(window_.get(), &left_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override {
    // The window goes first, while the texture slots, pads and tables it was set up with still
    // exist.
    window_.reset();
    TutorialTest::TearDown();
  }
  // Twelve updates are enough for the opening to finish; the cancel test relies on this to go from
  // a swallowed press to one that is reported.
  void Settle() {
    for (int32_t i = 0; i < 12; ++i) window_->Update();
  }
  // Gives back whether the window took the press, which is separate from whether the press had an
  // effect. The bits are cleared so that the next Input starts clean.
  bool Press(int32_t pad, uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = bits;
    const bool taken = window_->Input();
    pads->pads[pad].pressed = 0;
    return taken;
  }

  std::unique_ptr<CDominyTutorialWindow> window_;
  int32_t left_ = 0;
};

TEST_F(TutorialWindowTest, SetUpMakesTheListAndPageChildrenOnceAndPlacesThem) {
  window_->SetUp();  // the owner may prepare it again
  int32_t children = 0;
  for (CWindow* child : window_->children) children += child != nullptr ? 1 : 0;
  EXPECT_EQ(children, 2);
  EXPECT_EQ(window_->inputChild, &window_->list);
  EXPECT_FLOAT_EQ(window_->list.x, 97.0f);
  EXPECT_FLOAT_EQ(window_->list.y, 136.0f);
  EXPECT_FLOAT_EQ(window_->page.x, 591.0f);
  EXPECT_FLOAT_EQ(window_->page.y, 136.0f);
}

TEST_F(TutorialWindowTest, OpensOnTabTwoOnlyUnderTheTwoGameModes) {
  Topic(10, true);
  Topic(120, true, 4);
  // Topic 10 lies in tab 0 and topic 120 in tab 2, so the current topic alone tells which tab was
  // opened. The bit 0x1000 shows that a mode flag other than the two leaves the first tab in
  // place.
  const struct {
    uint32_t flags;
    int32_t tab;
    int32_t topic;
  } cases[] = {{0, 0, 10}, {512, 2, 120}, {2048, 2, 120}, {0x1000, 0, 10}};
  for (const auto& c : cases) {
    g_modeFlags = c.flags;
    window_->Open(1, 0, 0);
    const CUiListBase* data = window_->list.Data();
    EXPECT_EQ(window_->list.listObject.filteringManager.f0.parameter, c.tab) << c.flags;
    EXPECT_EQ(data->count, 1) << c.flags;
    EXPECT_EQ(window_->currentTopic, c.topic) << c.flags;
    EXPECT_EQ(window_->page.topic, c.topic) << c.flags;
    EXPECT_TRUE(window_->list.IsShown());
    EXPECT_TRUE(window_->page.IsShown());
    // Closes the reference before the next case, so that each Open has to choose its tab anew from
    // the flags.
    window_->Open(0, 1, 0);
  }
}

TEST_F(TutorialWindowTest, OnlyATopicWithAPictureAsksForIt) {
  Topic(10, true);       // no picture
  Topic(11, true, 6);
  window_->Open(1, 0, 0);
  EXPECT_EQ(window_->currentTopic, 10);
  // Checked before the cursor moves: topic 11 is already listed, but its picture must not be
  // requested until the cursor reaches it.
  EXPECT_FALSE(IsResourceSlotHolding(kTutorialPictureSlot, kTutorialPictureResource + 6));
  Settle();
  ASSERT_TRUE(Press(0, 0x40));  // down
  EXPECT_EQ(window_->currentTopic, 11);
  EXPECT_TRUE(IsResourceSlotHolding(kTutorialPictureSlot, kTutorialPictureResource + 6));
}

TEST_F(TutorialWindowTest, ChangingTheTabShowsItsFirstTopic) {
  Topic(10, true);
  Topic(70, true, 2);
  window_->Open(1, 0, 0);
  Settle();
  // Topic 70 is the only one in tab 1, so the current topic and the picture request can come only
  // from the tab change.
  ASSERT_TRUE(Press(0, 1u << 19));  // next tab
  EXPECT_EQ(window_->list.listObject.filteringManager.f0.parameter, 1);
  EXPECT_EQ(window_->currentTopic, 70);
  EXPECT_TRUE(IsResourceSlotHolding(kTutorialPictureSlot, kTutorialPictureResource + 2));
}

TEST_F(TutorialWindowTest, CancelReachesTheOwnerOnlyOnceTheReferenceIsAtRest) {
  Topic(10, true);
  // Makes pad 1 a viewer, so the presses below can tell the viewing pad from pad 0.
  window_->viewer[1] = 1;
  window_->Open(1, 0, 0);
  EXPECT_TRUE(window_->IsInTransition());
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  // The press counts as taken although the owner hears nothing, so input is blocked during the
  // opening rather than passed on.
  EXPECT_TRUE(Press(1, cancel)) << "swallowed while opening";
  EXPECT_EQ(left_, 0);
  Settle();
  EXPECT_FALSE(Press(0, cancel)) << "pad 0 does not view it";
  EXPECT_EQ(left_, 0);
  EXPECT_TRUE(Press(1, cancel));
  EXPECT_EQ(left_, 1);
  EXPECT_TRUE(window_->list.IsShown()) << "the owner closes it";
  window_->Open(0, 0, 0);
  // Accepts either outcome of a gradual close: the list is already hidden, or it is still shown
  // but in a closing transition.
  EXPECT_FALSE(window_->list.IsShown() && window_->list.showPart.kind < kTransitionFirstClosing);
  // With 1 as the second argument the close is complete at once, with no updates needed before the
  // next press.
  window_->Open(0, 1, 0);
  EXPECT_FALSE(Press(1, cancel)) << "a closed reference takes nothing";
  EXPECT_EQ(left_, 1);
}

TEST_F(TutorialWindowTest, TheDecideButtonDoesNothing) {
  Topic(10, true);
  window_->Open(1, 0, 0);
  Settle();
  Press(0, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(left_, 0);
  EXPECT_EQ(window_->currentTopic, 10);
  EXPECT_FALSE(window_->list.OnDecide()) << "the list takes no decide, so it plays nothing";
}

// ------------------------------------------------------------------- pages ---

TEST(TutorialPage, ATopicWithoutAPictureGetsTheShorterTextPage) {
  ScopedProgramHeap heap{1u << 20};
  ASSERT_TRUE(AllocateTutorialTable());
  // Only the picture byte is set. The page draws by topic number and needs neither an entry mark
  // nor a seen flag, unlike the list.
  GetTutorialRecord(GetTutorialTable(), 20)->bytes[3] = 3;
  GetTutorialRecord(GetTutorialTable(), 21)->bytes[3] = 50;
  GetTutorialRecord(GetTutorialTable(), kTutorialImportTopic)->bytes[3] = 0xff;
  struct Case {
    int32_t topic;
    bool pictureFrame;
    float height;
  };
  // Byte 3 names a picture and gives the frame and the tall page. Byte 50 is just past the last
  // picture, 49, so topic 21 gets the short one. The import topic has no picture either, but has a
  // height of its own.
  const Case cases[] = {{20, true, 492.0f}, {21, false, 302.0f}, {kTutorialImportTopic, false, 452.0f}};
  for (const Case& c : cases) {
    CTutorialInfoDetail page;
    page.x = 10.0f;
    page.y = 20.0f;
    page.topic = c.topic;
    page.DrawContents();
    EXPECT_FALSE(page.prims.outerFrame.IsHidden()) << c.topic;
    EXPECT_FLOAT_EQ(page.prims.outerFrame.y1 - page.prims.outerFrame.y0, c.height) << c.topic;
    EXPECT_FLOAT_EQ(page.prims.outerFrame.x0, 10.0f);
    EXPECT_EQ(!page.prims.pictureFrame.IsHidden(), c.pictureFrame) << c.topic;
    // The picture's frame and the picture are hidden separately: topic 20 shows its frame while
    // the picture stays hidden.
    EXPECT_TRUE(page.prims.picture.IsHidden()) << "slot 12 holds nothing";
    EXPECT_TRUE(page.prims.leftArrow.IsHidden());
    EXPECT_TRUE(page.prims.rightArrow.IsHidden());
  }
  ReleaseTutorialTable();
}

TEST(TutorialPage, APageBeyondTheTopicsHidesEverything) {
  TutorialPagePrims prims;
  // Both arrows are shown first, so the hiding checked below is the work of the second call and
  // not the primitives' starting state. The two page functions share one set of primitives.
  DrawTutorialTextPage(&prims, 0, 0, 21, true, true);
  EXPECT_FALSE(prims.leftArrow.IsHidden());
  EXPECT_FALSE(prims.rightArrow.IsHidden());
  DrawTutorialPicturePage(&prims, 0, 0, 256, true, true);
  EXPECT_TRUE(prims.outerFrame.IsHidden());
  EXPECT_TRUE(prims.textFrame.IsHidden());
  EXPECT_TRUE(prims.leftArrow.IsHidden());
}

TEST(TutorialPage, TheImportFolderFitsOrComesBackEmpty) {
  char out[64];
  ASSERT_TRUE(FormatTutorialImportFolder(out, sizeof(out)));
  // The folder is a backslash, a word, a backslash, a word, then \Import\. With both words empty,
  // three backslashes stand before Import.
  EXPECT_STREQ(out, "\\\\\\Import\\") << "no settings texts: both words empty";
  // The buffer starts with text in it, so the empty string afterwards shows that a failed call
  // clears it.
  char small[4] = "xyz";
  EXPECT_FALSE(FormatTutorialImportFolder(small, sizeof(small)));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(FormatTutorialImportFolder(nullptr, 8));
}

// The import topic's explanation is a text from the tables used as a
// format: only a lone "%s" takes the folder; any other directive would
// read an argument that is not there, so such a text is shown unformatted.
TEST(TutorialPage, OnlyALoneStringDirectiveTakesTheImportFolder) {
  struct Case {
    const char* explanation;
    const char* shown;
  };
  const Case cases[] = {
      {"Put pictures in %s now.", "Put pictures in \\M\\P\\Import\\ now."},
      {"No folder named.", "No folder named."},
      {"100%% into %s", "100% into \\M\\P\\Import\\"},
      {"%s and %s", "%s and %s"},
      {"count %d in %s", "count %d in %s"},
      {"%n", "%n"},
      {"%-40s", "%-40s"},
      {"ends in %", "ends in %"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_STREQ(FormatTutorialImportText(out, sizeof(out), c.explanation, "\\M\\P\\Import\\"), c.shown)
        << c.explanation;
  }
  // The result would need 18 characters and the buffer holds 7. The unformatted text, at 14, does
  // not fit either, so what comes back must be the explanation itself and not the buffer.
  char small[8];
  EXPECT_STREQ(FormatTutorialImportText(small, sizeof(small), "a long %s text", "folder"), "a long %s text")
      << "a result that does not fit is not cut";
  EXPECT_STREQ(FormatTutorialImportText(small, sizeof(small), nullptr, "f"), "");
}

// A line past the end of the list keeps its last title and width; a
// topic takes its title 346 wide, unfitted.
TEST(TutorialLine, ATopicOutsideTheListLeavesTheLineAsItWas) {
  CUiSimpleLineTutorial line;
  EXPECT_FLOAT_EQ(line.width, 222.0f);
  // A value other than zero, so that the zero below shows that taking a title resets the fitting.
  line.fitWidth = 5.0f;
  line.SetLineItem(3);
  EXPECT_FLOAT_EQ(line.width, 346.0f);
  EXPECT_FLOAT_EQ(line.fitWidth, 0.0f);
  const char* title = line.text;
  ASSERT_NE(title, nullptr);
  const char kept[] = "kept";
  for (int32_t topic : {-1, 256, 1000}) {
    // Text, width and fit are set to values a valid topic would not leave, so a partial update
    // would show in at least one of them.
    line.text = kept;
    line.width = 100.0f;
    line.fitWidth = 7.0f;
    line.SetLineItem(topic);
    // Compares the pointers, not the characters: the line must still point at the very same
    // string.
    EXPECT_EQ(line.text, kept) << topic;
    EXPECT_FLOAT_EQ(line.width, 100.0f) << topic;
    EXPECT_FLOAT_EQ(line.fitWidth, 7.0f) << topic;
  }
}

}  // namespace

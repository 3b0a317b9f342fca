// The gallery's wallpaper rules and stills: which categories exist and
// what they hold, which wallpapers the list shows and in what order, how
// the category, single and global selection actions change the selection
// set, the picture ids of stills and full-screen pictures, the movie
// sub-screen's filter, lock bits and request, and the still box's slot
// requests.

#include "game/modes/gallery/screens/gallery_wallpaper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/archive/back_readers.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_still_win.h"
#include "game/modes/gallery/screens/gallery_wallpaper_win.h"
#include "game/modes/gallery/screens/gallery_wp_play_win.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"

namespace {

// A wallpaper table with nothing valid, the progress data and the officer
// table; wallpapers are added per test.
class WallpaperWorld {
 public:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow. Create this before any window or category table is used, since those read the three
  // global tables allocated here.
  WallpaperWorld() {
    EXPECT_TRUE(AllocateWallpaperTable());
    EXPECT_TRUE(AllocateGameProgressData());
    EXPECT_TRUE(AllocateOfficerTable());
    // A new game unlocks some movies and wallpapers: every test starts from
    // none.
    GameProgressCopy* live = Live();
    // The two gallery sets hold what is unlocked and what is selected, so a test begins with
    // neither.
    for (uint32_t& word : live->gallerySet) word = 0;
    for (uint32_t& word : live->gallerySet2) word = 0;
    live->movieSet = 0;
  }
  // Frees in the reverse order of allocation. The tables are global, so nothing may read them once
  // this object is gone.
  ~WallpaperWorld() {
    ReleaseOfficerTable();
    ReleaseGameProgressData();
    ReleaseWallpaperTable();
  }
  // A copy would free the same global tables a second time.
  WallpaperWorld(const WallpaperWorld&) = delete;
  WallpaperWorld& operator=(const WallpaperWorld&) = delete;

  // Wallpaper w of `category` (0..5), `officer`, sort key and kind.
  static void Add(int32_t w, int32_t category, int32_t officer, int16_t key = 0, int16_t kind = 0) {
    // The assertion leaves only this function when it fails, not the calling test. Adding a
    // wallpaper makes its record valid but does not unlock it; Unlock does that separately.
    WallpaperRecord* record = GetWallpaperRecord(GetWallpaperTable(), w);
    ASSERT_NE(record, nullptr);
    record->index = w;
    record->word2 = static_cast<int16_t>(category);
    record->word3 = key;
    record->word4 = kind;
    record->officer = static_cast<int16_t>(officer);
  }
  // The false argument picks the copy that the rules under test read and change.
  static GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }
  static void Unlock(int32_t w) { SetProgressFlag(Live(), PROGRESS_SET_GALLERY, w, true); }
  // The force group decides on which tab an officer's category appears.
  static void SetForceGroup(int32_t officer, int8_t group) {
    GetOfficerRecord(GetOfficerTable(), officer)->master.byteF = group;
  }
};

std::vector<int32_t> Wallpapers(const GalleryWallpaperCategory& record) {
  // Copies just the first count entries, because the array behind them has a fixed size and may
  // hold more than was filled.
  return std::vector<int32_t>(record.wallpapers, record.wallpapers + record.count);
}

// ------------------------------------------------------------ categories ---

TEST(GalleryWallpaperCategoryTest, OfficersWithWallpapersAndTheOtherCategoryExist) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.SetForceGroup(3, 2);
  // Added as 10 and then 2, so the ascending result below cannot come from the order of adding.
  // Categories 0 and 1 both count towards the officer.
  world.Add(10, 0, 3);
  world.Add(2, 1, 3);
  world.Add(11, 0, 4, 0, 2);  // officer 4: only a kind-2 wallpaper, still a category
  world.Add(300, 5, 1500);     // additional content, other category
  world.Add(600, 5, -1);
  world.Add(200, 0, 7);        // additional content of an officer

  GalleryWallpaperCategory record;
  ASSERT_TRUE(GetGalleryWallpaperCategory(&record, 3));
  EXPECT_EQ(record.type, 2);
  EXPECT_EQ(Wallpapers(record), (std::vector<int32_t>{2, 10})) << "in id order";
  EXPECT_TRUE(GetGalleryWallpaperCategory(&record, 4));
  // A failed look-up still writes the record. Type 4 and count 0 replace what the look-up of
  // officer 4 left there.
  EXPECT_FALSE(GetGalleryWallpaperCategory(&record, 5)) << "no wallpapers";
  EXPECT_EQ(record.type, 4);
  EXPECT_EQ(record.count, 0);

  ASSERT_TRUE(GetGalleryWallpaperCategory(&record, kGalleryOtherCategory));
  EXPECT_EQ(record.type, kGalleryOtherType);
  // The first ten ids were never added: they belong to this category whatever the table holds. The
  // valid records of category 5 follow in ascending order, and their officer, 1500 or -1, plays no
  // part.
  EXPECT_EQ(Wallpapers(record), (std::vector<int32_t>{154, 155, 156, 157, 158, 159, 160, 161, 509, 510, 300, 600}));
  for (int32_t id : {83, 99, 101, 400, -1}) EXPECT_FALSE(GetGalleryWallpaperCategory(&record, id)) << id;

  BuildGalleryWallpaperCategories();
  const GalleryWallpaperCategories& table = GetGalleryWallpaperCategories();
  // Officer 7 has a place although its one wallpaper is additional content. Officer 5 has none, so
  // places and officer numbers drift apart: officer 7 sits at place 2.
  ASSERT_EQ(table.count, 4);  // officers 3, 4 and 7, then the other category
  EXPECT_EQ(table.records[0].id, 3);
  EXPECT_EQ(table.records[2].id, 7);
  EXPECT_EQ(table.records[3].id, kGalleryOtherCategory);
}

TEST(GalleryWallpaperCategoryTest, ACategoryKeepsItsFirstThirtyWallpapers) {
  GalleryWorld gallery;
  WallpaperWorld world;
  // Ten more than fit. The surplus must be dropped from the end, without writing past the array,
  // so id 29 is the last one kept.
  for (int32_t w = 0; w < 40; ++w) world.Add(w, 0, 1);
  GalleryWallpaperCategory record;
  ASSERT_TRUE(GetGalleryWallpaperCategory(&record, 1));
  EXPECT_EQ(record.count, kGalleryCategoryWallpapers);
  EXPECT_EQ(record.wallpapers[29], 29);
}

TEST(GalleryWallpaperCategoryTest, TheTabKeepsTheCategoriesOfItsForceGroup) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.SetForceGroup(0, 1);
  world.SetForceGroup(1, 3);
  world.Add(0, 0, 0);
  world.Add(1, 0, 1);
  BuildGalleryWallpaperCategories();
  struct Case {
    int32_t index, tab;
    bool kept;
  };
  // The index is a place in the built table and not an officer number. Places 0 and 1 are the two
  // officers, in groups 1 and 3; place 2 is the other category, which only matches tab 5. Places 3
  // and -1 lie outside and match nothing.
  const Case cases[] = {{0, 1, true}, {0, 3, false}, {1, 3, true}, {2, 5, true}, {2, 1, false}, {3, 5, false},
                        {-1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::WallpaperCategory::IsMatchCategory(c.index, c.tab), c.kept) << c.index << "/" << c.tab;
  }
}

// An officer without wallpapers before the chosen one makes the chosen
// record's place differ from its officer: the list still shows the chosen
// officer's wallpapers.
TEST(GalleryWallpaperListTest, TheListShowsTheChosenOfficersWallpapersOfKindZeroAndOne) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.Add(1, 0, 0);  // officer 0: place 0
  world.Add(5, 0, 2, 0, 0);
  world.Add(6, 1, 2, 0, 1);
  world.Add(7, 0, 2, 0, 2);  // kind 2: in the category, not listed
  world.Add(8, 0, 1);        // officer 1 at place 1
  world.Add(9, 5, 2);        // an other wallpaper
  world.Add(162, 0, 1);
  BuildGalleryWallpaperCategories();
  GalleryWallpaperCategories& table = GetGalleryWallpaperCategories();
  ASSERT_EQ(table.records[2].id, 2);
  // The place of the chosen category, as the category list would set it. The filter reads it from
  // this shared table, so it has to be set before IsOwn is asked.
  table.current = 2;
  std::vector<int32_t> listed;
  for (int32_t w = 0; w < kGalleryWallpaperCount; ++w) {
    if (UiFilteringFunc::WallpaperTitle::IsOwn(w, 0)) listed.push_back(w);
  }
  // Wallpaper 7 is left out for its kind and 9 for its category, although both name officer 2.
  EXPECT_EQ(listed, (std::vector<int32_t>{5, 6})) << "not officer 1's, whose place is 2 - 1";

  // The other category is built last, so it is at count - 1. Its ten fixed ids have no valid
  // record in this world, which is why only 9 is listed.
  table.current = table.count - 1;  // the other category
  listed.clear();
  for (int32_t w = 0; w < kGalleryWallpaperCount; ++w) {
    if (UiFilteringFunc::WallpaperTitle::IsOwn(w, 0)) listed.push_back(w);
  }
  EXPECT_EQ(listed, (std::vector<int32_t>{9}));
  // A place equal to count is one past the end and must be refused before the record is read.
  table.current = table.count;
  EXPECT_FALSE(UiFilteringFunc::WallpaperTitle::IsOwn(9, 0)) << "no category chosen";
}

// The function answers whether a belongs after b. It compares keys only within one category and
// officer; across groups both directions answer false.
TEST(GalleryWallpaperListTest, AGroupIsOrderedByAscendingSortKey) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.Add(1, 0, 4, 30);
  world.Add(2, 0, 4, 10);
  world.Add(3, 1, 4, 5);   // another category
  world.Add(4, 0, 9, 0);   // another officer
  world.Add(5, 0, 4, -2);
  struct Case {
    int32_t a, b;
    bool after;
  };
  // The key is signed: wallpaper 2 with key 10 comes after 5 with key -2. A wallpaper is not after
  // itself, and ids outside the table compare as false.
  const Case cases[] = {{1, 2, true}, {2, 1, false}, {2, 5, true}, {1, 3, false}, {3, 1, false},
                        {1, 4, false}, {1, 1, false}, {1, 1000, false}, {-1, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(CUiSortFunc::Wallpaper(c.a, c.b), c.after) << c.a << " after " << c.b;
}

// ------------------------------------------------------------- selection ---

TEST(GalleryWallpaperSelectionTest, TheCategoryActionClearsAPartlySelectedCategoryAndSkipsLockedOnes) {
  GalleryWorld gallery;
  WallpaperWorld world;
  for (int32_t w : {0, 1, 2}) world.Add(w, 0, 6);
  world.Unlock(0);
  world.Unlock(1);  // 2 stays locked
  GalleryWallpaperCategory record;
  ASSERT_TRUE(GetGalleryWallpaperCategory(&record, 6));

  // Nothing is selected yet, so the action selects, passing over the locked wallpaper 2.
  ToggleGalleryWallpaperCategory(&record);
  EXPECT_TRUE(IsGalleryWallpaperSelected(0));
  EXPECT_TRUE(IsGalleryWallpaperSelected(1));
  EXPECT_FALSE(IsGalleryWallpaperSelected(2)) << "a locked wallpaper cannot be selected";

  // Takes 1 out again and leaves only 0 selected. One selected wallpaper is enough for the
  // category to count as selected, so the next action clears it and does not fill in the missing
  // one.
  ToggleGalleryWallpaper(1);
  EXPECT_TRUE(IsWallpaperCategorySelected(&record));
  ToggleGalleryWallpaperCategory(&record);
  EXPECT_FALSE(IsWallpaperCategorySelected(&record)) << "one selected: all cleared";

  // Toggling a locked wallpaper does nothing, so it stays unselected.
  ToggleGalleryWallpaper(2);
  EXPECT_FALSE(IsGalleryWallpaperSelected(2));
  ToggleGalleryWallpaper(1);
  EXPECT_TRUE(IsGalleryWallpaperSelected(1));
  ToggleGalleryWallpaper(1);
  EXPECT_FALSE(IsGalleryWallpaperSelected(1));
}

TEST(GalleryWallpaperSelectionTest, SelectAllTakesEveryValidAvailableWallpaperAndAnOtherAnswerNothing) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.Add(3, 0, 1);
  world.Add(4, 0, 1);  // locked
  world.Add(170, 5, -1);
  world.Unlock(3);
  world.Unlock(8);  // unlocked, but without a valid record

  CGalleryWallpaperWin window;
  // Without an answer of 2 the handler must leave the selection alone, and 0 is what it sees when
  // no screen runs.
  OnGallerySelectAllAnswer(&window);  // no frame: the answer is 0
  EXPECT_FALSE(IsGalleryWallpaperSelected(3));

  // Selection needs both a valid record and an available picture. Wallpaper 4 fails on the lock
  // and 8 on the record; 170 passes without having been unlocked.
  SetAllGalleryWallpapersSelected(true);
  EXPECT_TRUE(IsGalleryWallpaperSelected(3));
  EXPECT_FALSE(IsGalleryWallpaperSelected(4));
  EXPECT_TRUE(IsGalleryWallpaperSelected(170));
  EXPECT_FALSE(IsGalleryWallpaperSelected(8));
  // Looks at the stored bit as well, so a selection written for 8 cannot hide behind the check of
  // its record.
  EXPECT_FALSE(TestProgressFlag(WallpaperWorld::Live(), PROGRESS_SET_GALLERY_2, 8));
  SetAllGalleryWallpapersSelected(false);
  EXPECT_FALSE(IsGalleryWallpaperSelected(3));
  EXPECT_FALSE(IsGalleryWallpaperSelected(170));

  // Id 1000 is one past the last wallpaper and must not be written, and a null progress copy must
  // simply be ignored.
  SetWallpaperSelected(WallpaperWorld::Live(), 1000, true);
  SetWallpaperSelected(nullptr, 3, true);
  EXPECT_FALSE(TestProgressFlag1000(WallpaperWorld::Live(), 1000));
}

// ---------------------------------------------------------- the sub-screen ---

std::vector<int32_t> Shown(const CUiListBase* data) {
  std::vector<int32_t> ids;
  if (data == nullptr) return ids;
  // Reads the sequence, which is the list after filtering and sorting, so the order can be
  // compared as well as the content.
  for (int32_t i = 0; i < data->count; ++i) ids.push_back(data->sequence[i]);
  return ids;
}

// Categories -> decide -> wallpapers with the still -> decide -> full
// screen -> its end -> wallpapers -> cancel -> categories -> cancel -> end.
TEST(GalleryWallpaperScreenTest, TheScreenStatesFollowDecideAndCancel) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.SetForceGroup(1, 0);
  world.SetForceGroup(2, 0);
  // The sort keys run against the ids, 3 for wallpaper 5 and 1 for wallpaper 6, so the list has to
  // show 6 first.
  world.Add(5, 0, 1, 3);
  world.Add(6, 0, 1, 1);
  world.Add(7, 0, 2, 0);  // officer 2: the second category
  world.Unlock(6);

  CGalleryWallpaperWin window;
  int32_t ends = 0;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the counter
  // reaches it through the void pointer. It counts how often the window reports its end.
  SetWindowCallback(&window, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
  // Links and fills the lists. The list events below depend on the categories built here.
  window.LinkChildren();
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateCategories);
  // The numbers are places in the category table and not officers. Officer 1 is place 0, and the
  // other category at place 2 belongs to another tab.
  EXPECT_EQ(Shown(window.categoryList.Data()), (std::vector<int32_t>{0, 1})) << "tab 0: officers 1 and 2";
  EXPECT_EQ(window.GuideMessageOwner(), kGalleryWallpaperMessage);

  // Event 1 is a decide and event 2 a cancel, for the wallpaper list too.
  OnGalleryWallpaperCategoryEvent(&window, 1);
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateList);
  EXPECT_EQ(GetGalleryWallpaperCategories().current, 0);
  EXPECT_EQ(Shown(window.wallpaperList.Data()), (std::vector<int32_t>{6, 5})) << "ascending sort key";
  // The still takes the wallpaper under the cursor, which is the first of the sorted list: 28117 +
  // 6 = 28123.
  ASSERT_NE(window.still.wallpaper, nullptr);
  EXPECT_EQ(window.still.wallpaper->index, 6);
  EXPECT_EQ(window.still.pictureId, 28117 + 6);
  EXPECT_EQ(window.still.state, kWindowOpening);
  EXPECT_EQ(window.GuideMessageOwner(), kGalleryWallpaperPlainMessage);
  // The guide message is worked out from the state and the selection when asked, so it changes
  // without another event.
  ToggleGalleryWallpaper(6);
  EXPECT_EQ(window.GuideMessageOwner(), kGalleryWallpaperSelectedMessage);

  // The full-screen picture comes from a different block of ids than the still, here 28295 + 6 =
  // 28301.
  OnGalleryWallpaperListEvent(&window, 1);
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateView);
  EXPECT_EQ(window.viewer.state, kWindowOpening);
  EXPECT_EQ(window.viewer.pictureId, 28295 + 6);
  EXPECT_EQ(window.GuideMessageOwner(), kGalleryWallpaperViewMessage);
  // The end of the view returns to the list, one level up, and not to the categories.
  OnGalleryWallpaperViewEnd(&window);
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateList);
  EXPECT_EQ(window.viewer.state, kWindowClosing);

  OnGalleryWallpaperListEvent(&window, 2);
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateCategories);
  EXPECT_EQ(window.still.state, kWindowClosing);
  // In the category state the message depends on whether the category under the cursor holds a
  // selected wallpaper.
  EXPECT_EQ(window.GuideMessageOwner(), kGalleryCategorySelectedMessage) << "wallpaper 6 is selected";
  // Moving between the levels must not report an end to the owner.
  EXPECT_EQ(ends, 0);

  // The second category lists only officer 2's wallpaper.
  UiListBase::SelectId(window.categoryList.Data(), 1);
  // The wallpaper list has to be rebuilt for the new category; the entries 6 and 5 from before
  // must be gone.
  OnGalleryWallpaperCategoryEvent(&window, 1);
  EXPECT_EQ(Shown(window.wallpaperList.Data()), (std::vector<int32_t>{7}));
  OnGalleryWallpaperListEvent(&window, 2);

  // Only a cancel at the top level leaves the sub-screen.
  OnGalleryWallpaperCategoryEvent(&window, 2);
  EXPECT_EQ(ends, 1);
  window.TearDown();
}

// Choosing a category hands over from one list to the other with the
// plain motions and fades the still in; a still that is opening already
// is not started again.
TEST(GalleryWallpaperScreenTest, ChoosingACategoryLeavesAnOpeningStillAsItIs) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.SetForceGroup(1, 0);
  world.Add(5, 0, 1);
  CGalleryWallpaperWin window;
  window.LinkChildren();
  // Gives the still a slide of its own, so the check below shows that the handler picks the fade
  // and does not fall back on this value.
  window.still.slideKind = kGallerySlideSide;

  OnGalleryWallpaperCategoryEvent(&window, 1);
  EXPECT_EQ(window.categoryList.showPart.kind, kGalleryListHiddenKind);
  EXPECT_EQ(window.wallpaperList.showPart.kind, kGalleryListShownKind);
  EXPECT_EQ(window.still.state, kWindowOpening);
  // The motion holds the slide kind doubled, which is why the constant is multiplied by two here
  // and in the call that opens the still by hand.
  EXPECT_EQ(window.still.motion, 2 * kGallerySlideFade) << "not the still's own slide";
  EXPECT_EQ(window.still.counter, 0);

  OnGalleryWallpaperListEvent(&window, 2);  // back to the categories
  OpenPartWindow(&window.still, 2 * kGallerySlideFade, false);
  // A marker. A restarted opening would begin at counter 0, as the first one did, so a 5
  // afterwards proves that the running one was left alone.
  window.still.counter = 5;
  OnGalleryWallpaperCategoryEvent(&window, 1);
  EXPECT_EQ(window.still.state, kWindowOpening);
  EXPECT_EQ(window.still.counter, 5) << "the opening goes on";
  window.TearDown();
}

// Deciding with no wallpaper under the cursor (here tab 0 lists no
// category at all, so the wallpaper list stays empty) leaves the still
// without a record and keeps the picture it had.
TEST(GalleryWallpaperScreenTest, NoWallpaperUnderTheCursorLeavesTheStillPicture) {
  GalleryWorld gallery;
  WallpaperWorld world;
  CGalleryWallpaperWin window;
  window.LinkChildren();
  // The other category exists even in an empty world, but not on tab 0, so the cursor has no item
  // and reports -1.
  ASSERT_EQ(static_cast<int32_t>(window.categoryList.GetCurrentItem()), -1) << "no officer has a wallpaper";
  // Both members get a value first, so that the one being cleared and the other being kept can be
  // seen apart.
  window.still.wallpaper = GetWallpaperRecord(GetWallpaperTable(), 3);
  window.still.pictureId = 4321;

  OnGalleryWallpaperCategoryEvent(&window, 1);
  EXPECT_EQ(window.screenState, kGalleryWallpaperStateList);
  EXPECT_EQ(static_cast<int32_t>(window.wallpaperList.GetCurrentItem()), -1);
  EXPECT_EQ(window.still.wallpaper, nullptr);
  EXPECT_EQ(window.still.pictureId, 4321);
  window.TearDown();
}

// Cancelling the categories ends the sub-screen through its owner's
// callback when one is set; without one nothing is called, and the
// screen state is 0 either way. Other events change nothing.
TEST(GalleryWallpaperScreenTest, CancellingTheCategoriesCallsOnlyAnInstalledOwner) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.Add(5, 0, 1);
  CGalleryWallpaperWin window;
  // A leftover place from an earlier visit. The category table is shared and outlives the window,
  // so set-up has to reset it.
  GetGalleryWallpaperCategories().current = 7;
  window.LinkChildren();
  EXPECT_EQ(GetGalleryWallpaperCategories().current, 0) << "set-up forgets the last category";

  for (const bool owned : {false, true}) {
    int32_t ends = 0;
    if (owned) {
      SetWindowCallback(&window, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
    } else {
      ClearWindowCallback(&window);
    }
    // Set by hand to a state other than the categories; otherwise the reset on cancel could not be
    // seen.
    window.screenState = kGalleryWallpaperStateList;
    // An event that is neither decide nor cancel must leave the state as it is.
    OnGalleryWallpaperCategoryEvent(&window, 3);
    EXPECT_EQ(window.screenState, kGalleryWallpaperStateList) << "event 3 is not the list's";
    OnGalleryWallpaperCategoryEvent(&window, 2);
    EXPECT_EQ(window.screenState, kGalleryWallpaperStateCategories);
    // The category list is sent off in both rounds; only the call to the owner depends on the
    // callback.
    EXPECT_EQ(window.categoryList.showPart.kind, kGalleryListHiddenKind);
    EXPECT_EQ(ends, owned ? 1 : 0);
  }
  window.TearDown();
}

// The least a running frame needs: it does nothing and is never done. It exists because questions
// are opened on the current frame, so their answers cannot be tested without one.
class QuestionScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// Only the first answer (2) of the select-all and deselect-all questions
// changes the selection; the answer is taken so it is not seen twice.
TEST(GalleryWallpaperSelectionTest, TheQuestionsChangeTheSelectionOnlyOnTheFirstAnswer) {
  GalleryWorld gallery;
  WallpaperWorld world;
  world.Add(3, 0, 1);
  world.Unlock(3);
  QuestionScreen screen;
  // Makes the screen current, so OpenFrameMessage and the answer handlers both find its message
  // window.
  gallery.Run(&screen);
  CGalleryWallpaperWin window;
  struct Case {
    bool selectAll;
    int32_t answer;
    bool selectedAfter;
  };
  // The rows depend on their order, since the selection carries over. Answers 3 and 4 leave it
  // off, 2 turns it on, then 3 and 4 must leave it on until the last row clears it.
  const Case cases[] = {{true, 3, false}, {true, 4, false}, {true, 2, true},
                        {false, 3, true}, {false, 4, true}, {false, 2, false}};
  for (const Case& c : cases) {
    OpenFrameMessage("?", 1, 0, nullptr);
    // Writes the answer directly, in place of a player pressing a button.
    screen.CurrentMessageWindow().result = c.answer;
    if (c.selectAll) {
      OnGallerySelectAllAnswer(&window);
    } else {
      OnGalleryDeselectAllAnswer(&window);
    }
    EXPECT_EQ(IsGalleryWallpaperSelected(3), c.selectedAfter) << c.selectAll << " / " << c.answer;
    // The handler resets the result to 0. Left at 2, it could be taken as the answer to the next
    // question.
    EXPECT_EQ(GetCurFrameMessageResult(), 0);
  }
  // The screen is declared after the world and so is destroyed before it. Detaching it first keeps
  // the world from holding a frame that is gone.
  gallery.Run(nullptr);
}

// -------------------------------------------------------------- pictures ---

TEST(GalleryWallpaperPictureTest, StillsAndFullScreenPicturesByRange) {
  struct Case {
    int32_t wallpaper, still, picture;
  };
  // Both sides of each range border are listed. Ids 162 to 498 have a block of their own, 37922 +
  // (w - 162) for stills, so 498 gives 38258. Ids 499 to 512 carry on where 161 stopped: 28278 is
  // followed by 28279. From 513 a third block begins at 48872. Ids outside 0 to 999 fall back to
  // wallpaper 0's pictures.
  const Case cases[] = {{0, 28117, 28295},   {161, 28278, 28456}, {162, 37922, 37585}, {498, 38258, 37921},
                        {499, 28279, 28457}, {512, 28292, 28470}, {513, 48872, 48382}, {999, 49358, 48868},
                        {1000, 28117, 28295}, {-1, 28117, 28295}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetGalleryWallpaperStillId(c.wallpaper), c.still) << c.wallpaper;
    EXPECT_EQ(GetGalleryWallpaperPicture(c.wallpaper), c.picture) << c.wallpaper;
  }
}

TEST(GalleryWallpaperPictureTest, TheFadeStartsAtZeroAndHoldsAtFull) {
  EXPECT_EQ(GalleryWallpaperFadeAlpha(0), 0);
  uint8_t last = 0;
  // Strictly rising, so no tick may repeat or lower the value before.
  for (int32_t t = 1; t <= kGalleryWallpaperFadeTicks; ++t) {
    const uint8_t alpha = GalleryWallpaperFadeAlpha(t);
    EXPECT_GT(alpha, last) << t;
    last = alpha;
  }
  // An even fade over 12 ticks would give about 21 at the first one, so this rules out a straight
  // line.
  EXPECT_LT(GalleryWallpaperFadeAlpha(1), 10) << "slowly at first";
  EXPECT_EQ(GalleryWallpaperFadeAlpha(12), 255);
  // Ticks past the end stay at 255. Eight bits would wrap round to a dark value if the curve
  // simply went on.
  EXPECT_EQ(GalleryWallpaperFadeAlpha(40), 255);
}

// A title row is outside data: only a format of one number is given one.
TEST(GalleryWallpaperPictureTest, OnlyAOneNumberFormatIsFormatted) {
  struct Case {
    const char* format;
    bool formatted;
  };
  // One number is passed, so a format may use at most one. The text form would read it as a
  // pointer, two numbers or a star width would need a second argument, and %n would write to
  // memory. Text without a number is accepted, as is a doubled percent sign, which takes no
  // argument.
  const Case cases[] = {{"No.%d", true},   {"%03w", true},  {"100%%", true}, {"plain", true}, {"%s", false},
                        {"%d %d", false},  {"%*d", false},  {"%n", false},   {"%p", false},   {"%", false},
                        {nullptr, false}};
  // The message also needs the null check, because streaming a null string is undefined.
  for (const Case& c : cases) EXPECT_EQ(IsGalleryNumberFormat(c.format), c.formatted) << (c.format ? c.format : "null");
}

// ---------------------------------------------------------------- movies ---

TEST(GalleryMovieTest, OnlyMoviesTwoToFiveAreListedAndLockedOnesShowTheLockedStill) {
  GalleryWorld gallery;
  WallpaperWorld world;
  // Runs one step below 0 and well past the last listed movie, so the filter is also asked about
  // ids that may have no movie.
  for (int32_t movie = -1; movie <= 10; ++movie) {
    EXPECT_EQ(UiFilteringFunc::MovieAppreciate::IsOwn(movie, 0), movie >= 2 && movie <= 5) << movie;
  }
  SetProgressFlag(WallpaperWorld::Live(), PROGRESS_SET_MOVIE, 3, true);
  EXPECT_EQ(GetGalleryMovieStill(3), 28069);
  // Locked movies and ids out of range share one still, so a caller needs no range check of its
  // own.
  EXPECT_EQ(GetGalleryMovieStill(2), kGalleryMovieLockedStill);
  EXPECT_EQ(GetGalleryMovieStill(10), kGalleryMovieLockedStill);
  EXPECT_EQ(GetGalleryMovieStill(-1), kGalleryMovieLockedStill);

  CUiGalleryLineMovie line;
  // The line works out its lock from the item on each update. The same line goes from locked to
  // open here, so an old state would show.
  line.item = static_cast<MOVIE_ID>(2);
  line.Update();
  EXPECT_TRUE(line.disabled);
  line.item = static_cast<MOVIE_ID>(3);
  line.Update();
  EXPECT_FALSE(line.disabled);
}

TEST(GalleryMovieTest, OpeningLocksTheLockedMoviesAndClearsAPlayedRequest) {
  GalleryWorld gallery;
  WallpaperWorld world;
  SetProgressFlag(WallpaperWorld::Live(), PROGRESS_SET_MOVIE, 4, true);
  GalleryRequest* request = CreateGalleryRequest();
  ASSERT_NE(request, nullptr);
  request->movieId = 4;
  // Leaves a request as if movie 4 had just been played and the gallery opened again.
  PostGalleryRequest(request, kGalleryRequestMovie);

  CGalleryMovieWin window;
  window.LinkChildren();
  // Opening follows the linking, which fills the list. The pending request is dropped here and its
  // movie id set to -1.
  window.Open(true);
  EXPECT_FALSE(IsGalleryRequestPending()) << "a played movie is not played again";
  EXPECT_EQ(request->movieId, -1);
  const CUiListBase* data = window.list.Data();
  ASSERT_EQ(data->count, 4);
  EXPECT_EQ(data->sequence[0], 2);
  EXPECT_EQ(data->sequence[3], 5);
  // The cursor starts on the first listed movie, 2, which was not unlocked; moving to 4 lifts the
  // refusal. The answer follows the cursor and is not fixed at opening.
  EXPECT_TRUE(window.list.IsDecideRefused()) << "movie 2 is locked";
  UiListBase::SelectId(window.list.Data(), 4);
  EXPECT_FALSE(window.list.IsDecideRefused());
  window.TearDown();
}

TEST(GalleryMovieTest, DecidingOnAMovieLeavesAMovieRequestAndEndsTheSubScreen) {
  GalleryWorld gallery;
  WallpaperWorld world;
  ASSERT_NE(CreateGalleryRequest(), nullptr);
  CGalleryMovieWin window;
  int32_t ends = 0;
  SetWindowCallback(&window, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
  window.LinkChildren();
  UiListBase::SelectId(window.list.Data(), 5);

  // Movie 5 is locked in this world and the event still posts it. The lock is applied by the list,
  // which refuses the decide, and not by this handler.
  OnGalleryMovieListEvent(&window, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(GetPendingGalleryRequestKind(), kGalleryRequestMovie);
  // The kind says that a movie is wanted and the id says which one; whoever takes the request
  // needs both.
  EXPECT_EQ(GetGalleryRequest()->movieId, 5);

  // Cancel reports the end as well, so the owner tells the two apart by the pending request and
  // not by the callback.
  OnGalleryMovieListEvent(&window, 2);
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(IsGalleryRequestPending()) << "cancel clears the request";
  OnGalleryMovieListEvent(&window, 13);
  EXPECT_EQ(ends, 2);
  window.TearDown();
}

// ---------------------------------------------------------------- stills ---

class GalleryStillTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test reaches Slot without a table.
  void SetUp() override { ASSERT_TRUE(CreateTextureSlotTableObject()); }
  void TearDown() override { FreeTextureSlotTableObject(); }
  // Refers into the table itself, so it is looked up anew on each use and is valid only between
  // SetUp and TearDown.
  static TextureSlot& Slot() { return GetTextureSlotTable()->slots[kGalleryStillSlot]; }

  GalleryWorld gallery_;
};

TEST_F(GalleryStillTest, AnIdOutsideTheArchiveAsksForNothingAndANewIdIsAskedAtOnce) {
  CGalleryStillWin still;
  // A new still has no picture id yet, so the slot keeps its -1.
  still.UpdateContents();
  EXPECT_EQ(Slot().resourceId, -1);
  still.pictureId = 28070;
  still.UpdateContents();
  EXPECT_EQ(Slot().resourceId, 28070);
  // Set by hand, as a finished load would do. A new request puts it back to 0, so a 1 that
  // survives shows that none was made.
  Slot().ready = 1;
  still.UpdateContents();
  EXPECT_EQ(Slot().ready, 1) << "the held id is not asked again";

  // The limit is itself the first id outside, so it must be refused just like -1.
  for (int32_t id : {-1, kGalleryStillIdLimit}) {
    still.pictureId = id;
    still.UpdateContents();
    EXPECT_EQ(Slot().resourceId, 28070);
    EXPECT_EQ(Slot().ready, 1) << "the previous picture stays";
  }
  still.pictureId = 28071;
  still.UpdateContents();
  EXPECT_EQ(Slot().resourceId, 28071);
  // The slot is not ready until the new picture has loaded, which keeps the old texture from being
  // shown under the new id.
  EXPECT_EQ(Slot().ready, 0);
}

TEST_F(GalleryStillTest, ThePictureShowsOnlyOnceTheSlotIsReady) {
  CGalleryStillWin still;
  still.pictureId = 28070;
  still.UpdateContents();
  // The slot has been asked but holds nothing yet, so the picture must stay hidden.
  still.Prepare();
  EXPECT_NE(still.picture.header & kPrimHidden, 0u);
  Slot().ready = 1;
  still.Prepare();
  EXPECT_EQ(still.picture.header & kPrimHidden, 0u);
  // The corners are absolute screen positions: from x 672 with a width of 456, the right edge lies
  // at 1128.
  EXPECT_EQ(still.picture.x0, 672.0f);
  EXPECT_EQ(still.picture.y1, 473.0f);
  EXPECT_EQ(still.picture.x1 - still.picture.x0, 456.0f);
}

// A slot that cannot load (no texture in it) must not hold the sub-screen's
// end for ever.
TEST_F(GalleryStillTest, TheWaitReturnsWhenTheSlotCannotSettle) {
  CGalleryStillWin still;
  still.pictureId = 28070;
  WaitGalleryStillPicture(&still);  // slot 14 has no texture and asks for nothing
  // The slot now wants a different picture from the still's. Waiting for the still's id alone
  // would never finish.
  SetResourceSlot(kGalleryStillSlot, 28075);
  WaitGalleryStillPicture(&still);  // the slot asks for another id it cannot load
  // Shows that the wait gave up and did not return because of a finished load.
  EXPECT_FALSE(IsResourceSlotReady(kGalleryStillSlot));
  // With no picture, or no still at all, there is nothing to wait for. These calls pass simply by
  // returning.
  still.pictureId = -1;
  WaitGalleryStillPicture(&still);
  WaitGalleryStillPicture(nullptr);
}

TEST_F(GalleryStillTest, TheEventStillLineFollowsTheSceneFlag) {
  EXPECT_EQ(GalleryEventStillTextRow(0), 1737);
  EXPECT_EQ(GalleryEventStillTextRow(1), 1738);
  // The flag is a byte and is tested for being nonzero, so 255 picks the same row as 1.
  EXPECT_EQ(GalleryEventStillTextRow(255), 1738);
  CGalleryEventStillWin still;
  EXPECT_EQ(still.frameHeight, 326.0f);
  EXPECT_EQ(still.frameWidth, 496.0f);
}

TEST_F(GalleryStillTest, TheWallpaperStillDrawsNothingBeforeAWallpaperIsChosen) {
  WallpaperWorld world;
  world.Add(3, 0, 1);
  CGalleryWpStillWin still;
  // The picture id is set but the wallpaper is not, so what stops the drawing is the missing
  // record.
  still.pictureId = 28120;
  const int32_t before = Get2DDrawListCount();
  still.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), before);
  still.wallpaper = GetWallpaperRecord(GetWallpaperTable(), 3);
  // Works the id out from the record, 28117 + 3, which matches the value set above.
  GetGalleryWallpaperStill(&still);
  EXPECT_EQ(still.pictureId, 28120);
  still.DrawContents();
  // Two entries are queued once a wallpaper is set, although the slot has not loaded its picture.
  EXPECT_EQ(Get2DDrawListCount(), before + 2);
}

// ---------------------------------------------------------------- viewer ---

// Without a picture it can show (here: no archive, so no buffer), the
// viewer must still let the player back out.
TEST(GalleryWallpaperViewTest, AViewThatCannotShowItsPictureStillLetsCancelGoBack) {
  GalleryWorld gallery;
  CGalleryWpPlayWin viewer;
  int32_t ends = 0;
  SetWindowCallback(&viewer, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
  viewer.OnOpen();
  EXPECT_EQ(viewer.buffer, nullptr);
  // Wallpaper 1200 is out of range and falls back to the picture of wallpaper 0. The window opens
  // even though the read has failed, because it is the window that takes the input leading back.
  OpenGalleryWallpaperView(1200, &viewer);
  EXPECT_EQ(viewer.pictureId, kGalleryWallpaperPictureBase);
  EXPECT_EQ(viewer.read, GALLERY_WP_READ_FAILED);
  EXPECT_EQ(viewer.state, kWindowOpening);
  EXPECT_FALSE(HasBackReadRequest(0, &BackgroundFileLoadJob)) << "nothing is read into no buffer";

  PadStateBlock* pads = GetPadStateBlock();
  ASSERT_NE(pads, nullptr);
  // Gives the two actions one bit each, so the press of 0x2 below is a cancel and not a decide.
  SetButtonMasks(pads, 0x1, 0x2);
  pads->pads[0].pressed = 0x2;
  EXPECT_TRUE(viewer.Input());
  // The pad block is global, so a press left standing would reach whatever reads the input next.
  pads->pads[0].pressed = 0;
  EXPECT_EQ(ends, 1);

  // Closing puts the read state back to none, also after a failure, so the next opening does not
  // start out as failed.
  CloseGalleryWallpaperView(&viewer);
  EXPECT_EQ(viewer.read, GALLERY_WP_READ_NONE);
  EXPECT_EQ(viewer.state, kWindowClosing);
  EXPECT_EQ(viewer.texture, nullptr);
  EXPECT_EQ(viewer.loaded, 0);
}

}  // namespace

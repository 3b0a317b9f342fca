// The weapon gallery: which types and weapons its lists offer, the entry
// table behind the weapon list, how the model follows a resting cursor,
// the skill action and view toggle, the way back to the type list, and
// the layout rules of the detail and skill panels.

#include "game/modes/gallery/screens/gallery_weapon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/app/frame.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/modes/gallery/screens/gallery_weapon_panels.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/ui/list_data_base.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives the weapon gallery against small hand-made master tables, from the list filters through
// the screens to the panels. A fill turns one weapon type into the shared entry table, the list
// filters then look weapons up in that table by id, and the model window picks its current entry
// from it. Each filter test therefore fills before it asks. The screen tests run a whole gallery
// frame, move the list cursor and step the window by a number of ticks, then check focus, window
// states and the shown weapon. The panel tests draw from single entries.
constexpr int32_t kDisplayBit = 3;

// The master tables the weapon gallery reads, on the world's heap.
class WeaponTables {
 public:
  // Needs a live GalleryWorld, so a test declares its world first. The checks are EXPECT because
  // gtest's ASSERT macros return from the function, which a constructor does not allow.
  WeaponTables() {
    EXPECT_TRUE(AllocateWeaponTable());
    EXPECT_TRUE(AllocateWeaponTypeTable());
    EXPECT_TRUE(AllocateWeaponSkillTable());
  }
  // Releases in the reverse order of allocation. As the tables are declared after the world, they
  // are given back while its heap still exists.
  ~WeaponTables() {
    ReleaseWeaponSkillTable();
    ReleaseWeaponTypeTable();
    ReleaseWeaponTable();
  }
  // The destructor releases global tables, so a copy would release them a second time.
  WeaponTables(const WeaponTables&) = delete;
  WeaponTables& operator=(const WeaponTables&) = delete;

  // Weapon `id` loaded with `type`, shown in the gallery (display bit),
  // no marker and no skills.
  static WeaponRecord* Weapon(int32_t id, int16_t type) {
    WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), id);
    record->index = id;
    record->type = type;
    // With -1 here the display bit alone decides whether the weapon is listed; a test that wants a
    // marker sets another value, such as 0.
    record->unlock = -1;
    // 50 stands for an empty skill slot: the ids in use end at 49, which the skill panel still
    // shows as a row.
    for (int16_t& skill : record->skills) skill = 50;
    SetWeaponRecordFlag(record, kDisplayBit, true);
    return record;
  }
  static void Category(int32_t type, int8_t category) {
    GetWeaponTypeRecord(GetWeaponTypeTable(), type)->byteB = category;
  }
};

// ----------------------------------------------------------- the filters ---

TEST(GalleryWeaponFilterTest, TypesByTab) {
  // Tab 0 takes a type by its number alone, while the other tabs also go by the category. The
  // pairs 91/92 and 124/125 sit on the two borders: the last listed type and the last type in the
  // table. Type 95 has the same category as type 3 yet stays out of tab 3, so the number limit
  // comes before the category.
  GalleryWorld world;
  WeaponTables tables;
  WeaponTables::Category(3, 5);    // tab 3
  WeaponTables::Category(95, 5);   // never listed
  WeaponTables::Category(4, 9);    // above 8: no category
  struct Case {
    int32_t type, tab;
    bool listed;
  };
  const Case cases[] = {
      {0, 0, true},    {91, 0, true},  {92, 0, false}, {124, 0, false}, {-1, 0, false}, {125, 0, false},
      {3, 3, true},    {3, 1, false},  {95, 3, false}, {4, 5, false},   {4, -3, false}, {0, 4, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::WeaponTypeAppreciate::IsMatchCategory(c.type, c.tab), c.listed)
        << "type " << c.type << " tab " << c.tab;
  }
}

TEST(GalleryWeaponFilterTest, WeaponsOfTheFilledTypeThatTheGalleryShows) {
  GalleryWorld world;
  WeaponTables tables;
  WeaponTables::Weapon(10, 2);
  // Still enters the table, since a fill goes by type; it is the list filter that drops it. That
  // is why the count below is 3 while only weapons 10 and 12 are listed.
  WeaponRecord* hidden = WeaponTables::Weapon(11, 2);
  SetWeaponRecordFlag(hidden, kDisplayBit, false);  // and marker 0xFF: not listed
  WeaponRecord* marked = WeaponTables::Weapon(12, 2);
  SetWeaponRecordFlag(marked, kDisplayBit, false);
  marked->unlock = 0;  // a marker lists it
  WeaponTables::Weapon(13, 3);  // another type
  // Its type matches the -1 passed to a later fill, so that fill would pick it up if the type's
  // range went unchecked.
  WeaponTables::Weapon(14, -1);
  auto window = std::make_unique<CGalleryWeaponModelWin>();

  FillGalleryWeaponEntries(window.get(), 2);
  EXPECT_EQ(GetGalleryWeaponEntryTable()->count, 3);
  // Entries follow the weapon ids: 10 is entry 0, the hidden 11 is entry 1 and 12 is entry 2.
  EXPECT_EQ(window->entryIndex[12], 2);
  EXPECT_EQ(window->EntryOfItem(12)->record, marked);
  EXPECT_EQ(window->EntryOfItem(13), nullptr) << "index 0 of an unlisted weapon is not entry 0";
  struct Case {
    int32_t id, parameter;
    bool listed;
  };
  // The parameter is compared with the entry's flag. The flags are still 0 after a fill, so weapon
  // 10 passes for 0 and fails for 1 and 2.
  const Case cases[] = {{10, 0, true},  {11, 0, false}, {12, 0, true},  {13, 0, false},
                        {10, 1, false}, {10, 2, false}, {4944, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(c.id, c.parameter), c.listed)
        << "weapon " << c.id << " parameter " << c.parameter;
  }
  // The filter reads the shared table at the time of the call, so a flag changed after the fill
  // counts at once.
  GetGalleryWeaponEntryTable()->entries[0].flag = 1;
  EXPECT_TRUE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(10, 1));

  // A type outside 0..124 (an empty type list's cursor) fills nothing, not
  // the weapons whose damaged type word happens to match.
  FillGalleryWeaponEntries(window.get(), -1);
  EXPECT_EQ(GetGalleryWeaponEntryTable()->count, 0);
  EXPECT_FALSE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(14, 0));
  FillGalleryWeaponEntries(window.get(), 3);
  EXPECT_EQ(GetGalleryWeaponEntryTable()->count, 1);
  EXPECT_FALSE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(10, 0)) << "the refill replaced the type";
}

TEST(GalleryWeaponFilterTest, UnlockedWeaponsOfTheTypeFollowInASecondRun) {
  GalleryWorld world;
  WeaponTables tables;
  // The unlock flags set below live in this record, so it has to exist before its pointer is
  // fetched.
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  WeaponTables::Weapon(10, 2);
  WeaponTables::Weapon(20, 2);
  WeaponTables::Weapon(30, 3);  // another type
  WeaponTables::Weapon(4931, 2);
  WeaponTables::Weapon(4940, 2);  // past the unlock run
  // Weapon 30 is unlocked but of another type, and 4940 is of the type but past the unlock run.
  // Each lacks one of the two conditions for a second entry when type 2 is filled.
  for (int32_t id : {20, 30, 4931, 4940}) SetWeaponFlag(id, player, true);
  auto window = std::make_unique<CGalleryWeaponModelWin>();

  FillGalleryWeaponEntries(window.get(), 2);
  GalleryWeaponEntryTable* table = GetGalleryWeaponEntryTable();
  ASSERT_EQ(table->count, 6) << "four of the type, then the two unlocked ones below 4,932";
  // The first run holds every weapon of type 2 by id, locked or not. The second repeats 20 and
  // 4931 as entries 4 and 5.
  const int32_t order[] = {10, 20, 4931, 4940, 20, 4931};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(table->entries[i].record->index, order[i]) << "entry " << i;
  EXPECT_EQ(table->entries[4].flag, 0);
  EXPECT_EQ(window->entryIndex[20], 1);
  EXPECT_EQ(window->unlockedEntryIndex[20], 4);
  EXPECT_EQ(window->unlockedEntryIndex[4931], 5);
  // In this array 0 can only mean "no entry": a weapon of the second run comes after at least its
  // own entry in the first. In entryIndex, 0 is also the place of the first weapon, so a lookup
  // there has to compare the record too.
  EXPECT_EQ(window->unlockedEntryIndex[10], 0) << "not unlocked";
  EXPECT_EQ(window->unlockedEntryIndex[30], 0) << "another type";
  // The list still finds each weapon's first entry.
  EXPECT_EQ(window->EntryOfItem(20), &table->entries[1]);

  // A later type starts from an empty table: nothing of type 2 stays.
  FillGalleryWeaponEntries(window.get(), 3);
  // Weapon 30 alone, once in each run: entry 0 as a weapon of the type and entry 1 as an unlocked
  // one.
  EXPECT_EQ(table->count, 2);
  EXPECT_EQ(window->unlockedEntryIndex[20], 0);
  EXPECT_EQ(window->unlockedEntryIndex[30], 1);
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

// The unlocked run starts over from the low ids after the run of every
// weapon: a lookup that took the whole table for one sorted run lost the
// last weapons of the type as soon as a few were unlocked.
TEST(GalleryWeaponFilterTest, EveryWeaponOfTheTypeStaysListedAfterTheUnlockedRun) {
  GalleryWorld world;
  WeaponTables tables;
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Weapons 1 to 8 become entries 0 to 7 and the unlocked 1, 2 and 3 follow as entries 8 to 10,
  // which makes 11. The ids thus fall from 8 back to 1 in the middle of the table, so a binary
  // search over all of it could miss weapons that are there.
  for (int32_t id = 1; id <= 8; ++id) WeaponTables::Weapon(id, 2);
  for (int32_t id : {1, 2, 3}) SetWeaponFlag(id, player, true);
  auto window = std::make_unique<CGalleryWeaponModelWin>();

  FillGalleryWeaponEntries(window.get(), 2);
  GalleryWeaponEntryTable* table = GetGalleryWeaponEntryTable();
  ASSERT_EQ(table->count, 11);
  for (int32_t id = 1; id <= 8; ++id) {
    EXPECT_TRUE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(id, 0)) << "weapon " << id;
  }
  EXPECT_FALSE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(9, 0));
  // A flag set only on the unlocked copy is found there.
  table->entries[9].flag = 1;  // the second entry of weapon 2
  EXPECT_TRUE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(2, 1));
  // Both entries of weapon 1, 0 and 8, still have flag 0. Weapon 8 has just one entry, so the flag
  // on weapon 2's copy must not leak to either of them.
  EXPECT_FALSE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(1, 1));
  EXPECT_FALSE(UiFilteringFunc::WeaponAppreciate::IsMatchCategory(8, 1));
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

// The model number decides, whatever the type: no model (-1 or past the
// last record) is never listed, in either run.
TEST(GalleryWeaponFilterTest, AWeaponWithoutAModelIsNeverListed) {
  GalleryWorld world;
  WeaponTables tables;
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  struct Case {
    int32_t record, model;
    bool listed;
  };
  const Case cases[] = {{15, -1, false}, {16, kGalleryWeaponRecords, false}, {17, INT32_MIN, false}, {18, 18, true}};
  for (const Case& c : cases) {
    // Only the model number inside the record changes; the record keeps its slot, type and display
    // bit. All four weapons are also unlocked, so each could appear in both runs if its model
    // number allowed it.
    WeaponTables::Weapon(c.record, 2)->index = c.model;
    SetWeaponFlag(c.record, player, true);
  }
  auto window = std::make_unique<CGalleryWeaponModelWin>();

  FillGalleryWeaponEntries(window.get(), 2);
  GalleryWeaponEntryTable* table = GetGalleryWeaponEntryTable();
  ASSERT_EQ(table->count, 2) << "weapon 18, once in each run";
  EXPECT_EQ(table->entries[0].record->index, 18);
  EXPECT_EQ(table->entries[1].record->index, 18);
  for (const Case& c : cases) {
    if (c.listed) continue;
    // Skipped records must leave both index arrays at 0, their value for a weapon without an
    // entry.
    EXPECT_EQ(window->entryIndex[c.record], 0) << "record " << c.record;
    EXPECT_EQ(window->unlockedEntryIndex[c.record], 0) << "record " << c.record;
  }
  EXPECT_EQ(window->unlockedEntryIndex[18], 1);
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

TEST(GalleryWeaponFilterTest, TabTextsAndTheTypeNameOutsideTheTable) {
  // Six rows with a gap after the first, so a row cannot be worked out as 171 plus the tab: tab 1
  // is row 174. The tabs just outside the range, 6 and -1, give -1.
  const int32_t rows[] = {171, 174, 175, 176, 177, 178};
  for (int32_t tab = 0; tab < kGalleryWeaponTabs; ++tab) EXPECT_EQ(GetGalleryWeaponTabTextRow(tab), rows[tab]);
  EXPECT_EQ(GetGalleryWeaponTabTextRow(6), -1);
  EXPECT_EQ(GetGalleryWeaponTabTextRow(-1), -1);
  // No world or weapon tables are set up in this test, so a type outside the table has to be
  // answered without reading a record.
  EXPECT_STREQ(GetGalleryWeaponTypeName(125), "");
  EXPECT_STREQ(GetGalleryWeaponTypeName(-1), "");
}

// The headers read their texts from the loaded tables.
class GalleryWeaponHeaderTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // The fifth table gets 200 rows because the title is read from row 179; the other tables only
    // have to exist. The base class must be set up before anything is loaded.
    LoadNumberedTextTables({4, 4, 4, 4, 200, 4, 4, 4, 4});
  }
};

TEST_F(GalleryWeaponHeaderTest, TheTypeListIsTitled) {
  CUiGalleryWeaponTypeIndex index;
  index.SetUp();
  DrawListIndex(&index);
  ASSERT_NE(index.entryStore[1].text, nullptr);
  EXPECT_STREQ(index.entryStore[1].text, "S179");
  EXPECT_FALSE(index.entryStore[1].framed);
}

// ------------------------------------------------------------ the screens ---

class GalleryWeaponScreenTest : public ::testing::Test {
 protected:
  // The frame is entered before the weapons are written, which works because the entry table is
  // filled only when a type is opened. Type 0 gets weapons 10, 11 and 12, of which only 10 has a
  // skill. Weapon 20 belongs to type 7 and must stay out of type 0's list.
  void SetUp() override {
    frame_ = std::make_unique<CGalleryFrame>();
    world_.Run(frame_.get());
    frame_->OnEnter();
    WeaponRecord* skilled = WeaponTables::Weapon(10, 0);
    skilled->skills[0] = 4;
    WeaponTables::Weapon(11, 0);
    WeaponTables::Weapon(12, 0);
    WeaponTables::Weapon(20, 7);
    ASSERT_NE(GetModelDispMgr(), nullptr);
  }
  // Leaves the frame while it, the tables and the world are all still alive; the members are
  // destroyed after this.
  void TearDown() override { frame_->OnLeave(); }

  CGalleryWeaponWin& weapons() { return frame_->mainWin.weaponWin; }
  CGalleryWeaponModelWin& model() { return frame_->mainWin.weaponWin.modelWin; }
  // The weapon list opened on `type` and at rest.
  void OpenWeapons(int32_t type) {
    FillGalleryWeaponEntries(&model(), type);
    model().Open(false);
    // Jumps straight to the open state instead of stepping through the opening one.
    model().state = kWindowOpen;
  }
  // Moves the list's cursor only. The window takes notice in its next StepInput, so the tests step
  // once before they look at the panel or the guides.
  void PointAt(int32_t weapon) { UiListBase::SelectId(model().weaponList.Data(), weapon); }

  // The order matters: the tables are allocated on the world's heap, and members are destroyed
  // from the last to the first, so the frame goes before the tables and the tables before the
  // world.
  GalleryWorld world_;
  WeaponTables tables_;
  std::unique_ptr<CGalleryFrame> frame_;
};

// Both lists are already linked into the main window's chain once the frame is entered, before
// either has been opened.
TEST_F(GalleryWeaponScreenTest, TheFrameOffersTheWeaponScreenAsItemFour) {
  EXPECT_EQ(frame_->mainWin.SubScreen(kGalleryItemWeapons), &weapons());
  EXPECT_TRUE(IsInChain(&frame_->mainWin, &weapons().typeList));
  EXPECT_TRUE(IsInChain(&frame_->mainWin, &model().weaponList));
  EXPECT_EQ(model().callback, &OnGalleryWeaponModelEnd);
}

TEST_F(GalleryWeaponScreenTest, DecidingATypeOpensItsWeaponsAndCancelGoesBack) {
  frame_->mainWin.current = &weapons();
  OpenGalleryChild(&weapons());
  ASSERT_EQ(static_cast<int32_t>(weapons().typeList.GetCurrentItem()), 0);
  // Event 1 decides the type under the cursor, here type 0 with three weapons. The first of them
  // becomes current and its model is shown at once, without the rest that a moved cursor has to
  // wait for.
  OnGalleryWeaponTypeEvent(&weapons(), 1);
  EXPECT_EQ(weapons().typeList.showPart.kind, kGalleryListHiddenKind);
  EXPECT_EQ(GetGalleryWeaponType(), 0);
  EXPECT_EQ(GetGalleryWeaponEntryTable()->count, 3);
  EXPECT_EQ(model().state, kWindowOpening);
  EXPECT_EQ(frame_->focusWindow, &model());
  EXPECT_EQ(GetGalleryWeaponId(model().current), 10);
  EXPECT_EQ(GetShownGalleryWeapon(), 10);
  EXPECT_EQ(GetModelDispMgr()->weaponId, 10);
  EXPECT_TRUE(IsInChain(&frame_->mainWin, &model().loading));
  EXPECT_EQ(model().loading.state, kWindowOpening) << "the wait cursor comes with the list";

  // Goes through the handler and target stored in the list, so the wiring between list and window
  // is checked along with the cancel itself.
  model().weaponList.eventHandler(model().weaponList.eventTarget, 2);  // the list's cancel
  EXPECT_EQ(model().state, kWindowClosing);
  EXPECT_EQ(model().loading.state, kWindowClosing);
  EXPECT_EQ(GetModelDispMgr()->active, 0) << "the model is hidden with the list";
  EXPECT_EQ(frame_->focusWindow, &weapons());
  EXPECT_EQ(weapons().typeList.showPart.kind, kGalleryListShownKind);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryWeaponTypeMessage) << "the type list's guides are back";

  // The same event code 2 on the type list goes one level further up: this screen closes and the
  // main window gets the focus.
  OnGalleryWeaponTypeEvent(&weapons(), 2);
  EXPECT_EQ(weapons().state, kWindowClosing);
  EXPECT_EQ(frame_->focusWindow, &frame_->mainWin);
}

TEST_F(GalleryWeaponScreenTest, TheModelFollowsOnlyACursorThatRests) {
  OpenWeapons(0);
  ASSERT_EQ(GetShownGalleryWeapon(), 10);
  // Moving every tick: the panel follows at once, the model stays.
  for (int32_t step = 0; step < 40; ++step) {
    // The weapon changes on every step, so the rest count starts over each time and never builds
    // up. The last step, 39, is odd and leaves the cursor on weapon 12.
    const int32_t weapon = step % 2 == 0 ? 11 : 12;
    PointAt(weapon);
    model().StepInput(0, 1);
    EXPECT_EQ(GetGalleryWeaponId(model().detailWin.entry), weapon);
  }
  EXPECT_EQ(GetShownGalleryWeapon(), 10);
  // At 30 frames per second a step is two ticks: 16 ticks come in 8 steps.
  for (int32_t step = 0; step < 7; ++step) model().StepInput(0, 2);
  EXPECT_EQ(GetShownGalleryWeapon(), 10) << "14 ticks of rest";
  // The count goes from 14 to 16 without being 15, so the limit has to be tested as "at least",
  // not "equal". Once the model has loaded, the count is back at 0.
  model().StepInput(0, 2);
  EXPECT_EQ(GetShownGalleryWeapon(), 12) << "the weapon the cursor rests on";
  EXPECT_EQ(model().restCounter, 0);
}

TEST_F(GalleryWeaponScreenTest, TheModelLoadsOnTheFifteenthTickOfRest) {
  OpenWeapons(0);
  PointAt(11);
  model().StepInput(0, 1);  // the cursor arrives: the count starts
  // The step on which the cursor arrives does not count as rest. The 14 ticks after it still leave
  // weapon 10 on show, and the one after those loads weapon 11.
  for (int32_t tick = 0; tick < 14; ++tick) model().StepInput(0, 1);
  EXPECT_EQ(GetShownGalleryWeapon(), 10);
  model().StepInput(0, 1);
  EXPECT_EQ(GetShownGalleryWeapon(), 11);
}

// A weapon shown again refreshes nothing: neither the viewer's model nor
// the weapon viewer's entries; a new one refreshes each once and becomes
// the display's weapon, and -1 shows none.
TEST_F(GalleryWeaponScreenTest, OnlyANewWeaponRefreshesTheViewer) {
  // Static because the service hooks take lambdas without captures, which can reach static locals
  // but no others.
  static int32_t modelRefreshes = 0;
  static int32_t weaponRefreshes = 0;
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->refreshViewerModel = [](CModelDispMgr*) { ++modelRefreshes; };
  mode->refreshWeaponViewer = [](CModelDispMgr*) { ++weaponRefreshes; };
  OpenWeapons(0);
  CModelDispMgr* display = GetModelDispMgr();
  // Opening the list has already shown weapon 10, so the counts start from zero only after that.
  modelRefreshes = weaponRefreshes = 0;
  ShowGalleryWeaponModel(display, GetShownGalleryWeapon());
  EXPECT_EQ(modelRefreshes + weaponRefreshes, 0) << "the weapon on show";
  ShowGalleryWeaponModel(display, 12);
  EXPECT_EQ(modelRefreshes, 1);
  EXPECT_EQ(weaponRefreshes, 1);
  EXPECT_EQ(display->weaponId, 12);
  ShowGalleryWeaponModel(display, 12);
  // Still the one refresh of each kind from the first call with weapon 12; the repeat added none.
  EXPECT_EQ(modelRefreshes + weaponRefreshes, 2);
  ShowGalleryWeaponModel(display, -1);
  EXPECT_EQ(display->weaponId, -1);
  EXPECT_EQ(GetShownGalleryWeapon(), -1);
}

// The viewer's camera, a kind-12 gallery module turned away from its
// defaults, goes back to them only when a new weapon is shown.
TEST_F(GalleryWeaponScreenTest, OnlyANewWeaponPutsTheCameraBack) {
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  CView view;
  CreateViewModule(0, slots, 12, &view);
  auto* camera = dynamic_cast<CViewModuleGallery*>(slots->active[0]);
  ASSERT_NE(camera, nullptr);
  // The defaults are given in degrees, while the camera's own yaw and pitch are in radians, as the
  // expected values below show.
  camera->next.yawDegrees = 45.0f;
  camera->next.pitchDegrees = -20.0f;
  // Gives every value that a reset restores a setting unlike its default, so a reset that happens
  // or fails to happen can be seen in each of them.
  const auto turnAway = [camera] {
    camera->yaw = 2.0f;
    camera->pitch = 0.5f;
    camera->distance = 1300.0f;
    camera->fixedDistance = 1;
  };
  OpenWeapons(0);
  CModelDispMgr* display = GetModelDispMgr();
  // Opening the list showed weapon 10, so 11 counts as new and resets the camera here. It is
  // turned away only afterwards, so the second call with 11 tests the repeat alone.
  ShowGalleryWeaponModel(display, 11);
  turnAway();
  ShowGalleryWeaponModel(display, 11);
  EXPECT_EQ(camera->yaw, 2.0f) << "the same weapon keeps the camera where it is";
  EXPECT_EQ(camera->distance, 1300.0f);
  EXPECT_EQ(camera->fixedDistance, 1);
  ShowGalleryWeaponModel(display, 12);
  // The factor is pi / 180: 45 degrees become about 0.785 radians and -20 degrees about -0.349.
  EXPECT_NEAR(camera->yaw, 45.0f * 0.017453292f, 1e-5f);
  EXPECT_NEAR(camera->pitch, -20.0f * 0.017453292f, 1e-5f);
  // The model display sets the default distance for the weapon's view.
  EXPECT_EQ(camera->distance, camera->current.defaultDistance);
  // Guards the check before it: were the default distance itself 1300, that check would pass
  // without any reset.
  EXPECT_NE(camera->distance, 1300.0f);
  EXPECT_EQ(camera->fixedDistance, 0);
  // The module was created with the address of the local view, so the slots are destroyed before
  // the view goes out of scope.
  DestroyViewModuleSlots();
}

TEST_F(GalleryWeaponScreenTest, TheSkillActionOpensOnlyForAWeaponWithSkills) {
  OpenWeapons(0);
  // One step lets the window take over weapon 11, and the next carries the action. The guides
  // depend on the current weapon as well: they offer the skills only when it has some.
  PointAt(11);
  model().StepInput(0, 1);
  model().StepInput(kGalleryWeaponSkillAction, 1);
  EXPECT_EQ(model().skillWin.state, kWindowIdle) << "weapon 11 has no skill";
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryWeaponPlainMessage);

  PointAt(10);
  model().StepInput(0, 1);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryWeaponSkillsMessage);
  EXPECT_TRUE(model().StepInput(kGalleryWeaponSkillAction, 1));
  EXPECT_EQ(model().skillWin.state, kWindowOpening);
  EXPECT_EQ(GetGalleryWeaponId(model().skillWin.entry), 10);
  // The skill panel takes the focus while it is open, and its cancel hands it back to the model
  // window instead of closing the weapon list.
  EXPECT_EQ(frame_->focusWindow, &model().skillWin);
  EXPECT_EQ(GetShownGalleryWeapon(), 10);

  model().skillWin.StepInput(0x400000, 0x400000);  // cancel
  EXPECT_EQ(model().skillWin.state, kWindowClosing);
  EXPECT_EQ(frame_->focusWindow, &model());
}

TEST_F(GalleryWeaponScreenTest, TheViewToggleKeepsTheCursorAndTheWeapon) {
  OpenWeapons(0);
  PointAt(12);
  model().StepInput(0, 1);
  model().StepInput(kGalleryWeaponViewAction, 1);
  // Mode 1 is the list with its detail panel and mode 0 the model alone. The toggle closes the
  // panel and changes the guides, but the list's cursor must survive, as the way back relies on
  // it.
  EXPECT_EQ(model().listMode, 0);
  EXPECT_EQ(model().detailWin.state, kWindowClosing);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGalleryWeaponModelMessage);
  model().StepInput(kGalleryWeaponSkillAction, 1);
  EXPECT_EQ(model().skillWin.state, kWindowIdle) << "no skill panel over the model-only view";
  model().StepInput(kGalleryWeaponViewAction, 1);
  EXPECT_EQ(model().listMode, 1);
  EXPECT_EQ(static_cast<int32_t>(model().weaponList.GetCurrentItem()), 12);
  EXPECT_EQ(GetGalleryWeaponId(model().current), 12);
  EXPECT_EQ(model().detailWin.state, kWindowOpening);
}

TEST_F(GalleryWeaponScreenTest, AnEmptyTypeHidesTheModelAndThePanel) {
  // None of the fixture's weapons has type 5, so the table is empty, the cursor is -1 and there is
  // no current entry to read.
  OpenWeapons(5);
  EXPECT_EQ(model().current, nullptr);
  EXPECT_EQ(static_cast<int32_t>(model().weaponList.GetCurrentItem()), -1);
  // Both actions arrive in one step and neither may act: without a weapon the view mode stays 1
  // and the skill panel stays idle.
  model().StepInput(kGalleryWeaponSkillAction | kGalleryWeaponViewAction, 1);
  EXPECT_EQ(GetModelDispMgr()->active, 0);
  EXPECT_NE(model().detailWin.state, kWindowOpen);
  EXPECT_EQ(model().listMode, 1);
  EXPECT_EQ(model().skillWin.state, kWindowIdle);
  // The list still answers the pad: its cancel leads back.
  model().weaponList.eventHandler(model().weaponList.eventTarget, 2);
  EXPECT_EQ(model().state, kWindowClosing);
}

// ------------------------------------------------------------- the panels ---

TEST(GalleryWeaponPanelTest, GradeStarsStayCentred) {
  // The stars need neither a world nor tables, as the row is worked out from the entry alone.
  WeaponRecord record{};
  record.index = 3;
  GalleryWeaponEntry entry;
  entry.record = &record;
  struct Case {
    int8_t grade;
    int32_t shown;
    float firstX;
  };
  // A grade from 0 to 7 shows one star more than its number; anything outside shows none. The
  // stars are 12 apart and centred on x = 881, so the first is at 881 - 6 * grade: grade 3 gives
  // 863 and grade 7 gives 839.
  const Case cases[] = {{0, 1, 881.0f}, {3, 4, 863.0f}, {7, 8, 839.0f}, {8, 0, 0.0f}, {-1, 0, 0.0f}};
  for (const Case& c : cases) {
    record.grade = c.grade;
    const GalleryStarRow row = GetGalleryWeaponStars(&entry);
    EXPECT_EQ(row.shown, c.shown) << "grade " << int{c.grade};
    if (c.shown > 0) {
      EXPECT_FLOAT_EQ(row.firstX, c.firstX);
      // Checks the centre apart from the listed values: for grade 3 the middle of four stars is
      // 863 + 12 * 3 / 2 = 881.
      EXPECT_FLOAT_EQ(row.firstX + 12.0f * static_cast<float>(c.shown - 1) / 2.0f, 881.0f) << "centred";
    }
  }
  // The loop ended on grade -1, so the sheet record is chosen even when no star is shown. It is 10
  // only with the display bit set and the entry's flag at 0, and 8 otherwise.
  EXPECT_EQ(GetGalleryWeaponStars(&entry).sheetRecord, 8);
  SetWeaponRecordFlag(&record, kDisplayBit, true);
  EXPECT_EQ(GetGalleryWeaponStars(&entry).sheetRecord, 10);
  entry.flag = 1;
  EXPECT_EQ(GetGalleryWeaponStars(&entry).sheetRecord, 8);
  EXPECT_EQ(GetGalleryWeaponStars(nullptr).shown, 0);
}

TEST(GalleryWeaponPanelTest, SkillRowsKeepTheirPlacesAndLevelsStopAtTen) {
  GalleryWorld world;
  WeaponTables tables;
  WeaponRecord* record = WeaponTables::Weapon(30, 1);
  record->skills[1] = 7;
  // 49 is the highest skill id and must still be shown, next to the 50 that marks the other slots
  // as empty.
  record->skills[4] = 49;
  record->skillLevels[1] = 15;
  GalleryWeaponEntry entry;
  entry.record = record;
  CGalleryWeaponSkillWin panel;
  panel.entry = &entry;
  panel.DrawContents();
  // A skill stays in the row of its slot: 1 and 4 are shown and the empty rows between them are
  // not closed up.
  const uint8_t shown[kGalleryWeaponSkillRows] = {0, 1, 0, 0, 1, 0};
  for (int32_t j = 0; j < kGalleryWeaponSkillRows; ++j) {
    EXPECT_EQ(panel.rowShown[j], shown[j]) << "row " << j;
    EXPECT_EQ(panel.skills[j].nameCells[0].IsHidden(), shown[j] == 0) << "row " << j;
  }
  // The stored level of 15 is cut to 10 when it is read.
  EXPECT_EQ(GetWeaponSkillLevel(record, 1), 10);
  // Drawing without an entry has to clear the two rows left over from the previous draw.
  panel.entry = nullptr;
  panel.DrawContents();
  for (uint8_t row : panel.rowShown) EXPECT_EQ(row, 0);

  // The two points fit a grid filled row by row with two places to a row. Slot 1 is the right one
  // of the first row; slot 4 is the left one of the third, 136 to the left and two steps of 38
  // down: 295 + 76 = 371.
  const Point2D second = GalleryDetailSkillPosition(1);
  const Point2D fifth = GalleryDetailSkillPosition(4);
  EXPECT_FLOAT_EQ(second.x, 1024.0f);
  EXPECT_FLOAT_EQ(second.y, 295.0f);
  EXPECT_FLOAT_EQ(fifth.x, 888.0f);
  EXPECT_FLOAT_EQ(fifth.y, 371.0f);
}

TEST(GalleryWeaponPanelTest, TheSkillPanelDimsTheScreenWithoutATexture) {
  GalleryWorld world;
  WeaponTables tables;
  CGalleryWeaponSkillWin panel;
  // No entry is assigned before this draw, so the dimming must not depend on there being a weapon.
  panel.DrawContents();
  EXPECT_FALSE(panel.dim.IsHidden());
  EXPECT_EQ(panel.dim.texture, nullptr);
  EXPECT_EQ(PrimShaderMode(panel.dim.header), kPrimShaderModeUntextured) << "a textured mode would sample the last bound texture";
  // The last corner lies at 1280 by 720, so the dimmed area reaches the far corner of the screen.
  EXPECT_FLOAT_EQ(panel.dim.positions[3].x, 1280.0f);
  EXPECT_FLOAT_EQ(panel.dim.positions[3].y, 720.0f);
}

TEST(GalleryWeaponPanelTest, DescriptionsStayInTheirTable) {
  GalleryWorld world;
  WeaponTables tables;
  // Two numbers are checked on the way to a text: the skill id and the description index in its
  // record. Skill 2 is a valid id whose index, 60, is too high; 50 and -1 already fail as ids.
  // Each case gives an empty string, not a null pointer.
  GetWeaponSkillRecord(GetWeaponSkillTable(), 2)->index = 60;
  EXPECT_STREQ(GetGallerySkillDescription(2), "") << "a description index of 50 or more";
  EXPECT_STREQ(GetGallerySkillDescription(50), "");
  EXPECT_STREQ(GetGallerySkillDescription(-1), "");
}

}  // namespace

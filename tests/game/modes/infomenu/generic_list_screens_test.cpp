// The screens built on the generic list control: what their lines show
// for a small fixture, how their tabs split the entries, the cursor and
// scroll over their lines, the commands that hold them, and the records
// they refuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/infomenu/costume_list.h"
#include "game/modes/infomenu/info_com_costume.h"
#include "game/modes/infomenu/info_com_select_bushou.h"
#include "game/modes/infomenu/left_exp_list.h"
#include "game/modes/infomenu/military_career_win.h"
#include "game/modes/infomenu/online_name_win.h"
#include "game/modes/infomenu/weapon_data_lists.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/text_arena.h"
#include "tests/game/modes/infomenu/info_menu_list_fixture.h"

namespace {

// Drives several list screens end to end: entries are added to a list, an update hands them to the
// line objects, and the tests read the text and colour those lines laid out. Cursor moves, tab
// changes and decisions go through the shared list functions, while the command windows add
// opening, closing and a callback to their owner. Expected strings such as M532 name the text row
// that was looked up. Lists draw their element blocks from a common pool set up by the fixture, so
// tests reset their lists when they finish.
std::string LineText(const CPrimFont& font) { return font.string != nullptr ? std::string(font.string) : std::string(); }

// The colour the first glyph of `font` was laid out in, as a text colour
// entry; false when nothing was laid out.
bool LaidOutInColour(const CPrimFont& font, int32_t colour) {
  if (font.count <= 0) return false;
  const PrimColor expected = GetTextColourEntry(colour);
  return font.quads[0].colour.r == expected.r && font.quads[0].colour.g == expected.g &&
         font.quads[0].colour.b == expected.b;
}

// The window callback passes its owner back as an untyped pointer, so the pointer registered with
// it must be the address of an int32_t that lives as long as the window can report.
void CountReturns(void* count) { ++*static_cast<int32_t*>(count); }

class GenericListScreensTest : public InfoMenuListFixture {
 protected:
  void SetUp() override {
    // Main rows up to the costume names (16,577 and on). Officer 7 is
    // person 20 (main row 532), officer 9 person 21.
    SetUpListScreens(16700, [](int32_t officer) { return officer == 7 ? 20 : (officer == 9 ? 21 : -1); }, 512);
  }
};

// ------------------------------------------------------------------ costumes ---

TEST_F(GenericListScreensTest, CostumeLinesNameTheCostumeOfTheirListsKind) {
  CCostumeList list;
  ListCtrlSetup(&list, 8);
  CCostumeListLine line;
  // Joining the list is what lets the line find the list's kind; a line that was never added falls
  // back to kind 0, as checked at the end.
  ASSERT_TRUE(ListAddElement(&list, &line));
  EXPECT_EQ(line.GetSize().x, 300.0f);
  EXPECT_EQ(line.GetSize().y, 32.0f);
  struct Case {
    const char* name;
    int32_t costume;
    int32_t kind;
    const char* text;
  };
  // Below costume 8 each kind has its own eight rows, starting at 16577: costume 3 of kind 2 is
  // 16577 + 2 * 8 + 3 = 16596. The shared rows follow the five kinds, so costume 10 reads 16617 +
  // 10 = 16627 whatever the kind.
  const Case cases[] = {
      {"kind 0", 3, 0, "M16580"},
      {"kind 2 picks its own row", 3, 2, "M16596"},
      {"costumes 8..47 share one row per id", 10, 2, "M16627"},
      {"no name past 47", 50, 0, ""},
      {"negative id", -1, 0, ""},
      {"id past 63", 64, 0, ""},
      {"kind past 4 would read another costume's row", 3, 9, ""},
      {"negative kind", 3, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind belongs to the list and not to the record, so the same costume id is laid out again
    // under each kind.
    list.kind = c.kind;
    line.flags = kPadEventDefaultFlags;
    int32_t record = c.costume;
    line.SetData(&record);
    EXPECT_EQ(LineText(line.name), c.text);
  }
  list.kind = 0;
  int32_t record = 3;
  // The focus flag has to be set before SetData, which chooses the colour while it lays out the
  // text.
  line.flags = kPadEventDefaultFlags | kListLineFocused;
  line.SetData(&record);
  EXPECT_TRUE(LaidOutInColour(line.name, 14)) << "the line under the cursor";
  line.SetData(nullptr);
  EXPECT_EQ(LineText(line.name), "M16580") << "no record leaves the line as it was";

  CCostumeListLine alone;
  alone.SetData(&record);
  EXPECT_EQ(LineText(alone.name), "M16580") << "a line outside a costume list reads kind 0";
  ListCtrlReset(&list);
}

TEST_F(GenericListScreensTest, CostumeCommandListsEveryCostumeAndReportsTheDecidedOne) {
  CInfoComCostume command;
  int32_t returns = 0;
  SetWindowCallback(&command, &returns, CountReturns);
  command.SetUp();
  command.SetUp();
  EXPECT_EQ(command.list.itemCount, 64u) << "a second set-up adds nothing";
  EXPECT_EQ(command.list.lineCount, 7u);
  // The kind is set before the first update, since the lines get their text when the update hands
  // them their records.
  command.SetKind(1);
  // A second argument of 1 skips the opening transition, so the window is open at once and can be
  // updated straight away.
  command.Open(1, 1, 0);
  ASSERT_EQ(command.menuState, kSubMenuOpen);
  command.Update();
  EXPECT_EQ(command.lines[0].id, 0);
  EXPECT_EQ(LineText(command.lines[1].name), "M16586") << "costume 1 of kind 1";

  // Six lines show; moving down past the sixth scrolls by one line.
  for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(ListCursorNext(&command.list));
  EXPECT_EQ(command.list.scrollState, kListCtrlScrollIdle);
  ASSERT_TRUE(ListCursorNext(&command.list));
  EXPECT_EQ(command.list.scrollState, kListCtrlScrollingDown);
  // Scrolling runs over several updates. Four are enough here to finish it, and only then is the
  // top line checked.
  for (int32_t i = 0; i < 4; ++i) command.Update();
  EXPECT_EQ(command.list.top, 1u);
  EXPECT_EQ(command.list.cursor, 6u);

  ASSERT_TRUE(ListDecideCurrent(&command.list));
  // The decided value is the costume id, which equals the cursor position here because the ids
  // were added in ascending order from 0.
  EXPECT_EQ(command.decided, 6);
  EXPECT_EQ(returns, 1);

  // The base's closing at once, from an opening too.
  command.CloseNow();
  EXPECT_EQ(command.menuState, kSubMenuClosed);
  command.Open(1, 0, 0);
  EXPECT_EQ(command.decided, -1) << "an opening forgets the last decision";
  command.CloseNow();
  EXPECT_EQ(command.menuState, kSubMenuClosed);
  const int32_t before = Get2DDrawListCount();
  command.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before) << "nothing drawn while closed";
  ListCtrlReset(&command.list);
}

TEST_F(GenericListScreensTest, CostumeCommandTakesThePadThroughItsListThenGoesBackOnCancel) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  constexpr uint32_t kDecide = 0x200000;
  constexpr uint32_t kCancel = 0x400000;
  SetButtonMasks(pads, kDecide, kCancel);
  // Writes the same bits as held, freshly pressed and repeating. They stay in the block until the
  // next call, as nothing else refreshes the pads during this test.
  auto press = [&](uint32_t fresh) {
    pads->pads[0].held = fresh;
    pads->pads[0].pressed = fresh;
    pads->pads[0].repeat = fresh;
  };
  CInfoComCostume command;
  int32_t returns = 0;
  SetWindowCallback(&command, &returns, CountReturns);
  command.SetUp();
  command.pad = 0;
  press(0x40);
  EXPECT_FALSE(command.Input()) << "closed: no input";
  command.Open(1, 1, 0);
  command.Update();
  EXPECT_TRUE(command.Input());
  EXPECT_EQ(command.list.cursor, 1u);
  command.Update();
  press(kDecide);
  EXPECT_TRUE(command.Input());
  EXPECT_EQ(command.decided, 1);
  EXPECT_EQ(returns, 1);
  // Deciding and cancelling report through the same callback, so the count rises for both, while
  // the decided value changes only on a decision.
  press(kCancel);
  EXPECT_TRUE(command.Input());
  EXPECT_EQ(returns, 2);
  EXPECT_EQ(command.decided, 1) << "cancel keeps the decision";
  press(0);
  EXPECT_FALSE(command.Input());
  ListCtrlReset(&command.list);
  // The pad block is shared state created by this test, so it is destroyed here and not left for
  // later tests.
  DestroyPadStateBlock();
}

// ---------------------------------------------------------------- experience ---

TEST_F(GenericListScreensTest, ExperienceListSplitsItsEntriesByTabAndShowsNameAndNumber) {
  CLeftExpList list;
  ListCtrlSetup(&list, 8);
  ASSERT_EQ(list.tab, &list.ownTab);
  ASSERT_TRUE(ListTabAdd(&list.ownTab, "first"));
  ASSERT_TRUE(ListTabAdd(&list.ownTab, "second"));
  ASSERT_TRUE(ListTabAdd(&list.ownTab, "third"));
  CLeftExpListLine lines[4];
  for (CLeftExpListLine& line : lines) ASSERT_TRUE(ListAddElement(&list, &line));
  // The list keeps the addresses of these entries and returns them as its current record, so they
  // must outlive their use in the list.
  LeftExpEntry a{7, 1234};
  LeftExpEntry b{9, 0};
  LeftExpEntry c{7, -5};
  ASSERT_TRUE(list.AddEntry(0, &a));
  ASSERT_TRUE(list.AddEntry(2, &b));
  ASSERT_TRUE(list.AddEntry(2, &c));
  EXPECT_FALSE(list.AddEntry(0, nullptr));
  EXPECT_FALSE(list.AddEntry(28, &a)) << "past the last tab";
  // One bit stands for each tab that holds entries: tabs 0 and 2 give 1 + 4 = 5. The refused
  // entries set no bit.
  EXPECT_EQ(list.ownTab.enabledTabs, 0x5u);
  EXPECT_EQ(list.visibleCount, 1u) << "only the current tab's entries show";

  ListCtrlUpdate(&list);
  EXPECT_EQ(LineText(lines[0].name), "M532");
  EXPECT_EQ(LineText(lines[0].value), "1234");
  EXPECT_TRUE(LaidOutInColour(lines[0].value, 14)) << "the cursor line";
  EXPECT_EQ(lines[1].id, -1) << "no second entry on tab 0";

  // Tab 1 exists but has no entries and tab 3 was never added. Both are refused, so a successful
  // selection always has something to show.
  EXPECT_FALSE(ListSelectTab(&list, 1)) << "a tab without entries";
  EXPECT_FALSE(ListSelectTab(&list, 3)) << "past the tab count";
  // Switches to the entry's tab and puts the cursor on the entry. Tab 2 shows b and then c, so the
  // cursor is on the second line and the first is laid out in the plain colour.
  ASSERT_TRUE(ListSetTabAndFind(&list, 2, &c));
  EXPECT_EQ(list.ownTab.current, 2);
  EXPECT_EQ(list.visibleCount, 2u);
  EXPECT_EQ(ListCurrentRecord(&list), &c);
  ListCtrlUpdate(&list);
  EXPECT_EQ(LineText(lines[0].name), "M533");
  EXPECT_EQ(LineText(lines[0].value), "0");
  EXPECT_TRUE(LaidOutInColour(lines[0].value, 1));
  EXPECT_EQ(LineText(lines[1].value), "-5");

  // Back to tab 0 and again to 2: the cursor comes back on the same entry.
  ASSERT_TRUE(ListSelectTab(&list, 0));
  list.ownTab.current = 0;
  ASSERT_TRUE(ListSelectTab(&list, 2));
  EXPECT_EQ(ListCurrentRecord(&list), &c);
  const int32_t before = Get2DDrawListCount();
  lines[0].Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 3) << "the pieces, the name and the number";
  ListCtrlReset(&list);
}

TEST_F(GenericListScreensTest, ExperienceLeftComesFromTheGrowthRecordAndTheCurve) {
  LeftExpEntry entry{-1, 77};
  // Both the growth table and the growth curve are needed, and -1 reports that either is absent.
  // It differs from 0, which means that no experience is left to earn.
  EXPECT_EQ(GetOfficerExperienceLeft(3), -1) << "no growth table";
  EXPECT_FALSE(FillLeftExpEntry(&entry, 3));
  ASSERT_TRUE(AllocateGrowthTable());
  EXPECT_EQ(GetOfficerExperienceLeft(3), -1) << "no growth curve";
  ASSERT_TRUE(AllocateGrowthCurveBlock());
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  // The threshold for the next level sits at that level's index, so an officer of level 4 is
  // measured against entry 5: 1000 - 400 = 600.
  curve->thresholds[5] = 1000;
  curve->thresholds[6] = 1500;
  GrowthLiveBlock* live = GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), 3));
  SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, 4);
  SetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE, 400);
  EXPECT_EQ(GetOfficerExperienceLeft(3), 600) << "to level 5's threshold";
  SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, 5);
  // Level 5 is measured against entry 6, and 1500 - 1600 would be -100, so the result stops at 0.
  // A negative result is thereby kept for missing data.
  SetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE, 1600);
  EXPECT_EQ(GetOfficerExperienceLeft(3), 0) << "past the threshold";
  SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, 98);
  EXPECT_EQ(GetOfficerExperienceLeft(3), 0) << "the last level";
  EXPECT_EQ(GetOfficerExperienceLeft(100), -1) << "no growth record past officer 99";
  EXPECT_EQ(GetOfficerExperienceLeft(-1), -1);
  // A failed fill must not touch the entry, so the 77 set at the start is still there.
  EXPECT_FALSE(FillLeftExpEntry(&entry, 100));
  EXPECT_EQ(entry.experience, 77) << "left as it was";
  SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, 4);
  SetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE, 400);
  ASSERT_TRUE(FillLeftExpEntry(&entry, 3));
  EXPECT_EQ(entry.officer, 3);
  EXPECT_EQ(entry.experience, 600);
  EXPECT_FALSE(FillLeftExpEntry(nullptr, 3));
  // Both blocks are shared state, and this test begins by relying on their absence, so they are
  // released before it ends.
  ReleaseGrowthCurveBlock();
  ReleaseGrowthTable();
}

// ------------------------------------------------------------------- weapons ---

TEST_F(GenericListScreensTest, WeaponTypeListPutsEachTypeInItsRecordsTab) {
  CWeaponTypeDataList list;
  ListCtrlSetup(&list, 8);
  ASSERT_EQ(list.tab, &list.ownTab);
  for (int32_t i = 0; i < kWeaponTypeTabs; ++i) ASSERT_TRUE(ListTabAdd(&list.ownTab, "tab"));
  WeaponTypeRecord types[5] = {};
  types[0].byteB = 0;
  types[1].byteB = 3;
  types[2].byteB = 3;
  types[3].byteB = -1;  // its weapons not loaded
  types[4].byteB = 9;
  EXPECT_TRUE(list.AddWeaponType(&types[0]));
  EXPECT_TRUE(list.AddWeaponType(&types[1]));
  EXPECT_TRUE(list.AddWeaponType(&types[2]));
  EXPECT_FALSE(list.AddWeaponType(&types[3]));
  EXPECT_FALSE(list.AddWeaponType(&types[4]));
  EXPECT_FALSE(list.AddWeaponType(nullptr));
  EXPECT_EQ(list.itemCount, 3u);
  // Tabs 0 and 3 hold entries, giving 1 + 8 = 9. The types with byteB -1 and 9 were refused and
  // neither count as items nor enable a tab.
  EXPECT_EQ(list.ownTab.enabledTabs, 0x9u);
  ASSERT_TRUE(ListSelectTab(&list, 3));
  EXPECT_EQ(list.visibleCount, 2u);
  EXPECT_EQ(ListCurrentRecord(&list), &types[1]);
  ListTabSelectNext(&list.ownTab);
  EXPECT_EQ(list.ownTab.current, 3) << "the tab control skips the empty tabs";
  ListCtrlReset(&list);
}

TEST_F(GenericListScreensTest, OwnedWeaponsSortByTypeThenGrade) {
  COwnWeaponDataList list;
  // The capacity is set to exactly the number of weapons, so a fifth addition is refused even for
  // a weapon that is already listed.
  ListCtrlSetup(&list, 4);
  WeaponRecord weapons[4] = {};
  weapons[0].type = 5;
  weapons[0].grade = 2;
  weapons[1].type = 1;
  weapons[1].grade = 7;
  weapons[2].type = 5;
  weapons[2].grade = 0;
  weapons[3].type = 1;
  weapons[3].grade = 3;
  for (WeaponRecord& weapon : weapons) ASSERT_TRUE(list.AddWeapon(&weapon));
  EXPECT_FALSE(list.AddWeapon(&weapons[0])) << "full";
  EXPECT_FALSE(list.AddWeapon(nullptr));
  ASSERT_EQ(list.compare, &CompareOwnWeapons);
  // The expected order is type 1 with grades 3 and 7, then type 5 with grades 0 and 2. The records
  // were added in another order, so insertion order alone cannot pass.
  ListSortVisible(&list);
  const WeaponRecord* expected[] = {&weapons[3], &weapons[1], &weapons[2], &weapons[0]};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.items[i].visible, expected[i]);
  }
  // A null record compares as not smaller and is never read.
  EXPECT_FALSE(CompareOwnWeapons(nullptr, &weapons[0]));
  ListCtrlReset(&list);
}

// --------------------------------------------------------- officer selection ---

TEST_F(GenericListScreensTest, SelectionCommandMarksDecidedOfficersChosen) {
  CInfoComSelectBushou command;
  int32_t returns = 0;
  SetWindowCallback(&command, &returns, CountReturns);
  command.SetUp();
  ASSERT_EQ(command.list.tab, &command.list.ownTab);
  ASSERT_TRUE(ListTabAdd(&command.list.ownTab, "all"));
  int32_t officers[3] = {7, 9, 2103};
  for (int32_t& officer : officers) ASSERT_TRUE(command.AddOfficer(0, &officer));
  EXPECT_FALSE(command.AddOfficer(0, nullptr));
  EXPECT_FALSE(command.AddOfficer(28, &officers[0]));
  command.Open(1, 1, 0);
  command.Update();
  EXPECT_EQ(LineText(command.lines[0].name), "M532");
  EXPECT_TRUE(LaidOutInColour(command.lines[0].name, 14));
  EXPECT_EQ(LineText(command.lines[2].name), "M511") << "no officer: person -1's text";

  ASSERT_TRUE(ListCursorNext(&command.list));
  ASSERT_TRUE(ListDecideCurrent(&command.list));
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(command.CountChosen(), 1);
  ASSERT_TRUE(ListCursorNext(&command.list));
  command.Update();
  EXPECT_TRUE(LaidOutInColour(command.lines[1].name, kSelectBushouChosenColour)) << "chosen, no longer under the cursor";
  EXPECT_TRUE(LaidOutInColour(command.lines[0].name, 1));

  // A disabled officer is not chosen, but the owner still hears of it.
  command.list.items[2].flags |= kListElementDisabled;
  ASSERT_TRUE(ListDecideCurrent(&command.list));
  EXPECT_EQ(returns, 2);
  EXPECT_EQ(command.CountChosen(), 1);

  command.CloseNow();
  EXPECT_EQ(command.menuState, kSubMenuClosed);
  // Resetting takes the element block away, and the chosen marks go with it.
  ListCtrlReset(&command.list);
  EXPECT_EQ(command.CountChosen(), 0) << "a list without its block chose nobody";
}

TEST_F(GenericListScreensTest, CommandsWithoutRoomInThePoolStayEmptyAndRefuseEveryMove) {
  // Room for the costume list but not for the officer list after it.
  SetListElementPool(pool_.data(), kInfoMenuSharedStart + kCostumeIds + 10);
  CInfoComCostume costume;
  // The costume list is set up first so that it takes its share of the shortened pool. The ten
  // elements left over are too few for the officer list.
  costume.SetUp();
  ASSERT_EQ(costume.list.itemCount, 64u);
  CInfoComSelectBushou select;
  select.SetUp();
  // A null block marks a list that got no room. Every later call has to cope with it, including
  // the opening, update and draw, which must simply do nothing harmful.
  EXPECT_EQ(select.list.items, nullptr);
  int32_t officer = 7;
  EXPECT_FALSE(select.AddOfficer(0, &officer));
  select.Open(1, 1, 0);
  select.Update();
  select.Draw();
  EXPECT_FALSE(ListCursorNext(&select.list));
  EXPECT_FALSE(ListPageDown(&select.list));
  EXPECT_FALSE(ListDecideCurrent(&select.list));
  EXPECT_EQ(ListCurrentRecord(&select.list), nullptr);
  EXPECT_EQ(select.CountChosen(), 0);
  EXPECT_EQ(select.lines[0].id, -1) << "no line shows an entry";
  ListCtrlReset(&costume.list);
  ListCtrlReset(&select.list);
}

// ---------------------------------------------------------------- the others ---

TEST_F(GenericListScreensTest, OnlineNameWindowListsNamesOnWideLinesAndKeepsItsBlock) {
  COnlineNameWin window;
  window.SetUp(100.0f, 100.0f);
  EXPECT_EQ(window.lines[0].GetSize().x, 680.0f);
  EXPECT_EQ(window.lines[0].GetSize().y, 32.0f);
  std::vector<std::string> names;
  for (int32_t i = 0; i < 12; ++i) names.push_back("player" + std::to_string(i));
  // The names are added in a second loop because growing the vector can move its strings, which
  // would invalidate pointers taken from c_str() earlier.
  for (const std::string& name : names) ASSERT_TRUE(window.list.AddName(name.c_str()));
  EXPECT_FALSE(window.list.AddName(nullptr));
  window.Update();
  EXPECT_EQ(LineText(window.lines[0].name), "player0");
  EXPECT_EQ(LineText(window.lines[8].name), "player8");

  // Nine lines, eight visible: paging down goes to the second-to-last
  // visible line, then a page further.
  ASSERT_TRUE(ListPageDown(&window.list));
  EXPECT_EQ(window.list.cursor, 7u);
  // Another page from entry 7 would run past the twelve names, so the cursor stops at the last
  // entry, 11, and the top at 12 - 8 = 4.
  ASSERT_TRUE(ListPageDown(&window.list));
  EXPECT_EQ(window.list.cursor, 11u);
  EXPECT_EQ(window.list.top, 4u);

  const CListElement* block = window.list.items;
  // A second set-up empties the list but reuses its block and line objects, so opening the window
  // repeatedly takes no further room from the pool.
  window.SetUp(100.0f, 100.0f);
  EXPECT_EQ(window.list.items, block) << "set up again, the block stays";
  EXPECT_EQ(window.list.itemCount, 0u);
  EXPECT_EQ(window.list.lineCount, static_cast<uint32_t>(kOnlineNameLines));
  ListCtrlReset(&window.list);
}

TEST_F(GenericListScreensTest, CareerPageOpensPlainlyAndClosesAtOnceThroughTheBase) {
  CMilitaryCareerWin page;
  // The first argument opens or closes the page and the second skips the transition, so this call
  // leaves it in the opening state.
  page.Open(1, 0, 0);
  EXPECT_EQ(page.menuState, kSubMenuOpening);
  page.CloseNow();
  EXPECT_EQ(page.menuState, kSubMenuClosed);
  page.Open(1, 1, 0);
  EXPECT_EQ(page.menuState, kSubMenuOpen);
  page.Open(0, 0, 0);
  EXPECT_EQ(page.menuState, kSubMenuClosing);
  // Closing at once works from the closing transition as well as from the opening one, so the page
  // never has to wait for a transition to end.
  page.CloseNow();
  EXPECT_EQ(page.menuState, kSubMenuClosed);
}

}  // namespace

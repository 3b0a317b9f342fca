// The battle result's lists: the weapon looks of a booty line (grade
// label, rank icon, skill count), the booty filter and heading, what a
// booty line and an ally line queue, the allies' status, the sides'
// percentages and the ally window's entries and land values.

#include "game/realm/battle/battle_result_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/land_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_result_windows.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/ui/queued_range.h"

namespace {

WeaponRecord RecordWith(uint8_t flags, int8_t grade, std::initializer_list<int16_t> skills) {
  WeaponRecord record{};
  record.flags = flags;
  record.grade = grade;
  int32_t slot = 0;
  for (const int16_t skill : skills) record.skills[slot++] = skill;
  return record;
}

// Bit 0 wins over bit 1 and bit 1 over bit 2; no bit (or bit 3 alone)
// reads as the first label.
TEST(BattleResultWeaponLooks, TheGradeLabelFollowsTheLowestGradeBit) {
  struct Case {
    uint8_t flags;
    int32_t row;
    int32_t colour;
  };
  for (const Case& c : {Case{0x0, 20, 3}, Case{0x1, 20, 3}, Case{0x2, 21, 12}, Case{0x3, 20, 3}, Case{0x4, 22, 10},
                        Case{0x6, 21, 12}, Case{0x7, 20, 3}, Case{0x8, 20, 3}, Case{0xC, 22, 10}}) {
    SCOPED_TRACE(static_cast<int32_t>(c.flags));
    const WeaponRecord record = RecordWith(c.flags, 0, {});
    const WeaponGradeLabel label = GetWeaponGradeLabel(&record);
    EXPECT_EQ(label.row, c.row);
    EXPECT_EQ(label.colour, c.colour);
  }
  EXPECT_EQ(GetWeaponGradeLabel(nullptr).row, 20);
}

// Values 0..49 are skills; 50 and above, and negative values, are empty.
TEST(BattleResultWeaponLooks, OnlySlotsBelowFiftyCountAsSkills) {
  struct Case {
    std::initializer_list<int16_t> skills;
    int32_t count;
  };
  const Case cases[] = {
      {{3, 60, 60, 60, 60, 60}, 1},  {{50, 50, 50, 50, 51, 900}, 0}, {{0, 49, 50, -1, 10, 100}, 3},
      {{0, 1, 2, 3, 4, 5}, 6},       {{-1, -1, -1, -1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    const WeaponRecord record = RecordWith(0, 0, c.skills);
    EXPECT_EQ(CountWeaponSkillSlots(&record), c.count) << *c.skills.begin();
  }
  EXPECT_EQ(CountWeaponSkillSlots(nullptr), 0);
}

// Ranks 0..5 have an icon; 6, 7, stray values and no record hide it.
TEST(BattleResultWeaponLooks, RanksSixAndSevenHaveNoIcon) {
  for (int32_t rank = -1; rank <= 9; ++rank) {
    const WeaponRecord record = RecordWith(0x8, static_cast<int8_t>(rank), {});
    CPrimSprt sprite;
    DrawWeaponRankIcon(&sprite, Point2D{10.0f, 10.0f}, 0, &record);
    EXPECT_EQ(sprite.IsHidden(), rank < 0 || rank > 5) << rank;
  }
  CPrimSprt sprite;
  DrawWeaponRankIcon(&sprite, Point2D{}, 0, nullptr);
  EXPECT_TRUE(sprite.IsHidden());
}

TEST(BattleResultAllyStatus, StatusRowsAreCapturedThenCommanderThenNone) {
  EXPECT_EQ(GetAllyResultStatusRow(0), 708);
  EXPECT_EQ(GetAllyResultStatusRow(1), 707);
  for (const int32_t other : {-1, 2, 100}) EXPECT_EQ(GetAllyResultStatusRow(other), -1);
}

// The game state gives the set-up and the land table; the weapon table and
// the draw list are made for each case.
class BattleResultListsTest : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{153, 40000}});
    setup_ = GetBattleSetup();
    ASSERT_NE(setup_, nullptr);
    ResetBattleSetup(setup_);
    for (int32_t side = 0; side < kBattleSides; ++side) {
      for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
        SetSlotOfficer(setup_, side, slot, -1);
        SetSlotFirstValue(setup_, side, slot, 0);
        SetSlotSecondValue(setup_, side, slot, 0);
        SetSlotValue(setup_, side, slot, 0);
        SetSlotFlags(setup_, side, slot, 0);
        ClearSlotConditionBit0(setup_, side, slot);
      }
    }
    for (int32_t i = 0; i < kBattleResultBootyIds; ++i) SetSetupParamWord(setup_, i, -1);
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(Create2DDrawList());
    SetFrameRate(1);
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseWeaponTable();
    RealmParamWorld::TearDown();
  }
  void Ally(int32_t slot, int16_t officer, int16_t first, int16_t second, uint16_t score) {
    SetSlotOfficer(setup_, 0, slot, officer);
    SetSlotFirstValue(setup_, 0, slot, first);
    SetSlotSecondValue(setup_, 0, slot, second);
    SetSlotValue(setup_, 0, slot, score);
  }

  BattleSetup* setup_ = nullptr;
};

TEST_F(BattleResultListsTest, TheBootyFilterKeepsTheSetUpsWeaponIds) {
  SetSetupParamWord(setup_, 0, 7);
  SetSetupParamWord(setup_, 5, 4943);
  SetSetupParamWord(setup_, 19, 120);
  SetSetupParamWord(setup_, 6, 5000);  // not a weapon
  struct Case {
    int32_t item;
    bool kept;
  };
  for (const Case& c : {Case{7, true}, Case{4943, true}, Case{120, true}, Case{8, false}, Case{5000, false},
                        Case{-1, false}, Case{0, false}}) {
    EXPECT_EQ(UiFilteringFunc::BattleResultBooty::IsMatch(c.item, 0), c.kept) << c.item;
  }
}

// The heading's frame spans the columns; the titles are the three rows,
// read at each draw.
TEST_F(BattleResultListsTest, TheBootyHeadingFramesItsThreeTitles) {
  CUiBootyListIndex index;
  index.SetUp();
  DrawListIndex(&index);
  EXPECT_TRUE(index.entryStore[0].framed);
  EXPECT_GT(index.entryStore[0].width, 0.0f);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(index.entryStore[i + 1].framed) << i;
    EXPECT_EQ(index.entryStore[i + 1].text, GetSystemText(kBootyIndexTitleRows[i])) << i;
  }
  EXPECT_EQ(Get2DDrawListCount(), 4);
}

// A weapon with one skill and rank 2 shows its rank icon and the one-skill
// mark; one without skills and of rank 6 shows neither. Both queue the
// grade label and then the run of icons and name as one range; an id that
// is no weapon queues nothing.
TEST_F(BattleResultListsTest, ABootyLineShowsTheIconsItsWeaponHas) {
  WeaponTable* table = GetWeaponTable();
  *GetWeaponRecord(table, 30) = RecordWith(0x2, 2, {3, 60, 60, 60, 60, 60});
  *GetWeaponRecord(table, 31) = RecordWith(0x0, 6, {50, 50, 50, 50, 50, 50});
  struct Case {
    int32_t weapon;
    bool icons;
  };
  for (const Case& c : {Case{30, true}, Case{31, false}}) {
    SCOPED_TRACE(c.weapon);
    Reset2DDrawList();
    CUiBootyListLine line;
    line.item = static_cast<WEAPON_ID>(c.weapon);
    line.Draw();
    EXPECT_EQ(line.rankIcon.IsHidden(), !c.icons);
    EXPECT_EQ(line.skillMark.IsHidden(), !c.icons);
    for (const CPrimSprt& icon : line.flagIcons) EXPECT_TRUE(icon.IsHidden());
    EXPECT_TRUE(IsRangeQueued(&line.font, &line.font + 1));
    EXPECT_TRUE(IsRangeQueued(&line.rankIcon, &line.weaponName + 1));
  }
  for (const int32_t stray : {-1, 4944}) {
    Reset2DDrawList();
    CUiBootyListLine line;
    line.item = static_cast<WEAPON_ID>(stray);
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0) << stray;
  }
}

// Bit 0 (the capture) wins over bit 1 (the commander); slots outside the
// side and a missing set-up read as no status.
TEST_F(BattleResultListsTest, AnAllysStatusComesFromItsSlotBits) {
  struct Case {
    bool captured;
    uint8_t flags;
    int32_t status;
  };
  for (const Case& c : {Case{false, 0x00, -1}, Case{true, 0x00, 0}, Case{false, 0x02, 1}, Case{true, 0x02, 0},
                        Case{false, 0x01, -1}, Case{false, 0xFD, -1}}) {
    SCOPED_TRACE(testing::Message() << c.captured << " " << static_cast<int32_t>(c.flags));
    ClearSlotConditionBit0(setup_, 0, 3);
    if (c.captured) SetSlotConditionBit(setup_, 0, 3, 0);
    SetSlotFlags(setup_, 0, 3, c.flags);
    EXPECT_EQ(GetAllyResultStatus(setup_, 3), c.status);
  }
  EXPECT_EQ(GetAllyResultStatus(setup_, -1), -1);
  EXPECT_EQ(GetAllyResultStatus(setup_, 20), -1);
  EXPECT_EQ(GetAllyResultStatus(nullptr, 0), -1);
}

// The ally window's percentages: (S1 - S2) x 100 / S1 over all twenty
// slots, held to 0..100.
TEST_F(BattleResultListsTest, ASidesPercentageIsWhatItsSecondCountersLeave) {
  struct Case {
    int16_t first[2];
    int16_t second[2];
    int32_t percent;
  };
  const Case cases[] = {
      {{0, 0}, {0, 10}, 0},        {{60, 40}, {10, 20}, 70}, {{50, 50}, {100, 100}, 0},
      {{10, 0}, {-40, 0}, 100},    {{3, 0}, {1, 0}, 66},     {{32000, 32000}, {0, 1}, 99},
      // A negative S1 (the cleared slots hold -1) still divides.
      {{-10, 0}, {0, 0}, 100},     {{-20, 0}, {-10, 0}, 50}, {{-10, 0}, {-30, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    for (int32_t slot = 0; slot < 2; ++slot) {
      // Slots count whether or not they hold an officer.
      SetSlotFirstValue(setup_, 1, slot * 7, c.first[slot]);
      SetSlotSecondValue(setup_, 1, slot * 7, c.second[slot]);
    }
    CDominyBattleResultAllyInfoWindow window;
    FillAllyInfo(&window, setup_);
    EXPECT_EQ(window.percentages[1], c.percent);
    EXPECT_EQ(window.percentages[0], 0);
  }
}

// Entries in slot order for the slots holding an officer; the land gains
// the increment for kinds 0, 1 and 10 only, and never reaches parameter
// 153 (40 units here).
TEST_F(BattleResultListsTest, TheAllyWindowListsTheAlliesAndTheLandGain) {
  Ally(2, 40, 100, 25, 7);
  Ally(5, 41, 80, 0, 3);
  SetSlotConditionBit(setup_, 0, 5, 0);
  setup_->params.twoBytes[1] = 4;  // the battle's land
  GetLandRecord(4)->bytes[0] = 30;
  SetSetupParamThreeByte(setup_, 1, 6);  // the land increment
  struct Case {
    uint8_t kind;
    int32_t before;
    int32_t after;
  };
  for (const Case& c : {Case{0, 30, 36}, Case{1, 30, 36}, Case{10, 30, 36}, Case{5, 30, 30}, Case{12, 30, 30}}) {
    SCOPED_TRACE(static_cast<int32_t>(c.kind));
    SetBattleType(setup_, c.kind);
    CDominyBattleResultAllyInfoWindow window;
    window.SetUp();
    FillAllyInfo(&window, setup_);
    ASSERT_EQ(window.count, 2);
    EXPECT_EQ(window.officers[0], 40);
    EXPECT_EQ(window.entries[0].first, 100);
    EXPECT_EQ(window.entries[0].second, 25);
    EXPECT_EQ(window.entries[0].status, -1);
    EXPECT_EQ(window.officers[1], 41);
    EXPECT_EQ(window.entries[1].status, 0);
    EXPECT_EQ(window.entries[2].name, nullptr);
    EXPECT_EQ(window.percentages[0], 86);  // (180 - 25) x 100 / 180
    EXPECT_EQ(window.landBefore, c.before);
    EXPECT_EQ(window.landAfter, c.after);
  }
  GetLandRecord(4)->bytes[0] = 37;
  SetBattleType(setup_, 0);
  CDominyBattleResultAllyInfoWindow window;
  FillAllyInfo(&window, setup_);
  EXPECT_EQ(window.landAfter, 39);
  FillAllyInfo(&window, nullptr);
  EXPECT_EQ(window.count, 0);
  EXPECT_EQ(window.landBefore, 0);
}

// An ally line shows the slot it names: all six members in one range, the
// status hidden without a status; a slot without an officer queues nothing.
TEST_F(BattleResultListsTest, AnAllyLineDrawsItsSlot) {
  Ally(1, 40, 10, 2, 9);
  Ally(2, 41, 10, 2, 9);
  SetSlotFlags(setup_, 0, 2, 0x02);
  struct Case {
    uint32_t slot;
    bool drawn;
    bool statusShown;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{3, false, false}, Case{0xFFFFFFFFu, false, false}}) {
    SCOPED_TRACE(c.slot);
    Reset2DDrawList();
    CBattleResultAllyInfoLine line;
    line.item = c.slot;
    line.Draw();
    EXPECT_EQ(IsRangeQueued(&line.name, &line.status + 1), c.drawn);
    EXPECT_EQ(Get2DDrawListCount(), c.drawn ? 1 : 0);
    if (c.drawn) {
      EXPECT_EQ(line.status.IsHidden(), !c.statusShown);
    }
  }
}

// The booty window's list holds the set-up's booty weapons in id order
// with seven line objects for its six lines; its decide and refused
// decide reach the window's listener, its other events do not.
TEST_F(BattleResultListsTest, TheBootyWindowListsTheBootyAndPassesOnDecisions) {
  SetSetupParamWord(setup_, 0, 300);
  SetSetupParamWord(setup_, 4, 17);
  SetSetupParamWord(setup_, 9, 6000);
  static std::vector<int32_t> heard;
  heard.clear();
  CDominyBattleResultBootyWindow window;
  window.eventTarget = &window;
  window.eventHandler = [](void*, int32_t code) { heard.push_back(code); };
  window.SetUp();
  window.OnActivate();
  ASSERT_EQ(window.count, 2);
  const CUiListBase* data = window.list.Data();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->count, 2);
  EXPECT_EQ(data->sequence[0], 17);
  EXPECT_EQ(data->sequence[1], 300);
  EXPECT_EQ(window.list.GetCurrentItem(), static_cast<WEAPON_ID>(17));
  EXPECT_EQ(CBootyList::kLineObjects, 7);
  EXPECT_FLOAT_EQ(window.list.x, 455.0f);
  EXPECT_FLOAT_EQ(window.list.y, 105.0f);
  for (const int32_t code : {0, 1, 2, 13, 14}) window.list.eventHandler(window.list.eventTarget, code);
  EXPECT_EQ(heard, (std::vector<int32_t>{0, 1}));

  // The weapon under the cursor is detailed for the request's officer, or
  // for officer 0 when the request names none.
  struct Case {
    int16_t officer;
    int32_t detailed;
  };
  for (const Case& c : {Case{40, 40}, Case{-1, 0}, Case{2103, 0}}) {
    SCOPED_TRACE(c.officer);
    GetBattleRequest()->playerOfficer[0] = c.officer;
    window.detailWeapon = -1;
    window.Update();
    EXPECT_EQ(window.detailWeapon, 17);
    EXPECT_EQ(window.detailOfficer, c.detailed);
  }
  // The cursor's item is the one a running scroll carries it to.
  ASSERT_TRUE(window.list.OnDown(false));
  window.Update();
  EXPECT_EQ(window.detailWeapon, 300);
  InitBattleRequest(GetBattleRequest());
}

// The allies' list holds the side-0 slots with an officer, in slot order,
// as it stands when the list is shown; nine line objects serve its eight
// lines, and it never takes cancel.
TEST_F(BattleResultListsTest, TheAllyListShowsTheSlotsHoldingAnOfficer) {
  Ally(2, 40, 1, 0, 0);
  Ally(5, 2102, 1, 0, 0);
  Ally(7, 2103, 1, 0, 0);  // not an officer
  CUiBattleResultAllyInfoListWin list;
  list.SetUp();
  list.OnActivate();
  const CUiListBase* data = list.Data();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->count, 2);
  EXPECT_EQ(data->sequence[0], 2);
  EXPECT_EQ(data->sequence[1], 5);
  EXPECT_EQ(CAllyInfoList::kLineObjects, 9);
  EXPECT_FALSE(list.OnCancel());
  Ally(9, 41, 1, 0, 0);
  list.OnActivate();
  EXPECT_EQ(list.Data()->count, 3);
  for (const int32_t slot : {-1, 20}) EXPECT_FALSE(UiFilteringFunc::AllyInfoAppreciate::IsMatchCategory(slot, 0));
}

}  // namespace

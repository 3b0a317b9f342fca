// The castle control: which castles each category's tab lists, how the
// officer's castles read when additional content goes away, decisions
// stored at once, the residence told only of categories that really
// changed, and the still that is requested once per castle.

#include "game/realm/screens/select_castle_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/weapon_kind_table.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/texture_slots.h"
#include "tests/game/realm/screens/appearance_fixture.h"

namespace {

using appearance_test::AppearanceTest;
using appearance_test::Rec;

// Deciding stores the castle under the cursor in the player's record at once. Cancelling keeps
// those choices: it closes the control and passes the net changes to the residence.
constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;

// Starts each test from a known layout, on which the literal castle numbers below depend:
// filtering on category 1 gives 1, 4, 7 and so on, so cursor 1 there is castle 4.
class SelectCastleTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    // Castle n belongs to category n % 3.
    for (int32_t n = 0; n < kCastleCount; ++n) {
      SetWeaponKindValue(GetWeaponKindEntry(GetWeaponKindTable(), n), n % 3);
    }
    // Category c holds castle c, which fits the n % 3 rule because c % 3 is c for 0 to 2.
    for (int32_t c = 0; c < kCastleCategories; ++c) SetPlayerCastle(c, c);
  }
  static void Register(int32_t castle) {
    GetDlcRegistry().RegisterDlcItem(0, static_cast<uint32_t>(castle + kCastleDlcItemBase), nullptr, 0, DlcView{});
  }
  static std::vector<int32_t> Listed(CSelectCastleWindow* w, int32_t category) {
    // The filter has to be set before the sequence is read, since it decides what the sequence
    // holds. The result is a copy, so a later filter change leaves it alone.
    w->list.SetFilterParam(category);
    const CUiListBase* data = w->list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
};

TEST_F(SelectCastleTest, EachTabListsItsCategoryAndAdditionalContentOnlyWhilePresent) {
  struct Case {
    int32_t castle, category;
    bool registered, kept;
  };
  const Case cases[] = {
      {0, 0, false, true},   {0, 1, false, false}, {51, 0, false, true}, {52, 1, false, false},
      {52, 1, true, true},   {52, 0, true, false}, {80, 2, true, true},  {81, 0, true, false},
      {-1, 0, false, false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so a castle registered by an earlier row cannot let a later one pass.
    GetDlcRegistry().Init();
    if (c.registered) Register(c.castle);
    EXPECT_EQ(UiFilteringFunc::DominyCastleSelect::IsOwn(c.castle, c.category), c.kept)
        << c.castle << " in " << c.category << (c.registered ? " registered" : "");
  }

  CSelectCastleWindow w;
  w.SetUp();
  Register(55);  // category 1
  std::vector<int32_t> one = Listed(&w, 1);
  // Castles up to 51 need no registration. Category 1 has 17 of them, 1 to 49, and 55 makes 18;
  // category 0 has 18, 0 to 51; category 2 has 17, 2 to 50.
  EXPECT_EQ(one.size(), 18u);  // 1, 4, .., 52 of the base game, and 55
  EXPECT_EQ(one.back(), 55);
  EXPECT_EQ(Listed(&w, 0).size(), 18u);
  EXPECT_EQ(Listed(&w, 2).size(), 17u);
}

TEST_F(SelectCastleTest, AStoredAdditionalContentCastleWithoutItsContentReadsAsTheDefault) {
  struct Case {
    int32_t category, stored;
    bool registered;
    int32_t read;
  };
  const Case cases[] = {{0, 54, false, 32}, {1, 55, false, 7}, {2, 56, false, 41}, {1, 55, true, 55},
                        {0, 51, false, 51}, {2, -1, false, -1}};
  for (const Case& c : cases) {
    GetDlcRegistry().Init();
    if (c.registered) Register(c.stored);
    // Storing succeeds even when the content is absent; the fallback is applied on reading. The
    // default ignores the category mapping: category 0 reads 32, although 32 % 3 is 2.
    ASSERT_TRUE(SetPlayerCastle(c.category, c.stored));
    EXPECT_EQ(GetPlayerCastle(c.category), c.read) << c.category << ":" << c.stored;
  }
  EXPECT_EQ(GetPlayerCastle(3), -1);
  EXPECT_FALSE(SetPlayerCastle(3, 0));
  EXPECT_FALSE(SetPlayerCastle(0, 81));
  // -1 is accepted above as no castle, so -2 is the first value refused below the range.
  EXPECT_FALSE(SetPlayerCastle(0, -2));
}

TEST_F(SelectCastleTest, DecisionsAreStoredAtOnceAndOnlyChangedCategoriesReachTheResidence) {
  CSelectCastleWindow w;
  Count(&w);
  w.SetUp();
  w.Open(1, 0, 1);
  EXPECT_EQ(w.castlesAtOpening[0], 0);
  EXPECT_EQ(w.castlesAtOpening[2], 2);

  // Category 1: choose 4, then back to 1. Category 2: choose 5.
  w.list.SetFilterParam(1);
  w.list.Data()->cursor = 1;  // castle 4
  w.OnListEvent(kCodeDecide);
  EXPECT_EQ(GetPlayerCastle(1), 4);
  w.list.Data()->cursor = 0;  // castle 1
  w.OnListEvent(kCodeDecide);
  EXPECT_EQ(GetPlayerCastle(1), 1);
  w.list.SetFilterParam(2);
  w.list.Data()->cursor = 1;  // castle 5
  w.OnListEvent(kCodeDecide);
  EXPECT_EQ(GetPlayerCastle(2), 5);

  // Other codes store nothing.
  w.list.Data()->cursor = 2;
  // The cursor is on castle 8, so a code that stored by mistake would turn the 5 into 8.
  for (int32_t code : {0, 3, 13, 16}) w.OnListEvent(code);
  EXPECT_EQ(GetPlayerCastle(2), 5);

  w.OnListEvent(kCodeCancel);
  EXPECT_EQ(Rec().callbacks, 1);
  ASSERT_EQ(Rec().owners.size(), 1u);
  EXPECT_EQ(Rec().owners[0], std::make_pair(8, false));
  // Changes are judged against the castles held at opening, not by counting decisions. Category 1
  // went 1, 4, 1 and ends where it began, so only category 2 is reported.
  EXPECT_EQ(Rec().castleChanges, (std::vector<std::vector<int32_t>>{{2, 5, 3}}));
  EXPECT_EQ(w.list.showPart.kind, 14);

  // Without a residence the changes stay in the record only.
  InstallResidenceSceneOps(nullptr);
  w.Open(1, 0, 1);
  w.list.SetFilterParam(0);
  w.list.Data()->cursor = 1;
  w.OnListEvent(kCodeDecide);
  w.OnListEvent(kCodeCancel);
  EXPECT_EQ(GetPlayerCastle(0), 3);
  EXPECT_EQ(Rec().castleChanges.size(), 1u);
}

TEST_F(SelectCastleTest, TheStillIsRequestedOncePerCastleShown) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlot& slot = GetTextureSlotTable()->slots[kCastlePictureSlot];
  CSelectCastleWindow w;
  w.SetUp();
  w.list.SetFilterParam(0);  // 0, 3, 6, ..
  w.Open(1, 0, 1);
  EXPECT_EQ(w.stillWindow.shownCastle, 0);
  // The picture's resource is 27605 plus the castle number, so castle 3 gives 27608 below.
  EXPECT_EQ(slot.resourceId, 27605);

  // Another user of the slot took it; the same castle asks for nothing.
  slot.resourceId = 1234;
  // The cursor has not moved, so the castle still equals shownCastle and the slot keeps 1234. The
  // check is on the castle shown, not on what the slot holds.
  w.OnListEvent(13);
  EXPECT_EQ(slot.resourceId, 1234);
  w.list.Data()->cursor = 1;
  w.OnListEvent(14);
  EXPECT_EQ(w.stillWindow.shownCastle, 3);
  EXPECT_EQ(slot.resourceId, 27608);
  // An empty category shows no castle.
  GetDlcRegistry().Init();
  // Moving every castle to category 0 leaves category 1 with nothing to list.
  for (int32_t n = 0; n < kCastleCount; ++n) SetWeaponKindValue(GetWeaponKindEntry(GetWeaponKindTable(), n), 0);
  w.list.SetFilterParam(1);
  w.OnListEvent(6);
  EXPECT_EQ(w.stillWindow.shownCastle, -1);
  FreeTextureSlotTableObject();
}

TEST_F(SelectCastleTest, TheTabNamesItsCategoryAndTheLineMarksTheCastleInUse) {
  CUiSimpleTabSelectCastle tab;
  EXPECT_FLOAT_EQ(tab.width, 294.0f);
  const char* sentinel = "kept";
  for (int32_t value : {-1, 0, 1, 2, 3, 7}) {
    // The sentinel is compared by pointer, so this checks whether Update assigned a title, not its
    // wording. A value of -1 still gets one; 3 and above leave the old title.
    tab.title = sentinel;
    tab.value = value;
    tab.Update();
    if (value >= 3) {
      EXPECT_EQ(tab.title, sentinel) << value;
    } else {
      EXPECT_NE(tab.title, sentinel) << value;
    }
  }
  CUiLineSelectCastle line;
  for (int32_t castle : {0, 3, 2, 5}) {
    line.item = static_cast<CASTLE_ID>(castle);
    line.Update();
    // Castles 3 and 5 share categories with 0 and 2 but are not the chosen ones, so they are
    // unmarked.
    EXPECT_EQ(line.inUse, castle <= 2 ? 1 : 0) << castle;
  }
  // 7 is neither mark, so it survives only if Update leaves the field alone for castle 81, which
  // is out of range.
  line.inUse = 7;
  line.item = static_cast<CASTLE_ID>(81);
  line.Update();
  EXPECT_EQ(line.inUse, 7);
}

}  // namespace

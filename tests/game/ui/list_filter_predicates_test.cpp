// The loading-music list's filter over a real BGM manager and progress
// data, and the list kind icons.

#include "game/ui/list_filter_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"
#include "sound/managers/bgm_manager.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

using UiFilteringFunc::LoadBgm::IsMatchCategory;

// Kept at file scope because the lambda installed as the service has no captures and cannot reach
// the fixture.
uint32_t g_modeFlags = 0;

// The services and the heap are members, so they exist before SetUp and are destroyed after
// TearDown. The progress data and the manager are therefore created and released while both are in
// place. The manager is not created here, which leaves each test to choose whether there is one.
class LoadBgmFilterTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_modeFlags = 0;
    // The answer depends on the first mask alone; the second is ignored.
    state_->gameModeFlags = [](uint32_t mask1, uint32_t) { return (g_modeFlags & mask1) != 0; };
    // Additional-content pieces (150..399 and others) answer through the
    // state services; none is held here.
    state_->bgmTrack = [](int32_t) { return false; };
    ASSERT_TRUE(AllocateGameProgressData());
  }
  void TearDown() override {
    // This also runs after the test that never creates a manager.
    DestroyBgmManager();
    ReleaseGameProgressData();
    g_modeFlags = 0;
  }

  static void Unlock(int32_t music) {
    // A piece counts as held once its bit in the music set is on. Rows and unlocks are
    // independent, so a test can have a complete row that is still locked.
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_MUSIC, music);
  }
  static void Row(int32_t music, int16_t listOrder, uint8_t listFlag, int8_t category) {
    BgmEntry* entry = GetBgmEntry(music);
    // A failed assertion leaves this helper but not the test that called it, and it keeps the
    // writes below from going through a null pointer.
    ASSERT_NE(entry, nullptr);
    entry->listOrder = listOrder;
    entry->listFlag = listFlag;
    entry->category = static_cast<uint8_t>(category);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedProgramHeap heap_{kHeapBytes};
};

TEST_F(LoadBgmFilterTest, TheTwoFixedItemsStayEvenWithoutAManager) {
  for (int32_t category = 0; category <= 17; ++category) {
    EXPECT_TRUE(IsMatchCategory(850, category));
    EXPECT_TRUE(IsMatchCategory(851, category));
    EXPECT_FALSE(IsMatchCategory(5, category));
  }
  Unlock(5);
  // The piece is unlocked now, so the missing manager is what refuses it. The ids 852 and -1 show
  // that the exception covers 850 and 851 without their neighbours.
  EXPECT_FALSE(IsMatchCategory(5, 0)) << "no manager: nothing else stays";
  EXPECT_FALSE(IsMatchCategory(852, 0));
  EXPECT_FALSE(IsMatchCategory(-1, 0));
}

TEST_F(LoadBgmFilterTest, OutsideARealmGameTheListedByteAndCategoryDecide) {
  ASSERT_TRUE(CreateBgmManager());
  constexpr int32_t kLocked = 120;  // not among the pieces a new game holds
  // List order 3, listed byte 1, category 4. The calls below change one thing at a time, so each
  // refusal has a single cause.
  Row(kLocked, 3, 1, 4);
  EXPECT_FALSE(IsMatchCategory(kLocked, 4)) << "locked";
  Unlock(kLocked);
  EXPECT_TRUE(IsMatchCategory(kLocked, 4));
  EXPECT_FALSE(IsMatchCategory(kLocked, 3));
  Row(kLocked, -1, 1, 4);
  EXPECT_TRUE(IsMatchCategory(kLocked, 4)) << "the list order is read only in a realm game";
  Row(kLocked, 3, 0, 4);
  EXPECT_FALSE(IsMatchCategory(kLocked, 4));
  // An additional piece the state does not hold stays locked.
  Row(200, 3, 1, 4);
  EXPECT_FALSE(IsMatchCategory(200, 4));
}

TEST_F(LoadBgmFilterTest, ARealmGameListsUnlistedRowsButNotItsEventPieces) {
  ASSERT_TRUE(CreateBgmManager());
  g_modeFlags = kListModeRealmGame;
  // Each of these is unlocked and given a row that would otherwise be listed, so the refusal comes
  // from the id alone.
  const std::vector<int32_t> eventPieces = {59, 60, 61, 67, 69, 73, 77, 400, 403, 411, 413, 600, 616};
  for (int32_t music : eventPieces) {
    Unlock(music);
    Row(music, 1, 0, 2);
    EXPECT_FALSE(IsMatchCategory(music, 2)) << music;
  }
  // Ids next to the event pieces, where a range drawn too wide would show: 58 and 62 enclose 59 to
  // 61, 68 lies between 67 and 69, and 601 and 615 show that 600 and 616 are two single ids, not
  // the ends of a range.
  for (int32_t music : {58, 62, 68, 78, 404, 410, 414, 601, 615}) {
    Unlock(music);
    Row(music, 1, 0, 2);
    EXPECT_TRUE(IsMatchCategory(music, 2)) << music;
    EXPECT_FALSE(IsMatchCategory(music, 3)) << music;
  }
  // Piece 58 was accepted just above with order 1 and byte 0. Setting the byte, and then the order
  // to -1, spoils one condition each.
  Row(58, 1, 1, 2);
  EXPECT_FALSE(IsMatchCategory(58, 2)) << "a realm game needs the listed byte clear";
  Row(58, -1, 0, 2);
  EXPECT_FALSE(IsMatchCategory(58, 2)) << "and a list order";
}

TEST(ListKindIconTest, KindsMapToTheirCodesAndThePlainKindFollowsTheScreens) {
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  static uint32_t flags = 0;
  state->gameModeFlags = [](uint32_t mask1, uint32_t) { return (flags & mask1) != 0; };
  // Indexed by kind, with one entry for each of the kListKindIcons kinds; the loop would read past
  // the end if that constant grew without this table.
  const int32_t expected[] = {7, 2, 25, 14, 12, 8, 16};
  for (int32_t kind = 0; kind < kListKindIcons; ++kind) EXPECT_EQ(GetListKindIconCode(kind), expected[kind]);
  EXPECT_EQ(GetListKindIconCode(-1), -1);
  EXPECT_EQ(GetListKindIconCode(7), -1);
  // Either screen flag alone turns the code of kind 3 from 14 into 15.
  for (uint32_t screen : {kListModeEquipScreen, kListModeRealmGame}) {
    flags = screen;
    EXPECT_EQ(GetListKindIconCode(3), 15);
  }
  // The variable is static and would keep the last screen flag if the test ran again in the same
  // process.
  flags = 0;
}

// The kinds draw the menu pictures of their codes: picture p of the first
// icon sheet is told by its texture x (p), and the sprite keeps its mark
// where nothing is drawn.
TEST(ListKindIconTest, KindsDrawTheirCodesPictureFromTheIconSheet) {
  ScopedProgramHeap heap{1u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  state->gameModeFlags = [](uint32_t, uint32_t) { return false; };
  CPrimSprt sprite;
  // A drawn picture has a texture x of 0 or more, so -1 can only mean that the sprite was not
  // written.
  sprite.u0 = -1.0f;
  EXPECT_FALSE(DrawListKindIcon(2, {300.0f, 40.0f}, &sprite, false, true)) << "no sheet loaded";
  EXPECT_EQ(sprite.u0, -1.0f);

  ASSERT_TRUE(CreateLinkTexSet(LINK_TEX_SET_19));
  LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_19);
  // Sixty records reach past the highest picture asked for below, which is 34.
  for (int32_t p = 0; p < 60; ++p) {
    const SpriteSheetRecord r{0, 0, static_cast<uint16_t>(p), 0, 40, 30, 1024, 1024};
    std::memcpy(sheet->dataA + p * sizeof r, &r, sizeof r);
  }
  struct Case {
    int32_t kind;
    bool highlighted;
    bool drawn;
    int32_t picture;
  };
  // Highlighting moves to the picture 27 places further on, so kind 0 with code 7 draws picture
  // 34. Kinds outside the table draw nothing and return false.
  const Case cases[] = {{2, false, true, 25}, {3, false, true, 14}, {0, true, true, 7 + 27},
                        {-1, false, false, 0}, {7, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sprite.u0 = -1.0f;
    EXPECT_EQ(DrawListKindIcon(c.kind, {300.0f, 40.0f}, &sprite, c.highlighted, true), c.drawn);
    if (c.drawn) {
      // The coordinate is stored as x / 1024, the sheet's width, so multiplying and rounding
      // recovers the picture number.
      EXPECT_EQ(std::lround(sprite.u0 * 1024.0f), c.picture);
    } else {
      EXPECT_EQ(sprite.u0, -1.0f) << "an unknown kind leaves the sprite as it was";
    }
  }
  // The set has to go before the heap declared at the top of the test is destroyed.
  ReleaseLinkTexSet19();
}

}  // namespace

// ------------------------------------------------------------ the armour list

namespace {

TEST(ArmourListFilter, EachGenderHasItsOwnItemsAndTheContentItemsOfItsGender) {
  auto dlc = std::make_unique<DlcRegistry>();
  struct Case {
    int32_t item;
    int32_t gender;
    bool kept;
  };
  // Without content the split is by id: gender 0 has the items up to 65, gender 1 has 66 and 67,
  // and items from 68 up to 199 need a registered content item. Item 200 and genders other than 0
  // and 1 are refused.
  const Case bare[] = {{0, 0, true},    {65, 0, true},   {66, 0, false},  {67, 0, false}, {66, 1, true},
                       {67, 1, true},   {68, 0, false},  {68, 1, false},  {199, 1, false}, {-1, 0, true},
                       {200, 1, false}, {10, 2, false},  {10, -1, false}};
  for (const Case& c : bare) {
    EXPECT_EQ(IsArmourItemForGender(dlc.get(), c.item, c.gender), c.kept) << c.item << "/" << c.gender;
  }
  // A null registry refuses content items but does not affect the built-in ones.
  EXPECT_FALSE(IsArmourItemForGender(nullptr, 68, 1));
  EXPECT_TRUE(IsArmourItemForGender(nullptr, 67, 1));
  // Item 68 for gender 1 through the fourth block only; item 199 for
  // gender 0 through the first.
  dlc->RegisterDlcItem(0, 8475, nullptr, 0, DlcView{});
  // The first block starts at item 68, so item 199 is entry 199 - 68 = 131 and its content id is
  // 7551 + 131 = 7682.
  dlc->RegisterDlcItem(0, 7551 + 131, nullptr, 0, DlcView{});
  EXPECT_TRUE(IsArmourItemForGender(dlc.get(), 68, 1));
  EXPECT_FALSE(IsArmourItemForGender(dlc.get(), 68, 0));
  EXPECT_TRUE(IsArmourItemForGender(dlc.get(), 199, 0));
  EXPECT_FALSE(IsArmourItemForGender(dlc.get(), 199, 1));
  EXPECT_FALSE(IsArmourItemForGender(dlc.get(), 69, 1));
  EXPECT_TRUE(UiFilteringFunc::Protector::IsHaveParts(123, 0));
}

TEST(BodyShapeFilter, EachGenderKeepsItsSixShapes) {
  // The range goes one past both ends, so -1 and 12 must fail both checks. Shapes 5 and 6 are the
  // border: the male check accepts 5 and the female check starts at 6.
  for (int32_t shape = -1; shape <= 12; ++shape) {
    EXPECT_EQ(UiFilteringFunc::EditBushou::IsValidMaleShape(shape, 1), shape >= 0 && shape <= 5) << shape;
    EXPECT_EQ(UiFilteringFunc::EditBushou::IsValidFemaleShape(shape, 0), shape >= 6 && shape <= 11) << shape;
  }
}

}  // namespace

// The model modules' questions about edit looks: the body scale by the
// actor's kind, the match with the reference officer and the held
// requests.

#include "game/actor/model/edit_look_scale.h"

#include <memory>

#include <gtest/gtest.h>

#include "game/actor/core/act_module_status_base.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/state_services.h"
#include "tests/game/actor/model/edit_work_block_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_look_scale_test {

// Checks body scales, the reference match and the held-request flags against a fixture block of
// officer, soldier and horse records. Setup points the global block pointer at a fresh block and
// hooks it into the state services, so a test edits records through block_ and the calls read them
// back by row. The pointer and the mode flags are global state, so both are reset around each
// test.
class EditLookScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = std::make_unique<EditWorkBlockFixture>();
    g_editWorkBlock = block_.get();
    services_->editWorkBlock = DescribeEditWorkBlock;
    GetGameModeState()->flagsA.store(0);
  }
  void TearDown() override {
    // Cleared while block_ still owns the records, since the fixture's members are destroyed only
    // after TearDown; the global never points at freed memory.
    g_editWorkBlock = nullptr;
    GetGameModeState()->flagsA.store(0);
  }
  // Officer n and soldier n with a neutral size of selector 1 and style 3.
  void NeutralLooks(int32_t n) {
    EditOfficerData& officer = block_->officers[n].data;
    officer.selector = 1;
    officer.colourStyle[2] = 10;
    officer.colourStyle[4] = 3;
    EditSoldierRecord& soldier = block_->soldiers[n];
    // Indices are written as record offset minus the array's start: offset 4 sits at bytes[2].
    soldier.bytes[4 - 2] = 10;
    soldier.bytes[6 - 2] = 3;
    soldier.bytes[9 - 2] = 1;
  }

  std::unique_ptr<EditWorkBlockFixture> block_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(EditLookScaleTest, EachKindReadsItsOwnRecord) {
  NeutralLooks(4);
  block_->officers[4].data.colourStyle[2] = 20;  // officer: 3.0 x 2.0
  block_->soldiers[4].bytes[4 - 2] = 0;          // soldier: 3.0 x 0.5
  block_->horses[4].look.bytes[20 - 15] = 4;     // horse: 1 + 0.25 x 0.48
  struct Case {
    int32_t kind;
    float scale;
  };
  // Kinds next to a listed one are included on purpose: 18, 44 and 128 must stay at 1.0, so a
  // range test in place of single kinds would fail here.
  const Case cases[] = {
      {13, 6.0f},  {17, 6.0f},   {34, 6.0f},  {40, 6.0f},  {51, 6.0f},  {58, 6.0f},  {82, 6.0f},
      {86, 6.0f},  {93, 6.0f},   {127, 6.0f}, {129, 6.0f}, {21, 1.5f},  {30, 1.5f},  {41, 1.5f},
      {42, 1.5f},  {54, 1.5f},   {87, 1.5f},  {89, 1.5f},  {45, 1.12f}, {48, 1.12f}, {0, 1.0f},
      {18, 1.0f},  {128, 1.0f},  {44, 1.0f},  {-1, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GetEditBodyScale(4, c.kind), c.scale) << c.kind;

  // Game-mode flag 0x2 reads any other kind's row as a soldier design.
  GetGameModeState()->flagsA.store(0x2);
  EXPECT_FLOAT_EQ(GetEditBodyScale(4, 0), 1.5f);
  // A kind with its own record keeps it under the flag: 13 still gives the officer's 6.0, not the
  // soldier's 1.5.
  EXPECT_FLOAT_EQ(GetEditBodyScale(4, 13), 6.0f);
}

TEST_F(EditLookScaleTest, ANeutralOfficerIsItsFactorsWhateverItsGender) {
  NeutralLooks(2);
  EXPECT_EQ(GetEditBodyScale(2, 13), 3.0f);
  SetEditOfficerBodyVariant(&block_->officers[2].data, true);
  EXPECT_EQ(GetEditBodyScale(2, 13), 3.0f);
  // Away from the middle the female pair counts.
  block_->officers[2].data.colourStyle[2] = 0;
  // 3.0 x 0.25 = 0.75, where the soldier's byte 0 above gave a factor of 0.5.
  EXPECT_EQ(GetEditBodyScale(2, 13), 0.75f);
}

TEST_F(EditLookScaleTest, HorseScaleRows) {
  struct Case {
    int8_t row;
    float scale;
  };
  // Row 0 is 1 - 0.25 x 0.48 = 0.88 and row 9 is 1 + 0.3 x 0.48 = 1.144. Rows 10 and -1 fall
  // outside the table and leave the size at 1.
  const Case cases[] = {{2, 1.0f}, {7, 1.0f}, {0, 0.88f}, {9, 1.144f}, {5, 0.904f}, {10, 1.0f}, {-1, 1.0f}};
  for (const Case& c : cases) {
    block_->horses[7].look.bytes[20 - 15] = static_cast<uint8_t>(c.row);
    EXPECT_FLOAT_EQ(GetEditRecord76Scale(7), c.scale) << int{c.row};
  }
  // The count itself is the first index past the end, so it must give the neutral scale.
  EXPECT_EQ(GetEditRecord76Scale(kEditWorkHorseCount), 1.0f);
}

TEST_F(EditLookScaleTest, WithoutTheBlockEveryScaleIsOneAndNothingMatches) {
  NeutralLooks(1);
  block_->horses[1].look.bytes[20 - 15] = 0;
  EXPECT_TRUE(MatchesEditReference(1));
  // With the block, kinds 13, 21 and 45 would give 3.0, 3.0 and 0.88, so a 1.0 below can only come
  // from the missing block.
  g_editWorkBlock = nullptr;
  for (const int32_t kind : {13, 21, 45, 0}) EXPECT_EQ(GetEditBodyScale(1, kind), 1.0f) << kind;
  EXPECT_FALSE(MatchesEditReference(1));
}

TEST_F(EditLookScaleTest, TheReferenceMatchIsThePartsAndLookBytes) {
  EXPECT_TRUE(MatchesEditReference(3));
  block_->officers[3].data.selector = 5;  // not part of the look
  EXPECT_TRUE(MatchesEditReference(3));
  block_->officers[3].data.appearanceWords[13] = 2;
  EXPECT_FALSE(MatchesEditReference(3));
  // Put back first, so that the next mismatch rests on the part byte alone.
  block_->officers[3].data.appearanceWords[13] = 0;
  block_->officers[3].data.partBytes1[4] = 1;  // byte 64
  EXPECT_FALSE(MatchesEditReference(3));
  EXPECT_FALSE(MatchesEditReference(kEditWorkOfficerCount));
}

class BareStatus : public CActModuleStatusBase {};

TEST(EditLookRequests, TheStatusFlagsHoldBackTheirRequest) {
  struct Case {
    uint32_t flags;
    bool first, second;
  };
  // Bit 0x40 holds both requests, 0x20000000 only the first and 0x40000000 only the second; 0x30
  // shows that the bits just below 0x40 hold neither.
  const Case cases[] = {
      {0x0, false, false},        {0x40, true, true},         {0x20000000, true, false},
      {0x40000000, false, true},  {0x60000000, true, true},   {0x30, false, false},
  };
  BareStatus status;
  for (const Case& c : cases) {
    status.flags.store(c.flags);
    EXPECT_EQ(IsRequestBlocked(&status, false), c.first) << std::hex << c.flags;
    EXPECT_EQ(IsRequestBlocked(&status, true), c.second) << std::hex << c.flags;
  }
  // Without a status there is nothing to hold the request back.
  EXPECT_FALSE(IsRequestBlocked(nullptr, true));
}

}  // namespace edit_look_scale_test

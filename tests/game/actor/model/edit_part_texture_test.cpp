// The designer's part textures: which character row, which edit officer
// record and which costume a part's texture file id comes from.

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"

namespace edit_part_texture_test {

// Part 0 alone gets a row; other parts answer -1, which lets a test reach the no-row path by
// asking for part 1.
class PartStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelPartId(int32_t part) override { return part == 0 ? partRow : -1; }
  int32_t GetCostumeId() override { return costume; }
  int32_t partRow = -1;
  int32_t costume = 0;
};

constexpr int32_t kOfficer = 7;
constexpr int32_t kOfficerKind = 13;  // a created-officer kind
constexpr int32_t kSoldierKind = 21;
constexpr int32_t kFirstHeadRow = 1049;  // part type 0

class EditPartTextureTest : public RscInfoTest {
 protected:
  void SetUp() override {
    RscInfoTest::SetUp();
    if (HasFatalFailure()) return;
    GetGameModeState()->flagsA = 0;
    // The edit slot is set for every kind, so the kind decides whether the officer record is
    // consulted.
    status_.editSlot = kOfficer;
    model_.status = &status_;
  }
  void TearDown() override {
    // The flags are global: the designer bit set by a test must not reach the next one, even after
    // a failed assertion.
    GetGameModeState()->flagsA = 0;
    RscInfoTest::TearDown();
  }
  // `index` counts 16-bit values, not bytes, hence the factor 2 on top of the table's byte offset.
  static void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  // Pair `pair` names texture `texture`.
  static void PutPairTexture(int32_t pair, uint16_t texture) { PutTable(RscPairTable, 2 * pair + 1, texture); }
  void PutCatalogue(int32_t partType, int32_t number, int32_t k, uint16_t value) {
    const uint8_t* cell = GetEditPartCell(edit_->partCatalogue, 0, partType, number);
    ASSERT_NE(cell, nullptr);
    // GetEditPartCell gives a const pointer, so only the cell's offset is taken from it and the
    // write goes through the mutable catalogue.
    std::memcpy(edit_->partCatalogue + (cell - edit_->partCatalogue) + 2 * k, &value, 2);
  }

  PartStatus status_;
  CActModuleModelEdit model_;
};

TEST_F(EditPartTextureTest, AnOrdinaryKindTakesTheRowsCostumePair) {
  // Three values lead a row and one pair per costume follows: costume 2 of row 10 sits at value 10
  // * kAppearanceRowValues + 5.
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues + 3 + 2, 500);  // row 10, costume 2
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues + 3 + 3, 0xFFFF);
  // A pair keeps its texture in the second of its two values, here value 2 * 500 + 1 = 1001.
  PutPairTexture(500, 6300);
  status_.kind = kSoldierKind;  // carries an edit slot, but is no created officer
  status_.partRow = 10;
  status_.costume = 2;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), 6300);
  status_.costume = 3;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), -1);  // the row has no pair for it
  status_.costume = 2;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 1), -1);  // the Status gives no row
}

TEST_F(EditPartTextureTest, ACreatedOfficerTakesItsRecordsPartAndTheEditedOneOnTheDesigner) {
  edit_->officers[kOfficer].data.appearanceWords[0] = 5;  // head number
  edit_->preview.data.appearanceWords[0] = 6;
  // Each value of a cell gets its own pair number, so the texture tells which one was read: head 5
  // must go through k = 3 and pair 103 to reach 15000.
  for (int32_t k = 0; k < kEditPartCellValues; ++k) {
    PutCatalogue(0, 5, k, static_cast<uint16_t>(100 + k));
    PutCatalogue(0, 6, k, static_cast<uint16_t>(200 + k));
  }
  PutPairTexture(103, 15000);
  PutPairTexture(203, 15001);
  // The row's own pair must not be the one taken.
  PutTable(AppearanceRscTable, (kFirstHeadRow + 5) * kAppearanceRowValues + 3, 300);
  PutPairTexture(300, 16000);
  status_.kind = kOfficerKind;
  status_.partRow = kFirstHeadRow + 5;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), 15000);
  // With this bit set the preview replaces officer 7's record: head 6, pair 203, texture 15001.
  GetGameModeState()->flagsA = 0x8;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), 15001);
  GetGameModeState()->flagsA = 0;
  // Row and slot stay the same, but a kind that is no created officer goes back to the row's
  // costume 0 pair, 300.
  status_.kind = kSoldierKind;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), 16000);
}

TEST_F(EditPartTextureTest, RowsPastTheCharacterRowsAndMissingModulesGiveNone) {
  status_.kind = kSoldierKind;
  status_.partRow = 2918;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), -1);
  EXPECT_EQ(GetEditPartTextureFileId(nullptr, 0), -1);
  model_.status = nullptr;
  EXPECT_EQ(GetEditPartTextureFileId(&model_, 0), -1);
}

}  // namespace edit_part_texture_test

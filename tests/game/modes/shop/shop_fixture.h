#pragma once
// What every shop test needs: the master tables of the three goods and the
// progress data on a program heap, the text tables with numbered rows, the
// pad block, a running screen for the messages and the screen guide.
// Goods are written straight into the tables.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

class ShopScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

class ShopFixture : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    ASSERT_TRUE(heap_.ok());
    // Short table B holds the platform messages; the system table reaches
    // the trade texts.
    LoadNumberedTextTables({4, 60, 4, 4, 2800, 4, 3, 3, 4});
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(AllocateStratagemTable());
    ASSERT_TRUE(AllocateEquipItemTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateWeaponTypeTable());
    ClearGoods();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    uiServices_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    GetGameSystem()->currentFrame.store(&screen_);
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseWeaponTypeTable();
    ReleaseWeaponTable();
    ReleaseEquipItemTable();
    ReleaseStratagemTable();
    ReleaseGameProgressData();
    TextTableFixture::TearDown();
  }

  // Nothing for sale, nothing owned, no points.
  static void ClearGoods() {
    *Live() = GameProgressCopy{};
    for (StratagemRecord& r : GetStratagemTable()->records) r = StratagemRecord{};
    for (EquipItemRecord& r : GetEquipItemTable()->records) r = EquipItemRecord{};
    WeaponTable* weapons = GetWeaponTable();
    for (int32_t w = 0; w < kTradeWeaponCountForTests; ++w) {
      WeaponRecord* r = GetWeaponRecord(weapons, w);
      *r = WeaponRecord{};
      r->type = -1;
      r->index = w;
    }
  }
  static GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }
  static void SetPoints(uint32_t points) { Live()->count999999 = points; }
  // A tradable stratagem of `category` whose table value is `value`.
  static void OfferStratagem(int32_t s, uint16_t value, int32_t category = 0) {
    StratagemRecord* r = GetStratagemRecord(GetStratagemTable(), s);
    r->word0 = value;
    r->index = s;
    SetStratagemField(r, STRATAGEM_KIND, category);
    SetStratagemFlag(r, 1, true);
  }
  static void OfferEquipItem(int32_t i, uint16_t value) {
    EquipItemRecord* r = GetTable128Entry(GetEquipItemTable(), i);
    r->word0 = value;
    r->index = i;
    SetEquipItemFlag(r, 4, true);
  }
  // A weapon of `type` offered (bit 5) or not, with a price word.
  static void MakeWeapon(int32_t w, int16_t type, uint32_t price, bool offered = true, int16_t skill = -1) {
    WeaponRecord* r = GetWeaponRecord(GetWeaponTable(), w);
    r->type = type;
    r->price = price;
    for (int16_t& s : r->skills) s = -1;
    r->skills[0] = skill;
    SetWeaponRecordFlag(r, 5, offered);
  }
  // One frame of pad 0 with `buttons` newly pressed.
  static void Press(uint32_t buttons) {
    PadRecord& pad = GetPadStateBlock()->pads[0];
    pad.pressed = buttons;
    pad.repeat = buttons;
  }
  // The text of the message the screen shows now.
  const char* ShownText() { return screen_.CurrentMessageWindow().text; }
  // The player answers the open question (2 yes, 3 no).
  void Answer(int32_t answer) { screen_.CurrentMessageWindow().result = answer; }

  static constexpr int32_t kTradeWeaponCountForTests = 4944;
  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> uiServices_;
  ShopScreen screen_;
};

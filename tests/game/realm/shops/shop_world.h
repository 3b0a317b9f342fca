#pragma once
// ShopWorld: a realm for the shops. The player (officer 40, a lord of
// influence 3) stands on land 2, which influence 3's ruler (officer 30)
// holds, so influence 3 is the shop side and pays: its purse is the
// player's. Nothing is on sale and nothing is owned until a case says so;
// the realm mode runs, so ownership is read from the realm player record.
// System text rows read "S" + their number; a current frame shows the
// messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/weapon_index.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/command_world.h"
#include "tests/support/scoped_services.h"

namespace shop_world {

inline constexpr int32_t kShopLand = 2;
inline constexpr int32_t kShopRuler = 30;

class ShopWorld : public command_world::CommandWorld {
 protected:
  void SetUp() override {
    CommandWorld::SetUp();
    // The world's own state services are installed over the base's.
    state_->runningMode = [] { return kRunningModeRealm; };
    state_->achievement = [](int32_t event) { realm_world::PostedEvents().push_back(event); };
    realm_world::PostedEvents().clear();
    ClearLandsForShops();
    for (EquipItemRecord& item : GetEquipItemTable()->records) item = EquipItemRecord{};
    for (EquipItemRecord& item : GetEquipItemTable()->records) item.byte1 = -1;
    for (StratagemRecord& stratagem : GetStratagemTable()->records) stratagem = StratagemRecord{};
    for (StratagemRecord& stratagem : GetStratagemTable()->records) stratagem.bytes[0] = -1;
    for (int32_t w = 0; w < kWeaponCount; ++w) {
      WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), w);
      *record = WeaponRecord{};
      record->type = -1;
      record->grade = -1;
      record->index = w;
      for (int16_t& skill : record->skills) skill = 50;
    }
    Rule(command_world::kHome, kShopRuler, kShopLand);
    Officer(command_world::kPlayer, command_world::kHome, 4, kShopLand, kShopRuler);
    SetPlayerOfficer(command_world::kPlayer);
    CreateWeaponIndex();
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    GetGameSystem()->currentFrame.store(&screen_);
    SetMoney(0);
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyWeaponIndex();
    CommandWorld::TearDown();
  }

  static void SetMoney(int32_t money) { GetPlayerPurse()->counter2 = money; }
  static int32_t Money() { return GetPlayerPurse()->counter2; }
  static void SetPosition(int8_t position) { Rec(command_world::kPlayer)->live.officerClass = position; }
  // A weapon of a marked type on sale without a facility.
  static void SellWeapon(int32_t w, int16_t type, uint32_t price, int16_t skill = 50) {
    WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), w);
    record->type = type;
    record->grade = 0;
    record->price = price;
    record->skills[0] = skill;
    GetWeaponIndex()->typeMarkers[type] = 1;
    RebuildStock();
  }
  static void RebuildStock() {
    WeaponIndexBlock* index = GetWeaponIndex();
    uint8_t markers[kWeaponIndexTypes];
    for (int32_t t = 0; t < kWeaponIndexTypes; ++t) markers[t] = index->typeMarkers[t];
    ASSERT_TRUE(BuildWeaponIndex(index));
    for (int32_t t = 0; t < kWeaponIndexTypes; ++t) index->typeMarkers[t] = markers[t];
  }
  // A stratagem of `category` on sale without a facility, offered by the
  // shop land's side record (four places).
  static void SellStratagem(int32_t s, uint16_t price, int8_t category = 0) {
    StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), s);
    record->word0 = price;
    record->bytes[0] = 0;
    record->bytes[1] = category;
    for (int16_t& word : GetRealmTable2Record(GetRealmTable2(), kShopLand)->words) {
      if (word == -1) {
        word = static_cast<int16_t>(s);
        return;
      }
    }
    FAIL() << "the shop land offers four stratagems at most";
  }
  // An equipment item always on sale.
  static void SellItem(int32_t item, uint16_t price) {
    EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
    record->word0 = price;
    record->flags = 0x08;
  }
  static std::vector<int32_t> Listed(const CUiListBase* data) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < data->count; ++i) ids.push_back(data->sequence[i]);
    return ids;
  }
  std::string ShownText() {
    const char* text = screen_.CurrentMessageWindow().text;
    return text != nullptr ? text : "";
  }
  static std::string Row(int32_t row) { return "S" + std::to_string(row); }
  void Answer(int32_t answer) { screen_.CurrentMessageWindow().result = answer; }

  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  IdleFrame screen_;
};

}  // namespace shop_world

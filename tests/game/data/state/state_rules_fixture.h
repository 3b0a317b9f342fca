#pragma once
// StateRulesTest: the whole game state over an arena of the test binary,
// for the rules that read several tables at once; and the recording
// doubles of the services those rules reach in the layers above (running
// mode, game-mode flags, battle request, battle data, realm data, list
// model, info menu, edit-mode blocks, weapon lookup).
//
// Sections: the recorded services, the doubles, the fixture and its
// helpers.
//
// Every double answers from one global Services record that the fixture
// resets before each test. The fixture installs the game state's services
// for its lifetime (the defaults, which put everything back afterwards); a
// test adds only the doubles it wants by calling the matching Install...
// helper, so the rest stay absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_data_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/state/list_model_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "tests/support/scoped_services.h"

namespace state_rules {

// --------------------------------------------------------- recorded services

struct Services {
  // Shell and battle data flags.
  int32_t runningMode = kRunningModeNone;
  uint32_t gameModeFlags = 0;
  bool haveRequest = false;
  BattleRequestView request{false, {-1, -1}};

  // Battle data block.
  int32_t leaderUnits[2] = {-1, -1};
  bool sideExists[2] = {true, true};
  BattleSideGauge gauges[2] = {};
  float itemFactor[2] = {1.0f, 1.0f};
  int32_t rankBonus[2] = {-1, -1};
  std::vector<std::pair<int32_t, int32_t>> gaugeRuns;  // side, amount
  int32_t unitCharacter[kBattleUnitCount] = {};
  float unitMaximum[kBattleUnitCount] = {};
  float unitStat[kBattleUnitCount] = {};
  float unitStrength[kBattleUnitCount] = {};
  std::vector<std::pair<int32_t, float>> strengthAdds;  // unit, amount
  std::vector<std::pair<int32_t, int32_t>> weaponGrants;  // side, weapon
  bool effectLists[2] = {true, true};
  std::vector<std::tuple<int32_t, int32_t, int32_t>> registered;  // side, item, unit
  std::vector<std::pair<int32_t, int32_t>> dlcItems;  // item, unit
  int32_t tallyIndex = 0;
  int32_t tally = 0;
  int16_t companions[2][kBattleCompanionCount] = {{0, 0, 0}, {0, 0, 0}};
  int32_t companionWrites = 0;

  // Realm data.
  std::vector<int32_t> influenceOfficers;
  std::vector<int32_t> linkedOfficers;
  int32_t stratagemOfficer = -1;
  int8_t stratagemBytes[2] = {-1, -1};
  uint32_t baseLevel = 0;

  // List model: the orders asked for, and whether the sort answers.
  std::vector<OFFICER_ORDER_ID> sortOrders;
  bool sortDescending = true;

  // Info menu.
  InfoMenuEntries infoMenu{-1, -1};
};

inline Services& TheServices() {
  static Services services;
  return services;
}

// ------------------------------------------------------------- the doubles

inline const BattleDataServices& BattleDouble() {
  static const BattleDataServices services = {
      [](int32_t side) { return TheServices().leaderUnits[side]; },
      [](int32_t side, BattleSideGauge* gauge) {
        if (!TheServices().sideExists[side]) return false;
        *gauge = TheServices().gauges[side];
        return true;
      },
      [](int32_t side, const BattleSideGauge* gauge) {
        if (!TheServices().sideExists[side]) return false;
        TheServices().gauges[side] = *gauge;
        return true;
      },
      [](int32_t side, int32_t amount) {
        if (!TheServices().sideExists[side]) return false;
        TheServices().gaugeRuns.emplace_back(side, amount);
        return true;
      },
      [](int32_t side, int32_t bonus) {
        if (!TheServices().sideExists[side]) return false;
        TheServices().rankBonus[side] = bonus;
        return true;
      },
      [](int32_t side) { return TheServices().itemFactor[side]; },
      [](int32_t unit) { return TheServices().unitCharacter[unit]; },
      [](int32_t unit) { return TheServices().unitMaximum[unit]; },
      [](int32_t unit, float value) { TheServices().unitStat[unit] = value; },
      [](int32_t unit, float amount) { TheServices().strengthAdds.emplace_back(unit, amount); },
      [](int32_t unit, float value) { TheServices().unitStrength[unit] = value; },
      [](int32_t side, int32_t weapon) {
        TheServices().weaponGrants.emplace_back(side, weapon);
        return true;
      },
      [](int32_t side, int32_t item, int32_t unit) {
        if (!TheServices().effectLists[side]) return false;
        TheServices().registered.emplace_back(side, item, unit);
        return true;
      },
      [](int32_t item, int32_t unit) { TheServices().dlcItems.emplace_back(item, unit); },
      [] { return TheServices().tallyIndex; },
      [] { ++TheServices().tally; },
      [](int32_t side, const int16_t* companions) {
        for (int32_t k = 0; k < kBattleCompanionCount; ++k) {
          TheServices().companions[side][k] = companions[k];
        }
        ++TheServices().companionWrites;
        return true;
      },
  };
  return services;
}

inline int32_t CopyList(const std::vector<int32_t>& list, int32_t* out) {
  for (size_t i = 0; i < list.size(); ++i) out[i] = list[i];
  return static_cast<int32_t>(list.size());
}

inline const RealmDataServices& RealmDouble() {
  static const RealmDataServices services = {
      [](int32_t* out, int32_t) { return CopyList(TheServices().influenceOfficers, out); },
      [](int32_t* out, int32_t) { return CopyList(TheServices().linkedOfficers, out); },
      [](int32_t officer, int8_t* out) {
        if (officer != TheServices().stratagemOfficer) return false;
        out[0] = TheServices().stratagemBytes[0];
        out[1] = TheServices().stratagemBytes[1];
        return true;
      },
      [] { return TheServices().baseLevel; },
      nullptr,
  };
  return services;
}

// Weapon (type, grade, variant) is 1000 + 10 x type + variant for types
// below 100 and grades below 8; no other weapon exists.
inline int32_t WeaponLookupDouble(int32_t type, int32_t, int32_t variant) {
  return type < 100 ? 1000 + 10 * type + variant : -1;
}

// ----------------------------------------------------- the fixture itself

class StateRulesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 12 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_TRUE(InitGameState());
    TheServices() = Services{};
    ClearRootMaps();
  }
  // The root outlives the tables: its maps are left cleared for the next
  // test.
  void TearDown() override {
    ClearRootMaps();
    ReleaseGameState();
  }

  // ---- installing the doubles

  void InstallShell() {
    services_->runningMode = [] { return TheServices().runningMode; };
    services_->gameModeFlags = [](uint32_t mask1, uint32_t) {
      return (TheServices().gameModeFlags & mask1) != 0;
    };
    services_->battleRequest = [](BattleRequestView* view) {
      if (TheServices().haveRequest) *view = TheServices().request;
      return TheServices().haveRequest;
    };
  }
  void InstallBattleData() { services_->battleData = BattleDouble(); }
  void InstallRealmData() { services_->realmData = RealmDouble(); }
  // Sorts by id, descending unless the test says otherwise, so that a pick
  // that follows the sort is told apart from one that ignores it.
  void InstallListModel() {
    services_->officerIdSort = [](int32_t* ids, int32_t count, OFFICER_ORDER_ID order) {
      TheServices().sortOrders.push_back(order);
      const bool descending = TheServices().sortDescending;
      std::sort(ids, ids + count, [descending](int32_t a, int32_t b) {
        return descending ? a > b : a < b;
      });
      return true;
    };
  }
  void InstallInfoMenu() {
    services_->infoMenu = [](InfoMenuEntries* out) {
      *out = TheServices().infoMenu;
      return true;
    };
  }
  void InstallWeaponLookup() { services_->weaponIdLookup = WeaponLookupDouble; }

  // The game state's services for this test; tests change members through it.
  ScopedServices<&GetStateServices, &InstallStateServices> services_;

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  static void ClearRootMaps() {
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
  }

  static OfficerRecord* Officer(int32_t i) { return GetOfficerRecord(GetOfficerTable(), i); }
  static OfficerStateBlock* Live(int32_t i) { return &Officer(i)->live; }
  static CharacterRecord* Character(int32_t i) {
    return GetCharacterRecord(GetCharacterTable(), i);
  }

  // Officer i gets its own index, a person and, when given, a character.
  static void GivePerson(int32_t officer, int32_t character = -1) {
    Officer(officer)->index = officer;
    SetRootOfficerPerson(officer, officer);
    if (character >= 0) SetRootOfficerCharacter(officer, character);
  }

  // The realm player's byte list holds exactly these equipment items.
  static void Equip(std::initializer_list<int32_t> items) {
    RealmPlayerRecord* player = GetRealmPlayerRecord();
    for (int32_t i = 0; i < kRealmByteListSize; ++i) SetByteListEntry(player, i, -1);
    int32_t i = 0;
    for (int32_t item : items) SetByteListEntry(player, i++, item);
  }
  static void SetEquipValues(int32_t item, uint16_t a, uint16_t b) {
    EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
    record->valueA = a;
    record->valueB = b;
  }

  // Side 0's slot `slot` of the set-up holds `officer` with slot kind
  // `kind` (1 player, 2 enemy).
  static void PlaceSlot(int32_t slot, int32_t officer, int8_t kind, int32_t side = 0) {
    SetSlotOfficer(GetBattleSetup(), side, slot, static_cast<int16_t>(officer));
    SetSlotKind(GetBattleSetup(), side, slot, kind);
  }
};

}  // namespace state_rules

#pragma once
// AftermathWorld: a small realm, its parameter and text files read from a
// generated archive, and a battle set-up, for the rules that settle a
// realm battle.
//
// The realm: influence 1 (A) is ruled by officer 10 from land 0, which he
// holds; influence 2 (D) by officer 20 from land 5 (its capital), holding
// lands 5 and 7; D's lord 21 lives in and holds land 6 (lord slot 0 and
// lord-table entry 0); officer 22 of D stands in land 7 and officer 23,
// who follows lord 21, in land 6. Officers 11 and 12 serve A in land 0.
// Every officer has friendship 5. The calendar is at month 7 with the
// execution setting on.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace aftermath_test {

constexpr int32_t kA = 1;
constexpr int32_t kD = 2;

inline std::vector<int32_t>& Achievements() {
  static std::vector<int32_t> events;
  return events;
}

// The next draw of the shared generator from `seed`, mod n.
inline uint32_t DrawFrom(uint32_t* seed, uint32_t n) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 16) % n;
}

// The first seed from 1 up whose next draws mod 100 satisfy `test`, one
// draw for each (limit, below) pair: below true wants the draw under the
// limit, false at or above it.
inline uint32_t SeedFor(const std::vector<std::pair<uint32_t, bool>>& draws) {
  for (uint32_t seed = 1;; ++seed) {
    uint32_t s = seed;
    bool ok = true;
    for (const auto& [limit, below] : draws) ok = ok && ((DrawFrom(&s, 100) < limit) == below);
    if (ok) return seed;
  }
}

// How many steps of the shared generator lie between `seed` and now.
inline int32_t DrawsSince(uint32_t seed) {
  for (int32_t n = 0; n < 100000; ++n) {
    if (seed == GetRandomSeed()) return n;
    seed = seed * 1103515245u + 12345u;
  }
  return -1;
}

class AftermathWorld : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    Achievements().clear();
    datawriters::MasterArchiveWriter master;
    const std::pair<uint32_t, int32_t> parameters[] = {
        {184, 5000},       // fatigue +5
        {176, 10000},      // upkeep 10 per officer
        {177, 5000},       // 5 in a vagabond band
        {166, 1000000},    // every influence's third income 1,000
        {77, 20000},       // an execution costs 20 virtue
        {171, 0},          // the released player takes nothing
        {179, 255000}, {180, 254000}, {181, 253000},
    };
    for (const auto& [i, value] : parameters) master.SetParameter(kParameterFileAId, i, value);
    for (const auto& [i, value] : overrides_) master.SetParameter(kParameterFileAId, i, value);
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile(texts_)));
    services_->achievement = [](int32_t event) { Achievements().push_back(event); };
    BuildWorld();
  }
  void TearDown() override {
    UnloadTextTables();
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // A fresh realm for the next case of a table.
  void Rebuild() {
    ReleaseGameState();
    ASSERT_TRUE(InitGameState());
    BuildWorld();
  }
  void BuildWorld() {
    ClearLordTable();
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetBattleFate(i, kBattleFateNone);
      SetRootOfficerPerson(i, -1);
      SetRootOfficerCharacter(i, -1);
    }
    GetRealmCalendarBlock()->monthCount = 7;
    GetRealmCalendarBlock()->flagWord = 1;
    Rule(kA, 10, 0);
    Officer(11, kA, 6, 0, 10);
    Officer(12, kA, 6, 0, 10);
    Rule(kD, 20, 5);
    Hold(7, 20);
    Officer(21, kD, 4, 6, 20);
    Hold(6, 21);
    Influence(kD)->members[0] = 21;
    GetLordTableEntry(0)->officer = 21;
    Officer(22, kD, 6, 7, 20);
    Officer(23, kD, 6, 6, 21);
    setup_ = GetBattleSetup();
    ASSERT_NE(setup_, nullptr);
    ResetBattleSetup(setup_);
    for (int32_t side = 0; side < kBattleSides; ++side) {
      for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) SetSlotOfficer(setup_, side, slot, -1);
    }
  }

  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static void Officer(int32_t officer, int32_t influence, int8_t position, int32_t land, int32_t link) {
    realm_world::JoinAs(officer, influence, position, land, link);
    Rec(officer)->live.rank = 5;
  }
  static void Rule(int32_t influence, int32_t officer, int32_t land) {
    realm_world::RuleFrom(influence, officer, land);
    Rec(officer)->live.rank = 5;
  }
  static void Hold(int32_t land, int32_t officer) { GetLandRecord(land)->rulingOfficer = static_cast<int16_t>(officer); }

  // The battle: its type, the side that won, the land, the realm-result
  // flag.
  void Battle(int32_t type, int32_t winner, int32_t land, bool realmResult = true) {
    SetBattleType(setup_, static_cast<uint8_t>(type));
    SetSetupParamByte(setup_, 0, static_cast<int8_t>(winner));
    SetSetupParamByte(setup_, 1, static_cast<int8_t>(land));
    SetSetupParamByteB(setup_, realmResult ? 1 : 0);
  }
  // Slot `slot` of `side`: the officer, commander or not, its fate bits.
  void Slot(int32_t side, int32_t slot, int32_t officer, bool commander = false, uint8_t fate = 0) {
    SetSlotOfficer(setup_, side, slot, static_cast<int16_t>(officer));
    SetSlotFlags(setup_, side, slot, commander ? 0x2 : 0);
    GetBattleSlot(setup_, side, slot)->condition = fate;
  }

  std::map<int32_t, std::string> texts_;
  std::vector<std::pair<uint32_t, int32_t>> overrides_;
  BattleSetup* setup_ = nullptr;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

}  // namespace aftermath_test

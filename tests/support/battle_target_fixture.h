#pragma once
// A battle for the target and point behaviours: on top of the unit step's
// battle (actors that answer granted action events and record their
// input), the character table with the stepping unit's master row, unit 5
// of group 7 (army 3, side 0) at (10000, 0, 10000) facing +z toward its
// target, unit 9 of group 8 (army 4, side 1) 1000 ahead, the game-mode
// words 12 and 13 put back after the test, and a battle object table and
// timed-entry and face-position recorders installed in the simulation's
// services.
// Include only from tests that link game_battle_behaviour.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_unit_step_fixture.h"

class BattleTargetTest : public BattleBehaviourTest {
 protected:
  static constexpr int32_t kUnit = 5;
  static constexpr int32_t kTarget = 9;
  static constexpr int32_t kMasterRow = 120;
  static constexpr int32_t kCategory = 2;

  struct TimedEntryCall {
    hxgl::S_VECTOR4 from;
    hxgl::S_VECTOR4 to;
    int32_t frames;
    int32_t variant;
    int32_t sideCode;
  };

  void SetUp() override {
    BattleBehaviourTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    savedSeed_ = GetRandomSeed();
    savedWord12_ = GetGameModeState()->modeNumber.load();
    savedWord13_ = GetGameModeState()->effectiveMode.load();
    SetModeWords(0, 0);
    Group(3, 7, 0, 10000.0f, 10000.0f);
    Group(4, 8, 1, 10000.0f, 11000.0f);
    unit_ = &Unit(kUnit, 7, 1, 10000.0f, 10000.0f);
    target_ = &Unit(kTarget, 8, 1, 10000.0f, 11000.0f);
    unit_->officerCategory = kCategory;
    unit_->heading = 0.0f;
    unit_->target = target_;
    target_->heading = hxgl::kPi;  // looking back at the unit
    data_->units[kUnit].masterRow = kMasterRow;
    Row()->officer = 50;
    Objects() = {};
    TimedEntries().clear();
    FacedPoints().clear();
    simServices_->battleObject = [](int32_t object, SimBattleObject* out) {
      if (object < 0 || object >= 40 || !Objects()[object].first) return false;
      *out = Objects()[object].second;
      return true;
    };
    simServices_->addTimedEntry = [](const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, int32_t frames,
                                     int32_t variant, int32_t sideCode) {
      TimedEntries().push_back(TimedEntryCall{from, to, frames, variant, sideCode});
    };
    simServices_->requestActorFacePosition = [](int32_t actor, const hxgl::S_VECTOR4& point) {
      FacedPoints().push_back({actor, point});
    };
  }

  void TearDown() override {
    SetModeWords(savedWord12_, savedWord13_);
    SetRandomSeed(savedSeed_);
    ReleaseCharacterTable();
    BattleBehaviourTest::TearDown();
  }

  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kMasterRow); }
  static void SetModeWords(int32_t word12, int32_t word13) {
    GetGameModeState()->modeNumber.store(word12);
    GetGameModeState()->effectiveMode.store(word13);
  }
  static std::array<std::pair<bool, SimBattleObject>, 40>& Objects() {
    static std::array<std::pair<bool, SimBattleObject>, 40> objects{};
    return objects;
  }
  static std::vector<TimedEntryCall>& TimedEntries() {
    static std::vector<TimedEntryCall> calls;
    return calls;
  }
  static std::vector<std::pair<int32_t, hxgl::S_VECTOR4>>& FacedPoints() {
    static std::vector<std::pair<int32_t, hxgl::S_VECTOR4>> points;
    return points;
  }
  // Battle object `object` in use at (x, 0, z) for `side`.
  void SetObject(int32_t object, float x, float z, int32_t side, int32_t use = 0) {
    Objects()[object] = {true, SimBattleObject{hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}, use, side}};
  }
  // The unit category table's ranges of the unit's category.
  void SetRanges(uint16_t hold, uint16_t close) {
    block_->categories.categories[kCategory].words[UNIT_CATEGORY_HOLD_RANGE] = hold;
    block_->categories.categories[kCategory].words[UNIT_CATEGORY_CLOSE_RANGE] = close;
  }
  // Reaction byte `byte` of category `category`'s four bands.
  void SetReactionByte(int32_t category, int32_t byte, std::array<uint8_t, 4> bands) {
    for (int32_t band = 0; band < 4; ++band) block_->categories.reactions[category * 4 + band].bytes[byte] = bands[band];
  }
  // A seed whose next draw (value >> 16) satisfies `wanted`.
  template <typename Predicate>
  static uint32_t SeedWhoseDrawIs(Predicate wanted) {
    for (uint32_t seed = 1;; ++seed) {
      SetRandomSeed(seed);
      if (wanted(NextRandom())) return seed;
    }
  }
  void SetElapsed(uint32_t ticks) {
    block_->tick = 1000;
    unit_->kindEnteredAt = 1000 - ticks;
  }
  void Bind(UnitRuntimeRecord* record) { record->flags |= kUnitRuntimeActorBound; }

  UnitRuntimeRecord* unit_ = nullptr;
  UnitRuntimeRecord* target_ = nullptr;
  uint32_t savedSeed_ = 0;
  int32_t savedWord12_ = 0;
  int32_t savedWord13_ = 0;
};

/*
 * The service callbacks capture nothing and work on one shared world, which tests also fill and
 * read directly. Set-up empties that world and leaves every unit without a character, so a unit
 * has records only once BindUnit has given it one. Tear-down releases the character table before
 * the base fixture is taken down.
 */
#pragma once
// The actor core's test fixture with a character table and a fake battle
// behind ActorServices: unit records by unit number, strength kept as the
// battle data keeps it, battle-state bits, played voices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/core/actor_fixture.h"

struct UnitStatusWorld {
  ActorUnitStatusRecord units[150];
  // A negative entry means no such unit, and both record lookups then return false.
  int32_t characters[150];
  // Read without a range check, as strength is, so units must stay within 0..149.
  uint64_t battleBits[150];
  std::vector<std::vector<int32_t>> voices;
  int32_t strengthCalls = 0;
  int32_t engagements = 0;
};

inline UnitStatusWorld& World() {
  static UnitStatusWorld world;
  return world;
}

class UnitStatusTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    World() = UnitStatusWorld{};
    // The reset leaves zeros here, and 0 would count as a bound character.
    std::fill(std::begin(World().characters), std::end(World().characters), -1);
    ActorServices& s = *services_;
    s.unitRecord = [](int32_t unit, ActorUnitRecord* out) {
      if (unit < 0 || unit >= 150 || World().characters[unit] < 0) return false;
      out->character = World().characters[unit];
      return true;
    };
    s.unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit < 0 || unit >= 150 || World().characters[unit] < 0) return false;
      *out = World().units[unit];
      return true;
    };
    s.addUnitStrength = [](int32_t unit, float amount) {
      ++World().strengthCalls;
      ActorUnitStatusRecord& record = World().units[unit];
      float value = std::min(record.strength + amount, record.maxStrength);
      // What is left below 1 counts as none: 5 plus -4.5 gives 0.5, stored and returned as 0.
      if (value < 1.0f) value = 0.0f;
      record.strength = value;
      return value;
    };
    s.setUnitStrength = [](int32_t unit, float value) {
      ++World().strengthCalls;
      // Stored as given, without the cap or the floor that adding applies.
      World().units[unit].strength = value;
    };
    s.unitBattleStateBits = [](int32_t unit) { return World().battleBits[unit]; };
    s.playUnitVoice = [](int32_t voice, int32_t parameter, int32_t mode) {
      World().voices.push_back({voice, parameter, mode});
    };
    s.recordFirstEngagement = [](int32_t) { ++World().engagements; };
  }

  void TearDown() override {
    ReleaseCharacterTable();
    // The counter is global and would otherwise carry over into the next test.
    GetActorSystemGlobals().frameCounter = 0;
    ActorCoreTest::TearDown();
  }

  static CharacterRecord* Row(int32_t chara) { return GetCharacterRecord(GetCharacterTable(), chara); }
  static void BindUnit(int32_t unit, int32_t chara) { World().characters[unit] = chara; }
};

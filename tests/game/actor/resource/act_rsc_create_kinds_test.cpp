/*
 * Checks the predicates that sort resource ids into variant models, textures and motions, shared
 * motions and motion packs. One test walks a table of ids under different actor modes, the other
 * asks the same eight ids again as the battle type and a game mode bit change. The answers depend
 * on global state, so the fixture prepares it before each test and puts it back afterwards.
 */
#include "game/actor/resource/act_rsc_create_kinds.h"

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"

namespace {

class RscCreateKindTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 64 * 1024;
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ResetActorFrameGlobals();
  }
  void TearDown() override {
    // The battle setup, flagsB and the actor flags outlive a test, so a value left behind would
    // change the answers in the next one. The release also runs after tests that created no setup.
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    GetGameModeState()->flagsB = 0;
    ClearActorFlags(~0u);
    ResetActorFrameGlobals();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  static void UseActorMode(uint32_t bits) {
    // Old bits go first, since a mode 0 case that follows a mode 8 case must start with none set.
    // The frame begins last, with the new flags in place.
    ClearActorFlags(~0u);
    SetActorFlags(bits);
    BeginActorFrame();
  }
  static void EnterKind12Battle() {
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    SetBattleType(GetBattleSetup(), 12);
  }
};

struct RscKindCase {
  bool (*test)(int32_t);
  int32_t id;
  uint32_t actorMode;
  bool expected;
};

TEST_F(RscCreateKindTest, TablesByActorMode) {
  // Many ids sit in pairs across a range edge: model 175 is a variant, 176 is not. Model 600 is a
  // variant under mode 2 but not under 0 or 8.
  const RscKindCase cases[] = {
      {IsVariantModelRscId, 175, 0, true},     {IsVariantModelRscId, 176, 0, false},
      {IsVariantModelRscId, 1349, 0, false},   {IsVariantModelRscId, 1350, 0, true},
      {IsVariantModelRscId, 600, 0, false},    {IsVariantModelRscId, 600, 2, true},
      {IsVariantModelRscId, 600, 8, false},    {IsVariantModelRscId, 11880, 8, true},
      {IsVariantModelRscId, 21246, 0, true},   {IsVariantModelRscId, 21247, 0, false},
      {IsVariantModelRscId, -1, 2, false},     {IsVariantTextureRscId, 244, 0, false},
      {IsVariantTextureRscId, 256, 0, true},   {IsVariantTextureRscId, 303, 0, false},
      {IsVariantTextureRscId, 303, 2, true},   {IsVariantTextureRscId, 303, 8, false},
      {IsVariantTextureRscId, 42500, 8, true}, {IsVariantTextureRscId, 43776, 2, false},
      {IsVariantMotionRscId, 76, 0, true},     {IsVariantMotionRscId, 77, 0, false},
      {IsVariantMotionRscId, 85, 0, false},    {IsVariantMotionRscId, 86, 0, true},
      {IsVariantMotionRscId, 100, 0, false},   {IsVariantMotionRscId, 415, 0, false},
      {IsVariantMotionRscId, 416, 0, false},   {IsVariantMotionRscId, 102, 0, true},
      {IsSharedMotionId, 80, 0, true},         {IsSharedMotionId, 90, 0, false},
      {IsSharedMotionId, 106, 0, true},        {IsSharedMotionId, 1049, 0, true},
      {IsSharedMotionId, 1050, 0, false},
      {IsMotionPackId, 593, 0, false},         {IsMotionPackId, 594, 0, true},
      {IsMotionPackId, 722, 0, false},         {IsMotionPackId, 1181, 0, true},
      {IsMotionPackId, 1182, 0, false},
  };
  for (const RscKindCase& c : cases) {
    UseActorMode(c.actorMode);
    EXPECT_EQ(c.test(c.id), c.expected) << "id " << c.id << " mode " << c.actorMode;
  }
}

TEST_F(RscCreateKindTest, AKind12RealmBattleKeepsItsIdsPlainUnlessModeBitSet) {
  struct Case {
    bool (*test)(int32_t);
    int32_t id;
  } cases[] = {{IsVariantModelRscId, 188},   {IsVariantModelRscId, 189},   {IsVariantTextureRscId, 260},
               {IsVariantTextureRscId, 261}, {IsVariantMotionRscId, 102},  {IsVariantMotionRscId, 103},
               {IsVariantMotionRscId, 418},  {IsVariantMotionRscId, 419}};
  for (const Case& c : cases) EXPECT_TRUE(c.test(c.id)) << c.id;
  EnterKind12Battle();
  for (const Case& c : cases) EXPECT_FALSE(c.test(c.id)) << c.id;
  // The neighbour of 188 stays a variant in the same battle, so the exception does not spread to
  // the ids around it.
  EXPECT_TRUE(IsVariantModelRscId(187));
  GetGameModeState()->flagsB = 0x400;
  for (const Case& c : cases) EXPECT_TRUE(c.test(c.id)) << c.id;
  // The bit is cleared before the type changes, so the last pass shows that leaving type 12 is
  // enough by itself.
  GetGameModeState()->flagsB = 0;
  SetBattleType(GetBattleSetup(), 11);
  for (const Case& c : cases) EXPECT_TRUE(c.test(c.id)) << c.id;
}

}  // namespace

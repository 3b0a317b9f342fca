// The players' skill multipliers of the damage scaling, the awakening and
// critical factors of ScaleDamage, and the small operations the action
// code shares (lookups, weapon-skill rates, the motion-node helpers).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/actor/action/action_shared_ops.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// Holds the numbers the service callbacks answer with. It sits at file scope because those
// callbacks capture nothing and so cannot reach members of the fixture. The first index is the
// player side, and unitActor is the actor index reported for unit 7.
struct ScalingWorld {
  int32_t levels[2][50];
  int32_t equipped[2][6];
  int32_t countWords[2][2];  // bytes 296 and 508
  int32_t unitActor;
};
ScalingWorld g_scaling;

class DamageScalingTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    std::memset(&g_scaling, 0, sizeof g_scaling);
    // The memset leaves 0, which would read as a skill number, so an empty equipment slot is
    // marked with -1.
    for (auto& skills : g_scaling.equipped) {
      for (int32_t& skill : skills) skill = -1;
    }
    // A side or skill outside the arrays answers level 0, which the multipliers treat as not
    // having the skill. The cases with side -1 therefore expect 1.0.
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot >= 0 && slot < 2 && skill >= 0 && skill < 50 ? g_scaling.levels[slot][skill] : 0;
    };
    services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
      std::memcpy(out, g_scaling.equipped[slot], sizeof g_scaling.equipped[slot]);
      return true;
    };
    services_->playerUnitCountWord = [](int32_t slot, int32_t offset) {
      return offset == 296 ? g_scaling.countWords[slot][0] : (offset == 508 ? g_scaling.countWords[slot][1] : 0);
    };
    services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
      if (unit != 7) return false;
      out->actor = g_scaling.unitActor;
      return true;
    };
    ASSERT_TRUE(AllocateWeaponSkillTable());
    ASSERT_TRUE(AllocateEquipItemTable());
    // The mode number is global and outlives the test. It is saved here, set to -1 so that a mode
    // left over from elsewhere does not enter the numbers, and put back in TearDown.
    savedMode_ = GetGameModeState()->modeNumber.load();
    GetGameModeState()->modeNumber.store(-1);
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(savedMode_);
    ReleaseEquipItemTable();
    ReleaseWeaponSkillTable();
    ActionTest::TearDown();
  }
  // Writes the two table words that the formulas below call V and W. The table is shared by both
  // sides, while the levels are kept per side.
  static void SkillWords(int32_t skill, int16_t v, int16_t w) {
    WeaponSkillRecord* record = GetWeaponSkillRecord(GetWeaponSkillTable(), skill);
    record->words[0] = v;
    record->words[1] = w;
  }
  // Needs two writes: the slot says that the side wears the skill, and the table entry gives its
  // strength. The entry belongs to the skill, so a second side wearing it would get the same
  // value.
  static void Equip(int32_t side, int32_t slot, int32_t skill, uint16_t value) {
    g_scaling.equipped[side][slot] = skill;
    GetTable128Entry(GetEquipItemTable(), skill)->valueA = value;
  }
  int32_t savedMode_ = 0;
};

TEST_F(DamageScalingTest, WeaponSkillMultipliersByFormAndLevel) {
  SkillWords(3, 50, 200);
  SkillWords(4, 40, 300);
  SkillWords(5, 100, 0);
  SkillWords(6, 4, 0);
  SkillWords(40, 20, 50);
  SkillWords(43, 3, 0);
  g_scaling.levels[0][2] = 10;
  g_scaling.levels[0][3] = 5;
  g_scaling.levels[0][4] = 5;
  g_scaling.levels[0][5] = 8;
  g_scaling.levels[0][6] = 3;
  g_scaling.levels[0][40] = 2;
  g_scaling.levels[0][43] = 4;
  g_scaling.countWords[0][0] = 500;  // byte 296
  // With V = 4 and level 3, skill 6 would reach 1 + 3 x (9 - 1) / 4 = 7, far enough above the cap
  // for the table below to show it held at 2.
  g_scaling.countWords[0][1] = 9;    // byte 508
  struct Case {
    const char* name;
    int32_t side;
    int32_t skill;
    bool defender;
    float ratio;
    float expected;
  };
  // Skills 3 and 4 mirror each other. Skill 3 raises the attacker's factor by V and lowers the
  // defender's by W, and skill 4 does the reverse. At level 5, V = 50 gives 1 + 5 x 50 x 0.0001 =
  // 1.025, and W = 200 gives 100 / 110, about 0.909. Skill 2 grows with lost life, so a ratio of
  // 0.25 at level 10 gives 1.075 and a full bar gives 1.
  const Case cases[] = {
      {"2 at a quarter of life", 0, 2, false, 0.25f, 1.0f + 0.75f * 10.0f * 0.01f},
      {"2 at full life", 0, 2, false, 1.0f, 1.0f},
      {"3 attacker", 0, 3, false, 1.0f, 1.0f + 5.0f * 50.0f * 0.0001f},
      {"3 defender", 0, 3, true, 1.0f, 100.0f / (5.0f * 200.0f * 0.01f + 100.0f)},
      {"4 attacker", 0, 4, false, 1.0f, 100.0f / (5.0f * 300.0f * 0.01f + 100.0f)},
      {"4 defender", 0, 4, true, 1.0f, 1.0f + 5.0f * 40.0f * 0.0001f},
      {"5", 0, 5, false, 1.0f, 1.0f + 8.0f * 100.0f * 0.0001f},
      {"6 is held at 2", 0, 6, false, 1.0f, 2.0f},
      {"40 below a count of 1000", 0, 40, false, 1.0f, 1.0f + 2.0f * 500.0f / 20.0f * 0.01f},
      {"43 by hundredths", 0, 43, false, 1.0f, 1.0f + 4.0f * 3.0f * 0.01f},
      {"no level", 1, 3, false, 1.0f, 1.0f},
      {"no player", -1, 5, false, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(WeaponSkillMultiplier(c.side, c.skill, c.defender, c.ratio), c.expected, 1e-5f) << c.name;
  }
  // Skill 6 below the cap: 1 + 3 x (w - 1) / 4 with w = 2; a count of 0 is 1.
  g_scaling.countWords[0][1] = 2;
  EXPECT_NEAR(WeaponSkillMultiplier(0, 6, false), 1.75f, 1e-5f);
  g_scaling.countWords[0][1] = 0;
  EXPECT_FLOAT_EQ(WeaponSkillMultiplier(0, 6, false), 1.0f);
  // Skill 40 from a count of 1000 on reads W; a W of 0 divides nothing.
  g_scaling.countWords[0][0] = 1000;
  // The level is passed in directly, so the 10 counts here and not the 2 stored for the side. With
  // W = 50 the rate is 1 + 10 x 1000 / 50 x 0.01 = 3.
  EXPECT_NEAR(GetWeaponSkill40Rate(0, 10), 1.0f + 10.0f * 1000.0f / 50.0f * 0.01f, 1e-4f);
  SkillWords(40, 20, 0);
  EXPECT_FLOAT_EQ(GetWeaponSkill40Rate(0, 10), 1.0f);
}

TEST_F(DamageScalingTest, EquippedSkillMultipliers) {
  Equip(0, 0, 6, 30);
  Equip(0, 1, 11, 500);
  Equip(0, 2, 12, 100);
  Equip(0, 3, 13, 50);
  Equip(0, 4, 19, 150);
  Equip(0, 5, 26, 4);
  struct Case {
    int32_t side;
    int32_t skill;
    float expected;
  };
  // The value is scaled differently from skill to skill. For 6, 30 adds 30 hundredths; for 11, 500
  // adds 500 ten-thousandths. For 12 and 13 the value enlarges a divisor, so 100 gives 100 / 101.
  // For 19, 150 is itself the percentage, and for 26 the 4 divides, giving 0.25. Skill 27 is not
  // worn and side 1 wears nothing, so both stay at 1.
  const Case cases[] = {
      {0, 6, 1.3f},  {0, 11, 1.05f}, {0, 12, 100.0f / 101.0f}, {0, 13, 100.0f / 100.5f},
      {0, 19, 1.5f}, {0, 26, 0.25f}, {0, 27, 1.0f},            {1, 6, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EquippedSkillMultiplier(c.side, c.skill), c.expected, 1e-5f) << c.side << " " << c.skill;
  }
  EXPECT_TRUE(HasEquippedSkill(0, 13));
  EXPECT_FALSE(HasEquippedSkill(0, 7));
  EXPECT_FALSE(HasEquippedSkill(-1, 6));
}

TEST_F(DamageScalingTest, AwakeningAndCriticalHitsScaleAPlayersBlow) {
  ActionTestActor* player = Place(5, 0);
  ActionTestActor* victim = Place(5, 1);
  ASSERT_TRUE(player && victim);
  // Status bit 0x1 makes this actor the player of side 0, whose equipment the cases change. Bit
  // 0x2 would make it side 1.
  player->status.SetFlags(0x1, 0);
  // A value of 50 gives skill 6 the factor 1 + 50 / 100 = 1.5, which appears only in the critical
  // case. The other rows show that wearing the skill does nothing to an ordinary hit.
  Equip(0, 0, 6, 50);
  struct Case {
    const char* name;
    bool awake;
    bool countOver;
    bool skill7;
    bool officerVictim;
    bool critical;
    float factor;
  };
  // The awakening factors belong to combinations and are not products of separate bonuses. On a
  // soldier, skill 7 turns 3 into 4 but 10 into 13, and on an officer it turns 2 into 3 and 4 into
  // 6.
  const Case cases[] = {
      {"plain", false, false, false, false, false, 1.0f},
      {"critical with equipped skill 6", false, false, false, false, true, 1.5f},
      {"awake on a soldier", true, false, false, false, false, 3.0f},
      {"awake past the count on a soldier", true, true, false, false, false, 10.0f},
      {"awake with skill 7 on a soldier", true, false, true, false, false, 4.0f},
      {"awake past the count with skill 7", true, true, true, false, false, 13.0f},
      {"awake on an officer", true, false, false, true, false, 2.0f},
      {"awake past the count on an officer", true, true, false, true, false, 4.0f},
      {"awake with skill 7 on an officer", true, false, true, true, false, 3.0f},
      {"all of it on an officer", true, true, true, true, false, 6.0f},
  };
  for (const Case& c : cases) {
    player->status.awake = c.awake;
    player->status.awakeCountOver = c.countOver;
    // Skill 7 goes into the second slot so that skill 6 stays worn in the first. Its table value
    // is left alone, as the expected factors are fixed numbers.
    g_scaling.equipped[0][1] = c.skill7 ? 7 : -1;
    // The same victim serves all the cases and its flags persist, so the officer bit has to be
    // cleared before a case may set it.
    victim->status.ClearFlags(kStatusOfficer, 0);
    if (c.officerVictim) victim->status.SetFlags(kStatusOfficer, 0);
    // ScaleDamage writes its result back into damage. A fresh request keeps one case's factor from
    // being multiplied into the next.
    DamageRequest request;
    request.attacker = player;
    request.defender = victim;
    request.attackerAction = &player->action;
    request.defenderAction = &victim->action;
    request.damage = 10.0f;
    request.flag = c.critical ? 1 : 0;
    ScaleDamage(&request);
    EXPECT_NEAR(request.damage, 10.0f * c.factor, 1e-4f) << c.name;
  }
  // An awakened player defender takes half, a third with skill 7.
  player->status.awake = true;
  DamageRequest hit;
  hit.attacker = victim;
  hit.defender = player;
  hit.damage = 90.0f;
  g_scaling.equipped[1][0] = -1;
  // The last case left skill 7 in this slot, which would select the stronger reduction. With it
  // gone the hit is halved, from 90 to 45.
  g_scaling.equipped[0][1] = -1;
  ScaleDamage(&hit);
  EXPECT_NEAR(hit.damage, 45.0f, 1e-4f);

  // A defender's skill 4 whose table word makes its multiplier 0 (or
  // below) divides nothing: the hit keeps its amount instead of becoming
  // infinite.
  player->status.awake = false;
  // At level 10 a first word of -1000 gives 1 + 10 x -1000 x 0.0001 = 0. Awakening was switched
  // off just before, since its halving would otherwise hide whether the 80 came through unchanged.
  SkillWords(4, -1000, 0);
  g_scaling.levels[0][4] = 10;
  DamageRequest broken;
  broken.attacker = victim;
  broken.defender = player;
  broken.damage = 80.0f;
  ScaleDamage(&broken);
  EXPECT_FLOAT_EQ(broken.damage, 80.0f);
}

TEST_F(DamageScalingTest, AWeaponPairIsNeverOfOneClassWhileTheRecordsKeepNone) {
  // The callback succeeds with two different weapon numbers for whatever slot it is asked, so the
  // false for slot 2 does not come from a failed answer.
  services_->playerWeaponPair = [](int32_t slot, int32_t out[2]) {
    out[0] = 10 + slot;
    out[1] = 20 + slot;
    return true;
  };
  // Two valid weapons whose records carry no attribute byte: the empty
  // bytes once made every such pair compatible.
  EXPECT_FALSE(IsWeaponPairCompatible(0));
  EXPECT_FALSE(IsWeaponPairCompatible(1));
  EXPECT_FALSE(IsWeaponPairCompatible(2)) << "no player side";
}

TEST_F(DamageScalingTest, SharedLookupsAndRates) {
  ActionTestActor* actor = Place(5, 12);
  ActionTestActor* vehicle = Place(100, 13);
  ActionTestActor* player = Place(5, 14);
  ASSERT_TRUE(actor && vehicle && player);
  EXPECT_EQ(FindActorIndex(manager_, actor), 12);
  EXPECT_EQ(FindActorIndex(manager_, nullptr), -1);
  // The unit callback knows unit 7 alone and reports this index for it. The other unit numbers
  // asked for below therefore give -1.
  g_scaling.unitActor = 12;
  EXPECT_EQ(GetUnitActorIndex(7), 12);
  EXPECT_EQ(GetUnitActorIndex(8), -1);
  EXPECT_EQ(GetUnitActorIndex(150), -1);

  // The player bit on the linked actor matters for type 0. The link decides the answer: a vehicle
  // without one is of type 3, and one linked to this player is of type 0 and no longer of type 3.
  player->status.SetFlags(0x2, 0);
  vehicle->status.heldLink = nullptr;
  EXPECT_TRUE(IsVehicleLinkOfType(vehicle, 3));
  EXPECT_FALSE(IsVehicleLinkOfType(vehicle, 0));
  vehicle->status.heldLink = player;
  EXPECT_TRUE(IsVehicleLinkOfType(vehicle, 0));
  EXPECT_FALSE(IsVehicleLinkOfType(vehicle, 1));
  EXPECT_FALSE(IsVehicleLinkOfType(vehicle, 3));
  EXPECT_FALSE(IsVehicleLinkOfType(actor, 3)) << "kind 5 is no vehicle";
  ActionTestActor* object = Place(110, 15);
  ASSERT_NE(object, nullptr);
  object->status.heldLink = nullptr;
  EXPECT_FALSE(IsVehicleLinkOfType(object, 3)) << "kind 110 without a link answers by a word not kept";
  object->status.heldLink = player;
  EXPECT_TRUE(IsVehicleLinkOfType(object, 0));

  SkillWords(0, 4, 0);
  SkillWords(17, 5, 0);
  SkillWords(20, 6, 0);
  SkillWords(18, 0, 0);
  g_scaling.levels[1][0] = 2;
  g_scaling.levels[1][17] = 10;
  g_scaling.levels[1][18] = 10;
  g_scaling.levels[1][20] = 3;
  g_scaling.levels[1][25] = 1;
  struct Case {
    int32_t skill;
    float x;
    float expected;
  };
  // Skills 0 and 17 divide by the table word: 2 / 4 = 0.5, and 10 x 3 / 5 = 6. Skill 18 has level
  // 10 but a word of 0, and the rate is then 0 instead of a division by zero. Skill 20 multiplies,
  // 3 x 6 = 18. Skill 25 gives 1 at level 1, while 24 and 21 have no level and give 0.
  const Case cases[] = {{0, 1.0f, 0.5f}, {17, 3.0f, 6.0f}, {18, 3.0f, 0.0f}, {20, 1.0f, 18.0f},
                        {25, 1.0f, 1.0f}, {24, 1.0f, 0.0f}, {21, 1.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WeaponSkillRate(1, c.skill, c.x), c.expected) << c.skill;
  EXPECT_FLOAT_EQ(WeaponSkillRate(-1, 0), 0.0f);

  float timer = 0.0f;
  // A timer at 0 counts as stopped, so adding time must not start it. From 2.0 the same call gives
  // 7.0.
  AddToTimerIfRunning(&timer, 5.0f);
  EXPECT_FLOAT_EQ(timer, 0.0f);
  timer = 2.0f;
  AddToTimerIfRunning(&timer, 5.0f);
  EXPECT_FLOAT_EQ(timer, 7.0f);
  actor->position.Rotation.y = 1.25f;
  ASSERT_NE(GetActorRotation(12), nullptr);
  EXPECT_FLOAT_EQ(GetActorRotation(12)->y, 1.25f);
  // No actor was placed at 400, so there is no rotation to point to and a caller has to check for
  // null.
  EXPECT_EQ(GetActorRotation(400), nullptr);
}

TEST_F(DamageScalingTest, MotionNodeRequestAndControllerHelpers) {
  ActionTestActor* actor = Place(5, 3);
  ASSERT_NE(actor, nullptr);
  CActModuleActionMotNode* action = &actor->action;
  // -1 means no request and has to be handled apart, because a plain comparison with 50 would
  // answer false. For real kinds the limit is exclusive: 12 is above 11 but not above 12.
  action->actionRequest.requestKind = -1;
  EXPECT_TRUE(IsRequestKindAbove(action, 50)) << "no request kind counts as above";
  action->actionRequest.requestKind = 12;
  EXPECT_TRUE(IsRequestKindAbove(action, 11));
  EXPECT_FALSE(IsRequestKindAbove(action, 12));
  EXPECT_TRUE(IsRequestKind(action, 12));
  action->selector = 4;
  EXPECT_TRUE(IsSelector(action, 4));
  EXPECT_FALSE(IsSelector(action, 5));
  // The direction is an angle in radians, and 3.0 is close to half a turn, which puts it in class
  // 1 and not in class 0.
  action->actionRequest.requestDirection = 3.0f;  // behind
  EXPECT_TRUE(IsDirectionClass(action, 1));
  EXPECT_FALSE(IsDirectionClass(action, 0));
  action->slotIds[2] = 9;
  ResetSlotIds(action);
  EXPECT_EQ(action->slotIds[2], -1);
  StartRateController6(action, 30.0f, 0.5f);
  // Controller 3 is started as well so that one is still running after controller 6 has been reset
  // alone. ResetRateControllers then has something to stop.
  StartRateController3(action, 0.7f, 600.0f);
  EXPECT_TRUE(action->RateController(6)->IsActive());
  EXPECT_TRUE(action->RateController(3)->IsActive());
  ResetRateController6(action);
  EXPECT_FALSE(action->RateController(6)->IsActive());
  ResetRateControllers(action);
  EXPECT_FALSE(action->RateController(3)->IsActive());
}

class GroundHeightPosition : public CActModulePositionBase {
 public:
  // Stores the height instead of acting on it. The field starts at -1, which none of the calls
  // expected to arrive passes on.
  void SetGroundHeight(float x) override { ground = x; }
  float ground = -1.0f;
};
using GroundHeightActor = CActDataTmpl<ChosenConditionAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                 GroundHeightPosition, FakeEffect, RecordingBehavior, AnswerStatus>;

TEST_F(DamageScalingTest, GroundHeightGoesToTheActorsPosition) {
  GroundHeightActor actor;
  // The actor lives on the test's stack and is entered in the manager's table by hand. The entry
  // has to be cleared before the test returns, or the manager would keep a pointer to a destroyed
  // object.
  manager_->actors[20] = &actor;
  SetActorGroundHeight(20, 35.5f);
  EXPECT_FLOAT_EQ(actor.position.ground, 35.5f);
  SetActorGroundHeight(21, 1.0f);  // an empty slot
  // Neither an empty slot nor a negative index may be followed. The height of the actor in slot 20
  // must still be 35.5 afterwards.
  SetActorGroundHeight(-1, 1.0f);
  EXPECT_FLOAT_EQ(actor.position.ground, 35.5f);
  manager_->actors[20] = nullptr;
}

TEST_F(DamageScalingTest, QueueBacklogByTheWorkMemorysFreeRoom) {
  EXPECT_FALSE(IsQueueBacklogLarge(nullptr));
  hxgl::CMemoryAllocator& allocator = manager_->workMemory.allocator;
  alignas(16) static uint8_t arena[0x40000];
  ASSERT_TRUE(allocator.InitOver(arena, sizeof arena));
  EXPECT_TRUE(IsQueueBacklogLarge(manager_)) << "a fresh arena of 256 KiB";
  // 0x20000 bytes are 128 KiB, half of the arena. At most 128 KiB stay free, which is under the
  // 144 KiB limit, so the answer turns false. Freeing the block turns it back.
  void* big = allocator.Alloc(0x20000, AllocTag{});
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(IsQueueBacklogLarge(manager_)) << "less than 144 KiB free";
  allocator.Free(big);
  EXPECT_TRUE(IsQueueBacklogLarge(manager_));
  // Replaces the allocator with a newly built one, so the manager does not go on using the test's
  // arena.
  allocator = hxgl::CMemoryAllocator{};
}

// The battle's answers for the contact note: the scene's unit record and
// the army a side may note for a unit.
struct ContactWorld {
  // The first two members are answers, and their defaults let a contact be noted. The last two
  // keep the arguments of the latest army question and stay at -1 until it is asked.
  bool sceneUnit = true;
  int32_t army = 12;
  int32_t side = -1;
  int32_t unit = -1;
} g_contact;

TEST_F(DamageScalingTest, ContactWithAnotherUnitNotesItsArmyOnce) {
  // The global keeps its values between runs, so it is put back to its defaults before the
  // callbacks use it.
  g_contact = ContactWorld{};
  services_->unitKindFlag = [] { return g_contact.sceneUnit; };
  services_->contactNoteArmy = [](int32_t side, int32_t unit) {
    g_contact.side = side;
    g_contact.unit = unit;
    return g_contact.army;
  };
  ActionTestActor* a = Place(0, 0);
  ActionTestActor* b = Place(3, 40);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Bit 0x2 makes this actor side 1, which is the side the battle is then asked about. The unit
  // number passed on is the other actor's index, 40.
  a->status.SetFlags(0x2, 0);
  NoteContactedUnit(a, b);
  EXPECT_EQ(a->behaviour.pendingActors, (std::vector<int32_t>{40}));
  EXPECT_EQ(g_contact.side, 1);
  EXPECT_EQ(g_contact.unit, 40);

  // Each rule that stops it.
  a->behaviour.pendingActors.clear();
  // userValue holds the army already noted. Setting it to the 12 that the battle answers makes the
  // contact a repeat. From here on each check breaks one condition and restores it before the
  // next, so that an empty list points to a single rule.
  a->behaviour.userValue = 12;
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "the army already noted";
  a->behaviour.userValue = -1;
  g_contact.army = -1;
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "the battle names no army";
  g_contact.army = 12;
  g_contact.sceneUnit = false;
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "no scene unit record of type 0..11";
  g_contact.sceneUnit = true;
  NoteContactedUnit(a, a);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "itself";
  b->status.kind = 47;
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "a mount";
  b->status.kind = 3;
  // The other actor becomes side 0's player while this one is still side 1, so the two are
  // different players.
  b->status.SetFlags(0x1, 0);
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "another player's actor";
  b->status.ClearFlags(0x1, 0);
  // Clears both player bits at once, since either one would make the actor a player's.
  a->status.ClearFlags(0x3, 0);
  NoteContactedUnit(a, b);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "a is no player's";
  a->status.SetFlags(0x1, 0);
  ActionTestActor* far = Place(3, 160);
  ASSERT_NE(far, nullptr);
  NoteContactedUnit(a, far);
  EXPECT_TRUE(a->behaviour.pendingActors.empty()) << "no unit record past 149";
  // With the conditions restored the contact is noted again, which shows that the empty lists
  // above came from their own rules and not from a leftover state. The side is now 0, because the
  // actor was given bit 0x1 in place of 0x2.
  NoteContactedUnit(a, b);
  EXPECT_EQ(a->behaviour.pendingActors, (std::vector<int32_t>{40}));
  EXPECT_EQ(g_contact.side, 0);
}

}  // namespace

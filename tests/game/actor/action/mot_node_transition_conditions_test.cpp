/*
 * Checks what each numeric condition code of the action's transition vocabulary answers for a
 * given actor, node and world. Rig places an actor in a one-node graph, the test arranges flags,
 * status or service answers, and Test asks the base class for one code. Answers from outside the
 * actor come from one global world that SetUp and the case loop reset. A large table covers single
 * codes; separate tests cover codes that need several actors, the random generator, a special
 * status or a full sweep of values. The last test pins the direction classes at their quarter
 * boundaries.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "engine/core/shared_random.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// What the battle, the shell and the battle simulation answer in one case.
struct ConditionWorld {
  // While false, the unit service fails for slot 0 too, so no actor has a player's unit even if
  // its player flag is set.
  bool hasUnit = false;
  ActorPlayerUnit unit;
  int32_t clearObjectActor = -1;  // the actor whose unit object reads as clear
  bool hasSkills = false;
  // An empty slot holds -1. The values are handed out only while hasSkills is true.
  int32_t skills[6] = {-1, -1, -1, -1, -1, -1};
  // -1 stands for no battle: even the code for mode 0 must then be false.
  int32_t gameMode = -1;
  uint8_t controlByte = 0;
  int32_t relation = 0;
};
// The service lambdas capture nothing, so their answers have to live at namespace scope, where the
// lambdas and the cases both reach them.
ConditionWorld g_conditionWorld;

constexpr int32_t kPlayerIndex = 0;

class TransitionConditionTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // The world outlives each test, so without this reset a unit or control byte from an earlier
    // test would leak into the next one.
    g_conditionWorld = ConditionWorld{};
    services_->playerUnit = [](int32_t slot, ActorPlayerUnit* out) {
      // Only slot 0 can hold a unit. On false the output is left as the caller passed it, so a
      // reader has to check the result first.
      if (slot != 0 || !g_conditionWorld.hasUnit) return false;
      *out = g_conditionWorld.unit;
      return true;
    };
    services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
      if (slot != 0 || !g_conditionWorld.hasSkills) return false;
      for (int32_t i = 0; i < 6; ++i) out[i] = g_conditionWorld.skills[i];
      return true;
    };
    services_->gameModeSelector = [] { return g_conditionWorld.gameMode; };
    // The slot is ignored here, so any player check that a code needs must come from the code
    // itself; ControlByteOneNeedsAPlayer relies on that.
    services_->playerControlByte = [](int32_t) { return g_conditionWorld.controlByte; };
    // Both sides are ignored: the one relation value holds for every pair of sides in the test.
    services_->sideRelationValue = [](int32_t, int32_t) { return g_conditionWorld.relation; };
    services_->isUnitObjectClear = [](int32_t index) { return index == g_conditionWorld.clearObjectActor; };
  }

  // The actor of the kind at the index, in one node of the attributes.
  ActionTestActor* Rig(int32_t kind, int32_t index, MotNodeAttributes attributes = {}, int32_t nodeId = 100) {
    // Returns null when no actor can be placed, which is why the tests assert on the result before
    // they use it.
    ActionTestActor* actor = Place(kind, index);
    if (actor == nullptr) return nullptr;
    // The builder is kept in the fixture rather than on the stack, so it lasts after Rig returns.
    // Holding it by pointer keeps its address fixed when the vector grows with later actors.
    graphs_.push_back(std::make_unique<NodeGraphBuilder>());
    graphs_.back()->Node(GetNodeTableIndex(-1, nodeId), nodeId, attributes);
    // The graph must be installed before EnterNode, since the node being entered exists only in
    // this graph.
    graphs_.back()->Install(&actor->action);
    actor->action.EnterNode(nodeId);
    return actor;
  }

  // The qualified call switches off virtual dispatch, so the code asked first goes to the base
  // class. Calls the base makes on another actor's action can still reach that actor's override,
  // as the summon test shows.
  static bool Test(ActionTestActor* actor, int32_t code) {
    // The fixture's class chooses its conditions; the vocabulary is its
    // base's.
    return actor->action.CActModuleActionMotNode::TestCondition(code);
  }

  // One builder per rigged actor, kept until the fixture is destroyed.
  std::vector<std::unique_ptr<NodeGraphBuilder>> graphs_;
};

// Two things make a player's unit: the player flag on the status and a unit in slot 0 whose actor
// is this one's index. Cases that need only one half of the pair change the other afterwards.
void MakePlayer(ActionTestActor* actor) {
  actor->status.SetFlags(0x1, 0);
  g_conditionWorld.hasUnit = true;
  g_conditionWorld.unit.actor = actor->status.index;
}

// The arguments follow the order low word, high word, low word of the second flag set, so the
// third one is not a continuation of the first two.
MotNodeAttributes NodeFlags(uint32_t lo, uint32_t hi = 0, uint32_t lo2 = 0) {
  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = lo;
  attributes.nodeFlagsHi = hi;
  attributes.nodeFlags2Lo = lo2;
  return attributes;
}

// The loop rigs the actor from kind and attributes, runs arrange on it and then compares the
// answer to code with expected. The arrange function is a plain pointer, so its lambdas cannot
// capture and reach the world through the global.
struct ConditionCase {
  const char* name;
  int32_t code;
  int32_t kind;
  MotNodeAttributes attributes;
  void (*arrange)(ActionTestActor* actor);
  bool expected;
};

// Stands in for cases with no arrangement, because the loop calls the pointer without a null
// check.
void Nothing(ActionTestActor*) {}

// Many codes appear twice, once just meeting their rule and once just missing it, such as hold
// level 3 at 120 and at 119.9. Cases for codes that must be false, like 10, -1 and 262, switch on
// all node flags or a high chain count, so that a stray flag or counter test would show up as
// true.
const ConditionCase kConditionCases[] = {
    // Counters, player, mode and hold level.
    {"ChainAtLeastOneWithNoChain", 0, 0, {}, Nothing, false},
    {"ChainAtLeastOne", 0, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 1; }, true},
    {"ChainAtLeastFiveWithFour", 4, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 4; }, false},
    {"ChainAtMostOneWithNoChain", 78, 0, {}, Nothing, true},
    {"ChainAtMostTwoWithThree", 79, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 3; }, false},
    {"ChainTenNeedsTen", 141, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 9; }, false},
    {"ChainTen", 141, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 10; }, true},
    {"NotAPlayer", 5, 0, {}, Nothing, true},
    {"NotAPlayerForAPlayer", 5, 0, {}, MakePlayer, false},
    {"Player", 6, 0, {}, MakePlayer, true},
    {"PlayerTwoIsAPlayer", 6, 0, {}, [](ActionTestActor* a) { a->status.SetFlags(0x2, 0); }, true},
    {"GameModeThree", 210, 0, {}, [](ActionTestActor*) { g_conditionWorld.gameMode = 3; }, true},
    {"GameModeZeroWhileThree", 207, 0, {}, [](ActionTestActor*) { g_conditionWorld.gameMode = 3; }, false},
    {"NoBattleNoMode", 207, 0, {}, Nothing, false},
    {"HoldLevelTwo", 126, 0, {}, [](ActionTestActor* a) { a->action.holdTimer = 60.0f; }, true},
    {"HoldLevelThreeAtTwo", 127, 0, {}, [](ActionTestActor* a) { a->action.holdTimer = 119.9f; }, false},
    {"HoldLevelThree", 127, 0, {}, [](ActionTestActor* a) { a->action.holdTimer = 120.0f; }, true},
    {"Kind22Counted", 124, 0, {}, [](ActionTestActor* a) { a->action.addedStateCount[22] = 1; }, true},
    {"NeverCode", 10, 0, NodeFlags(~0u, ~0u, ~0u), [](ActionTestActor* a) { a->action.actionFlags = ~0ull; }, false},
    {"NeverCode184", 184, 0, {}, Nothing, false},

    // Node and action flags, requests and selector.
    {"ResetRequest", 34, 0, {}, [](ActionTestActor* a) { a->action.actionFlags = uint64_t{0x4} << 32; }, true},
    {"NodeBit200000", 50, 0, NodeFlags(0x200000), Nothing, true},
    {"NodeBit200000Absent", 50, 0, NodeFlags(0x400000), Nothing, false},
    {"LowBit31", 98, 0, {}, [](ActionTestActor* a) { a->action.actionFlags = 0x80000000u; }, true},
    {"Code45WithContact", 45, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.contactCount = 1; }, true},
    {"Code45BlockedByRecoveryHold", 45, 0, {},
     [](ActionTestActor* a) {
       a->action.actionRequest.contactCount = 1;
       // The contact alone makes code 45 true, as the case before shows; this action bit takes it
       // back. Code 46 gets the same setup further down and must answer the reverse.
       a->action.actionFlags = 0x40000000;
     },
     false},
    {"Code46IsTheOpposite", 46, 0, {},
     [](ActionTestActor* a) {
       a->action.actionRequest.contactCount = 1;
       a->action.actionFlags = 0x40000000;
     },
     true},
    {"DirectionAhead", 37, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestDirection = 0.5f; }, true},
    {"DirectionBehind", 38, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestDirection = -3.0f; },
     true},
    {"DirectionLeft", 39, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestDirection = 1.0f; }, true},
    {"DirectionRightIsNotLeft", 39, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestDirection = -1.0f; },
     false},
    {"NoRequest", 41, 0, {}, Nothing, false},
    {"RequestKind28IsNone", 41, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 28; }, false},
    {"RequestKind27", 41, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 27; }, true},
    {"RequestKindOne", 57, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 1; }, true},
    {"RequestKind14", 53, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 14; }, true},
    {"RequestKind14IsNotCode54", 54, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 14; },
     false},
    {"RequestKind17", 205, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 17; }, true},
    {"RequestKind22", 117, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestKind = 22; }, true},
    {"StandingAboveNoRequest", 36, 0, {}, Nothing, true},
    {"BelowTheRequestHeight", 36, 0, {}, [](ActionTestActor* a) { a->action.actionRequest.requestHeight = 50.0f; },
     false},
    {"Code35BelowTheRequestHeight", 35, 0, {},
     [](ActionTestActor* a) { a->action.actionRequest.requestHeight = 50.0f; }, true},
    {"AnchorUnusedMeansNear", 139, 0, {}, [](ActionTestActor* a) { a->position.Position.x = 5000.0f; }, true},
    {"FarFromTheAnchor", 139, 0, {},
     [](ActionTestActor* a) {
       // The anchor counts only with this bit set; without it even 5000 away is near. From the
       // origin, 300 and 300 lie about 424 apart, too far although each axis alone is below 400.
       a->action.actionFlags = uint64_t{0x200} << 32;
       a->position.Position.x = 300.0f;
       a->position.Position.z = 300.0f;
     },
     false},
    {"NearTheAnchor", 139, 0, {},
     [](ActionTestActor* a) {
       a->action.actionFlags = uint64_t{0x200} << 32;
       // 240 and 320 form a right triangle with a long side of exactly 400, so this point checks
       // that the limit itself still counts as near.
       a->position.Position.x = 240.0f;
       a->position.Position.z = 320.0f;
     },
     true},
    {"SelectorFive", 179, 0, {}, [](ActionTestActor* a) { a->action.selector = 5; }, true},
    {"SelectorNoneIsBelowTwo", 213, 0, {}, Nothing, false},
    {"SelectorTwo", 213, 0, {}, [](ActionTestActor* a) { a->action.selector = 2; }, true},
    {"LevelB", 150, 0, {},
     [](ActionTestActor* a) {
       // This bit in the high word makes the intake word count. Without it the same 6 is ignored,
       // as the next case shows.
       a->action.actionFlags = uint64_t{0x400000} << 32;
       a->action.intakeWord[2] = 6;
     },
     true},
    {"LevelBNeedsItsFlag", 150, 0, {}, [](ActionTestActor* a) { a->action.intakeWord[2] = 6; }, false},
    {"SummonFormationSix", 150, 88, {}, [](ActionTestActor* a) { a->status.formationWord = 6; }, true},
    {"SummonFormationSixIsNotSeven", 151, 87, {}, [](ActionTestActor* a) { a->status.formationWord = 6; }, false},
    {"FormationOnAnOfficer", 150, 0, {}, [](ActionTestActor* a) { a->status.formationWord = 6; }, false},
    {"LevelBWinsOverTheFormation", 150, 89, {},
     [](ActionTestActor* a) {
       a->action.actionFlags = uint64_t{0x400000} << 32;
       a->action.intakeWord[2] = 2;
       // The formation word alone would make code 150 true for a summon. Here the intake word is
       // in use and holds 2, so the 6 must not be consulted.
       a->status.formationWord = 6;
     },
     false},
    {"SummonWithoutFormation", 144, 88, {}, Nothing, false},

    // Heights.
    {"FallingSpeed", 15, 0, {}, [](ActionTestActor* a) { a->position.VerticalSpeed = -1.0f; }, true},
    {"RisingSpeed", 15, 0, {}, [](ActionTestActor* a) { a->position.VerticalSpeed = 1.0f; }, false},
    {"Within100OfTheGround", 16, 0, {}, [](ActionTestActor* a) { a->position.Position.y = 100.0f; }, true},
    {"Above100", 16, 0, {}, [](ActionTestActor* a) { a->position.Position.y = 100.5f; }, false},
    {"Within200", 198, 0, {}, [](ActionTestActor* a) { a->position.Position.y = 150.0f; }, true},
    {"NoLedgeWithoutAGrid", 12, 0, {}, Nothing, false},
    // The step reaches 150 above the motion point; the grid is at 0.
    {"StepHeightMeetsTheGrid", 14, 0, {}, [](ActionTestActor* a) { a->position.Position.y = -150.0f; }, true},
    {"StepHeightAboveTheGrid", 14, 0, {}, [](ActionTestActor* a) { a->position.Position.y = -149.0f; }, false},

    // Behaviour, status, input.
    {"ClimbStart", 18, 0, {}, [](ActionTestActor* a) { a->behaviour.canStartClimb = true; }, true},
    {"ClimbStartIsNotAMountSide", 18, 0, {}, [](ActionTestActor* a) { a->behaviour.plainMountSide = true; }, false},
    {"NearTheClimbTop", 19, 0, {}, [](ActionTestActor* a) { a->behaviour.nearClimbTop = true; }, true},
    {"LeaveTheClimb", 20, 0, {}, [](ActionTestActor* a) { a->behaviour.mustLeaveClimb = true; }, true},
    {"PlainMountOnTheNegativeSide", 24, 0, {},
     [](ActionTestActor* a) {
       a->behaviour.plainMountSide = true;
       // For a plain mount, code 24 wants this value at 0 and rejects 1. The side word is read
       // only together with the mount flag set above.
       a->behaviour.plainNegative = 0;
     },
     true},
    {"PlainMountOnThePositiveSideIsNot24", 24, 0, {},
     [](ActionTestActor* a) {
       a->behaviour.plainMountSide = true;
       a->behaviour.plainNegative = 1;
     },
     false},
    {"TypeBMountSide1", 136, 0, {},
     [](ActionTestActor* a) {
       a->behaviour.typeBMountSide = true;
       a->behaviour.typeBNegative = 1;
     },
     true},
    {"MashedFive", 133, 0, {}, [](ActionTestActor* a) { a->input.mashCount = 5; }, true},
    {"MashedNineIsNotTen", 134, 0, {}, [](ActionTestActor* a) { a->input.mashCount = 9; }, false},
    {"HoldTimeOver", 22, 0, {}, [](ActionTestActor* a) { a->status.holdTimeOver = true; }, true},
    {"Awake", 69, 0, {}, [](ActionTestActor* a) { a->status.awake = true; }, true},
    {"NotAwake", 70, 0, {}, [](ActionTestActor* a) { a->status.awake = true; }, false},
    {"NoRushTimer", 75, 0, {}, Nothing, true},
    {"CounterPartnerB", 73, 0, {}, [](ActionTestActor* a) { a->status.counterPartner[1] = a; }, true},
    {"CounterPartnerBIsNotA", 74, 0, {}, [](ActionTestActor* a) { a->status.counterPartner[1] = a; }, false},
    {"Dead", 43, 0, {}, [](ActionTestActor* a) { a->status.SetFlags(0x100, 0); }, true},
    {"AliveIs85", 85, 0, {}, Nothing, true},
    {"SecondWordArms", 142, 0, {}, [](ActionTestActor* a) { a->status.SetFlags(0, 0x400); }, true},
    {"ParamKindTwo", 31, 0, {}, [](ActionTestActor* a) { a->status.paramKinds = {2}; }, true},
    {"ParamKindTwoNeedsAKnownKind", 31, 0, {},
     [](ActionTestActor* a) {
       a->status.paramKinds = {2};
       // Changes the kind after the actor has been placed, so the loop has to put the old one back
       // before the pool takes the actor.
       a->status.kind = 131;
     },
     false},
    {"RushTargetForAPadPlayer", 77, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       // The actor serves as its own target, since code 77 is only asked whether there is one.
       a->status.rushTarget = a;
     },
     true},
    {"RushTargetIgnoredOnControlByteOne", 77, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       // The target is still set, but with this control byte code 77 no longer takes it into
       // account.
       g_conditionWorld.controlByte = 1;
       a->status.rushTarget = a;
     },
     false},
    {"ControlByteOne", 194, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.controlByte = 1;
     },
     true},
    {"ControlByteOneNeedsAPlayer", 194, 0, {}, [](ActionTestActor*) { g_conditionWorld.controlByte = 1; }, false},
    {"CollisionFlag100", 195, 0, {}, [](ActionTestActor* a) { a->collision.flags = 0x100; }, true},
    {"BehaviourStateBit10", 113, 48, {}, [](ActionTestActor* a) { a->behaviour.stateWord = 0x10; }, true},
    {"BehaviourStateOtherBits", 113, 48, {}, [](ActionTestActor* a) { a->behaviour.stateWord = ~0x10u; }, false},
    {"NoTarget", 193, 0, {}, Nothing, false},

    // Actor kinds.
    {"SummonKind", 140, 88, {}, Nothing, true},
    {"Kind90IsNoSummon", 140, 90, {}, Nothing, false},
    {"MountWithItsBit", 132, 47, {}, [](ActionTestActor* a) { a->action.actionFlags = uint64_t{0x400} << 32; }, true},
    {"MountBitOnAnOfficer", 132, 0, {}, [](ActionTestActor* a) { a->action.actionFlags = uint64_t{0x400} << 32; },
     false},
    {"MountWithoutRider", 128, 90, {}, Nothing, true},
    {"MountWithRider", 128, 47, {}, [](ActionTestActor* a) { a->status.rider = a; }, false},
    {"OfficerIsNoMount", 128, 0, {}, Nothing, false},
    {"ObjectStateTwo", 105, 43, {},
     [](ActionTestActor* a) {
       // Bit 0x1 marks the object state as in use. A state of 2 without the bit is false in the
       // next case, and the bit with state 1 is false as well.
       a->status.objectFlags = 0x1;
       a->status.objectState = 2;
     },
     true},
    {"ObjectStateTwoUnused", 105, 44, {}, [](ActionTestActor* a) { a->status.objectState = 2; }, false},
    {"ObjectStateOne", 105, 44, {},
     [](ActionTestActor* a) {
       a->status.objectFlags = 0x1;
       a->status.objectState = 1;
     },
     false},
    {"ObjectStateOnAnOfficer", 105, 0, {},
     [](ActionTestActor* a) {
       a->status.objectFlags = 0x1;
       a->status.objectState = 2;
     },
     false},
    {"ObjectClearInUse", 106, 44, {},
     [](ActionTestActor* a) {
       a->status.objectFlags = 0x1;
       // The service reports only this index as clear. Code 106 needs that answer, the in-use bit
       // and an object kind together, and the cases below drop one of the three at a time.
       g_conditionWorld.clearObjectActor = a->status.index;
     },
     true},
    {"ObjectClearUnused", 106, 43, {},
     [](ActionTestActor* a) { g_conditionWorld.clearObjectActor = a->status.index; }, false},
    {"ObjectNotClear", 106, 43, {}, [](ActionTestActor* a) { a->status.objectFlags = 0x1; }, false},
    {"ObjectClearOnAnOfficer", 106, 0, {},
     [](ActionTestActor* a) {
       a->status.objectFlags = 0x1;
       g_conditionWorld.clearObjectActor = a->status.index;
     },
     false},
    {"ClonePhaseZero", 86, 67, {}, [](ActionTestActor* a) { a->status.phaseWord = 0; }, true},
    {"ClonePhaseThree", 89, 72, {}, [](ActionTestActor* a) { a->status.phaseWord = 3; }, true},
    {"ClonePhaseThreeIsNotFour", 90, 72, {}, [](ActionTestActor* a) { a->status.phaseWord = 3; }, false},
    {"ClonePhaseTen", 190, 80, {}, [](ActionTestActor* a) { a->status.phaseWord = 10; }, true},
    {"ClonePhaseTwelve", 192, 86, {}, [](ActionTestActor* a) { a->status.phaseWord = 12; }, true},
    {"ClonePhaseNineIsNotCode190", 190, 86, {}, [](ActionTestActor* a) { a->status.phaseWord = 9; }, false},
    {"CloneWithoutPhase", 86, 67, {}, Nothing, false},
    {"PhaseOnAnOfficer", 86, 0, {}, [](ActionTestActor* a) { a->status.phaseWord = 0; }, false},
    {"PhaseOnASummon", 86, 87, {}, [](ActionTestActor* a) { a->status.phaseWord = 0; }, false},
    {"Code111OtherKindsReadTheirBit", 111, 0, {},
     [](ActionTestActor* a) { a->action.actionFlags = uint64_t{0x800} << 32; }, true},

    // Player unit.
    {"GaugeExactly100", 101, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       // Exactly 100 is enough and 99 is not. Code 101 reads the second gauge entry.
       g_conditionWorld.unit.gauge[1] = 100;
     },
     true},
    {"Gauge99", 101, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.unit.gauge[1] = 99;
     },
     false},
    {"GaugeSkill24", 102, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.hasSkills = true;
       // The skill sits in the last of the six slots, so the search has to run to the end. No
       // gauge is filled, so the skill alone must satisfy the code.
       g_conditionWorld.skills[5] = 24;
     },
     true},
    {"GaugeOfAnotherUnitsActor", 100, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       // Set after MakePlayer, so slot 0 still has a unit, with a full enough gauge, but one that
       // belongs to another actor.
       g_conditionWorld.unit.actor = 5;
       g_conditionWorld.unit.gauge[0] = 200;
     },
     false},
    {"GuardSkill21", 44, 0, NodeFlags(0x400, 0x2),
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.hasSkills = true;
       g_conditionWorld.skills[0] = 21;
     },
     true},
    {"GuardSkill21NotWhenDead", 44, 0, NodeFlags(0x400, 0x2),
     [](ActionTestActor* a) {
       MakePlayer(a);
       // The skill, the node flags and the player are the same as in the case above; only the
       // death flag differs, and it alone turns the answer to false.
       a->status.SetFlags(0x100, 0);
       g_conditionWorld.hasSkills = true;
       g_conditionWorld.skills[0] = 21;
     },
     false},
    {"Code44ByNodeBit80", 44, 0, NodeFlags(0x80), Nothing, true},
    {"CharacterValue", 215, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.unit.character = 7;
       // Code 215 asks for the value 3. The next case keeps this record and asks code 214, which
       // wants 92.
       GetCharacterRecord(GetCharacterTable(), 7)->value18 = 3;
     },
     true},
    {"CharacterValueOther", 214, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.unit.character = 7;
       GetCharacterRecord(GetCharacterTable(), 7)->value18 = 3;
     },
     false},
    {"CharacterIndexBeyondTheTable", 214, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       // The index lies past the end of the table, so there is no record to read and the code has
       // to answer false.
       g_conditionWorld.unit.character = 2360;
     },
     false},
    {"WeaponTypeOfTheCharacter", 33, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.unit.character = 8;
       GetCharacterRecord(GetCharacterTable(), 8)->weaponType = 12;
       a->status.weaponTypeId = 12;
     },
     true},
    {"WeaponTypeAbove124CountsAsNone", 33, 0, {},
     [](ActionTestActor* a) {
       MakePlayer(a);
       g_conditionWorld.unit.character = 8;
       // 200 is above 124 and is treated as no weapon type, which then equals the -1 in the
       // status.
       GetCharacterRecord(GetCharacterTable(), 8)->weaponType = 200;
       a->status.weaponTypeId = -1;
     },
     true},

    // Added states.
    {"Kind29FifthAnswerZero", 186, 0, {}, [](ActionTestActor* a) { GiveTimedState(&a->action, 29, 50.0f); }, true},
    {"Kind29FifthAnswerTwo", 188, 0, {}, [](ActionTestActor* a) { GiveTimedState(&a->action, 29, 50.0f); }, false},
    {"NoKind29", 186, 0, {}, Nothing, false},

    // Bad input.
    {"NegativeCode", -1, 0, NodeFlags(~0u, ~0u, ~0u), [](ActionTestActor* a) { a->action.chainCount = 100; }, false},
    {"CodeBeyondTheVocabulary", 262, 0, NodeFlags(~0u, ~0u, ~0u),
     [](ActionTestActor* a) { a->action.chainCount = 100; }, false},
    {"LargeCode", 0x7fff, 0, {}, [](ActionTestActor* a) { a->action.chainCount = 100; }, false},
};

TEST_F(TransitionConditionTest, EachCodeAnswersItsOwnTest) {
  // The table is allocated once for all cases, so a record changed by one case keeps its values
  // for the later ones. Cases that compare a record's field therefore write it first.
  ASSERT_TRUE(AllocateCharacterTable());
  // One actor per case; a player's unit is bound to whatever index it has.
  int32_t index = 0;
  for (const ConditionCase& c : kConditionCases) {
    // Reset before each actor is rigged, because arrange functions change only the fields they
    // need and count on defaults for the rest.
    g_conditionWorld = ConditionWorld{};
    ActionTestActor* actor = Rig(c.kind, index++, c.attributes);
    ASSERT_NE(actor, nullptr) << c.name;
    c.arrange(actor);
    EXPECT_EQ(Test(actor, c.code), c.expected) << c.name;
    // Takes the added states off while the actor is still placed, so that none outlives its case.
    ReleaseAllAddStates(&actor->action);
    actor->status.kind = c.kind;  // the pool takes the actor back by its kind
  }
  ReleaseCharacterTable();
}

// Codes 199 to 204 sort the value of a kind-27 state, the last argument of InitTimed, into bands
// and are all false without such a state. A band includes its lower edge: 20 belongs to code 202
// and no longer to 201.
TEST_F(TransitionConditionTest, AddedStateValuesSelectTheirBand) {
  ActionTestActor* actor = Rig(0, 3);
  ASSERT_NE(actor, nullptr);
  for (int32_t code = 199; code <= 204; ++code) EXPECT_FALSE(Test(actor, code)) << "no kind-27 state: " << code;
  CActAddStateBase* state = CreateAddedState(27, manager_);
  ASSERT_NE(state, nullptr);
  state->InitTimed(27, 100.0f, 20.0f);
  CountAddStateKind(&actor->action, state);
  EXPECT_TRUE(Test(actor, 199));
  EXPECT_FALSE(Test(actor, 201)) << "20 is not in [10, 20)";
  EXPECT_TRUE(Test(actor, 202));
  // Gives the attached state a new value in place; it was counted above and must not be counted a
  // second time.
  state->InitTimed(27, 100.0f, 40.0f);
  EXPECT_TRUE(Test(actor, 204));
  EXPECT_FALSE(Test(actor, 203));
  ReleaseAllAddStates(&actor->action);
}

TEST_F(TransitionConditionTest, ChanceCodesStepTheSharedGeneratorOnce) {
  ActionTestActor* actor = Rig(0, 3);
  ASSERT_NE(actor, nullptr);
  // Code 7 is a chance of 50 percent and code 206 one of 33. Each is replayed from the same seed
  // with a direct draw, which must give the same answer and leave the same seed. An extra or
  // missing step would shift every later draw from the shared generator.
  for (int32_t code : {7, 206}) {
    SetRandomSeed(12345);
    const bool answer = Test(actor, code);
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(12345);
    EXPECT_EQ(RandomPercent(code == 7 ? 50 : 33), answer) << code;
    EXPECT_EQ(GetRandomSeed(), after) << "one step: " << code;
  }
  SetRandomSeed(12345);
  EXPECT_FALSE(Test(actor, 10));
  EXPECT_EQ(GetRandomSeed(), 12345u) << "other codes leave the generator alone";
}

TEST_F(TransitionConditionTest, TargetWithin1000ReadsTheRushTargetAndTheSideRelation) {
  ActionTestActor* target = Rig(0, 20);
  ActionTestActor* actor = Rig(0, kPlayerIndex);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(actor, nullptr);
  actor->status.rushTarget = target;
  // 999 is inside and 1000 is not, so the limit is strict. The actor is not a player yet, and its
  // rush target is used as it stands.
  target->position.Position.x = 999.0f;
  EXPECT_TRUE(Test(actor, 193));
  target->position.Position.x = 1000.0f;
  EXPECT_FALSE(Test(actor, 193));
  target->position.Position.x = 10.0f;
  MakePlayer(actor);
  // With control byte 1 the side relation comes into play: at distance 10 a relation of 2 rejects
  // the target and 0 accepts it.
  g_conditionWorld.controlByte = 1;
  g_conditionWorld.relation = 2;
  EXPECT_FALSE(Test(actor, 193)) << "a related side is never a target";
  g_conditionWorld.relation = 0;
  EXPECT_TRUE(Test(actor, 193));
}

TEST_F(TransitionConditionTest, OwnerAtGoalNeedsItsFormationStateAndTheGoalWithin200) {
  // The owner answers the formation state in a node of that bit.
  ActionTestActor* vehicle = Rig(48, 160, NodeFlags(0, 0x100));
  ASSERT_NE(vehicle, nullptr);
  // The behaviour reaches its owner only through this link, so it has to be set by hand before the
  // code can ask for the formation state.
  vehicle->behaviour.status = &vehicle->status;
  vehicle->position.Position = hxgl::S_VECTOR4{1000.0f, 900.0f, 1000.0f, 1.0f};
  EXPECT_FALSE(Test(vehicle, 112)) << "a behaviour without a goal";
  vehicle->behaviour.hasGoal = true;
  // 120 across and 160 deep: 200 away, however high the goal lies.
  vehicle->behaviour.goal = hxgl::S_VECTOR4{1120.0f, -500.0f, 1160.0f, 1.0f};
  EXPECT_FALSE(Test(vehicle, 112)) << "200 is not within 200";
  // One unit less in depth gives the square root of 120 x 120 + 159 x 159, about 199.2, which is
  // just inside.
  vehicle->behaviour.goal.z = 1159.0f;
  EXPECT_TRUE(Test(vehicle, 112));

  // This vehicle stands exactly on its goal but its node lacks the formation bit, so the distance
  // alone must not be enough.
  ActionTestActor* idle = Rig(48, 161);
  ASSERT_NE(idle, nullptr);
  idle->behaviour.status = &idle->status;
  idle->behaviour.hasGoal = true;
  idle->behaviour.goal = idle->position.Position;
  EXPECT_FALSE(Test(idle, 112)) << "at the goal but not in the formation state";
  // With the link gone the code must answer false instead of following a null pointer.
  idle->behaviour.status = nullptr;
  EXPECT_FALSE(Test(idle, 112)) << "a behaviour without its owner link";
}

TEST_F(TransitionConditionTest, SummonsAskTheirPartnerTheCharacterTest) {
  ActionTestActor* partner = Rig(0, 50);
  ActionTestActor* summon = Rig(88, 1260);
  ActionTestActor* officer = Rig(0, 51);
  ASSERT_NE(partner, nullptr);
  ASSERT_NE(summon, nullptr);
  ASSERT_NE(officer, nullptr);
  EXPECT_FALSE(Test(summon, 185)) << "no partner";
  summon->status.partner = partner;
  EXPECT_FALSE(Test(summon, 185)) << "the partner fails code 33";
  ASSERT_FALSE(partner->action.asked.empty());
  // The partner's action records the codes it is asked. Finding 33 last shows that code 185 on the
  // summon became code 33 on the partner.
  EXPECT_EQ(partner->action.asked.back(), 33);
  // Makes the partner's override answer true for code 33, so the summon's answer can change
  // without a character record.
  partner->action.trueCodes = {33};
  EXPECT_TRUE(Test(summon, 185));
  officer->status.partner = partner;
  EXPECT_FALSE(Test(officer, 185)) << "only the summoned soldiers ask";
}

TEST_F(TransitionConditionTest, LandingBandOfTheClonesLandsAtOnce) {
  // Both actors enter node 1650 and are lifted to the same height of 500, so the kind is the only
  // difference that can decide between codes 8 and 9.
  ActionTestActor* clone = Rig(67, 30, {}, 1650);
  ASSERT_NE(clone, nullptr);
  clone->position.Position.y = 500.0f;
  EXPECT_TRUE(Test(clone, 8));
  EXPECT_FALSE(Test(clone, 9));
  ActionTestActor* officer = Rig(0, 31, {}, 1650);
  ASSERT_NE(officer, nullptr);
  officer->position.Position.y = 500.0f;
  EXPECT_FALSE(Test(officer, 8)) << "high above the ground";
  EXPECT_TRUE(Test(officer, 9));
}

TEST_F(TransitionConditionTest, WithoutANodeTheNodeCodesAreFalseAndNothingBreaks) {
  // Uses Place instead of Rig, so no graph is installed and there is no current node.
  ActionTestActor* actor = Place(0, 40);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(actor->action.currentNode, nullptr);
  EXPECT_FALSE(Test(actor, 48));
  EXPECT_FALSE(Test(actor, 28));
  EXPECT_FALSE(Test(actor, 44));
  EXPECT_TRUE(Test(actor, 78)) << "the chain does not need a node";
  EXPECT_EQ(actor->action.SelectTransition(), nullptr);
  EXPECT_EQ(actor->action.SelectEndTransition(), nullptr);
  // Advancing without a node must leave the id at -1 and not crash.
  actor->action.AdvanceAtNodeEnd();
  EXPECT_EQ(actor->action.GetNodeId(), -1);
  MotNodeTransition t;
  // A target that would be an ordinary node id, but without a graph the transition must not move
  // the actor anywhere.
  t.target = 12;
  actor->action.TakeTransition(&t, false);
  EXPECT_EQ(actor->action.GetNodeId(), -1);
}

// The character value each of codes 214-261 asks for.
struct CharacterValueCase {
  int32_t code;
  int16_t value;
};
// The values follow no order that could be computed from the code, so each pair is spelled out. No
// value occurs twice, which the check on value 107 depends on.
const CharacterValueCase kCharacterValueCases[] = {
    {214, 92},  {215, 3},   {216, 93},  {217, 5},   {218, 94},  {219, 8},   {220, 104}, {221, 95},
    {222, 13},  {223, 14},  {224, 17},  {225, 96},  {226, 105}, {227, 106}, {228, 97},  {229, 24},
    {230, 107}, {231, 98},  {232, 83},  {233, 30},  {234, 31},  {235, 33},  {236, 99},  {237, 108},
    {238, 100}, {239, 37},  {240, 84},  {241, 109}, {242, 86},  {243, 110}, {244, 101}, {245, 45},
    {246, 111}, {247, 102}, {248, 49},  {249, 103}, {250, 112}, {251, 113}, {252, 88},  {253, 114},
    {254, 90},  {255, 115}, {256, 70},  {257, 116}, {258, 117}, {259, 118}, {260, 119}, {261, 120},
};

TEST_F(TransitionConditionTest, CharacterValueCodesEachMatchTheirOwnValue) {
  ASSERT_TRUE(AllocateCharacterTable());
  ActionTestActor* actor = Rig(0, 3);
  ASSERT_NE(actor, nullptr);
  MakePlayer(actor);
  g_conditionWorld.unit.character = 7;
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 7);
  // 48 is 261 - 214 + 1, so a pair dropped from the table is noticed.
  ASSERT_EQ(std::size(kCharacterValueCases), 48u);
  for (const CharacterValueCase& c : kCharacterValueCases) {
    record->value18 = c.value;
    EXPECT_TRUE(Test(actor, c.code)) << c.code;
    // The raised value may belong to another code: 92 + 1 is 93, which code 216 asks for. Only the
    // code under test has to turn false.
    record->value18 = static_cast<int16_t>(c.value + 1);
    EXPECT_FALSE(Test(actor, c.code)) << c.code << " with " << c.value + 1;
  }
  // Only the matching code holds for a value.
  record->value18 = 107;
  // 107 belongs to code 230, so the other 47 codes must all reject it.
  for (const CharacterValueCase& c : kCharacterValueCases) EXPECT_EQ(Test(actor, c.code), c.code == 230) << c.code;
  // Not a player's unit: false.
  record->value18 = 92;
  // The record now holds the 92 that code 214 wants, but the unit belongs to actor 99, so the
  // binding alone makes the answer false.
  g_conditionWorld.unit.actor = 99;
  EXPECT_FALSE(Test(actor, 214));
  ReleaseCharacterTable();
}

// The request kind each request code asks for.
struct RequestKindCase {
  int32_t code;
  int32_t kind;
};
// Covers kinds 0 to 27 once each. The codes are scattered over the vocabulary, so a kind cannot be
// derived from its code.
const RequestKindCase kRequestKindCases[] = {
    {68, 0},   {57, 1},   {64, 2},   {63, 3},   {56, 4},   {55, 5},   {65, 6},   {66, 7},   {60, 8},   {59, 9},
    {58, 10},  {61, 11},  {62, 12},  {67, 13},  {53, 14},  {54, 15},  {52, 16},  {205, 17}, {108, 18}, {110, 19},
    {115, 20}, {116, 21}, {117, 22}, {118, 23}, {119, 24}, {120, 25}, {121, 26}, {122, 27},
};

TEST_F(TransitionConditionTest, RequestCodesEachMatchOnlyTheirRequestKind) {
  ActionTestActor* actor = Rig(0, 3);
  ASSERT_NE(actor, nullptr);
  // Runs one step past both ends of the table. Kinds -1 and 28 both mean no request and must match
  // none of the codes.
  for (int32_t kind = -1; kind <= 28; ++kind) {
    actor->action.actionRequest.requestKind = kind;
    for (const RequestKindCase& c : kRequestKindCases) {
      EXPECT_EQ(Test(actor, c.code), c.kind == kind) << "code " << c.code << " kind " << kind;
    }
  }
}

TEST_F(TransitionConditionTest, RunOffAnEdgeNeedsTheRunNodeFallingSpeedGroundAndPace) {
  // The run node is marked by a bit in the second flag set, hence the third argument.
  ActionTestActor* actor = Rig(0, 3, NodeFlags(0, 0, 0x8000));
  ActionTestActor* plain = Rig(0, 4);
  ASSERT_NE(plain, nullptr);
  for (ActionTestActor* a : {actor, plain}) {
    // Both actors get the same speeds, so only the node flag can separate their answers. The steps
    // below then break one condition at a time and restore it before the next.
    a->position.VerticalSpeed = -1.0f;
    a->position.MoveSpeed = 18.5f;
  }
  EXPECT_TRUE(Test(actor, 17));
  EXPECT_FALSE(Test(plain, 17)) << "not in a run node";
  actor->position.MoveSpeed = 18.0f;
  EXPECT_FALSE(Test(actor, 17)) << "the pace must be above 18";
  actor->position.MoveSpeed = 18.5f;
  actor->position.VerticalSpeed = 0.0f;
  EXPECT_FALSE(Test(actor, 17));
  actor->position.VerticalSpeed = -1.0f;
  // Half a unit above the grid already counts as off the ground, while speed and pace are valid
  // again.
  actor->position.Position.y = 0.5f;
  EXPECT_FALSE(Test(actor, 17)) << "off the ground";
}

TEST_F(TransitionConditionTest, LinkedActorBusyReadsTheStockAndTheRecoveryNode) {
  ActionTestActor* actor = Rig(0, 3);
  ActionTestActor* recovering = Rig(0, 4, NodeFlags(0x2000));
  // Index 160 falls in the range 150 to 299, where the stock is not read and the answer depends on
  // the linked actor instead.
  ActionTestActor* linked = Rig(0, 160);
  ASSERT_NE(linked, nullptr);
  EXPECT_FALSE(Test(actor, 27));
  actor->status.ranbuStock = true;
  EXPECT_TRUE(Test(actor, 27));
  recovering->status.ranbuStock = true;
  EXPECT_FALSE(Test(recovering, 27)) << "a recovery node also needs A.hi 0x4000";
  recovering->action.actionFlags = uint64_t{0x4000} << 32;
  EXPECT_TRUE(Test(recovering, 27));
  // Being awake overrides both the stock and the action bit, which are still set from the lines
  // above.
  recovering->status.awake = true;
  EXPECT_FALSE(Test(recovering, 27));
  linked->status.ranbuStock = true;
  EXPECT_FALSE(Test(linked, 27)) << "an actor 150..299 without a link";
  // With a link it asks its rider's action whether it is in a node of
  // node-high bit 0x4000, whatever its own stock.
  ActionTestActor* calm = Rig(0, 6);
  ActionTestActor* busy = Rig(0, 7, NodeFlags(0, 0x4000));
  ASSERT_NE(busy, nullptr);
  linked->status.rider = calm;
  EXPECT_FALSE(Test(linked, 27));
  linked->status.rider = busy;
  // The stock is taken away as the busy rider is linked, so the true answer can only come from the
  // rider's node.
  linked->status.ranbuStock = false;
  EXPECT_TRUE(Test(linked, 27));
}

TEST_F(TransitionConditionTest, MountsReachTheirBurstLimitCappedAt500) {
  // Gives two vehicles a limit and answers -1 for the others. 40 is used as it is, 900 is cut to
  // 500, and with -1 even a counter of 1000 does not reach anything.
  services_->vehicleBurstThreshold = [](int32_t vehicle) -> int32_t {
    if (vehicle == 3) return 40;
    if (vehicle == 4) return 900;
    return -1;
  };
  ActionTestActor* mount = Rig(47, 160);
  ASSERT_NE(mount, nullptr);
  CActModuleStatusVehicle vehicle;
  vehicle.kind = 47;
  vehicle.index = 160;
  // The fixture's status is kept aside, because the mount's action needs a vehicle status for its
  // number and counter.
  CActModuleStatusBase* own = mount->action.status;
  mount->action.status = &vehicle;
  struct Case {
    int32_t number;
    int32_t counter;
    bool reached;
  };
  const Case cases[] = {{3, 39, false}, {3, 40, true}, {4, 499, false}, {4, 500, true},
                        {5, 1000, false}, {280, 1000, false}, {-1, 1000, false}};
  for (const Case& c : cases) {
    vehicle.vehicleNumber = c.number;
    vehicle.burstCounter = c.counter;
    EXPECT_EQ(Test(mount, 111), c.reached) << c.number << " " << c.counter;
  }
  vehicle.vehicleNumber = 3;
  vehicle.burstCounter = 0;
  // This is the bit that makes code 111 true for an officer. With a counter of 0 the mount must
  // ignore it.
  mount->action.actionFlags = uint64_t{0x800} << 32;
  EXPECT_FALSE(Test(mount, 111)) << "a mount reads its counter, not the bit";
  // The vehicle status is a local object. Without this line the action would keep a pointer to it
  // after the test body has ended.
  mount->action.status = own;
}

TEST_F(TransitionConditionTest, ModelPointHighNeedsItsNodeBit) {
  // Low bit 0x400 alone is not enough, and the second actor adds the 0x2 that code 28 needs. The
  // third has 0x2 in both words, which sends the test to the model.
  ActionTestActor* bare = Rig(0, 3, NodeFlags(0x400));
  ActionTestActor* grounded = Rig(0, 4, NodeFlags(0x2 | 0x400));
  ActionTestActor* unloaded = Rig(0, 5, NodeFlags(0x2, 0x2));
  ASSERT_NE(unloaded, nullptr);
  EXPECT_FALSE(Test(bare, 28));
  EXPECT_TRUE(Test(grounded, 28));
  EXPECT_FALSE(Test(unloaded, 28)) << "the model is not loaded";
}

TEST_F(TransitionConditionTest, LookCodesReadTheirOwnParameterAndLookWord) {
  ASSERT_TRUE(AllocateCharacterTable());
  // Only unit 3 has a record. It names actor 3, the index rigged below, and character 9, whose
  // look words the test changes.
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    if (unit != 3) return false;
    out->character = 9;
    out->actor = 3;
    return true;
  };
  ActionTestActor* actor = Rig(0, 3);
  ASSERT_NE(actor, nullptr);
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 9);
  // Code 103 reads word 1 and code 104 word 2. The word 468 makes either of them false, while 467
  // and 0 let them pass; the next pair of values swaps the results.
  record->lookWords[1] = 467;
  record->lookWords[2] = 468;
  actor->status.paramKinds = {4, 5};
  EXPECT_TRUE(Test(actor, 103));
  EXPECT_FALSE(Test(actor, 104)) << "its word is 468";
  record->lookWords[1] = 468;
  record->lookWords[2] = 0;
  EXPECT_FALSE(Test(actor, 103));
  EXPECT_TRUE(Test(actor, 104));
  // Word 2 is still 0 and would pass, so dropping parameter 5 is the only reason for the false
  // answer.
  actor->status.paramKinds = {4};
  EXPECT_FALSE(Test(actor, 104)) << "104 asks for parameter 5";
  record->lookWords[1] = 0;
  EXPECT_TRUE(Test(actor, 103));
  actor->status.paramKinds = {5};
  EXPECT_FALSE(Test(actor, 103)) << "103 asks for parameter 4";
  actor->status.paramKinds = {4};
  // The parameter and the word both still fit code 103; only the kind, one above the highest
  // accepted, changes the answer.
  actor->status.kind = 47;
  EXPECT_FALSE(Test(actor, 103)) << "kinds above 46";
  // Puts back the kind the actor was placed with, by which the pool takes it back.
  actor->status.kind = 0;
  ReleaseCharacterTable();
}

// The classes are 0 ahead, 1 behind, 2 left and 3 right. A quarter turn is centred on each, and an
// angle exactly on a boundary, such as pi/4 or 3 pi/4, goes to the class farther from straight
// ahead.
TEST(DirectionClassTest, QuarterBoundaries) {
  EXPECT_EQ(GetDirectionClass(0.0f), 0);
  EXPECT_EQ(GetDirectionClass(0.7853981f), 0);
  EXPECT_EQ(GetDirectionClass(0.7853982f), 2);
  EXPECT_EQ(GetDirectionClass(-0.7853982f), 3);
  EXPECT_EQ(GetDirectionClass(2.3561945f), 1);
  EXPECT_EQ(GetDirectionClass(-3.1f), 1);
}

}  // namespace

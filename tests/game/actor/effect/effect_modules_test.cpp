// The human, vehicle and arms effect modules' frame steps as the actor
// frame pass calls them (Update through the role base): continuous
// effects started and stopped with their conditions, the hide, the fall,
// the awakening, the body trail, water and splash, weather, the motion
// effect events with each module's rules, the mount and aim markers, the
// beam and the movement sound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/behaviour/act_module_behavior_arms.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/effect/act_module_effect_arms.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_human_talk.h"
#include "game/actor/effect/act_module_effect_vehicle.h"
#include "game/actor/effect/look_at_matrix.h"
#include "game/actor/effect/motion_trail.h"
#include "game/actor/effect/water_effects.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/data/state/item_record.h"
#include "game/data/state/system_option_record.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/game/actor/effect/effect_event_fixture.h"

namespace {

using namespace effect_test;

using HumanActor = EventActorOf<CActModuleEffectHuman>;
using VehicleActor = EventActorOf<CActModuleEffectVehicle>;
using ArmsActor = EventActorOf<CActModuleEffectArms, CActModuleBehaviorArms>;

// What the frame pass does: the effect module's Update through its base.
void StepEffectModule(CActDataBase* actor) { actor->GetEffect()->Update(); }

// The fake adds to its call lists until a test clears them, so the count covers everything since
// the last clear. Loops over cases therefore clear a list before they step a new actor.
int32_t CountKind(const std::vector<KindCall>& calls, int32_t kind) {
  int32_t n = 0;
  for (const KindCall& call : calls) n += call.kind == kind ? 1 : 0;
  return n;
}

int32_t CountRequests(const std::vector<Request>& requests, int32_t id) {
  int32_t n = 0;
  for (const Request& request : requests) n += request.id == id ? 1 : 0;
  return n;
}

// Passed as the first argument of SetFlags, this bit makes the module treat the actor as a player.
// An actor wired without it gets the treatment the cases call a soldier's.
constexpr uint32_t kPlayerOne = 0x1;

class EffectModulesTest : public MotionEffectEventsTest {};

// ------------------------------------------------------------ the human: events

TEST_F(EffectModulesTest, TheHumansStepPlaysItsEventsIntoItsSlotsAndRecordsSignals) {
  // An event with its kind set is a signal: its effect id 500 is not asked for, only its place in
  // the node's event list is recorded.
  MotionEffectEventSpec signal = Event(500, 4, 0);
  signal.kind = 3;
  EventNode node({Event(100, 4, 0), Event(2000, 4, 40), signal});
  HumanActor actor;
  WireEventActor(&actor, 7, &node, 4.0f);
  StepEffectModule(&actor);
  EXPECT_EQ(CountRequests(effects_.requests, 100), 1);
  EXPECT_EQ(CountRequests(effects_.requests, 2000), 1);
  EXPECT_FALSE(actor.effect.slots[0].IsFree());
  EXPECT_EQ(actor.effect.CountSignalEvents(), 1);
  // The recorded value is the event's index in the node's list, here the third entry, and not its
  // kind of 3. The 25-event test below tells the two apart: all its events have kind 1, yet entry
  // 24 reads 24.
  EXPECT_EQ(actor.effect.GetSignalEvent(0), 2);

  // The next frame's step empties the signal events first and steps the slot.
  actor.action.actionTime = 5.0f;
  StepEffectModule(&actor);
  EXPECT_EQ(actor.effect.CountSignalEvents(), 0);
  // The slot starts with 40 - 4 = 36 and loses one per step. It is stepped already in the frame
  // that fills it, which makes 35 and then 34.
  EXPECT_FLOAT_EQ(actor.effect.slots[0].remaining, 34.0f);  // 40 - 4, two steps
}

// The signal list holds 25 entries. Later ones in the same frame are dropped rather than
// overwriting earlier ones, and reading past the last entry answers -1.
TEST_F(EffectModulesTest, AFrameOfMoreThan25SignalEventsKeepsTheFirst25) {
  std::vector<MotionEffectEventSpec> specs;
  for (int32_t i = 0; i < 30; ++i) {
    MotionEffectEventSpec spec = Event(500, 2, 0);
    spec.kind = 1;
    specs.push_back(spec);
  }
  EventNode node(specs);
  HumanActor actor;
  WireEventActor(&actor, 7, &node, 2.0f);
  StepEffectModule(&actor);
  EXPECT_EQ(actor.effect.CountSignalEvents(), 25);
  EXPECT_EQ(actor.effect.GetSignalEvent(24), 24);
  EXPECT_EQ(actor.effect.GetSignalEvent(25), -1);
}

// Whether an effect plays once or takes a slot is decided by isEffectRootLoaded. The player check
// must cover both paths, so the table has 40 on the first and 41 and 42 on the second, with 43 as
// the control that plays for a soldier too.
TEST_F(EffectModulesTest, EffectsFortyToFortyTwoAreThePlayersOwn) {
  // 40 plays once; 41, 42 and 43 take slots.
  services_->isEffectRootLoaded = [](int32_t id) { return id == 40; };
  const struct {
    bool player;
    int32_t requests40, requests41, requests42;
  } kCases[] = {{true, 1, 1, 1}, {false, 0, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.player);
    effects_.requests.clear();
    EventNode node({Event(40, 3, 0), Event(41, 3, 30), Event(42, 3, 30), Event(43, 3, 30)});
    HumanActor actor;
    WireEventActor(&actor, 8, &node, 3.0f);
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    StepEffectModule(&actor);
    EXPECT_EQ(CountRequests(effects_.requests, 40), c.requests40);
    EXPECT_EQ(CountRequests(effects_.requests, 41), c.requests41);
    EXPECT_EQ(CountRequests(effects_.requests, 42), c.requests42);
    EXPECT_EQ(CountRequests(effects_.requests, 43), 1);  // others play for everyone
  }
}

// The colour goes out as an effect parameter with w = 1 when the slot effect is requested. Bit
// 0x100 outranks 0x80, since the first row sets both and gets the reddest colour, and with neither
// bit the blue one is used.
TEST_F(EffectModulesTest, PlayerSlotEffectsTakeTheAwakenedColourOfTheActionFlags) {
  const struct {
    uint64_t flags;
    bool awakened;
    float r, g, b;
  } kCases[] = {
      {0x100 | 0x80, true, 1.0f, 0.1f, 0.0f},
      {0x80, true, 1.0f, 0.6f, 0.1f},
      {0, true, 0.2f, 0.6f, 1.0f},
      {0x100, false, 0, 0, 0},  // outside state 20 no colour is set
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags);
    effects_.params.clear();
    // Answering false sends effect 41 down the slot path, the one whose colour this test checks.
    services_->isEffectRootLoaded = [](int32_t) { return false; };
    EventNode node({Event(41, 3, 30)});
    HumanActor actor;
    WireEventActor(&actor, 8, &node, 3.0f);
    actor.status.SetFlags(kPlayerOne, 0);
    actor.action.actionFlags = c.flags;
    actor.action.SetState(20, c.awakened);
    StepEffectModule(&actor);
    if (!c.awakened) {
      // This row sets 0x100, so it shows that the flag alone gives no colour: state 20 has to hold
      // as well.
      EXPECT_TRUE(effects_.params.empty());
      continue;
    }
    // The fatal form ends the test here when nothing was recorded, so the reads of params[0] below
    // stay in range.
    ASSERT_EQ(effects_.params.size(), 1u);
    EXPECT_EQ(effects_.params[0].id, 41u);
    EXPECT_FLOAT_EQ(effects_.params[0].params.x, c.r);
    EXPECT_FLOAT_EQ(effects_.params[0].params.y, c.g);
    EXPECT_FLOAT_EQ(effects_.params[0].params.z, c.b);
    EXPECT_FLOAT_EQ(effects_.params[0].params.w, 1.0f);
  }
}

// Three conditions must hold together: the player bit, node id 111 and the node-entered window
// flag. The last three rows each take one of them away.
TEST_F(EffectModulesTest, APlayersChargeMotionsRunKind41EveryFrame) {
  EventNode charge({}, 111);
  EventNode other({}, 112);
  const struct {
    const EventNode* node;
    bool player;
    uint64_t flags;
    int32_t starts;
  } kCases[] = {
      {&charge, true, kEffectWindowNodeEntered, 2},
      {&charge, true, 0, 0},
      {&charge, false, kEffectWindowNodeEntered, 0},
      {&other, true, kEffectWindowNodeEntered, 0},
  };
  for (const auto& c : kCases) {
    effects_.kindStarts.clear();
    HumanActor actor;
    WireEventActor(&actor, 8, c.node, 3.0f);
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    actor.action.actionFlags = c.flags;
    StepEffectModule(&actor);
    // A second step with nothing changed doubles the count to 2. This start keeps no running flag,
    // unlike the continuous kinds below, which start once per change.
    StepEffectModule(&actor);
    EXPECT_EQ(CountKind(effects_.kindStarts, 41), c.starts) << c.node->record.nodeId << " " << c.player;
  }
}

// ------------------------------------------------------------ the human: continuous effects

TEST_F(EffectModulesTest, APlayerFallingFromACliffGetsKind42UntilItLands) {
  // The fall must last 30 frames and the height over the ground must be more than 200. The test is
  // strict: 200.5 gets the effect and exactly 200 does not.
  const struct {
    const char* name;
    bool player;
    bool exempt;
    float height;
    int32_t starts;
  } kCases[] = {
      {"player", true, false, 200.5f, 1},
      {"soldier", false, false, 300.0f, 0},
      {"exempt side", true, true, 300.0f, 0},
      {"200 high", true, false, 200.0f, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    effects_.kindStarts.clear();
    effects_.kindStops.clear();
    services_->isFallEffectExempt = c.exempt ? [](int32_t) { return true; } : [](int32_t) { return false; };
    HumanActor actor;
    WireEventActor(&actor, 4, nullptr, 0.0f);
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    actor.action.SetState(3, true);
    actor.position.VerticalSpeed = -40.0f;
    actor.position.ground = 50.0f;
    // The ground lies at 50, so the module has to measure from there. Were it to use the plain y,
    // the last row's 250 would wrongly count as high enough.
    actor.position.Position.y = 50.0f + c.height;
    // These are 29 steps, one short of the threshold, so no start may be seen after them. The step
    // after the 30th then shows that a running effect is not started again.
    for (int32_t frame = 1; frame < 30; ++frame) StepEffectModule(&actor);
    EXPECT_EQ(CountKind(effects_.kindStarts, 42), 0);
    StepEffectModule(&actor);  // the 30th frame
    StepEffectModule(&actor);
    EXPECT_EQ(CountKind(effects_.kindStarts, 42), c.starts);
    actor.action.SetState(3, false);  // landed
    StepEffectModule(&actor);
    // Stops are compared with the starts of the same row, so a fall that had no effect must not
    // send a stop either.
    EXPECT_EQ(CountKind(effects_.kindStops, 42), c.starts);
    EXPECT_EQ(actor.effect.effectFlags & kHumanFall, 0u);
  }
}

// The same two steps follow each change, so a start or stop that repeats while its condition
// merely holds would raise the counts.
TEST_F(EffectModulesTest, AwakeningRunsKind51EndsWithKind53AndStopFadesIt) {
  HumanActor actor;
  WireEventActor(&actor, 4, nullptr, 0.0f);
  actor.status.SetFlags(kPlayerOne, 0);
  actor.status.awake = true;
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStarts, 51), 1);

  // The awakened attack reaching its count starts kind 51 over, once.
  actor.action.SetState(20, true);
  actor.status.awakeCountOver = true;
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStarts, 51), 2);
  // Starting over is a stop and a start in one frame, which leaves exactly one kind 51 running:
  // two starts less one stop.
  EXPECT_EQ(CountKind(effects_.kindStops, 51), 1);

  actor.status.awake = false;
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 51), 2);
  EXPECT_EQ(CountKind(effects_.kindStarts, 53), 1);
  StepEffectModule(&actor);
  // The ending kind 53 belongs to the change from awake to not awake. A further step without
  // awakening must not play it again.
  EXPECT_EQ(CountKind(effects_.kindStarts, 53), 1);

  // Stop fades a running kind 51 out for a player, and only then.
  actor.status.awake = true;
  StepEffectModule(&actor);
  effects_.kindStops.clear();
  actor.effect.Stop();
  ASSERT_EQ(effects_.kindStops.size(), 1u);
  EXPECT_EQ(effects_.kindStops[0].kind, 51);
  // KindCall uses one field for two things: for a stop it holds the fade, for a start the model
  // node the kind is placed at. A fade of 1 differs from the 0 that other tests expect of an
  // immediate stop.
  EXPECT_EQ(effects_.kindStops[0].fadeOrBone, 1);
  effects_.kindStops.clear();
  // The first Stop also drops the running state of kind 51, so the second finds nothing to end and
  // makes no call.
  actor.effect.Stop();
  EXPECT_TRUE(effects_.kindStops.empty());
}

TEST_F(EffectModulesTest, ConditionsStartAndStopTheirKindsOncePerChange) {
  // A negative kind marks a row that must leave that kind alone: -41 means kind 41 neither starts
  // nor stops. Each setter is called with true and later with false, so one row covers both
  // changes of its condition.
  const struct {
    const char* name;
    int32_t kind;
    bool player;
    void (*set)(HumanActor*, bool on);
  } kCases[] = {
      {"hold time", 41, true, [](HumanActor* a, bool on) { a->status.holdTimeOver = on; }},
      {"hold time, soldier", -41, false, [](HumanActor* a, bool on) { a->status.holdTimeOver = on; }},
      {"climb prompt", 49, true, [](HumanActor* a, bool on) { a->behaviour.climb = on; }},
      {"mount side", 49, true, [](HumanActor* a, bool on) { a->behaviour.plainSide = on; }},
      {"near gimmick", 48, true, [](HumanActor* a, bool on) { a->behaviour.nearGimmick = on; }},
      {"near gimmick, soldier", -48, false, [](HumanActor* a, bool on) { a->behaviour.nearGimmick = on; }},
      {"guard, player", 34, true,
       [](HumanActor* a, bool on) { on ? a->status.SetFlags(0x2000000, 0) : a->status.ClearFlags(0x2000000, 0); }},
      {"guard, soldier", 32, false,
       [](HumanActor* a, bool on) { on ? a->status.SetFlags(0x4000000, 0) : a->status.ClearFlags(0x4000000, 0); }},
      {"status mark", 33, false,
       [](HumanActor* a, bool on) { on ? a->status.SetFlags(0x8000000, 0) : a->status.ClearFlags(0x8000000, 0); }},
      {"state 46", 24, false, [](HumanActor* a, bool on) { a->action.SetState(46, on); }},
      {"guard by node mark 34", 34, true, [](HumanActor* a, bool on) { a->action.SetMark(34, on); }},
      {"hold mark 43", 73, true, [](HumanActor* a, bool on) { a->action.SetMark(43, on); }},
      {"hold mark 47, soldier", -73, false, [](HumanActor* a, bool on) { a->action.SetMark(47, on); }},
      {"hold mark 45 with the hold time", 73, true,
       [](HumanActor* a, bool on) {
         // For a player the hold time also starts kind 41, as the first row shows. The loop counts
         // only the row's own kind, so that extra start does not disturb the 73 expected here.
         a->action.SetMark(45, on);
         a->status.holdTimeOver = on;
       }},
      {"hold mark 45 in state 15", -73, true,
       [](HumanActor* a, bool on) {
         // State 15 is set by both calls and so still holds after the mark has gone. The row asks
         // that kind 73 stays untouched throughout, even with the mark and the hold time that
         // start it in the row above.
         a->action.SetMark(45, on);
         a->status.holdTimeOver = on;
         a->action.SetState(15, true);
       }},
      {"node flag bit 1", 16, false, [](HumanActor* a, bool on) { a->action.nodeFlagByte = on ? 0x2 : 0; }},
      {"node flag bit 2", 17, false, [](HumanActor* a, bool on) { a->action.nodeFlagByte = on ? 0x4 : 0; }},
      {"node mark 42", 75, false, [](HumanActor* a, bool on) { a->action.SetMark(42, on); }},
      {"node mark 7", 18, false, [](HumanActor* a, bool on) { a->action.SetMark(7, on); }},
      {"node mark 8", 19, false, [](HumanActor* a, bool on) { a->action.SetMark(8, on); }},
      {"node mark 9", 23, false, [](HumanActor* a, bool on) { a->action.SetMark(9, on); }},
      {"node mark 39, no side record", 64, false, [](HumanActor* a, bool on) { a->action.SetMark(39, on); }},
      {"node mark 26", 35, false, [](HumanActor* a, bool on) { a->action.SetMark(26, on); }},
      {"node mark 52", 40, false, [](HumanActor* a, bool on) { a->action.SetMark(52, on); }},
      {"node mark 52 in the awakened attack", -40, false,
       [](HumanActor* a, bool on) {
         // The row above starts kind 40 with the same mark, so state 20 is what holds it back
         // here. The setter leaves that state on when the mark is cleared.
         a->action.SetMark(52, on);
         a->action.SetState(20, true);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    effects_.kindStarts.clear();
    effects_.kindStops.clear();
    HumanActor actor;
    WireEventActor(&actor, 4, nullptr, 0.0f);
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    // The sign carries the expectation and the size the kind: -73 becomes kind 73 with 0 expected
    // calls, while 73 expects 1.
    const int32_t kind = c.kind < 0 ? -c.kind : c.kind;
    const int32_t expected = c.kind < 0 ? 0 : 1;
    c.set(&actor, true);
    StepEffectModule(&actor);
    // The repeated step checks that the condition is latched: a module that started its kind in
    // each frame would count 2 here.
    StepEffectModule(&actor);
    EXPECT_EQ(CountKind(effects_.kindStarts, kind), expected);
    c.set(&actor, false);
    StepEffectModule(&actor);
    StepEffectModule(&actor);
    // The expected count holds for stops too, so a kind that was not started must not be stopped,
    // and one that was is stopped once over two frames.
    EXPECT_EQ(CountKind(effects_.kindStops, kind), expected);
  }
}

TEST_F(EffectModulesTest, TheRunningNodesMarksKeepTheirEffectsAndItsFlagBitsPlayOneShots) {
  // Unit 4 is the index this test wires its actor with, so its side has a code. The table above
  // has no such record and gets kind 64 from the same mark.
  services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
    out->sideCode = unit == 4 ? 1 : 0;
    return true;
  };
  HumanActor actor;
  WireEventActor(&actor, 4, nullptr, 0.0f);
  // The module needs a draw object to be present before it attaches to a model node. The pointer
  // is the actor's own address, so a step that read draw object fields through it would read
  // unrelated memory.
  CActModelObjectBase* drawObject = reinterpret_cast<CActModelObjectBase*>(&actor);
  actor.model.drawObject = drawObject;
  actor.action.SetMark(12, true);
  actor.action.SetMark(39, true);
  actor.action.SetMark(26, true);
  // 0xC0 sets bits 6 and 7, the two that play kinds 43 and 20. Bits 1 and 2 of the same byte are
  // continuous instead and run kinds 16 and 17.
  actor.action.nodeFlagByte = 0xC0;
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  // Effect 52 once at model node 22; the side mark of a unit whose side
  // has a code is kind 65; the six burst kinds start together, once.
  ASSERT_EQ(CountRequests(effects_.requests, 52), 1);
  for (const Request& request : effects_.requests) {
    if (request.id == 52) {
      EXPECT_EQ(request.bone, 22);
    }
  }
  EXPECT_EQ(CountKind(effects_.kindStarts, 65), 1);
  EXPECT_EQ(CountKind(effects_.kindStarts, 64), 0);
  // Mark 26 alone starts the whole range from 35 to 40. Kind 40 is therefore shared with mark 52,
  // which starts it by itself in the table above.
  for (int32_t kind = 35; kind <= 40; ++kind) EXPECT_EQ(CountKind(effects_.kindStarts, kind), 1) << kind;
  // The one-shot bits play every frame they hold, at nodes 1 and 0.
  EXPECT_EQ(CountKind(effects_.kindStarts, 43), 2);
  EXPECT_EQ(CountKind(effects_.kindStarts, 20), 2);
  for (const KindCall& call : effects_.kindStarts) {
    if (call.kind == 43) {
      EXPECT_EQ(call.fadeOrBone, 1);
      // The fixture puts model node n at x = 10 n, so node 1 must give 10.
      EXPECT_EQ(call.request.placement.m[3][0], 10.0f);
    } else if (call.kind == 20) {
      EXPECT_EQ(call.fadeOrBone, 0);
    }
  }

  // Zero clears the marks 12, 26 and 39 in one go, so a single step has to stop all they started.
  actor.action.nodeMarks = 0;
  actor.action.nodeFlagByte = 0;
  StepEffectModule(&actor);
  ASSERT_EQ(effects_.keyStops.size(), 1u);
  // Effect 52 was requested by its id and not as a kind, so it ends through a stop by key and id
  // and shows up in keyStops, not in kindStops.
  EXPECT_EQ(effects_.keyStops[0].id, 52);
  EXPECT_EQ(CountKind(effects_.kindStops, 65), 1);
  for (int32_t kind = 35; kind <= 40; ++kind) EXPECT_EQ(CountKind(effects_.kindStops, kind), 1) << kind;
  // Still 2: with the bits clear the one-shots are not played again, and they need no stop of
  // their own.
  EXPECT_EQ(CountKind(effects_.kindStarts, 43), 2);
}

// It stands outside the test because the service below is a lambda without captures, which can
// read a global but no local of the test.
int32_t g_sideCode = 0;

// The module must remember which of the two kinds it started. Choosing again at stop time would
// send a stop for 64 while 65 runs on, and that entry would then have no one to end it.
TEST_F(EffectModulesTest, TheSideMarkStopsTheKindItStartedWhateverTheSideIsByThen) {
  services_->unitStatusRecord = [](int32_t, ActorUnitStatusRecord* out) {
    out->sideCode = g_sideCode;
    return true;
  };
  HumanActor actor;
  WireEventActor(&actor, 4, nullptr, 0.0f);
  // The mark clears: the side's code changed while it held.
  g_sideCode = 1;
  actor.action.SetMark(39, true);
  StepEffectModule(&actor);
  ASSERT_EQ(CountKind(effects_.kindStarts, 65), 1);
  g_sideCode = 0;
  actor.action.SetMark(39, false);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 65), 1);
  EXPECT_EQ(CountKind(effects_.kindStops, 64), 0);

  // The reset request: the same.
  effects_.kindStops.clear();
  actor.action.SetMark(39, true);
  StepEffectModule(&actor);
  ASSERT_EQ(CountKind(effects_.kindStarts, 64), 1);
  g_sideCode = 1;
  // The second argument fills the second flag word, where 0x40 asks for the reset. The mark still
  // holds, so only the reset can cause the stop checked here.
  actor.status.SetFlags(0, 0x40);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 64), 1);
  // The code was 0 at the start and is 1 now, the opposite change to the first half. Together the
  // two halves rule out a module that merely prefers one of the kinds.
  EXPECT_EQ(CountKind(effects_.kindStops, 65), 0);
}

TEST_F(EffectModulesTest, TheStatusResetRequestAlsoStopsTheNodeEffects) {
  HumanActor actor;
  WireEventActor(&actor, 4, nullptr, 0.0f);
  actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(&actor);
  actor.status.SetFlags(kPlayerOne, 0);
  // Marks 7, 8 and 9 run kinds 18, 19 and 23, mark 26 runs 35 to 40, mark 39 runs 64, mark 42 runs
  // 75 and mark 43 runs 73. Mark 12 is the one that plays effect 52 by id.
  for (const int32_t mark : {7, 8, 9, 12, 26, 39, 42, 43}) actor.action.SetMark(mark, true);
  // 0x6 is bits 1 and 2 together, the source of kinds 16 and 17 in the lists below.
  actor.action.nodeFlagByte = 0x6;
  StepEffectModule(&actor);
  effects_.kindStops.clear();
  actor.status.SetFlags(0, 0x40);
  StepEffectModule(&actor);
  for (const int32_t kind : {16, 17, 18, 19, 23, 35, 40, 64, 73, 75}) {
    EXPECT_EQ(CountKind(effects_.kindStops, kind), 1) << kind;
  }
  // This one stop is effect 52 from mark 12. It was not started as a kind, so the loop above
  // cannot see it.
  EXPECT_EQ(effects_.keyStops.size(), 1u);
  // The marks still hold: the next frame starts each entry once more.
  effects_.kindStarts.clear();
  StepEffectModule(&actor);
  for (const int32_t kind : {16, 17, 18, 19, 23, 35, 40, 64, 73, 75}) {
    EXPECT_EQ(CountKind(effects_.kindStarts, kind), 1) << kind;
  }
}

TEST_F(EffectModulesTest, AnActorNoLongerAPlayerStopsWhatItStartedAsOne) {
  // Kinds 41, 48, 49, 51 and 42 run for players only; the guard started
  // as a player's (34) is stopped as 34 whatever the actor is by then.
  uint32_t pointer = 74;
  HumanActor actor;
  WireEventActor(&actor, 4, nullptr, 0.0f);
  actor.status.SetFlags(kPlayerOne | 0x2000000, 0);
  actor.status.holdTimeOver = true;
  actor.status.awake = true;
  actor.behaviour.nearGimmick = true;
  actor.behaviour.climb = true;
  actor.action.SetState(3, true);
  actor.position.VerticalSpeed = -40.0f;
  actor.position.Position.y = 500.0f;
  // The fall effect starts in the 30th frame, so 31 steps are the fewest that also show it is not
  // started twice. All the other kinds start in the first step.
  for (int32_t frame = 0; frame < 31; ++frame) StepEffectModule(&actor);
  for (const int32_t kind : {41, 48, 49, 51, 42, 34}) EXPECT_EQ(CountKind(effects_.kindStarts, kind), 1) << kind;
  actor.effect.extraEffect = &pointer;

  actor.status.ClearFlags(kPlayerOne, 0);
  StepEffectModule(&actor);
  // The second step finds the kinds already stopped. Their counts have to stay at 1, so each stop
  // must also clear the running state behind it.
  StepEffectModule(&actor);
  for (const int32_t kind : {41, 48, 49, 51, 42}) EXPECT_EQ(CountKind(effects_.kindStops, kind), 1) << kind;
  EXPECT_EQ(actor.effect.extraEffect, nullptr);
  ASSERT_EQ(effects_.stops.size(), 1u);
  // The pointer effect is held by a handle, so it is stopped through that handle, and the member
  // is set to null so that it cannot be stopped again.
  EXPECT_EQ(effects_.stops[0].id, 74u);
  EXPECT_EQ(CountKind(effects_.kindStops, 34), 0) << "the guard still holds";
  // Losing the player bit must not trade the running 34 for a soldier's 32 while the guard goes
  // on.
  EXPECT_EQ(CountKind(effects_.kindStarts, 32), 0);

  actor.status.ClearFlags(0x2000000, 0);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 34), 1);
  EXPECT_EQ(CountKind(effects_.kindStops, 32), 0);
  for (const int32_t kind : {41, 48, 49, 51, 42, 34}) EXPECT_EQ(CountKind(effects_.kindStarts, kind), 1) << kind;
}

// The two running things are of different sorts, an effect in a slot and a continuous kind, since
// hiding has to clear the bookkeeping of both.
TEST_F(EffectModulesTest, HidingStopsEverythingOnceAndShowingRestartsWhatHolds) {
  EventNode node({Event(2000, 3, 40)});
  HumanActor actor;
  WireEventActor(&actor, 6, &node, 3.0f);
  actor.status.SetFlags(kPlayerOne, 0);
  actor.status.holdTimeOver = true;
  StepEffectModule(&actor);
  ASSERT_FALSE(actor.effect.slots[0].IsFree());
  ASSERT_EQ(CountKind(effects_.kindStarts, 41), 1);

  actor.model.shown = false;
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  // Two hidden steps give one stop for key 6. The hidden flag is what remembers that the stop has
  // been made.
  EXPECT_EQ(effects_.stopsByKey, std::vector<int32_t>{6});
  EXPECT_TRUE(actor.effect.slots[0].IsFree());
  // Exact equality matters: each running flag must be gone, as a flag left set would keep its kind
  // from starting once the actor is shown again.
  EXPECT_EQ(actor.effect.effectFlags, kHumanHidden);

  actor.model.shown = true;
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStarts, 41), 2);
  EXPECT_EQ(actor.effect.effectFlags & kHumanHidden, 0u);
}

// Clearing the flags alone would let the next frame start a second copy beside the old one. The
// reset therefore has to stop an entry before it forgets it.
TEST_F(EffectModulesTest, TheStatusResetRequestStopsWhatItClearsSoNothingRunsTwice) {
  // A player with a running kind (41), guard (34), body trail, slot effect
  // and the awakening (kind 51, kept over the reset).
  EventNode node({Event(2000, 3, 40)});
  HumanActor actor;
  WireEventActor(&actor, 6, &node, 3.0f);
  actor.status.SetFlags(kPlayerOne | 0x2000000, 0);
  actor.status.holdTimeOver = true;
  actor.status.awake = true;
  uint8_t trail[16] = {};
  trail[7] = 3;
  trail[8] = 5;  // 305
  CActAddStateSed state;
  state.InitWithRecord(kTrailAddedStateKind, 10.0f, trail);
  // The action refers to this local state from here on, so UnlinkAddState has to take it out at
  // the end, before the state is destroyed.
  CountAddStateKind(&actor.action, &state);
  StepEffectModule(&actor);
  ASSERT_FALSE(actor.effect.slots[0].IsFree());
  ASSERT_EQ(CountRequests(effects_.requests, 305), 1);
  // Put in by hand, as the node has no signal event, so that the reset has an entry to remove.
  actor.effect.RecordSignalEvent(4);

  actor.status.SetFlags(0, 0x40);
  StepEffectModule(&actor);
  // Only the awakening flag survives. Its kind is not stopped, so keeping the flag is what
  // prevents a second kind 51 in the following frame.
  EXPECT_EQ(actor.effect.effectFlags, kHumanAwake);
  EXPECT_EQ(actor.effect.effectFlags2, 0u);
  // The step takes the request bit back itself. Left set, it would reset again in the next frame
  // and nothing could stay running.
  EXPECT_EQ(actor.status.SecondFlags() & 0x40, 0u);
  EXPECT_EQ(actor.effect.CountSignalEvents(), 0);
  EXPECT_TRUE(actor.effect.slots[0].IsFree());
  EXPECT_EQ(actor.effect.trailEffect, -1);
  ASSERT_EQ(effects_.keyStops.size(), 1u);
  EXPECT_EQ(effects_.keyStops[0].id, 305);
  ASSERT_EQ(effects_.stops.size(), 1u);
  EXPECT_EQ(effects_.stops[0].id, 2000u);
  // The reset ends its entries one by one and not with the stop for everything under the actor's
  // key, because that would also end kind 51, which is meant to go on.
  EXPECT_TRUE(effects_.stopsByKey.empty());
  EXPECT_EQ(CountKind(effects_.kindStops, 51), 0);  // kept, so not stopped

  // The frames after restart what holds: each entry once more, each old
  // one stopped once, so exactly one of each runs.
  actor.action.actionTime = 40.0f;  // past the event, so the slot stays free
  for (int32_t frame = 0; frame < 3; ++frame) StepEffectModule(&actor);
  for (const int32_t kind : {41, 34}) {
    SCOPED_TRACE(kind);
    // Two starts less one stop leaves one running entry, even after three further frames. A lost
    // stop would leave two, and a lost flag would add a start per frame.
    EXPECT_EQ(CountKind(effects_.kindStarts, kind), 2);
    EXPECT_EQ(CountKind(effects_.kindStops, kind), 1);
  }
  EXPECT_EQ(CountKind(effects_.kindStarts, 51), 1);
  EXPECT_EQ(CountRequests(effects_.requests, 305), 2);
  EXPECT_EQ(effects_.keyStops.size(), 1u);
  EXPECT_EQ(actor.effect.trailEffect, 305);
  UnlinkAddState(&actor.action, &state);
}

// ------------------------------------------------------------ the human: trail, water, splash, weather

TEST(MotionTrailQuery, TheFirstKind28StateGivesTheTrail) {
  EventAction action;
  // Without a trail state the effect and the bone are both -1, and a null action is accepted and
  // gives the same answer.
  EXPECT_EQ(GetMotionTrail(&action).effect, -1);
  EXPECT_EQ(GetMotionTrail(nullptr).bone, -1);
  // Bytes 7 and 8 give the effect as hundreds and units: 12 * 100 + 34 = 1234. Byte 9 set to 1
  // makes it a weapon trail, byte 10 is the bone, and byte 11 is the scale in hundredths, so 150
  // reads as 1.5.
  uint8_t record[16] = {};
  record[7] = 12;
  record[8] = 34;
  record[9] = 1;
  record[10] = 17;
  record[11] = 150;
  CActAddStateSed state;
  state.InitWithRecord(kTrailAddedStateKind, 10.0f, record);
  CountAddStateKind(&action, &state);
  const MotionTrail trail = GetMotionTrail(&action);
  EXPECT_EQ(trail.effect, 1234);
  EXPECT_TRUE(IsWeaponTrail(trail));
  EXPECT_FALSE(IsBodyTrail(trail));
  EXPECT_EQ(trail.bone, 17);
  EXPECT_FLOAT_EQ(trail.scale, 1.5f);
  UnlinkAddState(&action, &state);
}

TEST_F(EffectModulesTest, TheBodyTrailFollowsTheMotionsTrailRecord) {
  // Only a non-null address is wanted, so that the trail may attach to a bone. Without a draw
  // object the bone falls back to -1, as the table in the next test shows.
  alignas(16) static uint8_t drawObject[16];
  HumanActor actor;
  WireEventActor(&actor, 9, nullptr, 0.0f);
  actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(drawObject);
  uint8_t first[16] = {};
  first[7] = 3;
  first[8] = 5;  // 305
  first[10] = 2;
  first[11] = 200;
  // The state reads this array when it is asked for the trail and does not take a copy. Both
  // arrays must therefore outlive it, and the later change to byte 9 is seen without another
  // InitWithRecord.
  uint8_t second[16] = {};
  second[7] = 3;
  second[8] = 6;  // 306
  CActAddStateSed state;
  state.InitWithRecord(kTrailAddedStateKind, 10.0f, first);
  CountAddStateKind(&actor.action, &state);

  StepEffectModule(&actor);
  StepEffectModule(&actor);
  // Two steps and one request: the same effect number in the record counts as the same trail and
  // is left running.
  ASSERT_EQ(CountRequests(effects_.requests, 305), 1);
  EXPECT_EQ(actor.effect.trailEffect, 305);
  EXPECT_NEAR(effects_.requests[0].request.placement.m[1][1], 2.0f, 1e-6f);  // scaled by the trail
  EXPECT_EQ(effects_.requests[0].bone, 2);  // attached at the record's bone

  // Another effect stops the old one at once and starts the new.
  state.InitWithRecord(kTrailAddedStateKind, 10.0f, second);
  StepEffectModule(&actor);
  ASSERT_EQ(effects_.keyStops.size(), 1u);
  EXPECT_EQ(effects_.keyStops[0].id, 305);
  // A fade of 0 ends the old trail at once, so two body trails do not overlap while one fades.
  EXPECT_EQ(effects_.keyStops[0].fade, 0);
  EXPECT_EQ(CountRequests(effects_.requests, 306), 1);

  // A weapon trail is not the body's: the body trail ends.
  second[9] = 1;
  // The effect number is still 306. Only byte 9 has changed, which shows that the kind of trail is
  // looked at again while one is running.
  StepEffectModule(&actor);
  ASSERT_EQ(effects_.keyStops.size(), 2u);
  EXPECT_EQ(effects_.keyStops[1].id, 306);
  EXPECT_EQ(actor.effect.trailEffect, -1);
  UnlinkAddState(&actor.action, &state);
}

TEST_F(EffectModulesTest, TheTrailRecordsBoneAndEffectAreCheckedBeforeUse) {
  // The model has 8 nodes; the effect's two bytes reach 25,755, the last
  // effect is 2,680.
  alignas(16) static uint8_t trailObject[16];
  // The two checks fail differently. A bone outside 0 to 7, or a missing draw object, still plays
  // the effect but unattached with bone -1, while an effect above 2680 is not requested at all: 26
  // * 100 + 81 = 2681 is the first one refused.
  const struct {
    uint8_t hundreds, units, bone;
    bool drawObject;
    int32_t effect, requestedBone;
  } kCases[] = {
      {3, 5, 7, true, 305, 7},     {3, 5, 8, true, 305, -1},    {3, 5, 127, true, 305, -1},
      {3, 5, 0x80, true, 305, -1}, {3, 5, 0xFF, true, 305, -1}, {3, 5, 2, false, 305, -1},
      {26, 80, 0, true, 2680, 0},  {26, 81, 0, true, -1, -1},   {255, 255, 0, true, -1, -1},
  };
  for (const auto& c : kCases) {
    // The cast is needed because an 8-bit value would be printed as a character and not as a
    // number.
    SCOPED_TRACE(testing::Message() << c.hundreds * 100 + c.units << " bone " << static_cast<int>(c.bone));
    effects_.requests.clear();
    HumanActor actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    if (c.drawObject) actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(trailObject);
    uint8_t record[16] = {};
    record[7] = c.hundreds;
    record[8] = c.units;
    record[10] = c.bone;
    CActAddStateSed state;
    state.InitWithRecord(kTrailAddedStateKind, 10.0f, record);
    CountAddStateKind(&actor.action, &state);
    StepEffectModule(&actor);
    if (c.effect < 0) {
      EXPECT_TRUE(effects_.requests.empty());
      // A refused effect must leave no trace. With the flag or the number set, a later frame would
      // take the trail for running and try to stop it.
      EXPECT_EQ(actor.effect.effectFlags & kHumanBodyTrail, 0u);
      EXPECT_EQ(actor.effect.trailEffect, -1);
    } else {
      ASSERT_EQ(effects_.requests.size(), 1u);
      EXPECT_EQ(effects_.requests[0].id, c.effect);
      EXPECT_EQ(effects_.requests[0].bone, c.requestedBone);
    }
    UnlinkAddState(&actor.action, &state);
  }
}

// State 0 puts the actor in the water and state 12 makes it move. With state 0 alone, the next
// test gets the rings of standing still instead.
TEST_F(EffectModulesTest, WadingWhileMovingRipplesEverySixthFrameOnce) {
  HumanActor actor;
  WireEventActor(&actor, 9, nullptr, 0.0f);
  actor.action.SetState(0, true);
  actor.action.SetState(12, true);
  actor.position.grid = 25.0f;
  // At half a frame per step, 6.0 and 6.5 both lie in frame 6. A check of the whole frame number
  // alone would ripple twice, so the step size has to enter into it.
  actor.action.frameStep = 0.5f;
  std::vector<float> frames;
  for (int32_t i = 1; i <= 40; ++i) {
    actor.action.actionTime = 0.5f * static_cast<float>(i);
    // The size before the step tells this step's requests from the earlier ones, so that each
    // ripple is filed under the action time that caused it.
    const size_t before = effects_.requests.size();
    StepEffectModule(&actor);
    for (size_t r = before; r < effects_.requests.size(); ++r) {
      if (effects_.requests[r].id == kWaterEffectMoving) frames.push_back(actor.action.actionTime);
    }
  }
  // Forty half frames end at 20.0, so the multiples of six within reach are 6, 12 and 18.
  EXPECT_EQ(frames, (std::vector<float>{6.0f, 12.0f, 18.0f}));
  EXPECT_FLOAT_EQ(actor.effect.waterHeight, 25.0f);
  EXPECT_NE(actor.effect.effectFlags & kEffectFlagWading, 0u);

  // Leaving the water splashes once at the stored height.
  actor.action.SetState(0, false);
  StepEffectModule(&actor);
  ASSERT_EQ(CountRequests(effects_.requests, kWaterEffectLeave), 1);
  // The height comes from the value stored while wading, 25. Once state 0 is clear the actor
  // counts as out of the water, so the module cannot ask for the surface again.
  EXPECT_FLOAT_EQ(effects_.requests.back().request.placement.m[3][1], 25.0f);
  StepEffectModule(&actor);
  EXPECT_EQ(CountRequests(effects_.requests, kWaterEffectLeave), 1);
}

TEST_F(EffectModulesTest, StandingInWaterRingsEveryThirtiethFrameAheadOfTheActor) {
  HumanActor actor;
  WireEventActor(&actor, 9, nullptr, 0.0f);
  actor.action.SetState(0, true);
  // The two ground coordinates differ so that a swap of x and z, or an offset along the wrong
  // axis, would show.
  actor.position.Position = hxgl::S_VECTOR4{100.0f, 0.0f, 200.0f, 1.0f};
  for (int32_t frame = 1; frame <= 60; ++frame) {
    actor.action.actionTime = static_cast<float>(frame);
    StepEffectModule(&actor);
  }
  // Sixty whole frames contain two multiples of 30, frames 30 and 60.
  ASSERT_EQ(CountRequests(effects_.requests, kWaterEffectStill), 2);
  // Facing yaw 0 looks along +z: the point lies 50 ahead.
  EXPECT_NEAR(effects_.requests.back().request.placement.m[3][2], 250.0f, 1e-3f);
  EXPECT_NEAR(effects_.requests.back().request.placement.m[3][0], 100.0f, 1e-3f);
}

TEST_F(EffectModulesTest, TheSplashRequestStartsItAndItFollowsUntilItEnds) {
  HumanActor actor;
  WireEventActor(&actor, 9, nullptr, 0.0f);
  actor.position.ground = 40.0f;
  // The request is written straight into the flags here. In play it is raised by OnActionEvent for
  // an officer, as a later test checks, and the next step acts on it.
  actor.effect.effectFlags2 = kHumanSplashRequest;
  StepEffectModule(&actor);
  ASSERT_EQ(CountRequests(effects_.requests, kSplashEffect), 1);
  // The splash sits 10 below the ground height: 40 - 10 = 30.
  EXPECT_FLOAT_EQ(effects_.requests[0].request.placement.m[3][1], 30.0f);
  // Request and running are separate bits. The request is used up by the step that starts the
  // splash, since otherwise each frame would start another.
  EXPECT_EQ(actor.effect.effectFlags2, kHumanSplashRunning);
  // From here the fake reports the splash as over. The module has to ask for that itself, and then
  // clears the running bit without a new request.
  effects_.splashRuns = false;
  StepEffectModule(&actor);
  EXPECT_EQ(actor.effect.effectFlags2, 0u);
  EXPECT_EQ(CountRequests(effects_.requests, kSplashEffect), 1);
}

TEST_F(EffectModulesTest, WeatherEffectsPlayOnTheirNodesAboutOnceInSixtyFrames) {
  // Weather 4 plays 1459 and weather 20 plays 1460. Model 99 still gets its effect and model 100
  // does not, so the limit lies between them.
  const struct {
    int32_t weather;
    int32_t modelId;
    int32_t effect;
    bool plays;
  } kCases[] = {
      {4, 5, 1459, true}, {20, 99, 1460, true}, {4, 100, 1459, false}, {3, 5, 1459, false}, {-1, 5, 1459, false},
  };
  static int32_t g_weather = -1;
  services_->stageWeatherMode = [] { return g_weather; };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.weather);
    effects_.requests.clear();
    g_weather = c.weather;
    // The frames are picked at random, so a fixed seed makes each run of the test, and each case
    // in it, draw the same numbers.
    SetRandomSeed(12345);
    HumanActor actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    actor.status.modelId = c.modelId;
    for (int32_t frame = 0; frame < 600; ++frame) StepEffectModule(&actor);
    const int32_t played = CountRequests(effects_.requests, c.effect);
    if (!c.plays) {
      EXPECT_EQ(played, 0);
      continue;
    }
    // At about one in sixty, 600 frames give some 10 plays. The bounds of 3 to 29 are wide, so the
    // test checks the rate and not one particular random sequence.
    EXPECT_GT(played, 2);
    EXPECT_LT(played, 30);
    for (const Request& request : effects_.requests) {
      const float x = request.request.placement.m[3][0];  // node n sits at x = 10 n
      if (c.effect == 1459) {
        // With node n at x = 10 n, 790 is node 79. For the other weather, 150 and 160 are nodes 15
        // and 16.
        EXPECT_FLOAT_EQ(x, 790.0f);
      } else {
        EXPECT_TRUE(x == 150.0f || x == 160.0f) << x;
        EXPECT_FLOAT_EQ(request.request.placement.m[3][1], 10.0f);
      }
    }
  }
}

// ------------------------------------------------------------ the human: hits and items

TEST_F(EffectModulesTest, HitsChooseTheirEntryKindsByTheirKindAndFlags) {
  // The first number outranks the other two: {1, 1, 1} gives the same 13 as a hit with only a set.
  // The flags then choose within a group, and 0x30 is tested before 0x10, since it contains that
  // bit but leads to another kind.
  const struct {
    int32_t a, b, c;
    uint32_t flags;
    std::vector<int32_t> kinds;
  } kCases[] = {
      {1, 0, 0, 0x10, {9, 13}}, {1, 1, 1, 0, {13}},     {0, 1, 0, 0x8, {8}},  {0, 1, 0, 0x30, {14}},
      {0, 0, 1, 0x30, {11}},    {0, 0, 1, 0x10, {9}},   {0, 0, 1, 0, {10}},   {0, 0, 0, 0x30, {11}},
      {0, 0, 0, 0x10, {9, 6}},  {0, 0, 0, 0x8, {6}},
  };
  hxgl::S_MATRIX44 placement;
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  // The turn of 1 about y makes m[0][0] about 0.54. Without a turn it would be 1 for each kind,
  // and the check that kind 14 drops the rotation would prove nothing.
  const hxgl::S_VECTOR4 angles{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::MatrixFromEulerPosUnscaled(&placement, &at, &angles);
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.a << c.b << c.c << " " << c.flags);
    effects_.kindStarts.clear();
    HumanActor actor;
    WireEventActor(&actor, 12, nullptr, 0.0f);
    // The -1 stands for no voice and the last 0 for no splash, so this loop sees only the effect
    // kinds.
    actor.effect.OnActionEvent(&placement, c.a, c.b, c.c, -1, c.flags, 0);
    std::vector<int32_t> kinds;
    for (const KindCall& call : effects_.kindStarts) {
      kinds.push_back(call.kind);
      EXPECT_EQ(call.request.ownerKey, 12);
      EXPECT_FLOAT_EQ(call.request.placement.m[3][2], 3.0f);
      // Kind 14 takes only the place of the hit.
      EXPECT_FLOAT_EQ(call.request.placement.m[0][0], call.kind == 14 ? 1.0f : placement.m[0][0]);
    }
    // The vectors are compared in order, so for {1, 0, 0, 0x10} kind 9 has to start before kind
    // 13.
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(actor.effect.effectFlags2, 0u);
  }
  HumanActor officer;
  WireEventActor(&officer, 12, nullptr, 0.0f);
  // The same call is made before and after the officer flag is set. The first must be ignored,
  // which shows that the splash request is for officers only. A null placement is accepted here.
  officer.effect.OnActionEvent(nullptr, 0, 0, 0, -1, 0, 1);
  EXPECT_EQ(officer.effect.effectFlags2, 0u);
  officer.status.SetFlags(kStatusOfficer, 0);
  officer.effect.OnActionEvent(nullptr, 0, 0, 0, -1, 0, 1);
  EXPECT_EQ(officer.effect.effectFlags2, kHumanSplashRequest);
}

// The defaulted comparison lets whole vectors of calls be compared, so their order and number are
// checked together with their values.
struct VoiceCall {
  int32_t voice, parameter;
  bool operator==(const VoiceCall&) const = default;
};
std::vector<VoiceCall> g_voices;

TEST_F(EffectModulesTest, AHitVoiceWaitsAsThePendingVoiceExceptCodeSeven) {
  services_->playUnitVoice = [](int32_t voice, int32_t parameter, int32_t) { g_voices.push_back({voice, parameter}); };
  g_voices.clear();
  HumanActor actor;
  WireEventActor(&actor, 12, nullptr, 0.0f);
  // A status without a pending voice: nothing plays.
  actor.effect.OnActionEvent(nullptr, 0, 0, 0, 3, 0, 0);
  EXPECT_TRUE(g_voices.empty());

  // This status type has the pending voice fields. The effect module is pointed at it in place of
  // the actor's own status, and its index 12 becomes the parameter of the voices it takes.
  CActModuleStatusUnitOfficer unit;
  unit.owner = &actor;
  unit.index = 12;
  actor.effect.status = &unit;
  actor.effect.OnActionEvent(nullptr, 0, 0, 0, 3, 0, 0);
  // The voice is only stored: it has to wait out a delay of 5 first, and nothing may be heard in
  // the same call.
  EXPECT_TRUE(g_voices.empty());
  EXPECT_EQ(unit.voiceId, 3);
  EXPECT_EQ(unit.voiceParameter, 12);
  EXPECT_FLOAT_EQ(unit.voiceDelay, 5.0f);
  EXPECT_FLOAT_EQ(unit.voiceRemaining, 5.0f);

  // The next voice plays the waiting one first and takes its place.
  unit.voiceParameter = 40;
  actor.effect.OnActionEvent(nullptr, 0, 0, 0, 27, 0, 0);
  // The test changed the stored parameter to 40 beforehand. Hearing {3, 40} shows that the waiting
  // voice plays with what was stored for it and not with the index 12.
  EXPECT_EQ(g_voices, (std::vector<VoiceCall>{{3, 40}}));
  EXPECT_EQ(unit.voiceId, 27);

  // Code 7 plays at once and clears the waiting voice; codes above 27 do nothing.
  unit.cooldown = 9;
  actor.effect.OnActionEvent(nullptr, 0, 0, 0, 7, 0, 0);
  // Voice 27 was still waiting and is missing from the list: code 7 discards it, where an ordinary
  // code would have played it first.
  EXPECT_EQ(g_voices, (std::vector<VoiceCall>{{3, 40}, {7, 12}}));
  EXPECT_EQ(unit.voiceId, -1);
  EXPECT_EQ(unit.voiceParameter, -1);
  EXPECT_EQ(unit.cooldown, 0);
  EXPECT_FLOAT_EQ(unit.voiceDelay, 0.0f);
  // 27 was taken above and 28 is refused, which fixes the upper limit of the codes.
  actor.effect.OnActionEvent(nullptr, 0, 0, 0, 28, 0, 0);
  EXPECT_EQ(unit.voiceId, -1);
  EXPECT_EQ(g_voices.size(), 2u);
  // The unit status is a local that is destroyed before the actor, so the module gets its own
  // status back first.
  actor.effect.status = &actor.status;
}

// ------------------------------------------------------------ the talk module

TEST_F(EffectModulesTest, TheTalkEffectEndsWhenItsActorStopsTalking) {
  // The services are lambdas without captures, so what they read has to be static. Statics also
  // keep their values between cases, which is why the loop sets each of them anew.
  static bool g_closing = false;
  static bool g_talking = false;
  services_->isTalkClosing = [] { return g_closing; };
  services_->isActorTalking = [](int32_t) { return g_talking; };
  static std::vector<uint32_t> g_ended;
  g_ended.clear();
  services_->endEffect = [](uint32_t handle) { g_ended.push_back(handle); };
  // Hiding and the flag end the effect even while the actor talks. Otherwise it lasts while the
  // actor talks, while the window is not closing, or while the actor is a player.
  const struct {
    const char* name;
    int32_t kind;
    bool player, shown, talking, closing, flagged, ends;
  } kCases[] = {
      {"talking kind keeps it", 60, false, true, true, true, false, false},
      {"talking kind, done", 60, false, true, false, true, false, true},
      {"player keeps it", 3, true, true, false, true, false, false},
      {"window open", 3, false, true, false, false, false, false},
      {"hidden", 60, false, false, true, false, false, true},
      {"flagged", 60, false, true, true, false, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    g_ended.clear();
    g_closing = c.closing;
    g_talking = c.talking;
    EventActorOf<CActModuleEffectHumanTalk> actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    actor.status.kind = c.kind;
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    // This is bit 0x40 of the first flag word. The reset request in the tests above is the same
    // bit in the second word, so the two must not be mixed up.
    if (c.flagged) actor.status.SetFlags(0x40, 0);
    actor.model.shown = c.shown;
    uint32_t handle = 77;
    // The module holds the address of the handle and passes on the value behind it, so this local
    // has to live for as long as the module may end the effect.
    actor.effect.talkEffect = &handle;
    StepEffectModule(&actor);
    EXPECT_EQ(g_ended.size(), c.ends ? 1u : 0u);
    EXPECT_EQ(actor.effect.talkEffect == nullptr, c.ends);
  }
  uint32_t handle = 78;
  EventActorOf<CActModuleEffectHumanTalk> actor;
  actor.effect.talkEffect = &handle;
  g_ended.clear();
  // This actor was not wired at all, so Stop must manage with the handle alone.
  actor.effect.Stop();
  EXPECT_EQ(g_ended, std::vector<uint32_t>{78});
}

// ------------------------------------------------------------ the vehicle

TEST_F(EffectModulesTest, AVehiclePlaysFootstepsAndForcesItsSlotEffectsIntoItsOneSlot) {
  // 55 would be a one-shot (the fake root holds it): the vehicle's list
  // forces it onto the slot path; 1427 is footstep type 1.
  EventNode node({Event(55, 2, 20), Event(1427, 2, 0), Event(2000, 2, 20)});
  VehicleActor actor;
  WireEventActor(&actor, 20, &node, 2.0f);
  StepEffectModule(&actor);
  ASSERT_FALSE(actor.effect.slot.IsFree());
  EXPECT_EQ(EffectHandleId(actor.effect.slot.effect), 55u);
  ASSERT_EQ(effects_.footsteps.size(), 1u);
  // Effect 1427 reaches the footstep call with type 1 and takes no slot, which is why the taken
  // slot does not hold it back as it does effect 2000.
  EXPECT_EQ(effects_.footsteps[0].type, 1);
  EXPECT_EQ(CountRequests(effects_.requests, 2000), 0);  // the one slot is taken

  // Hidden: the slot is released, always for its forced effects, and
  // everything the vehicle keys stops.
  effects_.libraryHolds = true;
  actor.model.shown = false;
  StepEffectModule(&actor);
  EXPECT_TRUE(actor.effect.slot.IsFree());
  ASSERT_EQ(effects_.stops.size(), 1u);
  // The slot's effect is stopped by its handle in addition to the stop by key. Arms with an actor
  // index do without the first, as a later test shows.
  EXPECT_EQ(effects_.stops[0].id, 55u);
  EXPECT_EQ(effects_.stopsByKey, std::vector<int32_t>{20});
}

// These tests need modules that look at other actors. Two players are entered in the manager under
// indexes 1 and 2, and the battle records name the same indexes, so that a record leads to its
// actor.
class ManagerBackedModulesTest : public ActorCoreTest {
 protected:
  // The base has to run first, as it prepares the manager and the services filled in below.
  void SetUp() override {
    ActorCoreTest::SetUp();
    g_effects = &effects_;
    InstallEffectManagerFake(&*services_);
    services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
      out->actor = player == 0 ? 1 : 2;
      return true;
    };
    WireEventActor(&players_[0], 1, nullptr, 0.0f);
    WireEventActor(&players_[1], 2, nullptr, 0.0f);
    manager_->actors[1] = &players_[0];
    manager_->actors[2] = &players_[1];
  }
  // The players are members of the fixture, so their entries leave the manager before the base
  // takes it down and before the members are destroyed.
  void TearDown() override {
    manager_->actors[1] = nullptr;
    manager_->actors[2] = nullptr;
    g_effects = nullptr;
    ActorCoreTest::TearDown();
  }
  EffectManagerFake effects_;
  HumanActor players_[2];
};

TEST_F(ManagerBackedModulesTest, AMountTwoPlayersTargetShowsOneMarker) {
  VehicleActor mount;
  WireEventActor(&mount, 30, nullptr, 0.0f);
  mount.status.hitRadius = 100.0f;
  StepEffectModule(&mount);
  EXPECT_TRUE(effects_.kindStarts.empty());

  // Both players aim at the same mount. The marker belongs to the mount and not to the player, so
  // one start is expected and not two.
  for (HumanActor& player : players_) {
    player.behaviour.mountTarget = 30;
    player.behaviour.specialMount = true;
  }
  StepEffectModule(&mount);
  StepEffectModule(&mount);
  ASSERT_EQ(CountKind(effects_.kindStarts, 50), 1);
  // The scale follows the radius: the 100 set above gives 2.
  EXPECT_FLOAT_EQ(effects_.kindStarts[0].request.scale, 2.0f);

  // A wading player on a mount side does not count; a dry one does.
  for (HumanActor& player : players_) player.behaviour.specialMount = false;
  // The second player still has the mount as its target but has neither property any more, so it
  // does not count. Everything below depends on the first player.
  players_[0].behaviour.plainSide = true;
  // State 0 is the wading state, and it cancels the plain mount side. Clearing it again is enough
  // to bring the marker back.
  players_[0].action.SetState(0, true);
  StepEffectModule(&mount);
  EXPECT_EQ(CountKind(effects_.kindStops, 50), 1);
  players_[0].action.SetState(0, false);
  StepEffectModule(&mount);
  EXPECT_EQ(CountKind(effects_.kindStarts, 50), 2);
}

TEST_F(ManagerBackedModulesTest, AHiddenMountShowsItsMarkerAgainOnceShown) {
  VehicleActor mount;
  WireEventActor(&mount, 30, nullptr, 0.0f);
  players_[0].behaviour.mountTarget = 30;
  players_[0].behaviour.specialMount = true;
  StepEffectModule(&mount);
  ASSERT_EQ(CountKind(effects_.kindStarts, 50), 1);
  // Hidden, everything the mount keys stops, its marker with it, and no
  // marker starts while it stays hidden.
  mount.model.shown = false;
  StepEffectModule(&mount);
  StepEffectModule(&mount);
  // Two hidden steps give two stops. Unlike the human, the mount keeps no hidden flag, which fits
  // the flags being exactly 0 below.
  EXPECT_EQ(effects_.stopsByKey, (std::vector<int32_t>{30, 30}));
  EXPECT_EQ(CountKind(effects_.kindStarts, 50), 1);
  // The marker's flag must go together with the marker. If it stayed set, the mount would take the
  // marker for running and would not show it again.
  EXPECT_EQ(mount.effect.effectFlags, 0u);
  mount.model.shown = true;
  StepEffectModule(&mount);
  EXPECT_EQ(CountKind(effects_.kindStarts, 50), 2);
}

TEST_F(ManagerBackedModulesTest, AnOfficerAPlayerTakesAlongShowsARingOfItsBodyRadius) {
  HumanActor officer;
  WireEventActor(&officer, 40, nullptr, 0.0f);
  officer.status.SetFlags(kStatusOfficer, 0);
  // The second player is used on purpose: a module that looked only at the first battle record
  // would miss it.
  players_[1].behaviour.pendingActor = 40;
  StepEffectModule(&officer);
  StepEffectModule(&officer);
  ASSERT_EQ(CountKind(effects_.kindStarts, 50), 1);
  const hxgl::S_MATRIX44& placement = effects_.kindStarts[0].request.placement;
  EXPECT_FLOAT_EQ(placement.m[0][0], 0.2f);  // body radius 10 / 50
  // The ring is not evenly scaled: the height is 0.4 where both ground axes have 0.2.
  EXPECT_FLOAT_EQ(placement.m[1][1], 0.4f);
  EXPECT_FLOAT_EQ(placement.m[2][2], 0.2f);
  players_[1].behaviour.pendingActor = -1;
  StepEffectModule(&officer);
  EXPECT_EQ(CountKind(effects_.kindStops, 50), 1);
}

TEST_F(ManagerBackedModulesTest, TakingAnItemStartsItsEffectAndTheSoundOfItsCategory) {
  // The table is shared by the whole program, so it is allocated here and released at the end of
  // the test. The three records are filled because the category of an item is read from its
  // effectKind.
  ASSERT_TRUE(AllocateItemTable());
  GetItemRecord(GetItemTable(), 10)->effectKind = 5;
  GetItemRecord(GetItemTable(), 11)->effectKind = 2;
  GetItemRecord(GetItemTable(), 12)->effectKind = 24;  // above 23: none
  static std::vector<int32_t> g_sounds;
  g_sounds.clear();
  services_->playScreenSe = [](int32_t sound) { g_sounds.push_back(sound); };
  // The added 10000 and 20000 keep the three sound services apart in one list: 10147 is battle
  // sound 147, 20096 is action sound 96, and a plain 114 is a screen sound.
  services_->playBattleSe = [](int32_t sound) { g_sounds.push_back(sound + 10000); };
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) {
    g_sounds.push_back(sound + 20000);
  };
  // Category 5 sounds for both, but through different services. Category 2 is for players only,
  // and the flag silences it. Items 83 and -1 must be accepted without a sound.
  const struct {
    int32_t item;
    bool player, flag;
    std::vector<int32_t> sounds;
  } kCases[] = {
      {10, true, false, {114}},   {10, false, false, {20096}}, {11, true, false, {10147}},
      {11, true, true, {}},       {11, false, false, {}},      {12, true, false, {}},
      {83, true, false, {}},      {-1, true, false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item);
    g_sounds.clear();
    effects_.kindStarts.clear();
    HumanActor actor;
    WireEventActor(&actor, 12, nullptr, 0.0f);
    if (c.player) actor.status.SetFlags(kPlayerOne, 0);
    actor.effect.OnItemTaken(c.item, c.flag);
    // The effect does not depend on the category, so it is expected even in the rows where no
    // sound plays.
    EXPECT_EQ(CountKind(effects_.kindStarts, 47), 1);
    EXPECT_EQ(g_sounds, c.sounds);
  }
  ReleaseItemTable();
}

TEST(LookAtMatrix, DegenerateDirectionsGiveTheIdentityAtThePosition) {
  const float inf = std::numeric_limits<float>::infinity();
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  // The direction is brought to length 1, so {3, 0, 4} becomes 0.6 and 0.8. Straight down is a
  // valid direction, while a length near zero, an infinity or a NaN is refused and gives the
  // identity's row.
  const struct {
    hxgl::S_VECTOR4 direction;
    bool answer;
    hxgl::S_VECTOR4 row2;  // the facing row
  } kCases[] = {
      {{0.0f, 0.0f, 5.0f, 0.0f}, true, {0.0f, 0.0f, 1.0f, 0.0f}},
      {{3.0f, 0.0f, 4.0f, 0.0f}, true, {0.6f, 0.0f, 0.8f, 0.0f}},
      {{0.0f, -2.0f, 0.0f, 0.0f}, true, {0.0f, -1.0f, 0.0f, 0.0f}},  // up becomes x
      {{1e-6f, 0.0f, -1e-6f, 0.0f}, false, {0.0f, 0.0f, 1.0f, 0.0f}},
      {{inf, 0.0f, 1.0f, 0.0f}, false, {0.0f, 0.0f, 1.0f, 0.0f}},
      {{std::nanf(""), 0.0f, 1.0f, 0.0f}, false, {0.0f, 0.0f, 1.0f, 0.0f}},
  };
  for (const auto& c : kCases) {
    hxgl::S_MATRIX44 m;
    EXPECT_EQ(MakeLookAtMatrix(&c.direction, &at, &m), c.answer);
    EXPECT_NEAR(m.m[2][0], c.row2.x, 1e-6f);
    EXPECT_NEAR(m.m[2][1], c.row2.y, 1e-6f);
    EXPECT_NEAR(m.m[2][2], c.row2.z, 1e-6f);
    // A failed answer still has to leave a usable matrix. Row 0 is the one a direction parallel to
    // up would spoil, since the cross product of the two is zero.
    EXPECT_TRUE(std::isfinite(m.m[0][0]) && std::isfinite(m.m[0][2]));
    // The position is written in each case, refused directions included, so a caller that ignores
    // the answer still places its effect correctly.
    EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);
  }
}

// Adds an officer under index 50 whom both battle records name as the tracked one. The option
// record is allocated for each test, so a changed option cannot carry over.
class TrackedPointerTest : public ManagerBackedModulesTest {
 protected:
  void SetUp() override {
    ManagerBackedModulesTest::SetUp();
    ASSERT_TRUE(AllocateSystemOptionRecord());
    GetSystemOptionRecord()->options[2] = 0;
    // This replaces the record service that the base SetUp has just installed, so it has to come
    // after it.
    services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
      out->actor = player == 0 ? 1 : 2;
      out->trackedOfficer = 50;
      out->markerBits = g_markerBits;
      out->specialMode = 17;
      return true;
    };
    players_[0].status.SetFlags(kPlayerOne, 0);
    WireEventActor(&officer_, 50, nullptr, 0.0f);
    manager_->actors[50] = &officer_;
  }
  // The marker bits are static and outlive the fixture, so they are reset here. The officer leaves
  // the manager before the base removes the rest.
  void TearDown() override {
    manager_->actors[50] = nullptr;
    ReleaseSystemOptionRecord();
    g_markerBits = 0;
    ManagerBackedModulesTest::TearDown();
  }
  void PlaceOfficer(float z) { officer_.position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, z, 1.0f}; }
  // Static because the service lambda has no captures and so cannot reach a member of the fixture
  // object.
  static inline uint32_t g_markerBits = 0;
  HumanActor officer_;
};

TEST_F(TrackedPointerTest, ThePointerShowsTheFarOfficerHiddenFromThePlayersView) {
  PlaceOfficer(2000.0f);
  StepEffectModule(&players_[0]);
  ASSERT_EQ(CountKind(effects_.kindStarts, 54), 1);
  EXPECT_EQ(effects_.kindStarts[0].request.effectId, 74);
  // Facing the officer along +z, at half the player's body height.
  const hxgl::S_MATRIX44& placement = effects_.kindStarts[0].request.placement;
  EXPECT_NEAR(placement.m[2][2], 1.0f, 1e-6f);
  EXPECT_NEAR(placement.m[3][1], 5.0f, 1e-6f);
  ASSERT_EQ(effects_.params.size(), 1u);
  EXPECT_EQ(effects_.params[0].id, 74u);
  EXPECT_FLOAT_EQ(effects_.params[0].params.x, 1.0f);
  // The parameter rises from 0 at distance 1000 to 1 at 3000, so 2000 gives (2000 - 1000) / 2000 =
  // 0.5.
  EXPECT_FLOAT_EQ(effects_.params[0].params.y, 0.5f);

  // The second frame moves it; its parameter follows the distance.
  const struct {
    float z, s;
  } kDistances[] = {{500.0f, 0.0f}, {1000.0f, 0.0f}, {3000.0f, 1.0f}, {9999.0f, 1.0f}};
  for (const auto& d : kDistances) {
    PlaceOfficer(d.z);
    StepEffectModule(&players_[0]);
    // The value is held within 0 and 1: 500 would give -0.25 and 9999 about 4.5 without the
    // limits.
    EXPECT_FLOAT_EQ(effects_.params.back().params.y, d.s) << d.z;
  }
  EXPECT_EQ(CountKind(effects_.kindStarts, 54), 1);
  // One move for each of the four distances, and still the one start from the first frame.
  EXPECT_EQ(effects_.moves.size(), 4u);

  // Out of range: the pointer goes, stopped at once.
  PlaceOfficer(10000.0f);
  // The range ends just below 10000, since 9999 still showed the pointer.
  StepEffectModule(&players_[0]);
  EXPECT_EQ(players_[0].effect.extraEffect, nullptr);
  ASSERT_EQ(effects_.stops.size(), 1u);
  EXPECT_EQ(effects_.stops[0].id, 74u);
  EXPECT_EQ(effects_.stops[0].fade, 0);
}

TEST_F(TrackedPointerTest, NoPointerWhenSwitchedOffForSoldiersOrWhileAMotionViewHidesIt) {
  // It has to be static for the lambda below, and each row sets it before its step.
  static int32_t g_state = -1;
  // These answers put a motion view in place for all rows. The first row still shows the pointer
  // in view state 1, so only state 2 hides it.
  services_->hasViewModule = [](int32_t) { return true; };
  services_->isMotionView = [](int32_t) { return true; };
  services_->motionViewState = [](int32_t) { return g_state; };
  PlaceOfficer(2000.0f);
  const struct {
    const char* name;
    int8_t option;
    bool player;
    int32_t kind;
    int32_t state;
    int32_t starts;
  } kCases[] = {
      {"shown", -1, true, 1, 1, 1},
      {"option off", 1, true, 1, 1, 0},
      {"soldier", 0, false, 1, 1, 0},
      {"excluded kind", 0, true, 70, 1, 0},
      {"motion view state 2", 0, true, 1, 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    effects_.kindStarts.clear();
    // Option value 1 switches the pointer off. Both -1 here and the 0 of the SetUp leave it on, so
    // the field must not be read as a plain yes or no.
    GetSystemOptionRecord()->options[2] = c.option;
    g_state = c.state;
    HumanActor player;
    WireEventActor(&player, 1, nullptr, 0.0f);
    manager_->actors[1] = &player;
    player.status.kind = c.kind;
    if (c.player) player.status.SetFlags(kPlayerOne, 0);
    StepEffectModule(&player);
    EXPECT_EQ(CountKind(effects_.kindStarts, 54), c.starts);
    // The player of this row is destroyed at the end of the pass, so the manager gets the
    // fixture's own player back first.
    manager_->actors[1] = &players_[0];
  }
}

TEST_F(TrackedPointerTest, ThePlayersMarkerFollowsItsRecordsMarkerBit) {
  // With the pointer switched off, kind 55 is the only kind expected to start, which is why
  // kindStarts[0] can be read as the marker below.
  GetSystemOptionRecord()->options[2] = 1;
  StepEffectModule(&players_[0]);
  EXPECT_EQ(CountKind(effects_.kindStarts, 55), 0);
  g_markerBits = 0x2000;
  // The bit is read from the record in each step, so a change takes effect in the next frame
  // without any event. The second step shows that the marker starts once.
  StepEffectModule(&players_[0]);
  StepEffectModule(&players_[0]);
  ASSERT_EQ(CountKind(effects_.kindStarts, 55), 1);
  const hxgl::S_MATRIX44& placement = effects_.kindStarts[0].request.placement;
  EXPECT_FLOAT_EQ(placement.m[0][0], 2.0f);  // special mode 17
  EXPECT_FLOAT_EQ(placement.m[1][1], 0.2f);
  g_markerBits = 0;
  StepEffectModule(&players_[0]);
  EXPECT_EQ(CountKind(effects_.kindStops, 55), 1);
}

// ------------------------------------------------------------ the arms

TEST_F(EffectModulesTest, ArmsEventsPlayOnceIntoItsEighteenSlots) {
  // One effect that plays once and 20 that want a slot, two more than the arms can hold.
  std::vector<MotionEffectEventSpec> specs{Event(100, 2, 0)};
  for (int32_t i = 0; i < 20; ++i) specs.push_back(Event(2000, 2, 30));
  EventNode node(specs);
  ArmsActor actor;
  WireEventActor(&actor, 21, &node, 2.0f);
  StepEffectModule(&actor);
  EXPECT_EQ(CountRequests(effects_.requests, 100), 1);
  // The last two events are dropped before they are requested. An effect asked for without a slot
  // would have no handle to stop it by.
  EXPECT_EQ(CountRequests(effects_.requests, 2000), kArmsEffectSlotCount);
  // The arms also have the vehicle's single slot. It has to stay free even when their own are
  // full, so it is no overflow place.
  EXPECT_TRUE(actor.effect.slot.IsFree());
  EXPECT_EQ(actor.effect.FindFreeEffectSlot(), nullptr);

  // Hidden: every entry the arms keys stops once and its slots empty.
  actor.model.shown = false;
  StepEffectModule(&actor);
  EXPECT_EQ(effects_.stopsByKey, std::vector<int32_t>{21});
  EXPECT_NE(actor.effect.FindFreeEffectSlot(), nullptr);
  for (const ActorEffectSlot& slot : actor.effect.armsSlots) EXPECT_TRUE(slot.IsFree());
}

TEST_F(EffectModulesTest, ArmsEventsKeepTheVehiclesForcedSlotEffects) {
  // 55 and 62 would be one-shots (the fake root holds them) but take a
  // slot as on a vehicle, each requested once; 100 stays a one-shot.
  EventNode node({Event(55, 2, 20), Event(62, 2, 20), Event(100, 2, 0)});
  ArmsActor actor;
  WireEventActor(&actor, 21, &node, 2.0f);
  StepEffectModule(&actor);
  EXPECT_EQ(CountRequests(effects_.requests, 55), 1);
  EXPECT_EQ(CountRequests(effects_.requests, 62), 1);
  EXPECT_EQ(CountRequests(effects_.requests, 100), 1);
  // The slots are filled in the order of the events, starting at 0, and the one-shot 100 in the
  // same list uses none.
  ASSERT_FALSE(actor.effect.armsSlots[0].IsFree());
  ASSERT_FALSE(actor.effect.armsSlots[1].IsFree());
  EXPECT_EQ(EffectHandleId(actor.effect.armsSlots[0].effect), 55u);
  EXPECT_EQ(EffectHandleId(actor.effect.armsSlots[1].effect), 62u);
  EXPECT_TRUE(actor.effect.armsSlots[2].IsFree());
  EXPECT_TRUE(actor.effect.slot.IsFree());
}

TEST_F(EffectModulesTest, HiddenArmsStopTheirSlotsThemselvesWhenNothingStoppedByKey) {
  // With an actor index the stop by key ends the slots' entries; without
  // one nothing did, so each slot stops its entry by its handle.
  for (const int32_t index : {21, -1}) {
    SCOPED_TRACE(index);
    effects_.stops.clear();
    effects_.stopsByKey.clear();
    EventNode node({Event(2000, 2, 30), Event(2001, 2, 30)});
    ArmsActor actor;
    // An index of -1 leaves the actor without a key, so the stop by key must not be made for it.
    WireEventActor(&actor, index, &node, 2.0f);
    StepEffectModule(&actor);
    ASSERT_FALSE(actor.effect.armsSlots[1].IsFree());
    actor.model.shown = false;
    StepEffectModule(&actor);
    for (const ActorEffectSlot& slot : actor.effect.armsSlots) EXPECT_TRUE(slot.IsFree());
    if (index >= 0) {
      EXPECT_EQ(effects_.stopsByKey, std::vector<int32_t>{21});
      // With a key, the entries have already ended through it. Stopping them by handle as well
      // would end each one twice, so the slots are merely emptied.
      EXPECT_TRUE(effects_.stops.empty());
    } else {
      EXPECT_TRUE(effects_.stopsByKey.empty());
      ASSERT_EQ(effects_.stops.size(), 2u);
      EXPECT_EQ(effects_.stops[0].id, 2000u);
      EXPECT_EQ(effects_.stops[1].id, 2001u);
    }
  }
}

// Kind 55 marks the target on the ground and kind 56 the angle aim. A frame that ends one does not
// start the other, so a switch leaves one frame without a marker.
TEST_F(EffectModulesTest, SwitchingFromGroundRangeAimToAngleAimReplacesTheMarkerOverTwoFrames) {
  ArmsActor actor;
  WireEventActor(&actor, 21, nullptr, 0.0f);
  actor.behaviour.aimMode = ARMS_AIM_RANGE_MOVE;
  actor.behaviour.aimOnGround = 1;
  actor.behaviour.aimTarget = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  StepEffectModule(&actor);
  ASSERT_EQ(CountKind(effects_.kindStarts, 55), 1);
  EXPECT_FLOAT_EQ(effects_.kindStarts[0].request.placement.m[3][2], 7.0f);
  StepEffectModule(&actor);
  // While the aim goes on, the marker is moved to the target and not started again.
  EXPECT_EQ(CountKind(effects_.kindMoves, 55), 1);

  actor.behaviour.aimMode = ARMS_AIM_ANGLE_MOVE;
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 55), 1);
  EXPECT_EQ(CountKind(effects_.kindStarts, 56), 0);
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStarts, 56), 1);
  // The mask compares both bits at once, so this also fails when the ground marker's flag is left
  // set.
  EXPECT_EQ(actor.effect.effectFlags & (kArmsGroundMarker | kArmsAirMarker), kArmsAirMarker);

  actor.behaviour.aimMode = ARMS_AIM_IDLE;
  StepEffectModule(&actor);
  EXPECT_EQ(CountKind(effects_.kindStops, 56), 1);
  EXPECT_EQ(actor.effect.effectFlags & (kArmsGroundMarker | kArmsAirMarker), 0u);
}

TEST_F(EffectModulesTest, TheBeamStartsOnceBehindTheArmsAndFollowsIt) {
  ArmsActor actor;
  WireEventActor(&actor, 21, nullptr, 0.0f);
  // The character type is the only thing set for the beam here; no state or aim is needed for it.
  actor.status.charaType = 196;
  actor.position.Position = hxgl::S_VECTOR4{10.0f, 0.0f, 20.0f, 1.0f};
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  ASSERT_EQ(CountKind(effects_.kindStarts, 58), 1);
  EXPECT_EQ(CountKind(effects_.kindMoves, 58), 1);
  const hxgl::S_MATRIX44& placement = effects_.kindStarts[0].request.placement;
  EXPECT_NEAR(placement.m[3][0], 10.0f, 1e-3f);
  EXPECT_NEAR(placement.m[3][1], 30.0f, 1e-3f);
  // Facing yaw 0 the arms look along +z, and the beam starts 1000 behind them: 20 - 1000 = -980.
  // It also lies 30 above the position.
  EXPECT_NEAR(placement.m[3][2], -980.0f, 1e-3f);
}

TEST_F(EffectModulesTest, TheMovementSoundStartsWithMotionFollowsAndStopsWhenStill) {
  ArmsActor actor;
  WireEventActor(&actor, 21, nullptr, 0.0f);
  actor.status.modelId = 132;
  StepEffectModule(&actor);
  EXPECT_TRUE(effects_.soundStarts.empty());

  actor.action.SetState(12, true);
  StepEffectModule(&actor);
  ASSERT_EQ(effects_.soundStarts.size(), 1u);
  EXPECT_EQ(effects_.soundStarts[0].sound, 580);
  EXPECT_EQ(effects_.soundStarts[0].key, 21);
  StepEffectModule(&actor);
  // The fake gave the first sound handle 100. The second frame moves that handle and must not
  // start another sound.
  EXPECT_EQ(effects_.soundMoves, std::vector<uint32_t>{100});

  actor.action.SetState(12, false);
  StepEffectModule(&actor);
  EXPECT_EQ(effects_.soundStops, std::vector<uint32_t>{100});
  // The stored handle has to go back to -1, since the module would otherwise move or stop a sound
  // that has ended.
  EXPECT_EQ(actor.effect.soundId, -1);
  EXPECT_EQ(effects_.soundStarts.size(), 1u);

  // A player riding hears it keyed to itself, and it does not follow.
  HumanActor rider;
  WireEventActor(&rider, 3, nullptr, 0.0f);
  rider.status.SetFlags(kPlayerOne, 0);
  actor.status.rider = &rider;
  actor.action.SetState(34, true);
  // State 12 is off by now, so the sound comes from state 34 with a player as the rider.
  StepEffectModule(&actor);
  StepEffectModule(&actor);
  ASSERT_EQ(effects_.soundStarts.size(), 2u);
  EXPECT_EQ(effects_.soundStarts[1].key, 3);
  // Still the one move from the first sound, although two steps were made with the second.
  EXPECT_EQ(effects_.soundMoves.size(), 1u);
  actor.effect.Stop();
  // Handle 101 is the rider's sound, the second one given out. Stop must end it even though state
  // 34 still holds.
  EXPECT_EQ(effects_.soundStops.back(), 101u);

  // Model 123 sounds while its aim moves, not while the arms move.
  effects_.soundStarts.clear();
  ArmsActor aimed;
  WireEventActor(&aimed, 22, nullptr, 0.0f);
  aimed.status.modelId = 123;
  // State 12 was enough to start the sound of model 132. For this model it must have no effect, so
  // only aimMoved below may bring the sound.
  aimed.action.SetState(12, true);
  StepEffectModule(&aimed);
  EXPECT_TRUE(effects_.soundStarts.empty());
  aimed.behaviour.aimMoved = 1;
  StepEffectModule(&aimed);
  ASSERT_EQ(effects_.soundStarts.size(), 1u);
  EXPECT_EQ(effects_.soundStarts[0].sound, 559);
}

}  // namespace

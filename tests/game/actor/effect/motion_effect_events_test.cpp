// The motion effect events: the frame window, one-shot and slot effects,
// end events, signal events, the holder's events while held, and the slot
// step, over event records written by the project's writer.

#include "game/actor/effect/motion_effect_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/act_module_effect_arms.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_vehicle.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/game/actor/effect/effect_event_fixture.h"

namespace {

using namespace effect_test;

// ------------------------------------------------------------ the record and the window

TEST(MotionEffectEventRecord, ReadsTheWrittenFieldsAndItsLocalPlacement) {
  // The arguments of Event are the effect number, the start frame and the end frame. The spec
  // holds stored integers, so the expectations further down also check the scaling that the reader
  // and the matrix builder apply.
  MotionEffectEventSpec spec = Event(1234, 7, 300);
  spec.rotation = {0, 0, 7071, 7071};  // 90 degrees about z
  spec.scale = {2, 2, 2};
  spec.offset = {150, -250, 1000};
  spec.fade = -1;
  spec.node = -3;
  spec.kind = 4;
  spec.type = 1;
  spec.pairKeyA = 11;
  spec.pairKeyB = -12;
  spec.endKeyA = 13;
  spec.endKeyB = 14;
  EventNode node({spec});
  MotionEffectEvent event;
  ASSERT_TRUE(ReadMotionEffectEvent(&node.list, 0, &event));
  EXPECT_EQ(event.effect, 1234);
  EXPECT_EQ(event.startFrame, 7);
  EXPECT_EQ(event.endFrame, 300);
  EXPECT_EQ(event.node, -3);
  EXPECT_EQ(event.kind, 4);
  EXPECT_EQ(event.type, 1);
  EXPECT_EQ(event.pairKeyB, -12);
  EXPECT_EQ(event.endKeyB, 14);
  // The list holds one record, so index 1 is past its end. An index out of range and a null list
  // both report false instead of touching memory.
  EXPECT_FALSE(ReadMotionEffectEvent(&node.list, 1, &event));
  EXPECT_FALSE(ReadMotionEffectEvent(nullptr, 0, &event));

  hxgl::S_MATRIX44 local;
  // Read again, so the matrix check does not depend on what the two failed reads leave in the
  // event.
  ASSERT_TRUE(ReadMotionEffectEvent(&node.list, 0, &event));
  MotionEffectEventLocalMatrix(event, &local);
  // The translation sits in the last row and is stored in hundredths: 150 becomes 1.5, -250
  // becomes -2.5 and 1000 becomes 10. The scale of 2 must not reach it, or x would come out as 3.
  EXPECT_NEAR(local.m[3][0], 1.5f, 1e-5f);
  EXPECT_NEAR(local.m[3][1], -2.5f, 1e-5f);
  EXPECT_NEAR(local.m[3][2], 10.0f, 1e-5f);
  // The tolerance is wider here because the quaternion has four digits. 2 * 0.7071 * 0.7071 is
  // 0.99998, which the scale doubles to about 1.99996, already further than 1e-5 from 2 if the
  // quaternion is not normalized first.
  EXPECT_NEAR(local.m[0][1], 2.0f, 1e-3f);  // x turned onto y, scaled by 2
}

// The byte is signed and folds into a flag of 0 or 1. Positive values and exactly -1 ask for a
// fade, while 0 and the values below -1 do not, so neither a plain non-zero test nor a plain sign
// test would pass.
TEST(MotionEffectEventRecord, FadeFlagFromTheEventsFadeByte) {
  const struct {
    int8_t fade;
    uint8_t flag;
  } kCases[] = {{-1, 1}, {1, 1}, {100, 1}, {0, 0}, {-2, 0}, {-128, 0}};
  for (const auto& c : kCases) {
    MotionEffectEvent event{};
    event.fade = c.fade;
    // The widening to int makes a failure print the value as a number, since an int8_t streams as
    // a character.
    EXPECT_EQ(MotionEffectEventFade(event), c.flag) << int{c.fade};
  }
}

// A window is a start t and a length s, and a start frame fires when it is at least t and less
// than t + s. Frame 10 with step 1 covers 10 up to but not including 11.
TEST(MotionEffectEventWindow, CasesOfFrameStepAndRestart) {
  // A restart needs both flags at once. Its window starts at 0 and its length is frame plus step,
  // so frame 3 with step 2 gives length 5. The last two cases show that either flag alone leaves
  // the window as it was.
  const uint32_t restart = kEffectWindowNodeEntered | kEffectWindowLoopRestart;
  const struct {
    float frame, step;
    uint32_t flags;
    float t, s;
    bool restart;
  } kCases[] = {
      {10.0f, 1.0f, 0, 10.0f, 1.0f, false},
      {0.5f, 1.0f, 0, 0.0f, 1.0f, false},        // the first frame reaches back to 0
      {1.0f, 1.0f, 0, 0.0f, 1.0f, false},
      {1.0f, 0.5f, 0, 1.0f, 0.5f, false},        // a slow step does not
      {3.0f, 2.0f, restart, 0.0f, 5.0f, true},   // widened by the old frame
      {3.0f, 2.0f, kEffectWindowNodeEntered, 3.0f, 2.0f, false},
      {3.0f, 2.0f, kEffectWindowLoopRestart, 3.0f, 2.0f, false},
  };
  // The expected values are exact in binary floating point, so EXPECT_FLOAT_EQ leaves no room for
  // a slightly shifted window, which could gain or lose an event on its edge.
  for (const auto& c : kCases) {
    const MotionEffectWindow w = MakeMotionEffectWindow(c.frame, c.step, c.flags);
    EXPECT_FLOAT_EQ(w.t, c.t) << c.frame << " " << c.step << " " << c.flags;
    EXPECT_FLOAT_EQ(w.s, c.s);
    EXPECT_EQ(w.restart, c.restart);
  }
}

// ------------------------------------------------------------ playing

TEST_F(MotionEffectEventsTest, OneShotsFireInTheirWindowFreeAndPlacedAtTheirNode) {
  // The one event that should play has a node and an offset, to show that a one-shot gets its
  // place from a finished matrix and not from an attachment.
  MotionEffectEventSpec placed = Event(100, 10, 0);
  placed.node = 2;
  placed.offset = {100, 0, 0};
  EventNode node({placed, Event(101, 11, 0), Event(102, 9, 0), Event(2681, 10, 0)});
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 42, &node, 10.0f);
  // Any non-null address will do here. With a draw object present, the null pointer and bone -1
  // expected in the request must come from the one-shot path and not from a model that lacks one.
  actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(&actor.model.matrix);

  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  // Frame 10, step 1: start 10 fires, 11 (= t + s) and 9 do not, and an
  // effect number above 2,680 plays nothing.
  ASSERT_EQ(effects_.requests.size(), 1u);
  const Request& r = effects_.requests[0];
  EXPECT_EQ(r.id, 100);
  EXPECT_EQ(r.bone, -1);
  EXPECT_EQ(r.request.drawObject, nullptr);
  EXPECT_EQ(r.request.ownerKey, 42);
  // The offset of 100 hundredths adds 1 to the node's x of 20, giving 21.
  EXPECT_NEAR(r.request.placement.m[3][0], 21.0f, 1e-5f);  // node 2 at 20, offset 1
  // A one-shot is not tracked after its request, so it must not use up a slot.
  for (const ActorEffectSlot& slot : actor.effect.slots) EXPECT_TRUE(slot.IsFree());
}

TEST_F(MotionEffectEventsTest, OneShotEndEventsAndRestartFramesDoNotFire) {
  // Both events start at frame 0 and differ in their type, so the single request proves that type
  // 1 alone keeps the first from playing.
  MotionEffectEventSpec end = Event(100, 0, 0);
  end.type = 1;
  EventNode node({end, Event(101, 0, 0)});
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 1, &node, 0.0f);
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  ASSERT_EQ(effects_.requests.size(), 1u);
  EXPECT_EQ(effects_.requests[0].id, 101);

  effects_.requests.clear();
  // With both flags set the window runs from 0 to 5, that is frame 4 plus step 1, and so contains
  // event 101's start at 0. The restart mark, not the range, is what holds the one-shot back, and
  // it keeps old one-shots from firing in a burst.
  actor.action.actionTime = 4.0f;
  actor.action.actionFlags = kEffectWindowNodeEntered | kEffectWindowLoopRestart;
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  EXPECT_TRUE(effects_.requests.empty());
}

// Effect 1434 is routed to the footstep call with type 2 and does not become an ordinary request.
// The same event is played twice at one frame, first on the ground and then in the air, so the
// material is all that can differ: 5 from the ground, 8 for the air.
TEST_F(MotionEffectEventsTest, FootstepsTakeTheGroundMaterialOrTheAir) {
  EventNode node({Event(1434, 5, 0)});
  EventActorOf<CActModuleEffectVehicle> actor;
  WireEventActor(&actor, 7, &node, 5.0f);
  // The vehicle has a single slot and no array, so it is passed as a table of one.
  PlayMotionEffectEvents(&actor.effect, std::span<ActorEffectSlot>(&actor.effect.slot, 1));
  actor.position.onGround = false;
  PlayMotionEffectEvents(&actor.effect, std::span<ActorEffectSlot>(&actor.effect.slot, 1));
  ASSERT_EQ(effects_.footsteps.size(), 2u);
  EXPECT_EQ(effects_.footsteps[0].type, 2);
  EXPECT_EQ(effects_.footsteps[0].material, 5);
  EXPECT_EQ(effects_.footsteps[1].material, 8);
  EXPECT_TRUE(effects_.requests.empty());
}

TEST_F(MotionEffectEventsTest, SlotEffectsFillASlotAttachedAtTheirNode) {
  // The fade byte of 2 and the pair keys are chosen to be seen again in the slot: the fade is
  // stored as the flag 1, the keys unchanged.
  MotionEffectEventSpec spec = Event(2000, 10, 40);
  spec.node = 3;
  spec.fade = 2;
  spec.pairKeyA = 5;
  spec.pairKeyB = 6;
  // The second and third events start in the window but end at 5 and at 10. The window is 10 up to
  // 11, so neither has any time left to run. 321 is the motion id the slot should remember.
  EventNode node({spec, Event(2001, 10, 5), Event(2002, 10, 10)}, 321);
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 9, &node, 10.0f);
  // The storage stands for a draw object by its address, which the test compares with the one in
  // the request.
  alignas(16) static uint8_t drawObject[16];
  actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(drawObject);

  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  // An end frame inside the window, or before the frame, plays nothing.
  ASSERT_EQ(effects_.requests.size(), 1u);
  // Unlike a one-shot, a slot effect passes the node as the bone together with the draw object, so
  // it is attached to the model.
  EXPECT_EQ(effects_.requests[0].bone, 3);
  EXPECT_EQ(effects_.requests[0].request.drawObject, actor.model.drawObject);
  const ActorEffectSlot& slot = actor.effect.slots[0];
  ASSERT_FALSE(slot.IsFree());
  EXPECT_EQ(EffectHandleId(slot.effect), 2000u);
  // The time left is 40 - 10 = 30 frames. The slot also stores the actor's weapon type and motion
  // id, which the slot step later compares with the current ones to find a change.
  EXPECT_FLOAT_EQ(slot.remaining, 30.0f);
  EXPECT_EQ(slot.weaponType, 3);
  EXPECT_EQ(slot.motionId, 321);
  EXPECT_EQ(slot.fade, 1);
  EXPECT_EQ(slot.pairKeyA, 5);
  EXPECT_EQ(slot.pairKeyB, 6);
  // This mark protects the new slot from the change checks in its first step, and that step clears
  // it.
  EXPECT_EQ(slot.started, 1);
  EXPECT_TRUE(actor.effect.slots[1].IsFree());
}

// The test model has eight nodes, so 0 and 7 are kept while 8, 127 and the negative numbers become
// -1. A bad node does not cancel the effect: a request is expected in every case.
TEST_F(MotionEffectEventsTest, TheAttachBoneIsANodeTheModelHas) {
  alignas(16) static uint8_t attachObject[16];
  const struct {
    int8_t node;
    int32_t bone;
  } cases[] = {{0, 0}, {7, 7}, {8, -1}, {127, -1}, {-1, -1}, {-128, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.node));
    MotionEffectEventSpec spec = Event(2000, 0, 40);
    spec.node = c.node;
    EventNode node({spec});
    // A new actor for each case starts with free slots, so an effect from the case before cannot
    // take one.
    EventActorOf<CActModuleEffectHuman> actor;
    WireEventActor(&actor, 9, &node, 0.0f);
    actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(attachObject);
    effects_.requests.clear();
    PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
    ASSERT_EQ(effects_.requests.size(), 1u);
    EXPECT_EQ(effects_.requests[0].bone, c.bone);
  }
}

TEST_F(MotionEffectEventsTest, SlotEffectsLandInTheTableTheCallerPasses) {
  // The arms module runs the vehicle's pass with the vehicle's one slot:
  // the effect sits there, where that pass's end events and step see it.
  EventNode node({Event(2000, 0, 50)});
  // This module owns two tables, the inherited single slot and its own armsSlots. Playing must
  // search the span it is given and not pick a table by the module's type.
  EventActorOf<CActModuleEffectArms> actor;
  WireEventActor(&actor, 9, &node, 0.0f);
  const std::span<ActorEffectSlot> vehicleSlot(&actor.effect.slot, 1);
  PlayMotionEffectEvents(&actor.effect, vehicleSlot);
  ASSERT_EQ(effects_.requests.size(), 1u);
  EXPECT_FALSE(actor.effect.slot.IsFree());
  for (const ActorEffectSlot& armsSlot : actor.effect.armsSlots) EXPECT_TRUE(armsSlot.IsFree());
  // The effect has 50 frames to run, so one step leaves it in place.
  StepEffectSlots(&actor.effect, vehicleSlot);
  EXPECT_FALSE(actor.effect.slot.IsFree()) << "stepped, still running";
}

TEST_F(MotionEffectEventsTest, StopEmptiesTheModulesSlots) {
  // The last handle is dead (id above the last live one): dropped without
  // a look-up or a stop.
  uint32_t handles[4] = {2000, 2001, 2002, kLastLiveEffectId + 1};
  {
    SCOPED_TRACE("human");
    EventActorOf<CActModuleEffectHuman> actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    // The handles point at numbers that serve as effect ids. Slots 0 and 24 are live and far
    // apart, and slot 3 between them is dead, so the walk has to pass over both free and dead
    // slots.
    actor.effect.slots[0].effect = &handles[0];
    actor.effect.slots[24].effect = &handles[1];
    actor.effect.slots[3].effect = &handles[3];
    actor.effect.extraEffect = &handles[2];
    actor.effect.trailEffect = 12;
    actor.effect.waterHeight = 3.0f;
    actor.effect.effectFlags = 0x2000000;
    // A recorded signal, the trail effect, the water height and the flags are set as well, because
    // Stop has to reset this state along with the effects.
    actor.effect.RecordSignalEvent(4);
    actor.effect.Stop();
    for (const ActorEffectSlot& slot : actor.effect.slots) EXPECT_TRUE(slot.IsFree());
    EXPECT_EQ(effects_.stops.size(), 3u) << "both live slots and the extra effect";
    // The order is part of the check: the extra effect 2002 is looked up first, then the slots
    // from the lowest index. The dead handle's id does not appear.
    EXPECT_EQ(effects_.loadedQueries, (std::vector<int32_t>{2002, 2000, 2001}));
    EXPECT_EQ(actor.effect.extraEffect, nullptr);
    EXPECT_EQ(actor.effect.CountSignalEvents(), 0);
    EXPECT_EQ(actor.effect.trailEffect, -1);
    EXPECT_EQ(actor.effect.waterHeight, 0.0f);
    EXPECT_EQ(actor.effect.effectFlags, 0u);
    EXPECT_TRUE(effects_.stopsByKey.empty()) << "the human does not stop all the actor keys";
  }
  {
    SCOPED_TRACE("human, a dead extra effect");
    effects_.stops.clear();
    effects_.loadedQueries.clear();
    EventActorOf<CActModuleEffectHuman> actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    // The same rule holds for the extra effect: a dead handle is cleared without a look-up or a
    // stop.
    actor.effect.extraEffect = &handles[3];
    actor.effect.Stop();
    EXPECT_EQ(actor.effect.extraEffect, nullptr);
    EXPECT_TRUE(effects_.loadedQueries.empty());
    EXPECT_TRUE(effects_.stops.empty());
  }
  // The vehicle's and the arms' slots go with the entries the base stops;
  // in the gallery the base leaves the actor's effects running, and the
  // slots keep them so their step still fades and releases them.
  for (const bool gallery : {false, true}) {
    SCOPED_TRACE(gallery ? "arms, gallery" : "arms");
    // The actor flags are global, so they are cleared before gallery mode is set, and each pass
    // starts from a known state.
    ClearActorFlags(~0u);
    if (gallery) SetActorFlags(kActorModeGallery);
    BeginActorFrame();
    effects_.stops.clear();
    effects_.stopsByKey.clear();
    effects_.soundStops.clear();
    effects_.loadedQueries.clear();
    EventActorOf<CActModuleEffectArms> actor;
    WireEventActor(&actor, 9, nullptr, 0.0f);
    actor.effect.slot.effect = &handles[0];
    actor.effect.armsSlots[17].effect = &handles[1];
    actor.effect.armsSlots[2].effect = &handles[3];
    actor.effect.soundId = 3;
    actor.effect.soundHandle = 77;
    actor.effect.Stop();
    // Emptying the slots and stopping by key go together. In the gallery even the dead handle in
    // slot 2 stays, left for the slot step to release.
    EXPECT_EQ(actor.effect.slot.IsFree(), !gallery);
    EXPECT_EQ(actor.effect.armsSlots[17].IsFree(), !gallery);
    EXPECT_EQ(actor.effect.armsSlots[2].IsFree(), !gallery);
    EXPECT_EQ(effects_.stopsByKey, gallery ? std::vector<int32_t>{} : std::vector<int32_t>{9});
    // The base's stop by key ended the entries: no handle stops them again.
    EXPECT_TRUE(effects_.stops.empty());
    // The sound is stopped in both modes, even where the effects are left running.
    EXPECT_EQ(effects_.soundStops, std::vector<uint32_t>{77});
    EXPECT_EQ(actor.effect.soundId, -1);
  }
  // Gallery mode was set by the last pass and would otherwise carry over into the tests that
  // follow.
  ClearActorFlags(~0u);
  BeginActorFrame();
}

TEST_F(MotionEffectEventsTest, AFailedRequestLeavesTheSlotFreeAndAFullTableDropsTheEffect) {
  EventNode node({Event(2000, 0, 50), Event(2001, 0, 50)});
  EventActorOf<CActModuleEffectVehicle> actor;
  WireEventActor(&actor, 9, &node, 0.0f);
  const std::span<ActorEffectSlot> one(&actor.effect.slot, 1);
  // The fake counts a request even when it fails. Two requests for one slot therefore show that
  // the first failure left the slot free and that the second event tried it again.
  effects_.failRequests = true;
  PlayMotionEffectEvents(&actor.effect, one);
  EXPECT_TRUE(actor.effect.slot.IsFree());
  EXPECT_EQ(effects_.requests.size(), 2u);

  effects_.failRequests = false;
  effects_.requests.clear();
  // Now the first request succeeds and fills the slot. The second event sends no request at all,
  // so no effect is started that nothing could later stop.
  PlayMotionEffectEvents(&actor.effect, one);
  // The vehicle's one slot takes the first; the second finds no slot.
  ASSERT_EQ(effects_.requests.size(), 1u);
  EXPECT_EQ(effects_.requests[0].id, 2000);
}

TEST_F(MotionEffectEventsTest, ElevenConcurrentSlotEffectsOnTenSlotsDropTheLast) {
  std::vector<MotionEffectEventSpec> specs;
  // The ids run from 2000 to 2010. The cast is needed because adding to an int16_t gives an int.
  for (int16_t i = 0; i < 11; ++i) specs.push_back(Event(static_cast<int16_t>(2000 + i), 0, 90));
  EventNode node(specs);
  EventActorOf<CActModuleEffectArms> actor;
  WireEventActor(&actor, 9, &node, 0.0f);
  // Eight of the arms' eighteen slots are taken already.
  uint32_t busy = 2500;
  // Eight taken slots leave 18 - 8 = 10 free, so ids 2000 to 2009 find a place and 2010 does not.
  // Events are served in list order, which makes the last one the loser. The shared handle is
  // enough because a slot counts as taken once its pointer is set.
  for (int32_t i = 0; i < 8; ++i) actor.effect.armsSlots[i].effect = &busy;
  PlayMotionEffectEvents(&actor.effect, actor.effect.armsSlots);
  EXPECT_EQ(effects_.requests.size(), 10u);
  EXPECT_EQ(effects_.requests.back().id, 2009);
  EXPECT_EQ(actor.effect.FindFreeEffectSlot(), nullptr);
}

// An end event starts nothing. It finds the running slot whose pair keys equal its end keys and
// rewrites the time left, the fade, the weapon type and the motion id.
TEST_F(MotionEffectEventsTest, EndEventsCloseTheSlotOfTheirKeys) {
  MotionEffectEventSpec end = Event(2000, 20, 26);
  end.type = 1;
  end.fade = 0;
  end.endKeyA = 5;
  end.endKeyB = 6;
  MotionEffectEventSpec unkeyed = end;
  // This event has 32767 in both end keys and must not close a slot whose keys were never set.
  // Otherwise an end event without keys would cut short unrelated effects.
  unkeyed.endKeyA = 32767;
  unkeyed.endKeyB = 32767;
  EventNode node({end, unkeyed}, 55);
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 9, &node, 20.0f);
  uint32_t handleA = 2000, handleB = 2001;
  ActorEffectSlot& keyed = actor.effect.slots[3];
  keyed.effect = &handleA;
  keyed.pairKeyA = 5;
  keyed.pairKeyB = 6;
  keyed.remaining = 400.0f;
  keyed.fade = 1;
  keyed.weaponType = 1;
  // The name means free of keys, not empty: the slot holds a running effect.
  ActorEffectSlot& free = actor.effect.slots[4];  // no keys: never matched
  free.effect = &handleB;
  free.remaining = 400.0f;

  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  EXPECT_TRUE(effects_.requests.empty());
  // The 400 frames are cut to 26 - 20 = 6, and the event's fade of 0 replaces the slot's 1.
  EXPECT_FLOAT_EQ(keyed.remaining, 6.0f);
  EXPECT_EQ(keyed.fade, 0);
  EXPECT_EQ(keyed.weaponType, 3);
  EXPECT_EQ(keyed.motionId, 55);
  // The end event marks the slot as started again, so the next step does not release it for a
  // changed weapon or motion before the 6 frames can run.
  EXPECT_EQ(keyed.started, 1);
  EXPECT_FLOAT_EQ(free.remaining, 400.0f);
}

TEST_F(MotionEffectEventsTest, SignalEventsAreRecordedByTheirIndexAndNotPlayed) {
  MotionEffectEventSpec signal = Event(100, 3, 0);
  signal.kind = 2;
  // The ordinary event comes first so that the signals begin at list index 1. This tells an index
  // in the whole list from a count of signals, which would begin at 0.
  std::vector<MotionEffectEventSpec> specs{Event(101, 3, 0), signal};
  for (int32_t i = 0; i < 26; ++i) specs.push_back(signal);
  EventNode node(specs);
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 9, &node, 3.0f);
  MotionEffectEventRules rules;
  // The callback captures nothing and reaches the module through this context pointer.
  rules.context = &actor.effect;
  rules.recordSignal = [](void* context, int32_t index) {
    static_cast<CActModuleEffectHuman*>(context)->RecordSignalEvent(index);
  };
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots, rules);
  ASSERT_EQ(effects_.requests.size(), 1u);
  // 27 signal events fired; the first 25 are kept, from index 1.
  EXPECT_EQ(actor.effect.CountSignalEvents(), 25);
  // Entries 0 to 24 hold the list indices 1 to 25, and indices 26 and 27 are dropped once the
  // record is full. Reading outside the stored entries gives -1, on either side.
  EXPECT_EQ(actor.effect.GetSignalEvent(0), 1);
  EXPECT_EQ(actor.effect.GetSignalEvent(24), 25);
  EXPECT_EQ(actor.effect.GetSignalEvent(25), -1);
  EXPECT_EQ(actor.effect.GetSignalEvent(-1), -1);
  actor.effect.ClearSignalEvents();
  EXPECT_EQ(actor.effect.CountSignalEvents(), 0);
}

TEST_F(MotionEffectEventsTest, ModuleRulesForceTheSlotPathAndFilterEffects) {
  EventNode node({Event(55, 0, 30), Event(40, 0, 0), Event(41, 0, 0)});
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 9, &node, 0.0f);
  MotionEffectEventRules rules;
  // The three hooks act at different points: alwaysSlot chooses the path, mayPlay can refuse an
  // effect before its request, and slotStarted runs on a slot that has been filled.
  rules.alwaysSlot = [](int32_t id) { return id == 55; };
  rules.mayPlay = [](void*, int32_t id, bool) { return id != 40; };
  rules.slotStarted = [](void*, ActorEffectSlot* slot, int32_t id) { slot->remaining += static_cast<float>(id); };
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots, rules);
  ASSERT_EQ(effects_.requests.size(), 2u);
  EXPECT_EQ(effects_.requests[0].id, 55);
  EXPECT_FALSE(actor.effect.slots[0].IsFree());
  // The hook adds the id 55 to the 30 frames of the event. A sum of 85 shows that it runs after
  // the time left is set, so a module can adjust that value without it being overwritten.
  EXPECT_FLOAT_EQ(actor.effect.slots[0].remaining, 30.0f + 55.0f);
  EXPECT_EQ(effects_.requests[1].id, 41);
  EXPECT_TRUE(actor.effect.slots[1].IsFree());
}

// Three ways of having nothing to read are tried in turn: no current node, a node without an event
// list, and a module that was not wired to an actor.
TEST_F(MotionEffectEventsTest, NoNodeOrNoListPlaysNothing) {
  EventActorOf<CActModuleEffectHuman> actor;
  WireEventActor(&actor, 9, nullptr, 0.0f);
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  EventNode node({Event(100, 0, 0)});
  node.record.effectEvents = nullptr;
  actor.action.currentNode = &node.record;
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots);
  CActModuleEffectHuman unowned;
  PlayMotionEffectEvents(&unowned, unowned.slots);
  EXPECT_TRUE(effects_.requests.empty());
}

// ------------------------------------------------------------ the slot step

TEST_F(MotionEffectEventsTest, SlotStepReleasesOnChangesOrWhenItsTimeRunsOut) {
  // The wired actor has weapon type 3 and motion 77, so a row with other values stands for a
  // change. A weapon change or state 33 stops the effect with fade 0, while a motion change or
  // running out uses the slot's own fade. Where the slot is freed, remainingAfter is not checked.
  const struct {
    const char* name;
    uint32_t id;
    uint8_t started;
    int32_t weaponType;
    int32_t motionId;
    bool dropSlots;
    float remaining;
    bool libraryHolds;
    bool freed;
    int32_t stopFade;  // -1: no stop sent
    float remainingAfter;
  } kCases[] = {
      {"dead handle", 2682, 0, 3, 77, false, 10.0f, false, true, -1, 0.0f},
      {"weapon changed", 2000, 0, 4, 77, false, 10.0f, false, true, 0, 0.0f},
      {"state 33", 2000, 0, 3, 77, true, 10.0f, false, true, 0, 0.0f},
      {"motion changed", 2000, 0, 3, 78, false, 10.0f, false, true, 1, 0.0f},
      {"started keeps changes", 2000, 1, 4, 78, true, 10.0f, false, false, -1, 9.0f},
      {"runs down", 2000, 0, 3, 77, false, 10.0f, false, false, -1, 9.0f},
      {"runs out", 2000, 1, 3, 77, false, 1.0f, false, true, 1, 0.0f},
      {"library holds it", 2000, 0, 4, 77, false, 10.0f, true, true, -1, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    effects_.stops.clear();
    // When the library holds the effect, a release empties the slot but sends no stop.
    effects_.libraryHolds = c.libraryHolds;
    EventNode node({}, 77);
    EventActorOf<CActModuleEffectHuman> actor;
    WireEventActor(&actor, 9, &node, 0.0f);
    actor.action.dropSlots = c.dropSlots;
    uint32_t handle = c.id;
    ActorEffectSlot& slot = actor.effect.slots[2];
    slot.effect = &handle;
    slot.started = c.started;
    slot.weaponType = c.weaponType;
    slot.motionId = c.motionId;
    slot.remaining = c.remaining;
    // A stored fade of 1 makes the two kinds of stop distinct: a 0 in the recorded stop must come
    // from the step, not from the slot.
    slot.fade = 1;
    StepEffectSlots(&actor.effect, actor.effect.slots);
    EXPECT_EQ(slot.IsFree(), c.freed);
    if (c.stopFade < 0) {
      EXPECT_TRUE(effects_.stops.empty());
    } else {
      ASSERT_EQ(effects_.stops.size(), 1u);
      EXPECT_EQ(effects_.stops[0].fade, c.stopFade);
      EXPECT_EQ(effects_.stops[0].id, c.id);
    }
    if (!c.freed) {
      EXPECT_FLOAT_EQ(slot.remaining, c.remainingAfter);
      // The started mark lasts for one step, so the changes that this step ignored will count in
      // the next. It does not hold off the time limit: the "runs out" row has it set and is freed
      // at 1 - 1 = 0.
      EXPECT_EQ(slot.started, 0);
    } else {
      // A release also resets the keys and the weapon type, so a later end event cannot match a
      // slot that has been emptied.
      EXPECT_EQ(slot.pairKeyA, kEffectSlotNoKey);
      EXPECT_EQ(slot.weaponType, -1);
    }
  }
}

TEST_F(MotionEffectEventsTest, AlwaysReleaseStopsEvenWhatTheLibraryHolds) {
  effects_.libraryHolds = true;
  uint32_t handle = 62;
  ActorEffectSlot slot;
  slot.effect = &handle;
  // The last argument overrides the library's hold, under which the slot step above sends no stop.
  ReleaseEffectSlot(&slot, 1, true);
  ASSERT_EQ(effects_.stops.size(), 1u);
  EXPECT_TRUE(slot.IsFree());
}

// ------------------------------------------------------------ held actors

class HeldActorEffectEventsTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, because the fake is installed into services_, which is
    // dereferenced here.
    ActorCoreTest::SetUp();
    g_effects = &effects_;
    InstallEffectManagerFake(&*services_);
  }
  void TearDown() override {
    // The global pointer is cleared before the fake it refers to is destroyed with the fixture.
    g_effects = nullptr;
    ActorCoreTest::TearDown();
  }
  EffectManagerFake effects_;
};

TEST_F(HeldActorEffectEventsTest, AHeldActorPlaysItsHoldersEventsAtTheHoldersFrame) {
  // The events are laid out so that each mistake shows up as a different id: 100 if the held
  // actor's own list is used, 201 if the holder's list is read at the held actor's frame 2, and
  // 200 only for the holder's list at the holder's frame.
  EventNode own({Event(100, 2, 0)});
  EventNode holders({Event(200, 30, 0), Event(201, 2, 0)});
  EventActorOf<CActModuleEffectHuman> held, holder;
  WireEventActor(&held, 60, &own, 2.0f);
  WireEventActor(&holder, 61, &holders, 31.0f);
  // The offset turns frame 31 into 30, and the window from 30 up to 31 catches event 200. Without
  // it the window would start at 31 and miss it.
  holder.action.actionFlags = kEffectWindowFrameOffset;  // counts one behind: 30
  held.action.held = true;

  // Without a holding pair nothing plays.
  PlayMotionEffectEvents(&held.effect, held.effect.slots);
  EXPECT_TRUE(effects_.requests.empty());

  // The pair's kind matters: kind 1 does not name a holder, kind 2 does.
  ASSERT_NE(PlaceTestPair(manager_, &holder, &held, 1, 0), nullptr);  // another kind
  PlayMotionEffectEvents(&held.effect, held.effect.slots);
  EXPECT_TRUE(effects_.requests.empty());

  ASSERT_NE(PlaceTestPair(manager_, &holder, &held, 2, 0), nullptr);
  PlayMotionEffectEvents(&held.effect, held.effect.slots);
  ASSERT_EQ(effects_.requests.size(), 1u);
  EXPECT_EQ(effects_.requests[0].id, 200);
  // The events come from the holder, but the effect belongs to the held actor, whose key is 60.
  EXPECT_EQ(effects_.requests[0].request.ownerKey, 60);

  // A holder outside the unit actors gives no events.
  effects_.requests.clear();
  // The pair stays in place and just the holder's index changes, so the index check alone makes
  // the events stop.
  holder.status.index = 150;
  PlayMotionEffectEvents(&held.effect, held.effect.slots);
  EXPECT_TRUE(effects_.requests.empty());
  // The pairs were made from actors local to this test, so they are removed before those actors go
  // out of scope.
  ClearAllPairs(&manager_->pairs);
}

}  // namespace

// The effect modules of actors without a body of their own: weapons
// (slots, effects on the model, aura), items (landing sound, first-show
// flash, glow), objects (their running effect and the water splash),
// event objects and event actors (the event scene's requests, weather).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/effect/act_module_effect_actor.h"
#include "game/actor/effect/act_module_effect_event_object.h"
#include "game/actor/effect/act_module_effect_item.h"
#include "game/actor/effect/act_module_effect_object.h"
#include "game/actor/effect/act_module_effect_weapon.h"
#include "tests/game/actor/effect/effect_event_fixture.h"

namespace {

using namespace effect_test;

// Stands in for a draw object: the modules only hand the pointer on.
alignas(16) uint8_t g_drawObjectBytes[64];
// Only the address counts here: the fakes store or compare it and never read the bytes behind it.
// No object is constructed there, so a method call through this pointer would be undefined.
CActModelObjectBase* const kDrawObject = reinterpret_cast<CActModelObjectBase*>(g_drawObjectBytes);

// One request to play an effect on a model. The offset is copied out of the caller's pointer, so a
// test can still read it after the call has returned.
struct ModelEffectCall {
  int32_t effect, node;
  float scale;
  hxgl::S_VECTOR4 offset;
};
struct OnceCall {
  int32_t id;
  hxgl::S_MATRIX44 placement;
};
// Holds both what the fake services answer with (record, water, weather, refusals) and what they
// were asked for. It is a member of the fixture, so each test starts from these defaults with
// empty lists.
struct World {
  std::vector<ModelEffectCall> modelEffects;
  std::vector<uint32_t> ended;
  std::vector<int32_t> sounds;
  std::vector<OnceCall> once;
  std::vector<int32_t> eventHolders;
  ActorWeaponEffectRecord record;
  bool hasRecord = true;
  // A refused request is still recorded but gets handle 0, so a test can count how often the
  // module asks again.
  bool refuseModelEffects = false;
  float water = 0.0f;
  int32_t weather = -1;
  // Starts above zero because 0 is the answer for a refused effect. The first effect played in a
  // test gets 40, the next 41.
  uint32_t nextHandle = 40;
};
// The fake services capture nothing and reach the running test's state through this pointer. It is
// set only between SetUp and TearDown.
World* g_world = nullptr;

class BodilessEffectsTest : public MotionEffectEventsTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, so the fakes below are laid over the services it has prepared.
    MotionEffectEventsTest::SetUp();
    g_world = &world_;
    // Actor flags outlive a single test, so they are cleared before the frame begins. The event
    // scene test keeps the same order: change the flags first, then begin a frame.
    ClearActorFlags(~0u);
    BeginActorFrame();
    services_->weaponEffectRecord = [](int32_t, ActorWeaponEffectRecord* out) {
      if (!g_world->hasRecord) return false;
      *out = g_world->record;
      return true;
    };
    // The call is recorded before the refusal is decided, so modelEffects counts requests and not
    // effects that really play.
    services_->playEffectOnModelAtOffset = [](const hxgl::S_VECTOR4* offset, int32_t effect, CActModelObjectBase*,
                                              int32_t node, float scale) -> uint32_t {
      g_world->modelEffects.push_back({effect, node, scale, *offset});
      return g_world->refuseModelEffects ? 0u : g_world->nextHandle++;
    };
    services_->endEffect = [](uint32_t handle) { g_world->ended.push_back(handle); };
    services_->playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4*, uint32_t* handle) {
      g_world->sounds.push_back(sound);
      *handle = 1;
      return true;
    };
    services_->playEffectOnce = [](int32_t id, const hxgl::S_MATRIX44* placement) {
      g_world->once.push_back({id, *placement});
    };
    services_->stageGridHeightAt = [](const hxgl::S_VECTOR4*) { return g_world->water; };
    services_->playEventEffectsOnModel = [](int32_t holder, CActModelObjectBase* object) {
      // A holder is listed only when the module passed on the very draw object it was given. A
      // request with some other pointer would show up as a missing holder.
      if (object == kDrawObject) g_world->eventHolders.push_back(holder);
    };
    services_->stageWeatherMode = [] { return g_world->weather; };
  }
  void TearDown() override {
    ClearActorFlags(~0u);
    g_world = nullptr;
    MotionEffectEventsTest::TearDown();
  }

  World world_;
};

using WeaponActor = EventActorOf<CActModuleEffectWeapon>;
using ItemActor = EventActorOf<CActModuleEffectItem>;
using ObjectActor = EventActorOf<CActModuleEffectObject>;
using EventObjectActor = EventActorOf<CActModuleEffectEventObject>;
using EventActor = EventActorOf<CActModuleEffectActor>;

// The default of -2 matches every effect id. It is not -1, so calls that carry -1 as their id can
// still be counted by themselves.
int32_t CountKindCalls(const std::vector<KindCall>& calls, int32_t kind, int32_t effectId = -2) {
  int32_t n = 0;
  for (const KindCall& call : calls) {
    if (call.kind == kind && (effectId == -2 || call.request.effectId == effectId)) ++n;
  }
  return n;
}

// ------------------------------------------------------------------ weapon

TEST_F(BodilessEffectsTest, WeaponSlotsRunDownByTheWeaponsFrameStepAndAreReleased) {
  WeaponActor actor;
  WireEventActor(&actor, 500, nullptr, 0.0f);
  actor.action.frameStep = 2.0f;
  // The slots point into this local array, so it has to outlive both updates. The low 16 bits are
  // the id that the recorded stops report: (5 << 16) | 100 is seen as 100.
  uint32_t handles[3] = {(5u << 16) | 100u, (5u << 16) | 101u, 0xFFFFu};  // the last is dead
  actor.effect.slots[0].effect = &handles[0];
  actor.effect.slots[0].remaining = 3.0f;
  actor.effect.slots[0].fade = 1;
  actor.effect.slots[1].effect = &handles[1];
  actor.effect.slots[1].remaining = 0.0f;  // no time at all
  actor.effect.slots[2].effect = &handles[2];
  actor.effect.slots[2].remaining = 50.0f;

  // With a step of 2, slot 0 goes from 3 to 1 and stays. Slot 1 has nothing left and is released
  // at once, and slot 2 goes because of its handle although it has 50 left.
  actor.effect.Update();
  EXPECT_FALSE(actor.effect.slots[0].IsFree()) << "3 - 2 leaves time";
  EXPECT_FLOAT_EQ(actor.effect.slots[0].remaining, 1.0f);
  EXPECT_TRUE(actor.effect.slots[1].IsFree());
  EXPECT_TRUE(actor.effect.slots[2].IsFree()) << "a dead handle goes whatever its time";
  // Slot 0 goes from 1 to below zero and is released, one update after slot 1. That is why id 101
  // comes before id 100 in the stops.
  actor.effect.Update();
  EXPECT_TRUE(actor.effect.slots[0].IsFree());
  // Three slots were freed but only two stops were sent: a slot with a dead handle is emptied
  // without a stop.
  ASSERT_EQ(effects_.stops.size(), 2u);
  EXPECT_EQ(effects_.stops[0].id, 101u);
  EXPECT_EQ(effects_.stops[1].id, 100u);
  EXPECT_EQ(effects_.stops[1].fade, 1) << "the slot's own fade";
  EXPECT_EQ(actor.effect.FindFreeEffectSlot(), &actor.effect.slots[0]);
}

TEST_F(BodilessEffectsTest, WeaponKeepsItsRecordsEffectsOnTheModelWhileShown) {
  // The record keeps whole numbers: node 3, scale 150 in percent, effect 700, then the offset. The
  // module turns 150 into a scale of 1.5 and the offset into floats.
  world_.record.attachments[0] = {3, 150, 700, {1, -2, 3}};
  world_.record.attachments[1] = {-1, 100, 701, {0, 0, 0}};  // no bone: never played
  WeaponActor actor;
  WireEventActor(&actor, 500, nullptr, 0.0f);
  actor.model.drawObject = kDrawObject;

  actor.effect.Update();
  actor.effect.Update();
  ASSERT_EQ(world_.modelEffects.size(), 1u) << "played once, kept while playing";
  EXPECT_EQ(world_.modelEffects[0].effect, 700);
  EXPECT_EQ(world_.modelEffects[0].node, 3);
  EXPECT_FLOAT_EQ(world_.modelEffects[0].scale, 1.5f);
  EXPECT_FLOAT_EQ(world_.modelEffects[0].offset.y, -2.0f);
  // Read before the weapon is hidden, because hiding ends the effect and sets this field back to
  // 0. The zero is also what lets the effect be played again once the weapon is shown.
  const uint32_t handle = actor.effect.attachments[0];
  EXPECT_NE(handle, 0u);

  actor.model.shown = false;
  actor.effect.Update();
  EXPECT_EQ(world_.ended, (std::vector<uint32_t>{handle}));
  EXPECT_EQ(actor.effect.attachments[0], 0u);
  actor.model.shown = true;
  actor.effect.Update();
  EXPECT_EQ(world_.modelEffects.size(), 2u) << "shown again: played again";

  // Without a draw object nothing is played, and a refused effect is
  // asked for again.
  actor.effect.Stop();
  world_.modelEffects.clear();
  actor.model.drawObject = nullptr;
  actor.effect.Update();
  EXPECT_TRUE(world_.modelEffects.empty());
  actor.model.drawObject = kDrawObject;
  // A refusal leaves 0 in the attachment, which looks the same as never played. Each of the two
  // updates therefore asks once, giving two requests.
  world_.refuseModelEffects = true;
  actor.effect.Update();
  actor.effect.Update();
  EXPECT_EQ(world_.modelEffects.size(), 2u);
  EXPECT_EQ(actor.effect.attachments[0], 0u);
}

TEST_F(BodilessEffectsTest, WeaponAuraFollowsTheRequestOnlyWithTheRecordsAuraFlag) {
  // Each pass uses a new actor and emptied kind lists, so the only difference between the passes
  // is the record's aura flag.
  for (const bool aura : {true, false}) {
    SCOPED_TRACE(aura ? "aura flag" : "no aura flag");
    effects_.kindStarts.clear();
    effects_.kindStops.clear();
    world_.record.aura = aura;
    WeaponActor actor;
    WireEventActor(&actor, 500, nullptr, 0.0f);
    actor.model.drawObject = kDrawObject;
    // Two flags work together: the request bit is set from outside, and the module sets the
    // running bit once the aura has started. The running bit keeps the second update from starting
    // it again.
    actor.effect.effectFlags |= kWeaponAuraRequest;
    actor.effect.Update();
    actor.effect.Update();
    EXPECT_EQ(CountKindCalls(effects_.kindStarts, kWeaponAuraKind), aura ? 1 : 0);
    EXPECT_EQ((actor.effect.effectFlags & kWeaponAuraRunning) != 0, aura);
    // Dropping the request stops the aura at the next update, but only if one was running. Without
    // the record's aura flag nothing was started, so no stop is sent either.
    actor.effect.effectFlags &= ~kWeaponAuraRequest;
    actor.effect.Update();
    EXPECT_EQ(CountKindCalls(effects_.kindStops, kWeaponAuraKind), aura ? 1 : 0);
    EXPECT_EQ(actor.effect.effectFlags & kWeaponAuraRunning, 0u);
  }
}

TEST_F(BodilessEffectsTest, WeaponStandsStillInEventScenesAndStopEndsEverything) {
  world_.record.aura = true;
  world_.record.attachments[0] = {2, 100, 700, {0, 0, 0}};
  WeaponActor actor;
  WireEventActor(&actor, 500, nullptr, 0.0f);
  actor.model.drawObject = kDrawObject;
  actor.effect.effectFlags |= kWeaponAuraRequest;
  // Everything else an attachment and an aura need is already in place, so the empty lists below
  // can only come from the event mode.
  SetActorFlags(kActorModeEvent);
  BeginActorFrame();
  actor.effect.Update();
  EXPECT_TRUE(world_.modelEffects.empty());
  EXPECT_TRUE(effects_.kindStarts.empty());

  ClearActorFlags(~0u);
  BeginActorFrame();
  actor.effect.Update();
  ASSERT_EQ(world_.modelEffects.size(), 1u);
  // Stop uses three ways: endEffect for the attachment, a stop by kind for the aura, and a stop by
  // the actor's key, 500. It clears the request bit too, so the aura needs a new request
  // afterwards.
  actor.effect.Stop();
  EXPECT_EQ(world_.ended.size(), 1u);
  EXPECT_EQ(CountKindCalls(effects_.kindStops, kWeaponAuraKind), 1);
  EXPECT_EQ(effects_.stopsByKey, (std::vector<int32_t>{500}));
  EXPECT_EQ(actor.effect.effectFlags, 0u);
}

// -------------------------------------------------------------------- item

TEST_F(BodilessEffectsTest, ItemFlashesOnceAndGlowsAgainEachTimeItIsShown) {
  ItemActor actor;
  WireEventActor(&actor, 600, nullptr, 0.0f);
  actor.effect.Start();
  EXPECT_EQ(world_.sounds, (std::vector<int32_t>{kItemLandSound}));

  // The first update starts the flash and the glow together, and the second adds neither while the
  // item stays shown.
  actor.effect.Update();
  actor.effect.Update();
  EXPECT_EQ(CountKindCalls(effects_.kindStarts, kItemEffectKind, kItemFirstShowEffect), 1);
  EXPECT_EQ(CountKindCalls(effects_.kindStarts, kItemEffectKind, kItemGlowEffect), 1);
  actor.model.shown = false;
  // The hidden frame needs an update of its own. The module notices the change there, and the next
  // shown frame then replays the glow but not the flash.
  actor.effect.Update();
  actor.model.shown = true;
  actor.effect.Update();
  EXPECT_EQ(CountKindCalls(effects_.kindStarts, kItemEffectKind, kItemFirstShowEffect), 1) << "never again";
  EXPECT_EQ(CountKindCalls(effects_.kindStarts, kItemEffectKind, kItemGlowEffect), 2) << "replayed when shown again";
}

// ------------------------------------------------------------------ object

TEST_F(BodilessEffectsTest, ObjectEffectFollowsTheObjectAndStopsFading) {
  ObjectActor actor;
  WireEventActor(&actor, 700, nullptr, 0.0f);
  actor.position.Position = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  actor.effect.StartObjectEffect(300, &actor.position, false, 0, 0, 0.5f, 3);
  ASSERT_EQ(effects_.requests.size(), 1u);
  EXPECT_EQ(effects_.requests[0].id, 300);
  EXPECT_FLOAT_EQ(effects_.requests[0].request.scale, 0.5f);
  // Row 3 of the matrix is the translation, so m[3][2] is the z of the actor's position, 7.
  EXPECT_FLOAT_EQ(effects_.requests[0].request.placement.m[3][2], 7.0f);
  EXPECT_EQ(actor.effect.runningEffect, 300);

  actor.effect.Update();
  ASSERT_EQ(effects_.moves.size(), 1u);
  EXPECT_EQ(effects_.moves[0].id, 300);
  // The running effect is stopped by key with fade 1, and runningEffect returns to -1. That value
  // means nothing is running, so later updates send no moves and another Stop sends no stop.
  actor.effect.Stop();
  ASSERT_EQ(effects_.keyStops.size(), 1u);
  EXPECT_EQ(effects_.keyStops[0].id, 300);
  EXPECT_EQ(effects_.keyStops[0].fade, 1);
  EXPECT_EQ(actor.effect.runningEffect, -1);
  actor.effect.Update();
  EXPECT_EQ(effects_.moves.size(), 1u) << "nothing runs after the stop";

  actor.effect.StartObjectEffect(-1, &actor.position, false, 0, 0, 1.0f, 0);
  EXPECT_EQ(effects_.requests.size(), 1u) << "-1 starts nothing";
  actor.effect.Stop();
  EXPECT_EQ(effects_.keyStops.size(), 1u);
}

TEST_F(BodilessEffectsTest, AnObjectPassingDownThroughTheWaterSplashesOnceAtTheCrossing) {
  world_.water = 10.0f;
  ObjectActor actor;
  WireEventActor(&actor, 700, nullptr, 0.0f);
  // Falling from y 20 to 0 while moving along +x: crosses at the middle.
  const hxgl::S_VECTOR4 path[] = {{0.0f, 30.0f, 0.0f, 1.0f}, {10.0f, 20.0f, 0.0f, 1.0f},
                                  {30.0f, 0.0f, 0.0f, 1.0f}, {50.0f, -20.0f, 0.0f, 1.0f}};
  int32_t splashes = 0;
  // With the water at 10, the step from 30 to 20 stays above it and the step from 0 to -20 stays
  // below. Only the step from 20 to 0 goes through the surface.
  for (int32_t i = 1; i < 4; ++i) splashes += actor.effect.PlayWaterSplash(path[i - 1], path[i]) ? 1 : 0;
  EXPECT_EQ(splashes, 1);
  ASSERT_EQ(world_.once.size(), 1u);
  EXPECT_EQ(world_.once[0].id, kObjectSplashEffect);
  // The crossing lies at (20 - 10) / (20 - 0) = 0.5 of the step, so x is 10 + 0.5 * 20 = 20 and y
  // is the water height.
  EXPECT_NEAR(world_.once[0].placement.m[3][0], 20.0f, 1e-4f);
  EXPECT_NEAR(world_.once[0].placement.m[3][1], 10.0f, 1e-4f);
  // Turned to the travel along +x: its z axis points along x.
  EXPECT_NEAR(world_.once[0].placement.m[2][0], 1.0f, 1e-4f);

  // Rising through the surface, or resting on it, splashes nothing.
  EXPECT_FALSE(actor.effect.PlayWaterSplash(path[3], path[0]));
  EXPECT_FALSE(actor.effect.PlayWaterSplash(hxgl::S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f},
                                            hxgl::S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f}));
}

// ------------------------------------------------------- event object and actor

TEST_F(BodilessEffectsTest, EventModulesPlayTheirRequestsOnlyWithADrawObject) {
  EventObjectActor object;
  WireEventActor(&object, 310, nullptr, 0.0f);
  object.effect.Update();
  EXPECT_TRUE(world_.eventHolders.empty());
  object.model.drawObject = kDrawObject;
  object.effect.Update();
  EventActor actor;
  WireEventActor(&actor, 320, nullptr, 0.0f);
  actor.model.drawObject = kDrawObject;
  actor.effect.Update();
  // The list also proves the order and the keys: the object's single successful update gives 310,
  // then the actor's gives 320.
  EXPECT_EQ(world_.eventHolders, (std::vector<int32_t>{310, 320}));
}

TEST_F(BodilessEffectsTest, EventActorsTakeTheWeatherOnlyWhileShown) {
  world_.weather = 4;
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    effects_.requests.clear();
    // Both passes start from the same seed, so the count is repeatable and the shown state is the
    // only thing that differs.
    SetRandomSeed(12345);
    EventActor actor;
    WireEventActor(&actor, 320, nullptr, 0.0f);
    actor.status.modelId = 5;
    actor.model.shown = shown;
    for (int32_t frame = 0; frame < 600; ++frame) actor.effect.Update();
    int32_t played = 0;
    for (const Request& request : effects_.requests) played += request.id == 1459 ? 1 : 0;
    if (shown) {
      // The limits are loose because the plays are spaced at random. Over 600 updates anything
      // from 3 to 29 passes, which rules out both a single play and one every frame.
      EXPECT_GT(played, 2);
      EXPECT_LT(played, 30);
    } else {
      EXPECT_EQ(played, 0);
    }
  }
}

}  // namespace

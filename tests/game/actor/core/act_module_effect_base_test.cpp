// The effect role base: the owner-keyed stop, start, move and stop of one
// effect through the action effect manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/scoped_services.h"

namespace {

struct EffectManagerLog {
  std::vector<int32_t> stoppedKeys;
  ActionEffectRequest request;
  int32_t requestedId = -100;
  int32_t requestedBone = -100;
  int32_t stopKey = -100, stopId = -100, stopFade = -100;
  int32_t moveKey = -100, moveId = -100;
  hxgl::S_MATRIX44 movedTo{};
  // The start stub hands out the address of this field, and SpawnEffect is checked for returning
  // that same pointer, not the number in it.
  uint32_t handle = 0x00070003u;
};
// The service stubs capture nothing, so they reach the running test's log through this pointer.
// SetUp aims it before the stubs go in and TearDown clears it.
EffectManagerLog* g_effectLog = nullptr;

// Lets a test choose what the model answers as its draw object, null included, which decides
// between an attached and a free effect.
class ModelWithDrawObject : public CActModuleModelBase {
 public:
  CActModelObjectBase* GetDrawModelObject() override { return object; }
  CActModelObjectBase* object = nullptr;
};

class EffectBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_effectLog = &log_;
    // The actor flags are global, so they are reset on both sides of a test; otherwise a gallery
    // flag set by one stop case would still hold in the next.
    ResetActorFrameGlobals();
    services_->stopActionEffectsOfKey = [](int32_t key) { g_effectLog->stoppedKeys.push_back(key); };
    services_->requestActionEffect = [](const ActionEffectRequest* request, int32_t id, int32_t bone) -> uint32_t* {
      // Copied whole, since the pointer is only known to be good during the call and the tests
      // read the request after it.
      g_effectLog->request = *request;
      g_effectLog->requestedId = id;
      g_effectLog->requestedBone = bone;
      return &g_effectLog->handle;
    };
    services_->stopActionEffectOfKey = [](int32_t key, int32_t id, int32_t fade) {
      g_effectLog->stopKey = key;
      g_effectLog->stopId = id;
      g_effectLog->stopFade = fade;
      // An arbitrary answer that StopEffect has to pass on unchanged to its caller.
      return 7;
    };
    services_->moveActionEffectOfKey = [](int32_t key, int32_t id, const hxgl::S_MATRIX44* placement) {
      g_effectLog->moveKey = key;
      g_effectLog->moveId = id;
      g_effectLog->movedTo = *placement;
    };
    // The key expected in every manager call: the effect base takes it from its status module's
    // index.
    owner_.index = 42;
    effect_.status = &owner_;
  }
  void TearDown() override {
    ResetActorFrameGlobals();
    g_effectLog = nullptr;
  }

  EffectManagerLog log_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  CActModuleStatusBase owner_;
  CActModuleEffectBase effect_;
};

struct StopCase {
  const char* name;
  uint32_t actorFlags;
  bool hasOwner;
  bool stopsByKey;
};
// The gallery bit decides alone: it keeps the effects running even with the battle bit beside it,
// while having no mode bit at all still stops them. Without an owner there is no index to use as a
// key, so no call is made.
const StopCase kStopCases[] = {
    {"Battle", kActorModeBattle, true, true},
    {"NoMode", 0, true, true},
    {"GalleryKeepsEffects", kActorModeGallery, true, false},
    {"GalleryWithBattleBit", kActorModeGallery | kActorModeBattle, true, false},
    {"NoOwnerNoKey", kActorModeBattle, false, false},
};

class EffectBaseStop : public EffectBaseTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EffectBaseStop, StopsTheOwnersEntriesUnlessGalleryAndAlwaysClearsTheMarks) {
  const StopCase& c = GetParam();
  SetActorFlags(c.actorFlags);
  // The mode flags go in before the frame begins, so the frame in which Stop runs starts with them
  // set.
  BeginActorFrame();
  if (!c.hasOwner) effect_.status = nullptr;
  // Both words start non-zero, so the zeros checked after Stop prove it cleared them, also in the
  // cases that return no stop call.
  effect_.effectFlags = 0x81;
  effect_.effectFlags2 = 0x2;
  effect_.Stop();
  // Comparing the whole list catches a second call as well as a wrong key: the result must be
  // exactly one 42, or nothing.
  EXPECT_EQ(log_.stoppedKeys, c.stopsByKey ? std::vector<int32_t>{42} : std::vector<int32_t>{});
  EXPECT_EQ(effect_.effectFlags, 0u);
  EXPECT_EQ(effect_.effectFlags2, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectBaseStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_F(EffectBaseTest, SpawnAttachesToTheDrawObjectAtTheBoneOrGoesFreeWithBoneMinusOne) {
  const hxgl::S_VECTOR4 position{1.0f, 2.0f, 3.0f, 1.0f};
  const hxgl::S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
  // Zeroed storage that only supplies an address to compare; no model object is constructed in it.
  alignas(16) uint8_t objectBytes[sizeof(CActModelObjectBase)] = {};
  ModelWithDrawObject model;
  model.object = reinterpret_cast<CActModelObjectBase*>(objectBytes);

  EXPECT_EQ(effect_.SpawnEffect(2449, &position, &angles, &model, 5, 0.5f), &log_.handle);
  EXPECT_EQ(log_.requestedId, 2449);
  EXPECT_EQ(log_.requestedBone, 5);
  EXPECT_EQ(log_.request.ownerKey, 42);
  EXPECT_EQ(log_.request.drawObject, model.object);
  EXPECT_FLOAT_EQ(log_.request.scale, 0.5f);
  // The request is marked as attached because the model gave a draw object, and the bone of 5 goes
  // through as it came.
  EXPECT_EQ(log_.request.attach, 1);
  // Translation at the position, no turn.
  EXPECT_FLOAT_EQ(log_.request.placement.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(log_.request.placement.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(log_.request.placement.m[3][2], 3.0f);
  EXPECT_FLOAT_EQ(log_.request.placement.m[0][0], 1.0f);

  // A model without a draw object, and no model at all: free, bone -1.
  model.object = nullptr;
  effect_.SpawnEffect(10, &position, &angles, &model, 5, 1.0f);
  EXPECT_EQ(log_.requestedBone, -1);
  EXPECT_EQ(log_.request.drawObject, nullptr);
  // The call before left -1 here. Without putting -100 back, the bone check for the null model
  // would pass on that old value even if nothing had been requested.
  log_.requestedBone = -100;
  effect_.SpawnEffect(11, &position, &angles, nullptr, 9, 1.0f);
  EXPECT_EQ(log_.requestedId, 11);
  EXPECT_EQ(log_.requestedBone, -1);
}

TEST_F(EffectBaseTest, SpawnAnswersNullWhenTheManagerStartsNothing) {
  // Replaces the fixture's stub, which always answers a handle, to show that a null from the
  // manager comes back as null.
  services_->requestActionEffect = [](const ActionEffectRequest*, int32_t, int32_t) -> uint32_t* { return nullptr; };
  const hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(effect_.SpawnEffect(3000, &zero, &zero, nullptr, -1, 1.0f), nullptr);
}

TEST_F(EffectBaseTest, MoveAndStopActOnTheOwnersEntryOfThatEffect) {
  const hxgl::S_VECTOR4 position{-4.0f, 0.5f, 8.0f, 1.0f};
  const hxgl::S_VECTOR4 halfTurnY{0.0f, hxgl::kPi, 0.0f, 0.0f};
  effect_.MoveEffect(74, &position, &halfTurnY);
  EXPECT_EQ(log_.moveKey, 42);
  EXPECT_EQ(log_.moveId, 74);
  EXPECT_FLOAT_EQ(log_.movedTo.m[3][0], -4.0f);
  EXPECT_FLOAT_EQ(log_.movedTo.m[3][2], 8.0f);
  // A half turn has a cosine of -1, which lands in the first diagonal element. The check allows a
  // small error because kPi is a rounded value.
  EXPECT_NEAR(log_.movedTo.m[0][0], -1.0f, 1e-6f);  // turned half way round Y

  EXPECT_EQ(effect_.StopEffect(74, 1), 7);
  EXPECT_EQ(log_.stopKey, 42);
  EXPECT_EQ(log_.stopId, 74);
  EXPECT_EQ(log_.stopFade, 1);
}

}  // namespace

namespace {

TEST(ActorEffectSlotTest, AClearedSlotIsFreeWithNoKeysAndNoWeaponOrMotion) {
  uint32_t handle = 0x00010002u;
  ActorEffectSlot slot;
  EXPECT_TRUE(slot.IsFree());
  // Filled with a non-null handle and non-zero numbers, so the -1, the zeros and the free state
  // found afterwards can only come from Clear, not from the slot's start values.
  slot = ActorEffectSlot{&handle, 3, 120, 1, 1, 7, 9, 12.0f};
  EXPECT_FALSE(slot.IsFree());
  slot.Clear();
  EXPECT_TRUE(slot.IsFree());
  EXPECT_EQ(slot.weaponType, -1);
  EXPECT_EQ(slot.motionId, -1);
  EXPECT_EQ(slot.fade, 0);
  EXPECT_EQ(slot.started, 0);
  EXPECT_EQ(slot.pairKeyA, kEffectSlotNoKey);
  EXPECT_EQ(slot.pairKeyB, kEffectSlotNoKey);
  EXPECT_EQ(slot.remaining, 0.0f);
}

}  // namespace

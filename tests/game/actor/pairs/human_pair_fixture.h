/*
 * Test modules answer the grab pairs' questions from plain public fields and keep the last value,
 * a sum or a count of what the pairs hand them, so a test sets fields, runs one pair step and
 * reads the fields back. GrabActor joins them into one actor type, and HumanPairFixture has the
 * manager size and build its blocks as that type, which is what makes the downcast in Actor valid.
 * The resource set is made on first request and destroyed in TearDown before the manager goes.
 */
#pragma once
// Grabbers, grabbed humans and operated seats on a real actor manager, for
// the grab pairs' tests: modules that record what the pairs ask of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <set>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/pairs/act_pair_human.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

class GrabAction : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t state) override { return states.count(state) != 0; }
  std::set<int32_t> states;
};

class GrabMotion : public CActModuleMotionBase {
 public:
  const ActorMotionData* GetMotion() override { return playing; }
  float GetEndFrame() override { return endFrame; }
  float GetFrame(bool) override { return frame; }
  void Play(const ActorMotionData* motion, float at, bool) override {
    played = motion;
    playedAt = at;
  }
  void SetRootLock(bool on) override { rootLock = on; }
  // Reports the same height for any motion and always succeeds; the frame asked for is kept so a
  // test can check it.
  bool SampleRootHeight(float* out, const ActorMotionData*, float at) override {
    *out = rootHeight;
    sampledAt = at;
    return true;
  }
  void ApplyToPosition(CActModulePositionBase*) override { ++appliedToPosition; }

  // What GetMotion reports is set by the test. Play writes to played instead, so a motion handed
  // to the human does not become its current one.
  const ActorMotionData* playing = nullptr;
  float endFrame = 0.0f;
  float frame = 0.0f;
  float rootHeight = 0.0f;
  const ActorMotionData* played = nullptr;
  float playedAt = -1.0f;
  float sampledAt = -1.0f;
  bool rootLock = false;
  int32_t appliedToPosition = 0;
};

class GrabModel : public CActModuleModelBase {
 public:
  bool IsLoaded() override { return loaded; }
  bool IsSkeletonPending() override { return pending; }
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    auto found = nodes.find(node);
    // A node that was not set reads as the identity, which places it at the origin. Tests use this
    // to notice a position taken from a missing node.
    return found == nodes.end() ? &kIdentity : &found->second;
  }
  // A null target is recorded and counted like any other, so a detach is visible as attachedTo
  // null.
  void AttachModelTo(CActModuleModelBase* to, int32_t node) override {
    attachedTo = to;
    attachNode = node;
    ++attachCalls;
  }
  float GetFactorA() override { return scale; }
  void RefreshNodeState() override { ++refreshed; }
  void UpdateWorldMatrices(CActModulePositionBase*) override { ++placed; }

  void SetNode(int32_t node, float x, float y, float z) {
    hxgl::S_MATRIX44 m = kIdentity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    nodes[node] = m;
  }

  bool loaded = false;
  bool pending = false;
  float scale = 1.0f;
  std::map<int32_t, hxgl::S_MATRIX44> nodes;
  CActModuleModelBase* attachedTo = nullptr;
  // Neither a node used in the tests nor the -1 of a detach, so an untouched value means no attach
  // call was made.
  int32_t attachNode = -7;
  int32_t attachCalls = 0;
  int32_t refreshed = 0;
  int32_t placed = 0;
};

class GrabPosition : public CActModulePositionBase {
 public:
  void SetGroundHeight(float height) override { ground = height; }
  void AddMotionOffset(const hxgl::S_VECTOR4* offset) override {
    handed.x += offset->x;
    handed.y += offset->y;
    handed.z += offset->z;
  }
  // Starts below 0 so that a ground height of 0 can be told from no call.
  float ground = -1.0f;
  hxgl::S_VECTOR4 handed{0.0f, 0.0f, 0.0f, 0.0f};
};

class GrabStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return modelId; }
  int32_t GetModelPartId(int32_t) override { return partId; }
  int32_t GetResourceId() override { return resourceId; }
  CActDataBase* GetRider() const override { return rider; }
  int32_t modelId = -1;
  int32_t partId = -1;
  int32_t resourceId = -1;
  CActDataBase* rider = nullptr;
};

using GrabActor = CActDataTmpl<GrabAction, CActModuleCollisionBase, CActModuleInputBase, GrabModel, GrabMotion,
                               GrabPosition, CActModuleEffectBase, CActModuleBehaviorBase, GrabStatus>;

class HumanPairFixture : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    InstallActorPairServices(&*services_);
    StartManager([](int32_t) -> uint32_t { return static_cast<uint32_t>(sizeof(GrabActor)); },
                 [](int32_t, void* block) -> CActDataBase* { return new (block) GrabActor(); });
  }

  void TearDown() override {
    DestroyActorRscSet();
    PooledActorManagerTest::TearDown();
  }

  GrabActor* Actor(int32_t kind, int32_t index) {
    return static_cast<GrabActor*>(PlaceTestActor(manager_, kind, index));
  }
  // A human in the grabbed state.
  GrabActor* Human(int32_t index, int32_t kind = 0) {
    GrabActor* human = Actor(kind, index);
    if (human != nullptr) human->action.states.insert(kGrabbedState);
    return human;
  }

  template <typename Pair>
  Pair* Bind(CActDataBase* owner, CActDataBase* partner, int32_t kind) {
    // The cast is unchecked, so Pair has to be the class made for this kind. Setup is not called
    // here; a test that needs it calls it itself.
    return static_cast<Pair*>(CreateActorPair(manager_, owner, partner, kind));
  }

  ActorRscSet* RscSet() {
    if (GetActorRscSet() == nullptr) {
      // ASSERT macros need a void function, so a failed creation is noted here and the caller gets
      // null.
      EXPECT_TRUE(CreateActorRscSet());
    }
    return GetActorRscSet();
  }
};

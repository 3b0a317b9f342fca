// The model modifier template on a real model: the saved pose's frame flow
// (reserve, save, solve and rig job, load), the far and skipped solves, a
// frame without room for the pose, the modifier set-up of LoadModel and its
// release, the shared services reached through either interface, and the
// IK post-step on the part mask and the world matrix.

#include "game/actor/model/act_module_model_modify_tmpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/resource.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/fb_ik_pool.h"
#include "game/actor/model/act_func_model_adjust_add_motion.h"
#include "game/actor/model/act_func_model_adjust_gr_female.h"
#include "game/actor/model/act_func_model_event_adjust_reins.h"
#include "game/actor/model/act_func_model_eye_line.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_horse.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "game/actor/model/act_func_model_fb_ik_player.h"
#include "game/actor/model/act_func_model_ik.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/render/frame/frame_arena.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/game/actor/model/sample_model_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Exercises several instantiations of the modifier template by giving it bases that append a line
// to one shared log, so that a test can compare the exact order of calls across all of them. Bind
// supplies what a module needs before any frame step: a model object, a status and two view
// distances. A full frame then goes through AllocateFrameBlocks, QueueApplySkeleton, ApplyBodyIk
// and BeginSkeletonCommands, with the saved pose from the first step passed along by pointer.
// Skeleton commands land in the context's byte buffer and are read back by name, apart from the
// log. The log is static, so it has to be cleared wherever earlier entries would spoil a
// comparison.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A model module over one model object that logs its own load and release.
class ModifyTestModel : public StubCommonModel {
 public:
  // Creates nothing: the object is whatever Bind assigned, or null when Bind was not called. The
  // entry only marks where the model's own step falls relative to the modifiers' set-up.
  void CreateModelObjects() override { Log().push_back("model create"); }
  void ReleaseModelObjects() override { Log().push_back("model release"); }
};

// A full-body IK object that logs what the template asks of it.
class RecordingFbIk : public CActFuncModelFbIkCommon {
 public:
  void Setup(const ModelSavedPoseRef* ref, CActModelObjectBase*, CActModuleModelBase*, int32_t a, int32_t direction,
             int32_t bones, int32_t linked) override {
    Log().push_back("ik setup " + std::to_string(a) + " " + std::to_string(direction) + " " +
                    std::to_string(bones) + " " + std::to_string(linked));
    // The address is kept, not the pose behind it, so a test can check that the solver was handed
    // the module's own savedPoseRef.
    setupRef = ref;
  }
  void Release() override { Log().push_back("ik release"); }
  void Hold() override { Log().push_back("ik hold"); }
  void Finish() override { Log().push_back("ik finish"); }
  bool Solve(ActorSkeletonContext*, const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world, const void*,
             float turnLimit, float, float, uint32_t partMask, bool reset) override {
    // The word "reset" appears only when the flag is passed, so one log string checks both the
    // reset request and the part mask.
    Log().push_back(std::string("ik solve") + (reset ? " reset" : "") + " mask " + std::to_string(partMask));
    // The pose is read out of the reference at solve time, which shows what the reference held in
    // this frame and not at set-up.
    solvedPose = ref->pose;
    solvedWorld = world;
    solvedTurnLimit = turnLimit;
    return true;
  }

  const ModelSavedPoseRef* setupRef = nullptr;
  void* solvedPose = nullptr;
  const hxgl::S_MATRIX44* solvedWorld = nullptr;
  float solvedTurnLimit = 0.0f;
};

// Logs the rig job's life: Request notes the pose it was given, ForgetJob drops nothing here but
// its entry. The requested pointer therefore survives ForgetJob and can still be compared after
// the frame.
class RecordingRig : public CActFuncModelRtRigBase {
 public:
  void Setup(int32_t row, int32_t costume, int32_t bones, int32_t editIndex) override {
    Log().push_back("rig setup " + std::to_string(row) + " " + std::to_string(costume) + " " +
                    std::to_string(bones) + " " + std::to_string(editIndex));
  }
  void Reset() override { Log().push_back("rig reset"); }
  void Request(void* pose) override {
    Log().push_back("rig request");
    requested = pose;
  }
  void ForgetJob() override { Log().push_back("rig forget"); }
  void* requested = nullptr;
};

// An adjuster and an eye line that log what the template hands them.
class RecordingAdjust : public CActFuncModelAdjustBase {
 public:
  // The name prefixes each entry, because the adjuster and the eye line share this implementation
  // and write to the same log.
  explicit RecordingAdjust(const char* name) : name_(name) {}
  void Apply(CActModelObjectBase* object, int32_t detail) override {
    Log().push_back(name_ + " apply " + std::to_string(detail) + (object != nullptr ? " object" : " null"));
  }
  void CaptureDelta(CActModelObjectBase* object) override {
    Log().push_back(name_ + " capture" + (object != nullptr ? " object" : " null"));
  }
  void ApplyDelta(void* pose, int32_t bones) override {
    deltaPose = pose;
    Log().push_back(name_ + " delta " + std::to_string(bones));
  }
  void ResetJiggle() override { Log().push_back(name_ + " jiggle"); }
  void* deltaPose = nullptr;

 private:
  std::string name_;
};
// The adjuster and the eye line need distinct types: the template derives from both, and C++ does
// not allow the same direct base twice. Each brings its own RecordingAdjust, so deltaPose must be
// reached through a cast to one of the two.
class RecordingAdjuster : public RecordingAdjust {
 public:
  RecordingAdjuster() : RecordingAdjust("adjust") {}
};
class RecordingEyeLine : public RecordingAdjust {
 public:
  RecordingEyeLine() : RecordingAdjust("eye") {}
};

class CountedResource : public hxgl::CSafeResource {
 public:
  explicit CountedResource(int32_t count) { SetRefCount(count); }
  // Only sets a mark, since the tests keep these objects on the stack and read them after the last
  // reference is gone.
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

// Each answer has its own number so that a log line shows its source: 5 is the model id, 9 the
// part id, 3 the costume and 77 the spawn parameter. Vehicle -1 is the default for characters that
// are not mounts.
class ModifyStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return modelId; }
  int32_t GetModelPartId(int32_t) override { return partId; }
  int32_t GetCostumeId() override { return 3; }
  int32_t GetSpawnParam() override { return 77; }
  int32_t GetVehicleId() override { return vehicle; }
  int32_t modelId = 5;
  int32_t partId = 9;
  int32_t vehicle = -1;
};

using TestModify = CActModuleModelModifyTmpl<ModifyTestModel, RecordingRig, RecordingFbIk, CActFuncModelIk,
                                             CActFuncModelAdjustGrFemale, CActFuncModelEyeLine>;
using AdjustModify = CActModuleModelModifyTmpl<ModifyTestModel, CActFuncModelRtRigBase, CActFuncModelFbIkBase,
                                               CActFuncModelIkBase, RecordingAdjuster, RecordingEyeLine>;
using PlayerModify = CActModuleModelModifyTmpl<ModifyTestModel, CActFuncModelRtRigBase, CActFuncModelFbIkPlayer,
                                               CActFuncModelIk, CActFuncModelAdjustGrFemale, CActFuncModelEyeLine>;
using InterModify = CActModuleModelModifyTmpl<ModifyTestModel, CActFuncModelRtRigBase, CActFuncModelFbIkInter,
                                              CActFuncModelIkBase, CActFuncModelAdjustAddMotion, CActFuncModelEyeLine>;
using HorseModify = CActModuleModelModifyTmpl<ModifyTestModel, CActFuncModelRtRigBase, CActFuncModelFbIkHorse,
                                              CActFuncModelIkBase, CActFuncModelEventAdjustReins, CActFuncModelEyeLine>;

// The commands in the context's buffer, by name.
std::vector<std::string> Commands(const ActorSkeletonContext& context) {
  std::vector<std::string> names;
  // Commands lie back to back and differ in size, so the walk advances by each command's own
  // stride. It relies on every stride being positive and on the used count ending at a command
  // boundary.
  for (uint32_t at = 0; at < context.used;) {
    auto* op = reinterpret_cast<CActMocOpBase*>(context.buffer + at);
    if (auto* save = dynamic_cast<CActMocOpEnqSkeletonSave*>(op)) {
      // A command with a null buffer gets its own name, so an expected "save" or "load" also
      // proves that a buffer was attached.
      names.push_back(save->saveBuffer != nullptr ? "save" : "save null");
    } else if (auto* load = dynamic_cast<CActMocOpEnqSkeletonLoad*>(op)) {
      names.push_back(load->saveBuffer != nullptr ? "load" : "load null");
    } else if (dynamic_cast<CActMocOpEnqApplySkeleton*>(op) != nullptr) {
      names.push_back("apply");
    } else {
      names.push_back("other");
    }
    at += static_cast<uint32_t>(op->Stride());
  }
  return names;
}

// The sample model has two bones.
class ModelModifyTest : public ActorSampleModelTest {
 protected:
  void SetUp() override {
    ActorSampleModelTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the derived set-up
    // has to stop by itself.
    if (HasFatalFailure()) return;
    arena_.base = arenaBytes_.data();
    arena_.capacity = static_cast<uint32_t>(arenaBytes_.size());
    context_.buffer = commandBytes_;
    context_.capacity = sizeof commandBytes_;
    // The log outlives each fixture, and entries from a preceding test would otherwise lead this
    // one's.
    Log().clear();
  }

  template <typename T>
  void Bind(T* model) {
    model->object = &object_;
    // The cast is needed because the eye line and the adjuster bases can have a status member of
    // their own, which makes the plain name ambiguous.
    static_cast<CActModuleModelBase*>(model)->status = &status_;
    // 100 puts view 0 within the solve distance, so a bound model solves by default even though
    // view 1 is far away at 5000.
    model->SetViewDistance(0, 100.0f);
    model->SetViewDistance(1, 5000.0f);
  }

  ModifyStatus status_;
  std::vector<uint8_t> arenaBytes_ = std::vector<uint8_t>(64 * 1024);
  FrameArena arena_;
  alignas(16) uint8_t commandBytes_[1024] = {};
  ActorSkeletonContext context_;
};

TEST_F(ModelModifyTest, FrameSavesThePoseSolvesAndLoadsItBack) {
  TestModify model;
  Bind(&model);
  model.partMask = 0x4;
  // Raises the reset request that the first solve must consume. The second frame below does not
  // raise it again, and its log entry lacks the word "reset".
  model.flags |= kModelRefreshRequested;
  model.AllocateFrameBlocks(&arena_);
  ASSERT_NE(model.savedPose, nullptr);
  EXPECT_TRUE(arena_.Contains(model.savedPose));
  // Two bones take 96 bytes, so the byte at offset 95 is the last one that must still lie inside
  // the arena.
  EXPECT_TRUE(arena_.Contains(static_cast<uint8_t*>(model.savedPose) + 2 * 48 - 1)) << "two bones of 48 bytes";
  CActModuleModelBase* asModel = &model;
  EXPECT_EQ(asModel->GetSavedPoseBuffer(), model.savedPose);
  auto* ref = static_cast<ModelSavedPoseRef*>(asModel->GetSavedPoseReference());
  EXPECT_EQ(ref->object, &object_);
  EXPECT_EQ(ref->pose, model.savedPose);

  model.QueueApplySkeleton(&context_);
  EXPECT_EQ(Commands(context_), (std::vector<std::string>{"save"})) << "the animated pose goes into the buffer";
  model.ApplyBodyIk(&context_);
  EXPECT_EQ(model.solvedPose, model.savedPose);
  EXPECT_EQ(model.solvedWorld, &model.worldMatrix);
  EXPECT_EQ(model.solvedTurnLimit, hxgl::kTwoPi) << "no character object: the full turn";
  EXPECT_EQ(model.requested, model.savedPose);
  EXPECT_EQ(model.flags & kModelRefreshRequested, 0u) << "the reset request is taken";

  // Runs after the solve because it queues the load of the pose that the solve and the rig job
  // worked on. Its "load" and "apply" follow the "save" already in the buffer, giving the frame's
  // three commands in order.
  model.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(Commands(context_), (std::vector<std::string>{"save", "load", "apply"}));
  EXPECT_EQ(Log(), (std::vector<std::string>{"ik solve reset mask 4", "rig request", "rig forget", "ik finish"}));

  // The next frame, held, without a reset.
  Log().clear();
  // The hold changes only how the frame ends: "ik hold" replaces "ik finish", while the solve and
  // the rig job still run on the pose reserved earlier.
  model.SetHoldFlag(true);
  model.ApplyBodyIk(&context_);
  model.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"ik solve mask 4", "rig request", "rig forget", "ik hold"}));
}

TEST_F(ModelModifyTest, FarOrSkippedActorsPostTheRigJobWithoutASolve) {
  struct Case {
    const char* name;
    float view0;
    float view1;
    uint32_t statusFlags;
    bool solved;
  };
  // A distance of exactly 2000 still counts as near and 2000.5 does not. One near view is enough,
  // as 5000 and 10 show. The status stops the solve when 0x10 and 0x20 are both set (0x30), while
  // 0x10 alone leaves it running.
  const Case cases[] = {
      {"near view 0", 2000.0f, 5000.0f, 0, true},
      {"near view 1", 5000.0f, 10.0f, 0, true},
      {"far from both", 2000.5f, 3000.0f, 0, false},
      {"status 0x10 and 0x20", 10.0f, 10.0f, 0x30, false},
      {"status 0x10 alone", 10.0f, 10.0f, 0x10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new module for each case makes solvedPose start as null, so a non-null value can only come
    // from this case's solve.
    TestModify model;
    Bind(&model);
    model.SetViewDistance(0, c.view0);
    model.SetViewDistance(1, c.view1);
    status_.flags.store(c.statusFlags);
    model.flags |= kModelRefreshRequested;
    model.AllocateFrameBlocks(&arena_);
    Log().clear();
    model.ApplyBodyIk(&context_);
    EXPECT_EQ(model.solvedPose != nullptr, c.solved);
    EXPECT_EQ(model.requested, model.savedPose) << "the rig job is posted either way";
    EXPECT_EQ((model.flags & kModelRefreshRequested) == 0, c.solved) << "only a solve takes the reset";
    // Empties the arena so that each case reserves its pose from the same starting point.
    arena_.used = 0;
  }
}

TEST_F(ModelModifyTest, AFrameWithoutRoomForThePoseRunsAsAPlainModel) {
  TestModify model;
  Bind(&model);
  // The pose needs 96 bytes and only 16 are available, so the reservation fails and savedPose
  // stays null. The later steps must all cope with that.
  arena_.capacity = 16;  // room for nothing of two bones
  model.AllocateFrameBlocks(&arena_);
  EXPECT_EQ(model.savedPose, nullptr);
  EXPECT_EQ(model.savedPoseRef.pose, nullptr);
  model.QueueApplySkeleton(&context_);
  model.ApplyBodyIk(&context_);
  model.ApplyAdjustDelta();
  model.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(Commands(context_), (std::vector<std::string>{"apply"})) << "the ordinary apply, no save or load";
  EXPECT_EQ(Log(), (std::vector<std::string>{"rig forget", "ik finish"})) << "no solve and no rig job";

  // A module without a model object reserves nothing either.
  TestModify bare;
  bare.SetViewDistance(0, 10.0f);
  // The full capacity is restored so that the missing model object is the only reason left for
  // reserving nothing.
  arena_.capacity = static_cast<uint32_t>(arenaBytes_.size());
  bare.AllocateFrameBlocks(&arena_);
  EXPECT_EQ(bare.savedPose, nullptr);
  EXPECT_EQ(bare.savedPoseRef.object, nullptr);
}

TEST_F(ModelModifyTest, TheAdjusterAndTheEyeLineWorkOnTheirPoseInTurn) {
  AdjustModify model;
  Bind(&model);
  // This index is the 0 in the "apply 0" entries below, which shows that the module's detail
  // reaches both the adjuster and the eye line.
  model.detailIndex = 0;
  model.AllocateFrameBlocks(&arena_);
  ASSERT_NE(model.savedPose, nullptr);
  Log().clear();
  // The capture comes first: the delta it takes from the object is what the next call applies to
  // the saved pose. Only the adjuster appears for either step, and its "delta 2" carries the bone
  // count.
  model.CaptureAdjustDelta();
  model.ApplyAdjustDelta();
  EXPECT_EQ(static_cast<RecordingAdjuster&>(model).deltaPose, model.savedPose) << "the delta turns the saved pose";
  EXPECT_EQ(static_cast<RecordingEyeLine&>(model).deltaPose, nullptr) << "the eye line keeps out of the pose";

  // A pending jiggle reset is taken once, before the adjuster's apply.
  model.flags |= kModelJiggleReset;
  model.ApplyPoseAdjusters();
  EXPECT_EQ(model.flags & kModelJiggleReset, 0u);
  // The second pass has no reset pending, so the log holds a single "adjust jiggle" for two rounds
  // of applies.
  model.ApplyPoseAdjusters();
  EXPECT_EQ(Log(), (std::vector<std::string>{"adjust capture object", "adjust delta 2", "adjust jiggle",
                                             "adjust apply 0 object", "eye apply 0 object", "adjust apply 0 object",
                                             "eye apply 0 object"}));
}

TEST_F(ModelModifyTest, LoadModelSetsUpTheModifiersForTheCharacter) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  // Records exist for ids 0 to 279. Id 1 answers bit 6 (0x40), id 2 bit 5 (0x20), id 3 both and
  // the rest neither; an id outside the range returns false and leaves the output untouched.
  services->horseRecordFlags = [](int32_t horse, uint8_t* out) {
    if (horse < 0 || horse >= 280) return false;
    *out = horse == 1 ? 0x40 : horse == 2 ? 0x20 : horse == 3 ? 0x60 : 0x00;
    return true;
  };
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t flags;
    int32_t modelId;
    int32_t vehicle;
    std::vector<std::string> log;
  };
  // Rig entries read row, costume, bones, edit index; IK entries read id, direction, bones, linked
  // value. Status bit 0x1 gives direction 0, bit 0x2 gives 1 and neither gives 255. Kind 9 passes
  // -1 although the model id is 5, while kind 13 and a missing model id fall back to part id 9.
  // Kind 13 and model id 2710 pass 77 as the link, the others -1. A mount whose record has bit 5
  // or bit 6 gets no IK set-up; a failed lookup counts as a plain record.
  const Case cases[] = {
      {"own id", 0, 0x1, 5, -1, {"model create", "rig setup 5 3 2 -1", "ik setup 5 0 2 -1"}},
      {"main set: no id", 9, 0x2, 5, -1, {"model create", "rig setup -1 3 2 -1", "ik setup -1 1 2 -1"}},
      {"sub set: part id, linked", 13, 0, 5, -1, {"model create", "rig setup 9 3 2 77", "ik setup 9 255 2 77"}},
      {"officer without id", 0, 0x80000000u, -1, -1,
       {"model create", "rig setup 9 3 2 -1", "ik setup 9 255 2 -1"}},
      {"linked character id", 0, 0, 2710, -1,
       {"model create", "rig setup 2710 3 2 77", "ik setup 2710 255 2 77"}},
      {"mount, flag 6", 46, 0, 5, 1, {"model create", "rig setup 5 3 2 -1"}},
      {"mount, flag 5 alone", 90, 0, 5, 2, {"model create", "rig setup 5 3 2 -1"}},
      {"mount, flags 5 and 6", 47, 0, 5, 3, {"model create", "rig setup 5 3 2 -1"}},
      {"mount, plain record", 48, 0, 5, 4, {"model create", "rig setup 5 3 2 -1", "ik setup 5 255 2 -1"}},
      {"mount, no record", 46, 0, 5, 280, {"model create", "rig setup 5 3 2 -1", "ik setup 5 255 2 -1"}},
      {"hidden", 0, kStatusHidden, 5, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestModify model;
    Bind(&model);
    status_.kind = c.kind;
    status_.flags.store(c.flags);
    status_.modelId = c.modelId;
    status_.vehicle = c.vehicle;
    Log().clear();
    model.CreateModelObjects();
    EXPECT_EQ(Log(), c.log);
    // Three entries mean that the IK set-up ran; with fewer, setupRef was not assigned and there
    // is nothing to compare.
    if (c.log.size() == 3) {
      EXPECT_EQ(model.setupRef, &model.savedPoseRef);
    }
  }

  // Without a model object nothing past the model is prepared.
  TestModify empty;
  // The status is given but no object, so the log must stop after the model's own step.
  static_cast<CActModuleModelBase&>(empty).status = &status_;
  status_.kind = 0;
  status_.flags.store(0);
  Log().clear();
  empty.CreateModelObjects();
  EXPECT_EQ(Log(), (std::vector<std::string>{"model create"}));
}

TEST_F(ModelModifyTest, ReleaseAndShutdownGiveTheModifiersBack) {
  TestModify model;
  Bind(&model);
  // Two references against one separate the two outcomes: releasing the first leaves a count of 1
  // and the resource alive, releasing the second destroys it.
  CountedResource shared(2);
  CountedResource own(1);
  model.resource = &shared;
  model.ReleaseModelObjects();
  EXPECT_EQ(model.resource, nullptr);
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_FALSE(shared.destroyed);
  // The modifiers let go before the model objects are released.
  EXPECT_EQ(Log(), (std::vector<std::string>{"ik release", "rig reset", "model release"}));

  model.resource = &own;
  // Gives the eye line a target, and Setup below gives it a status, so that the cleared values
  // checked after Shutdown are real changes.
  model.SetEyeLineTarget(1, 1, 4, 5);
  model.Setup();
  EXPECT_EQ(static_cast<CActFuncModelEyeLine&>(model).status, &status_);
  Log().clear();
  model.Shutdown();
  EXPECT_TRUE(own.destroyed) << "the last reference goes";
  EXPECT_EQ(model.resource, nullptr);
  const CActFuncModelEyeLine& eye = model;
  EXPECT_EQ(eye.enable, 0);
  EXPECT_EQ(eye.targets[0], -1);
  EXPECT_EQ(eye.status, nullptr);
  EXPECT_EQ(static_cast<CActFuncModelAdjustAddMotion&>(model).status, nullptr);
  EXPECT_EQ(static_cast<CActModuleModelBase&>(model).status, nullptr) << "the model's own shutdown ran last";
  EXPECT_EQ(Log(), (std::vector<std::string>{"ik release", "rig reset", "model release"}));
}

TEST_F(ModelModifyTest, SharedServicesReachTheSameObjectThroughEitherInterface) {
  FbIkPlayerRecord slot;
  PlayerModify player;
  Bind(&player);
  player.record = &slot;
  player.partMask = kFbIkMaskReach;
  CActModuleModelBase* asModel = &player;
  CActFuncModelFbIkBase* asIk = &player;
  // The fractions show the rounding: 3.7 becomes 3 and -2.9 becomes -2, where rounding down would
  // give -3.
  const hxgl::S_VECTOR4 target{3.7f, -2.9f, 1.0f, 2.0f};
  // Called through the model interface but read back through both, which proves that the two bases
  // end in one shared implementation and state.
  asModel->SetFbIkEffector(0, &target, nullptr);
  EXPECT_EQ(player.reach.valueA, 3);
  EXPECT_EQ(asModel->GetFbIkEffectorValue(), -2) << "truncated";
  EXPECT_EQ(asIk->GetFbIkEffectorValue(), -2);
  EXPECT_EQ(player.reach.state, FB_IK_EFFECTOR_FADING_IN);
  EXPECT_FALSE(asModel->IsFbIkPlayerSlotIdle());
  // The idle answer follows this record, which the module only points to, so changing it here is
  // seen at the next query without a call in between.
  slot.mode = CActFuncModelFbIkPlayer::kSlotIdle;
  EXPECT_TRUE(asModel->IsFbIkPlayerSlotIdle()) << "the slot's own state word";
  EXPECT_TRUE(asModel->IsFbIkIdle()) << "Player serves no blend: the model's answer stays";
  EXPECT_TRUE(asIk->IsFbIkIdle());
  int32_t marker = 0;
  asModel->SetFbIkParamA(&marker);
  EXPECT_EQ(player.paramA, &marker);
  asModel->SetEyeLineTarget(1, 0, 12, -1);
  EXPECT_EQ(static_cast<CActFuncModelEyeLine&>(player).targets[0], 12);
  CActFuncModelAdjustBase* asAdjust = static_cast<CActFuncModelAdjustGrFemale*>(&player);
  asAdjust->SetAdjustWeight(0.5f);
  EXPECT_EQ(player.weight, 0.5f);

  InterModify inter;
  CActModuleModelBase* interModel = &inter;
  EXPECT_TRUE(interModel->IsFbIkIdle());
  // Any query before this reports idle; setting the control starts the blend, and the same
  // model-side query then turns false.
  interModel->SetFbIkControl(0.75f);
  EXPECT_EQ(inter.blendState, 1);
  EXPECT_FALSE(interModel->IsFbIkIdle());
  EXPECT_FALSE(interModel->IsFbIkPlayerSlotIdle());
  interModel->SetFbIkEffector(0, &target, nullptr);  // Inter keeps no effector
  EXPECT_EQ(interModel->GetFbIkEffectorValue(), 0);
  EXPECT_FALSE(interModel->IsFbIkReady());

  HorseModify horse;
  CActModuleModelBase* horseModel = &horse;
  EXPECT_FALSE(horseModel->IsFbIkIdle()) << "the horse answers for itself";
  horseModel->SetFbIkControl(2.0f);
  EXPECT_EQ(horse.control, 2.0f);
  horseModel->SetReinsEvent(true, 17);
  EXPECT_EQ(horse.holder, 17);
  EXPECT_EQ(horse.enabled, 1);
}

TEST_F(ModelModifyTest, SkeletonPostStepFiltersTheMaskAndOverridesTheWorld) {
  TestModify common;
  Bind(&common);
  // Look depends on the goal weight and reach on the effector state, so both bits go in this pass.
  // Bit 0x1 depends on neither and must survive.
  common.partMask = kFbIkMaskLook | kFbIkMaskReach | 0x1;
  common.reach.state = FB_IK_EFFECTOR_FINISHED;
  common.goalWeight = 0.0f;
  common.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(common.partMask, 0x1u) << "an inactive goal and a finished reach lose their bits";
  common.partMask = kFbIkMaskLook | kFbIkMaskReach;
  common.reach.state = FB_IK_EFFECTOR_ACTIVE;
  common.goalWeight = 0.5f;
  common.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(common.partMask, kFbIkMaskLook | kFbIkMaskReach);

  FbIkPlayerRecord slot;
  PlayerModify player;
  Bind(&player);
  player.record = &slot;
  // The two worlds differ in their x translation, 40 for the model's and 1 for the solver's, so
  // one element tells which of them is in place.
  player.worldMatrix.m[3][0] = 40.0f;
  player.savedWorld = hxgl::test::TestTranslation(1.0f, 2.0f, 3.0f);
  player.partMask = kFbIkMaskPlayerOverride | kFbIkMaskReach;
  player.reach.state = FB_IK_EFFECTOR_FINISHED;
  slot.mode = CActFuncModelFbIkPlayer::kSlotDone;
  player.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(player.worldMatrix.m[3][0], 40.0f) << "a finished slot keeps the model's world";
  EXPECT_EQ(player.partMask, 0u) << "and loses bits 8 and 11";
  player.partMask = kFbIkMaskPlayerOverride;
  // The slot is no longer done, so the saved world replaces the model's. The displaced x of 40
  // must turn up in keptTranslation, as worldMatrix no longer holds it.
  slot.mode = 2;
  player.BeginSkeletonCommands(&context_, 0);
  EXPECT_EQ(player.worldMatrix.m[3][0], 1.0f) << "the solver's saved world";
  EXPECT_EQ(player.keptTranslation.x, 40.0f);
  EXPECT_EQ(player.partMask, kFbIkMaskPlayerOverride);

  // The horse keeps its world turned by pi and, held, gets it back with
  // its own translation.
  HorseModify horse;
  Bind(&horse);
  // A non-zero angle makes the rotation differ from the pure translation assigned later, so
  // getting it back can be told from leaving the matrix alone.
  hxgl::S_VECTOR4 angles{0.0f, 0.5f, 0.0f, 0.0f};
  MakeEulerRotationMatrix(&horse.worldMatrix, &angles);
  horse.worldMatrix.m[3][0] = 8.0f;
  horse.BeginSkeletonCommands(&context_, 0);
  EXPECT_NEAR(horse.storedWorld.m[0][0], -horse.worldMatrix.m[0][0], 1e-5f);
  // Copied by value because the next line overwrites worldMatrix, and the restored rotation is
  // compared with this copy.
  const hxgl::S_MATRIX44 kept = horse.worldMatrix;
  horse.worldMatrix = hxgl::test::TestTranslation(-5.0f, 6.0f, 7.0f);
  horse.partMask = kFbIkMaskHorseOverride;
  horse.BeginSkeletonCommands(&context_, 0);
  // Only the 3x3 rotation returns from the stored world. The translation stays the current one, so
  // x is -5 and not the 8 of the earlier frame.
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(horse.worldMatrix.m[r][k], kept.m[r][k], 1e-5f) << r << k;
  }
  EXPECT_EQ(horse.worldMatrix.m[3][0], -5.0f);
  EXPECT_EQ(horse.worldMatrix.m[3][2], 7.0f);
}

}  // namespace

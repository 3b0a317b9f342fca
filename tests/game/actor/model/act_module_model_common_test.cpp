/*
 * Checks the shared actor model module through a subclass whose virtual hooks write to a text log
 * instead of doing real work. The tests set plain fields on a status, position, motion or draw
 * object, call one module method, then compare the log, the flags or the returned values. Because
 * the hooks of one module share one log, its order shows the order in which the module runs its
 * steps. Most cases sit in tables whose rows straddle a limit or decide which of two rules wins.
 * Some tests also write process-wide state, such as the game mode flags and the active views, and
 * set the values they need themselves.
 */
#include "game/actor/model/act_module_model_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_scale_cache.h"
#include "game/actor/model/actor_fixed_box.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_arena.h"

namespace {

// A concrete module that records the appended slots it is asked for.
class RecordingModel : public CActModuleModelCommon {
 public:
  void BeginSkeletonCommands(ActorSkeletonContext* context, int32_t) override {
    log.push_back("begin");
    // Copied at the moment of the call, so a test can tell what was bound before the module's own
    // commands ran rather than what is bound once they are done.
    boundAtBegin = context->model;
  }
  // This override hides the common implementation, so a test that wants the real cloth and palette
  // entries has to call the base version by its qualified name.
  void EnqueueClothAndPaletteOps(CActModelObjectBase*, ActorSkeletonContext*) override { log.push_back("cloth"); }
  void InitDrawParameters() override { log.push_back("init"); }
  void CreateModelObjects() override { log.push_back("create"); }
  void ReleaseModelObjects() override { log.push_back("release"); }
  void ResolveModelData() override {}
  void AllocateSecondFrameBlocks(FrameArena*) override { log.push_back("second blocks"); }
  void BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t, ActorScaleCache*) override {
    // Logs the list that is current during the call. The module switches lists only while it
    // builds, so reading the context afterwards could not show it.
    log.push_back("second list " + std::to_string(context->currentList));
  }
  void SetMaterialValue(float) override {}
  void EmitDraw(int32_t view, CSceneCoordinatorTemplate*, bool translucent, int32_t pass, int32_t option,
                int32_t drawClass) override {
    log.push_back(Emitted("draw", view, translucent, pass, option, drawClass));
  }
  void EmitShadowDraw(int32_t view, CSceneCoordinatorTemplate*, bool translucent, int32_t pass, int32_t option,
                      int32_t drawClass) override {
    log.push_back(Emitted("shadow", view, translucent, pass, option, drawClass));
  }
  // Both emit hooks format through here, so a draw and a shadow with the same arguments differ
  // only in the first word. For example ("draw", 1, true, 0, 1, 4) becomes "draw view 1
  // translucent pass 0 option 1 class 4".
  static std::string Emitted(const char* what, int32_t view, bool translucent, int32_t pass, int32_t option,
                             int32_t drawClass) {
    return std::string(what) + " view " + std::to_string(view) + (translucent ? " translucent" : " opaque") +
           " pass " + std::to_string(pass) + " option " + std::to_string(option) + " class " +
           std::to_string(drawClass);
  }
  void SetModelStencilTag(int32_t index) override { log.push_back("stencil " + std::to_string(index)); }
  void SetModelDirtSlot(int32_t) override {}
  void SetModelRimSlot(int32_t) override {}
  void SetModelShadeSlot(int32_t) override {}
  void SetNodeStateAll(int32_t value) override { log.push_back("nodes " + std::to_string(value)); }
  void UpdateDetailLevel() override {
    log.push_back("prepare");
    // Plays the part of the detail choice: the test puts the wanted detail in nextDetail, and the
    // module finds it in detailIndex after this call. The default of -1 means that nothing was
    // chosen.
    detailIndex = nextDetail;
  }
  // Both getters give the same borrowed pointer, null until a test sets it, so by default the
  // module behaves as one without a model object.
  CActModelObjectBase* GetModelObject() override { return object; }
  CActModelObjectBase* GetDrawModelObject() override { return object; }
  void UpdateSecondModelState() override {}
  int32_t GetNodeCount(bool) override { return nodeCount; }

  std::vector<std::string> log;
  const SkeletonModelBinding* boundAtBegin = nullptr;
  CActModelObjectBase* object = nullptr;
  int32_t nextDetail = -1;
  int32_t nodeCount = 10;
};

// The actor an object links: only its status is read.
using LinkedTestActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                     CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                     CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

class CrossFadingMotion : public CActModuleMotionBase {
 public:
  // The answer comes straight from the field, so a test can switch cross-fading between rows
  // without any motion data.
  bool IsCrossFading() override { return fading; }
  bool fading = false;
};

// A position whose reference point (the world matrix's) differs from its
// own position (the root matrix's).
class ReferencedPosition : public CActModulePositionBase {
 public:
  const hxgl::S_VECTOR4* GetReferencePosition() override { return &reference; }
  hxgl::S_VECTOR4 reference{10.0f, 20.0f, 30.0f, 1.0f};
};

// Counts the part refreshes and answers the model id from a field, so tests can see that a reload
// reached the status and can place the id on either side of a limit.
class RefreshingStatus : public CActModuleStatusBase {
 public:
  void RefreshModelParts() override { ++refreshes; }
  int32_t GetModelId() override { return body; }
  int32_t refreshes = 0;
  int32_t body = -1;
};

class ModelCommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = std::make_unique<RecordingModel>();
    status_ = std::make_unique<RefreshingStatus>();
    // The module only borrows the status. The fixture owns it, and some tests set this pointer to
    // null to check the answers given without one.
    model_->status = status_.get();
  }
  std::unique_ptr<RecordingModel> model_;
  std::unique_ptr<RefreshingStatus> status_;
};

// The quaternion turns the rows; the translation goes to row 3 as given.
TEST(ModelRootMatrix, IsBuiltFromARotationAndATranslation) {
  RecordingModel model;
  // A turn by an angle has sin and cos of half that angle in its quaternion. For 90 degrees both
  // are sqrt(0.5), about 0.7071, with w stored last.
  const float h = std::sqrt(0.5f);
  const hxgl::S_VECTOR4 quarterTurnY{0.0f, h, 0.0f, h};
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  for (const bool world : {false, true}) {
    SCOPED_TRACE(world);
    // Both matrices start from identity on each pass, so a write to the wrong one shows up in the
    // matrix that should have stayed as it was.
    model.rootMatrix = model.worldMatrix = CActModuleModelCommon::kIdentity;
    SetModelRootMatrix(&model, quarterTurnY, at, world);
    const hxgl::S_MATRIX44& set = world ? model.worldMatrix : model.rootMatrix;
    const hxgl::S_MATRIX44& kept = world ? model.rootMatrix : model.worldMatrix;
    // Row 0 (the side) turns a quarter about y: (1, 0, 0) -> (0, 0, -1).
    EXPECT_NEAR(set.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(set.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(set.m[1][1], 1.0f, 1e-6f);
    EXPECT_EQ(set.m[3][0], 1.0f);
    EXPECT_EQ(set.m[3][1], 2.0f);
    EXPECT_EQ(set.m[3][2], 3.0f);
    EXPECT_EQ(set.m[3][3], 1.0f);
    // The other matrix still has x 0 in its translation row, which shows that the flag picks one
    // matrix and leaves the second untouched.
    EXPECT_EQ(kept.m[3][0], 0.0f);
  }
  // A null module has to be accepted. There is nothing to compare afterwards; the test passes by
  // returning from the call.
  SetModelRootMatrix(nullptr, quarterTurnY, at, false);
}

TEST_F(ModelCommonTest, ViewDistancesGiveTheirLevels) {
  // The levels fit distance * 127 / 10000 cut to a whole number and held within 0 to 127. 5000
  // gives 63.5 and so 63, 9999 gives 126.99 and so 126, while -5 ends at 0 and 20000 at 127.
  const struct {
    float distance;
    int32_t level;
  } cases[] = {{10000.0f, 127}, {20000.0f, 127}, {0.0f, 0}, {-5.0f, 0}, {5000.0f, 63}, {9999.0f, 126}};
  for (const auto& c : cases) {
    model_->SetViewDistance(1, c.distance);
    EXPECT_EQ(model_->GetViewLevel(1), c.level) << c.distance;
    // Only the level is clamped. The distance reads back as it was set, even when it is negative
    // or beyond the range of the levels.
    EXPECT_EQ(model_->GetViewDistance(1), c.distance);
  }
  // A distance that cannot be measured reads far, not near.
  model_->SetViewDistance(0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(model_->GetViewLevel(0), 127);
  // With no active view both distances are the far default.
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  // The globals are shared by the whole process, so the test switches both views off itself
  // instead of relying on what they hold.
  globals.viewActive[0] = 0;
  globals.viewActive[1] = 0;
  CActModulePositionBase position;
  model_->UpdateViewDistances(&position);
  for (int32_t view = 0; view < 2; ++view) {
    EXPECT_EQ(model_->GetViewDistance(view), 15000.0f);
    EXPECT_EQ(model_->GetViewLevel(view), 127);
  }
  // A module with a master keeps what it had; out-of-range views read far.
  RecordingModel master;
  // With a master set, the update leaves this module's own distances alone, so the 50 stored next
  // survives instead of turning into the 15000 default.
  model_->master = &master;
  model_->SetViewDistance(0, 50.0f);
  model_->UpdateViewDistances(&position);
  EXPECT_EQ(model_->GetViewDistance(0), 50.0f);
  // Valid views are 0 and 1. Index 2 and index -1 do not reach the arrays but answer with the far
  // defaults, distance 15000 and level 127.
  EXPECT_EQ(model_->GetViewDistance(2), 15000.0f);
  EXPECT_EQ(model_->GetViewLevel(-1), 127);
  RecordingModel copy;
  model_->CopyViewDistancesTo(&copy);
  EXPECT_EQ(copy.GetViewDistance(0), 50.0f);
}

TEST_F(ModelCommonTest, ScalesPercentsAndPartFlags) {
  // 0.004 is 0.4 percent, which as a whole number would be 0. The stored percent is held at 1 or
  // more, so the scale never becomes zero here.
  model_->SetScalePercent(0.004f);
  EXPECT_EQ(model_->scalePercent, 1);
  model_->SetScalePercent(1e9f);  // the field's largest value, not an overflow
  EXPECT_EQ(model_->scalePercent, 65535);
  model_->ResetScalePercent();
  EXPECT_EQ(model_->GetCombinedScale(), 1.0f);
  model_->SetScalePercent(0.5f);
  // The combined scale is the product of the two percents: 50 percent of scale times 50 percent of
  // size gives 0.5 * 0.5 = 0.25.
  model_->sizePercent = 50;
  EXPECT_EQ(model_->GetCombinedScale(), 0.25f);

  model_->SetPartFlag(3);
  // Part 12 is outside the accepted range. The call is ignored rather than wrapped or stored, so
  // the mask keeps just bit 3, which is 0x8.
  model_->SetPartFlag(12);
  EXPECT_TRUE(model_->TestPartFlag(3));
  EXPECT_FALSE(model_->TestPartFlag(12));
  EXPECT_EQ(model_->partMask, 0x8u);
  model_->ClearPartFlags();
  EXPECT_EQ(model_->partMask, 0u);

  model_->RequestRefresh();
  // Taking the request also clears it, so one request is answered once and the second take finds
  // nothing.
  EXPECT_TRUE(model_->TakeRefreshRequest());
  EXPECT_FALSE(model_->TakeRefreshRequest());
}

TEST_F(ModelCommonTest, VisibilityLatchMarksEveryChange) {
  const struct {
    bool first, second;
    uint32_t flags;  // of bits 0x20, 0x40, 0x80 afterwards
  } steps[] = {
      {false, false, 0x0},        // nothing latched: no change
      {true, false, 0x20},        // first latched, not a change
      {true, true, 0x20 | 0x80 | 0x40},
      {false, true, 0x80 | 0x40},
      {false, false, 0x40},
  };
  // The rows run on one module with no reset between them, so each starts from the bits the row
  // before left behind and their order matters. Bit 0x40 marks a change and stays set through the
  // later rows, even the last one where both inputs are false again.
  for (const auto& s : steps) {
    model_->LatchVisibility(s.first, s.second);
    EXPECT_EQ(model_->flags & 0xE0u, s.flags) << s.first << s.second;
  }
  // The last row left only the change mark 0x40 set, so clearing that mark brings all three bits
  // back to zero.
  model_->ClearVisibilityChanged();
  EXPECT_EQ(model_->flags & 0xE0u, 0u);
}

TEST_F(ModelCommonTest, CullingPerViewFollowsKindCategoryAndFlags) {
  // The flags in this table go into the status, not into the module. In category 0, bits 0x40 and
  // 0x20000000 give false before the drawable test is reached in view 0, whereas 0x40000000 speaks
  // for view 1 only. In the rows that reach that test, 0x10000 gives false, and so does 0x30,
  // while 0x10 alone gives true.
  const struct {
    int32_t kind;
    int32_t category;
    uint32_t flags;
    int32_t view;
    bool culled;
  } cases[] = {
      {23, 0, 0x10000, 0, false},       // never culled kind
      {10, 0, 0x40 | 0x10000, 0, false},  // always shown
      {10, 0, 0x20000000 | 0x10000, 0, false},  // visible in view 0
      // Visible only in view 1: view 0 answers the drawable test.
      {10, 0, 0x40000000 | 0x10000, 0, false},
      {10, 0, 0x40000000, 0, true},
      {67, 1, 0, 1, true},
      {69, 2, 0x10000, 1, false},
      {10, 0, 0x30, 0, false},          // both halves: not drawable
      {10, 0, 0x10, 0, true},
      {120, 3, 0, 0, true},
      {10, 3, 0x80, 0, false},
      {10, 4, 0, 0, false},
  };
  for (const auto& c : cases) {
    status_->kind = c.kind;
    model_->category = c.category;
    status_->flags.store(c.flags);
    EXPECT_EQ(model_->IsCulledInView(c.view), c.culled) << c.kind << " " << c.category << " " << c.flags;
  }
}

TEST_F(ModelCommonTest, SkeletonCommandsRunInOrderOnTheModulesList) {
  ActorSkeletonContext context;
  // The context arrives on list 2 and the module is put on list 1, so the test can tell the switch
  // to the module's list from the return to the old one.
  context.currentList = 2;
  model_->flags = kModelSkeletonPending;
  // The second argument asks for the master's list. No master is set yet, so the module falls back
  // to its own index 1, as "second list 1" in the log shows.
  model_->SetCommandListIndex(1, true);
  auto cache = std::make_unique<ActorScaleCache>();
  model_->BuildSkeletonCommands(&context, 0, cache.get());
  EXPECT_EQ(model_->log, (std::vector<std::string>{"begin", "cloth", "second list 1"}));
  EXPECT_EQ(context.currentList, 2);  // back to the list it had
  EXPECT_EQ(context.modelSet, 1);
  // The pending flag set above is cleared by building, so the same skeleton work is not asked for
  // again.
  EXPECT_FALSE(model_->IsSkeletonPending());
  EXPECT_EQ(model_->boundAtBegin, nullptr) << "no draw object, nothing bound";

  // A master's list wins when asked for.
  RecordingModel master;
  master.SetCommandListIndex(3, false);
  model_->master = &master;
  // The module's own index 0 loses to the master's 3, because true asks for the master's list and
  // a master is now present.
  model_->SetCommandListIndex(0, true);
  EXPECT_EQ(model_->GetCommandListIndex(), 3);
  // This compares addresses, not values: with a master the module hands out the master's matrix
  // itself, so later changes to that matrix are seen through both modules.
  EXPECT_EQ(model_->GetRootMatrix(), master.GetRootMatrix());
}

// Before the module's own commands the context reads the draw model
// object: the object, its parent and node, its detail and the matrix it
// hangs from.
TEST_F(ModelCommonTest, SkeletonCommandsBindTheDrawObjectToTheContext) {
  CActModelObjectBase object;
  CActModelObjectBase parentObject;
  hxgl::S_MATRIX44 explicitParent = CActModuleModelBase::kIdentity;
  // The mesh group chosen on the object is what ends up as the skeleton index in the binding, so
  // both are expected to be 2.
  object.meshGroup = 2;
  object.SetParent(&parentObject);
  object.attachNode = 12;
  object.rootMatrix = &explicitParent;
  model_->object = &object;
  ActorSkeletonContext context;
  auto cache = std::make_unique<ActorScaleCache>();
  model_->BuildSkeletonCommands(&context, 0, cache.get());
  // The binding is stored inside the module and the context merely points at it. The contents
  // therefore live as long as the module and are overwritten by the next build.
  ASSERT_EQ(model_->boundAtBegin, &model_->skeletonBinding);
  const SkeletonModelBinding& bound = *model_->boundAtBegin;
  EXPECT_EQ(bound.header.modelInstance, &object);
  EXPECT_EQ(bound.header.attachment, &parentObject);
  EXPECT_EQ(bound.header.attachmentNodeIndex, 12);
  EXPECT_EQ(bound.header.skeletonIndex, 2);
  // A matrix set on the object is passed on by address as the matrix of the parent node, so the
  // caller's matrix must stay alive while the binding is in use.
  EXPECT_EQ(bound.parentNodeMatrix, &explicitParent);

  // Unattached: no parent, no node, no parent matrix.
  CActModelObjectBase free;
  model_->object = &free;
  // The second build reuses the same binding storage, so every field has to be written again. A
  // parent or matrix left over from the first object would fail the checks below.
  model_->BuildSkeletonCommands(&context, 0, cache.get());
  ASSERT_EQ(model_->boundAtBegin, &model_->skeletonBinding);
  EXPECT_EQ(model_->skeletonBinding.header.modelInstance, &free);
  EXPECT_EQ(model_->skeletonBinding.header.attachment, nullptr);
  // 0xFFFF is how a missing attachment node reads in the binding, the 16-bit pattern of -1.
  EXPECT_EQ(model_->skeletonBinding.header.attachmentNodeIndex, 0xFFFF);
  EXPECT_EQ(model_->skeletonBinding.parentNodeMatrix, nullptr);
}

TEST_F(ModelCommonTest, HierarchyScaleTablesByPercentAndMode) {
  auto cache = std::make_unique<ActorScaleCache>();
  // Null means that no scaling is needed, so a caller must be ready for it and not treat it as a
  // failure.
  EXPECT_EQ(model_->GetHierarchyScale(cache.get()), nullptr);  // 100 percent, no mode
  model_->scaleMode = 2;
  const hxgl::S_VECTOR4* modeTwo = model_->GetHierarchyScale(cache.get());
  ASSERT_NE(modeTwo, nullptr);
  EXPECT_EQ(modeTwo[4].x, 0.0f);
  // At 50 percent the table is built for mode 0 although scaleMode is still 2. Mode 3 below keeps
  // its own mode at the same percent.
  model_->SetScalePercent(0.5f);
  const hxgl::S_VECTOR4* half = model_->GetHierarchyScale(cache.get());
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half[5].x, 0.5f);  // mode 0: nodes past the first two scaled
  // Each new pair of percent and mode takes the next slot of the cache: mode 2 at 100 percent came
  // first, so mode 0 at 50 percent is found in slot 1 and mode 3 at 50 percent in slot 2.
  EXPECT_EQ(cache->tables[1].mode, 0);
  model_->scaleMode = 3;
  EXPECT_NE(model_->GetHierarchyScale(cache.get()), half);
  EXPECT_EQ(cache->tables[2].mode, 3);
  // Without a cache there is nowhere to keep a table, so the answer is null even though the
  // percent and the mode both ask for scaling.
  EXPECT_EQ(model_->GetHierarchyScale(nullptr), nullptr);
}

TEST_F(ModelCommonTest, ReloadReleasesAndLoadsOnlyALoadedModel) {
  // The loaded flag is not set yet, so the reload has to leave everything alone and neither hook
  // may appear in the log.
  model_->ReloadModel();
  EXPECT_TRUE(model_->log.empty());
  model_->flags = kModelLoaded;
  model_->ReloadModel();
  // The release has to come before the create, because both work on the same model objects.
  EXPECT_EQ(model_->log, (std::vector<std::string>{"release", "create"}));
  EXPECT_EQ(status_->refreshes, 1);
  // New objects have no pose yet, so a reload also asks for the skeleton to be built again and
  // sets bit 0x40 in the second flag word of the status.
  EXPECT_TRUE(model_->IsSkeletonPending());
  EXPECT_NE(status_->SecondFlags() & 0x40u, 0u);
}

// Side actors: persons by their own side bits, objects standing for
// another actor by the linked actor's. Event actors: persons of the event
// kinds, objects linked to one, and kinds 120 and 121.
TEST_F(ModelCommonTest, SideAndEventActorsFollowCategoryKindFlagsAndLink) {
  LinkedTestActor linkedActor;
  // A row with linked false leaves the link null, and its linkedKind and linkedFlags then have no
  // effect. Bits 0x1 and 0x2 are the two sides. The event kinds run from 49 to 66, so 66 and 67
  // test the upper end, while 93 and 94 test where the linked kinds begin.
  struct Case {
    const char* name;
    int32_t category;
    int32_t kind;
    uint32_t flags;
    bool linked;
    int32_t linkedKind;
    uint32_t linkedFlags;
    bool side;
    bool event;
  };
  const Case cases[] = {
      {"person of side 0", 0, 10, 0x1, false, -1, 0, true, false},
      {"person of side 1", 0, 10, 0x2, false, -1, 0, true, false},
      {"person of no side", 0, 10, 0x0, false, -1, 0, false, false},
      {"event person", 0, 49, 0x0, false, -1, 0, false, true},
      {"last event kind", 2, 66, 0x0, false, -1, 0, false, true},
      {"past the event kinds", 1, 67, 0x0, false, -1, 0, false, false},
      {"special person keeps no side", 1, 10, 0x1, false, -1, 0, false, false},
      {"object linked to a side actor", 3, 94, 0x0, true, 10, 0x2, true, false},
      {"object linked to an event actor", 3, 106, 0x0, true, 50, 0x0, false, true},
      {"object asking its linked actor", 3, 119, 0x0, true, 60, 0x1, true, true},
      {"object without its link", 3, 100, 0x3, false, -1, 0, false, false},
      {"object's own bits do not count", 3, 100, 0x3, true, 10, 0x0, false, false},
      {"object not linked", 3, 93, 0x0, true, 50, 0x1, false, false},
      {"event objects", 3, 120, 0x0, false, -1, 0, false, true},
      {"other category", 4, 49, 0x1, true, 50, 0x1, false, false},
  };
  for (const Case& c : cases) {
    model_->category = c.category;
    status_->kind = c.kind;
    status_->flags = c.flags;
    // One linked actor serves all rows and its kind and flags are rewritten each time. Setting the
    // link to null is what makes a row an object without its link.
    status_->heldLink = c.linked ? &linkedActor : nullptr;
    linkedActor.status.kind = c.linkedKind;
    linkedActor.status.flags = c.linkedFlags;
    EXPECT_EQ(model_->IsSideActor(), c.side) << c.name;
    EXPECT_EQ(model_->IsEventActor(), c.event) << c.name;
  }
  // The linked actor is a local of this test while the status belongs to the fixture, so the link
  // is dropped before the local goes away.
  status_->heldLink = nullptr;
  model_->status = nullptr;
  EXPECT_FALSE(model_->IsSideActor());
  EXPECT_FALSE(model_->IsEventActor());
}

TEST_F(ModelCommonTest, RimLightFollowsKindFlagsAndTheLinkedActor) {
  LinkedTestActor linkedActor;
  // For category 0, kinds 67 to 86 have a rim light unless bit 0x4 of the second word is set, and
  // 0x800000 in the first word turns it on regardless. Objects such as 94 and 100 take the whole
  // answer from the linked actor. Kinds 107, 110 and 119 also look at that actor but ignore its
  // 0x4 bit. An object's own 0x800000 does not count, as the row for kind 106 shows.
  const struct {
    const char* name;
    int32_t category, kind;
    // Both flag words travel as one 64-bit value, so a bit of the second word is written as its
    // value shifted up by 32.
    uint64_t flags;  // both words: second in the high half
    bool linked;
    int32_t linkedKind;
    uint64_t linkedFlags;
    bool rim;
  } cases[] = {
      {"rim kind", 0, 67, 0, false, -1, 0, true},
      {"last rim kind", 0, 86, 0, false, -1, 0, true},
      {"rim kind told not to", 0, 70, uint64_t{0x4} << 32, false, -1, 0, false},
      {"rim kind told not to but flagged", 0, 70, (uint64_t{0x4} << 32) | 0x800000, false, -1, 0, true},
      {"flagged person", 0, 10, 0x800000, false, -1, 0, true},
      {"plain person", 0, 10, 0, false, -1, 0, false},
      {"special person", 1, 70, 0x800000, false, -1, 0, false},
      {"object on a rim actor", 3, 94, 0, true, 80, 0, true},
      {"object on a plain actor", 3, 106, 0x800000, true, 10, 0, false},
      {"object on a told-not-to rim actor", 3, 100, 0, true, 80, uint64_t{0x4} << 32, false},
      {"shot of a rim kind, told not to", 3, 107, 0, true, 80, uint64_t{0x4} << 32, true},
      {"shot of a flagged actor", 3, 119, 0, true, 10, 0x800000, true},
      {"shot of a plain actor", 3, 110, 0, true, 10, 0, false},
      {"shot without its link", 3, 110, 0x800000, false, -1, 0, false},
      {"other object", 3, 120, 0x800000, true, 80, 0x800000, false},
  };
  for (const auto& c : cases) {
    model_->category = c.category;
    status_->kind = c.kind;
    status_->flags = c.flags;
    status_->heldLink = c.linked ? &linkedActor : nullptr;
    linkedActor.status.kind = c.linkedKind;
    linkedActor.status.flags = c.linkedFlags;
    EXPECT_EQ(model_->HasRimLight(), c.rim) << c.name;
  }
  status_->heldLink = nullptr;
  model_->status = nullptr;
  EXPECT_FALSE(model_->HasRimLight());
}

TEST_F(ModelCommonTest, PrepareDrawInitialisesOnceAndTagsTheStencil) {
  // Event actors and side actors get tag 3 and the rest tag 2. Index 1802 takes a side actor back
  // to 2 but leaves an event actor at 3, so the event rule has to be asked first.
  const struct {
    int32_t category, kind;
    uint32_t flags;
    int32_t index;
    const char* tag;
  } cases[] = {{0, 50, 0x0, 5, "stencil 3"},     // event actor
               {0, 50, 0x0, 1802, "stencil 3"},  // event actor, even at the last index
               {0, 10, 0x1, 5, "stencil 3"},     // side actor
               {0, 10, 0x2, 1802, "stencil 2"},  // side actor at the last index
               {0, 10, 0x0, 5, "stencil 2"}};
  model_->category = 0;
  for (const auto& c : cases) {
    // The log is emptied for each row so that the size check after the loop counts the last call
    // alone.
    model_->log.clear();
    model_->category = c.category;
    status_->kind = c.kind;
    status_->flags = c.flags;
    status_->index = c.index;
    model_->PrepareDraw(0);
    // Only the last entry is compared, because the first call also logs "init" ahead of its
    // stencil tag.
    EXPECT_EQ(model_->log.back(), c.tag) << c.kind << " " << c.flags << " " << c.index;
  }
  EXPECT_EQ(model_->log.size(), 1u);  // the first call's set-up is not repeated
}

// Only ordinary persons outside the own-pose kinds and flag may share a
// pose: the rest answer at once and keep their pose source; the others
// drop it first.
TEST_F(ModelCommonTest, OwnPoseRuleBeforeTheSharingTable) {
  CrossFadingMotion motion;
  model_->motion = &motion;
  // Kinds 32 and 38 lie inside the own-pose range and 39 just past it. The flag 0x80000000 is the
  // sign bit, so the word reads as negative when taken as a signed number.
  const struct {
    const char* name;
    int32_t category, kind;
    uint32_t flags;
    bool fading;
  } cases[] = {
      {"other category", 1, 10, 0x0, false},
      {"own-pose kind 32", 0, 32, 0x0, false},
      {"own-pose kind 38", 0, 38, 0x0, false},
      {"event kind", 0, 66, 0x0, false},
      {"negative flag word", 0, 10, 0x80000000u, false},
      {"cross-fading", 0, 10, 0x0, true},
      {"sharable person", 0, 39, 0x0, false},
  };
  for (const auto& c : cases) {
    // 7 is a made-up source from an earlier frame. It is set again for each row, because the call
    // before has already replaced it with -1.
    model_->poseSource = 7;
    model_->category = c.category;
    status_->kind = c.kind;
    status_->flags = c.flags;
    motion.fading = c.fading;
    // The last row passes the tests on category, kind, flag and fading, yet also gets its own pose
    // here, since nothing in this test has offered a pose to share.
    EXPECT_TRUE(model_->NeedsOwnPose()) << c.name;
    // Whatever the reason, last frame's source is forgotten.
    EXPECT_EQ(model_->poseSource, -1) << c.name;
  }
}

// The world matrix stands at the reference point, the root matrix at the
// position; both carry the turn (a yaw keeps the vertical axis).
TEST_F(ModelCommonTest, WorldAndRootMatricesComeFromThePosition) {
  ReferencedPosition position;
  position.Position = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  const float yaw = 0.5f;
  // The rotation is given as angles in radians, so a y of 0.5 should appear as cos(0.5), about
  // 0.878, on the diagonal and sin(0.5), about 0.479, beside it.
  position.Rotation = hxgl::S_VECTOR4{0.0f, yaw, 0.0f, 0.0f};
  model_->UpdateWorldMatrices(&position);
  const hxgl::S_MATRIX44& world = *model_->GetWorldMatrix();
  const hxgl::S_MATRIX44& root = *model_->GetRootMatrix();
  EXPECT_EQ(world.m[3][0], 10.0f);
  EXPECT_EQ(world.m[3][1], 20.0f);
  EXPECT_EQ(world.m[3][2], 30.0f);
  EXPECT_EQ(world.m[3][3], 1.0f);
  EXPECT_EQ(root.m[3][0], 1.0f);
  EXPECT_EQ(root.m[3][1], 2.0f);
  EXPECT_EQ(root.m[3][2], 3.0f);
  EXPECT_EQ(root.m[3][3], 1.0f);
  EXPECT_NEAR(world.m[0][0], std::cos(yaw), 1e-5f);
  EXPECT_NEAR(world.m[2][2], std::cos(yaw), 1e-5f);
  // Only the size of the sine is checked, so this line does not fix which way a positive yaw
  // turns.
  EXPECT_NEAR(std::fabs(world.m[0][2]), std::sin(yaw), 1e-5f);
  EXPECT_NEAR(world.m[1][1], 1.0f, 1e-5f);
  for (int32_t r = 0; r < 3; ++r) {
    // The comparison is exact on purpose: both matrices must carry the same turn down to the last
    // bit and differ only in row 3.
    for (int32_t col = 0; col < 3; ++col) EXPECT_EQ(root.m[r][col], world.m[r][col]) << r << col;
  }
}

TEST_F(ModelCommonTest, FlagSwitchesAndSmallAnswers) {
  model_->SetOption11(true);
  model_->SetOption12(true);
  model_->SetOption13(true);
  // Option 12 is cleared between its neighbours, so a wrong mask that also touched 11 or 13 would
  // be caught below.
  model_->SetOption12(false);
  EXPECT_TRUE(model_->GetOption11());
  EXPECT_FALSE(model_->GetOption12());
  EXPECT_TRUE(model_->GetOption13());
  model_->SetHoldFlag(true);
  EXPECT_TRUE(model_->GetHoldFlag());
  EXPECT_FALSE(model_->IsDrawRequested());  // no model object
  // Asking for frame blocks is not enough to count as a draw request. Without a model object the
  // answer stays false.
  model_->RequestFrameBlocks();
  EXPECT_FALSE(model_->IsDrawRequested());
  EXPECT_TRUE(model_->HasNoPoseSource());
  status_->kind = 106;
  EXPECT_TRUE(model_->IsFixedDetailKind());
  status_->kind = 15;
  // Kind 15 stays the same for both checks and only the category changes, so the false answer for
  // category 1 comes from the category.
  model_->category = 0;
  EXPECT_TRUE(model_->PassesStatusTest());
  model_->category = 1;
  EXPECT_FALSE(model_->PassesStatusTest());
  // With the far flag set, refreshing the nodes writes the value 255 to all of them in a single
  // call.
  model_->farFlag = 1;
  model_->log.clear();
  model_->RefreshNodeState();
  EXPECT_EQ(model_->log, (std::vector<std::string>{"nodes 255"}));
}

// Attaching hangs the draw object on the other module's draw object at the
// node, drops an explicit parent matrix and hands the cloth over again;
// a module without an object (or none) leaves it unparented, and an object
// is never its own parent.
TEST_F(ModelCommonTest, AttachingHangsTheDrawObjectOnTheOtherModulesObject) {
  CActModelObjectBase object;
  CActModelObjectBase parentObject;
  hxgl::S_MATRIX44 explicitParent = CActModuleModelBase::kIdentity;
  hxgl::ClothSet cloth{};
  // The cloth starts out owned by the other object, so the later check can only pass if attaching
  // really handed it over.
  cloth.owner = &parentObject;
  object.cloth = &cloth;
  model_->object = &object;
  RecordingModel parent;
  parent.object = &parentObject;
  RecordingModel bare;

  object.rootMatrix = &explicitParent;
  model_->AttachModelTo(&parent, 12);
  EXPECT_EQ(object.GetParent(), &parentObject);
  EXPECT_EQ(object.attachNode, 12);
  EXPECT_EQ(object.rootMatrix, nullptr);
  EXPECT_EQ(cloth.owner, &object) << "the cloth is attached again to its object";

  const struct {
    const char* name;
    CActModuleModelBase* module;
  } unparenting[] = {{"no model object", &bare}, {"no module", nullptr}, {"itself", model_.get()}};
  for (const auto& c : unparenting) {
    // Parent and matrix are set again for every row, so the null results come from this call and
    // not from the row before.
    object.SetParent(&parentObject);
    object.rootMatrix = &explicitParent;
    // Attaching to a module that offers no usable parent still writes the node, here -1, and still
    // drops the explicit matrix. It clears the old attachment rather than keeping it.
    model_->AttachModelTo(c.module, -1);
    EXPECT_EQ(object.GetParent(), nullptr) << c.name;
    EXPECT_EQ(object.attachNode, -1) << c.name;
    EXPECT_EQ(object.rootMatrix, nullptr) << c.name;
  }
  // Without a draw object nothing happens.
  object.cloth = nullptr;
  parent.object = nullptr;
  parent.AttachModelTo(model_.get(), 3);
  EXPECT_EQ(parentObject.GetParent(), nullptr);
}

// The frame blocks: the detail chosen first, the model object's pose
// blocks (with the attachment block when the flag asks), the second
// blocks, the request cleared; a full arena leaves the object without
// blocks and the frame still goes on.
TEST_F(ModelCommonTest, FrameBlocksFollowTheDetailAndTheAttachmentFlag) {
  // The arena works inside this block and does not own it. The 16-byte alignment suits the
  // matrices placed in it.
  alignas(16) uint8_t memory[512];
  // A detail of -1 keeps the object's group 5, and any other value replaces it. In the "no room"
  // row the group still becomes 0 although nothing fits, because the detail is applied before
  // space is reserved. The 32 bytes there cannot hold the 64-byte matrix, so the fill stays 0
  // instead of stopping halfway.
  struct Case {
    const char* name;
    bool object;
    uint32_t capacity;
    bool attachment;
    int32_t detail;
    bool blocks;           // the pose blocks were placed
    uint32_t meshGroup;    // the group the object shows afterwards
    uint32_t used;         // arena fill afterwards
  };
  // Without model data: one root-slot matrix (64 bytes) and no palette;
  // the attachment block of a model without entries is 48 bytes.
  const Case cases[] = {
      {"default detail", true, 512, false, -1, true, 5, 64},
      {"chosen detail", true, 512, false, 2, true, 2, 64},
      {"attachment block", true, 512, true, 0, true, 0, 64 + 48},
      {"no room", true, 32, true, 0, false, 0, 0},
      {"no model object", false, 512, true, 0, false, 5, 0},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh model and object, so blocks placed in one row cannot pass for blocks
    // of the next.
    RecordingModel model;
    CActModelObjectBase object;
    object.meshGroup = 5;
    model.object = c.object ? &object : nullptr;
    model.nextDetail = c.detail;
    model.RequestFrameBlocks();
    if (c.attachment) model.flags |= kModelAttachmentBlock;
    FrameArena arena;
    arena.base = memory;
    arena.capacity = c.capacity;
    model.AllocateFrameBlocks(&arena);
    // Both hooks run in every row, even with no object or a full arena, so the second blocks get
    // their chance whatever happened to the first ones.
    EXPECT_EQ(model.log, (std::vector<std::string>{"prepare", "second blocks"})) << c.name;
    EXPECT_EQ(model.flags & kModelFrameBlocksWanted, 0u) << c.name;
    EXPECT_EQ(object.GetRootMatrix() != nullptr, c.blocks) << c.name;
    EXPECT_EQ(object.stretchWeights != nullptr, c.blocks && c.attachment) << c.name;
    EXPECT_EQ(object.meshGroup, c.meshGroup) << c.name;
    EXPECT_EQ(arena.used, c.used) << c.name;
  }
  // No arena: nothing reserved, the frame goes on.
  RecordingModel model;
  CActModelObjectBase object;
  model.object = &object;
  model.RequestFrameBlocks();
  // Without an arena the request is still cleared, so it does not carry over into the next frame.
  model.AllocateFrameBlocks(nullptr);
  EXPECT_EQ(object.GetRootMatrix(), nullptr);
  EXPECT_EQ(model.flags & kModelFrameBlocksWanted, 0u);
}

}  // namespace

namespace {

TEST_F(ModelCommonTest, ModelClassFollowsCategoryBoxSkeletonAndKind) {
  const ActorFixedBox box{};
  // Class 3 is the answer when a box, a category from 0 to 2 or a fitting kind is missing. With
  // all of them, 63 nodes give class 1. Fewer give 0 in category 0, as the rows with 62 and 10
  // nodes show, and 2 in category 1 with 40 nodes. The kinds beside 42, 43, 48, 49, 66 and 67 mark
  // where the fitting ranges end and begin.
  const struct {
    int32_t category;
    bool withBox;
    int32_t kind;
    uint32_t nodes;
    int32_t expected;
  } cases[] = {
      {0, true, 10, 63, 1},  {0, true, 23, 63, 3},  {2, true, 10, 63, 1},  {0, true, 10, 62, 0},
      {1, true, 14, 40, 2},  {1, true, 14, 63, 1},  {3, true, 10, 63, 3},  {-1, true, 10, 63, 3},
      {0, false, 10, 63, 3}, {0, true, 42, 10, 0},  {0, true, 43, 63, 3},  {0, true, 48, 63, 3},
      {0, true, 49, 63, 1},  {0, true, 66, 10, 0},  {0, true, 67, 63, 3},  {0, true, 106, 63, 3},
      {0, true, 24, 63, 3},  {0, true, 28, 63, 3},  {0, true, 29, 63, 3},  {0, true, -1, 63, 3},
  };
  for (const auto& c : cases) {
    model_->category = c.category;
    model_->modelData = c.withBox ? &box : nullptr;
    status_->kind = c.kind;
    // -1 is not among the expected classes, so a row in which the call wrote nothing would fail
    // instead of passing on an old value.
    model_->spareId = -1;
    model_->SelectModelClass(c.nodes);
    EXPECT_EQ(model_->GetSpareId(), c.expected) << c.category << " " << c.withBox << " " << c.kind << " " << c.nodes;
  }
  model_->status = nullptr;  // no status: no kind, so no character class
  model_->category = 0;
  model_->modelData = &box;
  model_->SelectModelClass(63);
  EXPECT_EQ(model_->GetSpareId(), 3);
}

// ---------------------------------------------------------------- drawing

TEST_F(ModelCommonTest, TheDrawClassFollowsCategoryLightShadeAndDistance) {
  constexpr uint32_t kRim = 0x800000;  // the Status flag that gives a person a rim light
  // The two object types let the table tell whether the draw object itself can take dirt, apart
  // from the limit on the body id.
  CActMainModelObject plain;
  CActDirtModelObject dirty;
  struct Case {
    const char* what;
    int32_t category;
    uint32_t flags;
    uint32_t statusFlags;
    int32_t index, body, far;
    CActModelObjectBase* object;
    int32_t drawClass;
  };
  // The rows fix which rule wins. For objects the special flag beats the shade and the shade beats
  // distance. For persons rim light with shade gives 6 even at index 1802, that index otherwise
  // gives 4 despite the shade, and shade beats dirt. Dirt in turn beats distance, but only up to
  // body id 99; at 100 the near class 4 comes out even with an object that can take dirt.
  const Case cases[] = {
      {"special object", 3, kModelSpecialObject | kModelShadePublished, 0, 0, -1, 1, nullptr, 0},
      {"object shaded", 3, kModelShadePublished, 0, 0, -1, 1, nullptr, 3},
      {"object far", 3, 0, 0, 0, -1, 1, nullptr, 1},
      {"object near", 4, 0, 0, 0, -1, 0, nullptr, 0},
      {"person with rim light and shade", 0, kModelShadePublished, kRim, 1802, 5, 1, &dirty, 6},
      {"actor index 1802", 0, kModelShadePublished, 0, 1802, 5, 1, &dirty, 4},
      {"person shaded", 0, kModelShadePublished, 0, 3, 5, 1, &dirty, 7},
      {"person taking dirt", 0, 0, 0, 3, 99, 1, &dirty, 8},
      {"person without dirt, far", 0, 0, 0, 3, 5, 1, &plain, 5},
      {"body id past 99, near", 0, 0, 0, 3, 100, 0, &dirty, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_->category = c.category;
    model_->flags = c.flags;
    model_->farFlag = c.far;
    model_->object = c.object;
    status_->index = c.index;
    status_->body = c.body;
    status_->flags.store(c.statusFlags);
    EXPECT_EQ(GetDrawClass(model_.get()), c.drawClass);
  }
  // A rim-lit object (a linked kind whose actor has a rim light) takes 2.
  LinkedTestActor linked;
  // The rim flag is put on the linked actor and not on the object's own status, which is cleared
  // below. Class 2 instead of the plain shaded 3 therefore proves that the link was followed.
  linked.GetStatus()->flags.store(kRim);
  status_->heldLink = &linked;
  status_->kind = 100;
  status_->flags.store(0);
  model_->category = 3;
  model_->flags = kModelShadePublished;
  EXPECT_EQ(GetDrawClass(model_.get()), 2);
}

TEST_F(ModelCommonTest, DrawingInAViewPreparesOnceAndEmitsWithTheViewsTint) {
  model_->category = 0;
  status_->index = 3;
  // An alpha of 0.01 counts as invisible: neither call emits anything, and not even the one-time
  // set-up runs.
  model_->viewTint[1].w = 0.01f;
  model_->DrawInView(1, nullptr);
  model_->DrawForView(1, nullptr);
  EXPECT_TRUE(model_->log.empty());

  // An alpha between invisible and 1 draws as translucent, while the full 1.0 set further down for
  // view 0 draws as opaque.
  model_->viewTint[1].w = 0.5f;
  model_->farFlag = 0;
  model_->DrawInView(1, nullptr);
  model_->DrawForView(1, nullptr);
  model_->category = 3;
  model_->viewTint[0].w = 1.0f;
  model_->DrawForView(0, nullptr);
  // The set-up comes once, ahead of the first draw, but the stencil tag is set again before each
  // draw. The drawing call uses pass 0 with option 1, the shadow call pass 1 with option 0, and a
  // shadow has its own class: 1 for the person and 0 for the object.
  const std::vector<std::string> expected = {
      "init",
      "stencil 2",
      "draw view 1 translucent pass 0 option 1 class 4",
      "stencil 2",
      "shadow view 1 translucent pass 1 option 0 class 1",
      "stencil 2",
      "shadow view 0 opaque pass 1 option 0 class 0",
  };
  EXPECT_EQ(model_->log, expected);
}

TEST_F(ModelCommonTest, AnEditActorStillLoadingCastsNoShadowUnderModeBit3) {
  GetGameModeState()->flagsA.store(0x8);
  model_->category = 0;
  status_->body = 3000;  // no loader holds it
  // The edit-data bit belongs to the second flag word, so it is shifted into the upper half of the
  // 64-bit value. The 0x80000000 added below sits in the lower word and makes that word negative.
  const uint64_t editBuilt = uint64_t{kStatusSecondEditData} << 32;
  status_->flags.store(editBuilt | 0x80000000u);
  model_->DrawForView(0, nullptr);
  // The blocked call leaves the log empty, so it stops before the set-up as well. The set-up then
  // happens on the first call that does cast.
  EXPECT_TRUE(model_->log.empty());
  // A non-negative flag word, or the mode bit clear, casts as usual.
  status_->flags.store(editBuilt);
  model_->DrawForView(0, nullptr);
  status_->flags.store(editBuilt | 0x80000000u);
  // This clears the shared mode flag for the third call and also leaves it at zero for tests that
  // run later in the process.
  GetGameModeState()->flagsA.store(0);
  model_->DrawForView(0, nullptr);
  // The two calls that cast log init, stencil, shadow, stencil, shadow, which makes five entries.
  EXPECT_EQ(model_->log.size(), 5u);  // init, then stencil and shadow twice
}

// Node k is turned by `turnFrom` on and stands at `at(k)`.
class BoxModel : public RecordingModel {
 public:
  // Every call rewrites the same matrix and returns its address, so a caller must finish with one
  // node before asking for the next. The highest node asked for is kept, so a test can see where a
  // loop over the nodes stopped.
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    highestNode = node > highestNode ? node : highestNode;
    matrix = CActModuleModelBase::kIdentity;
    if (node >= turnFrom) {
      // A quarter turn about y.
      matrix.m[0][0] = 0.0f;
      matrix.m[0][2] = -1.0f;
      matrix.m[2][0] = 1.0f;
      matrix.m[2][2] = 0.0f;
    }
    // When positions are given, there must be one for each node the module asks about, since the
    // index is not checked. Without them node k stands at (k, 1, 0).
    const hxgl::S_VECTOR4 p = positions.empty() ? hxgl::S_VECTOR4{static_cast<float>(node), 1.0f, 0.0f, 1.0f}
                                                : positions[static_cast<size_t>(node)];
    matrix.m[3][0] = p.x;
    matrix.m[3][1] = p.y;
    matrix.m[3][2] = p.z;
    return &matrix;
  }
  hxgl::S_MATRIX44 matrix;
  std::vector<hxgl::S_VECTOR4> positions;
  // 1000 is above the node counts used here, so no node is turned until a test lowers it.
  int32_t turnFrom = 1000;
  int32_t highestNode = -1;
};

// Row r of the box as four floats.
std::vector<float> BoxRow(const CActModuleModelBase& model, int32_t r) {
  // The getter is not const, so the cast is needed to accept a const model. The matrix is only
  // read.
  const hxgl::S_MATRIX44* box = const_cast<CActModuleModelBase&>(model).GetBoundingBox();
  return {box->m[r][0], box->m[r][1], box->m[r][2], box->m[r][3]};
}

// Node offsets are taken about the root and in each node's own axes; the
// lowest point is the ground, and the height grows twice.
TEST_F(ModelCommonTest, TheBoundingBoxOfASideActorComesFromItsNodes) {
  BoxModel model;
  CActMainModelObject object;
  RefreshingStatus status;
  model.status = &status;
  model.object = &object;
  model.category = 0;
  status.kind = 10;
  status.flags = 0x1;  // side 0
  model.nodeCount = 2;
  model.rootMatrix.m[3][0] = 1.0f;  // the root stands at x 1
  model.positions = {{2.0f, -2.0f, 3.0f, 1.0f}, {3.0f, 5.0f, 0.0f, 1.0f}};
  model.turnFrom = 1;
  model.UpdateBoundingBox(0);
  // Node 0: (1, -2, 3). Node 1: (2, 5, 0) turned back: (0, 5, 2).
  const float f = 1.75f;
  // x is the smaller of 1 and 0, and z the smaller of 3 and 2 times 1.75, so 3.5. The low y is 0
  // and not node 0's -2.
  EXPECT_EQ(BoxRow(model, 0), (std::vector<float>{0.0f, 0.0f, 2.0f * f, 1.0f}));
  // The height is multiplied by 1.75 twice, 5 * 1.75 * 1.75 = 15.3125, while x and z are
  // multiplied once, giving 1.75 and 5.25. The w of 1 is not scaled.
  EXPECT_EQ(BoxRow(model, 1), (std::vector<float>{1.0f * f, 5.0f * f * f, 3.0f * f, 1.0f}));

  // Under the game modes 0x80000 or 0x100000 the box is not grown.
  for (const uint32_t mode : {0x80000u, 0x100000u}) {
    GetGameModeState()->flagsA.store(mode);
    model.UpdateBoundingBox(0);
    EXPECT_EQ(BoxRow(model, 1), (std::vector<float>{1.0f, 5.0f, 3.0f, 1.0f})) << mode;
  }
  // The mode is cleared before the next part because that part expects the box to be grown again.
  GetGameModeState()->flagsA.store(0);

  // An event actor uses its nodes too; only the first 60 of them count.
  status.flags = 0;
  status.kind = 50;
  model.positions.clear();
  model.turnFrom = 1000;
  model.nodeCount = 70;
  model.UpdateBoundingBox(0);
  // Of the 70 nodes the last one asked for is 59, so 60 are used. It stands at x 59, which is 58
  // from the root at x 1, and the box ends at 58 * 1.75 = 101.5.
  EXPECT_EQ(model.highestNode, 59);
  EXPECT_EQ(BoxRow(model, 1)[0], (59.0f - 1.0f) * f);
  model.object = nullptr;
}

TEST_F(ModelCommonTest, OtherActorsScaleTheirFixedBox) {
  BoxModel model;
  CActMainModelObject object;
  RefreshingStatus status;
  LinkedTestActor linked;
  model.status = &status;
  model.object = &object;
  model.nodeCount = 2;
  // Only the second and third vectors reach the box, as its low and high rows. The nines in the
  // first would show up at once if the wrong one were read.
  const ActorFixedBox fixed{{9.0f, 9.0f, 9.0f, 9.0f}, {-1.0f, 2.0f, -3.0f, 0.5f}, {4.0f, 5.0f, 6.0f, 1.0f}};
  const float f = 1.75f;
  // Unlike the box built from nodes, the height is scaled just once, 5 * 1.75 = 8.75, and w passes
  // through unscaled.
  const std::vector<float> fixedMin{-1.0f * f, 2.0f * f, -3.0f * f, 0.5f};
  const std::vector<float> fixedMax{4.0f * f, 5.0f * f, 6.0f * f, 1.0f};
  const struct {
    const char* name;
    int32_t category;
    int32_t kind;
    uint32_t flags;
    bool withObject;
  } cases[] = {
      {"person of no side", 0, 10, 0x0, true},
      {"shot of a side actor", 3, 110, 0x1, true},
      {"side actor without a model object", 0, 10, 0x1, false},
      {"kind 121 event object", 3, 121, 0x0, true},
  };
  // The link stays set for all rows and points at an actor that is itself on a side and of an
  // event kind. The fixed box is still used, so neither trait is borrowed through the link.
  status.heldLink = &linked;
  linked.status.flags = 0x1;
  linked.status.kind = 50;
  for (const auto& c : cases) {
    model.category = c.category;
    status.kind = c.kind;
    status.flags = c.flags;
    model.object = c.withObject ? &object : nullptr;
    // Set again in every row, because the second half of each pass removes it to check the empty
    // box.
    model.modelData = &fixed;
    model.UpdateBoundingBox(1);
    EXPECT_EQ(BoxRow(model, 0), fixedMin) << c.name;
    EXPECT_EQ(BoxRow(model, 1), fixedMax) << c.name;
    // Without a fixed box the box is empty.
    model.modelData = nullptr;
    model.UpdateBoundingBox(1);
    EXPECT_EQ(BoxRow(model, 1), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f})) << c.name;
  }
  status.heldLink = nullptr;
  model.object = nullptr;
}

// Objects and the other categories take the head from node 0 raised by
// 30 (and the head offset), the angles from node 12; persons keep the
// neutral answers.
TEST_F(ModelCommonTest, TheHeadOfANonPersonIsItsFirstNodeRaised) {
  BoxModel model;
  // 13 positions cover nodes 0 to 12, the highest node read here. Node 0 gives the place and node
  // 12 the angles.
  model.positions.assign(13, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  model.positions[0] = {4.0f, 5.0f, 6.0f, 1.0f};
  model.turnFrom = 12;  // node 12 is a quarter turn about y
  for (const int32_t category : {3, 4, 5, -1}) {
    model.category = category;
    hxgl::S_VECTOR4 head{};
    model.GetHeadPosition(&head);
    EXPECT_EQ(head.x, 4.0f) << category;
    // Node 0 stands at y 5, and the raise of 30 makes 35. The head offset adds nothing here.
    EXPECT_EQ(head.y, 35.0f) << category;
    EXPECT_EQ(head.z, 6.0f) << category;
    hxgl::S_VECTOR4 angles{};
    model.GetHeadAngles(&angles);
    // A quarter turn about y should come back as pi / 2. The sign is left open.
    EXPECT_NEAR(std::fabs(angles.y), 1.5707964f, 1e-5f) << category;
  }
  model.category = 0;
  // Filled with nines first, so the neutral 0 and 1 below must have been written by the call and
  // cannot be left from before.
  hxgl::S_VECTOR4 head{9.0f, 9.0f, 9.0f, 9.0f};
  model.GetHeadPosition(&head);
  EXPECT_EQ(head.y, 0.0f);
  EXPECT_EQ(head.w, 1.0f);
}

}  // namespace

namespace {

// A motion module that logs its skeleton steps and adds `ops` bone
// operations per model.
class SkeletonStepMotion : public CActModuleMotionBase {
 public:
  void EnqueueMotion(SkeletonCommandContext*, ActorSkeleton*) override { log->push_back("motion"); }
  void EnqueueSecondMotion(SkeletonCommandContext*, ActorSkeleton*) override { log->push_back("second motion"); }
  void CollectBoneOperations(ActorBoneOpList* list) override {
    log->push_back("collect");
    // Adds as many operations as the test asks for, so it can see how the module rounds the count
    // and whether it queues an entry for them.
    for (uint32_t i = 0; i < ops; ++i) AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 1, 2);
  }
  void AddMotionBoneOps(ActorBoneOpList*) override { log->push_back("add"); }
  const ActorMotionData* GetMotion() override {
    log->push_back("current motion");
    return current;
  }
  // Borrowed, not owned. It points at the model's log, so the steps of both modules land in one
  // sequence, and it must be set before a hook runs.
  std::vector<std::string>* log = nullptr;
  const ActorMotionData* current = nullptr;
  uint32_t ops = 0;
};

// Logs how many entries the list holds when the skeleton apply is asked.
class SkeletonStepModel : public RecordingModel {
 public:
  void QueueApplySkeleton(ActorSkeletonContext* context) override {
    // The count is logged before the base version adds its own entry, so it shows what was queued
    // ahead of the apply. The base call keeps the real work going.
    log.push_back("apply after " + std::to_string(context->commandCount));
    CActModuleModelCommon::QueueApplySkeleton(context);
  }
};

class ModelSkeletonOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.buffer = buffer_;
    // The context writes its entries into the fixture's buffer and does not own it. List 2 is the
    // default list, and the model is put on list 1 so that the switch back can be seen.
    context_.capacity = sizeof(buffer_);
    context_.currentList = 2;
    model_.flags = kModelLoaded;
    model_.object = &object_;
    model_.motion = &motion_;
    model_.SetCommandListIndex(1, false);
    motion_.log = &model_.log;
    boneOps_ = std::make_unique<ActorBoneOpList>();
  }
  alignas(16) uint8_t buffer_[4096] = {};
  ActorSkeletonContext context_;
  CActModelObjectBase object_;
  SkeletonStepMotion motion_;
  SkeletonStepModel model_;
  std::unique_ptr<ActorBoneOpList> boneOps_;
};

TEST_F(ModelSkeletonOpsTest, DefaultMotionThenMotionStepsBoneOpsApplyAndFlush) {
  motion_.ops = 1;
  model_.EnqueueSkeletonOps(&context_, boneOps_.get());
  // Default motion and the new bone operation precede the apply.
  EXPECT_EQ(model_.log,
            (std::vector<std::string>{"motion", "second motion", "add", "collect", "apply after 2"}));
  EXPECT_EQ(context_.commandCount, 0u) << "flushed";
  EXPECT_EQ(context_.used, 0u);
  EXPECT_EQ(context_.currentList, 2) << "back to the default list";
  EXPECT_EQ(context_.modelSet, 0);
  // One operation was added, but the count goes to 2 so that the next model starts on an even
  // entry. The handed count follows, which marks both entries as dealt with.
  EXPECT_EQ(boneOps_->count, 2u) << "rounded up to even";
  EXPECT_EQ(boneOps_->handed, 2u);

  // The next model starts on an even entry and, adding none, queues none.
  model_.log.clear();
  // With no new operation, no bone entry is queued: the apply comes after the default motion alone
  // and the count stays at 2.
  motion_.ops = 0;
  model_.EnqueueSkeletonOps(&context_, boneOps_.get());
  EXPECT_EQ(model_.log.back(), "apply after 1");
  EXPECT_EQ(boneOps_->count, 2u);
  model_.log.clear();
  motion_.ops = 1;
  model_.EnqueueSkeletonOps(&context_, boneOps_.get());
  EXPECT_EQ(model_.log.back(), "apply after 2");
  // Starting from 2, one more operation makes 3, and rounding up to even makes 4.
  EXPECT_EQ(boneOps_->count, 4u);
  EXPECT_EQ(boneOps_->handed, 4u);
}

TEST_F(ModelSkeletonOpsTest, AFullBoneBufferGathersNothingMore) {
  // With the buffer already full, the motion steps still run, but "add" and "collect" are skipped
  // and no bone entry is queued, so the apply follows a single entry.
  boneOps_->count = boneOps_->handed = kBoneOpCapacity;
  motion_.ops = 1;
  model_.EnqueueSkeletonOps(&context_, boneOps_.get());
  EXPECT_EQ(model_.log, (std::vector<std::string>{"motion", "second motion", "apply after 1"}));
  EXPECT_EQ(boneOps_->count, kBoneOpCapacity);
}

TEST_F(ModelSkeletonOpsTest, DirectOrUnreadyModelsAppendNothing) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool object;
    bool motion;
    std::vector<std::string> log;
  };
  // A model posed directly looks at its current motion and records
  // nothing; an unloaded one (no data) poses nothing either.
  const Case cases[] = {
      {"posed directly", kModelLoaded | kModelSpecialObject, true, true, {"current motion"}},
      {"posed directly without a motion module", kModelLoaded | kModelSpecialObject, true, false, {}},
      {"not loaded", 0, true, true, {}},
      {"no draw object", kModelLoaded, false, true, {}},
      {"no motion module", kModelLoaded, true, false, {}},
  };
  // Zero-initialised motion data counts as not loaded, so the direct path asks for the motion,
  // finds nothing to pose and stops there.
  const ActorMotionData unloaded{};
  motion_.current = &unloaded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_.log.clear();
    model_.flags = c.flags;
    model_.object = c.object ? &object_ : nullptr;
    model_.motion = c.motion ? &motion_ : nullptr;
    model_.EnqueueSkeletonOps(&context_, boneOps_.get());
    EXPECT_EQ(model_.log, c.log);
    EXPECT_EQ(context_.commandCount, 0u);
    // The early exits must leave the context on its default list too, or the next model would
    // start on the wrong one.
    EXPECT_EQ(context_.currentList, 2);
    EXPECT_EQ(boneOps_->count, 0u);
  }
  // A null context has to be accepted. Returning from the call is the whole check.
  model_.EnqueueSkeletonOps(nullptr, boneOps_.get());
}

}  // namespace

namespace {

// The entries a context holds, by their kinds, in order.
std::vector<std::string> RecordedKinds(const ActorSkeletonContext& context) {
  std::vector<std::string> kinds;
  const uint8_t* at = context.buffer;
  for (uint32_t i = 0; i < context.commandCount; ++i) {
    const auto* op = reinterpret_cast<const CActMocOpBase*>(at);
    // The combined kind is tested before the single ones, so it cannot be counted as one of them,
    // however the classes derive from each other.
    if (dynamic_cast<const CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette*>(op) != nullptr) {
      kinds.push_back("cloth+palette");
    } else if (dynamic_cast<const CActMocOpEnqEnqSimulateCloth*>(op) != nullptr) {
      kinds.push_back("cloth");
    } else if (dynamic_cast<const CActMocOpEnqCalcDrawMatrixPalette*>(op) != nullptr) {
      kinds.push_back("palette");
    } else if (dynamic_cast<const CActMocOpEnqCalcDrawBlendingPalette*>(op) != nullptr) {
      kinds.push_back("blending");
    } else {
      kinds.push_back("other");
    }
    // Entries differ in size, so each one tells how far away the next is. The walk has to happen
    // before a flush, while the entries are still in the buffer.
    at += op->Stride();
  }
  return kinds;
}

TEST(ModelClothAndPaletteOps, ClothPaletteAndBlendingFollowTheObject) {
  // Cloth with a palette becomes one combined entry, not two. The blending entry comes after the
  // palette entry because the attachment flag adds it on top.
  struct Case {
    const char* what;
    bool cloth;
    bool palette;
    bool attachment;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {"cloth with a palette", true, true, false, {"cloth+palette"}},
      {"cloth alone", true, false, false, {"cloth"}},
      {"palette alone", false, true, false, {"palette"}},
      {"nothing to do", false, false, false, {}},
      {"blend attachment", false, true, true, {"palette", "blending"}},
  };
  alignas(16) uint8_t buffer[1024] = {};
  float palette[16] = {};
  hxgl::ClothSet clothSet{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingModel model;
    CActModelObjectBase object;
    object.cloth = c.cloth ? &clothSet : nullptr;
    if (c.palette) object.SetPaletteBuffer(std::span<float>(palette));
    if (c.attachment) model.flags |= kModelAttachmentBlock;
    ActorSkeletonContext context;
    context.buffer = buffer;
    context.capacity = sizeof(buffer);
    // The qualified name skips the logging override of RecordingModel and runs the common
    // implementation.
    model.CActModuleModelCommon::EnqueueClothAndPaletteOps(&object, &context);
    EXPECT_EQ(RecordedKinds(context), c.kinds);
    if (c.cloth) {
      const auto* op = reinterpret_cast<const CActMocOpBase*>(buffer);
      // The type to cast to depends on the row, because cloth with a palette is recorded as a
      // different class. The cloth entry is the first in the buffer in either case.
      const float step = c.palette ? static_cast<const CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette*>(op)->timeStep
                                   : static_cast<const CActMocOpEnqEnqSimulateCloth*>(op)->timeStep;
      EXPECT_NEAR(step, 1.0f / 60.0f, 1e-7f) << "a full weight steps one frame";
    }
    // The next row uses the same buffer with a new context, so this one is emptied while its
    // object and model still exist.
    FlushSkeletonCommands(&context);
  }
  RecordingModel model;
  ActorSkeletonContext context;
  // Without an object there is no cloth and no palette to work on, so nothing may be recorded.
  model.CActModuleModelCommon::EnqueueClothAndPaletteOps(nullptr, &context);
  EXPECT_EQ(context.commandCount, 0u);
}

}  // namespace

/*
 * Sorts fake actor models into the draw lists of two views and checks where they land, which
 * shadow casters they submit and what the drawing passes do with the result. A frame starts with
 * BeginActorDrawFrame, then DrawActorsForView fills a view's lists, SubmitActorViewDrawLists hands
 * them to the render queue, and the wrapped passes draw the block the drawing side holds. The
 * calls that leave the actor code are replaced by lambdas without captures, which report through
 * file-level state that the fixtures reset for each test. Much of the state is indexed by a block
 * number from 0 to 2, so several tests check that only the right block was touched.
 */
#include "game/actor/core/actor_draw_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_prim_draw.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shader_entries.h"
#include "engine/gfx/shader.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/frame/shadow_caster_list.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/game/actor/core/frame_fixture.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/draw_model_fake.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// What the faked world saw and answers.
struct DrawWorld {
  uint32_t frameCounter = 4;  // frame 1
  int32_t viewTarget = -1;
  ShadowSubmissionBlock* submission = nullptr;
  int32_t copies = 0;
  int32_t attaches = 0;
  int32_t detaches = 0;
  // The value -2 stands for "no attach happened" and cannot be mistaken for one of the pass words
  // 0 to 4 that the tests expect.
  int32_t passSeenAtAttach = -2;
  const void* cameraAtAttach = nullptr;
  int32_t viewAtAttach = -1;
  bool lightsAtAttach = false;
  // Lets the attach fake read the pass word at the very moment of the call; by the time the pass
  // returns it has been put back.
  ActorDrawSet* set = nullptr;
};
DrawWorld g_drawWorld;

// Each test gets its own draw set with a command buffer from the test allocator, and services that
// count calls and record arguments instead of drawing.
class ActorDrawListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawWorld = DrawWorld{};
    set_ = std::make_unique<ActorDrawSet>();
    g_drawWorld.set = set_.get();
    CreateActorCommandBuffer(set_.get(), &allocator_);
    services_->renderFrameCounter = [] { return g_drawWorld.frameCounter; };
    services_->hasViewModule = [](int32_t) { return true; };
    services_->viewTargetId = [](int32_t) { return g_drawWorld.viewTarget; };
    services_->shadowSubmissionBlock = [] { return g_drawWorld.submission; };
    services_->copyPictureToDeferredTarget = [](hxgl::CDX9GraphicsDevice*) {
      ++g_drawWorld.copies;
      return 2.0f;
    };
    services_->attachViewScene = [](hxgl::CDX9GraphicsDevice*, const void* camera, int32_t view, bool lights,
                                    uint32_t) {
      ++g_drawWorld.attaches;
      g_drawWorld.passSeenAtAttach = g_drawWorld.set->lists.drawPass.load();
      g_drawWorld.cameraAtAttach = camera;
      g_drawWorld.viewAtAttach = view;
      g_drawWorld.lightsAtAttach = lights;
      return true;
    };
    services_->detachViewScene = [] { ++g_drawWorld.detaches; };
    // The view switches are process-wide, so TearDown turns them off again; left on, they would
    // change what later tests see.
    GetActorSystemGlobals().viewActive[0] = 1;
    GetActorSystemGlobals().viewActive[1] = 1;
  }
  void TearDown() override {
    ReleaseActorViewBuffers(set_.get());
    GetActorSystemGlobals().viewActive[0] = 0;
    GetActorSystemGlobals().viewActive[1] = 0;
  }
  // The list k the model went to in view v, -1 for none.
  int32_t ListOf(FakeDrawModel* model, int32_t view) {
    // A model that is not drawn leaves lastList untouched, so the answer from the previous view
    // has to be erased first or it would be reported again.
    model->lastList = nullptr;
    // Drawable arrays carry no length; the null entry ends them.
    CActModuleModelBase* drawables[2] = {model, nullptr};
    DrawActorsForView(set_.get(), drawables, view);
    for (int32_t k = 0; k < kActorListsPerView; ++k) {
      if (model->lastList == set_->lists.List(view, k)) return k;
    }
    return -1;
  }

  // Declared before the set, so it is destroyed after it and the command buffer's allocator
  // outlives its user.
  TestAllocator allocator_;
  std::unique_ptr<ActorDrawSet> set_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

struct ListCase {
  // The name becomes the suffix of the generated test's name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  int32_t drawKind;
  bool rim;                // slot 97
  bool translucent[2];     // slot 26 per view
  bool still;              // actor 1,802
  // 0x10 and 0x20 hide a model only together: 0x10 alone still draws it in both views. 0x40 and
  // 0x10000 remove it everywhere, while 0x20000000 removes it from view 0 only and 0x40000000 from
  // view 1 only.
  uint32_t flags;
  bool ready;
  int32_t expected[2];     // list per view, -1 none
};

// Translucency beats the kind: kind 3 goes to list 1, and kind 6, otherwise not drawn, appears
// there in the view where it is translucent. The still actor ignores the kind altogether and takes
// list 5, or list 6 where it is translucent, so one model can use different lists in the two
// views.
const ListCase kListCases[] = {
    {"kind0", 0, false, {false, false}, false, 0, true, {0, 0}},
    {"kind1Rim", 1, true, {false, false}, false, 0, true, {2, 2}},
    {"kind2", 2, false, {false, false}, false, 0, true, {3, 3}},
    {"kind5Rim", 5, true, {false, false}, false, 0, true, {4, 4}},
    {"kind6NotDrawn", 6, false, {false, false}, false, 0, true, {-1, -1}},
    {"kind6TranslucentInView1", 6, true, {false, true}, false, 0, true, {-1, 1}},
    {"translucentAnyKind", 3, true, {true, true}, false, 0, true, {1, 1}},
    {"stillActor", 6, true, {false, false}, true, 0, true, {5, 5}},
    {"stillActorTranslucentInView0", 0, false, {true, false}, true, 0, true, {6, 5}},
    {"culledInView0Only", 0, false, {false, false}, false, 0x10, true, {0, 0}},
    {"culledInBothViews", 0, false, {false, false}, false, 0x30, true, {-1, -1}},
    {"neverDrawn", 0, false, {false, false}, false, 0x40, true, {-1, -1}},
    {"hidden", 0, false, {false, false}, false, 0x10000, true, {-1, -1}},
    {"tooCloseView0", 0, false, {false, false}, false, 0x20000000, true, {-1, 0}},
    {"tooCloseView1", 2, false, {false, false}, false, 0x40000000, true, {3, -1}},
    {"notReady", 0, false, {false, false}, false, 0, false, {-1, -1}},
};

class ActorDrawListTable : public ActorDrawListsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ActorDrawListTable, EachModelGoesToItsListPerView) {
  const ListCase& c = GetParam();
  FakeDrawModel model;
  model.category = c.drawKind;
  model.rim = c.rim;
  model.translucent[0] = c.translucent[0];
  model.translucent[1] = c.translucent[1];
  model.ownStatus.index = c.still ? kStillActorIndex : 10;
  model.ready = c.ready;
  model.SetFlags(c.flags);
  // The same model goes through both views in turn, so nothing that view 0 leaves behind may
  // change the choice in view 1.
  for (int32_t view = 0; view < kActorDrawViews; ++view) {
    EXPECT_EQ(ListOf(&model, view), c.expected[view]) << "view " << view;
    if (c.expected[view] >= 0) {
      // The list was sorted with the model's mesh in it.
      EXPECT_EQ(set_->lists.List(view, c.expected[view])->opaqueTotal, 1u);
      EXPECT_FALSE(set_->lists.List(view, c.expected[view])->IsOpen());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ActorDrawListTable, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Being drawn in one view is enough for the colour call, and being drawn in two does not repeat
// it. With the frame counter at 4 the block is 4 mod 3 = 1, so the counter in block 1 is cleared
// and the 7 in block 0 stays.
TEST_F(ActorDrawListsTest, FramePreparationCallsColoursOnceForModelsDrawnSomewhere) {
  FakeDrawModel shown, tooCloseToOne, culledInBoth;
  tooCloseToOne.SetFlags(0x20000000);
  culledInBoth.SetFlags(0x30);
  set_->lists.counters[1][3] = 9;
  set_->lists.counters[0][3] = 7;
  CActModuleModelBase* drawables[4] = {&shown, &tooCloseToOne, &culledInBoth, nullptr};
  BeginActorDrawFrame(set_.get(), drawables);
  EXPECT_EQ(shown.colourCalls, 1);
  EXPECT_EQ(tooCloseToOne.colourCalls, 1);
  EXPECT_EQ(culledInBoth.colourCalls, 0);
  EXPECT_EQ(set_->lists.counters[1][3], 0u);  // frame 4 mod 3
  EXPECT_EQ(set_->lists.counters[0][3], 7u);
}

// A frame's preparation drops every drawable's rows of the block being
// built (even one drawn nowhere) and opens that block's tables empty.
TEST_F(ActorDrawListsTest, FramePreparationDropsLastRoundsRowsAndEmptiesTheTables) {
  CActDirtModelObject shownObject, hiddenObject;
  FakeDrawModel shown, hidden, without;
  hidden.SetFlags(0x30);
  shown.drawObject = &shownObject;
  hidden.drawObject = &hiddenObject;
  for (CActDirtModelObject* object : {&shownObject, &hiddenObject}) {
    // The setters write the rows of the block being built, the same one the checks below read
    // through RenderFrameBeingBuilt.
    object->SetRimSlot(3);
    object->SetColourIndex(600);
    object->SetDirtSlot(2);
  }
  // Five rows are taken in advance, so the index 0 returned at the end can only come from a table
  // that was emptied; otherwise the next row would be 5.
  for (int32_t i = 0; i < 5; ++i) AddDirtParams(set_.get(), {1, 1, 1, 1});
  // The third model is given no draw object, so the preparation must also get past a drawable that
  // has no rows to drop.
  CActModuleModelBase* drawables[4] = {&shown, &hidden, &without, nullptr};
  BeginActorDrawFrame(set_.get(), drawables);
  const uint32_t f = RenderFrameBeingBuilt();
  for (CActDirtModelObject* object : {&shownObject, &hiddenObject}) {
    EXPECT_EQ(object->rimSlot[f], kNoActorParamRow);
    EXPECT_EQ(object->colourIndex[f], kNoColourIndex);
    EXPECT_EQ(object->dirtSlot[f], kNoActorParamRow);
  }
  EXPECT_EQ(AddDirtParams(set_.get(), {2, 2, 2, 2}), 0);
}

// Word 0 of the buffer stays occupied, so an idle buffer has one word in use. A view reserves
// three words behind it, takes its nodes after those and rewinds to 1 at the end; a view that
// failed to rewind would leave less room for each one after it.
TEST_F(ActorDrawListsTest, TheReservedCommandAndTheNodesAreGivenBack) {
  DrawScratchStack& commands = set_->lists.commands;
  ASSERT_EQ(commands.capacity, kActorCommandWords);
  ASSERT_EQ(commands.used, 1u);
  EXPECT_EQ(commands.base[0], 0u);
  FakeDrawModel a, b;
  CActModuleModelBase* drawables[3] = {&a, &b, nullptr};
  DrawActorsForView(set_.get(), drawables, 0);
  EXPECT_EQ(commands.used, 1u);
  EXPECT_EQ(commands.base[2], 3u);  // the reserved command's link word
  EXPECT_EQ(set_->lists.List(0, 0)->opaqueTotal, 2u);
  EXPECT_EQ(set_->lists.viewDrawn[0][1], 1);

  // A reservation that fills the buffer exactly writes nothing past it.
  uint32_t small[4] = {0, 0, 0, 0};
  // The whole stack record is saved because its base is about to point at a local array. It must
  // be put back before TearDown, which releases the buffer through this record.
  DrawScratchStack saved = commands;
  commands.base = small;
  commands.used = 1;
  // One occupied word plus the three reserved make exactly 4, so the reservation succeeds and its
  // link word is still written, but no word remains for a node.
  commands.capacity = 4;
  DrawActorsForView(set_.get(), drawables, 1);
  EXPECT_EQ(commands.used, 1u);
  EXPECT_EQ(small[2], 3u);
  // No room for a node: nothing drawn.
  EXPECT_EQ(set_->lists.List(1, 0)->opaqueTotal, 0u);
  commands = saved;

  // Without a buffer nothing is reserved and nothing rewound.
  commands.capacity = 0;
  DrawActorsForView(set_.get(), drawables, 0);
  EXPECT_EQ(commands.used, 1u);
  commands = saved;
}

// A refresh clears the view's marker if it is set and frees the slot if it was already clear. Slot
// 0 starts unmarked and goes at once; slot 1 starts with marker 1, survives the first refresh with
// marker 0 and goes at the second. The drawable list is empty, so no model marks a slot again in
// between.
TEST_F(ActorDrawListsTest, AnUnmarkedAttachmentSlotIsFreedByTheSecondRefresh) {
  ActorAttachmentSlot* slots = set_->lists.attachments;
  slots[0] = ActorAttachmentSlot{5, {0, 0}, 7};
  slots[1] = ActorAttachmentSlot{6, {1, 0}, 8};
  slots[2] = ActorAttachmentSlot{1803, {0, 0}, 9};  // no actor index: left alone
  CActModuleModelBase* none[1] = {nullptr};
  DrawActorsForView(set_.get(), none, 0);
  EXPECT_EQ(slots[0].actorIndex, -1);
  EXPECT_EQ(slots[0].value, 0);
  EXPECT_EQ(slots[1].actorIndex, 6);
  EXPECT_EQ(slots[1].marker[0], 0);
  EXPECT_EQ(slots[2].actorIndex, 1803);
  // An inactive view refreshes nothing.
  GetActorSystemGlobals().viewActive[1] = 0;
  // Slot 1 has no marker for view 1 either, so a refresh of this view would have freed it; that it
  // survives shows the inactive view was skipped.
  DrawActorsForView(set_.get(), none, 1);
  EXPECT_EQ(slots[1].actorIndex, 6);
  DrawActorsForView(set_.get(), none, 0);
  EXPECT_EQ(slots[1].actorIndex, -1);
  EXPECT_EQ(slots[1].value, 0);
}

// The scene's caster list is shared by the process, so it is emptied before and after each test,
// while the submission block is a new one each time.
class ActorShadowCasterTest : public ActorDrawListsTest {
 protected:
  void SetUp() override {
    ActorDrawListsTest::SetUp();
    submission_ = std::make_unique<ShadowSubmissionBlock>();
    g_drawWorld.submission = submission_.get();
    GetSceneShadowCasterList().Clear();
  }
  void TearDown() override {
    GetSceneShadowCasterList().Clear();
    ActorDrawListsTest::TearDown();
  }
  std::unique_ptr<ShadowSubmissionBlock> submission_;
  int objects_[16] = {};
  // These pointers only serve as distinct identities to store and compare. No model object lives
  // behind them, so they must not be dereferenced.
  CActModelObjectBase* Object(int i) { return reinterpret_cast<CActModelObjectBase*>(&objects_[i]); }
};

// Each model but the first differs in what should decide its case: distance 2500 drops a caster
// unless its event flag is set, while category 4 or a cleared castsShadow for the view drops it at
// any distance. Two of the five remain, in the order of the drawables.
TEST_F(ActorShadowCasterTest, CastersPassTheTestsAndAViewTargetOf2TakesNone) {
  FakeDrawModel near, far, farEvent, kind4, notCasting;
  near.shadowObject = Object(0);
  near.side = true;
  // The translation cell works as a label: 1 for the near model and 3 for the far event one, so a
  // matrix stored with the wrong caster would be noticed.
  near.box.m[3][0] = 1.0f;
  farEvent.box.m[3][0] = 3.0f;
  far.shadowObject = Object(1);
  far.distance = 2500.0f;
  farEvent.shadowObject = Object(2);
  farEvent.distance = 2500.0f;
  farEvent.event = true;
  kind4.shadowObject = Object(3);
  kind4.category = 4;
  notCasting.shadowObject = Object(4);
  notCasting.castsShadow[0] = false;
  CActModuleModelBase* drawables[6] = {&near, &far, &farEvent, &kind4, &notCasting, nullptr};

  g_drawWorld.viewTarget = 2;
  SubmitActorShadowCasters(drawables, 0);
  EXPECT_EQ(submission_->count, 0u);
  EXPECT_EQ(GetSceneShadowCasterList().count, 0u);

  g_drawWorld.viewTarget = -1;
  SubmitActorShadowCasters(drawables, 0);
  ASSERT_EQ(submission_->count, 2u);
  EXPECT_EQ(submission_->entries[0].caster, Object(0));
  EXPECT_EQ(submission_->entries[0].record->classByte, kShadowClassActor);
  EXPECT_EQ(submission_->entries[1].caster, Object(2));
  EXPECT_EQ(submission_->entries[1].record->classByte, kShadowClassActor);
  // Each caster goes in with its own model's shadow matrix.
  EXPECT_EQ(submission_->matrices[0].m[3][0], 1.0f);
  EXPECT_EQ(submission_->matrices[1].m[3][0], 3.0f);
  EXPECT_EQ(GetSceneShadowCasterList().count, 2u);

  // Without a submission block nothing is submitted.
  g_drawWorld.submission = nullptr;
  SubmitActorShadowCasters(drawables, 0);
  EXPECT_EQ(GetSceneShadowCasterList().count, 2u);
}

TEST_F(ActorShadowCasterTest, TheCasterPast512TakesTheOverflowRecord) {
  ShadowCasterList& casters = GetSceneShadowCasterList();
  // Only one regular record is left. The model's first part takes record 511, its part in slot 3
  // takes the overflow record, and the count ends at 511 + 2 = 513; the empty part slots between
  // them use nothing.
  casters.count = 511;
  FakeDrawModel parts, later;
  parts.usesParts = true;
  parts.partSlots[0] = Object(5);
  parts.partSlots[3] = Object(6);
  later.shadowObject = Object(7);
  CActModuleModelBase* drawables[3] = {&parts, &later, nullptr};
  SubmitActorShadowCasters(drawables, 1);
  ASSERT_EQ(submission_->count, 2u);
  EXPECT_EQ(submission_->entries[0].record, &casters.records[511]);
  EXPECT_EQ(submission_->entries[1].record, &casters.overflow);
  EXPECT_EQ(submission_->entries[1].caster, Object(6));
  // This model sets neither side nor event and gets the common class, whereas the casters of the
  // test above had one of the two set and got the actor class.
  EXPECT_EQ(casters.overflow.classByte, kShadowClassCommon);
  // The list is full: the later model adds nothing.
  EXPECT_EQ(casters.count, 513u);
}

// The 512 records are a per-frame limit: a new frame's submission starts
// empty, so a long battle keeps casting shadows.
TEST_F(ActorShadowCasterTest, EachFrameOpensAnEmptySubmission) {
  FakeDrawModel model;
  model.shadowObject = Object(8);
  model.box.m[3][0] = 8.0f;
  CActModuleModelBase* drawables[2] = {&model, nullptr};
  ShadowCasterList& casters = GetSceneShadowCasterList();
  // Both counts are left as a crowded frame would leave them. The first submission must change
  // nothing, and only the frame's preparation sets both back to 0, after which the same model gets
  // record 0.
  casters.count = kShadowCasterRecords;
  submission_->count = 700;
  SubmitActorShadowCasters(drawables, 0);
  EXPECT_EQ(submission_->count, 700u);

  BeginActorDrawFrame(set_.get(), drawables);
  EXPECT_EQ(casters.count, 0u);
  EXPECT_EQ(submission_->count, 0u);
  SubmitActorShadowCasters(drawables, 0);
  ASSERT_EQ(submission_->count, 1u);
  EXPECT_EQ(submission_->entries[0].caster, Object(8));
  EXPECT_EQ(submission_->entries[0].record, &casters.records[0]);
  EXPECT_EQ(submission_->matrices[0].m[3][0], 8.0f);
  EXPECT_EQ(casters.count, 1u);
}

// The passes read the render queue's lists of the block the drawing side
// holds; the queue's frame memory comes from the program heap.
class ActorDeferredPassTest : public ActorDrawListsTest {
 protected:
  void SetUp() override {
    ActorDrawListsTest::SetUp();
    // The queue's buffers come from the program heap that world_ provides. Being a member, world_
    // exists before SetUp and after TearDown, so the buffers can be allocated and freed within its
    // lifetime.
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->AllocBuffers();
  }
  void TearDown() override {
    // The buffers are freed while the queue still exists; destroying it first would leave queue_
    // dangling for this call.
    queue_->FreeBuffers();
    DestroyRenderQueue();
    ActorDrawListsTest::TearDown();
  }
  // Steps one frame: lists filled from `drawables`, submitted into the
  // block being written and published.
  void StepFrame(CActModuleModelBase* const* drawables) {
    // The lists have to be submitted between the begin and the end, since the end publishes the
    // block to the drawing side. A failed assertion here only leaves this helper, and the calling
    // test goes on.
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    BeginActorDrawFrame(set_.get(), drawables);
    DrawActorsForView(set_.get(), drawables, 0);
    SubmitActorViewDrawLists(0, set_.get());
    queue_->EndFrameBuffer();
  }

  render_frame_test::ProgramHeapWorld world_;
  RenderQueue* queue_ = nullptr;
};

// What the installed draw runs were handed.
struct RunLog {
  int32_t calls = 0;
  uint32_t entries = 0;
  // The address of the entries, not just their number, shows from which block a run was fed.
  const PrimSetEntry* first = nullptr;
};
RunLog g_runLog;

TEST_F(ActorDeferredPassTest, EmptyRimListsCopyNothingAndAFilledOneCopiesOnce) {
  // Nothing has been put into the rim lists yet, so the pass must leave before the picture copy
  // and the attach, with the view parameters still zero.
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 0);
  EXPECT_EQ(g_drawWorld.attaches, 0);
  EXPECT_EQ(set_->viewParam.x, 0.0f);
  EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);

  // An entry in list 4 of a block the drawing side does not hold still
  // draws nothing.
  const uint32_t held = queue_->GetReadIndex();
  PrimSetEntry entry{};
  SDisplayList* list4 = queue_->GetDisplayList(1, kActorListQueueSlots[4]);
  // There are three blocks, so (held + 1) % 3 is always a block other than the held one.
  list4->opaqueEntries[(held + 1) % 3] = &entry;
  list4->opaqueCount[(held + 1) % 3] = 1;
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 0);

  list4->opaqueEntries[held] = &entry;
  list4->opaqueCount[held] = 1;
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 1);
  EXPECT_EQ(g_drawWorld.attaches, 1);
  EXPECT_EQ(g_drawWorld.detaches, 1);
  EXPECT_EQ(g_drawWorld.passSeenAtAttach, 4);
  // The values the rim entries' refresh uploads as "ParamVs".
  EXPECT_EQ(set_->viewParam.x, 0.5f);
  EXPECT_EQ(set_->viewParam.y, 1.0f);
  EXPECT_EQ(set_->viewParam.z, 1.0f);
  EXPECT_EQ(set_->viewParam.w, 3.0f);
  EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);
}

// A shader that counts the slots the grouped runs call.
class PassCountShader final : public hxgl::CShader {
 public:
  // Does nothing because the shader lives on the test's stack and must not be freed through a
  // release.
  void Destroy() override {}
  bool ApplyRenderStates() override {
    ++applies;
    return true;
  }
  // Announces two passes, so one group has to call BeginPass twice, however many entries it has.
  uint32_t Begin() override { return 2; }
  bool BeginPass(int32_t) override {
    ++passes;
    return true;
  }
  void End() override { ++ends; }
  int32_t applies = 0;
  int32_t passes = 0;
  int32_t ends = 0;
};

// With the production runs installed, a pass draws its list group by group
// through the scene's shader of each entry's slot.
TEST_F(ActorDeferredPassTest, ThePassesDrawThroughTheInstalledGroupedRuns) {
  services_->actorDrawRuns = &InstallActorDrawRuns;
  hxgl::CScene* scene = hxgl::CScene::Create(nullptr, nullptr);
  ASSERT_NE(scene, nullptr);
  ShaderSlotTable& table = GetShaderSlotTable();
  // The slot table is shared by the process; its scene is put back at the end so that it does not
  // keep a pointer to the released one.
  hxgl::CScene* previousScene = table.scene;
  table.scene = scene;
  PassCountShader shader;
  scene->nodeObjects[3] = &shader;  // no reference: the test's shader

  PrimMesh mesh;
  PrimDrawRecord record;
  // Both entries use this one record, and its base 3 leads to slot 3 of the scene, where the
  // counting shader was placed. Sharing the record puts them into a single group.
  record.shaderBase = 3;
  const PrimSetEntry entries[2] = {{&mesh, &record}, {&mesh, &record}};
  const uint32_t held = queue_->GetReadIndex();
  SDisplayList* list = queue_->GetDisplayList(0, kActorListQueueSlots[1]);
  list->opaqueEntries[held] = entries;
  list->opaqueCount[held] = 2;
  DrawActorViewMainListWrapped(set_.get(), 0, nullptr);
  // One begin for the group, both passes over it, one end.
  EXPECT_EQ(shader.applies, 1);
  EXPECT_EQ(shader.passes, 2);
  EXPECT_EQ(shader.ends, 1);
  EXPECT_EQ(scene->currentShader, &shader);

  // The queue holds a pointer to the local entries array, so the block is cleared before the array
  // goes out of scope.
  list->ClearBlock(held);
  // The slot owns no reference to the shader. It is emptied before the scene is released, so that
  // the scene cannot release an object on the stack.
  scene->nodeObjects[3] = nullptr;
  scene->currentShader = nullptr;
  table.scene = previousScene;
  scene->Release();
}

// The stepping side writes only the block being written; the passes draw
// the block the drawing side acquired, which the next frame's submission
// leaves alone, and bind that block's view data.
TEST_F(ActorDeferredPassTest, SubmissionWritesBlockWAndThePassesDrawBlockR) {
  g_runLog = RunLog{};
  services_->actorDrawRuns = [](PrimDrawContext* context) {
    context->stridedRun = [](const PrimDrawContext*, const PrimSetEntry* entries, uint32_t count, uint32_t) {
      ++g_runLog.calls;
      g_runLog.entries += count;
      g_runLog.first = entries;
    };
  };
  // Static, so that the lambda without captures can write it; 99 is no block number and shows when
  // the direction was never asked for.
  static uint32_t frameSeen = 99;
  services_->viewCameraDirection = [](int32_t, uint32_t frame, hxgl::S_VECTOR4* out) {
    frameSeen = frame;
    *out = hxgl::S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    return true;
  };
  FakeDrawModel rimModel;
  rimModel.rim = true;
  CActModuleModelBase* drawables[2] = {&rimModel, nullptr};
  StepFrame(drawables);
  const uint32_t first = queue_->GetIndices().latest;
  SDisplayList* list2 = queue_->GetDisplayList(0, kActorListQueueSlots[2]);
  EXPECT_TRUE(list2->HasEntries(first));
  EXPECT_FALSE(queue_->GetDisplayList(0, kActorListQueueSlots[0])->HasEntries(first));

  // Publishing alone does not move the read side: the block must be acquired first, and then the
  // read index equals the latest published block.
  ASSERT_TRUE(queue_->TryAcquirePicture());
  const uint32_t held = queue_->GetReadIndex();
  ASSERT_EQ(held, first);
  // Kept to show later that the second frame neither replaced the held block's entries nor
  // supplied the ones that were drawn.
  const PrimSetEntry* drawn = list2->opaqueEntries[held];

  // The next frame goes to another block while the held one is drawn.
  FakeDrawModel plainModel;
  // The extra plain model fills list 0 in the second frame only, so list 0 having entries in one
  // block and none in the other tells the two frames apart.
  CActModuleModelBase* next[3] = {&plainModel, &rimModel, nullptr};
  StepFrame(next);
  const uint32_t written = queue_->GetWriteIndex();
  EXPECT_NE(written, held);
  EXPECT_TRUE(queue_->GetDisplayList(0, kActorListQueueSlots[0])->HasEntries(written));
  EXPECT_FALSE(queue_->GetDisplayList(0, kActorListQueueSlots[0])->HasEntries(held));
  EXPECT_EQ(list2->opaqueEntries[held], drawn);

  DrawActorViewDeferredListWrapped(set_.get(), 0, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 1);
  // The camera direction is requested for the held block and not for the newer one, so the view
  // data belongs to the same frame as the geometry.
  EXPECT_EQ(frameSeen, held);
  EXPECT_EQ(set_->rimDirection.z, 1.0f);
  // The rim pass covers lists 2 and 4, but only list 2 has an entry, which makes one run with one
  // entry.
  EXPECT_EQ(g_runLog.calls, 1);
  EXPECT_EQ(g_runLog.entries, 1u);
  EXPECT_EQ(g_runLog.first, drawn);
  queue_->ReleasePicture();
}

TEST_F(ActorDrawListsTest, TheListsStartAsDrawSetsAndOnlyListsThreeAndFourDrawOpaqueTwoSided) {
  for (int32_t v = 0; v < kActorDrawViews; ++v) {
    for (int32_t k = 0; k < kActorListsPerView; ++k) {
      SCOPED_TRACE(testing::Message() << "view " << v << " list " << k);
      const CSceneCoordinatorCloth* list = set_->lists.List(v, k);
      EXPECT_EQ(list->setId, -1);
      EXPECT_EQ(list->alphaRef128, 1);
      EXPECT_EQ(list->keepCull, 0);
      // A 0 here makes the opaque sets two-sided: in the pass test below, list 4 draws them with
      // cull value 1 and list 2 with 2.
      EXPECT_EQ(list->cullOpaque, k == 3 || k == 4 ? 0 : 1);
    }
  }
}

// The cull mode and alpha reference each run of a pass draws with.
struct StateAtRun {
  // One value is added per run, in drawing order: a list's opaque run, its translucent run, then
  // the next list.
  std::vector<uint32_t> cull;
  std::vector<uint32_t> alphaRef;
};
StateAtRun g_stateAtRun;
hxgl::CDX9GraphicsDevice* g_passDevice = nullptr;

class ActorPassDrawSetTest : public ActorDeferredPassTest {
 protected:
  void SetUp() override {
    ActorDeferredPassTest::SetUp();
    device_ = MakeRecordingTestDevice("ActorPassDrawSetTest", 64, 64);
    ASSERT_NE(device_, nullptr);
    g_passDevice = device_;
    g_stateAtRun = StateAtRun{};
    services_->actorDrawRuns = [](PrimDrawContext* context) {
      context->stridedRun = [](const PrimDrawContext*, const PrimSetEntry*, uint32_t, uint32_t) {
        hxgl::S_DX9_GD_RENDER_STATE_SET states{};
        g_passDevice->GetRenderStateSet(&states);
        g_stateAtRun.cull.push_back(states.cull);
        g_stateAtRun.alphaRef.push_back(states.alphaRef);
      };
    };
  }
  void TearDown() override {
    // The run lambda reads this pointer, so it is cleared before the device is released.
    g_passDevice = nullptr;
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    ActorDeferredPassTest::TearDown();
  }
  // One opaque and one translucent entry in block R of list k of view 0.
  void Hold(int32_t k) {
    const uint32_t held = queue_->GetReadIndex();
    SDisplayList* list = queue_->GetDisplayList(0, kActorListQueueSlots[k]);
    // One entry of each sort gives every held list exactly two runs, which lets the expected
    // vectors be read in pairs.
    list->opaqueEntries[held] = &entries_[0];
    list->opaqueCount[held] = 1;
    list->translucentEntries[held] = &entries_[1];
    list->translucentCount[held] = 1;
  }

  // The device's memory is the program heap world's system arena.
  pf::testkit::Sandbox sandbox_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  PrimSetEntry entries_[2] = {};
};

TEST_F(ActorPassDrawSetTest, EachListOfAPassIsDrawnWithItsOwnDrawSetStates) {
  // The rim lists: list 2 culls its opaque sets, list 4 does not; both
  // draw their translucent sets culled with reference 128.
  Hold(2);
  Hold(4);
  DrawActorViewDeferredList(set_.get(), 0, device_);
  // Read in pairs for list 2 and list 4. In Direct3D 9, cull value 1 means no culling and 2 culls
  // clockwise faces, so only list 4's opaque run, the third, is two-sided; its translucent run
  // goes back to 2.
  EXPECT_EQ(g_stateAtRun.cull, (std::vector<uint32_t>{2, 2, 1, 2}));
  // The opaque runs draw with the alpha reference they find: 100 at the start, then the 128 that
  // list 2's translucent run left for list 4.
  EXPECT_EQ(g_stateAtRun.alphaRef, (std::vector<uint32_t>{100, 128, 128, 128}));

  // A list whose translucent sets keep the cull mode and use reference 0.
  g_stateAtRun = StateAtRun{};
  // With cullOpaque at 0 the opaque run sets cull value 1, and keepCull makes the translucent run
  // stay with it instead of going to 2. With alphaRef128 at 0 the last run's reference is 0
  // instead of 128.
  set_->lists.List(0, 1)->keepCull = 1;
  set_->lists.List(0, 1)->alphaRef128 = 0;
  set_->lists.List(0, 1)->cullOpaque = 0;
  // Lists 2 and 4 still hold their entries, yet two runs are expected, because the main pass draws
  // list 1 and leaves the rim lists alone.
  Hold(1);
  DrawActorViewMainList(set_.get(), 0, device_);
  EXPECT_EQ(g_stateAtRun.cull, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(g_stateAtRun.alphaRef.back(), 0u);
}

// These passes attach the view even without entries, so the pass word can be seen with no render
// queue set up. For the offset list the last argument, 1 or 0, is also the expected pass word.
TEST_F(ActorDrawListsTest, WrappedPassesSetThePassWordAroundTheCall) {
  struct PassCase {
    void (*run)(ActorDrawSet*);
    int32_t pass;
  };
  const PassCase cases[] = {
      {[](ActorDrawSet* s) { DrawActorViewMainListWrapped(s, 0, nullptr); }, 3},
      {[](ActorDrawSet* s) { DrawActorViewSubListWrapped(s, 0, nullptr); }, 2},
      {[](ActorDrawSet* s) { DrawActorViewOffsetListWrapped(s, 0, nullptr, 1); }, 1},
      {[](ActorDrawSet* s) { DrawActorViewOffsetListWrapped(s, 0, nullptr, 0); }, 0},
      {[](ActorDrawSet* s) { DrawActorSpecialListsWrapped(s, 0, nullptr); }, 2},
  };
  for (const PassCase& c : cases) {
    // Reset for each case; otherwise a pass that never attached could pass on the previous case's
    // value.
    g_drawWorld.passSeenAtAttach = -2;
    c.run(set_.get());
    EXPECT_EQ(g_drawWorld.passSeenAtAttach, c.pass);
    EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);
  }
  // The special lists are view 0's only.
  g_drawWorld.passSeenAtAttach = -2;
  DrawActorSpecialListsWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.passSeenAtAttach, -2);
}

// The portrait's pass sees the still actor through the portrait camera,
// not through the view's camera of the block, under pass word 2.
TEST_F(ActorDrawListsTest, ThePortraitPassDrawsThroughTheGivenCameraUnderPassWord2) {
  hxgl::S_CAMERA camera{};
  DrawPortraitActors(set_.get(), &camera, nullptr);
  EXPECT_EQ(g_drawWorld.attaches, 1);
  EXPECT_EQ(g_drawWorld.detaches, 1);
  EXPECT_EQ(g_drawWorld.cameraAtAttach, &camera);
  EXPECT_EQ(g_drawWorld.viewAtAttach, 0);
  EXPECT_TRUE(g_drawWorld.lightsAtAttach);
  EXPECT_EQ(g_drawWorld.passSeenAtAttach, 2);
  EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);

  // The special lists' own pass keeps the view's camera.
  DrawActorSpecialListsWrapped(set_.get(), 0, nullptr);
  // A null camera at the attach means that the view's own camera is used.
  EXPECT_EQ(g_drawWorld.cameraAtAttach, nullptr);

  // Without a camera, or without a manager, nothing is drawn.
  g_drawWorld.attaches = 0;
  DrawPortraitActors(set_.get(), nullptr, nullptr);
  // The overload without a draw set depends on the actor manager. The assertion makes sure there
  // is none, so the call below really takes the path with nothing to draw.
  ASSERT_EQ(GetActorManager(), nullptr);
  DrawPortraitActors(&camera, nullptr);
  EXPECT_EQ(g_drawWorld.attaches, 0);
}

TEST_F(ActorDrawListsTest, TheCommandBufferHoldsTheNodeBudget) {
  DrawScratchStack& commands = set_->lists.commands;
  ASSERT_NE(commands.Take(3), nullptr);  // a view's reserved command
  uint32_t nodes = 0;
  while (commands.TakeNode() != nullptr) ++nodes;
  // Four words of the budget hold no nodes: the occupied word 0 and the three reserved for a view.
  // The rest, divided by the words per node, is the least number of nodes that must fit.
  EXPECT_GE(nodes, (kActorCommandBudgetWords - 4) / kActorCommandBudgetNodeWords);
  commands.PopTo(1);
}

// A list asked to take more than its entries or records keeps what fits and
// the view's command words all come back.
TEST_F(ActorDrawListsTest, AViewPastItsListCapacitiesKeepsWhatFits) {
  const uint32_t entries = kActorListEntries[6];  // 160 entries, 16 records
  // Eight models more than the list can hold. The vector gets its full size at once, so the
  // pointers collected below stay valid.
  std::vector<FakeDrawModel> models(entries + 8);
  std::vector<CActModuleModelBase*> drawables;
  for (FakeDrawModel& model : models) {
    // The still actor's index together with translucency in view 0 sends every model to list 6,
    // the one whose limits are tested.
    model.ownStatus.index = kStillActorIndex;
    model.translucent[0] = true;
    drawables.push_back(&model);
  }
  drawables.push_back(nullptr);
  DrawActorsForView(set_.get(), drawables.data(), 0);
  const CSceneCoordinatorTemplate* list = set_->lists.List(0, 6);
  EXPECT_EQ(list->opaqueTotal + list->translucentTotal, entries);
  EXPECT_EQ(list->recordCount, kActorListRecords[6]);
  EXPECT_EQ(list->entries[0].record != nullptr, true);
  // Entries and records run out separately: the first 16 entries get a record, and those after
  // them are kept with a null record, so code that walks the list must allow for null.
  EXPECT_EQ(list->entries[entries - 1].record, nullptr);
  EXPECT_EQ(set_->lists.commands.used, 1u);
}

using ActorShownTest = ActorFrameTest;

// An empty slot and the index 1803, past the last actor, both count as not shown. The items answer
// works the other way round: with no item present it is true, and a single hidden item makes it
// false.
TEST_F(ActorShownTest, HiddenActorsAndItems) {
  EXPECT_FALSE(IsActorShown(5));  // no actor there
  EXPECT_FALSE(IsActorShown(1803));
  FrActor* actor = Place(0, 5);
  ASSERT_NE(actor, nullptr);
  EXPECT_TRUE(IsActorShown(5));
  actor->status.SetFlags(0x10000, 0);
  EXPECT_FALSE(IsActorShown(5));

  EXPECT_TRUE(AreItemActorsShown());
  FrActor* item = Place(0, 1750);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(AreItemActorsShown());
  item->status.SetFlags(0x10000, 0);
  EXPECT_FALSE(AreItemActorsShown());
}

// The deferred lighting sets the vector on the shader being drawn with, so
// the shader travels with it.
TEST_F(ActorDrawListsTest, ModeOneShadeVectorsGoToTheDeferredLighting) {
  static float handed = 0.0f;
  static hxgl::CShader* handedShader = nullptr;
  services_->setDeferredShaderVector = [](hxgl::CShader* shader, const hxgl::S_VECTOR4& v) {
    handed = v.y;
    handedShader = shader;
  };
  set_->shaderMode = 1;
  set_->frames[2].shade[7] = {0.0f, 5.0f, 0.0f, 0.0f};
  hxgl::test::TestShader shader;
  // The low part of 0x107 selects shade row 7 and the last argument selects frame 2, so the 5
  // stored there must arrive along with the shader.
  SetActorShaderVector(set_.get(), &shader, 0x107, 2);
  EXPECT_EQ(handed, 5.0f);
  EXPECT_EQ(handedShader, &shader);
}

}  // namespace

namespace {

// A pass run on the recording device hands back the states it found.
class ActorPassStateTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    set_ = std::make_unique<ActorDrawSet>();
  }
  void TearDown() override {
    // The draw set goes first, while the device that its passes drew with still exists.
    set_.reset();
    GfxDeviceTest::TearDown();
  }
  std::unique_ptr<ActorDrawSet> set_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(ActorPassStateTest, APassWithoutMaterialStatesRestoresTheDeviceStates) {
  ASSERT_NE(device_, nullptr);
  // Depth test, depth write and alpha test are switched on beforehand, so a pass that turned one
  // off and did not restore it would show a difference.
  device_->SetZEnable(true);
  device_->SetZWriteEnable(true);
  device_->SetAlphaTestCached(true);
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  DrawActorViewMainListWrapped(set_.get(), 0, device_);
  DrawActorViewOffsetListWrapped(set_.get(), 0, device_, 1);
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(after.depthTest, 1);
  EXPECT_EQ(after.depthWrite, before.depthWrite);
  EXPECT_EQ(after.alphaTest, 1);
  EXPECT_EQ(after.depthFunc, before.depthFunc);
  EXPECT_EQ(after.blend, before.blend);
  // The last word the device got for the depth test (7) and the alpha
  // test (15) left them on.
  std::string lastDepth, lastAlpha;
  // The state set is what the device object remembers, and the recorded calls are what it was
  // actually sent, so both are checked. The loop keeps the last match, and the blank after the
  // number keeps out longer state numbers that begin with 7 or 15.
  for (const std::string& call : Calls("SetRenderState")) {
    if (call.rfind("SetRenderState 7 ", 0) == 0) lastDepth = call;
    if (call.rfind("SetRenderState 15 ", 0) == 0) lastAlpha = call;
  }
  EXPECT_NE(lastDepth, "SetRenderState 7 0");
  EXPECT_NE(lastAlpha, "SetRenderState 15 0");
}

}  // namespace

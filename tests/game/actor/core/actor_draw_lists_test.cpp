#include "game/actor/core/actor_draw_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shadow_caster_list.h"
#include "tests/game/actor/core/frame_fixture.h"
#include "tests/support/draw_model_fake.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// What the faked world saw and answers.
struct DrawWorld {
  uint32_t frameCounter = 4;  // frame 1
  uint32_t drawCounter = 4;
  int32_t viewTarget = -1;
  ShadowSubmissionBlock* submission = nullptr;
  int32_t copies = 0;
  int32_t attaches = 0;
  int32_t detaches = 0;
  int32_t passSeenAtAttach = -2;
  ActorDrawSet* set = nullptr;
};
DrawWorld g_drawWorld;

class ActorDrawListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawWorld = DrawWorld{};
    set_ = std::make_unique<ActorDrawSet>();
    g_drawWorld.set = set_.get();
    CreateActorCommandBuffer(set_.get(), &allocator_);
    services_->renderFrameCounter = [] { return g_drawWorld.frameCounter; };
    services_->renderDrawCounter = [] { return g_drawWorld.drawCounter; };
    services_->hasViewModule = [](int32_t) { return true; };
    services_->viewTargetId = [](int32_t) { return g_drawWorld.viewTarget; };
    services_->shadowSubmissionBlock = [] { return g_drawWorld.submission; };
    services_->copyPictureToDeferredTarget = [](hxgl::CDX9GraphicsDevice*) {
      ++g_drawWorld.copies;
      return 2.0f;
    };
    services_->attachViewScene = [](hxgl::CDX9GraphicsDevice*, const void*, int32_t, bool, uint32_t) {
      ++g_drawWorld.attaches;
      g_drawWorld.passSeenAtAttach = g_drawWorld.set->lists.drawPass.load();
      return true;
    };
    services_->detachViewScene = [] { ++g_drawWorld.detaches; };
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
    model->lastList = nullptr;
    CActModuleModelBase* drawables[2] = {model, nullptr};
    DrawActorsForView(set_.get(), drawables, view);
    for (int32_t k = 0; k < kActorListsPerView; ++k) {
      if (model->lastList == set_->lists.List(view, k)) return k;
    }
    return -1;
  }

  TestAllocator allocator_;
  std::unique_ptr<ActorDrawSet> set_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

struct ListCase {
  const char* name;
  int32_t drawKind;
  bool rim;                // slot 97
  bool translucent[2];     // slot 26 per view
  bool still;              // actor 1,802
  uint32_t flags;
  bool ready;
  int32_t expected[2];     // list per view, -1 none
};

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
  DrawScratchStack saved = commands;
  commands.base = small;
  commands.used = 1;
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
  DrawActorsForView(set_.get(), none, 1);
  EXPECT_EQ(slots[1].actorIndex, 6);
  DrawActorsForView(set_.get(), none, 0);
  EXPECT_EQ(slots[1].actorIndex, -1);
  EXPECT_EQ(slots[1].value, 0);
}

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
  ActorModelObject* Object(int i) { return reinterpret_cast<ActorModelObject*>(&objects_[i]); }
};

TEST_F(ActorShadowCasterTest, CastersPassTheTestsAndAViewTargetOf2TakesNone) {
  FakeDrawModel near, far, farEvent, kind4, notCasting;
  near.shadowObject = Object(0);
  near.side = true;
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
  EXPECT_EQ(GetSceneShadowCasterList().count, 2u);

  // Without a submission block nothing is submitted.
  g_drawWorld.submission = nullptr;
  SubmitActorShadowCasters(drawables, 0);
  EXPECT_EQ(GetSceneShadowCasterList().count, 2u);
}

TEST_F(ActorShadowCasterTest, TheCasterPast512TakesTheOverflowRecord) {
  ShadowCasterList& casters = GetSceneShadowCasterList();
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
  EXPECT_EQ(casters.overflow.classByte, kShadowClassCommon);
  // The list is full: the later model adds nothing.
  EXPECT_EQ(casters.count, 513u);
}

// The deferred pass reads the render queue's lists 2 and 4 of the frame
// being presented.
class ActorDeferredPassTest : public ActorDrawListsTest {
 protected:
  void SetUp() override {
    ActorDrawListsTest::SetUp();
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_.get(), kArenaBytes));
    ASSERT_NE(CreateRenderQueue(), nullptr);
  }
  void TearDown() override {
    DestroyRenderQueue();
    ActorDrawListsTest::TearDown();
  }
  static constexpr uint32_t kArenaBytes = 1024 * 1024;
  std::unique_ptr<uint8_t[]> arena_{new uint8_t[kArenaBytes]};
};

TEST_F(ActorDeferredPassTest, EmptyRimListsCopyNothingAndAFilledOneCopiesOnce) {
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 0);
  EXPECT_EQ(g_drawWorld.attaches, 0);
  EXPECT_EQ(set_->lists.screenCopy[0], 0.0f);
  EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);

  // An entry in list 4 of another frame block still draws nothing.
  PrimSetEntry entry{};
  SDisplayList* list4 = GetRenderQueue()->GetDisplayList(1, 10);
  list4->opaqueEntries[0] = &entry;
  list4->opaqueCount[0] = 1;
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 0);

  list4->opaqueEntries[1] = &entry;
  list4->opaqueCount[1] = 1;
  DrawActorViewDeferredListWrapped(set_.get(), 1, nullptr);
  EXPECT_EQ(g_drawWorld.copies, 1);
  EXPECT_EQ(g_drawWorld.attaches, 1);
  EXPECT_EQ(g_drawWorld.detaches, 1);
  EXPECT_EQ(g_drawWorld.passSeenAtAttach, 4);
  EXPECT_EQ(set_->lists.screenCopy[0], 0.5f);
  EXPECT_EQ(set_->lists.screenCopy[1], 1.0f);
  EXPECT_EQ(set_->lists.screenCopy[2], 1.0f);
  EXPECT_EQ(set_->lists.screenCopy[3], 3.0f);
  EXPECT_EQ(set_->lists.drawPass.load(), kNoActorDrawPass);
}

TEST_F(ActorDeferredPassTest, SubmittedListsReachTheQueueBlockOfTheFrame) {
  FakeDrawModel rimModel;
  rimModel.rim = true;
  CActModuleModelBase* drawables[2] = {&rimModel, nullptr};
  // Block 1's frame memory, which the queue's buffers would give.
  std::vector<uint8_t> memory(64 * 1024 + 16);
  auto& block = const_cast<FrameArena&>(GetRenderQueue()->GetFrameMemory(1));
  block.base = memory.data();
  block.capacity = 64 * 1024;
  DrawActorsForView(set_.get(), drawables, 0);
  SubmitActorViewDrawLists(0, set_.get());
  SDisplayList* list2 = GetRenderQueue()->GetDisplayList(0, 8);
  EXPECT_TRUE(list2->HasEntries(1));
  EXPECT_FALSE(list2->HasEntries(0));
  EXPECT_FALSE(GetRenderQueue()->GetDisplayList(0, 6)->HasEntries(1));
  block = FrameArena{};
}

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

using ActorShownTest = ActorFrameTest;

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

TEST_F(ActorDrawListsTest, ModeOneShadeVectorsGoToTheDeferredLighting) {
  static float handed = 0.0f;
  services_->setDeferredShaderVector = [](const hxgl::S_VECTOR4& v) { handed = v.y; };
  set_->shaderMode = 1;
  set_->frames[2].shade[7] = {0.0f, 5.0f, 0.0f, 0.0f};
  SetActorShaderVector(set_.get(), nullptr, 0x107, 2);
  EXPECT_EQ(handed, 5.0f);
}

}  // namespace

/*
 * Checks how two view slots hold, switch and free the camera modules built inside their storage
 * blocks. Small test modules append their calls to one shared trace string, which the tests
 * compare as text to prove order as well as occurrence. In the switching tests a request just
 * records a kind; the next step ends the old module, has the builder construct the new one, then
 * runs update, apply and commit. Storage must be allocated before a step can build anything, and
 * Release hands it back, so a test that builds again after Release allocates first.
 */
#include "game/render/view/view_module_slots.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <typeinfo>

#include "engine/core/memory/program_heap.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_abyss.h"
#include "game/render/view/view_module_arms_operate.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_defeat.h"
#include "game/render/view/view_module_fly_through.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_go_round.h"
#include "game/render/view/view_module_motion.h"
#include "game/render/view/view_module_normal.h"
#include "game/render/view/view_module_talk_event.h"

namespace {

// Shared by all modules in the tests. Each entry ends in a space, so expected strings do too.
std::string g_viewTrace;

// Logs just the two calls that end a module, so a trace shows the order in which slots are torn
// down.
class TracedModule final : public CViewModuleBase {
 public:
  ~TracedModule() override { g_viewTrace += "destroy" + std::to_string(slot) + " "; }
  void Enter(uint8_t) override {}
  void Leave() override { g_viewTrace += "leave" + std::to_string(slot) + " "; }
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
};
// The test constructs this class by hand with placement new, which checks no size itself, so the
// fit is proved here.
static_assert(FitsViewModuleStorage<TracedModule>());

// A kind larger than the storage block: its build in a slot would stop at
// compile time.
class WiderModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override {}
  void Leave() override {}
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
  // These floats alone are sized to the whole block, so the base class fields push the object past
  // it.
  float path[kViewModuleStorageBytes / sizeof(float)] = {};
};
static_assert(!FitsViewModuleStorage<WiderModule>());

class ViewModuleSlotsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;
  void SetUp() override {
    // The arena is static and every SetUp starts the heap over on it. The slots object lives
    // inside, so TearDown must destroy it before the next Init reuses the bytes.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    g_viewTrace.clear();
  }
  void TearDown() override { DestroyViewModuleSlots(); }
};

TEST_F(ViewModuleSlotsTest, ReleaseTakesSlotOneFirstAndGivesEveryBlockBack) {
  CBlockHeap& heap = GetProgramHeap().heap;
  // Baseline for the leak check: free bytes must return to exactly this value once the slots
  // object and both blocks are gone.
  const uint32_t empty = heap.GetFreeBytes();
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(GetViewModuleSlots(), slots);
  // In a fresh object -1 means no request or no target, the keep-camera flag is on and the frame
  // step is 1.
  EXPECT_EQ(slots->pendingKind[0], -1);
  EXPECT_EQ(slots->keepCamera[1], 1);
  EXPECT_EQ(slots->defeatTarget[1], -1);
  EXPECT_EQ(slots->frameStep[0], 1.0f);
  slots->AllocateStorage();
  ASSERT_NE(slots->storage[0], nullptr);
  ASSERT_NE(slots->storage[1], nullptr);
  void* kept = slots->storage[0];
  slots->AllocateStorage();  // a slot keeps its block
  EXPECT_EQ(slots->storage[0], kept);
  // Gives the fields values that differ from their defaults, so the checks after Release prove a
  // reset and not merely untouched data. The modules are placed in the slots' own blocks, and
  // Release ends them.
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) {
    TracedModule* module = new (slots->storage[s]) TracedModule();
    module->slot = s;
    slots->active[s] = module;
    slots->pendingKind[s] = 4;
    slots->previousKind[s] = 0;
    slots->keepCamera[s] = 0;
    slots->frameStep[s] = 2.0f;
  }
  slots->Release();
  EXPECT_EQ(g_viewTrace, "leave1 destroy1 leave0 destroy0 ");
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) {
    EXPECT_EQ(slots->active[s], nullptr);
    EXPECT_EQ(slots->storage[s], nullptr);
    EXPECT_EQ(slots->pendingKind[s], -1);
    EXPECT_EQ(slots->previousKind[s], -1);
    EXPECT_EQ(slots->keepCamera[s], 1);
    EXPECT_EQ(slots->frameStep[s], 1.0f);
  }
  DestroyViewModuleSlots();
  EXPECT_EQ(GetViewModuleSlots(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), empty);
  DestroyViewModuleSlots();  // nothing left: nothing happens
}

TEST_F(ViewModuleSlotsTest, AShortHeapLeavesNoObjectAndACreateReplacesTheOldOne) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t empty = heap.GetFreeBytes();
  ViewModuleSlots* first = CreateViewModuleSlots();
  ASSERT_NE(first, nullptr);
  first->AllocateStorage();
  // Creating again while the first object still holds two blocks must free those too, or the byte
  // count below would fall short. The pointer in first is dangling from here on.
  ViewModuleSlots* second = CreateViewModuleSlots();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->storage[0], nullptr);
  DestroyViewModuleSlots();
  EXPECT_EQ(heap.GetFreeBytes(), empty);

  // Restarting the heap on 64 bytes is possible because nothing lives in the old arena any more.
  // The slots object does not fit, so creation must return null and leave no current object for
  // TearDown.
  alignas(16) static uint8_t tiny[64];
  ASSERT_TRUE(heap.Init(tiny, sizeof tiny));
  EXPECT_EQ(CreateViewModuleSlots(), nullptr);
  EXPECT_EQ(GetViewModuleSlots(), nullptr);
}

// A module that notes each call with its kind and slot.
class SteppedModule final : public CViewModuleBase {
 public:
  ~SteppedModule() override { Note("destroy"); }
  // The flag is promoted to int, so it is logged as a digit: enter0 or enter1.
  void Enter(uint8_t keep) override { Note("enter" + std::to_string(keep)); }
  void Leave() override { Note("leave"); }
  void Update() override { Note("update"); }
  void Apply() override { Note("apply"); }
  void Commit() override { Note("commit"); }

 private:
  // Reads kind and slot from the base, so a trace such as enter0(5/0) also proves that both were
  // set before Enter ran.
  void Note(const std::string& what) {
    g_viewTrace += what + "(" + std::to_string(kind) + "/" + std::to_string(slot) + ") ";
  }
};
static_assert(FitsViewModuleStorage<SteppedModule>());

// Kinds 0..13 all get a module; the kind 9 has no class (as a kind whose
// module is not built).
CViewModuleBase* BuildSteppedModule(int32_t kind, void* storage) {
  // Constructs in the block it is given, which is why the tests can expect the active pointer to
  // equal the slot's storage.
  return kind == 9 ? nullptr : new (storage) SteppedModule();
}

// Swaps in the logging builder before any request is made. The cameras are fixture members, so
// they outlive the modules that point at them, which TearDown destroys first.
class ViewModuleSwitchTest : public ViewModuleSlotsTest {
 protected:
  void SetUp() override {
    ViewModuleSlotsTest::SetUp();
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    slots_->builder = BuildSteppedModule;
  }
  void Step(float frameStep = 1.0f) {
    // Cleared first, so each expectation covers one step alone.
    g_viewTrace.clear();
    UpdateViewModules(slots_, cameras_, frameStep);
  }
  ViewModuleSlots* slots_ = nullptr;
  CView cameraA_;
  CView cameraB_;
  CView* cameras_[kViewModuleSlotCount] = {&cameraA_, &cameraB_};
};

TEST_F(ViewModuleSwitchTest, ARequestBuildsItsKindAtTheNextStepWhichThenStepsIt) {
  RequestViewModule(slots_, 0, 5, 0);
  EXPECT_EQ(slots_->active[0], nullptr) << "nothing until the step";
  Step(2.0f);
  EXPECT_EQ(g_viewTrace, "enter0(5/0) update(5/0) apply(5/0) commit(5/0) ");
  ASSERT_NE(slots_->active[0], nullptr);
  EXPECT_EQ(slots_->active[0]->camera, cameras_[0]);
  EXPECT_EQ(static_cast<void*>(slots_->active[0]), slots_->storage[0]);
  // The step consumes the request: pending goes back to -1 and the keep flag to 1, although the
  // request passed 0. The slot was idle before, so there is no previous kind.
  EXPECT_EQ(slots_->pendingKind[0], -1);
  EXPECT_EQ(slots_->keepCamera[0], 1);
  EXPECT_EQ(slots_->previousKind[0], -1);
  EXPECT_EQ(slots_->frameStep[0], 2.0f);
  // The frame step is stored for the idle slot as well.
  EXPECT_EQ(slots_->frameStep[1], 2.0f);

  // Slot 1 gets its own camera and slot number; slot 0 steps first.
  RequestViewModule(slots_, 1, 0, 1);
  Step();
  EXPECT_EQ(g_viewTrace, "update(5/0) apply(5/0) commit(5/0) enter1(0/1) update(0/1) apply(0/1) commit(0/1) ");
  EXPECT_EQ(slots_->active[1]->camera, cameras_[1]);

  // The same kind again is rebuilt, with the request's keep-camera flag.
  RequestViewModule(slots_, 0, 5, 0);
  Step();
  // The first 50 characters reach just into apply. That is enough to show the old module leaves
  // and is destroyed before the new one enters; the rest, with slot 1's calls, is not compared.
  EXPECT_EQ(g_viewTrace.substr(0, 50), "leave(5/0) destroy(5/0) enter0(5/0) update(5/0) ap");
  EXPECT_EQ(slots_->previousKind[0], 5);

  ReleaseSecondView(slots_);
  EXPECT_EQ(slots_->active[1], nullptr);
  g_viewTrace.clear();
  slots_->Release();
  EXPECT_EQ(g_viewTrace, "leave(5/0) destroy(5/0) ");
}

TEST_F(ViewModuleSwitchTest, PassingKindsAreNeverTheViewToGoBackTo) {
  struct Case {
    int32_t kinds[3];
    int32_t previous;
  };
  // Kinds 2, 6 and 7 are not recorded as previous when left. In 0, 2, 6 the change to 2 records 0,
  // and leaving 2 keeps it. In 1, 3, 4 each change records the kind just left, ending at 3.
  const Case cases[] = {
      {{0, 2, 6}, 0},   // follow, fly-through, defeat: back to follow
      {{0, 6, 7}, 0},
      {{1, 3, 4}, 3},
      {{4, 7, 12}, 4},
  };
  for (const Case& c : cases) {
    for (int32_t kind : c.kinds) {
      RequestViewModule(slots_, 0, kind, 1);
      Step();
    }
    EXPECT_EQ(slots_->previousKind[0], c.previous) << c.kinds[0] << c.kinds[1] << c.kinds[2];
    EXPECT_EQ(slots_->active[0]->kind, c.kinds[2]);
    // Resets the previous kind to -1 so that one case cannot leak into the next.
    slots_->Release();
    slots_->AllocateStorage();
  }
}

TEST_F(ViewModuleSwitchTest, OnlyTheLastRequestCountsAndKindsOutsideTheTableWait) {
  RequestViewModule(slots_, 0, 1, 1);
  RequestViewModule(slots_, 0, 3, 0);
  Step();
  EXPECT_EQ(g_viewTrace, "enter0(3/0) update(3/0) apply(3/0) commit(3/0) ");

  // 14 is the first kind past the table. -2 is used because -1 already means no request.
  for (const int32_t kind : {14, -2, 100}) {
    RequestViewModule(slots_, 0, kind, 0);
    Step();
    EXPECT_EQ(g_viewTrace, "update(3/0) apply(3/0) commit(3/0) ") << kind;
    EXPECT_EQ(slots_->pendingKind[0], kind) << "stays pending";
  }
  CreateViewModule(0, slots_, 14, cameras_[0]);
  EXPECT_EQ(slots_->active[0]->kind, 3);

  // Building straight over a living module ends that one first.
  g_viewTrace.clear();
  CreateViewModule(0, slots_, 8, cameras_[0]);
  EXPECT_EQ(g_viewTrace, "leave(3/0) destroy(3/0) enter0(8/0) ");
  EXPECT_EQ(slots_->active[0]->kind, 8);
  // Also replaces the out-of-range request for 100 that is still pending from the loop.
  RequestViewModule(slots_, 0, 3, 0);
  Step();

  // A kind without a class leaves the slot idle after the old module left.
  RequestViewModule(slots_, 0, 9, 1);
  Step();
  EXPECT_EQ(g_viewTrace, "leave(3/0) destroy(3/0) ");
  EXPECT_EQ(slots_->active[0], nullptr);
  EXPECT_EQ(slots_->previousKind[0], 3);
  EXPECT_EQ(slots_->pendingKind[0], -1);
}

TEST_F(ViewModuleSwitchTest, QueriesReadTheActiveKindsAndReturnsAreRequests) {
  struct Case {
    int32_t kind;
    bool motion, gallery, goRound, canReturn;
  };
  // The queries go by kind, not class: every module here is the same logging class, and kind 5
  // does not count as gallery while 13 does. Returning is refused for 2, 6 and 7 and allowed when
  // idle.
  const Case cases[] = {
      {-1, false, false, false, true},  // idle
      {1, true, false, false, true},   {13, false, true, false, true}, {5, false, false, false, true},
      {8, false, false, true, true},   {9, false, false, false, true},  // no class: idle
      {2, false, false, false, false}, {6, false, false, false, false}, {7, false, false, false, false},
  };
  for (const Case& c : cases) {
    slots_->Release();
    slots_->AllocateStorage();
    if (c.kind >= 0) RequestViewModule(slots_, 0, c.kind, 1);
    Step();
    EXPECT_EQ(IsMotionViewActive(0), c.motion) << c.kind;
    EXPECT_EQ(IsGalleryViewActive(), c.gallery) << c.kind;
    EXPECT_EQ(IsGoRoundViewActive(0), c.goRound) << c.kind;
    EXPECT_EQ(CanReturnToPreviousView(0), c.canReturn) << c.kind;
    EXPECT_FALSE(IsMotionViewActive(1)) << "slot 1 idle";
    EXPECT_EQ(HasViewModule(0), c.kind >= 0 && c.kind != 9) << c.kind;
    EXPECT_FALSE(HasViewModule(1));
    EXPECT_TRUE(CanReturnToPreviousView(1));
  }
  EXPECT_FALSE(IsMotionViewActive(5));
  Step(2.0f);
  EXPECT_EQ(GetModuleFrameStep(1), 2.0f);
  // Slot 3 does not exist, so it gets the default 1 and not the 2 just stored.
  EXPECT_EQ(GetModuleFrameStep(3), 1.0f);

  // The returns write requests the next step applies.
  slots_->Release();
  slots_->AllocateStorage();
  ReturnToPreviousView(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[0], 0) << "no previous kind: the follow camera";
  RequestViewModule(slots_, 0, 4, 0);
  Step();
  // Kind 2 replaces 4, so 4 becomes the previous kind that the return then requests.
  RequestViewModule(slots_, 0, 2, 0);
  Step();
  ReturnToPreviousView(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[0], 4);
  EXPECT_EQ(slots_->keepCamera[0], 1);
  ReturnToNormalView(slots_, 1);
  EXPECT_EQ(slots_->pendingKind[1], 0);
  EXPECT_EQ(slots_->keepCamera[1], 1);

  // These queries take no slots pointer, so they must cope with there being no current object.
  DestroyViewModuleSlots();
  EXPECT_FALSE(IsGalleryViewActive());
  EXPECT_EQ(GetModuleFrameStep(0), 1.0f);
  // Replaces the pointer left dangling by the destroy.
  slots_ = CreateViewModuleSlots();
}

TEST_F(ViewModuleSwitchTest, WithoutStorageNoModuleIsBuiltAndEachGameKindBuildsItsClass) {
  slots_->Release();  // storage gone
  RequestViewModule(slots_, 0, 0, 1);
  // Without a block the request is still consumed, but nothing is built and nothing is logged.
  Step();
  EXPECT_EQ(slots_->active[0], nullptr);
  EXPECT_EQ(g_viewTrace, "");
  EXPECT_EQ(slots_->pendingKind[0], -1);

  slots_->AllocateStorage();
  slots_->builder = BuildViewModuleOfKind;
  // Every kind has its class; several kinds share one.
  const std::type_info* const classes[kViewModuleKindCount] = {
      &typeid(CViewModuleNormal),       &typeid(CViewModuleMotion),  &typeid(CViewModuleFlyThrough),  // 0-2
      &typeid(CViewModuleArmsOperate),  &typeid(CViewModuleGallery), &typeid(CViewModuleGallery),      // 3-5
      &typeid(CViewModuleDefeat),       &typeid(CViewModuleDefeat),  &typeid(CViewModuleGoRound),      // 6-8
      &typeid(CViewModuleGoRound),      &typeid(CViewModuleAbyss),   &typeid(CViewModuleTalkEvent),    // 9-11
      &typeid(CViewModuleGallery),      &typeid(CViewModuleGallery),                                   // 12-13
  };
  for (int32_t kind = 0; kind < kViewModuleKindCount; ++kind) {
    CreateViewModule(0, slots_, kind, cameras_[0]);
    CViewModuleBase* active = slots_->active[0];
    ASSERT_NE(active, nullptr) << kind;
    EXPECT_EQ(active->kind, kind);
    EXPECT_EQ(typeid(*active), *classes[kind]) << kind << ": " << typeid(*active).name();
  }
  // Null slots and slot 2, one past the end, must be ignored. There is nothing to compare; the
  // calls just have to return.
  RequestViewModule(nullptr, 0, 0, 1);
  RequestViewModule(slots_, 2, 0, 1);
  UpdateViewModules(nullptr, cameras_, 1.0f);
  ReleaseSecondView(nullptr);
}

}  // namespace

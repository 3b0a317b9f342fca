/*
 * Checks the effect root over its life: creation, taking and returning of scene memory, scene
 * start and reset, and destruction, followed by plain id rules that need no root. The fixture
 * supplies root_ and the replaceable services_ callbacks, through which a test sets the time scale
 * and the busy state. The root is global, so a test that destroys it also has to drop root_.
 * Memory tests compare the free bytes of the program heap before and after, which shows a leak
 * that null pointers alone would hide.
 */
#include "game/effect/effect_root.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "tests/game/effect/effect_fixture.h"

namespace Effect::test {
namespace {

TEST_F(EffectRootTest, CreationGivesTheInitialState) {
  EXPECT_TRUE(HasEffectRoot());
  // A second creation hands back the existing root instead of replacing it, so pointers to the
  // root stay valid.
  EXPECT_EQ(CreateEffectRoot(), root_);  // one root
  EXPECT_EQ(root_->flags, 0u);
  EXPECT_EQ(root_->renderTarget, -1);
  EXPECT_EQ(root_->updatePhase, EUP_OUTSIDE);
  EXPECT_EQ(root_->timeStep, 1.0f);
  EXPECT_EQ(root_->engineSystem, nullptr);
  EXPECT_EQ(root_->heapArena, nullptr);
  EXPECT_EQ(root_->packs.PackSlots[0].sharedKey, -1);
  EXPECT_EQ(root_->packs.SharedSlots[23].packKey, -1);
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 0u);
  EXPECT_EQ(root_->stageManager.GetEntry(254)->index, 254);
  EXPECT_EQ(root_->actionManager.GetTokenSlot(4)->countdown, 240u);
  EXPECT_EQ(root_->OverlayDrawIds.ids[0], -1);
  EXPECT_EQ(root_->MainDrawIds.ids[kMaxEffectId], -1);
  EXPECT_EQ(root_->texContextHelper.GetRefCount(), 2);
  // The count starts at 2, so one holder's release brings it to 1 and not to 0. The helper is part
  // of the root and must live until the root goes.
  EXPECT_EQ(root_->texContextHelper.Release(), 1) << "a holder's release leaves it alive";
  DestroyEffectRoot();
  EXPECT_FALSE(HasEffectRoot());
  DestroyEffectRoot();  // nothing without a root
  // The root is destroyed, so the fixture's pointer would dangle from here on.
  root_ = nullptr;
}

TEST_F(EffectRootTest, IdStateBytesStartClearedAndStopAtTheLastId) {
  for (int32_t id : {0, 1964, kMaxEffectId}) {
    uint8_t* state = root_->GetIdStateByte(id);
    ASSERT_NE(state, nullptr) << id;
    EXPECT_EQ(*state, 0) << id;
    *state = 7;
    // Asking again must give the same address with the 7 still in it: callers keep state through
    // this pointer, so it must not lead to a copy.
    EXPECT_EQ(root_->GetIdStateByte(id), state) << id;
  }
  EXPECT_NE(root_->GetIdStateByte(1), root_->GetIdStateByte(0));
  // Ids outside 0..kMaxEffectId give null, so a caller has to check the pointer before using it.
  for (int32_t id : {kMaxEffectId + 1, -1, INT32_MIN}) EXPECT_EQ(root_->GetIdStateByte(id), nullptr) << id;
}

TEST_F(EffectRootTest, TooLittleProgramHeapFailsCreation) {
  // Needed first, because creation with a root present would just return it and never try the
  // small heap.
  DestroyEffectRoot();
  ScopedProgramHeap small(64 << 10);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(CreateEffectRoot(), nullptr);
  EXPECT_FALSE(HasEffectRoot());
  // These three calls run with no root at all and must return without touching one.
  SetUpEffectRoot();  // every operation on the global root does nothing
  ResetEffectRoot();
  ReleaseEffectEngine();
}

TEST_F(EffectRootTest, SceneMemoryIsTakenAndGivenBack) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t freeBefore = heap.GetFreeBytes();
  ASSERT_TRUE(root_->SetUpMemory());
  EXPECT_NE(root_->heapArena, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(root_->blockArena) % 16, 0u);
  EXPECT_EQ(root_->effectHeap.GetArena(), root_->heapArena);
  // Allows up to 4096 bytes less than the full size, room for the allocator's own bookkeeping in
  // the arena.
  EXPECT_GT(root_->effectHeap.GetMaxFreeBlockSize(), kEffectHeapBytes - 4096);
  EXPECT_EQ(root_->blocks.GetBlockCount(), 136u);
  EXPECT_EQ(root_->packs.PackSlotsInUse, kPackSlotCount);
  for (const PackSlot& slot : root_->packs.PackSlots) EXPECT_NE(slot.arena, nullptr);
  for (const PackSlot& slot : root_->packs.SharedSlots) EXPECT_NE(slot.arena, nullptr);
  EXPECT_TRUE(root_->packs.SharedSlots[0].heap.IsSetUp());
  // The drop is larger than the two arenas together, as the set-up takes more from the heap than
  // these.
  EXPECT_LT(heap.GetFreeBytes(), freeBefore - kEffectHeapArenaBytes - kBlockArenaBytes);
  // A second set-up keeps what the first took.
  const uint32_t freeAfter = heap.GetFreeBytes();
  // Repeating the set-up succeeds without allocating. Otherwise the first arenas would be lost and
  // the balance after ReleaseMemory would not come out even.
  ASSERT_TRUE(root_->SetUpMemory());
  EXPECT_EQ(heap.GetFreeBytes(), freeAfter);

  EXPECT_TRUE(root_->ReleaseMemory());
  EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
  EXPECT_EQ(root_->heapArena, nullptr);
  EXPECT_EQ(root_->blockArena, nullptr);
  EXPECT_EQ(root_->blocks.GetBlockCount(), 0u);
  EXPECT_FALSE(root_->effectHeap.IsSetUp());
  EXPECT_EQ(root_->packs.PackSlotsInUse, 0);
  EXPECT_EQ(root_->packs.PackSlots[3].arena, nullptr);
  EXPECT_TRUE(heap.Verify());
}

TEST_F(EffectRootTest, WithoutRoomForTheEffectHeapNothingIsTaken) {
  CBlockHeap& heap = GetProgramHeap().heap;
  // Leave less than the effect heap's arena free.
  void* filler = heap.AllocAligned(heap.GetFreeBytes() - kEffectHeapArenaBytes + 4096, 16);
  ASSERT_NE(filler, nullptr);
  const uint32_t freeBefore = heap.GetFreeBytes();
  EXPECT_FALSE(root_->SetUpMemory());
  EXPECT_EQ(heap.GetFreeBytes(), freeBefore);
  EXPECT_EQ(root_->blockArena, nullptr);
  EXPECT_EQ(root_->packs.PackSlots[0].arena, nullptr);
  // The set-up goes on without memory: no engine system, and no object can
  // be made.
  root_->SetUp();
  // The pending flag is cleared although no memory was obtained, so the set-up counts as finished
  // and is not left waiting.
  EXPECT_EQ(root_->flags & ERF_SET_UP_PENDING, 0u);
  EXPECT_EQ(root_->engineSystem, nullptr);
  EXPECT_EQ(root_->CreateEffectObject(5), nullptr);
  heap.Free(filler);
}

TEST_F(EffectRootTest, TheAttachedListLinksOnceAndUnlinksAnywhere) {
  CNormalEffectObject a, b, c;
  root_->LinkAttached(&a);
  // Without the check for a linked object, a would become its own successor and a walk over the
  // list would never end.
  root_->LinkAttached(&a);
  EXPECT_EQ(root_->attachedHead, &a);
  EXPECT_EQ(root_->attachedTail, &a);
  EXPECT_EQ(a.nextAttached, nullptr);
  root_->UnlinkAttached(&a);
  EXPECT_EQ(root_->attachedHead, nullptr);
  EXPECT_EQ(root_->attachedTail, nullptr);

  root_->LinkAttached(&a);
  root_->LinkAttached(&b);
  root_->LinkAttached(&c);
  root_->LinkAttached(&b);  // already linked: unchanged
  EXPECT_EQ(a.nextAttached, &b);
  EXPECT_EQ(b.nextAttached, &c);
  EXPECT_EQ(c.previousAttached, &b);
  root_->UnlinkAttached(&b);
  EXPECT_EQ(a.nextAttached, &c);
  EXPECT_EQ(c.previousAttached, &a);
  EXPECT_EQ(b.nextAttached, nullptr);
  EXPECT_EQ(b.previousAttached, nullptr);
  // A lone linked object has no neighbours either, so null links do not prove that b is unlinked.
  // The call must leave a and c, now the whole list, as they are.
  root_->UnlinkAttached(&b);  // not linked: nothing
  root_->UnlinkAttached(&c);
  EXPECT_EQ(root_->attachedTail, &a);
  // The objects are locals, so the list is emptied before they go out of scope and the root keeps
  // no pointer to them.
  root_->UnlinkAttached(&a);
  EXPECT_EQ(root_->attachedHead, nullptr);
}

TEST_F(EffectRootTest, TheTimeStepIsLatchedForTheNextFrame) {
  ASSERT_TRUE(SetCurrentFrameRate(2));
  services_->gameTimeScale = [] { return 0.5f; };
  // The call returns the step in force and stores the next one. The initial 1.0 gives 1/60 s while
  // 2 * 0.5 = 1.0 is stored; the second call again returns 1/60 s and stores 2 * 1.0, read back as
  // 2/60 s.
  EXPECT_FLOAT_EQ(root_->LatchTimeStep(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(root_->timeStep, 1.0f);
  services_->gameTimeScale = [] { return 1.0f; };
  EXPECT_FLOAT_EQ(root_->LatchTimeStep(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(root_->GetTimeStepSeconds(), 2.0f / 60.0f);
  // The frame rate is set through a free function, outside the fixture's root, so it is put back
  // for the tests that follow.
  ASSERT_TRUE(SetCurrentFrameRate(1));
}

TEST_F(EffectRootTest, TheStageEntriesSurviveASceneStartWhileTheApplicationIsBusy) {
  StageEffectEntry* entry = root_->stageManager.GetEntry(3);
  entry->kind = 70;
  root_->weatherManager.GetRecord(1, 20)->active = 1;
  root_->actionManager.GetEntry(149)->kind = 5;
  // Being busy protects the stage entries alone: the weather record and the action entry marked
  // above are still cleared.
  services_->applicationBusy = [] { return true; };
  root_->StartScene();
  EXPECT_EQ(entry->kind, 70);
  EXPECT_EQ(root_->weatherManager.GetRecord(1, 20)->active, 0);
  EXPECT_TRUE(root_->actionManager.GetEntry(149)->IsFree());
  services_->applicationBusy = [] { return false; };
  root_->BeginScene();
  EXPECT_TRUE(entry->IsFree());
  // Freeing an entry resets its kind but not its index, which has to go on naming its place in the
  // manager.
  EXPECT_EQ(entry->index, 3);
  EXPECT_NE(root_->flags & ERF_SCENE_RUNNING, 0u);
  EXPECT_EQ(root_->renderTarget, -1);
  EXPECT_EQ(root_->updatePhase, EUP_OUTSIDE);
  EXPECT_NE(root_->lock, nullptr);
  // No engine system: no work channels.
  EXPECT_EQ(root_->channels[0], nullptr);
  root_->ResetAll();
  EXPECT_EQ(root_->lock, nullptr);
}

// The ids sit on both sides of each edge, such as 1550 and 1551 or 1576 and 1577, so a range that
// is off by one fails. In no sampled case do both rules hold.
TEST(EffectIdRulesTest, DemoAmbientAndDetailSkippedIds) {
  const struct Case {
    int32_t id;
    bool ambient;
    bool skipped;
  } cases[] = {
      {1458, false, false}, {1459, true, false}, {1460, true, false}, {1476, false, false}, {1477, true, false},
      {1496, true, false},  {1497, false, false}, {1550, false, false}, {1551, false, true}, {1576, false, true},
      {1577, false, false}, {1589, false, true},  {1590, false, true},  {1591, false, false}, {1607, false, false},
      {1608, true, false},  {1610, true, false},  {1611, false, false}, {1620, true, false},  {2089, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEffectIdClassB(c.id), c.ambient) << c.id;
    EXPECT_EQ(IsDetailSkipped(c.id), c.skipped) << c.id;
  }
}

TEST(EffectIdRulesTest, ClassAIsTheActorPackIds) {
  const struct Case {
    int32_t id;
    bool actor;
  } cases[] = {
      {521, false},  {522, true},  {1393, true},  {1394, false}, {2293, false}, {2294, true}, {2440, true},
      {2441, false}, {2449, false}, {2450, true}, {2644, true},  {2645, false}, {0, false},   {-1, false},
      {INT32_MIN, false}, {INT32_MAX, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEffectIdClassA(c.id), c.actor) << c.id;
}

// The filter joins the event set 1964..2003, both ends included, with ids such as 1459, 1620 and
// 2089 that the ambient rule above also accepts.
TEST(EffectIdRulesTest, DemoFilterPassesTheEventSetAndTheWeatherEffects) {
  const struct Case {
    int32_t id;
    bool passes;
  } cases[] = {
      {1963, false}, {1964, true}, {2003, true},  {2004, false}, {1620, true}, {1459, true},
      {2089, true},  {1458, false}, {0, false},   {-1, false},   {2680, false}, {2681, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEffectIdClassC(c.id), c.passes) << c.id;
}

}  // namespace
}  // namespace Effect::test

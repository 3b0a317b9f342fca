// The stepped event objects' base: its reset and done flag, and deletion
// through the base returning the whole object to the program heap.

#include "game/realm/events/dominy_strategy_event_base.h"

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "tests/support/scoped_program_heap.h"

namespace dominy_strategy_event_base {

// An event object with a payload of its own, counting its destructions.
class CountedEvent : public CDominyStrategyEventBase {
 public:
  explicit CountedEvent(int32_t* destroyed) : destroyed_(destroyed) {}
  ~CountedEvent() override { ++*destroyed_; }
  void OnHook() override { ++hooks; }

  int32_t hooks = 0;
  int32_t payload[16] = {};

 private:
  int32_t* destroyed_;
};

TEST(DominyStrategyEventBase, ResetClearsTheStepAndTheDoneFlagWhichMarkDoneRaisesAlone) {
  CDominyStrategyEventBase event;
  EXPECT_EQ(event.GetStep(), 0);
  EXPECT_FALSE(event.IsDone());
  event.SetStep(4);
  event.MarkDone();
  EXPECT_TRUE(event.IsDone());
  EXPECT_EQ(event.GetStep(), 4) << "marking done keeps the step";
  event.OnHook();
  EXPECT_EQ(event.GetStep(), 4) << "the base's hook does nothing";
  EXPECT_TRUE(event.IsDone());
  event.Reset();
  EXPECT_EQ(event.GetStep(), 0);
  EXPECT_FALSE(event.IsDone());
}

TEST(DominyStrategyEventBase, ASubclassRunsItsOwnHookAndIsDestroyedWholeThroughTheBase) {
  ScopedProgramHeap heap(64 * 1024);
  ASSERT_TRUE(heap.ok());
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  int32_t destroyed = 0;
  CDominyStrategyEventBase* event = NewOnProgramHeap<CountedEvent>(&destroyed);
  ASSERT_NE(event, nullptr);
  event->OnHook();
  EXPECT_EQ(static_cast<CountedEvent*>(event)->hooks, 1);
  event->SetStep(2);
  event->MarkDone();
  event->Reset();
  EXPECT_FALSE(event->IsDone());
  // Deleting through the base runs the subclass's destructor before the
  // block goes back.
  DeleteOnProgramHeap(event);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
}

}  // namespace dominy_strategy_event_base

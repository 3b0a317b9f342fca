#pragma once
// CDominyStrategyEventBase: the base of the realm's event objects that
// play in steps: a step word the owner advances and a done flag it raises
// once the object has nothing more to play. The event table and its
// dispatcher (strategy_event_table.h) work with handler routines and make
// none of these.
//
// Objects live on the program heap (NewOnProgramHeap); deleting one through
// this base (DeleteOnProgramHeap) runs the whole object's destructor and
// returns its block.
//
// Threads: the thread that steps the residence.

#include <cstdint>

class CDominyStrategyEventBase {
 public:
  CDominyStrategyEventBase() = default;
  CDominyStrategyEventBase(const CDominyStrategyEventBase&) = delete;
  CDominyStrategyEventBase& operator=(const CDominyStrategyEventBase&) = delete;

  // Virtual slots in order: 0 the destructor, 1 Reset, 2 OnHook, 3 MarkDone.
  virtual ~CDominyStrategyEventBase();
  // Step word 0, done flag 0.
  virtual void Reset();
  // Nothing in the base; kept for event objects that act on it.
  virtual void OnHook();
  // Done flag 1; the step word is kept.
  virtual void MarkDone();

  int32_t GetStep() const { return step_; }
  void SetStep(int32_t step) { step_ = step; }
  bool IsDone() const { return done_ != 0; }

 private:
  int32_t step_ = 0;
  uint8_t done_ = 0;
};

#pragma once
// CActFuncStatusTalkBase: a unit that does not talk: state and code -1, a
// full turn of turning range. Arguments: actor index, character id.

#include <cstdint>

class CActFuncStatusTalkBase {
 public:
  virtual ~CActFuncStatusTalkBase() = default;
  virtual void Reset() {}
  virtual int32_t GetTalkState(int32_t, int32_t) { return -1; }
  virtual int32_t GetTalkCode(int32_t, int32_t) { return -1; }
  virtual float GetTalkTurnRange(int32_t, int32_t) { return 6.2831855f; }
  virtual int32_t GetTalkParam(int32_t, int32_t) { return 0; }
};

#pragma once
// CActFuncStatusTalkActor: the talk of an event actor, as the event scene
// that plays it reports it: state 0 while it does not talk, 2 in the talk's
// second stage, 1 otherwise; code 0; the turn range and the parameter are
// the scene's turn and talk values. Argument: the actor index.

#include <cstdint>

class CActFuncStatusTalkActor {
 public:
  CActFuncStatusTalkActor() = default;
  virtual ~CActFuncStatusTalkActor() = default;
  virtual int32_t GetTalkState(int32_t index);
  virtual int32_t GetTalkCode(int32_t) { return 0; }
  virtual float GetTalkTurnRange(int32_t index);
  virtual int32_t GetTalkParam(int32_t index);
};

#pragma once
// CActActSeqBase: a short scripted scene that takes control of one actor at
// a stage gimmick. The manager keeps the storage of its four sequences and
// the list of running ones; the action library builds the two kinds in
// that storage.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;

class CActActSeqBase {
 public:
  CActActSeqBase() = default;
  CActActSeqBase(const CActActSeqBase&) = delete;
  CActActSeqBase& operator=(const CActActSeqBase&) = delete;

  // Slots in table order; slot 0 is the destructor (releases nothing).
  virtual ~CActActSeqBase() = default;
  virtual void Start() { flags |= kRunning; }  // 1
  virtual void Reset() {                       // 2
    actor = nullptr;
    kind = -1;
    gimmick = -1;
    timer = 0.0f;
    flags = 0;
  }
  virtual bool Update() = 0;                   // 3: true = ended
  virtual void OnEnd(hxgl::S_VECTOR4*) {}      // 4

  static constexpr uint32_t kRunning = 1;

  CActDataBase* actor = nullptr;  // the actor under control
  int32_t kind = -1;              // 0 purler, 1 break-bridge
  int32_t gimmick = -1;
  float timer = 0.0f;             // frames since the start
  uint32_t flags = 0;
};

// The bytes the manager keeps for each of its four sequences; the action
// library's sequence classes must fit. The manager builds them through
// ActorServices::constructActionSequence when it is made.
inline constexpr uint32_t kActSeqStorageBytes = 128;
inline constexpr int32_t kActSeqCount = 4;

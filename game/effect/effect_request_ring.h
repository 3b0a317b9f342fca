#pragma once
// EffectRequestRing: a fixed ring of three-word requests that one side
// posts into and another drains in order. Its buffer comes from the program
// heap and is sized once; a full ring drops what is posted to it, so a
// burst never grows memory nor overwrites a request that is still queued.
// Unlocked: the owner serialises posting and draining.

#include <cstdint>

// The actor whose motion posted it, the kind's parameter and the kind.
struct BattleFxRequest {
  const void* actor;
  uintptr_t parameter;
  int32_t kind;
};

struct EffectRequestRing {
  EffectRequestRing() = default;
  ~EffectRequestRing() { Release(); }
  EffectRequestRing(const EffectRequestRing&) = delete;
  EffectRequestRing& operator=(const EffectRequestRing&) = delete;

  // A cleared buffer of `n` requests from the program heap (the previous
  // one given back first); false, with no buffer, for n 0 or when the heap
  // refuses.
  bool Init(uint32_t n);
  // The buffer back to the program heap when the ring owns it; empty.
  void Release();
  // {actor, parameter, kind} behind the last request; the slot written, or
  // null (nothing stored) when the ring is full or has no buffer.
  BattleFxRequest* Push(const void* actor, uintptr_t parameter, int32_t kind);
  // The oldest request taken off; false when the ring is empty.
  bool Take(BattleFxRequest* out);
  // Empty, every slot rewritten as {null, 0, -1}.
  void Clear();

  BattleFxRequest* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t head = 0;
  uint32_t count = 0;
  bool owned = false;
};

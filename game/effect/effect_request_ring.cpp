/*
 * Keeps a first-in, first-out queue in a circular buffer: head marks the oldest request and count
 * says how many follow from there, so the write position is worked out on each Push.
 */
#include "game/effect/effect_request_ring.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

bool EffectRequestRing::Init(uint32_t n) {
  Release();
  // The division keeps the 32-bit byte count from wrapping to a block too small for n requests.
  if (n == 0 || n > UINT32_MAX / sizeof(BattleFxRequest)) return false;
  const uint32_t bytes = static_cast<uint32_t>(n * sizeof(BattleFxRequest));
  void* memory = GetProgramHeap().heap.AllocAligned(bytes, 16);
  if (memory == nullptr) return false;
  std::memset(memory, 0, bytes);
  buffer = static_cast<BattleFxRequest*>(memory);
  capacity = n;
  owned = true;
  return true;
}

void EffectRequestRing::Release() {
  if (owned && buffer != nullptr) GetProgramHeap().heap.Free(buffer);
  buffer = nullptr;
  owned = false;
  capacity = 0;
  head = 0;
  count = 0;
}

BattleFxRequest* EffectRequestRing::Push(const void* actor, uintptr_t parameter, int32_t kind) {
  if (buffer == nullptr || count >= capacity) return nullptr;
  // With capacity 4, head 3 and count 2, the new request goes to slot 5 % 4 = 1.
  BattleFxRequest* slot = &buffer[(head + count) % capacity];
  *slot = BattleFxRequest{actor, parameter, kind};
  ++count;
  return slot;
}

bool EffectRequestRing::Take(BattleFxRequest* out) {
  if (buffer == nullptr || count == 0) return false;
  *out = buffer[head];
  --count;
  head = (head + 1) % capacity;
  return true;
}

void EffectRequestRing::Clear() {
  for (uint32_t i = 0; buffer != nullptr && i < capacity; ++i) buffer[i] = BattleFxRequest{nullptr, 0, -1};
  head = 0;
  count = 0;
}

#pragma once
// COM bookkeeping: per-thread initialisation, task memory and a reference
// counted base. There is no class activation; objects come from named
// factories of their groups.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pf/result.h"

namespace pf::com {

// S_OK the first time on a thread, S_FALSE when already initialised there
// (both count). The threading model is accepted and not checked.
HResult Initialize(bool multithreaded);
// Balances one Initialize that returned S_OK or S_FALSE; does nothing on a
// thread with none left.
void Uninitialize();
// How many unbalanced Initialize calls the calling thread has.
uint32_t InitializeDepth();

// The C heap; null when out of memory. Zero bytes still give a block.
void* TaskMemAlloc(size_t bytes);
void TaskMemFree(void* p);  // null is ignored

// Reference-counted base of the platform's COM-shaped objects.
class CUnknown {
 public:
  uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // A reference only while another is still held: false once the count
  // has reached 0 (the object is being destroyed).
  bool TryAddRef() {
    uint32_t refs = refs_.load(std::memory_order_relaxed);
    while (refs != 0) {
      if (refs_.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
  }
  uint32_t Release() {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  CUnknown() = default;
  virtual ~CUnknown() = default;

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace pf::com

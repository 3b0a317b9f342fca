// COM bookkeeping. Nothing here talks to other threads: each thread only
// counts its own Initialize calls.

#include "pf/com.h"

#include <cstdlib>

namespace pf::com {

namespace {
thread_local uint32_t t_depth = 0;
}  // namespace

// The threading model is accepted and not kept: no pf object cares which
// apartment its caller is in.
HResult Initialize(bool /*multithreaded*/) { return t_depth++ == 0 ? S_OK : S_FALSE; }

void Uninitialize() {
  if (t_depth > 0) --t_depth;
}

uint32_t InitializeDepth() { return t_depth; }

// A zero-byte request still gets a distinct block, as CoTaskMemAlloc does.
void* TaskMemAlloc(size_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }

void TaskMemFree(void* p) { std::free(p); }

}  // namespace pf::com

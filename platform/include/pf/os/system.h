#pragma once
// Process-wide odds and ends: global memory, CPU features, the debug sink
// and process exit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pf::os {

// GlobalAlloc / GlobalFree over the C heap; null on failure. Zeroed when
// `zeroInit`.
void* GlobalAlloc(size_t bytes, bool zeroInit);
void GlobalFree(void* p);

// The cpuid leaves the engine asks about. SSE2 is reported on every host.
struct CpuFeatures {
  bool sse;
  bool sse2;
  bool sse3;
  bool ssse3;
  bool sse41;
  bool sse42;
  bool avx;
  uint32_t logicalProcessors;
};
CpuFeatures GetCpuFeatures();

// OutputDebugString: dropped unless a sink is set (tests capture it).
void DebugOutput(const char* text);
void SetDebugSink(std::function<void(std::string_view)> sink);

// Stops pf's own threads, then std::exit so exit-time destructors run.
[[noreturn]] void ExitProcess(uint32_t code);

}  // namespace pf::os

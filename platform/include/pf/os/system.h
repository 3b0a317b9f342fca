#pragma once
// Process-wide odds and ends: global memory, CPU features, the debug sink
// and process exit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pf::os {

// GlobalAlloc / GlobalFree over the C heap. Null on failure, with the last
// error 8 (a request above PTRDIFF_MAX fails without reaching the heap).
// Zeroed when `zeroInit`. Zero bytes still give a block.
void* GlobalAlloc(size_t bytes, bool zeroInit);
void GlobalFree(void* p);  // null is ignored
// The blocks GlobalAlloc gave out that GlobalFree has not taken back.
size_t GetGlobalBlockCount();

// What cpuid says about the host. SSE and SSE2 are reported on every host:
// the sound core refuses to start without SSE2, and nothing in the program
// depends on the instructions being there (its kernels are portable C++).
struct CpuFeatures {
  bool mmx;
  bool sse;
  bool sse2;
  bool sse3;
  bool ssse3;
  bool sse41;
  bool sse42;
  bool avx;  // and the operating system saves the AVX registers
  bool amd3dNow;
  uint32_t logicalProcessors;  // online processors, at least 1
};
CpuFeatures GetCpuFeatures();

// IsProcessorFeaturePresent numbers (the ones the program asks about).
inline constexpr uint32_t kProcessorFeatureMmx = 3;
inline constexpr uint32_t kProcessorFeatureSse = 6;
inline constexpr uint32_t kProcessorFeature3dNow = 7;
inline constexpr uint32_t kProcessorFeatureSse2 = 10;
inline constexpr uint32_t kProcessorFeatureSse3 = 13;
// False for numbers not listed above.
bool IsProcessorFeaturePresent(uint32_t feature);

// OutputDebugString: `text` is CP950 and reaches the sink as UTF-8 (bytes
// with no UTF-8 form as "\xNN"). Dropped unless a sink is set. The sink is
// called under a lock, one text at a time; once SetDebugSink returns, the
// previous sink is no longer running and is never called again. Null turns
// the output off.
void DebugOutput(const char* text);
void SetDebugSink(std::function<void(std::string_view utf8)> sink);

// Stops pf's own threads, then std::exit so exit-time destructors run.
[[noreturn]] void ExitProcess(uint32_t code);

}  // namespace pf::os

// Process-wide odds and ends.
//
//   1. Global memory
//   2. CPU features
//   3. Debug output
//   4. Exit hooks and process exit
//   5. Teardown after the program's statics

#include "pf/os/system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "pf/os/codepage.h"
#include "pf/os/error.h"
#include "platform/os/ascii.h"
#include "platform/os/exit_hooks.h"
#include "platform/os/immortal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define PF_HAS_CPUID 1
#else
#define PF_HAS_CPUID 0
#endif

namespace pf::os {

// The registries below are never destroyed, so they work from any static
// constructor or destructor of the program.
using internal::Immortal;

// ---------------------------------------------------------------------------
// 1. Global memory

namespace {

// Blocks given out and not freed yet.
std::atomic<size_t> g_globalBlocks{0};

}  // namespace

void* GlobalAlloc(size_t bytes, bool zeroInit) {
  void* p = nullptr;
  if (bytes <= static_cast<size_t>(PTRDIFF_MAX)) {
    size_t n = bytes != 0 ? bytes : 1;
    p = zeroInit ? std::calloc(n, 1) : std::malloc(n);
  }
  if (p == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
  } else {
    g_globalBlocks.fetch_add(1, std::memory_order_relaxed);
  }
  return p;
}

void GlobalFree(void* p) {
  if (p == nullptr) return;
  g_globalBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

size_t GetGlobalBlockCount() { return g_globalBlocks.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// 2. CPU features

CpuFeatures GetCpuFeatures() {
  CpuFeatures f{};
#if PF_HAS_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    f.mmx = (d >> 23) & 1;
    f.sse = (d >> 25) & 1;
    f.sse2 = (d >> 26) & 1;
    f.sse3 = c & 1;
    f.ssse3 = (c >> 9) & 1;
    f.sse41 = (c >> 19) & 1;
    f.sse42 = (c >> 20) & 1;
    // AVX is usable only when the kernel saves the YMM state (XCR0 bits 1
    // and 2), which XGETBV can tell only when OSXSAVE is set.
    if (((c >> 27) & 1) && ((c >> 28) & 1)) {
      uint32_t lo = 0, hi = 0;
      __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      f.avx = (lo & 6u) == 6u;
    }
  }
  // __get_cpuid checks the highest extended leaf first.
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) f.amd3dNow = (d >> 31) & 1;
#endif
  f.sse = true;
  f.sse2 = true;
  unsigned n = std::thread::hardware_concurrency();
  f.logicalProcessors = n != 0 ? n : 1;
  return f;
}

bool IsProcessorFeaturePresent(uint32_t feature) {
  CpuFeatures f = GetCpuFeatures();
  switch (feature) {
    case kProcessorFeatureMmx: return f.mmx;
    case kProcessorFeatureSse: return f.sse;
    case kProcessorFeature3dNow: return f.amd3dNow;
    case kProcessorFeatureSse2: return f.sse2;
    case kProcessorFeatureSse3: return f.sse3;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// 3. Debug output

namespace {

using Sink = std::function<void(std::string_view)>;

struct DebugSinkState {
  // Recursive so a sink may itself write debug output.
  std::recursive_mutex mutex;
  std::shared_ptr<const Sink> sink;
};

// Bytes iconv refuses (a lone lead byte, an unmapped pair) become "\xNN" so
// the text stays readable and the sink still gets UTF-8.
std::string DebugText(std::string_view cp950) {
  if (!internal::HasHighByte(cp950)) return std::string(cp950);
  std::string out;
  if (Cp950ToUtf8(cp950, &out)) return out;
  out.clear();
  char hex[8];
  for (char c : cp950) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace

void DebugOutput(const char* text) {
  if (text == nullptr) return;
  DebugSinkState& s = Immortal<DebugSinkState>();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The local reference keeps the sink alive if it replaces itself.
  std::shared_ptr<const Sink> sink = s.sink;
  if (sink) (*sink)(DebugText(text));
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
  std::shared_ptr<const Sink> next;
  if (sink) next = std::make_shared<const Sink>(std::move(sink));
  DebugSinkState& s = Immortal<DebugSinkState>();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.sink = std::move(next);
}

// ---------------------------------------------------------------------------
// 4. Exit hooks and process exit

namespace {

// pf owns a handful of threads at most, so a fixed table does: registering
// never allocates, even while the process is running out of memory.
constexpr size_t kMaxExitHooks = 32;

struct ExitHooks {
  struct Entry {
    uint32_t id;
    internal::ExitHook hook;
    void* context;
  };
  std::mutex mutex;
  Entry entries[kMaxExitHooks] = {};
  size_t count = 0;
  uint32_t nextId = 1;
};

}  // namespace

namespace internal {

uint32_t RegisterExitHook(ExitHook hook, void* context) {
  if (hook == nullptr) return 0;
  ExitHooks& h = Immortal<ExitHooks>();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.count == kMaxExitHooks) return 0;
  uint32_t id = h.nextId++;
  if (id == 0) id = h.nextId++;
  h.entries[h.count++] = ExitHooks::Entry{id, hook, context};
  return id;
}

void UnregisterExitHook(uint32_t id) {
  ExitHooks& h = Immortal<ExitHooks>();
  std::lock_guard<std::mutex> lock(h.mutex);
  for (size_t i = 0; i < h.count; ++i) {
    if (h.entries[i].id != id) continue;
    for (size_t j = i + 1; j < h.count; ++j) h.entries[j - 1] = h.entries[j];
    --h.count;
    return;
  }
}

void RunExitHooks() {
  ExitHooks& h = Immortal<ExitHooks>();
  for (;;) {
    ExitHooks::Entry entry;
    {
      std::lock_guard<std::mutex> lock(h.mutex);
      if (h.count == 0) return;
      entry = h.entries[--h.count];
    }
    entry.hook(entry.context);
  }
}

}  // namespace internal

void ExitProcess(uint32_t code) {
  static std::atomic<bool> exiting{false};
  // A second exit while the first is under way (from a hook, an exit-time
  // destructor or another thread) must not enter std::exit again.
  if (exiting.exchange(true)) std::_Exit(static_cast<int>(code));
  internal::RunExitHooks();
  std::exit(static_cast<int>(code));
}

// ---------------------------------------------------------------------------
// 5. Teardown after the program's statics
//
// Static destructors and atexit handlers run in the reverse order of
// construction and registration. This object is built before every static
// of default priority (the program's), so its destructor runs after all of
// theirs: the place for pf's final teardown when the program returns from
// main or calls std::exit without ExitProcess.

namespace {

struct Teardown {
  ~Teardown() { internal::RunExitHooks(); }
};

__attribute__((init_priority(101))) Teardown g_teardown;

}  // namespace

}  // namespace pf::os

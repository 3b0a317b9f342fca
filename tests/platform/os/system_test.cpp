#include "pf/os/path.h"
#include "pf/os/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pf/os/error.h"
#include "pf/os/file.h"
#include "platform/testkit/sandbox.h"
#include "platform/os/exit_hooks.h"

namespace {

// ---------------------------------------------------------------------------
// Global memory

TEST(GlobalAlloc, ZeroInitAndFailure) {
  // Sanitizer builds fill fresh blocks with garbage, so a block that is not
  // zeroed does not read as zero by luck.
  const size_t sizes[] = {0, 1, 7, 4096, 65536 + 3, size_t{4} << 20};
  const size_t blocks = pf::os::GetGlobalBlockCount();
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    // A freed, dirtied block of the same size is the likely one to come back.
    auto* dirty = static_cast<unsigned char*>(pf::os::GlobalAlloc(size, false));
    ASSERT_NE(dirty, nullptr);
    for (size_t i = 0; i < size; ++i) dirty[i] = 0x5A;
    pf::os::GlobalFree(dirty);

    auto* zeroed = static_cast<unsigned char*>(pf::os::GlobalAlloc(size, true));
    ASSERT_NE(zeroed, nullptr);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; ++i) nonZero += zeroed[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(pf::os::GetGlobalBlockCount(), blocks + 1);
    pf::os::GlobalFree(zeroed);
    EXPECT_EQ(pf::os::GetGlobalBlockCount(), blocks);
  }
  pf::os::GlobalFree(nullptr);
  EXPECT_EQ(pf::os::GetGlobalBlockCount(), blocks);

  const size_t impossible[] = {SIZE_MAX, static_cast<size_t>(PTRDIFF_MAX) + 1};
  for (size_t size : impossible) {
    for (bool zero : {false, true}) {
      pf::os::SetLastError(0);
      EXPECT_EQ(pf::os::GlobalAlloc(size, zero), nullptr);
      EXPECT_EQ(pf::os::GetLastError(), pf::os::kErrorNotEnoughMemory);
    }
  }
  pf::os::GlobalFree(nullptr);
}

// ---------------------------------------------------------------------------
// CPU features

TEST(CpuFeatures, Sse2EverywhereAndQueriesAgree) {
  pf::os::CpuFeatures f = pf::os::GetCpuFeatures();
  EXPECT_TRUE(f.sse);
  EXPECT_TRUE(f.sse2);
  EXPECT_GE(f.logicalProcessors, 1u);

  struct Case {
    uint32_t feature;
    bool expected;
  };
  const Case cases[] = {
      {pf::os::kProcessorFeatureMmx, f.mmx},
      {pf::os::kProcessorFeatureSse, true},
      {pf::os::kProcessorFeature3dNow, f.amd3dNow},
      {pf::os::kProcessorFeatureSse2, true},
      {pf::os::kProcessorFeatureSse3, f.sse3},
      {0, false},
      {12, false},
      {0xFFFFFFFFu, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::os::IsProcessorFeaturePresent(c.feature), c.expected) << c.feature;
  }
}

// ---------------------------------------------------------------------------
// Debug output

class DebugOutputTest : public ::testing::Test {
 protected:
  void TearDown() override { pf::os::SetDebugSink(nullptr); }

  void Capture() {
    pf::os::SetDebugSink([this](std::string_view text) { captured_.emplace_back(text); });
  }

  std::vector<std::string> captured_;
};

TEST_F(DebugOutputTest, SinkReceivesUtf8) {
  pf::os::DebugOutput("dropped: no sink yet\n");
  Capture();
  struct Case {
    const char* cp950;
    const char* utf8;
  };
  const Case cases[] = {
      {"plain text\n", "plain text\n"},
      {"", ""},
      {"\xA4\x40\xB3\x5C", "\xE4\xB8\x80\xE8\xA8\xB1"},  // U+4E00 U+8A31
      // No UTF-8 form: escaped, not dropped and not passed through raw.
      {"ok\xFF", "ok\\xFF"},
      {"cut \xA4", "cut \\xA4"},
  };
  for (const Case& c : cases) pf::os::DebugOutput(c.cp950);
  pf::os::DebugOutput(nullptr);
  ASSERT_EQ(captured_.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(captured_[i], cases[i].utf8) << i;

  pf::os::SetDebugSink(nullptr);
  pf::os::DebugOutput("dropped again");
  EXPECT_EQ(captured_.size(), std::size(cases));
}

TEST_F(DebugOutputTest, SinkMayWriteAndReplaceItself) {
  int calls = 0;
  pf::os::SetDebugSink([&](std::string_view text) {
    ++calls;
    if (text == "outer") pf::os::DebugOutput("inner");
    if (text == "last") pf::os::SetDebugSink(nullptr);
  });
  pf::os::DebugOutput("outer");
  EXPECT_EQ(calls, 2);
  pf::os::DebugOutput("last");
  pf::os::DebugOutput("after");
  EXPECT_EQ(calls, 3);
}

// Writers on many threads while the sink is swapped: every text reaches
// exactly one sink, and a sink is never called once it has been replaced.
TEST_F(DebugOutputTest, ThreadsShareTheSinkSafely) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 500;
  std::atomic<int> late{0};
  std::vector<std::string> first, second;  // unlocked: the sink lock guards them
  std::atomic<bool> firstRetired{false};
  pf::os::SetDebugSink([&](std::string_view text) {
    if (firstRetired.load()) ++late;
    first.emplace_back(text);
  });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kTexts; ++i) pf::os::DebugOutput("text");
    });
  }
  std::this_thread::yield();
  pf::os::SetDebugSink([&](std::string_view text) { second.emplace_back(text); });
  firstRetired = true;
  for (std::thread& t : threads) t.join();
  pf::os::SetDebugSink(nullptr);

  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(first.size() + second.size(), size_t{kThreads} * kTexts);
}

// ---------------------------------------------------------------------------
// Exit hooks and process exit

void Record(void* context) {
  auto* log = static_cast<std::vector<int>*>(context);
  log->push_back(static_cast<int>(log->size()));
}

struct Tagged {
  std::vector<std::string>* log;
  const char* tag;
};

void RecordTag(void* context) {
  auto* t = static_cast<Tagged*>(context);
  t->log->push_back(t->tag);
}

TEST(ExitHooks, RunNewestFirstOnceEach) {
  namespace in = pf::os::internal;
  std::vector<std::string> log;
  Tagged a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, d{&log, "d"};
  uint32_t ia = in::RegisterExitHook(RecordTag, &a);
  uint32_t ib = in::RegisterExitHook(RecordTag, &b);
  uint32_t ic = in::RegisterExitHook(RecordTag, &c);
  EXPECT_NE(ia, 0u);
  EXPECT_NE(ib, ia);
  EXPECT_NE(ic, ib);
  EXPECT_EQ(in::RegisterExitHook(nullptr, nullptr), 0u);
  in::UnregisterExitHook(ib);
  in::UnregisterExitHook(ib);      // twice: ignored
  in::UnregisterExitHook(0xBADu);  // never issued: ignored

  // A hook that registers another while the hooks run: the new one runs too.
  struct Chain {
    Tagged* next;
  } chain{&d};
  in::RegisterExitHook(
      [](void* context) {
        in::RegisterExitHook(RecordTag, static_cast<Chain*>(context)->next);
      },
      &chain);

  in::RunExitHooks();
  EXPECT_EQ(log, (std::vector<std::string>{"d", "c", "a"}));
  in::RunExitHooks();
  EXPECT_EQ(log.size(), 3u);
  in::UnregisterExitHook(ia);  // already ran: ignored
}

TEST(ExitHooks, FullTableRefusesWithoutLosingTheOthers) {
  namespace in = pf::os::internal;
  std::vector<int> log;
  int registered = 0;
  while (registered < 10000 && in::RegisterExitHook(Record, &log) != 0) ++registered;
  EXPECT_LT(registered, 10000);
  EXPECT_GE(registered, 4);  // room for the mixer, movie and a few more
  in::RunExitHooks();
  EXPECT_EQ(static_cast<int>(log.size()), registered);
  EXPECT_NE(in::RegisterExitHook(Record, &log), 0u);  // room again
  in::RunExitHooks();
}

// Stands for a static of the program: built after pf's own, so torn down
// before pf's final teardown. Silent unless a death test arms it.
struct ProgramStatic {
  ~ProgramStatic() {
    if (armed) std::fputs("program-static;", stderr);
  }
  bool armed = false;
} g_programStatic;

void Say(void* text) { std::fputs(static_cast<const char*>(text), stderr); }

// A static of the program that still resolves paths in its destructor, as
// the input maps do when they are saved at exit.
struct PathUserStatic {
  ~PathUserStatic() {
    if (!armed) return;
    char full[pf::os::kMaxPath];
    if (pf::os::GetFullPathName("inputmap1.dat", sizeof(full), full, nullptr) != 0) {
      std::fputs(full, stderr);
    }
  }
  bool armed = false;
} g_pathUserStatic;

TEST(ExitProcessDeathTest, HooksRunThenStaticsThenPfTeardown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace in = pf::os::internal;

  // ExitProcess runs the hooks first (newest first), then std::exit runs
  // the destructors.
  EXPECT_EXIT(
      {
        g_programStatic.armed = true;
        in::RegisterExitHook(Say, const_cast<char*>("hook-a;"));
        in::RegisterExitHook(Say, const_cast<char*>("hook-b;"));
        pf::os::ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "^hook-b;hook-a;program-static;$");

  // Leaving without ExitProcess: the hooks still run, after the program's
  // statics are gone.
  EXPECT_EXIT(
      {
        g_programStatic.armed = true;
        in::RegisterExitHook(Say, const_cast<char*>("pf-teardown;"));
        std::exit(5);
      },
      ::testing::ExitedWithCode(5), "^program-static;pf-teardown;$");

  // A hook that exits again ends the process at once with its own code.
  EXPECT_EXIT(
      {
        g_programStatic.armed = true;
        in::RegisterExitHook([](void*) { pf::os::ExitProcess(9); }, nullptr);
        pf::os::ExitProcess(4);
      },
      ::testing::ExitedWithCode(9), "^$");
}

// The virtual current directory must outlive the program's statics: their
// destructors resolve paths (a name long enough to live on the heap, so a
// destroyed directory string is caught by the address checker).
TEST(ExitProcessDeathTest, CurrentDirectoryOutlivesProgramStatics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* sandbox = new pf::testkit::Sandbox();  // left to the exit hook below
        pf::os::internal::RegisterExitHook(
            [](void* box) {
              std::error_code ec;
              std::filesystem::remove_all(static_cast<pf::testkit::Sandbox*>(box)->Root(), ec);
            },
            sandbox);
        pf::os::CreateDirectory("G:\\a-folder-name-longer-than-a-small-string");
        pf::os::SetCurrentDirectory("G:\\a-folder-name-longer-than-a-small-string");
        g_pathUserStatic.armed = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^G:\\\\a-folder-name-longer-than-a-small-string\\\\inputmap1\\.dat$");
}

}  // namespace

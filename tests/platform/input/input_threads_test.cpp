// Threads: events reported on the main thread while another thread reads,
// and one script polled on the main thread or on a frame-stepping worker.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pf/input.h"
#include "pf/os/time.h"
#include "platform/testkit/clock.h"
#include "tests/platform/input/input_world.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::input::test {
namespace {

using os::test::Runner;
using os::test::SpinUntil;
using testkit::InputScript;

TEST(InputThreadsTest, EventsReportedWhileAnotherThreadReadsArriveOnceAndInOrder) {
  constexpr uint32_t kEvents = 20'000;
  constexpr uint32_t kBuffer = 64;
  // Event i: key 1 + (i / 2) % 254, down for even i, so each one is a change.
  auto key = [](uint32_t i) { return static_cast<uint8_t>(1 + (i / 2) % 254); };
  World w;
  CInputDevice8* keyboard = w.Create(kSysKeyboard);
  ASSERT_EQ(keyboard->SetDataFormat(CInputDevice8::kKeyboard), S_OK);
  ASSERT_EQ(keyboard->SetCooperativeLevel(w.window, kCoopNonExclusive | kCoopBackground), S_OK);
  ASSERT_EQ(keyboard->SetBufferSize(kBuffer), S_OK);
  ASSERT_EQ(keyboard->Acquire(), S_OK);

  std::atomic<uint32_t> received{0};
  std::atomic<bool> failed{false};
  std::vector<InputEvent> seen;
  seen.reserve(kEvents);
  Runner reader([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(os::test::kHangMs);
    InputEvent events[kBuffer];
    while (received.load(std::memory_order_relaxed) < kEvents) {
      uint32_t count = kBuffer;
      // S_FALSE would be a dropped event: the writer never runs that far ahead.
      if (keyboard->GetDeviceData(events, &count) != S_OK ||
          std::chrono::steady_clock::now() > limit) {
        failed.store(true);
        return 1u;
      }
      seen.insert(seen.end(), events, events + count);
      received.fetch_add(count, std::memory_order_release);
      if (count == 0) os::Sleep(0);
    }
    return 0u;
  });
  for (uint32_t i = 0; i < kEvents; ++i) {
    ASSERT_TRUE(SpinUntil([&] {
      return failed.load() || i - received.load(std::memory_order_acquire) < kBuffer;
    }));
    ASSERT_FALSE(failed.load()) << "at event " << i;
    w.script.Key(InputScript::kNow, key(i), i % 2 == 0);
  }
  ASSERT_TRUE(reader.Join());
  ASSERT_FALSE(failed.load());
  ASSERT_EQ(seen.size(), kEvents);
  for (uint32_t i = 0; i < kEvents; ++i) {
    ASSERT_EQ(seen[i].offset, key(i)) << i;
    ASSERT_EQ(seen[i].data, i % 2 == 0 ? kDown : 0u) << i;
    ASSERT_EQ(seen[i].sequence, i + 1) << i;
  }
  EXPECT_TRUE(ReadEvents(keyboard).events.empty());
}

// --- One script, two threads ---

using Trace = std::vector<std::string>;

void Note(Trace* trace, int frame, const char* device, const char* what, uint32_t a = 0,
          uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
  char line[96];
  std::snprintf(line, sizeof(line), "f%d %s %s %x %x %x %x", frame, device, what, a, b, c, d);
  trace->push_back(line);
}

// The program's input frame: each pad polled, read and its state taken,
// re-acquired after a failure; then the keyboard read.
class Game {
 public:
  explicit Game(World& w) {
    pads_[0] = w.Pad(0, 10, false);
    pads_[1] = w.Pad(1, 10, false);
    keyboard_ = w.Keyboard();
  }

  void Step(int frame, Trace* trace) {
    const char* names[] = {"pad0", "pad1"};
    for (int i = 0; i < 2; ++i) {
      CInputDevice8* pad = pads_[i];
      HResult hr = pad->Poll();
      if (Succeeded(hr)) hr = Read(frame, names[i], pad, trace);
      if (Failed(hr)) {
        Note(trace, frame, names[i], "fail", static_cast<uint32_t>(hr),
             static_cast<uint32_t>(pad->Acquire()));
        continue;
      }
      HResult stateHr = S_OK;
      const Joystick2State s = PadState(pad, &stateHr);
      Note(trace, frame, names[i], "state", static_cast<uint32_t>(stateHr),
           static_cast<uint32_t>(s.x), static_cast<uint32_t>(s.y), s.pov[0]);
    }
    const HResult hr = Read(frame, "keys", keyboard_, trace);
    if (Failed(hr)) {
      Note(trace, frame, "keys", "fail", static_cast<uint32_t>(hr),
           static_cast<uint32_t>(keyboard_->Acquire()));
    }
  }

 private:
  static HResult Read(int frame, const char* name, CInputDevice8* device, Trace* trace) {
    const ReadResult r = ReadEvents(device);
    for (const InputEvent& e : r.events) {
      Note(trace, frame, name, "event", e.offset, e.data, e.sequence, e.timestamp);
    }
    if (r.hr == S_FALSE) Note(trace, frame, name, "dropped");
    return r.hr;
  }

  CInputDevice8* pads_[2] = {};
  CInputDevice8* keyboard_ = nullptr;
};

constexpr int kFrames = 9;

Trace RunScript(bool onWorker) {
  World w;
  os::SetTickStart(0x10000);  // timestamps from the same start in both runs
  EXPECT_EQ(w.script.AttachPad(MakePad("Pad A")), 0);
  EXPECT_EQ(w.script.AttachPad(MakePad("Pad B", 8, 1, 2)), 1);
  // Poll clock: each device's own rounds, one per frame.
  w.script.Button(1, 0, 0, true)  // before the first acquisition: state only
      .Button(2, 0, 1, true)
      .Axis(3, 0, 0, kAxisMax)
      .Pov(4, 0, 9000)  // while the window is inactive
      .Button(6, 0, 1, false)
      .Pov(7, 0, kPovCentred)
      .Button(2, 1, 3, true)
      .Axis(5, 1, 1, -20000)
      .Unplug(7, 1)
      .Key(1, kDikA, true)
      .Key(3, kDikA, false)
      .Key(4, kDikB, true)
      .Key(6, kDikC, true);
  for (uint8_t key = 0x10; key < 0x1C; ++key) w.script.Key(8, key, true);
  // Pump clock: the frames' PeekMessage passes.
  w.windows.Deactivate(4).Activate(5);
  Game game(w);
  Trace trace;
  if (!onWorker) {
    for (int frame = 1; frame <= kFrames; ++frame) {
      testkit::Clock::AdvanceMs(16);
      w.Pump();
      game.Step(frame, &trace);
    }
    return trace;
  }
  // The main thread pumps, then lets the worker step the frame and waits
  // for it, as the program's frame-stepping thread does.
  std::atomic<int> go{0};
  std::atomic<int> done{0};
  Runner worker([&] {
    for (int frame = 1; frame <= kFrames; ++frame) {
      if (!SpinUntil([&] { return go.load(std::memory_order_acquire) >= frame; })) return 1u;
      game.Step(frame, &trace);
      done.store(frame, std::memory_order_release);
    }
    return 0u;
  });
  for (int frame = 1; frame <= kFrames; ++frame) {
    testkit::Clock::AdvanceMs(16);
    w.Pump();
    go.store(frame, std::memory_order_release);
    EXPECT_TRUE(SpinUntil([&] { return done.load(std::memory_order_acquire) >= frame; }));
  }
  EXPECT_TRUE(worker.Join());
  return trace;
}

bool Has(const Trace& trace, const std::string& line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

TEST(InputThreadsTest, OneScriptGivesTheSameEventsOnTheMainThreadOrAWorker) {
  const Trace onMain = RunScript(false);
  const Trace onWorker = RunScript(true);
  EXPECT_EQ(onMain, onWorker);
  // The trace is the script's: the pads start unacquired, the window's
  // deactivation at pump 4 costs frame 4, pad B is gone from poll 7, and
  // poll 8's twelve keys overflow the keyboard's buffer.
  EXPECT_TRUE(Has(onMain, "f1 pad0 fail 8007000c 0 0 0")) << ::testing::PrintToString(onMain);
  EXPECT_TRUE(Has(onMain, "f2 pad0 state 0 0 0 ffff"));
  EXPECT_TRUE(Has(onMain, "f4 keys fail 8007001e 80070005 0 0"));
  EXPECT_TRUE(Has(onMain, "f6 pad0 state 0 ff 0 2328"));  // the POV turned while inactive
  EXPECT_TRUE(Has(onMain, "f7 pad1 fail 80040209 80040209 0 0"));
  EXPECT_TRUE(Has(onMain, "f8 keys dropped 0 0 0 0"));
}

}  // namespace
}  // namespace pf::input::test

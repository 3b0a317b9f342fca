// Tests of the background readers: slot order, requests and duplicates,
// cancel, stop and hold, notifications (re-entrant ones included), the
// whole-file load, and shutdown while a job is reading.

#include "game/data/archive/back_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "game/data/archive/file_threads.h"
#include "tests/game/data/archive/archive_fixture.h"

namespace {

// Enough jobs to fill the eight slots of a reader and still have a ninth to refuse. The readers
// tell jobs apart by function pointer, so each one is its own template instance.
constexpr int kJobCount = 12;
constexpr int32_t kSmallId = 5;
constexpr int32_t kPackedId = 9;
constexpr uint32_t kPackedBytes = 1u << 20;

// What the jobs and notify functions saw. Jobs run on the readers'
// threads; notify functions on the polling (test) thread.
std::atomic<bool> g_gateOpen[kJobCount];
std::atomic<int32_t> g_runs[kJobCount];
// The state each job read for its own request at the start of its run.
std::atomic<uint32_t> g_ownState[kJobCount];
// A job takes no arguments, so it learns from here which reader to ask about itself.
std::atomic<int32_t> g_jobReader[kJobCount];
// Guards g_runLog, which jobs on both readers' threads append to while the test thread reads it.
std::mutex g_logMutex;
// Job numbers in the order in which their runs began.
std::vector<int> g_runLog;

struct Note {
  uint32_t state;
  uint32_t waited;
};
// Plain vectors without a lock: unlike the run log they are touched on the test thread alone.
std::vector<Note> g_notes[kJobCount];
// A test's own reaction to a report. It is called after the report is recorded, so a hook that
// cancels its own job still leaves its note.
void (*g_onNotify[kJobCount])(uint32_t state) = {};

// Runs until its gate opens or a stop is raised (bounded by WaitFor).
template <int N>
void Job() {
  // Stored before g_runs goes up, because a test reads this value as soon as it sees the count.
  g_ownState[N].store(GetBackReadResult(g_jobReader[N].load(), &Job<N>));
  {
    // The lock is dropped before the wait below. Held through it, it would block RunLog and a job
    // on the other reader.
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_runLog.push_back(N);
  }
  g_runs[N].fetch_add(1);
  // Watching the stop flag lets a job whose gate is shut end when the readers are stopped.
  WaitFor([] { return g_gateOpen[N].load() || IsBackReadStopPending(); });
}

template <int N>
void Notify(uint32_t state, uint32_t waited) {
  g_notes[N].push_back({state, waited});
  if (g_onNotify[N] != nullptr) g_onNotify[N](state);
}

// Builds a table of function pointers so that a job can be picked by a run-time index: kJobs[2] is
// &Job<2>.
template <int... N>
constexpr std::array<BackReadJob, sizeof...(N)> MakeJobs(std::integer_sequence<int, N...>) {
  return {&Job<N>...};
}
template <int... N>
constexpr std::array<BackReadNotify, sizeof...(N)> MakeNotifies(std::integer_sequence<int, N...>) {
  return {&Notify<N>...};
}
constexpr auto kJobs = MakeJobs(std::make_integer_sequence<int, kJobCount>{});
constexpr auto kNotifies = MakeNotifies(std::make_integer_sequence<int, kJobCount>{});

// Indexes 0 to 4 into kJobs, kNotifies and the arrays of records. Tests that need more jobs count
// on from B.
enum : int { A, B, C, D, E };

// Returns a copy made under the lock, so it can be compared while jobs go on appending.
std::vector<int> RunLog() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_runLog;
}

int CountNotes(int job, uint32_t state) {
  int count = 0;
  for (const Note& note : g_notes[job]) count += note.state == state ? 1 : 0;
  return count;
}

// Polls as the frame loop would until `done` holds; false after 10 s.
template <typename Pred>
bool PollUntil(Pred done) {
  // Waiting alone is not enough: a poll is what marks a finished run done and starts the next job.
  // Each round polls before it asks, so there is at least one poll even if the condition already
  // holds.
  return WaitFor([&] {
    PollBackReaders();
    return done();
  });
}

class BackReadersTest : public ArchiveFixture {
 protected:
  // The order matters: the base brings up the device and the heap, and the archive has to be on
  // disk before InitFileSystem, which fails without an index. Gates start open, so a job requested
  // without StartHeld runs straight through.
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The same archive for every case, compressed once.
    static const datawriters::LinkDataArchiveWriter writer = [] {
      datawriters::LinkDataArchiveWriter w;
      w.AddStored(kSmallId, MixedBytes(300, 2)).AddCompressed(kPackedId, MixedBytes(kPackedBytes, 3), 0x8000);
      return w;
    }();
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    for (int i = 0; i < kJobCount; ++i) {
      g_gateOpen[i].store(true);
      g_runs[i].store(0);
      g_ownState[i].store(0);
      g_jobReader[i].store(0);
      g_notes[i].clear();
      g_onNotify[i] = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_runLog.clear();
  }

  // Opens the gates before the shutdown, so that a job left waiting by a failed assertion can end
  // at once.
  void TearDown() override {
    for (std::atomic<bool>& gate : g_gateOpen) gate.store(true);
    ShutdownFileSystem();
  }

  static bool Request(int job, uint32_t priority, int32_t reader = 0, bool notify = true) {
    // Set before the request, since the job may read it as soon as it starts on its own thread.
    g_jobReader[job].store(reader);
    return RequestBackRead(reader, kJobs[job], notify ? kNotifies[job] : nullptr, priority);
  }
  static uint32_t State(int job, int32_t reader = 0) { return GetBackReadResult(reader, kJobs[job]); }

  // Starts `job` with its gate shut and waits until it runs on its thread.
  static bool StartHeld(int job, int32_t reader = 0) {
    // Shut before the request, or the job could run through before the test looks at it. Once
    // g_runs has gone up, the job's own state and its log entry are written too.
    g_gateOpen[job].store(false);
    return Request(job, 32, reader) && PollUntil([&] { return g_runs[job].load() > 0; });
  }
};

// ------------------------------------------------------------ slot order ---

struct SortCase {
  const char* what;
  // {state, priority} per slot; job i + 1 goes into slot i where state != 0.
  std::array<std::pair<uint32_t, uint32_t>, kBackReadSlotCount> slots;
  // Job numbers (0 = free) in slot order after the sort.
  std::array<int, kBackReadSlotCount> expected;
};

// In the first case priorities 96, 32 and 64 belong to jobs 1, 2 and 3, which gives the order 2,
// 3, 1. In the second, job 4 is running and comes first, jobs 6 and 3 follow with priorities 5 and
// 10, and the done jobs 1 and 7 take the last two slots. In the last, job 3 trades places with job
// 1, which so ends up behind job 2 although both have priority 50.
const SortCase kSortCases[] = {
    {"queued by priority",
     {{{1, 96}, {1, 32}, {1, 64}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
     {2, 3, 1, 0, 0, 0, 0, 0}},
    {"running first, done last, free between",
     {{{3, 0}, {0, 0}, {1, 10}, {2, 0}, {0, 0}, {1, 5}, {3, 0}, {0, 0}}},
     {4, 6, 3, 0, 0, 0, 1, 7}},
    {"a state outside 0..3 counts as free",
     {{{7, 1}, {1, 40}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 0}}},
     {2, 0, 0, 0, 0, 0, 0, 8}},
    {"equal priorities: the exchange sort is not stable",
     {{{1, 50}, {1, 50}, {1, 10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
     {3, 2, 1, 0, 0, 0, 0, 0}},
};

class SortBackReadSlotsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortBackReadSlotsTest, OrdersRunningQueuedFreeDone) {
  const SortCase& c = GetParam();
  BackReader reader;  // no thread: only its slots are used
  for (int i = 0; i < kBackReadSlotCount; ++i) {
    const auto [state, priority] = c.slots[i];
    if (state == 0) continue;
    reader.slots[i].state.store(state);
    // Numbered from 1, so that 0 can stand for a free slot in the expected order.
    reader.slots[i].job.store(kJobs[i + 1]);
    reader.slots[i].priority = priority;
    // A marker that has to travel with its job. A held slot still shows 7 after the sort, while a
    // free one is cleared to 0, as is the slot with state 7, which also loses its job.
    reader.slots[i].waited = 7;
  }
  SortBackReadSlots(&reader);
  for (int i = 0; i < kBackReadSlotCount; ++i) {
    const BackReadSlot& slot = reader.slots[i];
    if (c.expected[i] == 0) {
      EXPECT_EQ(slot.job.load(), nullptr) << c.what << ", slot " << i;
      EXPECT_EQ(slot.state.load(), kBackReadFree) << c.what << ", slot " << i;
      EXPECT_EQ(slot.priority, kBackReadFreePriority) << c.what << ", slot " << i;
      EXPECT_EQ(slot.waited, 0u) << c.what << ", slot " << i;
    } else {
      EXPECT_EQ(slot.job.load(), kJobs[c.expected[i]]) << c.what << ", slot " << i;
      EXPECT_EQ(slot.waited, 7u) << c.what << ", slot " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SortBackReadSlotsTest, ::testing::ValuesIn(kSortCases));

// ------------------------------------------------------------- start-up ---

class BackReadersStartTest : public ArchiveFixture {};

TEST_F(BackReadersStartTest, InitFileSystemStartsBothNamedReadersOnlyWithAnIndex) {
  // Nothing has been written to the program's folder yet, so the start fails and leaves no thread
  // behind. The same call succeeds once the archive is there.
  EXPECT_FALSE(InitFileSystem());
  EXPECT_EQ(GetBackReader(0).worker.GetThread(), nullptr);
  EXPECT_EQ(GetBackReader(1).worker.GetThread(), nullptr);

  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kSmallId, MixedBytes(10));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_NE(GetBackReader(0).worker.GetThread(), nullptr);
  ASSERT_NE(GetBackReader(1).worker.GetThread(), nullptr);
  EXPECT_STREQ(GetBackReader(0).worker.GetThread()->GetName(), "BackRead");
  EXPECT_STREQ(GetBackReader(1).worker.GetThread()->GetName(), "BackRead2nd");
  EXPECT_TRUE(AreFileThreadsRunning(&GetFileThreadBlock()));

  ShutdownFileSystem();
  EXPECT_EQ(GetBackReader(0).worker.GetThread(), nullptr);
  EXPECT_EQ(GetBackReader(1).worker.GetThread(), nullptr);
  EXPECT_EQ(GetBackReader(0).lock, nullptr);
  EXPECT_FALSE(AreFileThreadsRunning(&GetFileThreadBlock()));
}

// -------------------------------------------------- requests and order ---

TEST_F(BackReadersTest, TheQueuedJobWithTheSmallestPriorityStartsNext) {
  ASSERT_TRUE(StartHeld(A));
  EXPECT_EQ(State(A), kBackReadRunning);
  EXPECT_EQ(g_ownState[A].load(), kBackReadRunning) << "a job sees itself running";
  // B is asked for before C, but with 96 against 32 it has to run after it.
  ASSERT_TRUE(Request(B, 96));
  ASSERT_TRUE(Request(C, 32));
  PollBackReaders();
  EXPECT_EQ(State(B), kBackReadQueued);
  EXPECT_EQ(State(C), kBackReadQueued) << "only one job runs at a time";

  // Shut before A's gate opens, so that C is held in its run while the states and slots are
  // checked.
  g_gateOpen[C].store(false);
  g_gateOpen[A].store(true);
  ASSERT_TRUE(PollUntil([] { return State(A) == kBackReadDone; }));
  // A is marked done and C started in the same pass.
  EXPECT_EQ(State(C), kBackReadRunning);
  EXPECT_EQ(State(B), kBackReadQueued);
  const BackReader& reader = GetBackReader(0);
  EXPECT_EQ(reader.slots[0].job.load(), kJobs[C]);
  EXPECT_EQ(reader.slots[1].job.load(), kJobs[B]);
  EXPECT_EQ(reader.slots[kBackReadSlotCount - 1].job.load(), kJobs[A]) << "done slots go last";

  g_gateOpen[C].store(true);
  ASSERT_TRUE(PollUntil([] { return State(B) == kBackReadDone; }));
  EXPECT_EQ(RunLog(), (std::vector<int>{A, C, B}));
}

TEST_F(BackReadersTest, ADuplicateKeepsOneSlotAndANinthRequestIsDropped) {
  ASSERT_TRUE(StartHeld(A));
  EXPECT_TRUE(Request(A, 10)) << "already held";
  // Jobs 1 to 7 join A and fill all eight slots. The second request for each returns true without
  // taking a slot, otherwise the slots would run out inside this loop.
  for (int job = B; job < B + 7; ++job) {
    ASSERT_TRUE(Request(job, 50));
    ASSERT_TRUE(Request(job, 20)) << "a queued duplicate";
  }
  EXPECT_EQ(CountBusyReaders(), 8u);
  // The ninth job is refused even with priority 1: a more urgent request does not push out a
  // queued one.
  EXPECT_FALSE(Request(B + 7, 1));
  EXPECT_FALSE(HasBackReadRequest(0, kJobs[B + 7]));
  EXPECT_EQ(CountBusyReaders(), 8u);
  g_gateOpen[A].store(true);
  // Finished requests keep their slots until they are cancelled, so the count stays at 8 although
  // jobs are done.
  ASSERT_TRUE(PollUntil([] { return CountBusyReaders() == 8u && State(B + 6) == kBackReadDone; }));
  for (int job = A; job < B + 7; ++job) EXPECT_EQ(g_runs[job].load(), 1) << "job " << job;
}

TEST_F(BackReadersTest, RequestingADoneJobRunsItAgainInItsOwnSlot) {
  ASSERT_TRUE(Request(A, 32));
  ASSERT_TRUE(PollUntil([] { return State(A) == kBackReadDone; }));
  // Drops the done reports of the first run, so that the count below sees those of the second run
  // alone.
  g_notes[A].clear();
  ASSERT_TRUE(Request(A, 32));
  EXPECT_EQ(CountBusyReaders(), 1u);
  EXPECT_EQ(State(A), kBackReadQueued);
  PollBackReaders();
  // The owner is not told "done" while the new run is under way.
  EXPECT_EQ(CountNotes(A, kBackReadDone), 0);
  ASSERT_TRUE(PollUntil([] { return State(A) == kBackReadDone; }));
  EXPECT_EQ(g_runs[A].load(), 2);
  EXPECT_EQ(CountBusyReaders(), 1u);
}

TEST_F(BackReadersTest, BadRequestsAreRefusedAndChangeNothing) {
  EXPECT_FALSE(RequestBackRead(-1, kJobs[A], nullptr, 1));
  EXPECT_FALSE(RequestBackRead(2, kJobs[A], nullptr, 1));
  EXPECT_FALSE(RequestBackRead(0, nullptr, kNotifies[A], 1));
  // Cancelling returns nothing, so the busy count further down is what shows that these calls had
  // no effect.
  CancelBackRead(7, kJobs[A]);
  CancelBackRead(0, nullptr);
  EXPECT_EQ(GetBackReadResult(5, kJobs[A]), 0u);
  EXPECT_FALSE(HasBackReadRequest(-3, kJobs[A]));
  EXPECT_EQ(CountBusyReaders(), 0u);
  EXPECT_EQ(GetBackReadResult(0, nullptr), 0u) << "free slots hold no job";
  // Free slots store a null job, so comparing pointers alone would report a match here.
  EXPECT_FALSE(HasBackReadRequest(0, nullptr));
}

TEST_F(BackReadersTest, BothReadersRunAJobAtTheSameTime) {
  ASSERT_TRUE(StartHeld(A, 0));
  // Each reader has its own thread and slots, so B can start on reader 1 while A still occupies
  // reader 0.
  ASSERT_TRUE(StartHeld(B, 1));
  EXPECT_EQ(State(A, 0), kBackReadRunning);
  EXPECT_EQ(State(B, 1), kBackReadRunning);
  EXPECT_EQ(State(B, 0), 0u);
  EXPECT_EQ(CountBusyReaders(), 1u) << "counts reader 0 only";
  g_gateOpen[A].store(true);
  g_gateOpen[B].store(true);
  ASSERT_TRUE(PollUntil([] { return State(A, 0) == kBackReadDone && State(B, 1) == kBackReadDone; }));
}

// --------------------------------------------------------------- cancel ---

TEST_F(BackReadersTest, CancelFreesQueuedAndDoneRequestsButNotARunningOne) {
  ASSERT_TRUE(StartHeld(A));
  ASSERT_TRUE(Request(B, 50));
  ASSERT_TRUE(Request(C, 60));

  // Has no effect on A, whose worker is still inside the job. The request can be freed once it is
  // done, as it is further down.
  CancelBackRead(0, kJobs[A]);
  EXPECT_EQ(State(A), kBackReadRunning);
  CancelBackRead(0, kJobs[B]);
  EXPECT_FALSE(HasBackReadRequest(0, kJobs[B]));
  EXPECT_EQ(GetBackReader(0).slots[1].job.load(), kJobs[C]) << "the slots close up at once";
  EXPECT_EQ(CountBusyReaders(), 2u);

  g_gateOpen[A].store(true);
  ASSERT_TRUE(PollUntil([] { return State(C) == kBackReadDone; }));
  CancelBackRead(0, kJobs[A]);
  CancelBackRead(0, kJobs[C]);
  EXPECT_EQ(CountBusyReaders(), 0u);
  // B was cancelled while it was still queued, so the end of A must not have started it.
  EXPECT_EQ(g_runs[B].load(), 0);
}

TEST_F(BackReadersTest, TakingAFinishedJobGivesItsSlotBackAndDrainingWaitsForTheRunningOne) {
  // Take: a running job stays held, a finished one is given back once.
  ASSERT_TRUE(StartHeld(A));
  // Returns the state it found and frees the slot when that state is done, so the three calls in a
  // row give running, done and free.
  EXPECT_EQ(TakeFinishedBackRead(0, kJobs[A]), kBackReadRunning);
  EXPECT_TRUE(HasBackReadRequest(0, kJobs[A]));
  g_gateOpen[A].store(true);
  ASSERT_TRUE(PollUntil([] { return State(A) == kBackReadDone; }));
  EXPECT_EQ(TakeFinishedBackRead(0, kJobs[A]), kBackReadDone);
  EXPECT_FALSE(HasBackReadRequest(0, kJobs[A]));
  EXPECT_EQ(TakeFinishedBackRead(0, kJobs[A]), kBackReadFree);

  // Drain: the running job ends its run, the queued one never starts.
  ASSERT_TRUE(StartHeld(B));
  ASSERT_TRUE(Request(C, 60));
  // Opened before the drain, because the drain blocks this thread until B has ended and nobody
  // else would open the gate.
  g_gateOpen[B].store(true);
  DrainBackReads(0, kJobs[B], kJobs[C]);
  EXPECT_FALSE(HasBackReadRequest(0, kJobs[B]));
  EXPECT_FALSE(HasBackReadRequest(0, kJobs[C]));
  EXPECT_EQ(g_runs[B].load(), 1);
  EXPECT_EQ(g_runs[C].load(), 0);
  EXPECT_EQ(CountBusyReaders(), 0u);
}

// ------------------------------------------------------- notifications ---

TEST_F(BackReadersTest, NotifyReportsWaitedTicksAndDoneOnEveryPollUntilCancelled) {
  // Each poll adds this value to the waiting time of a queued request, so three polls report 2, 4
  // and 6 for B.
  ASSERT_TRUE(SetFrameRate(2));
  ASSERT_TRUE(StartHeld(A));
  ASSERT_TRUE(Request(B, 50));
  g_notes[B].clear();
  for (int i = 0; i < 3; ++i) PollBackReaders();
  ASSERT_EQ(g_notes[B].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_notes[B][i].state, kBackReadQueued);
    EXPECT_EQ(g_notes[B][i].waited, 2u * static_cast<uint32_t>(i + 1));
  }

  g_gateOpen[A].store(true);
  ASSERT_TRUE(PollUntil([] { return State(B) == kBackReadDone; }));
  // The waiting time at the moment B was done, which the next three polls have to repeat
  // unchanged.
  const uint32_t waited = g_notes[B].back().waited;
  g_notes[B].clear();
  for (int i = 0; i < 3; ++i) PollBackReaders();
  ASSERT_EQ(g_notes[B].size(), 3u);
  for (const Note& note : g_notes[B]) {
    EXPECT_EQ(note.state, kBackReadDone);
    EXPECT_EQ(note.waited, waited) << "a done request waits no longer";
  }
  CancelBackRead(0, kJobs[B]);
  PollBackReaders();
  EXPECT_EQ(g_notes[B].size(), 3u);
  // The rate is not part of the fixture, so the test puts it back by hand.
  EXPECT_TRUE(SetFrameRate(1));
}

// The usual reaction to "done": cancel the finished job and request the
// next one, from inside the notify function, under the held reader lock.
TEST_F(BackReadersTest, ANotifyMayCancelAndRequestWhileThePollHoldsTheLock) {
  g_onNotify[A] = [](uint32_t state) {
    if (state != kBackReadDone) return;
    CancelBackRead(0, kJobs[A]);
    RequestBackRead(0, kJobs[B], kNotifies[B], 32);
  };
  g_onNotify[B] = [](uint32_t state) {
    if (state == kBackReadDone) CancelBackRead(0, kJobs[B]);
  };
  // C's first report cancels D, queued behind it.
  g_onNotify[C] = [](uint32_t state) {
    // Frees a slot in the middle of the poll that is reporting the slots, so the walk has to cope
    // with requests that vanish behind the current one.
    CancelBackRead(0, kJobs[D]);
    if (state == kBackReadDone) CancelBackRead(0, kJobs[C]);
  };
  ASSERT_TRUE(Request(A, 32));
  ASSERT_TRUE(Request(C, 70));
  ASSERT_TRUE(Request(D, 80));
  // All slots end up free, because A, B and C cancel themselves when done and D is cancelled by C.
  ASSERT_TRUE(PollUntil([] { return g_runs[B].load() == 1 && CountBusyReaders() == 0; }));
  // B has the smaller priority, 32 against 70, yet C runs first: the pass that marks A done starts
  // C before it sends the report that queues B.
  EXPECT_EQ(RunLog(), (std::vector<int>{A, C, B}));
  EXPECT_EQ(g_runs[D].load(), 0);
  EXPECT_EQ(CountNotes(A, kBackReadDone), 1) << "cancelled in its first done report";
}

// ----------------------------------------------------------------- stop ---

TEST_F(BackReadersTest, StopNotifiesEveryRequestOnceAndFailsReadsUntilTheWorkerIsIdle) {
  Bytes out(300);
  ASSERT_TRUE(StartHeld(A));
  ASSERT_TRUE(Request(B, 50));
  ASSERT_TRUE(Request(C, 60));
  ASSERT_TRUE(Request(D, 70, 1));
  // Requested without a notify function, so the stop has to free it without a report. The loops
  // over the notes therefore end at D.
  ASSERT_TRUE(Request(E, 80, 0, false));
  // B's abort report cancels C and requests nothing: C is still told once.
  g_onNotify[B] = [](uint32_t state) {
    if (state == kBackReadAborted) CancelBackRead(0, kJobs[C]);
  };
  // StartHeld's polls have already reported A, and those notes would spoil the count of one report
  // for each job.
  for (int job = A; job <= E; ++job) g_notes[job].clear();

  StopBackReaders();
  for (int job = A; job <= D; ++job) {
    ASSERT_EQ(g_notes[job].size(), 1u) << "job " << job;
    EXPECT_EQ(g_notes[job][0].state, kBackReadAborted) << "job " << job;
  }
  EXPECT_EQ(CountBusyReaders(), 0u);
  EXPECT_FALSE(HasBackReadRequest(1, kJobs[D]));
  // A has not been seen idle by a poll yet, so the stop stays pending although the slots are
  // already empty.
  EXPECT_TRUE(IsBackReadStopPending());
  // Reads fail on the test thread too while the stop is pending, not just inside the aborted job.
  EXPECT_EQ(LoadLinkDataFile(kSmallId, out.data(), 0, 0), nullptr);

  // A gives up on the stop by itself; the poll that sees it idle lifts it.
  ASSERT_TRUE(PollUntil([] { return !IsBackReadStopPending(); }));
  EXPECT_EQ(LoadLinkDataFile(kSmallId, out.data(), 0, 0), out.data());
  for (int i = 0; i < 5; ++i) PollBackReaders();
  EXPECT_EQ(RunLog(), (std::vector<int>{A})) << "nothing starts after a stop until a new request";
  for (int job = A; job <= D; ++job) EXPECT_EQ(g_notes[job].size(), 1u) << "no report after the abort";

  ASSERT_TRUE(Request(B, 50));
  ASSERT_TRUE(PollUntil([] { return State(B) == kBackReadDone; }));
}

TEST_F(BackReadersTest, ARequestMadeDuringAStopWaitsForTheAbortedJobThenRuns) {
  ASSERT_TRUE(StartHeld(A));
  g_onNotify[A] = [](uint32_t state) {
    // Queues B while the stop is still going through the requests. B must survive it and not be
    // swept out with the old ones.
    if (state == kBackReadAborted) RequestBackRead(0, kJobs[B], nullptr, 40);
  };
  g_gateOpen[A].store(true);  // A may finish on its own or on the stop
  StopBackReaders();
  // There has been no poll since the stop, so B is still queued whether or not A has ended.
  EXPECT_EQ(State(B), kBackReadQueued);
  ASSERT_TRUE(PollUntil([] { return State(B) == kBackReadDone; }));
  EXPECT_EQ(RunLog(), (std::vector<int>{A, B}));
}

TEST_F(BackReadersTest, StopOnAnIdleReaderRaisesNoFlag) {
  ASSERT_TRUE(Request(A, 32, 0, true));
  // No poll came after the request, so no worker is busy. A raised flag would have no run to end
  // and would make reads fail for nothing.
  StopBackReaders();  // queued, never started
  EXPECT_FALSE(IsBackReadStopPending());
  EXPECT_EQ(CountNotes(A, kBackReadAborted), 1);
  for (int i = 0; i < 3; ++i) PollBackReaders();
  EXPECT_EQ(g_runs[A].load(), 0);
}

// ----------------------------------------------------- whole-file load ---

TEST_F(BackReadersTest, BackgroundFileLoadReadsAFileOnReaderZero) {
  // Starts at 9 so that the 0 below proves the call wrote it. With no load requested the poll
  // returns true with state 0.
  uint32_t state = 9;
  EXPECT_TRUE(PollBackgroundFileLoad(&state));
  EXPECT_EQ(state, 0u);

  // With a null destination the load takes its block from the program heap and the test has to
  // free it. With a buffer passed in, the result pointer is that buffer.
  ASSERT_TRUE(RequestBackgroundFileLoad(kPackedId, nullptr));
  EXPECT_FALSE(RequestBackgroundFileLoad(kSmallId, nullptr)) << "one load at a time";
  ASSERT_TRUE(PollUntil([&] { return PollBackgroundFileLoad(&state); }));
  EXPECT_EQ(state, kBackReadDone);
  uint8_t* loaded = static_cast<uint8_t*>(GetBackgroundFileLoadBuffer());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Bytes(loaded, loaded + kPackedBytes), MixedBytes(kPackedBytes, 3));
  Heap().Free(loaded);
  CancelBackgroundFileLoad();
  EXPECT_TRUE(PollBackgroundFileLoad(&state));
  EXPECT_EQ(state, 0u);

  // Into the caller's buffer, and a missing file.
  Bytes out(300);
  ASSERT_TRUE(RequestBackgroundFileLoad(kSmallId, out.data()));
  ASSERT_TRUE(PollUntil([] { return PollBackgroundFileLoad(nullptr); }));
  EXPECT_EQ(GetBackgroundFileLoadBuffer(), out.data());
  EXPECT_EQ(out, MixedBytes(300, 2));
  CancelBackgroundFileLoad();
  // Id 77 is not in the archive. The load still comes to its end, and the failure shows as a null
  // result even though a buffer was given.
  ASSERT_TRUE(RequestBackgroundFileLoad(77, out.data()));
  ASSERT_TRUE(PollUntil([] { return PollBackgroundFileLoad(nullptr); }));
  EXPECT_EQ(GetBackgroundFileLoadBuffer(), nullptr);
  CancelBackgroundFileLoad();
}

// ------------------------------------------------ shutdown while busy ---

std::atomic<bool> g_readingStarted{false};
// Set when the job leaves through a failed read, so a job that used up all its rounds does not
// pass for a stopped one.
std::atomic<bool> g_endedOnFailedRead{false};

// Reads the compressed file over and over until a read fails; the cap
// only keeps a broken stop from running for ever.
void ReadUntilStoppedAndFree() {
  g_readingStarted.store(true);
  for (int i = 0; i < 5000; ++i) {
    void* data = LoadLinkDataFile(kPackedId, nullptr, 0, 0);
    if (data == nullptr) {
      g_endedOnFailedRead.store(true);
      return;
    }
    // Each block is 1 MiB and the heap 48 MiB, so without this the heap would be full in fewer
    // than 48 rounds, and a failed load could then be mistaken for the stop.
    GetProgramHeap().heap.Free(data);
  }
}

TEST_F(BackReadersTest, ShutdownWhileAJobReadsEndsTheJobAndLeavesTheArchiveReadable) {
  for (int round = 0; round < 12; ++round) {
    // Even rounds use reader 0 and odd ones reader 1, so each is shut down six times while busy.
    const int32_t reader = round % 2;
    g_readingStarted.store(false);
    g_endedOnFailedRead.store(false);
    ASSERT_TRUE(RequestBackRead(reader, &ReadUntilStoppedAndFree, nullptr, 10));
    ASSERT_TRUE(PollUntil([] { return g_readingStarted.load(); })) << "round " << round;
    // Land the shutdown at different points of a read.
    for (int spin = 0; spin < round * 50; ++spin) std::this_thread::yield();
    // Does not return before the job has ended, which is why its flag can be checked on the next
    // line without waiting.
    ShutdownFileSystem();
    EXPECT_TRUE(g_endedOnFailedRead.load()) << "round " << round << ": the job did not see the stop";
    EXPECT_EQ(GetBackReader(reader).worker.GetThread(), nullptr);
    EXPECT_FALSE(IsBackReadStopPending()) << "a later start-up must read again";
    EXPECT_FALSE(HasBackReadRequest(reader, &ReadUntilStoppedAndFree));
    // Brings both readers back for the next round, and leaves them running after the last one for
    // the final read.
    ASSERT_TRUE(InitFileSystem()) << "round " << round;
  }
  Bytes out(300);
  EXPECT_EQ(LoadLinkDataFile(kSmallId, out.data(), 0, 0), out.data());
  EXPECT_EQ(out, MixedBytes(300, 2));
}

}  // namespace

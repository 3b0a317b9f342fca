// The store core with the offline backend, and delivery through the
// scripted store: callbacks and call results run only inside RunCallbacks,
// after the number of passes the backend says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/store_script.h"

namespace {

using namespace pf::store;
using pf::testkit::Sandbox;
using pf::testkit::StoreScript;

// --- Offline ---

TEST(OfflineStore, StartsButNobodyIsLoggedOnAndRequestsFailAtOnce) {
  Sandbox sandbox;
  // The interfaces exist only between `Init` and `Shutdown`; outside that span the accessors give
  // null, so callers have to check or start the store first.
  EXPECT_EQ(User(), nullptr);  // before Init
  EXPECT_EQ(UserStats(), nullptr);
  ASSERT_TRUE(Init());
  EXPECT_TRUE(Init());  // a second call changes nothing
  ASSERT_NE(User(), nullptr);
  ASSERT_NE(Utils(), nullptr);
  ASSERT_NE(UserStats(), nullptr);
  ASSERT_NE(RemoteStorage(), nullptr);
  EXPECT_FALSE(User()->BLoggedOn());

  IUserStats* stats = UserStats();
  EXPECT_FALSE(stats->RequestCurrentStats());
  // Starts as true to show that the refused call sets it to false.
  bool achieved = true;
  EXPECT_FALSE(stats->GetAchievement("COMPLETE", &achieved));
  EXPECT_FALSE(achieved);
  EXPECT_FALSE(stats->SetAchievement("COMPLETE"));
  EXPECT_FALSE(stats->StoreStats());
  EXPECT_EQ(stats->FindLeaderboard("board"), kInvalidApiCall);
  EXPECT_EQ(stats->GetLeaderboardEntryCount(1), 0);
  EXPECT_EQ(stats->DownloadLeaderboardEntries(1, LeaderboardDataRequest::kGlobal, 0, 100),
            kInvalidApiCall);
  const int32_t details[50] = {};
  EXPECT_EQ(stats->UploadLeaderboardScore(1, LeaderboardUploadScoreMethod::kForceUpdate, 5,
                                          details, 50),
            kInvalidApiCall);
  EXPECT_EQ(stats->AttachLeaderboardUGC(1, 2), kInvalidApiCall);
  LeaderboardEntry entry;
  int32_t out[50];
  // A value other than 0, so the check after the call proves that even a refused read clears the
  // caller's details.
  out[0] = 7;
  EXPECT_FALSE(stats->GetDownloadedLeaderboardEntry(1, 0, &entry, out, 50));
  EXPECT_EQ(out[0], 0);

  IRemoteStorage* storage = RemoteStorage();
  EXPECT_FALSE(storage->FileWrite("tusfile0.dat", "abc", 3));
  EXPECT_EQ(storage->FileShare("tusfile0.dat"), kInvalidApiCall);
  EXPECT_EQ(storage->UGCDownload(5, 0), kInvalidApiCall);
  char buffer[4];
  EXPECT_EQ(storage->UGCRead(5, buffer, 4, 0, UgcReadAction::kContinueReadingUntilFinished), 0);

  RunCallbacks();
  Shutdown();
  EXPECT_EQ(User(), nullptr);
  EXPECT_EQ(RemoteStorage(), nullptr);
  RunCallbacks();  // harmless after Shutdown
}

// --- Delivery ---

// The shape of the program's store clients: standing callbacks and one-shot
// call results as members.
struct Client {
  // The two callbacks listen from construction on, while `find` does nothing until `Set` gives it
  // a call handle. All of them hold a pointer to this object, so it must not move while
  // registered.
  Callback<UserStatsReceived_t, Client> received{this, &Client::OnReceived};
  Callback<UserAchievementStored_t, Client> achievement{this, &Client::OnAchievement};
  CallResult<LeaderboardFindResult_t, Client> find;

  void OnReceived(UserStatsReceived_t* m) {
    ++receivedCount;
    lastResult = m->result;
    // Calls back into the store while a pass is running, which is how a test finds out when
    // answers caused by a handler arrive.
    if (storeFromHandler) {
      UserStats()->SetAchievement("A");
      UserStats()->StoreStats();
    }
  }
  void OnAchievement(UserAchievementStored_t* m) { achievements.push_back(m->achievementName); }
  void OnFind(LeaderboardFindResult_t* m, bool ioFailure) {
    ++findCount;
    found = m->found;
    board = m->leaderboard;
    findIoFailure = ioFailure;
  }

  int receivedCount = 0;
  int32_t lastResult = 0;
  bool storeFromHandler = false;
  std::vector<std::string> achievements;
  // Kept apart from `found`, so that "no answer yet" can be told from "answered, but not found";
  // `found` is 0 in both cases.
  int findCount = 0;
  uint8_t found = 0;
  LeaderboardHandle board = 0;
  bool findIoFailure = false;
};

class StoreDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend must be set before `Init`, which starts the one it finds. The sandbox already
    // stands, because members are built before `SetUp` runs.
    SetBackendForTests(&fake_);
    ASSERT_TRUE(Init());
  }

  StoreScript fake_;  // outlives the sandbox, which shuts the store down
  Sandbox sandbox_;
};

TEST_F(StoreDelivery, CallbacksRunOnlyInsideRunCallbacks) {
  Client client;
  ASSERT_TRUE(User()->BLoggedOn());
  ASSERT_TRUE(UserStats()->RequestCurrentStats());
  EXPECT_EQ(client.receivedCount, 0);  // not from inside the call
  RunCallbacks();
  EXPECT_EQ(client.receivedCount, 1);
  EXPECT_EQ(client.lastResult, kResultOk);
  RunCallbacks();
  EXPECT_EQ(client.receivedCount, 1);  // delivered once
}

struct LatencyCase {
  uint32_t latency;
};

TEST_F(StoreDelivery, AnswersArriveAfterTheBackendsPasses) {
  for (const LatencyCase c : {LatencyCase{1}, LatencyCase{2}, LatencyCase{5}}) {
    SCOPED_TRACE(c.latency);
    fake_.SetLatency(c.latency);
    // A new client for each latency, so the counts start at 0 again.
    Client client;
    const ApiCall call = UserStats()->FindLeaderboard("boads_TW_000");
    ASSERT_NE(call, kInvalidApiCall);
    // Registering after the call is early enough even with latency 1, because the answer is handed
    // out only inside `RunCallbacks`.
    client.find.Set(call, &client, &Client::OnFind);
    // With latency 5 this makes four passes without an answer, and the fifth below brings it. With
    // latency 1 the loop does not run.
    for (uint32_t pass = 1; pass < c.latency; ++pass) {
      RunCallbacks();
      EXPECT_EQ(client.findCount, 0) << "pass " << pass;
    }
    RunCallbacks();
    EXPECT_EQ(client.findCount, 1);
    EXPECT_EQ(client.found, 1);
    EXPECT_NE(client.board, 0u);
    // A call result serves one answer and then lets go of its handle; for another call it has to
    // be `Set` again.
    EXPECT_FALSE(client.find.IsActive());
  }
}

TEST_F(StoreDelivery, AnswersCausedByAHandlerWaitForTheNextPass) {
  Client client;
  // Makes the name known to the scripted store and not yet achieved, so that setting it in the
  // handler is a change worth a message.
  fake_.SeedAchievement("A", false);
  client.storeFromHandler = true;
  ASSERT_TRUE(UserStats()->RequestCurrentStats());
  RunCallbacks();
  EXPECT_EQ(client.receivedCount, 1);
  EXPECT_TRUE(client.achievements.empty());
  RunCallbacks();
  ASSERT_EQ(client.achievements.size(), 1u);
  EXPECT_EQ(client.achievements[0], "A");
}

TEST_F(StoreDelivery, CancelledOrDestroyedRegistrationsGetNothing) {
  // Called outside the block, so the answer still falls due after the client that waited for it is
  // gone.
  const ApiCall call = UserStats()->FindLeaderboard("b");
  {
    Client gone;
    gone.find.Set(call, &gone, &Client::OnFind);
    ASSERT_TRUE(UserStats()->RequestCurrentStats());
  }  // both registrations end here
  // Made after `RequestCurrentStats` and yet it gets the message: callback messages go to whoever
  // is registered when they are delivered, not when they were asked for.
  Client cancelled;
  cancelled.find.Set(UserStats()->FindLeaderboard("c"), &cancelled, &Client::OnFind);
  cancelled.find.Cancel();
  RunCallbacks();  // would reach freed objects if anything stayed registered
  EXPECT_EQ(cancelled.findCount, 0);
  EXPECT_EQ(cancelled.receivedCount, 1);  // its standing callback still counts
}

TEST_F(StoreDelivery, ACallResultOnlyTakesItsOwnCallsAnswer) {
  Client a, b;
  const ApiCall first = UserStats()->FindLeaderboard("one");
  const ApiCall second = UserStats()->FindLeaderboard("two");
  ASSERT_NE(first, second);
  // Registered the other way round from the calls, so neither the order of the calls nor that of
  // the registrations pairs up answer and receiver; the handle does.
  a.find.Set(second, &a, &Client::OnFind);
  b.find.Set(first, &b, &Client::OnFind);
  RunCallbacks();
  EXPECT_EQ(a.findCount, 1);
  EXPECT_EQ(b.findCount, 1);
  EXPECT_NE(a.board, b.board);
  // A zero handle registers nothing.
  a.find.Set(kInvalidApiCall, &a, &Client::OnFind);
  EXPECT_FALSE(a.find.IsActive());
}

struct FailureCase {
  const char* name;
  StoreScript::Failure failure;
  bool callFails;
  uint8_t found;
  bool ioFailure;
};

TEST_F(StoreDelivery, ScriptedFailures) {
  // The three ways to fail: no handle and so no answer, an answer that says "not found", and an
  // answer flagged as an I/O failure. `found` stays 0 in all three, so the count and the flag tell
  // them apart.
  const FailureCase cases[] = {
      {"at once", StoreScript::Failure::kAtOnce, true, 0, false},
      {"result", StoreScript::Failure::kResult, false, 0, false},
      {"io", StoreScript::Failure::kIoFailure, false, 0, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    fake_.FailNext(StoreScript::Call::kFindLeaderboard, c.failure);
    const ApiCall call = UserStats()->FindLeaderboard("boads_TW_075");
    EXPECT_EQ(call == kInvalidApiCall, c.callFails);
    // In the "at once" case the handle is 0, so this registers nothing and the pass below leaves
    // `findCount` at 0.
    client.find.Set(call, &client, &Client::OnFind);
    RunCallbacks();
    EXPECT_EQ(client.findCount, c.callFails ? 0 : 1);
    EXPECT_EQ(client.found, c.found);
    EXPECT_EQ(client.findIoFailure, c.ioFailure);
    // Only the next call failed.
    client.find.Set(UserStats()->FindLeaderboard("boads_TW_075"), &client, &Client::OnFind);
    RunCallbacks();
    EXPECT_EQ(client.found, 1);
  }
}

TEST_F(StoreDelivery, NotLoggedOnRefusesAtOnce) {
  fake_.SetLoggedOn(false);
  EXPECT_FALSE(User()->BLoggedOn());
  EXPECT_FALSE(UserStats()->RequestCurrentStats());
  EXPECT_EQ(UserStats()->FindLeaderboard("b"), kInvalidApiCall);
  EXPECT_FALSE(RemoteStorage()->FileWrite("f", "x", 1));
}

TEST_F(StoreDelivery, ShareDownloadAndReadAFile) {
  struct Files {
    CallResult<RemoteStorageFileShareResult_t, Files> share;
    CallResult<RemoteStorageDownloadUGCResult_t, Files> download;
    // Both start at values that mean failure, and the handlers replace them only on success. The
    // assertions below therefore stop the test at the step that went wrong.
    UgcHandle shared = kInvalidUgcHandle;
    int32_t size = -1;
    void OnShared(RemoteStorageFileShareResult_t* m, bool io) {
      if (m->result == kResultOk && !io) shared = m->file;
    }
    void OnDownloaded(RemoteStorageDownloadUGCResult_t* m, bool io) {
      if (m->result == kResultOk && !io) size = m->sizeInBytes;
    }
  } files;
  ASSERT_TRUE(RemoteStorage()->FileWrite("tusfileTW0.dat", "hello", 5));
  files.share.Set(RemoteStorage()->FileShare("tusfileTW0.dat"), &files, &Files::OnShared);
  RunCallbacks();
  ASSERT_NE(files.shared, kInvalidUgcHandle);
  // Needs the handle from the share's answer, so a pass has to run between the two calls, and
  // another before the bytes can be read.
  files.download.Set(RemoteStorage()->UGCDownload(files.shared, 0), &files, &Files::OnDownloaded);
  RunCallbacks();
  ASSERT_EQ(files.size, 5);
  char bytes[8] = {};
  EXPECT_EQ(RemoteStorage()->UGCRead(files.shared, bytes, 8, 0,
                                     UgcReadAction::kContinueReadingUntilFinished),
            5);
  EXPECT_EQ(std::string(bytes, 5), "hello");
}

TEST(StoreLifeCycle, AFailedInitLeavesTheStoreClosed) {
  StoreScript fake;
  Sandbox sandbox;
  // Must be set before `Init`, which asks the backend at once.
  fake.SetInitResult(false);
  SetBackendForTests(&fake);
  EXPECT_FALSE(Init());
  EXPECT_EQ(User(), nullptr);
  RunCallbacks();
  // The core must not poll a backend that failed to start.
  EXPECT_EQ(fake.Passes(), 0u);
}

// Registered by a static object before any Init, as the program's
// achievement client is.
struct EarlyClient {
  Callback<UserStatsReceived_t, EarlyClient> cb{this, &EarlyClient::On};
  int count = 0;
  void On(UserStatsReceived_t*) { ++count; }
};
// A static inside a function is built at the first call, so it exists whenever someone asks for
// it, whatever the order in which other statics are set up.
EarlyClient& Early() {
  static EarlyClient client;
  return client;
}
// Its initialiser calls `Early()` during start-up, which registers the client before any test
// runs. Nothing reads the reference afterwards, hence the attribute.
[[maybe_unused]] EarlyClient& kEarly = Early();

TEST(StoreLifeCycle, RegistrationsMadeBeforeInitAndAcrossSandboxesStay) {
  StoreScript fake;
  Sandbox sandbox;
  SetBackendForTests(&fake);
  ASSERT_TRUE(Init());
  // The client lives as long as the process and also counts messages delivered in other tests, so
  // only the difference is checked.
  const int before = Early().count;
  ASSERT_TRUE(UserStats()->RequestCurrentStats());
  RunCallbacks();
  EXPECT_EQ(Early().count, before + 1);
  EXPECT_TRUE(Early().cb.IsRegistered());
}

}  // namespace

// The local store: the backend PF_STORE selects, achievements kept across
// processes, boards shared by local users, shared files, damaged files, and
// exactly one answer per call handle. Most tests drive the backend object
// directly and collect its answers from Poll; the others go through the
// store core as the program does.

#include "platform/store/local_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pf/os/codepage.h"
#include "pf/pf.h"
#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/store/local_files.h"
#include "platform/testkit/sandbox.h"

namespace {

using namespace pf::store;
using pf::testkit::Sandbox;

// Read from default-made options, so a `Local` built without arguments, a `CLocalStore` built
// without a user and the paths below that contain this id all speak of the same user.
constexpr UserId kMe = CLocalStore::Options{}.user;
constexpr UserId kPeerA = 0x0110000100000002ull;
constexpr UserId kPeerB = 0x0110000100000003ull;
constexpr UserId kPeerC = 0x0110000100000004ull;

// Worked out anew on each call instead of once at start-up, because the folder depends on the
// sandbox in force. Call it only while the test's `Sandbox` stands.
std::string StoreFolder() { return pf::UserDataFolder() + "/store"; }

// One local user's store, driven without the core: calls go straight to
// the backend and answers are taken from its Poll.
class Local {
 public:
  // Initialises the backend itself and leaves `pf::store::Init` out, so neither the core's
  // interfaces nor `RunCallbacks` are involved. With latency 1 an answer is due at the first
  // `Poll` after its call.
  explicit Local(UserId user = kMe, uint32_t latency = 1) : store_(Options(user, latency)) {
    store_.Init();
  }

  // Gives the raw backend calls for which there is no helper below. A call handle obtained this
  // way has to be awaited on the same `Local`, since each object polls its own store into its own
  // inbox.
  CLocalStore* operator->() { return &store_; }

  // The answer of type T to `call` (call 0: the next callback message of
  // T's id), polling as many passes as it takes, at most a few.
  template <class T>
  T Await(ApiCall call, bool* ioFailure = nullptr) {
    // Zeroed first, so a caller that goes on after a missing answer sees zeros in every field and
    // not leftovers.
    T m{};
    for (int pass = 0; pass < 8; ++pass) {
      // `Poll` adds to the inbox and keeps what is there, so answers to other calls stay for a
      // later `Await` and several calls may be open at once. Eight passes also bound the latency:
      // a store with a latency above 8 could run out of passes here.
      store_.Poll(&inbox_);
      for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
        // Both the handle and the id must match. The handle alone is not enough for call 0, which
        // all callback messages share.
        if (it->call != call || it->callbackId != T::kCallbackId) continue;
        // Copies the smaller of the two sizes: a longer payload cannot run over `m`, and a shorter
        // one leaves the rest of `m` zero.
        std::memcpy(&m, it->payload.data(), std::min(sizeof(T), it->payload.size()));
        if (ioFailure) *ioFailure = it->ioFailure;
        // Taking the answer out means a second `Await` for the same call finds nothing. The erase
        // invalidates the iterator, so the function has to return straight after it.
        inbox_.erase(it);
        return m;
      }
    }
    ADD_FAILURE() << "no answer of id " << T::kCallbackId;
    return m;
  }

  // Gives 0 when the name is refused or no board is found. Tests with several users have each
  // store find the board for itself and do not pass one store's handle to another.
  LeaderboardHandle Find(const char* name) {
    const ApiCall call = store_.FindLeaderboard(name);
    EXPECT_NE(call, kInvalidApiCall);
    const auto m = Await<LeaderboardFindResult_t>(call);
    return m.found ? m.leaderboard : 0;
  }

  // The defaults are fifty zero details and a forced update, so a plain `Upload(board, 50)`
  // replaces the user's entry even when the old score was higher.
  LeaderboardScoreUploaded_t Upload(LeaderboardHandle board, int32_t score,
                                    const std::vector<int32_t>& details = std::vector<int32_t>(50),
                                    LeaderboardUploadScoreMethod method =
                                        LeaderboardUploadScoreMethod::kForceUpdate) {
    const ApiCall call = store_.UploadLeaderboardScore(board, method, score, details.data(),
                                                       static_cast<int32_t>(details.size()));
    EXPECT_NE(call, kInvalidApiCall);
    return Await<LeaderboardScoreUploaded_t>(call);
  }

  struct Row {
    LeaderboardEntry entry;
    std::vector<int32_t> details;
  };
  // Works in two steps: the answer gives a row count and an `entries` handle, then each row is
  // read from that handle by index. Ranks count from 1 but indexes from 0, so for ranks 2 to 3 the
  // row of rank 2 has index 0.
  std::vector<Row> Download(LeaderboardHandle board, int32_t first, int32_t last,
                            int32_t maxDetails = 50) {
    const ApiCall call =
        store_.DownloadLeaderboardEntries(board, LeaderboardDataRequest::kGlobal, first, last);
    EXPECT_NE(call, kInvalidApiCall);
    const auto m = Await<LeaderboardScoresDownloaded_t>(call);
    std::vector<Row> rows(static_cast<size_t>(m.entryCount));
    for (int32_t i = 0; i < m.entryCount; ++i) {
      Row& r = rows[static_cast<size_t>(i)];
      // The -1 shows which slots the store really writes. A slot that comes back as 0 was set by
      // the store, not left alone.
      r.details.assign(static_cast<size_t>(maxDetails), -1);
      EXPECT_TRUE(store_.GetDownloadedLeaderboardEntry(m.entries, i, &r.entry, r.details.data(),
                                                       maxDetails));
    }
    return rows;
  }

  // The order of the result is the order of the ranks, which is what the tests compare. Users
  // below rank 100 would be missing.
  std::vector<UserId> Users(LeaderboardHandle board) {
    std::vector<UserId> users;
    for (const Row& r : Download(board, 1, 100)) users.push_back(r.entry.user);
    return users;
  }

  // Writes before sharing, because a share takes the bytes the file has at that moment. Calling it
  // twice with one name therefore gives two handles, each with its own content.
  UgcHandle Share(const char* name, const std::string& bytes) {
    EXPECT_TRUE(store_.FileWrite(name, bytes.data(), static_cast<int32_t>(bytes.size())));
    const auto m = Await<RemoteStorageFileShareResult_t>(store_.FileShare(name));
    EXPECT_EQ(m.result, kResultOk);
    // A failed share gives the invalid handle whatever the answer's `file` field holds, so callers
    // need to check one value only.
    return m.result == kResultOk ? m.file : kInvalidUgcHandle;
  }

 private:
  // Sets the user and the latency and leaves every other option at its default, the app id
  // included.
  static CLocalStore::Options Options(UserId user, uint32_t latency) {
    CLocalStore::Options o;
    o.user = user;
    o.latency = latency;
    return o;
  }

  CLocalStore store_;
  // Answers already polled that no `Await` has asked for yet.
  std::vector<Delivery> inbox_;
};

// --- The backend PF_STORE selects ---

struct BackendCase {
  const char* name;
  bool loggedOn;
  bool answersLater;  // non-zero call handles
  bool fileWrite;
};

TEST(StoreBackends, OfflineAgainstLocal) {
  // An empty or unknown store name is expected to act just like "offline": it starts, but nobody
  // is logged on and requests are refused.
  const BackendCase cases[] = {
      {"offline", false, false, false},
      {"", false, false, false},
      {"no-such-store", false, false, false},
      {"local", true, true, true},
  };
  for (const BackendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    // Changes the store name in a copy of the current configuration, so the sandbox's folders stay
    // in force. `pf::Init` has to come before the store's `Init`, which selects the backend by
    // that name.
    pf::Config config = pf::GetConfig();
    config.store = c.name;
    pf::Init(config);
    ASSERT_TRUE(Init());
    EXPECT_EQ(User()->BLoggedOn(), c.loggedOn);
    // Gives a bool and no call handle, but belongs with `answersLater`: true promises a message in
    // a later pass.
    EXPECT_EQ(UserStats()->RequestCurrentStats(), c.answersLater);
    EXPECT_EQ(UserStats()->FindLeaderboard("boads_TW_000") != kInvalidApiCall, c.answersLater);
    EXPECT_EQ(RemoteStorage()->FileWrite("tusfileTW0.dat", "abc", 3), c.fileWrite);
    EXPECT_EQ(RemoteStorage()->FileShare("tusfileTW0.dat") != kInvalidApiCall, c.answersLater);
    // No file has the handle 1, yet the local store accepts the call. That the file is unknown is
    // told by the answer, not by a zero handle.
    EXPECT_EQ(RemoteStorage()->UGCDownload(1, 0) != kInvalidApiCall, c.answersLater);
    // Nobody has registered for the answers now due in the local case, so this pass also covers
    // answers without a receiver.
    RunCallbacks();
    Shutdown();
  }
}

// --- Achievements ---

struct StatsClient {
  // The callbacks register themselves with `this`, so a client must stay at its address. They are
  // declared before the vectors they fill, which works because messages are delivered only inside
  // `RunCallbacks`, long after construction.
  Callback<UserStatsReceived_t, StatsClient> received{this, &StatsClient::OnReceived};
  Callback<UserStatsStored_t, StatsClient> stored{this, &StatsClient::OnStored};
  Callback<UserAchievementStored_t, StatsClient> achievement{this, &StatsClient::OnAchievement};
  std::vector<UserStatsReceived_t> receivedMessages;
  std::vector<UserStatsStored_t> storedMessages;
  std::vector<UserAchievementStored_t> achievementMessages;
  void OnReceived(UserStatsReceived_t* m) { receivedMessages.push_back(*m); }
  void OnStored(UserStatsStored_t* m) { storedMessages.push_back(*m); }
  void OnAchievement(UserAchievementStored_t* m) { achievementMessages.push_back(*m); }
};

// The helper process's lines for these achievement names.
std::vector<std::string> ReadInAnotherProcess(const std::string& names) {
  // The setting in front of the command applies to the helper alone, which inherits the rest of
  // the environment and with it the same home folder. `names` goes through the shell unquoted, so
  // "FIRST SECOND" becomes two arguments; pass plain names only.
  const std::string command = "PF_STORE=local " PF_STORE_LOCAL_HELPER " " +
                              pf::GetConfig().appName + " " + names;
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  // An empty list matches no expected output, so a helper that cannot be started fails the
  // caller's comparison.
  if (!out) return lines;
  char line[256];
  while (std::fgets(line, sizeof(line), out)) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    lines.push_back(l);
  }
  const int status = pclose(out);
  // A failing helper shows up as an extra line in the comparison. The number is the wait status
  // `pclose` gives, not the bare exit code: on Linux an exit code of 3 reads as 768.
  if (status != 0) lines.push_back("exit status " + std::to_string(status));
  return lines;
}

TEST(LocalStoreAchievements, StoredAchievementsAnswerWithTheAppIdAndOutliveTheProcess) {
  CLocalStore::Options options;
  options.app = 4711;
  // Declared before the sandbox and so destroyed after it, because the sandbox shuts the store
  // down and the core still needs the backend then.
  CLocalStore store(options);
  Sandbox sandbox;
  SetBackendForTests(&store);
  ASSERT_TRUE(Init());
  StatsClient client;

  // Starts as true, so the check below proves that a refused call clears the value.
  bool achieved = true;
  EXPECT_FALSE(UserStats()->GetAchievement("FIRST", &achieved));  // nothing received yet
  EXPECT_FALSE(achieved);
  // Until the statistics have been received there is nothing to change or write, and both calls
  // are refused.
  EXPECT_FALSE(UserStats()->SetAchievement("FIRST"));
  EXPECT_FALSE(UserStats()->StoreStats());

  ASSERT_TRUE(UserStats()->RequestCurrentStats());
  // One pass is enough, since the default latency is 1.
  RunCallbacks();
  ASSERT_EQ(client.receivedMessages.size(), 1u);
  EXPECT_EQ(client.receivedMessages[0].gameId, 4711u);
  EXPECT_EQ(client.receivedMessages[0].result, kResultOk);
  EXPECT_EQ(client.receivedMessages[0].user, kMe);
  EXPECT_TRUE(UserStats()->GetAchievement("FIRST", &achieved));  // any name is known
  EXPECT_FALSE(achieved);

  ASSERT_TRUE(UserStats()->SetAchievement("FIRST"));
  ASSERT_TRUE(UserStats()->SetAchievement("SECOND"));
  ASSERT_TRUE(UserStats()->SetAchievement("FIRST"));  // already set: no second message
  // Achievements are kept as "name=value" lines, so a name containing "=" could not be read back.
  EXPECT_FALSE(UserStats()->SetAchievement("BAD=NAME"));
  ASSERT_TRUE(UserStats()->StoreStats());
  RunCallbacks();
  ASSERT_EQ(client.storedMessages.size(), 1u);
  EXPECT_EQ(client.storedMessages[0].gameId, 4711u);
  EXPECT_EQ(client.storedMessages[0].result, kResultOk);
  // Three accepted calls lead to two messages, in the order in which the names were first set.
  ASSERT_EQ(client.achievementMessages.size(), 2u);
  EXPECT_STREQ(client.achievementMessages[0].achievementName, "FIRST");
  EXPECT_STREQ(client.achievementMessages[1].achievementName, "SECOND");
  EXPECT_EQ(client.achievementMessages[1].gameId, 4711u);

  // Nothing new: the stored answer only.
  ASSERT_TRUE(UserStats()->StoreStats());
  RunCallbacks();
  EXPECT_EQ(client.storedMessages.size(), 2u);
  EXPECT_EQ(client.achievementMessages.size(), 2u);
  // Closes this process's store before the helper starts, so whatever the helper reports can only
  // come from the files.
  Shutdown();

  // A new process on the same PF_HOME, started with PF_STORE=local.
  const std::vector<std::string> lines = ReadInAnotherProcess("FIRST SECOND THIRD");
  // The helper makes its store from the configuration and not from the options above, so its game
  // id is 0 where this process had 4711. The achievements are found all the same: their file
  // belongs to the user, not to the app id.
  EXPECT_EQ(lines, (std::vector<std::string>{"received 1 0", "FIRST 1", "SECOND 1", "THIRD 0"}));
}

TEST(LocalStoreAchievements, AFailedStoreAnswersFailureAndKeepsTheAchievementForTheNext) {
  CLocalStore store;
  Sandbox sandbox;
  SetBackendForTests(&store);
  ASSERT_TRUE(Init());
  StatsClient client;
  ASSERT_TRUE(UserStats()->RequestCurrentStats());
  RunCallbacks();
  ASSERT_TRUE(UserStats()->SetAchievement("FIRST"));

  // A file where the user's folder should be: nothing can be written.
  const std::string users = StoreFolder() + "/users";
  const std::string folder = users + "/" + std::to_string(kMe);
  std::filesystem::create_directories(users);
  // Takes the place of the user's folder, under which achievements.ini would have to be created.
  // `WriteFile` wants a path relative to the sandbox's root, hence the conversion.
  ASSERT_TRUE(sandbox.WriteFile(std::filesystem::relative(folder, sandbox.Root()).string(), "x"));
  // Still returns true: the call was accepted, and the failed write is reported only by the stored
  // message.
  ASSERT_TRUE(UserStats()->StoreStats());
  RunCallbacks();
  ASSERT_EQ(client.storedMessages.size(), 1u);
  EXPECT_EQ(client.storedMessages[0].result, kResultFail);
  EXPECT_TRUE(client.achievementMessages.empty());

  std::filesystem::remove(folder);
  ASSERT_TRUE(UserStats()->StoreStats());
  RunCallbacks();
  // Two stores were asked for and two answers came, but there is only one achievement message. The
  // failed store held it back, and the successful one sent it without `SetAchievement` being
  // called again.
  ASSERT_EQ(client.storedMessages.size(), 2u);
  EXPECT_EQ(client.storedMessages[1].result, kResultOk);
  ASSERT_EQ(client.achievementMessages.size(), 1u);
  EXPECT_STREQ(client.achievementMessages[0].achievementName, "FIRST");
}

// --- Leaderboards ---

TEST(LocalStoreBoards, PeersAndTheUserShareOneBoardInRankOrder) {
  Sandbox sandbox;
  // Four separate store objects that share nothing in memory. They see each other's scores only
  // through the files in the sandbox.
  Local me, peerA(kPeerA), peerB(kPeerB), peerC(kPeerC);
  const LeaderboardHandle board = me.Find("boads_TW_000");
  ASSERT_NE(board, 0u);
  EXPECT_EQ(me->GetLeaderboardEntryCount(board), 0);  // no file yet: empty

  EXPECT_EQ(peerA.Upload(peerA.Find("boads_TW_000"), 300).success, 1);
  EXPECT_EQ(peerB.Upload(peerB.Find("boads_TW_000"), 100).success, 1);
  // Higher scores rank first, so 200 lands between 300 and 100 at rank 2. A previous rank of 0
  // means the user had no entry before.
  const LeaderboardScoreUploaded_t mine = me.Upload(board, 200);
  EXPECT_EQ(mine.success, 1);
  EXPECT_EQ(mine.scoreChanged, 1);
  EXPECT_EQ(mine.leaderboard, board);
  EXPECT_EQ(mine.globalRankPrevious, 0);
  EXPECT_EQ(mine.globalRankNew, 2);
  EXPECT_EQ(me->GetLeaderboardEntryCount(board), 3);
  EXPECT_EQ(me.Users(board), (std::vector<UserId>{kPeerA, kMe, kPeerB}));

  // A forced re-upload replaces the user's entry, even with a lower score.
  const LeaderboardScoreUploaded_t lower = me.Upload(board, 50);
  EXPECT_EQ(lower.scoreChanged, 1);
  EXPECT_EQ(lower.globalRankPrevious, 2);
  EXPECT_EQ(lower.globalRankNew, 3);
  EXPECT_EQ(me->GetLeaderboardEntryCount(board), 3);
  // Keep-best only takes a better score.
  const auto kept = me.Upload(board, 40, std::vector<int32_t>(50),
                              LeaderboardUploadScoreMethod::kKeepBest);
  EXPECT_EQ(kept.success, 1);
  EXPECT_EQ(kept.scoreChanged, 0);
  EXPECT_EQ(kept.globalRankNew, 3);

  // Equal scores rank in upload order; an entry uploaded again is the latest.
  EXPECT_EQ(peerC.Upload(peerC.Find("boads_TW_000"), 100).globalRankNew, 3);
  EXPECT_EQ(me.Users(board), (std::vector<UserId>{kPeerA, kPeerB, kPeerC, kMe}));
  // The score is the same but the upload is newer, so the entry drops behind the other 100, from
  // rank 2 to rank 3.
  EXPECT_EQ(peerB.Upload(peerB.Find("boads_TW_000"), 100).globalRankNew, 3);
  EXPECT_EQ(me.Users(board), (std::vector<UserId>{kPeerA, kPeerC, kPeerB, kMe}));
}

TEST(LocalStoreBoards, ADownloadTakesRanksFirstToLastBothIncluded) {
  Sandbox sandbox;
  Local me;
  const LeaderboardHandle board = me.Find("boads_TW_075");
  const UserId users[] = {kPeerA, kPeerB, kPeerC, kMe};
  // Gives the scores 400, 300, 200 and 100, so `users[i]` holds rank `i + 1`; the checks below
  // work back from the rank to the user and the score. Each store is gone before the next one
  // opens the board.
  for (int i = 0; i < 4; ++i) {
    Local user(users[i]);
    user.Upload(user.Find("boads_TW_075"), 400 - 100 * i);
  }
  struct Case {
    int32_t first, last;
    std::vector<int32_t> ranks;
  };
  // A range is cut to the ranks that exist: 4..5 gives rank 4 alone. A range wholly outside them,
  // such as 5..6 or -3..0, or a reversed one such as 3..2, gives no rows but is still answered.
  const Case cases[] = {
      {1, 1, {1}},         {0, 1, {1}},  // rank 0 reads from the top
      {2, 3, {2, 3}},      {4, 5, {4}},        {5, 6, {}},
      {1, 100, {1, 2, 3, 4}}, {-3, 0, {}},     {3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    std::vector<int32_t> ranks;
    for (const Local::Row& r : me.Download(board, c.first, c.last)) {
      ranks.push_back(r.entry.globalRank);
      EXPECT_EQ(r.entry.user, users[r.entry.globalRank - 1]);
      EXPECT_EQ(r.entry.score, 400 - 100 * (r.entry.globalRank - 1));
    }
    EXPECT_EQ(ranks, c.ranks);
  }
}

TEST(LocalStoreBoards, FiftyDetailsAndTheAttachedFileSurviveARestart) {
  Sandbox sandbox;
  std::vector<int32_t> details(kLeaderboardDetailsMax);
  // Gives each slot a different value and covers both signs: slot 0 is -100000, slot 12 is -4972
  // and slot 13 is 2947. A shifted, repeated or sign-stripped detail would show.
  for (size_t i = 0; i < details.size(); ++i) details[i] = static_cast<int32_t>(i * 7919) - 100000;
  UgcHandle file;
  {
    Local me;
    const LeaderboardHandle board = me.Find("boads_TW_080");
    ASSERT_EQ(me.Upload(board, 77, details).success, 1);
    file = me.Share("tusfileTW0.dat", "edit data");
    ASSERT_NE(file, kInvalidUgcHandle);
    // The file is attached to the caller's own entry, so the upload above has to come first.
    const auto attached = me.Await<LeaderboardUGCSet_t>(me->AttachLeaderboardUGC(board, file));
    EXPECT_EQ(attached.result, kResultOk);
    EXPECT_EQ(attached.leaderboard, board);
    // Only a shared file attaches, and only to an entry of the caller.
    EXPECT_EQ(me.Await<LeaderboardUGCSet_t>(me->AttachLeaderboardUGC(board, file + 100)).result,
              kResultFail);
    // The file handle is a good one, but this user has no entry on the board to attach it to.
    Local peer(kPeerA);
    const LeaderboardHandle peerBoard = peer.Find("boads_TW_080");
    EXPECT_EQ(peer.Await<LeaderboardUGCSet_t>(peer->AttachLeaderboardUGC(peerBoard, file)).result,
              kResultFail);
  }
  Local restarted;  // a new store object reads only the files
  const LeaderboardHandle board = restarted.Find("boads_TW_080");
  std::vector<Local::Row> rows = restarted.Download(board, 1, 1, kLeaderboardDetailsMax);
  ASSERT_EQ(rows.size(), 1u);
  // Fifty details are kept. Any slot asked for beyond them has to come back as 0, not as the -1
  // that `Download` filled in.
  EXPECT_EQ(rows[0].entry.details, 50);
  EXPECT_EQ(rows[0].entry.ugc, file);
  EXPECT_EQ(rows[0].entry.score, 77);
  for (size_t i = 0; i < rows[0].details.size(); ++i) {
    EXPECT_EQ(rows[0].details[i], i < 50 ? details[i] : 0) << i;
  }
  // At most the asked count of details is handed out.
  rows = restarted.Download(board, 1, 1, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].details, std::vector<int32_t>(details.begin(), details.begin() + 10));
  // One slot longer than the count of 3 asked for below. The last slot must keep its -1, which
  // shows the store stops at the caller's limit.
  int32_t few[4] = {-1, -1, -1, -1};
  LeaderboardEntry entry;
  const auto m = restarted.Await<LeaderboardScoresDownloaded_t>(
      restarted->DownloadLeaderboardEntries(board, LeaderboardDataRequest::kGlobal, 1, 1));
  ASSERT_TRUE(restarted->GetDownloadedLeaderboardEntry(m.entries, 0, &entry, few, 3));
  EXPECT_EQ(few[2], details[2]);
  EXPECT_EQ(few[3], -1);
  // The download has a single row, so index 1 is past its end. The refused call must also clear
  // `entry`, which still held the attached file's handle from the read before.
  EXPECT_FALSE(restarted->GetDownloadedLeaderboardEntry(m.entries, 1, &entry, few, 3));
  EXPECT_EQ(entry.ugc, kInvalidUgcHandle);
}

TEST(LocalStoreBoards, NamesThatCannotBeFilesAreNotFound) {
  Sandbox sandbox;
  Local me;
  const std::string big5 = "\xB3\x5C\xA5\x69";  // a 0x5C trail byte, not a separator
  struct Case {
    std::string name;
    bool board;     // a board name (at most 127 bytes)
    bool fileName;  // a remote file name (at most 259 bytes)
  };
  // The two limits differ, so a name of 128 bytes is refused for a board and accepted for a file,
  // while 260 bytes is too long for both.
  const Case cases[] = {
      {"boads_TW_109", true, true},
      {big5, true, true},
      {std::string(127, 'n'), true, true},
      {std::string(128, 'n'), false, true},
      {std::string(260, 'n'), false, false},
      {"", false, false},
      {"a/b", false, false},
      {"a\\b", false, false},
      {"..", false, false},
      {".hidden", false, false},
      {"tab\there", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeaderboardHandle board = me.Find(c.name.c_str());
    EXPECT_EQ(board != 0, c.board);
    EXPECT_EQ(me->FileWrite(c.name.c_str(), "x", 1), c.fileName);
    if (c.board) {
      // Finding a board does not need a file, so only an upload shows that the accepted name can
      // really be written to disk.
      EXPECT_EQ(me.Upload(board, 1).success, 1);
    }
  }
  std::string utf8;
  ASSERT_TRUE(pf::os::Cp950ToUtf8(big5, &utf8));
  std::error_code ec;
  // The caller's name is in code page 950, but the file on disk carries it in UTF-8. The
  // `error_code` form reports a file system error as "not there" and does not throw.
  EXPECT_TRUE(std::filesystem::exists(StoreFolder() + "/leaderboards/" + utf8 + ".tsv", ec));
  // The refused name "a/b" must not have left a folder "a" behind.
  EXPECT_FALSE(std::filesystem::exists(StoreFolder() + "/leaderboards/a", ec));
}

// --- Remote storage ---

TEST(LocalStoreFiles, ASharedFileIsDownloadedByAnotherUser) {
  Sandbox sandbox;
  Local me, peer(kPeerA);
  ASSERT_TRUE(me->FileWrite("tusfileTW0.dat", "hello", 5));
  const ApiCall shareCall = me->FileShare("tusfileTW0.dat");
  const auto shared = me.Await<RemoteStorageFileShareResult_t>(shareCall);
  ASSERT_EQ(shared.result, kResultOk);
  EXPECT_STREQ(shared.fileName, "tusfileTW0.dat");
  // What was shared stays as it was when the file changes afterwards.
  ASSERT_TRUE(me->FileWrite("tusfileTW0.dat", "HELLO!", 6));

  // The handle is all the other user needs. The answer supplies the name, the owner and the size,
  // which is 5 and not 6 because the later write did not touch the shared copy.
  const auto got = peer.Await<RemoteStorageDownloadUGCResult_t>(peer->UGCDownload(shared.file, 0));
  ASSERT_EQ(got.result, kResultOk);
  EXPECT_EQ(got.file, shared.file);
  EXPECT_EQ(got.sizeInBytes, 5);
  EXPECT_EQ(got.owner, kMe);
  EXPECT_STREQ(got.fileName, "tusfileTW0.dat");

  char buffer[8] = {};
  // Asks for 3 of the 5 bytes, and this action leaves the file open, so the next read can go on at
  // offset 3.
  EXPECT_EQ(peer->UGCRead(shared.file, buffer, 3, 0, UgcReadAction::kContinueReading), 3);
  EXPECT_EQ(std::string(buffer, 4), std::string("hel\0", 4));  // no more than asked
  // Asks for 8 bytes but only 5 - 3 = 2 are left. With this action, reaching the end also closes
  // the file.
  EXPECT_EQ(peer->UGCRead(shared.file, buffer, 8, 3, UgcReadAction::kContinueReadingUntilFinished), 2);
  EXPECT_EQ(std::string(buffer, 2), "lo");
  // Read to the end: closed until downloaded again.
  EXPECT_EQ(peer->UGCRead(shared.file, buffer, 8, 0, UgcReadAction::kContinueReading), 0);

  // Sharing again gives a new handle with the new bytes.
  const UgcHandle again = me.Share("tusfileTW0.dat", "HELLO!");
  EXPECT_NE(again, shared.file);
  EXPECT_EQ(peer.Await<RemoteStorageDownloadUGCResult_t>(peer->UGCDownload(again, 0)).sizeInBytes, 6);

  // The files where the layout puts them.
  std::string bytes;
  const std::string root = std::filesystem::relative(StoreFolder(), sandbox.Root()).string();
  EXPECT_TRUE(sandbox.ReadFile(root + "/users/" + std::to_string(kMe) + "/remote/tusfileTW0.dat", &bytes));
  EXPECT_EQ(bytes, "HELLO!");
  // The shared copy lies apart from the user's own file. Only its presence is checked, since it
  // has a format of its own that holds more than the bytes.
  EXPECT_TRUE(sandbox.ReadFile(root + "/ugc/" + local::UgcFileName(shared.file), &bytes));
}

TEST(LocalStoreFiles, UnknownFilesAnswerFailure) {
  Sandbox sandbox;
  Local me;
  // An allowed name without a file and a name that is not allowed get different results, and both
  // get them through an ordinary answer.
  const auto missing = me.Await<RemoteStorageFileShareResult_t>(me->FileShare("never-written"));
  EXPECT_EQ(missing.result, kResultFileNotFound);
  const auto bad = me.Await<RemoteStorageFileShareResult_t>(me->FileShare("../escape"));
  EXPECT_EQ(bad.result, kResultFail);
  for (UgcHandle h : {UgcHandle{0x4242}, UgcHandle{0}, kInvalidUgcHandle}) {
    const auto m = me.Await<RemoteStorageDownloadUGCResult_t>(me->UGCDownload(h, 0));
    EXPECT_EQ(m.result, kResultFileNotFound) << h;
    EXPECT_EQ(m.sizeInBytes, 0);
    char c = 'x';
    // Nothing was downloaded under this handle, so there is nothing to read.
    EXPECT_EQ(me->UGCRead(h, &c, 1, 0, UgcReadAction::kContinueReadingUntilFinished), 0);
  }
  // Each line has one bad argument: no data for a positive size, a negative size, and no name.
  EXPECT_FALSE(me->FileWrite("f", nullptr, 3));
  EXPECT_FALSE(me->FileWrite("f", "x", -1));
  EXPECT_FALSE(me->FileWrite(nullptr, "x", 1));
}

// --- Damaged files ---

TEST(LocalStoreFiles, DamagedFilesReadAsEmptyAndAreNeverReadPastTheirEnd) {
  Sandbox sandbox;
  const std::string root = std::filesystem::relative(StoreFolder(), sandbox.Root()).string();
  LeaderboardRow good;
  good.user = kPeerA;
  good.score = 9;
  // Fifty details make the formatted line long enough for the cuts at 40 and 60 characters below
  // to fall inside it.
  good.details.assign(50, 3);
  const std::string goodLine = local::FormatBoard({good});
  // A cut line alone reads as an empty board; before it, a good line stays.
  ASSERT_TRUE(sandbox.WriteFile(root + "/leaderboards/cut.tsv", goodLine.substr(0, 40)));
  ASSERT_TRUE(sandbox.WriteFile(root + "/leaderboards/mixed.tsv",
                                goodLine + "\x01garbage\t\t\n" + goodLine.substr(0, 60)));
  // A good line, a line with unreadable characters in the name, and a last line cut before its
  // "=". The cut one must not count as achieved.
  ASSERT_TRUE(sandbox.WriteFile(root + "/users/" + std::to_string(kMe) + "/achievements.ini",
                                "FIRST=1\n\x01\x02=1\nSEC"));
  local::UgcFile file;
  file.name = "f";
  file.data = "0123456789";
  const std::string ugc = local::FormatUgcFile(file);
  ASSERT_TRUE(sandbox.WriteFile(root + "/ugc/" + local::UgcFileName(7), ugc.substr(0, ugc.size() - 3)));

  Local me;
  EXPECT_EQ(me->GetLeaderboardEntryCount(me.Find("cut")), 0);
  const LeaderboardHandle mixed = me.Find("mixed");
  EXPECT_EQ(me.Users(mixed), std::vector<UserId>{kPeerA});
  // An upload rewrites the board with the good entries kept.
  me.Upload(mixed, 10);
  EXPECT_EQ(me.Users(mixed), (std::vector<UserId>{kMe, kPeerA}));

  ASSERT_TRUE(me->RequestCurrentStats());
  EXPECT_EQ(me.Await<UserStatsReceived_t>(0).result, kResultOk);
  bool achieved = false;
  EXPECT_TRUE(me->GetAchievement("FIRST", &achieved));
  EXPECT_TRUE(achieved);
  // Any name is known once the statistics are there, so the call succeeds. `achieved` was true
  // from the line before and has to be overwritten.
  EXPECT_TRUE(me->GetAchievement("SEC", &achieved));
  EXPECT_FALSE(achieved);

  // The file exists but lacks its last three bytes. It is refused as a whole with `kResultFail`;
  // it is neither handed out shorter nor reported as not found.
  const auto cut = me.Await<RemoteStorageDownloadUGCResult_t>(me->UGCDownload(7, 0));
  EXPECT_EQ(cut.result, kResultFail);
  EXPECT_EQ(cut.sizeInBytes, 0);
}

// --- Every call handle is answered once ---

TEST(LocalStoreAnswers, EveryCallHandleGetsExactlyOneAnswer) {
  Sandbox sandbox;
  // More than one pass, so that an answer that comes too early can be told from one that comes on
  // time.
  constexpr uint32_t kLatency = 3;
  CLocalStore::Options options;
  options.latency = kLatency;
  CLocalStore store(options);
  store.Init();
  // A folder where a board's file should be: reading and writing it fail.
  std::filesystem::create_directories(StoreFolder() + "/leaderboards/blocked.tsv");
  // The file 0x77 exists but cannot be parsed, while 0x4242 below does not exist at all. Both ways
  // to fail have to give an answer.
  ASSERT_TRUE(sandbox.WriteFile(
      std::filesystem::relative(StoreFolder(), sandbox.Root()).string() + "/ugc/" +
          local::UgcFileName(0x77),
      "not a shared file"));

  std::vector<ApiCall> calls;
  auto call = [&calls](ApiCall c) {
    EXPECT_NE(c, kInvalidApiCall);
    calls.push_back(c);
  };
  // Every answer of every pass, by call handle (0: callback messages, by id).
  std::map<ApiCall, int> answers;
  std::map<int32_t, int> messages;
  std::vector<Delivery> due;
  // Runs `n` passes and counts only what they added to `due`, so earlier answers are not counted
  // twice.
  auto passes = [&](uint32_t n) {
    const size_t before = due.size();
    for (uint32_t i = 0; i < n; ++i) store.Poll(&due);
    for (size_t i = before; i < due.size(); ++i) {
      due[i].call ? ++answers[due[i].call] : ++messages[due[i].callbackId];
    }
  };

  call(store.FindLeaderboard("open"));
  call(store.FindLeaderboard("blocked"));
  call(store.FindLeaderboard("no/board"));
  passes(kLatency);
  // All three come in the third pass and in the order of the calls, which the copying below relies
  // on when it takes `found[0]` as "open" and `found[1]` as "blocked".
  ASSERT_EQ(due.size(), 3u);
  LeaderboardFindResult_t found[3];
  for (size_t i = 0; i < 3; ++i) std::memcpy(&found[i], due[i].payload.data(), sizeof(found[i]));
  EXPECT_EQ(found[2].found, 0);
  const LeaderboardHandle open = found[0].leaderboard, blocked = found[1].leaderboard;
  const int32_t details[50] = {};
  const auto force = LeaderboardUploadScoreMethod::kForceUpdate;
  // Empties the list for the check that nothing comes too early; the counts in `answers` stay.
  due.clear();

  ASSERT_TRUE(store.FileWrite("file", "bytes", 5));
  call(store.FileShare("file"));
  call(store.FileShare("missing"));
  call(store.FileShare(".."));
  call(store.UploadLeaderboardScore(open, force, 5, details, 50));
  call(store.UploadLeaderboardScore(blocked, force, 5, details, 50));
  call(store.UploadLeaderboardScore(open, LeaderboardUploadScoreMethod::kNone, 5, details, 50));
  call(store.DownloadLeaderboardEntries(open, LeaderboardDataRequest::kGlobal, 1, 10));
  call(store.DownloadLeaderboardEntries(blocked, LeaderboardDataRequest::kGlobal, 1, 10));
  call(store.DownloadLeaderboardEntries(open, LeaderboardDataRequest::kFriends, 1, 10));
  call(store.AttachLeaderboardUGC(open, 0x4242));
  call(store.AttachLeaderboardUGC(blocked, 0x77));
  call(store.UGCDownload(0x77, 0));
  call(store.UGCDownload(0x4242, 0));
  // Returns no call handle, so its answer is counted in `messages` and not in `calls`.
  EXPECT_TRUE(store.RequestCurrentStats());
  // Calls that cannot start return 0 and owe nothing.
  const ApiCall refused[] = {
      store.FindLeaderboard(nullptr),
      store.UploadLeaderboardScore(999, force, 5, details, 50),
      store.UploadLeaderboardScore(open, force, 5, details, kLeaderboardDetailsMax + 1),
      store.UploadLeaderboardScore(open, force, 5, nullptr, 3),
      store.DownloadLeaderboardEntries(0, LeaderboardDataRequest::kGlobal, 1, 10),
      store.AttachLeaderboardUGC(999, 1),
      store.FileShare(nullptr),
  };
  for (ApiCall c : refused) EXPECT_EQ(c, kInvalidApiCall);

  passes(kLatency - 1);
  EXPECT_TRUE(due.empty()) << "answered before its pass";
  passes(1);
  // Has to come after the pass that delivers the statistics, since before that `StoreStats` is
  // refused.
  EXPECT_TRUE(store.StoreStats());  // caused by nothing else: its own answer
  // Three passes bring the stored message, and five more would show an answer given twice.
  passes(kLatency + 5);
  for (ApiCall c : calls) EXPECT_EQ(answers[c], 1) << c;
  // The loop above would add a missing handle with a count of 0, so this line is about surplus
  // answers: 3 finds and 13 later calls make 16 handles, and no others may appear.
  EXPECT_EQ(answers.size(), calls.size()) << "an answer to a call nobody made";
  EXPECT_EQ(messages, (std::map<int32_t, int>{{UserStatsReceived_t::kCallbackId, 1},
                                              {UserStatsStored_t::kCallbackId, 1}}));
}

}  // namespace

#pragma once
// The store client: user, utilities, user statistics (achievements,
// leaderboards) and remote storage, with callbacks and call results that
// are delivered only inside RunCallbacks, on the thread that calls it (the
// main thread's pump).
//
// Sections:
//   1. Ids, results and records
//   2. Callback messages (one struct per callback id)
//   3. Life cycle and accessors
//   4. Callback and call-result registration
//
// Backend. PF_STORE (pf::Config::store) selects it when Init runs.
//   "offline", the empty default and any unknown name: Init succeeds,
//     nobody is logged on, every call that would answer later returns call
//     handle 0 at once, FileWrite fails, so the program's trackers and
//     exchanges stay inert.
//   "local": a logged-on local user whose achievements, leaderboard entries
//     and shared files are files under the user data folder's "store"
//     folder; every call handle it returns is answered exactly once, in a
//     later RunCallbacks pass before Shutdown.
// Both succeed in Init in every case. Tests install their own backend
// through pf/store/backend.h.
//
// Leaderboards rank by score, higher first; equal scores keep upload order
// (an entry uploaded again counts as the latest). Global ranks start at 1
// and a download of ranks first..last takes both ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pf::store {

// --- 1. Ids, results and records ---

using AppId = uint32_t;
using UserId = uint64_t;          // the store's user id
using UgcHandle = uint64_t;       // a shared file
using LeaderboardHandle = uint64_t;
using LeaderboardEntries = uint64_t;  // a downloaded set of entries
using ApiCall = uint64_t;         // a call that answers later
inline constexpr ApiCall kInvalidApiCall = 0;  // the call failed at once
inline constexpr UgcHandle kInvalidUgcHandle = ~UgcHandle{0};

// Result words of the messages.
inline constexpr int32_t kResultOk = 1;
inline constexpr int32_t kResultFail = 2;
inline constexpr int32_t kResultFileNotFound = 9;

enum class LeaderboardDataRequest : int32_t { kGlobal = 0, kGlobalAroundUser = 1, kFriends = 2 };
enum class LeaderboardUploadScoreMethod : int32_t { kNone = 0, kKeepBest = 1, kForceUpdate = 2 };
enum class UgcReadAction : int32_t { kContinueReadingUntilFinished = 0, kContinueReading = 1,
                                     kClose = 2 };

// Number of detail words the program keeps per leaderboard entry.
inline constexpr int32_t kLeaderboardDetailsMax = 64;

struct LeaderboardEntry {
  UserId user;
  int32_t globalRank;
  int32_t score;
  int32_t details;   // number of detail words the entry holds
  UgcHandle ugc;     // attached shared file, kInvalidUgcHandle when none
};
static_assert(sizeof(LeaderboardEntry) == 32);
static_assert(offsetof(LeaderboardEntry, globalRank) == 8);
static_assert(offsetof(LeaderboardEntry, score) == 12);
static_assert(offsetof(LeaderboardEntry, details) == 16);
static_assert(offsetof(LeaderboardEntry, ugc) == 24);

// --- 2. Callback messages ---
//
// Plain records, copied into the handler's own buffer at delivery.

struct UserStatsReceived_t {
  static constexpr int32_t kCallbackId = 1101;
  uint64_t gameId;
  int32_t result;
  UserId user;
};
struct UserStatsStored_t {
  static constexpr int32_t kCallbackId = 1102;
  uint64_t gameId;
  int32_t result;
};
struct UserAchievementStored_t {
  static constexpr int32_t kCallbackId = 1103;
  uint64_t gameId;
  uint8_t groupAchievement;
  char achievementName[128];
  uint32_t curProgress;
  uint32_t maxProgress;
};
struct LeaderboardFindResult_t {
  static constexpr int32_t kCallbackId = 1104;
  LeaderboardHandle leaderboard;
  uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
  static constexpr int32_t kCallbackId = 1105;
  LeaderboardHandle leaderboard;
  LeaderboardEntries entries;
  int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
  static constexpr int32_t kCallbackId = 1106;
  uint8_t success;
  LeaderboardHandle leaderboard;
  int32_t score;
  uint8_t scoreChanged;
  int32_t globalRankNew;
  int32_t globalRankPrevious;
};
struct LeaderboardUGCSet_t {
  static constexpr int32_t kCallbackId = 1111;
  int32_t result;
  LeaderboardHandle leaderboard;
};
struct RemoteStorageFileShareResult_t {
  static constexpr int32_t kCallbackId = 1307;
  int32_t result;
  UgcHandle file;
  char fileName[260];
};
struct RemoteStorageDownloadUGCResult_t {
  static constexpr int32_t kCallbackId = 1317;
  int32_t result;
  UgcHandle file;
  AppId app;
  int32_t sizeInBytes;
  char fileName[260];
  UserId owner;
};

// --- 3. Life cycle and accessors ---

class IUser {
 public:
  virtual bool BLoggedOn() = 0;
  virtual UserId GetSteamID() = 0;

 protected:
  ~IUser() = default;
};

class IUtils {
 public:
  virtual AppId GetAppID() = 0;

 protected:
  ~IUtils() = default;
};

// Every call returning ApiCall answers later through a call result of the
// named message; kInvalidApiCall means it failed at once.
class IUserStats {
 public:
  // Answers with the UserStatsReceived_t callback.
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  // Answers with UserStatsStored_t and, per newly set achievement,
  // UserAchievementStored_t callbacks.
  virtual bool StoreStats() = 0;
  virtual ApiCall FindLeaderboard(const char* name) = 0;  // LeaderboardFindResult_t
  virtual int32_t GetLeaderboardEntryCount(LeaderboardHandle board) = 0;
  // Ranks first..last (1-based, inclusive); LeaderboardScoresDownloaded_t.
  virtual ApiCall DownloadLeaderboardEntries(LeaderboardHandle board,
                                             LeaderboardDataRequest request, int32_t first,
                                             int32_t last) = 0;
  // Copies entry `index` of a download and up to `maxDetails` detail words.
  virtual bool GetDownloadedLeaderboardEntry(LeaderboardEntries entries, int32_t index,
                                             LeaderboardEntry* entry, int32_t* details,
                                             int32_t maxDetails) = 0;
  // LeaderboardScoreUploaded_t.
  virtual ApiCall UploadLeaderboardScore(LeaderboardHandle board,
                                         LeaderboardUploadScoreMethod method, int32_t score,
                                         const int32_t* details, int32_t detailCount) = 0;
  // LeaderboardUGCSet_t.
  virtual ApiCall AttachLeaderboardUGC(LeaderboardHandle board, UgcHandle file) = 0;

 protected:
  ~IUserStats() = default;
};

class IRemoteStorage {
 public:
  virtual bool FileWrite(const char* name, const void* data, int32_t bytes) = 0;
  virtual ApiCall FileShare(const char* name) = 0;  // RemoteStorageFileShareResult_t
  // RemoteStorageDownloadUGCResult_t.
  virtual ApiCall UGCDownload(UgcHandle file, uint32_t priority) = 0;
  // Bytes copied from a downloaded file (0 when none).
  virtual int32_t UGCRead(UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                          UgcReadAction action) = 0;

 protected:
  ~IRemoteStorage() = default;
};

// SteamAPI_Init: starts the configured backend. The offline store always
// succeeds; the program ends when this fails. A second call while running
// returns true and changes nothing.
bool Init();
// SteamAPI_Shutdown: the accessors return null again. Registrations stay.
void Shutdown();
// SteamAPI_RunCallbacks: delivers the answers that are due. Nothing runs
// before Init or after Shutdown. Answers caused by a handler are delivered
// in a later pass, never in the pass that caused them.
void RunCallbacks();

// Null before Init and after Shutdown.
IUser* User();
IUtils* Utils();
IUserStats* UserStats();
IRemoteStorage* RemoteStorage();

// --- 4. Callback and call-result registration ---
//
// The registry is a function-local static, so objects constructed by static
// initialisers may register before Init and unregister in their exit-time
// destructors. Main thread only.

class CCallbackBase {
 public:
  CCallbackBase(const CCallbackBase&) = delete;
  CCallbackBase& operator=(const CCallbackBase&) = delete;
  int32_t CallbackId() const { return callbackId_; }

  // Called by the registry with a message of this callback id. `bytes` is
  // the message size the sender used.
  virtual void Run(const void* data, uint32_t bytes, bool ioFailure) = 0;

 protected:
  explicit CCallbackBase(int32_t callbackId) : callbackId_(callbackId) {}
  ~CCallbackBase() = default;

 private:
  int32_t callbackId_;
};

// Registry calls used by the templates below.
void RegisterCallback(CCallbackBase* callback);
void UnregisterCallback(CCallbackBase* callback);
bool IsCallbackRegistered(const CCallbackBase* callback);
// A call result waits for one answer to `call`; a second registration of
// the same object replaces the first. Call 0 registers nothing.
void RegisterCallResult(CCallbackBase* callResult, ApiCall call);
void UnregisterCallResult(CCallbackBase* callResult);
bool IsCallResultRegistered(const CCallbackBase* callResult);

// A standing registration: every message of T's id reaches obj->func.
template <class T, class Obj>
class Callback final : public CCallbackBase {
 public:
  static_assert(std::is_trivially_copyable_v<T>, "messages are plain records");
  using Func = void (Obj::*)(T*);

  Callback() : CCallbackBase(T::kCallbackId) {}
  Callback(Obj* obj, Func func) : Callback() { Register(obj, func); }
  ~Callback() { Unregister(); }

  void Register(Obj* obj, Func func) {
    obj_ = obj;
    func_ = func;
    RegisterCallback(this);
  }
  void Unregister() { UnregisterCallback(this); }
  bool IsRegistered() const { return IsCallbackRegistered(this); }

  void Run(const void* data, uint32_t bytes, bool) override {
    T message{};
    std::memcpy(&message, data, bytes < sizeof(T) ? bytes : sizeof(T));
    if (obj_ && func_) (obj_->*func_)(&message);
  }

 private:
  Obj* obj_ = nullptr;
  Func func_ = nullptr;
};

// A one-shot registration for the answer of one call. The registration
// ends as the answer is delivered, so the handler may Set a new one.
template <class T, class Obj>
class CallResult final : public CCallbackBase {
 public:
  static_assert(std::is_trivially_copyable_v<T>, "messages are plain records");
  using Func = void (Obj::*)(T*, bool ioFailure);

  CallResult() : CCallbackBase(T::kCallbackId) {}
  ~CallResult() { Cancel(); }

  // Call 0 cancels any earlier registration and registers nothing.
  void Set(ApiCall call, Obj* obj, Func func) {
    Cancel();
    call_ = call;
    obj_ = obj;
    func_ = func;
    RegisterCallResult(this, call);
  }
  void Cancel() {
    UnregisterCallResult(this);
    call_ = kInvalidApiCall;
  }
  bool IsActive() const { return IsCallResultRegistered(this); }
  ApiCall Call() const { return call_; }

  void Run(const void* data, uint32_t bytes, bool ioFailure) override {
    T message{};
    std::memcpy(&message, data, bytes < sizeof(T) ? bytes : sizeof(T));
    call_ = kInvalidApiCall;
    if (obj_ && func_) (obj_->*func_)(&message, ioFailure);
  }

 private:
  ApiCall call_ = kInvalidApiCall;
  Obj* obj_ = nullptr;
  Func func_ = nullptr;
};

// The library's own template names.
template <class T, class Obj>
using CCallback = Callback<T, Obj>;
template <class T, class Obj>
using CCallResult = CallResult<T, Obj>;

}  // namespace pf::store

// The local store.
//
//   1. Names and folders
//   2. Life cycle
//   3. Achievements
//   4. Leaderboards
//   5. Remote storage and shared files

#include "platform/store/local_store.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pf/os/codepage.h"
#include "pf/pf.h"
#include "platform/os/ascii.h"
#include "platform/os/whole_file.h"

namespace pf::store {

using os::internal::ReadResult;
using os::internal::ReadWholeFile;
using os::internal::WriteWholeFile;

namespace {

// --- 1. Names and folders ---

// The native (UTF-8) file name for a name the program gives (CP950), or
// false when it cannot be one: empty or longer than `maxBytes`, a control
// byte, a path separator (looked for after the conversion, since a CP950
// trail byte may be 0x5C), or a leading '.', which would clash with the
// temporary files and could climb out of the folder.
bool NativeName(const char* name, size_t maxBytes, std::string* native) {
  if (!name) return false;
  // Looks one byte past the limit, which is enough to tell a name that just fits from one too
  // long: with a limit of 127, a length of 128 is refused without reading further.
  const std::string_view cp950(name, strnlen(name, maxBytes + 1));
  if (cp950.empty() || cp950.size() > maxBytes) return false;
  for (char c : cp950) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  // Plain ASCII is the same in CP950 and UTF-8, so only names with a high byte are converted.
  if (!os::internal::HasHighByte(cp950)) {
    native->assign(cp950);
  } else if (!os::Cp950ToUtf8(cp950, native)) {
    return false;
  }
  return native->find_first_of("/\\") == std::string::npos && (*native)[0] != '.';
}

}  // namespace

std::string CLocalStore::UserFolder() const {
  return root_ + "/users/" + std::to_string(options_.user);
}

// --- 2. Life cycle ---

CLocalStore::CLocalStore(const Options& options) : options_(options) {
  answers_.SetLatency(options.latency);
}

bool CLocalStore::Init() {
  // A repeated Init starts from empty state: handles, downloads and answers still owed from before
  // are gone.
  Shutdown();
  const std::string& data = UserDataFolder();
  // An empty root_ marks a store without a folder. Init still succeeds; the methods that touch the
  // disk check for it and fail, so that no path is built from the file system's root.
  root_ = data.empty() ? std::string() : data + "/store";
  return true;
}

void CLocalStore::Shutdown() {
  answers_.Clear();
  statsLoaded_ = false;
  achieved_.clear();
  unstored_.clear();
  // A board handle is a position in this list, so after the next Init an old number may stand for
  // a different board.
  boards_.clear();
  downloads_.Clear();
  opened_.clear();
}

// --- 3. Achievements ---

bool CLocalStore::LoadAchievements(std::set<std::string>* achieved) const {
  achieved->clear();
  if (root_.empty()) return false;
  std::string text;
  const ReadResult r =
      ReadWholeFile(UserFolder() + "/achievements.ini", local::kMaxAchievementsBytes, &text);
  // A missing file is a user without achievements yet and loads as an empty set. A failed read
  // must stay apart from that, or StoreStats would replace a file it could not read with only the
  // names it knows.
  if (r == ReadResult::kFailed) return false;
  *achieved = local::ParseAchievements(text);
  return true;
}

// The return value only says that an answer will come; success or failure is in the message. After
// a failed read, stats loaded earlier stay usable.
bool CLocalStore::RequestCurrentStats() {
  UserStatsReceived_t m{};
  m.gameId = options_.app;
  m.user = options_.user;
  std::set<std::string> onDisk;
  if (LoadAchievements(&onDisk)) {
    // Set but not yet stored here stays set.
    onDisk.insert(unstored_.begin(), unstored_.end());
    achieved_ = std::move(onDisk);
    statsLoaded_ = true;
    m.result = kResultOk;
  } else {
    m.result = kResultFail;
  }
  answers_.Broadcast(m);
  return true;
}

bool CLocalStore::GetAchievement(const char* name, bool* achieved) {
  // Cleared before the checks, so a refused call leaves false behind as well.
  if (achieved) *achieved = false;
  if (!statsLoaded_ || !name || !local::IsAchievementName(name)) return false;
  if (achieved) *achieved = achieved_.count(name) != 0;
  return true;
}

bool CLocalStore::SetAchievement(const char* name) {
  if (!statsLoaded_ || !name || !local::IsAchievementName(name)) return false;
  // Only a name that is new to the set is queued, so setting it twice, or setting one already in
  // the file, brings no second stored message.
  if (achieved_.insert(name).second) unstored_.push_back(name);
  return true;
}

// Merged with the file as it is now: achievements are never taken back, so
// the union loses nothing another run stored meanwhile.
bool CLocalStore::StoreStats() {
  if (!statsLoaded_) return false;
  UserStatsStored_t stored{};
  stored.gameId = options_.app;
  stored.result = kResultFail;
  std::set<std::string> merged;
  if (LoadAchievements(&merged)) {
    merged.insert(achieved_.begin(), achieved_.end());
    if (WriteWholeFile(UserFolder(), "achievements.ini", local::FormatAchievements(merged), true) == 0) {
      // Names another run stored become visible to GetAchievement here, but get no message of
      // their own, since they are not in unstored_.
      achieved_ = std::move(merged);
      stored.result = kResultOk;
    }
  }
  // Queued ahead of the single achievements. All of them fall due in the same pass, so the program
  // sees this result first and then the names in the order they were set.
  answers_.Broadcast(stored);
  if (stored.result != kResultOk) return true;  // kept for the next StoreStats
  for (const std::string& name : unstored_) {
    UserAchievementStored_t a{};
    a.gameId = options_.app;
    CopyMessageText(a.achievementName, name);
    answers_.Broadcast(a);
  }
  unstored_.clear();
  return true;
}

// --- 4. Leaderboards ---

const CLocalStore::Board* CLocalStore::BoardOf(LeaderboardHandle handle) const {
  // Handles run from 1 to the size of the list, with 0 for no board; handle 1 is boards_[0].
  if (handle == 0 || handle > boards_.size()) return nullptr;
  return &boards_[handle - 1];
}

CLocalStore::Load CLocalStore::LoadBoard(const Board& board, CLeaderboard* rows) const {
  if (root_.empty()) return Load::kFailed;
  std::string text;
  // Only a failed read counts as failure. A board without a file leaves `text` empty and loads as
  // a board without rows, which the first upload then saves.
  if (ReadWholeFile(root_ + "/leaderboards/" + board.native + ".tsv", local::kMaxBoardBytes,
                    &text) == ReadResult::kFailed) {
    return Load::kFailed;
  }
  *rows = CLeaderboard(local::ParseBoard(text));
  return Load::kOk;
}

bool CLocalStore::SaveBoard(const Board& board, const CLeaderboard& rows) const {
  return !root_.empty() && WriteWholeFile(root_ + "/leaderboards", board.native + ".tsv",
                                          local::FormatBoard(rows.Rows()), true) == 0;
}

// Touches no file: a usable name is found even if nobody has uploaded to it. A null name gets no
// call at all, while an unusable one gets a call whose answer says not found.
ApiCall CLocalStore::FindLeaderboard(const char* name) {
  if (!name) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardFindResult_t m{};
  std::string native;
  if (NativeName(name, local::kMaxBoardName, &native)) {
    auto it = std::find_if(boards_.begin(), boards_.end(),
                           [name](const Board& b) { return b.name == name; });
    if (it == boards_.end()) it = boards_.insert(boards_.end(), Board{name, native});
    // The same name gives the same handle until Shutdown. This relies on boards_ growing only at
    // its end; pointers from BoardOf do not survive that growth, but handles do.
    m.leaderboard = static_cast<LeaderboardHandle>(it - boards_.begin()) + 1;
    m.found = 1;
  }
  answers_.Answer(call, m);
  return call;
}

int32_t CLocalStore::GetLeaderboardEntryCount(LeaderboardHandle board) {
  const Board* b = BoardOf(board);
  CLeaderboard rows;
  // The file is read again on each call, so the count includes what other runs have uploaded
  // since.
  if (!b || LoadBoard(*b, &rows) != Load::kOk) return 0;
  return rows.Count();
}

ApiCall CLocalStore::DownloadLeaderboardEntries(LeaderboardHandle board,
                                                LeaderboardDataRequest request, int32_t first,
                                                int32_t last) {
  const Board* b = BoardOf(board);
  if (!b) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardScoresDownloaded_t m{};
  m.leaderboard = board;
  CLeaderboard rows;
  const bool ok = LoadBoard(*b, &rows) == Load::kOk;
  // The rows are copied into downloads_ now, although the answer comes passes later, so the
  // download shows the board at the time of the call. When loading failed, the answer carries no
  // entries and the failure flag.
  if (ok) downloads_.Take(rows, request, first, last, &m);
  answers_.Answer(call, m, !ok);
  return call;
}

bool CLocalStore::GetDownloadedLeaderboardEntry(LeaderboardEntries entries, int32_t index,
                                                LeaderboardEntry* entry, int32_t* details,
                                                int32_t maxDetails) {
  return downloads_.Get(entries, index, entry, details, maxDetails);
}

ApiCall CLocalStore::UploadLeaderboardScore(LeaderboardHandle board,
                                            LeaderboardUploadScoreMethod method, int32_t score,
                                            const int32_t* details, int32_t detailCount) {
  const Board* b = BoardOf(board);
  // Bad details are refused at once and produce no answer.
  if (!b || !IsUploadDetails(details, detailCount)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  int32_t kept[local::kDetailsKept] = {};
  // Padded or cut to 50 words: an upload with 3 details is stored as those 3 and 47 zeros. The
  // count in a later entry is therefore 50, not 3.
  if (details) std::copy_n(details, std::min(detailCount, local::kDetailsKept), kept);

  LeaderboardScoreUploaded_t m{};
  m.score = score;
  CLeaderboard rows;
  bool ioFailure = LoadBoard(*b, &rows) != Load::kOk;
  if (!ioFailure) {
    m = rows.Upload(options_.user, method, score, kept, local::kDetailsKept);
    // An upload that changed nothing, such as a keep-best with a lower score, writes no file.
    if (m.scoreChanged && !SaveBoard(*b, rows)) {
      ioFailure = true;
      // The new ranks exist only in `rows`, which is about to be dropped, so the answer must not
      // report them.
      m = LeaderboardScoreUploaded_t{};
      m.score = score;
    }
  }
  m.leaderboard = board;
  answers_.Answer(call, m, ioFailure);
  return call;
}

ApiCall CLocalStore::AttachLeaderboardUGC(LeaderboardHandle board, UgcHandle file) {
  const Board* b = BoardOf(board);
  if (!b) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardUGCSet_t m{};
  m.leaderboard = board;
  m.result = kResultFail;
  CLeaderboard rows;
  bool ioFailure = LoadBoard(*b, &rows) != Load::kOk;
  std::error_code ec;
  // The overload with an error code turns a failed lookup into false instead of throwing.
  const bool shared =
      std::filesystem::is_regular_file(root_ + "/ugc/" + local::UgcFileName(file), ec);
  // Without the shared file, or without a row of this user, the answer is kResultFail but not an
  // I/O failure; that flag is kept for a board that could not be read or saved.
  if (!ioFailure && shared && rows.Attach(options_.user, file)) {
    if (SaveBoard(*b, rows)) {
      m.result = kResultOk;
    } else {
      ioFailure = true;
    }
  }
  answers_.Answer(call, m, ioFailure);
  return call;
}

// --- 5. Remote storage and shared files ---

bool CLocalStore::FileWrite(const char* name, const void* data, int32_t bytes) {
  std::string native;
  // The sign is tested before the cast, which would turn -1 into a huge size. Null data is fine
  // with 0 bytes and writes an empty file.
  if (root_.empty() || !NativeName(name, local::kMaxFileName, &native) || bytes < 0 ||
      static_cast<size_t>(bytes) > local::kMaxRemoteFileBytes || (bytes > 0 && !data)) {
    return false;
  }
  const std::string_view content(static_cast<const char*>(data), static_cast<size_t>(bytes));
  return WriteWholeFile(UserFolder() + "/remote", native, content, true) == 0;
}

// Handles count up from one past the highest in the folder; the no-replace
// write skips one that another sharer took in the meantime.
UgcHandle CLocalStore::ShareBytes(const local::UgcFile& file) const {
  const std::string folder = root_ + "/ugc";
  UgcHandle next = 1;
  std::error_code ec;
  // If the folder does not exist yet, the error code is set and the loop body does not run, so the
  // first share gets handle 1; the write below creates the folder.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    UgcHandle h;
    if (local::ParseUgcFileName(e.path().filename().string(), &h) && h >= next) next = h + 1;
  }
  const std::string bytes = local::FormatUgcFile(file);
  for (int attempt = 0; attempt < 64 && next != kInvalidUgcHandle && next != 0; ++attempt, ++next) {
    const int err = WriteWholeFile(folder, local::UgcFileName(next), bytes, false);
    if (err == 0) return next;
    // Only a taken name is worth another number. With files 1, 2 and 7 the first try is 8, and if
    // another run has just created that, the next is 9.
    if (err != EEXIST) break;
  }
  return kInvalidUgcHandle;
}

ApiCall CLocalStore::FileShare(const char* name) {
  if (!name) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  RemoteStorageFileShareResult_t m{};
  m.result = kResultFail;
  // The name goes back in the answer whatever the outcome, so the program can match failures too.
  CopyMessageText(m.fileName, name);
  bool ioFailure = false;
  std::string native;
  if (!root_.empty() && NativeName(name, local::kMaxFileName, &native)) {
    local::UgcFile file;
    bool cut = false;
    // Asks for `cut` because a file above the limit must fail as a whole; sharing its first part
    // would pass off a shortened copy as the file.
    const ReadResult r = ReadWholeFile(UserFolder() + "/remote/" + native,
                                       local::kMaxRemoteFileBytes, &file.data, &cut);
    if (r == ReadResult::kMissing) {
      m.result = kResultFileNotFound;
    } else if (r == ReadResult::kFailed || cut) {
      ioFailure = true;
    } else {
      file.owner = options_.user;
      // Stored as the program gave it, in CP950 and not in the native form, because UGCDownload
      // hands it back in its answer.
      file.name = name;
      m.file = ShareBytes(file);
      if (m.file != kInvalidUgcHandle) {
        m.result = kResultOk;
      } else {
        ioFailure = true;
      }
    }
  }
  answers_.Answer(call, m, ioFailure);
  return call;
}

ApiCall CLocalStore::UGCDownload(UgcHandle file, uint32_t) {
  const ApiCall call = NewApiCall();
  RemoteStorageDownloadUGCResult_t m{};
  m.file = file;
  m.app = options_.app;
  m.result = kResultFileNotFound;
  bool ioFailure = false;
  std::string bytes;
  bool cut = false;
  // A missing file keeps the preset kResultFileNotFound and is no I/O failure; a failed read, or a
  // store without a folder, sets both kResultFail and the flag.
  const ReadResult r = root_.empty() ? ReadResult::kFailed
                                     : ReadWholeFile(root_ + "/ugc/" + local::UgcFileName(file),
                                                     local::kMaxUgcFileBytes, &bytes, &cut);
  local::UgcFile shared;
  if (r == ReadResult::kFailed) {
    m.result = kResultFail;
    ioFailure = true;
  } else if (r == ReadResult::kOk) {
    if (cut || !local::ParseUgcFile(bytes, &shared)) {
      m.result = kResultFail;  // damaged: nothing of it is handed out
    } else {
      m.result = kResultOk;
      // Has to be read before the data is moved away below. It fits, as the capped read keeps the
      // file only a little above 100 MiB at most.
      m.sizeInBytes = static_cast<int32_t>(shared.data.size());
      m.owner = shared.owner;
      CopyMessageText(m.fileName, shared.name);
      // A repeated download replaces the bytes held for that handle, so there is one copy per
      // handle and UGCRead's search finds the newest.
      std::erase_if(opened_, [file](const Opened& o) { return o.file == file; });
      opened_.push_back(Opened{file, std::move(shared.data)});
    }
  }
  answers_.Answer(call, m, ioFailure);
  return call;
}

int32_t CLocalStore::UGCRead(UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                             UgcReadAction action) {
  auto it = std::find_if(opened_.begin(), opened_.end(),
                         [file](const Opened& o) { return o.file == file; });
  if (it == opened_.end() || !data || bytes <= 0) return 0;
  const std::string& content = it->data;
  size_t n = 0;
  // Tested first so that the subtraction cannot wrap; an offset at or past the end copies nothing
  // and returns 0.
  if (offset < content.size()) {
    n = std::min(static_cast<size_t>(bytes), content.size() - offset);
    std::memcpy(data, content.data() + offset, n);
  }
  // With 10 bytes read 4 at a time, the offsets 0 and 4 stop at 4 and 8, and offset 8 copies 2 and
  // reaches 10. Under kContinueReadingUntilFinished that last read also drops the bytes.
  const bool atEnd = size_t{offset} + n >= content.size();
  if (action == UgcReadAction::kClose ||
      (action == UgcReadAction::kContinueReadingUntilFinished && atEnd)) {
    // `content` refers into this element and must not be used after the erase. A further read of
    // the handle returns 0 until it is downloaded again.
    opened_.erase(it);
  }
  return static_cast<int32_t>(n);
}

}  // namespace pf::store

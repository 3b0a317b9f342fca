/*
 * Picks an officer or army shared by another player and takes it into the edit data, and also
 * writes the exchange files that such items arrive in. GateAndStart decides when a kind may begin,
 * and StepFetch then moves it one state per call: list the board, pick a random entry, download
 * its file, check it, receive it. The ranking and transfer managers are shared, so only one kind
 * runs at a time and EndFetch hands them back on success and failure alike. All progress sits in
 * g_fetch, which the realm code reads too.
 */
#include "game/app/auto_fetch.h"

// Sections: the gate, the checks, the fetch steps, the entry points.

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/app/edit_record_checks.h"
#include "game/app/ranking_manager.h"
#include "game/app/tus_manager.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/serial_stream.h"
#include "pf/store.h"

namespace {

// State -1 with running 0 means no fetch; both counters begin a full wait.
AutoFetchState g_fetch = {{0, 0}, {-1, -1}, {0, 0}, {0, 0}, 0, 0};

// What differs between the kinds: the option that switches it off, its board, the most bytes a
// download may bring, and the buffer size. The buffer exceeds the transfer, 272 against 232 for an
// officer.
struct KindInfo {
  int32_t option;
  int32_t board;
  int32_t transfer;
  uint32_t buffer;
};
// Indexed by AUTO_FETCH_KIND, so the rows must keep the enum's order.
constexpr KindInfo kKinds[AUTO_FETCH_KIND_COUNT] = {
    {kAutoFetchOfficerOption, kRankingOfficerBoards, kAutoFetchOfficerTransfer, kAutoFetchOfficerBuffer},
    {kAutoFetchArmyOption, kRankingArmyBoards, kAutoFetchArmyTransfer, kAutoFetchArmyBuffer},
};

// The file's record starts after its four category bytes.
constexpr int32_t kFileHeader = 4;
// Upper bounds for reading, not the written sizes: an officer is written as 192 bytes and an army
// as 2096. With the header they need 220 and 2340 bytes, which fit the transfer sizes 232 and
// 2428.
constexpr uint32_t kOfficerRecordCapacity = 216;
constexpr uint32_t kArmyRecordCapacity = 2336;
constexpr uint32_t kArmyPackageBytes = 2096;  // the package's stream form

// ------------------------------------------------------------------ the gate

bool SwitchedOff(int32_t kind) {
  // Asked only when a fetch would start; one already running goes on to its end.
  return GetSystemOption(GetSystemOptionRecord(), kKinds[kind].option) == 1 || g_fetch.suspend != 0;
}

// Starts the kind's fetch when the wait has passed and the other kind is
// not running; the step counts the frame first, the trigger does not.
void GateAndStart(int32_t kind, bool count) {
  if (SwitchedOff(kind)) return;
  // While a fetched item waits to be taken, the counter stands still, so the next wait begins only
  // after it is taken.
  if (g_fetch.fetched[kind] != 0 && g_fetch.running[kind] == 0) return;
  if (g_fetch.running[kind] != 0) return;
  const uint32_t before = g_fetch.counter[kind];
  if (count) ++g_fetch.counter[kind];
  // The value before counting is compared, so steps 1 to 7201 wait and step 7202 starts the fetch.
  // While the other kind runs, the counter keeps growing, and this kind can start as soon as that
  // one ends. The index 1 - kind relies on there being exactly two kinds.
  if (before <= kAutoFetchWaitFrames || g_fetch.running[1 - kind] != 0) return;
  g_fetch.running[kind] = 1;
  g_fetch.state[kind] = 0;
  // Zeroed at the start and not counted while running, so a failed fetch is followed by a full
  // wait.
  g_fetch.counter[kind] = 0;
}

// ---------------------------------------------------------------- the checks

bool NameEnds(const char* name, size_t bytes) { return std::memchr(name, 0, bytes) != nullptr; }

// Stops at a terminator or after the given bytes, so two unterminated names can be equal; NameEnds
// is the separate test for that.
bool SameName(const char* a, const char* b, size_t bytes) { return std::strncmp(a, b, bytes) == 0; }

// Each of the values within 0..the edit screens' maximum of its slot.
template <size_t N>
bool StepsInRange(const uint8_t (&values)[N], int32_t (*maximum)(int32_t)) {
  for (size_t slot = 0; slot < N; ++slot) {
    // The maximum itself is allowed, and the values are unsigned, so no lower test is needed.
    if (values[slot] > maximum(static_cast<int32_t>(slot))) return false;
  }
  return true;
}

// A received officer's fields within what the game can show: the name, the
// class, the reference, and the body steps and colour styles within the
// ranges the edit screens keep them in. (The edit data keeps no range for
// the appearance words and bytes or the part bytes to check them against.)
bool OfficerFieldsInRange(const EditOfficerData& data) {
  // The reference may be -1 or an index below kEditOfficerCount. The name must end within its
  // array before anything treats it as a string.
  return NameEnds(data.name, kEditNameBytes) && data.officerClass <= 12 && data.reference >= -1 &&
         data.reference < kEditOfficerCount && StepsInRange(data.bodySteps, &GetEditBodyStepMax) &&
         StepsInRange(data.colourStyle, &GetEditColourStyleMax);
}

bool ReadOfficer(const uint8_t* bytes, uint32_t size, EditOfficerRecord* record) {
  CArchive archive;
  // The cast only meets Open's parameter type; the archive is opened for reading.
  return archive.Open(const_cast<uint8_t*>(bytes), size, ARCHIVE_MODE_READ_SWAPPED) &&
         SerializeEditOfficerFull(archive, record);
}

bool ReadArmy(const uint8_t* bytes, uint32_t size, EditArmyPackage* package) {
  CArchive archive;
  // The byte count must match exactly, so an army that was read only in part is refused.
  return archive.Open(const_cast<uint8_t*>(bytes), size, ARCHIVE_MODE_READ_SWAPPED) &&
         SerializeEditArmy(archive, package) == kArmyPackageBytes;
}

}  // namespace

bool WriteOfficerExchangeFile(EditOfficerRecord* officer, int32_t a, int32_t b, int32_t c, uint8_t* out,
                              int32_t size) {
  constexpr uint32_t kRecordBytes = 192;  // the record's full stream form
  if (officer == nullptr || out == nullptr || size < kFileHeader + static_cast<int32_t>(kRecordBytes)) return false;
  // Clears the whole output, so the fourth category byte and the bytes behind the record are zero.
  // With size 232, the record fills bytes 4 to 195 and 196 to 231 stay zero.
  std::memset(out, 0, static_cast<size_t>(size));
  out[0] = static_cast<uint8_t>(a);
  out[1] = static_cast<uint8_t>(b);
  out[2] = static_cast<uint8_t>(c);
  CArchive archive;
  return archive.Open(out + kFileHeader, kRecordBytes, ARCHIVE_MODE_WRITE_SWAPPED) &&
         SerializeEditOfficerFull(archive, officer);
}

bool WriteArmyExchangeFile(EditArmyPackage* army, int32_t t, uint8_t* out, int32_t size) {
  // Needs at least 2100 bytes. The test comes before the clearing, which would otherwise turn a
  // negative size into a huge one.
  if (army == nullptr || out == nullptr || size < kFileHeader + static_cast<int32_t>(kArmyPackageBytes)) return false;
  std::memset(out, 0, static_cast<size_t>(size));
  out[0] = static_cast<uint8_t>(t);
  CArchive archive;
  return archive.Open(out + kFileHeader, kArmyPackageBytes, ARCHIVE_MODE_WRITE_SWAPPED) &&
         SerializeEditArmy(archive, army) == kArmyPackageBytes;
}

bool IsReceivedOfficerValid(const uint8_t* file, int32_t bytes, const int32_t* details) {
  if (file == nullptr || details == nullptr || bytes < kFileHeader + static_cast<int32_t>(kOfficerRecordCapacity)) {
    return false;
  }
  // The details follow the file's layout, category bytes and then an officer stream, so a byte
  // copy can be compared and read like a file.
  uint8_t detailBytes[kRankingDetails * 4];
  static_assert(kFileHeader + sizeof(EditOfficerData) <= sizeof(detailBytes), "the listed officer fits the details");
  std::memcpy(detailBytes, details, sizeof(detailBytes));
  // Three bytes only, as the fourth is padding.
  if (std::memcmp(file, detailBytes, 3) != 0) return false;

  EditOfficerRecord received;
  // Initialised before reading, so the record starts from set values and not from stack contents.
  EditOfficer::InitWithParts(&received);
  if (!ReadOfficer(file + kFileHeader, kOfficerRecordCapacity, &received)) return false;
  EditOfficerData listed;
  EditOfficer::Init(&listed);
  CArchive archive;
  if (!archive.Open(detailBytes + kFileHeader, sizeof(EditOfficerData), ARCHIVE_MODE_READ_SWAPPED) ||
      !SerializeEditOfficer(archive, &listed)) {
    return false;
  }
  // Of the listed officer only the name is compared; the other fields are judged on the received
  // record alone.
  if (!SameName(received.data.name, listed.name, kEditNameBytes)) return false;
  // The record comes from another player: it must hold what this program
  // can show before it is taken.
  return OfficerFieldsInRange(received.data);
}

bool IsReceivedArmyValid(const uint8_t* file, int32_t bytes, const int32_t* details) {
  if (file == nullptr || details == nullptr || bytes < kFileHeader + static_cast<int32_t>(kArmyRecordCapacity)) {
    return false;
  }
  // The listing's tag is a whole word; a byte matching only its low byte is
  // another tag.
  if (static_cast<int32_t>(file[0]) != details[0]) return false;
  EditArmyPackage received{};
  if (!ReadArmy(file + kFileHeader, kArmyRecordCapacity, &received)) return false;
  char listed[kArmyNameBytes];
  static_assert(kFileHeader + kArmyNameBytes <= kRankingDetails * 4, "the listed army name fits the details");
  // Here the listing holds the name as plain bytes after its first word, so it is copied and not
  // read through an archive.
  std::memcpy(listed, reinterpret_cast<const uint8_t*>(details) + kFileHeader, sizeof(listed));
  if (!NameEnds(received.army.name, kArmyNameBytes) || !SameName(received.army.name, listed, kArmyNameBytes)) {
    return false;
  }
  // -1 is accepted, and other values must index an officer; anything else would reach past the
  // officer range when used.
  for (int16_t officer : received.army.officers) {
    if (officer < -1 || officer >= kEditOfficerCount) return false;
  }
  for (const EditOfficerRecord& officer : received.officers) {
    if (!OfficerFieldsInRange(officer.data)) return false;
  }
  return true;
}

bool ReadReceivedArmy(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* out) {
  if (file == nullptr || details == nullptr || out == nullptr ||
      bytes < static_cast<uint32_t>(kAutoFetchArmyTransfer)) {
    return false;
  }
  // This check reads the army into its own local, so a refusal here leaves `out` untouched. The
  // army is read a second time below.
  if (!IsReceivedArmyValid(file, static_cast<int32_t>(bytes), details)) return false;
  InitEditArmyPackage(out);
  return ReadArmy(file + kFileHeader, kArmyRecordCapacity, out) && CheckArmyPackage(out) == ARMY_FILE_OK;
}

namespace {

// ------------------------------------------------------------ the fetch steps

void EndFetch(int32_t kind) {
  CTusManager* tus = GetTusManager();
  if (tus != nullptr) {
    GetProgramHeap().heap.Free(tus->transferBuffers[kind]);
    // Nulled so that the next fetch of this kind allocates anew and does not write into freed
    // memory.
    tus->transferBuffers[kind] = nullptr;
  }
  // Undoes the mark set in state 3.
  if (CRankingManager* ranking = GetRankingManager()) ranking->ClearDownloadStarted();
  if (tus != nullptr) tus->GetFreeSlot();
  // From here the other kind may start. The fetched byte is left alone, as only Receive sets it.
  g_fetch.running[kind] = 0;
  g_fetch.state[kind] = -1;
}

// Takes the file into the edit data's received record.
void Receive(int32_t kind, const uint8_t* file) {
  EditDataBlock* block = GetEditDataBlock();
  if (block == nullptr) return;
  if (kind == AUTO_FETCH_OFFICER) {
    // Reads straight into the edit data's record. On failure neither the received word nor the
    // fetched byte changes, so the realm code sees no new item.
    if (!ReadOfficer(file + kFileHeader, kOfficerRecordCapacity, GetEditSpareOfficer2(block))) return;
    g_fetch.received |= 0x00FF;
  } else {
    if (!ReadArmy(file + kFileHeader, kArmyRecordCapacity, GetEditArmyPackage(block))) return;
    // Or-ed in, so an officer received earlier keeps its byte: 0x00FF becomes 0xFFFF.
    g_fetch.received |= 0xFF00;
  }
  g_fetch.fetched[kind] = 1;
}

void StepFetch(int32_t kind) {
  const KindInfo& info = kKinds[kind];
  CRankingManager* ranking = GetRankingManager();
  CTusManager* tus = GetTusManager();
  int32_t& state = g_fetch.state[kind];
  switch (state) {
    case 0: state = 1; break;
    case 1: {
      pf::store::IUser* user = pf::store::User();
      const bool ready = pf::store::UserStats() != nullptr && user != nullptr && user->BLoggedOn();
      // The later states use both managers without a null test because of this check, so they must
      // outlive a running fetch.
      state = ready && ranking != nullptr && tus != nullptr ? 3 : -1;
      break;
    }
    case 3:
      // An exchange of the edit screens goes first.
      if (!ranking->IsIdle()) break;
      // Slots are reset only when no transfer is pending, so another user's transfer is not cut
      // off.
      if (!tus->IsTransferPending()) tus->ResetSlots();
      ranking->MarkDownloadStarted();
      // This first download asks for up to kRankingEntries from the top, only to learn how many
      // there are.
      ranking->SetDownloadBoard(info.board, kRankingEntries, 0);
      ranking->StartDownload();
      state = 4;
      break;
    case 4:
    case 6:
      // Shared wait for both board downloads: 4 leads to 5 and 6 to 7. A failed download is left
      // to the error test after the switch.
      if (ranking->GetStep() != RANKING_STEP_FAILED && ranking->IsIdle()) state = state == 4 ? 5 : 7;
      break;
    case 5: {
      const int32_t n = ranking->GetDownloadedCount();
      if (n < 1) {
        ranking->SetErrorWord(0);
        state = 10;
        break;
      }
      // The second download asks for one entry at a random offset among the n listed; n is at
      // least 1 here.
      ranking->SetDownloadBoard(info.board, 1, static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n))));
      ranking->StartDownload();
      state = 6;
      break;
    }
    case 7: {
      pf::store::IUser* user = pf::store::User();
      const pf::store::LeaderboardEntry& entry = ranking->GetEntry(0);
      // An item of this user is never received.
      if (ranking->GetDownloadedCount() < 1 || user == nullptr || entry.user == user->GetSteamID()) {
        state = 10;
        break;
      }
      if (tus->transferBuffers[kind] == nullptr) {
        tus->transferBuffers[kind] = GetProgramHeap().heap.AllocAligned(info.buffer, 16);
        if (tus->transferBuffers[kind] == nullptr) {
          state = 10;
          break;
        }
      }
      // The checks in state 8 are given the buffer's size, not the number of bytes received, so a
      // short file must be followed by zeros and not by an earlier file.
      std::memset(tus->transferBuffers[kind], 0, info.buffer);
      tus->SetOwner(entry.user);
      // A nonzero result keeps state 7, so the download is tried again on the next step.
      if (tus->DownloadShared(entry.ugc, tus->transferBuffers[kind], info.transfer) == 0) state = 8;
      break;
    }
    case 8: {
      if (tus->IsBusy()) break;
      if (tus->GetResult() < 0) {
        ranking->SetErrorWord(0);
        state = 10;
        break;
      }
      const auto* file = static_cast<const uint8_t*>(tus->transferBuffers[kind]);
      // The second download brought a single entry, so index 0 is the one whose file was fetched.
      const int32_t* details = ranking->GetEntryDetails(0);
      // An army is taken only as the army files' download takes one: the
      // same file, so the same checks (read into a scratch copy).
      EditArmyPackage scratch;
      const bool valid = kind == AUTO_FETCH_OFFICER
                             ? IsReceivedOfficerValid(file, static_cast<int32_t>(info.buffer), details)
                             : ReadReceivedArmy(file, info.buffer, details, &scratch);
      state = valid ? 9 : 10;
      break;
    }
    case 9:
      // Reads the same bytes that state 8 checked; the buffer must live until then, so EndFetch
      // comes after.
      Receive(kind, static_cast<const uint8_t*>(tus->transferBuffers[kind]));
      EndFetch(kind);
      break;
    case 10:
    case -1:
      EndFetch(kind);
      break;
    default: break;
  }
  // Runs after the switch, so it also sees an error raised by a StartDownload in this same call.
  // The word is cleared because the ranking manager has other users, and state 10 ends the fetch
  // on the next step.
  if ((state == 4 || state == 6) && ranking->GetErrorWord() < 0) {
    ranking->SetErrorWord(0);
    state = 10;
  }
}

void Step(int32_t kind) {
  // A fetch started here takes its first step in the same call.
  GateAndStart(kind, true);
  if (g_fetch.running[kind] != 0) StepFetch(kind);
}

}  // namespace

// ------------------------------------------------------------ the entry points

AutoFetchState& GetAutoFetchState() { return g_fetch; }

void AutoFetchOfficerStep() { Step(AUTO_FETCH_OFFICER); }
void AutoFetchArmyStep() { Step(AUTO_FETCH_ARMY); }
// Compares the counter without adding to it, so it succeeds only after 7201 counted steps; the
// step function then carries the fetch on.
void TriggerOfficerFetch() { GateAndStart(AUTO_FETCH_OFFICER, false); }
void TriggerArmyFetch() { GateAndStart(AUTO_FETCH_ARMY, false); }

void ResetAutoFetch() {
  for (int32_t kind = 0; kind < AUTO_FETCH_KIND_COUNT; ++kind) {
    // An item fetched but not yet taken still blocks its kind after this, since its fetched byte
    // is kept.
    g_fetch.counter[kind] = 0;
    g_fetch.state[kind] = -1;
    g_fetch.running[kind] = 0;
  }
  g_fetch.received = 0;
  g_fetch.suspend = 0;
}

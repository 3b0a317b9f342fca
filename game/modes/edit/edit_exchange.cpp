/*
 * Exchanges officers, armies and scenarios with other players through shared files and leaderboard
 * entries. The first part holds the category tags a player picks for an upload or a search. The
 * next turns edit data into swapped-byte files behind a four-byte tag header and checks and stores
 * received ones. The last part is two step machines, one for uploads and one for downloads, that
 * share one buffer, tag set and EditExchangeMachine, so a second exchange is refused while one
 * runs. They are called repeatedly, a call handling one step, and the kinds differ only in a table
 * of constants and function pointers.
 */
#include "game/modes/edit/edit_exchange.h"

// Sections: tags, exchange files, the step machines.

#include <algorithm>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/app/auto_fetch.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/ranking_manager.h"
#include "game/app/tus_manager.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_types.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/tables/serial_stream.h"
#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_scenario_files.h"
#include "pf/store.h"

namespace {

// ==================================================================== tags

struct TagRow {
  int32_t caption;
  int32_t any;       // the last value
  // The value a row starts on. It need not be the "any" value: the army row starts on 0.
  int32_t initial;
  int32_t labels[6];  // per value, "any" last
};

constexpr int32_t kAnyLabel = 579;
constexpr TagRow kOfficerRows[3] = {
    {593, 2, 2, {580, 581, kAnyLabel}},
    {577, 4, 4, {582, 583, 584, 585, kAnyLabel}},
    {578, 4, 4, {587, 588, 589, 590, kAnyLabel}},
};
constexpr TagRow kArmyRows[1] = {{578, 4, 0, {587, 588, 589, 590, kAnyLabel}}};
constexpr TagRow kScenarioRows[2] = {
    {103, 5, 5, {14, 15, 16, 17, 18, kAnyLabel}},
    {578, 4, 4, {587, 588, 589, 590, kAnyLabel}},
};

// Unknown kinds have 0 rows, so the range test turns them away before the switch; its default case
// is therefore reached by the scenario kind alone. The accessors below rely on the null answer for
// a bad kind or row and turn it into -1.
const TagRow* FindTagRow(int32_t kind, int32_t row) {
  if (row < 0 || row >= GetExchangeTagRows(kind)) return nullptr;
  switch (kind) {
    case EDIT_EXCHANGE_OFFICER: return &kOfficerRows[row];
    case EDIT_EXCHANGE_ARMY: return &kArmyRows[row];
    default: return &kScenarioRows[row];
  }
}

}  // namespace

int32_t GetExchangeTagRows(int32_t kind) {
  switch (kind) {
    case EDIT_EXCHANGE_OFFICER: return 3;
    case EDIT_EXCHANGE_ARMY: return 1;
    case EDIT_EXCHANGE_SCENARIO: return 2;
    default: return 0;
  }
}

int32_t GetExchangeTagAny(int32_t kind, int32_t row) {
  const TagRow* tag = FindTagRow(kind, row);
  return tag != nullptr ? tag->any : -1;
}

int32_t GetExchangeTagInitial(int32_t kind, int32_t row) {
  const TagRow* tag = FindTagRow(kind, row);
  return tag != nullptr ? tag->initial : -1;
}

// Rows the kind does not have come back as -1 and are stored as 0. An army, with its single row,
// thus gets 0 in all entries, while an officer gets 2, 4, 4.
void FillExchangeTagInitial(int32_t kind, int32_t (&tags)[kExchangeTagRowsMax]) {
  for (int32_t row = 0; row < kExchangeTagRowsMax; ++row) {
    const int32_t initial = GetExchangeTagInitial(kind, row);
    tags[row] = initial < 0 ? 0 : initial;
  }
}

int32_t GetExchangeTagCaptionText(int32_t kind, int32_t row) {
  const TagRow* tag = FindTagRow(kind, row);
  return tag != nullptr ? tag->caption : -1;
}

int32_t GetExchangeTagLabelText(int32_t kind, int32_t row, int32_t value) {
  const TagRow* tag = FindTagRow(kind, row);
  return tag != nullptr && value >= 0 && value <= tag->any ? tag->labels[value] : -1;
}

// Moves a tag value by one and tells whether it changed. Officer row 0 has "any" at 2, so an
// upload's top is 1: from 1 a step of +1 gives 0 with wrap, or stays at 1 and returns false
// without it.
bool StepExchangeTag(int32_t kind, int32_t row, int32_t* value, int32_t delta, bool upload, bool wrap) {
  const TagRow* tag = FindTagRow(kind, row);
  if (tag == nullptr || value == nullptr || (delta != -1 && delta != 1)) return false;
  // An upload names its categories: "any" is only for finding.
  const int32_t top = upload ? tag->any - 1 : tag->any;
  const int32_t before = *value;
  int32_t next = before + delta;
  // A value outside the range is pulled to the nearer end whatever the direction. An officer
  // upload that still holds the initial "any" of 2 in row 0 goes to 1 for +1 and for -1 alike, and
  // counts as changed.
  if (before < 0 || before > top) {
    next = before < 0 ? 0 : top;
  } else if (next < 0 || next > top) {
    next = wrap ? (next < 0 ? top : 0) : before;
  }
  *value = next;
  return next != before;
}

namespace {

// ========================================================== exchange files

constexpr uint32_t kFileHeaderBytes = 4;
// Cleared in the copy that is uploaded; the other flag bits travel as they are, so flags of 0x7
// leave as 0x3.
constexpr uint16_t kOfficerMarkBit = 0x4;
// The scenario check reads the version word and the text block only.
constexpr uint32_t kScenarioCheckBytes = 4 + sizeof(EditScenarioHeader);
// Byte offset of the title in a scenario's board details: it follows the two tag words of 4 bytes
// each.
constexpr uint32_t kScenarioTitleDetail = 8;

bool IsOfficerFileSlot(int32_t slot) { return slot >= 0 && slot < kEditOfficerCount; }

// The archive has to be open before its mode is set, and the mode set before the record is read;
// the comma expression keeps that order inside the condition. A table that cannot be opened leaves
// the record untouched.
bool ReadOfficerRecord(const uint8_t* bytes, uint32_t size, EditOfficerRecord* record) {
  CArchive archive;
  return archive.OpenTable(bytes, size) &&
         (archive.SetMode(ARCHIVE_MODE_READ_SWAPPED), SerializeEditOfficerFull(archive, record));
}

// The base part an officer's board entry carries behind its tags, read
// into a fresh record.
bool ReadListedOfficer(const int32_t* details, EditOfficerData* out) {
  // Initialised before the null test, so the caller has a defined record even when the answer is
  // false.
  EditOfficer::Init(out);
  CArchive archive;
  return details != nullptr &&
         archive.OpenTable(reinterpret_cast<const uint8_t*>(details) + kFileHeaderBytes, sizeof(EditOfficerData)) &&
         (archive.SetMode(ARCHIVE_MODE_READ_SWAPPED), SerializeEditOfficer(archive, out));
}

}  // namespace

// Makes the copy that leaves this machine: the uploader's id goes into bitsB, the reference is set
// to -1 and the mark bit is cleared, while the table's own record stays as it is. On any failure
// `out` is not written, which AnnounceOfficer relies on to keep its earlier copy.
bool PrepareOfficerForUpload(int32_t slot, uint64_t userId, EditOfficerRecord* out) {
  const EditOfficerRecord* record = IsOfficerFileSlot(slot) ? GetEditTableOfficer(slot) : nullptr;
  if (record == nullptr || out == nullptr || !IsEditOfficerInUse(&record->data)) return false;
  *out = *record;
  StoreEditBits64(out->data.bitsB, userId);
  out->data.reference = -1;
  out->data.flags = static_cast<uint16_t>(out->data.flags & ~kOfficerMarkBit);
  return true;
}

// Tests a file without storing anything: first the file against the tags and details of its board
// entry, then the record itself, read into a throwaway record. The length handed on is capped at
// the exchange buffer's size.
bool CheckReceivedOfficerFile(const uint8_t* file, uint32_t bytes, const int32_t* details) {
  if (file == nullptr || details == nullptr || bytes < kOfficerExchangeFileBytes) return false;
  if (!IsReceivedOfficerValid(file, static_cast<int32_t>(std::min<uint32_t>(bytes, kOfficerExchangeBufferBytes)),
                              details)) {
    return false;
  }
  EditOfficerRecord received;
  EditOfficer::InitWithParts(&received);
  return ReadOfficerRecord(file + kFileHeaderBytes, sizeof(EditOfficerRecord), &received) &&
         CheckOfficerFileRecord(&received) == OFFICER_FILE_READ_OK;
}

// Repeats the full check, so it can be called without a check before it. Both the edit table's
// entry and the edit data block are changed, and neither is touched until the record has been read
// completely.
bool ReceiveOfficerFile(const uint8_t* file, uint32_t bytes, const int32_t* details, int32_t slot) {
  EditDataBlock* block = GetEditDataBlock();
  EditOfficerRecord* work = IsOfficerFileSlot(slot) ? GetEditTableOfficer(slot) : nullptr;
  if (block == nullptr || work == nullptr || !CheckReceivedOfficerFile(file, bytes, details)) return false;
  // Read aside, over the stored record, so that the bytes that do not
  // travel keep the slot's.
  EditOfficerRecord received = block->officers[slot];
  if (!ReadOfficerRecord(file + kFileHeaderBytes, sizeof(EditOfficerRecord), &received)) return false;
  *work = received;
  // The slot's character row still shows the officer it held; the editor
  // would store that back over the received one. The restore derives the
  // record's fighting values from its ability type, so the stored record
  // is taken after it.
  StoreEditOfficerLook(slot, EDIT_LOOK_RESTORE);
  block->officers[slot] = *work;
  return true;
}

bool StageOfficerDownloadPreview(const int32_t* details, int32_t i) {
  EditOfficerRecord* entry =
      i >= 0 && i < kExchangeListEntries ? GetEditTableOfficer(kExchangePreviewFirstEntry + i) : nullptr;
  EditOfficerData base;
  if (entry == nullptr || !ReadListedOfficer(details, &base)) return false;
  entry->data = base;
  return true;
}

bool WriteScenarioExchangeFile(int32_t tagA, int32_t tagB, uint8_t* out, uint32_t size) {
  if (out == nullptr || size < kScenarioExchangeFileBytes) return false;
  std::memset(out, 0, kScenarioExchangeFileBytes);
  CArchive archive;
  if (!archive.Open(out + kFileHeaderBytes, kScenarioExchangeFileBytes - kFileHeaderBytes,
                    ARCHIVE_MODE_WRITE_SWAPPED) ||
      !SerializePayload(archive, kEditScenarioSaveType)) {
    // A payload that failed part way may have left bytes behind; they are wiped so that the caller
    // is left with zeros and not with half a file.
    std::memset(out, 0, kScenarioExchangeFileBytes);
    return false;
  }
  // The tags go into the first two bytes of the header, and the other two stay 0 from the clearing
  // above. IsReceivedScenarioValid compares these same two bytes with the listing.
  out[0] = static_cast<uint8_t>(tagA);
  out[1] = static_cast<uint8_t>(tagB);
  return true;
}

// Compares a fetched file with the entry it was chosen from: both tags and the title must match.
// Only the version word and the header are read here; the rest of the payload is left to
// ReceiveScenarioFile.
bool IsReceivedScenarioValid(const uint8_t* file, uint32_t bytes, const int32_t* details) {
  if (file == nullptr || details == nullptr || bytes < kScenarioExchangeFileBytes) return false;
  // The listing's tags are whole words; a byte that only matches their low
  // byte is another tag.
  if (static_cast<int32_t>(file[0]) != details[0] || static_cast<int32_t>(file[1]) != details[1]) return false;
  CArchive archive;
  if (!archive.OpenTable(file + kFileHeaderBytes, kScenarioCheckBytes)) return false;
  archive.SetMode(ARCHIVE_MODE_READ_SWAPPED);
  uint32_t version = 0;
  EditScenarioHeader header{};
  if (archive.SerializeDword(&version) == 0 || !SerializeEditScenarioHeader(archive, &header)) return false;
  char listed[kEditScenarioTitleBytes];
  std::memcpy(listed, reinterpret_cast<const uint8_t*>(details) + kScenarioTitleDetail, sizeof(listed));
  // Bounded by the listed title's size, because neither title is known to end with a terminator.
  // Bytes behind a terminator do not count.
  return std::strncmp(reinterpret_cast<const char*>(header.title), listed, sizeof(listed)) == 0;
}

// The counterpart of WriteScenarioExchangeFile: it skips the four header bytes and applies the
// rest as a scenario save. It does not look at tags or title, so IsReceivedScenarioValid has to
// come first.
bool ReceiveScenarioFile(const uint8_t* file, uint32_t bytes) {
  if (file == nullptr || bytes < kScenarioExchangeFileBytes) return false;
  return SaveData::ApplyLoadedSwapped(kEditScenarioSaveType, file + kFileHeaderBytes,
                                      kScenarioExchangeFileBytes - kFileHeaderBytes);
}

// ====================================================== the step machines

namespace {

// Machine step words the owner and the list handlers share.
constexpr int32_t kStepList = 6;
constexpr int32_t kStepFetch = 7;

bool IsLoggedOn() {
  pf::store::IUser* user = pf::store::User();
  return pf::store::UserStats() != nullptr && user != nullptr && user->BLoggedOn();
}

uint64_t OwnUserId() {
  pf::store::IUser* user = pf::store::User();
  return user != nullptr ? user->GetSteamID() : 0;
}

// `running` and `step` point into `machine` and select the direction. Both running flags must be
// 0, since the two directions share the buffer and the tags. Tags beyond `rows`, or all of them
// for a null list, become 0 so that none is left from an earlier exchange.
bool Start(uint8_t* running, int32_t* step, EditExchangeMachine* machine, const int32_t* tags, int32_t rows) {
  if (machine == nullptr || machine->uploadRunning != 0 || machine->downloadRunning != 0) return false;
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    machine->tags[r] = tags != nullptr && r < rows ? tags[r] : 0;
  }
  *running = 1;
  *step = 0;
  return true;
}

// Keeps a buffer of the same size and replaces one of another size. It is zeroed either way, so
// nothing of an earlier file can be read as part of the next. On failure the pointer is null and
// bufferBytes 0, which keeps the two in step.
bool AllocateBuffer(EditExchangeMachine* machine, uint32_t bytes) {
  if (machine->buffer != nullptr && machine->bufferBytes != bytes) {
    GetProgramHeap().heap.Free(machine->buffer);
    machine->buffer = nullptr;
  }
  if (machine->buffer == nullptr) {
    machine->buffer = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes, 16));
    machine->bufferBytes = machine->buffer != nullptr ? bytes : 0;
  }
  if (machine->buffer != nullptr) std::memset(machine->buffer, 0, bytes);
  return machine->buffer != nullptr;
}

void FreeBuffer(EditExchangeMachine* machine) {
  GetProgramHeap().heap.Free(machine->buffer);
  machine->buffer = nullptr;
  machine->bufferBytes = 0;
}

// Opens the storage transfer and marks the leaderboard manager as in use.
void OpenTransfer(CTusManager* tus, CRankingManager* ranking) {
  // Slots are reset only when no transfer is pending, so one still under way keeps its slot.
  if (!tus->IsTransferPending()) tus->ResetSlots();
  ranking->MarkDownloadStarted();
}

// The transfer closed, the leaderboards let go, the buffer freed and the
// machine idle again.
void Stop(EditExchangeMachine* machine, bool upload) {
  if (CRankingManager* ranking = GetRankingManager()) ranking->ClearDownloadStarted();
  if (CTusManager* tus = GetTusManager()) tus->GetFreeSlot();
  FreeBuffer(machine);
  machine->previewPending = 0;
  machine->previewTimer = 0;
  if (upload) {
    machine->uploadRunning = 0;
    machine->uploadStep = kExchangeIdle;
  } else {
    machine->downloadRunning = 0;
    machine->downloadStep = kExchangeIdle;
    machine->chosenEntry = -1;
  }
}

// The machine is stopped before the owner hears of it: by the time EndExchange runs, the running
// flag is 0 and a new exchange would be accepted. `stored` is true just for a download whose file
// was taken; an upload passes false however it ended.
void Finish(EditExchangeMachine* machine, IEditExchangeOwner* owner, int32_t kind, bool upload, bool stored) {
  Stop(machine, upload);
  owner->ShowExchangeWait(false);
  owner->EndExchange(EditExchangeEnd{kind, upload, stored});
}

// Needs the failed step and a negative error word together. Setting the error word to 0 therefore
// acknowledges the failure, and callers do so once they have handled it.
bool RankingFailed(const CRankingManager* ranking) {
  return ranking->GetStep() == RANKING_STEP_FAILED && ranking->GetErrorWord() < 0;
}

// ---------------------------------------------------------------- uploads

// What differs between the kinds' uploads.
struct UploadKind {
  int32_t kind;
  // Step 5's preparation (false: nothing to upload), step 7's file (false:
  // no file), step 9's board entries.
  bool (*prepare)(EditExchangeMachine*, IEditExchangeOwner*);
  // Must leave the finished file at the start of machine->buffer; `digit` and `bytes` are passed
  // on with that buffer to WriteAndShare.
  bool (*write)(EditExchangeMachine*, IEditExchangeOwner*, int32_t* digit, uint32_t* bytes);
  void (*announce)(EditExchangeMachine*, IEditExchangeOwner*, CRankingManager*);
};

// A successful upload takes the steps 0, 1, 5, 6, 7, 8, 9, 10, 11, 12 and then Finish. Step 12
// also serves when there is nothing to upload, and 13 is the failure exit; both fall into the
// default case. Waiting steps leave `step` unchanged, so the next call looks again.
void RunUpload(const UploadKind& kind, EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  if (machine == nullptr || owner == nullptr || machine->uploadRunning == 0) return;
  CTusManager* tus = GetTusManager();
  CRankingManager* ranking = GetRankingManager();
  int32_t& step = machine->uploadStep;
  switch (step) {
    case 0: step = 1; break;
    // The one place where the managers are tested: later steps use both pointers without a test,
    // so no path may enter them without passing here.
    case 1: step = IsLoggedOn() && tus != nullptr && ranking != nullptr ? 5 : 13; break;
    case 2:
    case 3:
    case 4: step = 0; break;
    case 5:
      owner->ShowExchangeWait(true);
      OpenTransfer(tus, ranking);
      step = kind.prepare(machine, owner) ? 6 : 12;
      break;
    case 6: step = 7; break;
    case 7: {
      int32_t digit = 0;
      uint32_t bytes = 0;
      if (!kind.write(machine, owner, &digit, &bytes)) {
        step = 13;
        break;
      }
      // The last shared file is forgotten before the new share starts, because step 8 takes
      // HasSharedFile as proof that this share produced one.
      tus->ClearSharedFile();
      tus->SetOwner(OwnUserId());
      step = tus->WriteAndShare(machine->buffer, digit, static_cast<int32_t>(bytes)) < 0 ? 13 : 8;
      break;
    }
    case 8:
      if (tus->IsBusy()) break;
      // A share the store refused at once has no answer and no file: the
      // boards would list an entry that nobody can fetch.
      if (tus->GetResult() < 0 || !tus->HasSharedFile()) {
        owner->ShowExchangeWait(false);
        owner->DropExchangeFocus();
        step = 13;
        break;
      }
      step = 9;
      break;
    case 9:
      // An automatic fetch may hold the leaderboards: the entries wait.
      if (!ranking->IsIdle()) break;
      kind.announce(machine, owner, ranking);
      step = 10;
      break;
    case 10:
      // Tested before IsIdle, so that a failed upload of the entries is not taken for a finished
      // one and announced as a success.
      if (RankingFailed(ranking)) {
        ranking->SetErrorWord(0);
        owner->ShowExchangeWait(false);
        owner->DropExchangeFocus();
        step = 13;
      } else if (ranking->IsIdle()) {
        owner->ShowExchangeWait(false);
        owner->ShowExchangeText(kExchangeUploadedText);
        step = 11;
      }
      break;
    case 11: step = 12; break;
    default: Finish(machine, owner, kind.kind, true, false); break;
  }
}

// The officer record stays in the buffer behind the file for step 9.
constexpr uint32_t kOfficerUploadBytes = kOfficerExchangeFileBytes + sizeof(EditOfficerRecord);

EditOfficerRecord* UploadedOfficer(EditExchangeMachine* machine) {
  return reinterpret_cast<EditOfficerRecord*>(machine->buffer + kOfficerExchangeFileBytes);
}

// For officers and scenarios, whose data is gathered in step 7. Having nothing to upload then ends
// them through step 13 and not through 12.
bool PrepareNothing(EditExchangeMachine*, IEditExchangeOwner*) { return true; }

// The buffer holds the file first and the prepared record behind it. `bytes` counts the file
// alone, so the record is not sent.
bool WriteOfficer(EditExchangeMachine* machine, IEditExchangeOwner* owner, int32_t* digit, uint32_t* bytes) {
  if (!AllocateBuffer(machine, kOfficerUploadBytes)) return false;
  EditOfficerRecord* officer = UploadedOfficer(machine);
  if (!PrepareOfficerForUpload(owner->GetExchangeSlot(), OwnUserId(), officer) ||
      !WriteOfficerExchangeFile(officer, machine->tags[0], machine->tags[1], machine->tags[2], machine->buffer,
                                static_cast<int32_t>(kOfficerExchangeFileBytes))) {
    return false;
  }
  *digit = kOfficerExchangeDigit;
  *bytes = kOfficerExchangeFileBytes;
  return true;
}

// Takes the record from the table again for the board entry. If that fails, the copy made by
// WriteOfficer is still in the buffer and is used.
void AnnounceOfficer(EditExchangeMachine* machine, IEditExchangeOwner* owner, CRankingManager* ranking) {
  EditOfficerRecord* officer = UploadedOfficer(machine);
  (void)PrepareOfficerForUpload(owner->GetExchangeSlot(), OwnUserId(), officer);
  ranking->PrepareOfficerUpload(&officer->data, machine->tags[0], machine->tags[1], machine->tags[2]);
}

EditArmyPackage* ArmyPackage() { return GetEditArmyPackage(GetEditDataBlock()); }

// The uploader's id goes into the army and into each of its officers.
void StampArmy(EditArmyPackage* package) {
  const uint64_t id = OwnUserId();
  SetEditArmyBits(&package->army, 1, id);
  for (EditOfficerRecord& officer : package->officers) StoreEditBits64(officer.data.bitsB, id);
}

// Gathers the army and its officers into the edit data's one army package, which steps 7 and 9
// then work from. An unused army or a slot outside the table ends the upload before anything is
// built.
bool PrepareArmy(EditExchangeMachine*, IEditExchangeOwner* owner) {
  const int32_t slot = owner->GetExchangeSlot();
  EditArmyPackage* package = ArmyPackage();
  const EditArmyRecord* army = slot >= 0 && slot < kEditArmyCount ? GetEditTableArmy(slot) : nullptr;
  if (package == nullptr || army == nullptr || !IsEditArmyInUse(army)) return false;
  BuildEditArmyPackage(package, army, GetEditDataBlock());
  return true;
}

// Stamps the package in place, so the uploader's id stays in it after the file has been written.
bool WriteArmy(EditExchangeMachine* machine, IEditExchangeOwner*, int32_t* digit, uint32_t* bytes) {
  EditArmyPackage* package = ArmyPackage();
  if (package == nullptr || !AllocateBuffer(machine, kArmyExchangeFileBytes)) return false;
  StampArmy(package);
  if (!WriteArmyExchangeFile(package, machine->tags[0], machine->buffer,
                             static_cast<int32_t>(kArmyExchangeFileBytes))) {
    return false;
  }
  *digit = kArmyExchangeDigit;
  *bytes = kArmyExchangeFileBytes;
  return true;
}

void AnnounceArmy(EditExchangeMachine* machine, IEditExchangeOwner*, CRankingManager* ranking) {
  EditArmyPackage* package = ArmyPackage();
  if (package != nullptr) StampArmy(package);
  ranking->PrepareArmyUpload(package, machine->tags[0]);
}

// Takes no slot from the owner: there is one scenario being edited, and its payload is written
// whole.
bool WriteScenario(EditExchangeMachine* machine, IEditExchangeOwner*, int32_t* digit, uint32_t* bytes) {
  if (!AllocateBuffer(machine, kScenarioExchangeBufferBytes) ||
      !WriteScenarioExchangeFile(machine->tags[0], machine->tags[1], machine->buffer, machine->bufferBytes)) {
    return false;
  }
  *digit = kScenarioExchangeDigit;
  *bytes = kScenarioExchangeFileBytes;
  return true;
}

void AnnounceScenario(EditExchangeMachine* machine, IEditExchangeOwner*, CRankingManager* ranking) {
  ranking->PrepareScenarioUpload(reinterpret_cast<const uint8_t*>(GetEditScenarioHeader()), machine->tags[0],
                                 machine->tags[1]);
}

constexpr UploadKind kOfficerUpload = {EDIT_EXCHANGE_OFFICER, PrepareNothing, WriteOfficer, AnnounceOfficer};
constexpr UploadKind kArmyUpload = {EDIT_EXCHANGE_ARMY, PrepareArmy, WriteArmy, AnnounceArmy};
constexpr UploadKind kScenarioUpload = {EDIT_EXCHANGE_SCENARIO, PrepareNothing, WriteScenario, AnnounceScenario};

// -------------------------------------------------------------- downloads

struct DownloadKind {
  int32_t kind;
  // The exact length a fetched file must have; one byte more or less is refused in step 8.
  uint32_t fileBytes;
  // What is allocated for the fetch, and the length handed to `check` and `store`.
  uint32_t bufferBytes;
  void (*setBoard)(CRankingManager*, const int32_t* tags);
  bool (*check)(const uint8_t* file, uint32_t bytes, const int32_t* details);
  // Stores the checked file; false when it cannot be taken after all.
  bool (*store)(EditExchangeMachine*, IEditExchangeOwner*, const int32_t* details);
  // True for officers only: the list then gets names and a model preview from the board details.
  bool preview;
};

// Runs on each call while the list is open. Staging waits until the timer has reached
// kExchangePreviewWait and no earlier preview is still loading. A listing that cannot be staged
// also ends the request, so it is not tried again until the preview is restarted.
void PreviewStep(EditExchangeMachine* machine, IEditExchangeOwner* owner, const CRankingManager* ranking) {
  if (machine->previewPending == 0) return;
  if (machine->previewTimer < kExchangePreviewWait) {
    // A negative time step counts as 0 and cannot lengthen the wait.
    machine->previewTimer += std::max(owner->GetExchangeTimeStep(), 0);
    return;
  }
  const int32_t i = owner->GetExchangeListLine();
  if (i < 0 || i >= machine->entryCount) {
    machine->previewPending = 0;
    machine->previewTimer = 0;
    return;
  }
  if (owner->IsExchangePreviewLoading()) return;
  if (StageOfficerDownloadPreview(ranking->GetEntryDetails(i), i)) {
    owner->ShowExchangePreview(kExchangePreviewFirstEntry + i);
  }
  machine->previewPending = 0;
  machine->previewTimer = 0;
}

// A successful download takes the steps 0, 1, 3, 4, 5, 6, 7, 8, 9 and then Finish. Step 6 stays
// until the player decides or cancels from outside. A fetch, check or store that fails goes back
// to 5, which opens the list again with the entries already read, so another can be chosen.
void RunDownload(const DownloadKind& kind, EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  if (machine == nullptr || owner == nullptr || machine->downloadRunning == 0) return;
  CTusManager* tus = GetTusManager();
  CRankingManager* ranking = GetRankingManager();
  int32_t& step = machine->downloadStep;
  switch (step) {
    case 0: step = 1; break;
    case 1: step = IsLoggedOn() && tus != nullptr && ranking != nullptr ? 3 : kExchangeIdle; break;
    case 2: break;
    case 3:
      // The leaderboards may still be busy with another request; the board is not switched and no
      // transfer opened until they are idle.
      if (!ranking->IsIdle()) break;
      OpenTransfer(tus, ranking);
      kind.setBoard(ranking, machine->tags);
      ranking->StartDownload();
      owner->ShowExchangeWait(true);
      step = 4;
      break;
    case 4: {
      if (RankingFailed(ranking)) {
        ranking->SetErrorWord(0);
        owner->ShowExchangeWait(false);
        owner->ShowExchangeText(kExchangeBoardFailedText);
        step = 10;
        break;
      }
      if (!ranking->IsIdle()) break;
      owner->ShowExchangeWait(false);
      // Limited to what entryNames and the preview entries can hold. The later range tests on list
      // lines and on the chosen entry all compare with this count.
      machine->entryCount = std::clamp(ranking->GetDownloadedCount(), 0, kExchangeListEntries);
      if (machine->entryCount == 0) {
        ranking->SetErrorWord(0);
        owner->ShowExchangeMessage(kExchangeRefusedMessage);
        tus->ClearResult();
        step = kExchangeIdle;
        break;
      }
      for (int32_t i = 0; i < machine->entryCount; ++i) {
        EditOfficerData listed;
        // Cleared for every kind, so a kind without preview, or an officer that cannot be read,
        // has an empty name and not one from an earlier list.
        std::memset(machine->entryNames[i], 0, kExchangeNameBytes);
        if (kind.preview && ReadListedOfficer(ranking->GetEntryDetails(i), &listed)) {
          std::memcpy(machine->entryNames[i], listed.name, kExchangeNameBytes);
        }
      }
      step = 5;
      break;
    }
    case 5:
      owner->OpenExchangeList(machine->entryCount);
      if (kind.preview) {
        machine->previewPending = 1;
        // Starts with the wait already used up, so the first line's preview is not delayed; a
        // cursor move goes through RestartExchangePreview and waits in full.
        machine->previewTimer = kExchangePreviewWait;
      }
      step = kStepList;
      break;
    case kStepList:
      if (kind.preview) PreviewStep(machine, owner, ranking);
      break;
    case kStepFetch: {
      const int32_t i = machine->chosenEntry;
      if (i < 0 || i >= machine->entryCount || !AllocateBuffer(machine, kind.bufferBytes)) {
        owner->ShowExchangeMessage(kExchangeRefusedMessage);
        step = 5;
        break;
      }
      const pf::store::LeaderboardEntry& entry = ranking->GetEntry(i);
      tus->SetOwner(entry.user);
      // Any answer but 0 keeps step 7, and the next call asks again with a freshly zeroed buffer.
      if (tus->DownloadShared(entry.ugc, machine->buffer, static_cast<int32_t>(kind.fileBytes)) == 0) step = 8;
      break;
    }
    case 8: {
      if (tus->IsBusy()) break;
      owner->ShowExchangeWait(false);
      const int32_t* details = ranking->GetEntryDetails(machine->chosenEntry);
      if (tus->GetResult() < 0) {
        ranking->SetErrorWord(0);
        tus->ClearResult();
        owner->ShowExchangeMessage(kExchangeRefusedMessage);
        step = 5;
        break;
      }
      // A file cut short, or longer than its kind's, is damaged however
      // its first bytes read.
      if (tus->GetDownloadedSize() != static_cast<int32_t>(kind.fileBytes) ||
          !kind.check(machine->buffer, machine->bufferBytes, details)) {
        owner->ShowExchangeMessage(kExchangeRefusedMessage);
        step = 5;
        break;
      }
      step = 9;
      break;
    }
    case 9: {
      const int32_t* details = ranking->GetEntryDetails(machine->chosenEntry);
      if (!kind.store(machine, owner, details)) {
        owner->ShowExchangeMessage(kExchangeRefusedMessage);
        step = 5;
        break;
      }
      // The text is shown before Finish, which frees the buffer and reports the end with `stored`
      // set.
      owner->ShowExchangeText(kExchangeReceivedText);
      Finish(machine, owner, kind.kind, false, true);
      break;
    }
    default:
      // A fetch still in flight lands in the buffer: it is freed only after.
      if (tus != nullptr && tus->IsBusy() && machine->buffer != nullptr) break;
      Finish(machine, owner, kind.kind, false, false);
      break;
  }
}

void SetOfficerBoard(CRankingManager* ranking, const int32_t* tags) {
  ranking->SetOfficerBoard(tags[0], tags[1], tags[2]);
}

void SetScenarioBoard(CRankingManager* ranking, const int32_t* tags) {
  ranking->SetScenarioBoard(tags[0], tags[1]);
}

bool StoreOfficer(EditExchangeMachine* machine, IEditExchangeOwner* owner, const int32_t* details) {
  return ReceiveOfficerFile(machine->buffer, machine->bufferBytes, details, owner->GetExchangeSlot());
}

void SetArmyBoard(CRankingManager* ranking, const int32_t* tags) { ranking->SetArmyBoard(tags[0]); }

// The army is received into the same package that an upload is built from. One machine cannot run
// both at once, so the two uses do not meet within it.
bool StoreArmy(EditExchangeMachine* machine, IEditExchangeOwner*, const int32_t* details) {
  return ReceiveArmyFile(machine->buffer, machine->bufferBytes, details, ArmyPackage());
}

// The realm is rebuilt from the scenario after it has been applied. The rebuild's answer is not
// looked at: the download counts as stored once the file was applied.
bool StoreScenario(EditExchangeMachine* machine, IEditExchangeOwner*, const int32_t*) {
  if (!ReceiveScenarioFile(machine->buffer, machine->bufferBytes)) return false;
  (void)RebuildRealmFromEditScenario();
  return true;
}

constexpr DownloadKind kOfficerDownload = {EDIT_EXCHANGE_OFFICER,     kOfficerExchangeFileBytes,
                                           kOfficerExchangeBufferBytes, SetOfficerBoard,
                                           CheckReceivedOfficerFile,  StoreOfficer,
                                           true};
constexpr DownloadKind kArmyDownload = {EDIT_EXCHANGE_ARMY,      kArmyExchangeFileBytes,
                                        kArmyExchangeBufferBytes, SetArmyBoard,
                                        CheckReceivedArmyFile,    StoreArmy,
                                        false};
constexpr DownloadKind kScenarioDownload = {EDIT_EXCHANGE_SCENARIO,     kScenarioExchangeFileBytes,
                                            kScenarioExchangeBufferBytes, SetScenarioBoard,
                                            IsReceivedScenarioValid,    StoreScenario,
                                            false};

}  // namespace

bool StartExchangeUpload(EditExchangeMachine* machine, const int32_t* tags, int32_t rows) {
  return machine != nullptr && Start(&machine->uploadRunning, &machine->uploadStep, machine, tags, rows);
}

bool StartExchangeDownload(EditExchangeMachine* machine, const int32_t* tags, int32_t rows) {
  return machine != nullptr && Start(&machine->downloadRunning, &machine->downloadStep, machine, tags, rows);
}

// Accepted only while the list step is active, so a second decision during a fetch cannot change
// chosenEntry under it. The pending preview is dropped; step 5 asks for a new one if the list
// comes back.
bool DecideExchangeEntry(EditExchangeMachine* machine, int32_t i) {
  if (machine == nullptr || machine->downloadRunning == 0 || machine->downloadStep != kStepList || i < 0 ||
      i >= machine->entryCount) {
    return false;
  }
  machine->chosenEntry = i;
  machine->downloadStep = kStepFetch;
  machine->previewPending = 0;
  return true;
}

// Only sets the step. downloadRunning stays 1, so freeing the buffer and telling the owner are
// left to RunDownload; a cancel outside the list step does nothing.
void CancelExchangeList(EditExchangeMachine* machine) {
  if (machine == nullptr || machine->downloadStep != kStepList) return;
  machine->downloadStep = kExchangeIdle;
  machine->chosenEntry = -1;
}

// The timer starts from 0 at every call, so while the cursor keeps moving the preview is put off,
// and it appears once the cursor has rested for the whole wait.
void RestartExchangePreview(EditExchangeMachine* machine) {
  if (machine == nullptr) return;
  machine->previewPending = 1;
  machine->previewTimer = 0;
}

// Ends whatever runs at once, without the owner being told, so it does not depend on an owner that
// still exists.
void AbandonExchange(EditExchangeMachine* machine) {
  if (machine == nullptr) return;
  if (CTusManager* tus = GetTusManager(); tus != nullptr && machine->buffer != nullptr) {
    // Has to come before the buffer is freed: a fetch still in flight would otherwise write into
    // released memory. RunDownload avoids the same by waiting for the transfer.
    tus->ForgetDestination(machine->buffer);
  }
  if (machine->uploadRunning != 0) Stop(machine, true);
  if (machine->downloadRunning != 0) Stop(machine, false);
  // Covers a buffer held while neither direction is marked as running; after a Stop the pointer is
  // already null.
  FreeBuffer(machine);
}

void UploadEditOfficerStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunUpload(kOfficerUpload, machine, owner);
}

void DownloadEditOfficerStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunDownload(kOfficerDownload, machine, owner);
}

void UploadEditArmyStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunUpload(kArmyUpload, machine, owner);
}

void DownloadEditArmyStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunDownload(kArmyDownload, machine, owner);
}

void UploadEditScenarioStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunUpload(kScenarioUpload, machine, owner);
}

void DownloadEditScenarioStep(EditExchangeMachine* machine, IEditExchangeOwner* owner) {
  RunDownload(kScenarioDownload, machine, owner);
}

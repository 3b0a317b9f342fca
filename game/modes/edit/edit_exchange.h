#pragma once
// The exchange of edit data with other players: a created officer, army or
// scenario is written to the player's remote storage, shared, and
// announced on the leaderboards of its category tags; a fetch lists the
// entries of the board of the tags asked for, previews them, fetches the
// chosen entry's file, checks it and stores it.
//
// Sections: tags, exchange files, the step machines.
//
// Files and details that come from the store are outside data: a reader
// checks the file's size, its tags against the entry's details, its name
// or title, and the record's own fields before anything is stored, and a
// file refused leaves every target as it was.
//
// The step machines run one step per frame inside their file list; they
// reach the store only through the user-storage and leaderboard managers
// (tus_manager.h, ranking_manager.h) and poll their busy flags, never
// wait on them. What a step shows on the screen goes to the owner the
// file list hands in (IEditExchangeOwner).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

struct EditOfficerRecord;

enum EDIT_EXCHANGE_KIND_ID : int32_t {
  EDIT_EXCHANGE_OFFICER = 0,
  EDIT_EXCHANGE_ARMY = 1,
  EDIT_EXCHANGE_SCENARIO = 2,
  EDIT_EXCHANGE_KIND_COUNT = 3,
};

// ==================================================================== tags

inline constexpr int32_t kExchangeTagRowsMax = 3;

// Tag rows of a kind: 3 officer, 1 army, 2 scenario; 0 for another kind.
int32_t GetExchangeTagRows(int32_t kind);
// The row's "any" value, its last (officer 2, 4, 4; army 4; scenario 5,
// 4); -1 for a row the kind does not have.
int32_t GetExchangeTagAny(int32_t kind, int32_t row);
// The value a tag controller starts with (officer 2, 4, 4; army 0;
// scenario 5, 4); -1 for a row the kind does not have.
int32_t GetExchangeTagInitial(int32_t kind, int32_t row);
// Every row's initial value into `tags`; 0 for a row the kind does not have.
void FillExchangeTagInitial(int32_t kind, int32_t (&tags)[kExchangeTagRowsMax]);
// System text rows of the row's caption and of the label of a value; -1
// for a row or value outside the kind's.
int32_t GetExchangeTagCaptionText(int32_t kind, int32_t row);
int32_t GetExchangeTagLabelText(int32_t kind, int32_t row, int32_t value);
// One step of a tag window's row: `delta` -1 (down) or +1 (up). An upload
// window cycles the specific values only, a download window the "any"
// value too. At an end the value wraps to the other end when `wrap` is
// set, else stays. A value outside the cycle starts again at its nearer
// end. True when the value changed; false, unchanged, for a row the kind
// does not have or a null value.
bool StepExchangeTag(int32_t kind, int32_t row, int32_t* value, int32_t delta, bool upload, bool wrap);

// ========================================================== exchange files

// The sizes of the files as they travel, and of the buffers they land in.
inline constexpr uint32_t kOfficerExchangeFileBytes = 232;
inline constexpr uint32_t kOfficerExchangeBufferBytes = 272;
inline constexpr uint32_t kArmyExchangeFileBytes = 2428;
inline constexpr uint32_t kArmyExchangeBufferBytes = 2464;
inline constexpr uint32_t kScenarioExchangeFileBytes = 286256;
inline constexpr uint32_t kScenarioExchangeBufferBytes = 286288;
// The shared files' digits ("tusfileTW%1d.dat").
inline constexpr int32_t kOfficerExchangeDigit = 3;
inline constexpr int32_t kArmyExchangeDigit = 4;
inline constexpr int32_t kScenarioExchangeDigit = 5;
// Edit table entries that take the download list's previews: entry i of
// the list shows as entry 852 + i.
inline constexpr int32_t kExchangePreviewFirstEntry = 852;

// Slot n's record (a used officer file, 0..849) as it travels: a copy with
// the uploader's store id at position 112, no character link (-1) and no
// mark. False, `out` unchanged, for another slot or a null `out`.
bool PrepareOfficerForUpload(int32_t slot, uint64_t userId, EditOfficerRecord* out);

// Whether a fetched officer file may be stored: the checks of the automatic
// fetch (tags against the details, the names of file and details, the
// record's fields within what the edit screens show), and the record an
// officer that can stand in a file slot (CheckOfficerFileRecord). `bytes`
// is the buffer's size: at least the file's.
bool CheckReceivedOfficerFile(const uint8_t* file, uint32_t bytes, const int32_t* details);
// The fetched file stored into file slot `slot` (0..849) once it passes
// CheckReceivedOfficerFile: read over the slot's stored record (the bytes
// that do not travel keep theirs), that record copied into the slot's work
// record, and the look written out to the slot's game data. False, both
// records as they were, otherwise.
bool ReceiveOfficerFile(const uint8_t* file, uint32_t bytes, const int32_t* details, int32_t slot);
// The download list's preview of entry i (0..99): the base part carried in
// the entry's details read into a fresh record, then copied into edit
// entry 852 + i. False, the entry unchanged, for another i, null details or
// a base part that does not read.
bool StageOfficerDownloadPreview(const int32_t* details, int32_t i);

// The scenario as it travels: tag A and tag B in bytes 0 and 1, then the
// edit-scenario save (version word, text block, source table, officer
// tables) in its byte-swapped form from byte 4; `out` is zeroed first.
// False when `size` is below kScenarioExchangeFileBytes or the save does
// not come out whole.
bool WriteScenarioExchangeFile(int32_t tagA, int32_t tagB, uint8_t* out, uint32_t size);
// Whether a fetched scenario file matches its entry: header bytes 0 and 1
// equal the details' words 0 and 1, and the title read from the file's
// text block equals the one at detail byte 8 over 21 characters.
bool IsReceivedScenarioValid(const uint8_t* file, uint32_t bytes, const int32_t* details);
// The fetched scenario taken into the live scenario data, whole or not at
// all: a file whose version word is not the save's, or whose tables do not
// read whole, leaves every table as it was (false).
bool ReceiveScenarioFile(const uint8_t* file, uint32_t bytes);

// ====================================================== the step machines

inline constexpr int32_t kExchangeIdle = -1;
inline constexpr int32_t kExchangeListEntries = 100;
// Time units the cursor rests on a download line before its preview.
inline constexpr int32_t kExchangePreviewWait = 15;
inline constexpr int32_t kExchangeNameBytes = 13;

// Texts the machines show.
inline constexpr int32_t kExchangeUploadedText = 1342;    // system text, "%s"
inline constexpr int32_t kExchangeBoardFailedText = 1343;  // system text, "%s"
inline constexpr int32_t kExchangeReceivedText = 1317;    // system text, "%s"
inline constexpr int32_t kExchangeRefusedMessage = 71;    // short message

// One file list's exchange: its two machines (only one runs at a time),
// the tags chosen last, the entries listed and the fetch buffer.
struct EditExchangeMachine {
  uint8_t uploadRunning = 0;
  uint8_t downloadRunning = 0;
  int32_t uploadStep = kExchangeIdle;
  int32_t downloadStep = kExchangeIdle;
  int32_t tags[kExchangeTagRowsMax] = {};
  int32_t chosenEntry = -1;
  // The officer download list's preview.
  uint8_t previewPending = 0;
  int32_t previewTimer = 0;
  // Entries listed: min(entries received, 100); the officer names kept.
  int32_t entryCount = 0;
  char entryNames[kExchangeListEntries][kExchangeNameBytes] = {};
  // The file written or fetched (program heap), freed by the finish.
  uint8_t* buffer = nullptr;
  uint32_t bufferBytes = 0;
};

// How a machine ended, for the owner's finish.
struct EditExchangeEnd {
  int32_t kind;
  bool upload;
  bool stored;  // a download stored what it fetched
};

// What the machines ask of their file list.
class IEditExchangeOwner {
 public:
  virtual ~IEditExchangeOwner() = default;
  // The wait box shown or hidden.
  virtual void ShowExchangeWait(bool shown) = 0;
  // A system text (formatted with "%s") that waits for confirmation.
  virtual void ShowExchangeText(int32_t systemText) = 0;
  // A short message.
  virtual void ShowExchangeMessage(int32_t shortMessage) = 0;
  // The upload failed: the list gives up its focus.
  virtual void DropExchangeFocus() = 0;
  // The download list offered with its entries (help line 3378).
  virtual void OpenExchangeList(int32_t entries) = 0;
  // The file list's current slot (officer 0..849, army 0..39).
  virtual int32_t GetExchangeSlot() = 0;
  // The download list's current line.
  virtual int32_t GetExchangeListLine() = 0;
  // Time units since the last frame.
  virtual int32_t GetExchangeTimeStep() = 0;
  // The officer preview: true while the viewer is still loading; then the
  // edit entry to show.
  virtual bool IsExchangePreviewLoading() = 0;
  virtual void ShowExchangePreview(int32_t entry) = 0;
  // The machine has finished (the step word is -1 again).
  virtual void EndExchange(const EditExchangeEnd& end) = 0;
};

// The tag controller decided: its tags taken, the machine started at step
// 0. False, nothing started, while either machine of the list runs.
bool StartExchangeUpload(EditExchangeMachine* machine, const int32_t* tags, int32_t rows);
bool StartExchangeDownload(EditExchangeMachine* machine, const int32_t* tags, int32_t rows);

// The download list's decide on line i: taken (step 7, the entry chosen)
// only while the list is offered (step 6) and i is a listed entry; false,
// nothing changed, otherwise (the refusal sound).
bool DecideExchangeEntry(EditExchangeMachine* machine, int32_t i);
// The download list cancelled while it is offered (step 6): the machine
// finishes on its next step. Ignored in any other step.
void CancelExchangeList(EditExchangeMachine* machine);
// A cursor move on the list: the preview waits for the cursor to rest.
void RestartExchangePreview(EditExchangeMachine* machine);
// The file list goes away: a running machine stops where it stands, without
// the owner's finish; the transfer and the leaderboards are let go, a fetch
// still on its way no longer lands in the buffer, and the buffer is freed.
// Nothing for an idle machine without a buffer.
void AbandonExchange(EditExchangeMachine* machine);

// One step of each machine; nothing while its running flag is clear.
void UploadEditOfficerStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);
void DownloadEditOfficerStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);
void UploadEditArmyStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);
// The army fetched lands in the stored block's army exchange work copy
// (ReceiveArmyFile), or nothing is stored.
void DownloadEditArmyStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);
void UploadEditScenarioStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);
void DownloadEditScenarioStep(EditExchangeMachine* machine, IEditExchangeOwner* owner);

#pragma once
// The banner designer: one controller that edits one EditFlagRecord in
// place (shape, design, base colour, emblem kind, emblem with its colour,
// colour set), previews it on the stage and ends by saving the edit data
// or by restoring the copy taken at entry.
//
// Sections: the record rules, the controller.
//
// The controller's rules are plain functions over its words
// (EditFlagCreate) and the record with its three copies; what they show
// goes to the screen through the owner (IEditFlagCreateOwner), which the
// window shell implements. Every value a list, palette or keyboard hands
// over is checked against its table before it reaches the record.
//
// Threads: the thread that steps the edit screens.

#include <cstddef>
#include <cstdint>

#include "game/data/state/edit_design_records.h"

// ========================================================= the record rules

enum EmblemKind : int32_t {
  EMBLEM_KIND_TEXT = 0,
  EMBLEM_KIND_SYMBOL = 1,
  EMBLEM_KIND_LOGO = 2,
  EMBLEM_KIND_PICTURE = 3,
};
inline constexpr int32_t kEmblemKindCount = 4;

inline constexpr int32_t kEditFlagSlotCount = 42;
inline constexpr int32_t kEditFlagShapeCount = 7;
inline constexpr int32_t kEditFlagDesignCount = 22;
inline constexpr int32_t kEditFlagColourCount = 256;
inline constexpr int32_t kEditFlagColourSetCount = 10;
inline constexpr int32_t kEditFlagSymbolLast = 119;
inline constexpr int32_t kEditFlagLogoFirst = 120;
inline constexpr int32_t kEditFlagLogoLast = 159;
inline constexpr int32_t kEditFlagPictureCount = 20;

// Record bytes by position (bytes[position - 5]).
inline constexpr int32_t kFlagByteBaseColour = 5;
inline constexpr int32_t kFlagByteEmblemColour = 6;
inline constexpr int32_t kFlagByteDesign = 7;
inline constexpr int32_t kFlagByteShape = 8;
inline constexpr int32_t kFlagByteEmblemKind = 9;
inline constexpr int32_t kFlagByteEmblemId = 10;
inline constexpr int32_t kFlagByteColourSet = 11;
inline constexpr int32_t kFlagByteTextMark = 12;

// The designer's items in focus order; the item kinds they describe are
// 66 + item for items 0..6.
enum EDIT_FLAG_ITEM_ID : int32_t {
  EDIT_FLAG_ITEM_SHAPE = 0,
  EDIT_FLAG_ITEM_DESIGN = 1,
  EDIT_FLAG_ITEM_BASE_COLOUR = 2,
  EDIT_FLAG_ITEM_EMBLEM_KIND = 3,
  EDIT_FLAG_ITEM_EMBLEM = 4,
  EDIT_FLAG_ITEM_EMBLEM_COLOUR = 5,
  EDIT_FLAG_ITEM_COLOUR_SET = 6,
  EDIT_FLAG_ITEM_COMPLETION = 7,
};
inline constexpr int32_t kEditFlagItemCount = 8;
inline constexpr int32_t kEditFlagFirstItemKind = 66;

// The kind when it is 0..3, else text (0).
int32_t ValidateFlagEmblemKind(int32_t kind);

// The edit data text row of item kind 66..72's title (85, 86, 64, 87,
// 89, 65, 209); -1 for another kind.
int32_t GetFlagItemTitleRow(int32_t itemKind);
// The value label of item kind 66..72: row 300 + shape, row 300 +
// design, row 210 + emblem kind, the flag text itself for a text emblem
// or row 300 + emblem id; the empty text for the colour kinds, another
// kind or null. Values are read checked (GetEditFlagItemValue); the text
// lives in a buffer that the next call overwrites.
const char* GetFlagItemLabel(const EditFlagRecord* record, int32_t itemKind);
// GetEditFlagItemChoices by item kind 66..72.
int32_t GetFlagItemChoices(int32_t itemKind, int32_t emblemKind);

// Record byte `position` (5..15); 0 for null or another position.
uint8_t GetEditFlagByte(const EditFlagRecord* record, int32_t position);
void SetEditFlagByte(EditFlagRecord* record, int32_t position, uint8_t value);

// A slot not in use marked in use and given the new-flag values: the
// default text, base colour 207, emblem colour 0, a symbol emblem with
// id 0, colour set 7 and byte 12 cleared. A used slot is left alone;
// answers whether the slot was initialised.
bool InitEditFlag(EditFlagRecord* record, const char* defaultText);

// Whether `record` equals `entry` in the flags word, the text (up to its
// terminator) and bytes 5..11. False when either is null.
bool IsEditFlagUnchanged(const EditFlagRecord* record, const EditFlagRecord* entry);

// Whether `id` is an emblem id of `kind`: 0 for text, 0..119 for a
// symbol, 120..159 for a logo, 0..19 for a picture.
bool IsEditFlagEmblemIdValid(int32_t kind, int32_t id);

// The emblem kind changed to `kind` (0..3): a logo takes id 159, any
// other kind id 0. False, nothing changed, for a kind outside 0..3 or
// the kind the record already has.
bool ChangeEditFlagEmblemKind(EditFlagRecord* record, int32_t kind);

// A value picked for an item stored into its byte: shape 0..6, design
// 0..21, emblem kind 0..3 (through ChangeEditFlagEmblemKind), emblem id
// of the record's kind, base and emblem colour 0..255, colour set 0..9.
// False, the record untouched, for a value outside its table, the
// completion item or a null record. The emblem colour is refused while
// the emblem is a logo or picture.
bool StoreEditFlagItemValue(EditFlagRecord* record, int32_t item, int32_t value);

// The item's current value checked against its table: a byte loaded
// from the edit data that lies outside it reads as the table's first
// value (120 for a logo id), a kind outside 0..3 as text. The lists,
// palettes and the import open on this value. 0 for completion or null.
int32_t GetEditFlagItemValue(const EditFlagRecord* record, int32_t item);

// The apply routine of the window's write-back and of the colour-set
// palette: the value of item kind 66..72 stored as
// StoreEditFlagItemValue stores it. True only when the record changed
// (an emblem kind change resets the id, and the caller refills the
// emblem item).
bool ApplyEditFlagItemKind(EditFlagRecord* record, int32_t itemKind, int32_t value);

// Whether the emblem colour item is offered: text and symbol emblems.
bool IsEditFlagEmblemColourEnabled(int32_t kind);

// The number of choices the item offers for an emblem of `kind`: 7, 22,
// 256, 4, (0, 160, 160 or 20), 256 or 0, 10; 0 for completion.
int32_t GetEditFlagItemChoices(int32_t item, int32_t kind);

// Where the 256-colour palette's cursor stands on `colour`.
struct EditFlagPaletteCell {
  int32_t column;
  int32_t row;
};
EditFlagPaletteCell GetEditFlagPaletteCell(int32_t colour);

// A typed one-character text as the designers store it: `text` cut to
// one whole double-byte character with trailing full-width spaces
// dropped, into `out` (zero-terminated). Answers its length; 0 (and an
// empty `out`) when nothing remains.
size_t FitEditEmblemText(const char* text, char (&out)[kEditShortTextBytes]);
// The edit-data text the banner and soldier designers store when the
// typed emblem text leaves nothing.
inline constexpr int32_t kEditEmblemDefaultTextRow = 298;

// The typed flag text stored: the text cut to one whole double-byte
// character with trailing full-width spaces dropped, or `defaultText`
// (cut the same way) when nothing remains; the text field cleared
// first and byte 12 cleared. Answers the bytes stored; 0 for null.
int32_t StoreEditFlagText(EditFlagRecord* record, const char* typed, const char* defaultText);

// The message owner of the focused item after a cursor move: 360 by
// default; the emblem item 361 for a text emblem and 362 for a picture;
// 363 on the base colour and, for text and symbol emblems, the emblem
// colour; 23 on completion; -1 where none is shown.
int32_t GetEditFlagMessageOwner(int32_t item, int32_t kind);

// ============================================================ the controller

// What the designer shows while it is not on its window.
enum EDIT_FLAG_FOCUS_ID : int32_t {
  EDIT_FLAG_FOCUS_CLOSED = 0,
  EDIT_FLAG_FOCUS_WINDOW,
  EDIT_FLAG_FOCUS_LIST,       // the list of `listItem`
  EDIT_FLAG_FOCUS_PALETTE,    // the 256-colour palette for `listItem`
  EDIT_FLAG_FOCUS_SET_PALETTE,  // the colour-set palette
  EDIT_FLAG_FOCUS_KEYBOARD,
  EDIT_FLAG_FOCUS_CANCEL_ASKED,
  EDIT_FLAG_FOCUS_SAVING,
  EDIT_FLAG_FOCUS_SAVE_FAILED,
};

// The outcome of one poll of the save.
enum EDIT_FLAG_SAVE_STEP_ID : int32_t {
  EDIT_FLAG_SAVE_RUNNING = 0,
  EDIT_FLAG_SAVE_DONE,
  EDIT_FLAG_SAVE_FAILED,
};

inline constexpr int32_t kEditFlagRefreshTicks = 15;

class IEditFlagCreateOwner {
 public:
  virtual ~IEditFlagCreateOwner() = default;
  // SetStageFlagDesign with the slot, then the cloth colour of the base
  // colour handed to the stage's flag.
  virtual void RefreshFlagPreview(int32_t slot) = 0;
  virtual bool IsFlagPreviewLoading() = 0;
  virtual void SetFlagGuide(int32_t guide) = 0;
  virtual void SetFlagMessageOwner(int32_t owner) = 0;
  // A frame message row asked; OnEditFlagAnswer follows.
  virtual void AskFlagQuestion(int32_t row) = 0;
  // The pick list of the item opened with its cursor on `value`, the
  // 256-colour palette on a cell, the colour-set palette, the keyboard
  // (its buffer cleared); and whichever is open closed, the window
  // given the focus again.
  virtual void OpenFlagList(int32_t item, int32_t value) = 0;
  virtual void OpenFlagPalette(EditFlagPaletteCell cell) = 0;
  virtual void OpenFlagSetPalette() = 0;
  virtual void OpenFlagKeyboard() = 0;
  virtual void ReturnToFlagWindow() = 0;
  // The picture import asked for: it is the emblem catalogue's.
  virtual void StartFlagPictureImport(int32_t target) = 0;
  // The edit data's save (StartEditFlagSave and StepEditFlagSave in the
  // shell): false when the save manager is busy and the start is to be
  // tried again; one poll of the started save.
  virtual bool StartFlagSave() = 0;
  virtual int32_t StepFlagSave() = 0;  // EDIT_FLAG_SAVE_...
  virtual int32_t GetFlagTimeStep() = 0;
  // The designer has ended: the file list takes control back.
  virtual void CloseFlagDesigner(int32_t slot) = 0;
};

struct EditFlagCreate {
  int32_t slot = -1;
  EditFlagRecord* record = nullptr;
  EditFlagRecord entryCopy{};
  EditFlagRecord pageCopy{};
  EditFlagRecord pickCopy{};
  const char* defaultText = "";
  int32_t focus = EDIT_FLAG_FOCUS_CLOSED;
  int32_t listItem = -1;
  int32_t refreshTimer = 0;
  bool refreshPending = false;
  bool saving = false;
  bool saveStartPending = false;
  bool saved = false;
  bool newPicture = false;
  // A picture import asked for from the window and not yet ended: the
  // window waits, so no save or cancel runs before the picture is stored.
  bool importing = false;
};

// Opens the designer on `record` of `slot` (0..41): the entry copy, an
// unused slot initialised, the preview, the page copy, the window with
// guide 118. False, nothing opened, for another slot or a null record.
bool OpenEditFlagCreate(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t slot, EditFlagRecord* record,
                        const char* defaultText);
// A window event (decide 1, cancel 2, import 4, 5..8, 11, 13..16) on
// `item`.
void OnEditFlagWindowEvent(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t event, int32_t item);
// A list or 256-colour palette's cursor moved onto `value`
// (row x 16 + column for the palette).
void OnEditFlagPickMoved(EditFlagCreate* flag, int32_t value);
// The list, palette or colour-set palette decided (true) or cancelled.
void OnEditFlagPickEnded(EditFlagCreate* flag, IEditFlagCreateOwner* owner, bool decided);
// The keyboard decided with `typed` (null when cancelled).
void OnEditFlagKeyboardEnded(EditFlagCreate* flag, IEditFlagCreateOwner* owner, const char* typed);
// The picture import has ended on stored picture `cursor` with `result`
// (0: a new picture stored); the window takes events again. Nothing once
// the designer has closed.
void OnEditFlagImportEnded(EditFlagCreate* flag, int32_t cursor, int32_t result);
// The answer to the question asked (2 confirms, 3 declines).
void OnEditFlagAnswer(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t answer);
// Once per frame: the save's poll, or the preview's refresh timer.
void UpdateEditFlagCreate(EditFlagCreate* flag, IEditFlagCreateOwner* owner);

// The shell's save: StartEditDataSave, and one StepSaveRequest of the
// shell's request turned into EDIT_FLAG_SAVE_... (failed without one).
bool StartEditFlagSave();
int32_t StepEditFlagSave();

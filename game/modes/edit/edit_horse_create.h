#pragma once
// The horse designer: a top menu (name, type and coat, ability, finish)
// over three pages that edit the current horse of the edit table in place
// (its name, its type with seven coat settings and a coat colour, and one
// of nine ability presets that fix its status values and skills), while
// the model viewer shows the horse. It ends by saving the edit data or by
// restoring the copy taken at entry.
//
// Sections: the record rules, the designer.
//
// As in the banner designer, the rules are plain functions over the
// designer's words (EditHorseCreate) and the record; what they show goes
// to the screen through the owner (IEditHorseCreateOwner). The three
// copies are the edit table's horse copies (edit_design_viewer.h): copy 1
// taken at entry, copy 2 at entry too and when a page is completed or a
// name decided, copy 3 when a list or the palette opens or is decided.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/animal_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/modes/edit/edit_flag_create.h"

// ========================================================= the record rules

// The master rows an ability preset copies from: the animal rows' layout.
using HorseAbilityPreset = Table9Record;

inline constexpr int32_t kEditHorseAbilityPresets = 9;
inline constexpr int32_t kEditHorseCoatSliders = 7;
inline constexpr int32_t kEditHorseCoatMax = 4;
inline constexpr int32_t kEditHorseSkillMax = 34;
inline constexpr int32_t kEditHorseNoSkill = 255;
inline constexpr int32_t kEditHorseDefaultNameRow = 225;
inline constexpr int32_t kEditHorseNewModel = 2710;
// The master animal row that edit horse n owns is n + 30.
inline constexpr int32_t kEditHorseAnimalRowBase = 30;

// Item kinds of the horse rows.
inline constexpr int32_t kEditHorseTypeKind = 73;
inline constexpr int32_t kEditHorseColourKind = 74;
inline constexpr int32_t kEditHorseAbilityKind = 75;
// The coat slider whose setting only the first five types have.
inline constexpr int32_t kEditHorseLimitedSliderKind = 40;
inline constexpr int32_t kEditHorseLastLimitedType = 4;

// The coat sliders' kinds in their order on the type-and-coat page.
inline constexpr int32_t kEditHorseSliderKinds[kEditHorseCoatSliders] = {34, 40, 35, 36, 37, 38, 39};

// Record bytes by position (look.bytes[position - 15]).
inline constexpr int32_t kHorseByteType = 15;
inline constexpr int32_t kHorseByteFirstCoat = 16;
inline constexpr int32_t kHorseByteColour = 23;
inline constexpr int32_t kHorseByteAbility = 24;

// Record byte `position` (15..27); 0 for null or another position.
uint8_t GetEditHorseByte(const EditHorseRecord* record, int32_t position);
void SetEditHorseByte(EditHorseRecord* record, int32_t position, uint8_t value);

// Type `type` clamped to 0..57 stored, with the model id (the word at
// byte 30) the horse-model table gives it: the entry when below 2918, or
// -1 for an entry of -1; other entries keep the model id. True when the
// type changed; false for null.
bool StoreEditHorseType(EditHorseRecord* record, int32_t type);
// Ability preset p (0..8) stored with its five status values (capped at
// 500) and its four skills (a skill above 34, or negative, stored as 255).
// False, nothing changed, for another p or null. Without the preset table
// only the preset byte is stored.
bool StoreEditHorseAbility(EditHorseRecord* record, int32_t preset);
// Both derivations again for horse `slot` when it is in use, from its
// stored type and preset; a preset outside 0..8 keeps the status values
// and skills.
void ApplyEditHorseDerived(int32_t slot);

// A slot not in use: marked in use, named `defaultName`, and its animal
// row (bytes 28..75) and master animal row slot + 30 made from master
// animal row 0 with the first 36 bytes of ability preset 0 over it and
// model id 2710. A used slot is left alone; answers whether it was made.
bool InitEditHorse(EditHorseRecord* record, int32_t slot, const char* defaultName);
// The type block of a slot 0..199 of the edit table made afresh: its
// animal row and master animal row slot + 30 as InitEditHorse makes them;
// nothing else of the slot changes. False without the slot or the master
// row.
bool CopyTypeEntryToEditSlot(int32_t slot);
// Edit horse `slot` made master animal row slot + 30: an unused slot's
// type block made afresh first (CopyTypeEntryToEditSlot), then the first
// 36 bytes of its animal row into the master row and the index word of
// both set to slot + 30. Answers true for a used slot, else what the fill
// answered; without the slot or the master row nothing is written.
bool ApplyEditRowToMaster(int32_t slot);
// Before a test battle, ApplyEditRowToMaster for each of the 200 horse
// slots.
void StoreAllEditHorses();

// Whether `record` equals `entry` in the flags word, the name (up to its
// terminator) and bytes 15..24. False when either is null.
bool IsEditHorseUnchanged(const EditHorseRecord* record, const EditHorseRecord* entry);

// The typed name stored: bytes 2..14 cleared, the text cut to the field's
// whole characters, or `defaultName` when nothing was typed. Answers the
// bytes stored; 0 for null.
int32_t StoreEditHorseName(EditHorseRecord* record, const char* typed, const char* defaultName);

// Whether coat slider `kind` takes changes on a horse of `type`: kind 40
// only for types 0..4, the others always.
bool IsEditHorseSliderEnabled(int32_t kind, int32_t type);

// The reset key's values: type 0, coat colour 0, coat settings 1, 1, 1,
// 2, 2, 2, 2 (bytes 16..22).
inline constexpr uint8_t kEditHorseDefaultCoat[kEditHorseCoatSliders] = {1, 1, 1, 2, 2, 2, 2};

// The ability list's line and the preset row's label: system text 3617 +
// preset; the empty text for a negative preset or a row above 3685.
const char* GetEditHorseAbilityName(int32_t preset);

// ============================================================== the designer

enum EDIT_HORSE_PAGE_ID : int32_t {
  EDIT_HORSE_PAGE_CLOSED = 0,
  EDIT_HORSE_PAGE_MENU,
  EDIT_HORSE_PAGE_NAME,
  EDIT_HORSE_PAGE_COLOR_BODY,
  EDIT_HORSE_PAGE_ABILITY,
};

// What holds the focus within the designer besides a page's window.
enum EDIT_HORSE_FOCUS_ID : int32_t {
  EDIT_HORSE_FOCUS_WINDOW = 0,
  EDIT_HORSE_FOCUS_TYPE_LIST,
  EDIT_HORSE_FOCUS_PALETTE,
  EDIT_HORSE_FOCUS_ABILITY_LIST,
  EDIT_HORSE_FOCUS_DETAIL,
  EDIT_HORSE_FOCUS_CANCEL_ASKED,
  EDIT_HORSE_FOCUS_SAVING,
  EDIT_HORSE_FOCUS_SAVE_FAILED,
};

// The menu's items.
inline constexpr int32_t kEditHorseMenuName = 0;
inline constexpr int32_t kEditHorseMenuColorBody = 1;
inline constexpr int32_t kEditHorseMenuAbility = 2;
inline constexpr int32_t kEditHorseMenuFinish = 3;
inline constexpr int32_t kEditHorseMenuItems = 4;

// The type-and-coat page's items: 0 type, 1 colour, 2..8 the sliders in
// kEditHorseSliderKinds' order, 9 completion; the ability page's 0 preset,
// 1 completion.
inline constexpr int32_t kEditHorseColorBodyType = 0;
inline constexpr int32_t kEditHorseColorBodyColour = 1;
inline constexpr int32_t kEditHorseColorBodyFirstSlider = 2;
inline constexpr int32_t kEditHorseColorBodyCompletion = 9;
inline constexpr int32_t kEditHorseAbilityPreset = 0;
inline constexpr int32_t kEditHorseAbilityCompletion = 1;

// Window events of the pages (the edit windows' numbering).
inline constexpr int32_t kEditHorseEventDecide = 1;
inline constexpr int32_t kEditHorseEventCancel = 2;
inline constexpr int32_t kEditHorseEventReset = 3;
inline constexpr int32_t kEditHorseEventDetail = 4;
inline constexpr int32_t kEditHorseEventStart = 11;
inline constexpr int32_t kEditHorseEventUp = 13;
inline constexpr int32_t kEditHorseEventDown = 14;

class IEditHorseCreateOwner {
 public:
  virtual ~IEditHorseCreateOwner() = default;
  virtual void SetHorseGuide(int32_t guide) = 0;
  virtual void SetHorseMessageOwner(int32_t owner) = 0;
  // A frame message row asked; OnEditHorseAnswer follows.
  virtual void AskHorseQuestion(int32_t row) = 0;
  // A page opened over the menu (the menu and its status panel put
  // away), or closed with the menu and its panel given the focus again
  // (the menu page closes nothing: the menu comes back after a save).
  virtual void OpenHorsePage(int32_t page) = 0;  // EDIT_HORSE_PAGE_...
  virtual void CloseHorsePage(int32_t page) = 0;
  // The menu's cursor put on an item.
  virtual void SetHorseMenuCursor(int32_t item) = 0;
  // The name keyboard filled with a text.
  virtual void FillHorseKeyboard(const char* text) = 0;
  // The open page's items filled from the record again.
  virtual void RefreshHorsePage() = 0;
  // The type list, the palette or the ability list opened on a value;
  // the skill detail panel opened; whichever is open closed with the page
  // window given the focus again.
  virtual void OpenHorseTypeList(int32_t type) = 0;
  virtual void OpenHorsePalette(EditFlagPaletteCell cell) = 0;
  virtual void OpenHorseAbilityList(int32_t preset) = 0;
  virtual void OpenHorseDetail() = 0;
  virtual void CloseHorsePick() = 0;
  // The status panels pointed at the horse again.
  virtual void ShowHorseStatus() = 0;
  // The edit data's save: false while it cannot start yet; one poll
  // (EDIT_FLAG_SAVE_RUNNING, _DONE or _FAILED).
  virtual bool StartHorseSave() = 0;
  virtual int32_t StepHorseSave() = 0;
  // The designer has ended: the file list takes control back.
  virtual void CloseHorseDesigner(int32_t slot) = 0;
};

struct EditHorseCreate {
  int32_t slot = -1;
  int32_t page = EDIT_HORSE_PAGE_CLOSED;
  int32_t focus = EDIT_HORSE_FOCUS_WINDOW;
  // Where the focus goes back to when the detail panel closes.
  int32_t detailFrom = EDIT_HORSE_FOCUS_WINDOW;
  const char* defaultName = "";
  bool saveStartPending = false;
  bool saved = false;
};

// Opens the designer on the current horse slot (0..149): copy 1, an
// unused slot made (InitEditHorse), copy 2, the horse shown, the menu with
// guide 124 and message owner 234. False, nothing opened, without a
// current horse or with a null owner.
bool OpenEditHorseCreate(EditHorseCreate* horse, IEditHorseCreateOwner* owner, const char* defaultName);
// A menu event (decide 1, cancel 2, start 11) on menu item `item`.
void OnEditHorseMenuEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item);
// The name keyboard ended: decided with `typed`, or cancelled (null).
void OnEditHorseNameEnded(EditHorseCreate* horse, IEditHorseCreateOwner* owner, const char* typed);
// A window event of the open page on its focused `item`.
void OnEditHorsePageEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item);
// The type-and-coat page's write-back of one frame: the type, the colour
// and the seven sliders (in page order) as the items hold them; a
// disabled slider is not written. True when the type changed, so that the
// page re-evaluates the limited slider.
bool WriteBackEditHorseColorBody(const EditHorseCreate* horse, int32_t type, int32_t colour,
                                 const int32_t (&sliders)[kEditHorseCoatSliders]);
// The detail key on the ability page, from its window or its list: the
// skill detail panel opens; closing it (OnEditHorsePickEnded) gives the
// focus back to where it was.
void OnEditHorseDetailKey(EditHorseCreate* horse, IEditHorseCreateOwner* owner);
// An open list's or the palette's cursor moved onto `value` (row x 16 +
// column for the palette).
void OnEditHorsePickMoved(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t value);
// The open list, palette or detail panel decided (true) or cancelled.
void OnEditHorsePickEnded(EditHorseCreate* horse, IEditHorseCreateOwner* owner, bool decided);
// The answer to the question asked (2 confirms, 3 declines).
void OnEditHorseAnswer(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t answer);
// Once per frame: the save's poll.
void UpdateEditHorseCreate(EditHorseCreate* horse, IEditHorseCreateOwner* owner);

// The message owner of the focused item: type 349, colour 352, a slider
// 351, completion 348; on the ability page 365 on the preset, else 364.
int32_t GetEditHorseColorBodyMessageOwner(int32_t item);
int32_t GetEditHorseAbilityMessageOwner(int32_t item);

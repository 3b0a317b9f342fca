#pragma once
// The army editor: the operations that change the current army while
// keeping the army reference lists exact, the editor menu's events, the
// officer slot page and the soldier, horse and banner selectors. Each
// event answers an outcome that the controller applies (sound, windows,
// texts), in the manner of the army file list.
//
// Sections: army operations, the menu, the officer slots, the design
// selectors.
//
// The current army is the edit table's EDIT_CURRENT_ARMY; its loaded copy
// is army work slot 0 and its page copy work slot 1. Without a table or a
// current army every step does nothing and answers false (or an empty
// outcome).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/edit_army_record.h"

// Officers an army may name (the edit officer files) and the designs the
// selectors list.
inline constexpr int32_t kArmyEditorOfficerCount = 850;
inline constexpr int32_t kArmyEditorSoldierCount = 50;
inline constexpr int32_t kArmyEditorHorseCount = 150;
inline constexpr int32_t kArmyEditorFlagCount = 20;

// ========================================================== army operations
// `kind` below is EDIT_KIND_SOLDIER, EDIT_KIND_HORSE or EDIT_KIND_FLAG.

// Slot 0..9 of the current army takes officer 0..849 or -1 (empty); the
// old officer's list loses the army, the new one's gains it. False, nothing
// changed, for another slot or officer.
bool SetArmyOfficer(int32_t officer, int32_t slot);
// The slot emptied (its officer's list loses the army). False when the slot
// is empty or outside 0..9.
bool ClearArmyOfficer(int32_t slot);
// The design byte takes design d of its range (0..41 banner, 0..199 horse,
// 0..99 soldier) or -1 (255, none); a design in no list's range is stored
// and listed nowhere. False, nothing changed, for a value outside both.
bool SetArmyDesign(int32_t kind, int32_t design);
bool ClearArmyDesign(int32_t kind);  // false when nothing was selected
bool HasArmyDesign(int32_t kind);
// The same by design, as the menu and the selectors name them; 255 (the
// stored "none") is taken as -1 is.
bool SetArmyFlag(int32_t flag);
bool SetArmyHorse(int32_t horse);
bool SetArmySoldier(int32_t soldier);
bool ClearArmyFlag();
bool ClearArmyHorse();
bool ClearArmySoldier();
bool HasArmyFlag();
bool HasArmyHorse();
bool HasArmySoldier();
// Officer n stands in a slot of some army 0..39 (used or not: a slot word
// alone counts, as the officer list refuses him then).
bool IsOfficerInAnyArmy(int32_t officer);
// Flags word, name (as zero-terminated text), ten slots and three design
// bytes; false when either is null.
bool AreEditArmiesEqual(const EditArmyRecord* a, const EditArmyRecord* b);
// Slot 0 of army 0..39 as stored (-1 empty); -1 without the army.
int32_t GetArmyLeader(int32_t army);
// Officer n (not -1) stands in one of the ten slots of army 0..39.
bool IsOfficerInArmy(int32_t officer, int32_t army);

// Edit officer n (-1 none) on the model viewer for a holder (the officer
// slot page, the army file list) that keeps in `*held` the officer whose
// pose-cache reference it holds: the previous officer's reference goes, n
// takes one (posed into a free entry when it was not cached), then
// ShowEditOfficerPreview (person 850 + n for a used file, the display
// refreshed, on show exactly when n's file is used). `*held` becomes n, or
// -1 when n took no reference (no edit officer, or all 20 entries held by
// others). Nothing for a null holder.
void ShowArmyOfficerModel(int32_t* held, int32_t n);
// The holder's reference let go and `*held` -1, nothing shown in its
// place. Nothing for a null holder.
void ReleaseArmyOfficerModel(int32_t* held);

// ================================================================ the panel

// The panel's texts: the name, the ten slots (slot 0 the leader; system
// text 23 for an empty slot or a word that names no edit officer), each in
// colour 11 when its officer copies a character and 1 otherwise, the
// banner and soldier lines (edit texts 214 and 246 with the design number
// + 1) and the horse design's name from the stored horse designs; system
// text 23 for no design.
inline constexpr int32_t kArmyInfoPlainColour = 1;
inline constexpr int32_t kArmyInfoCopyColour = 11;
inline constexpr int32_t kArmyInfoLineBytes = 64;

struct ArmyInfoPanelTexts {
  char name[kArmyNameBytes + 1];
  const char* officers[kArmyOfficerSlots];
  int32_t officerColours[kArmyOfficerSlots];
  char banner[kArmyInfoLineBytes];
  char horse[kArmyInfoLineBytes];
  char soldier[kArmyInfoLineBytes];
};

// False (every text empty, colours plain) for a null army or output.
bool GetArmyInfoPanelTexts(const EditArmyRecord* army, ArmyInfoPanelTexts* out);

// ================================================================= the menu

enum EDIT_ARMY_MENU_ITEM_ID : int32_t {
  ARMY_MENU_NAME = 0,
  ARMY_MENU_OFFICERS,
  ARMY_MENU_BANNER,
  ARMY_MENU_HORSE,
  ARMY_MENU_SOLDIER,
  ARMY_MENU_FINISH,
  ARMY_MENU_ITEM_COUNT,
};

inline constexpr int32_t kArmyEventRefused = 0;  // decide on a refused line
inline constexpr int32_t kArmyEventDecide = 1;
inline constexpr int32_t kArmyEventCancel = 2;
inline constexpr int32_t kArmyEventClear = 3;
inline constexpr int32_t kArmyEventJump = 11;
inline constexpr int32_t kArmyEventUp = 13;
inline constexpr int32_t kArmyEventDown = 14;
inline constexpr int32_t kArmyEventRight = 16;

enum ARMY_EDIT_ACTION_ID : int32_t {
  ARMY_EDIT_ACTION_NONE = 0,
  ARMY_EDIT_ACTION_OPEN_SUB_EDITOR,  // the sub-editor of `item` opened and focused, menu and panel off
  ARMY_EDIT_ACTION_INFORM,           // information message system text `text`
  ARMY_EDIT_ACTION_ASK,              // question system text `text`; answer through AnswerArmyMenuQuestion
  ARMY_EDIT_ACTION_SAVE_STARTED,     // guide hidden, help released, menu and panel off
  ARMY_EDIT_ACTION_LEAVE,            // show flag cleared, the parent callback
  ARMY_EDIT_ACTION_CURSOR,           // the cursor to `item`
  ARMY_EDIT_ACTION_BACK,             // back to the owner (a sub-page ended)
  ARMY_EDIT_ACTION_LIST,             // the officer list opened on `item` (the slot)
};

struct EditArmyOutcome {
  int32_t action = ARMY_EDIT_ACTION_NONE;
  int32_t item = -1;
  int32_t text = -1;
  int32_t helpMessage = -1;
  int32_t screenGuide = -1;
  int32_t sound = -1;
};

struct EditArmyMenu {
  uint8_t saving = 0;
  uint8_t saved = 0;
  // The save's start was refused (an earlier request had not ended).
  uint8_t saveStartPending = 0;
  // The question that waits: 0 none, 1 leave with changes, 2 save failed.
  int32_t asked = 0;
};

inline constexpr int32_t kArmyMenuHelpDefault = 23;
inline constexpr int32_t kArmyMenuHelpClearable = 398;
inline constexpr int32_t kArmyMenuScreenGuide = 141;

// 398 on items 2..4 whose design byte holds a selection, 23 otherwise.
int32_t ArmyMenuHelpId(int32_t cursor);
// The clear button on menu item 2, 3 or 4: the item's design cleared;
// true when there was one (the menu then raises event 3). The answer that
// UiServices::startEditArmyAction is to give.
bool ClearArmyMenuItem(int32_t item);
// Set-up: both flags and the question cleared.
void ResetArmyMenu(EditArmyMenu* menu);
// One menu event with the cursor on `cursor`.
EditArmyOutcome OnArmyMenuEvent(EditArmyMenu* menu, int32_t event, int32_t cursor);
// The answer (2 confirms, 3 declines) to the question the last outcome asked.
EditArmyOutcome AnswerArmyMenuQuestion(EditArmyMenu* menu, int32_t answer);
// One frame while saving: a refused start is tried again; then `busy` is
// the save request's step answer and `succeeded` the save manager's result
// once it is not. Leave with the saved flag on success, question 1305 on
// failure; nothing while busy or when no save runs.
EditArmyOutcome UpdateArmyMenuSave(EditArmyMenu* menu, bool busy, bool succeeded);
// The name entry decided `text` (13 bytes at most, empty for edit text
// 287): stored, and the page copy taken. False for a null or too long text.
bool DecideArmyName(const char* text);
// A sub-page cancelled: the page copy written back over the current army
// by the lists' rule (withdraw, copy, register).
void RestoreArmyPageCopy();

// ========================================================= the officer slots

inline constexpr int32_t kArmySlotOkRow = 10;

struct EditArmySlotPage {
  int32_t slot = -1;   // the slot the list fills; -1 while on the slots
};

// The cursor after a move of `step` (-1 up, +1 down) from `row`; the rows
// wrap only on a fresh press; read-only rows are 0..9.
int32_t StepArmySlotCursor(int32_t row, int32_t step, bool freshPress, bool readOnly);
// Line `officer` of the officer list is refused: an officer outside
// 0..849, an empty file, or one who stands in some army.
bool IsArmySlotOfficerRefused(int32_t officer);
// Events of the slot window (`row` the cursor) and of the officer list
// (`officer` under its cursor).
EditArmyOutcome OnArmySlotEvent(EditArmySlotPage* page, int32_t event, int32_t row);
EditArmyOutcome OnArmySlotListEvent(EditArmySlotPage* page, int32_t event, int32_t officer);

// ======================================================= the design selectors

// The line the selector opens on: the army's design when it holds one
// inside the list, else 0; -1 for another kind.
int32_t GetArmyDesignSelectorStart(int32_t kind);
// One event of the selector's list with `line` under its cursor: decide on
// a used design sets it and ends the page, on an empty one does nothing;
// cancel ends the page with the army as it was.
EditArmyOutcome OnArmyDesignSelectEvent(int32_t kind, int32_t event, int32_t line);

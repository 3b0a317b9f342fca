/*
 * Edits the current army of the edit table in place and turns the editor's window events into
 * outcomes for the caller to carry out. Setting or clearing an officer or design updates both the
 * army record and the reference lists of what it uses. Because edits land in the record at once,
 * cancelling means putting a copy back: the page copy undoes one page, the loaded copy the whole
 * visit. The loaded copy also decides whether finishing needs a save. A save runs across frames:
 * the menu event starts it, UpdateArmyMenuSave follows it, and a failure becomes a question for
 * AnswerArmyMenuQuestion.
 */
#include "game/modes/edit/edit_army_menu.h"

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/chara_posing.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/appearance/counted_id_table.h"
#include "engine/core/format_text.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_design_files.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_work_blocks.h"

namespace {

constexpr int32_t kNoArmyEditorNameText = 287;
constexpr int32_t kLeaderMissingText = 1332;
constexpr int32_t kMembersMissingText = 1333;
// Shown in two situations, on cancelling with changes and after a failed save; menu->asked tells
// the answer handler which one it is.
constexpr int32_t kLeaveQuestionText = 1305;
constexpr int32_t kOfficerTakenText = 1390;
// Which work copy is meant: the page copy is put back when a page is cancelled, the loaded copy is
// what finish and cancel compare the army with.
constexpr int32_t kPageCopy = 1;
constexpr int32_t kLoadedCopy = 0;
// Values of menu->asked. They start at 1 because 0 means that no question waits.
constexpr int32_t kAskLeave = 1;
constexpr int32_t kAskSaveFailed = 2;

// The current army's number 0..39 and record; -1 / null without one.
int32_t CurrentArmy() {
  // The number is range checked here, so the functions below need no more than a null or negative
  // test before they use the army.
  const int32_t army = GetEditCurrent(EDIT_CURRENT_ARMY);
  return army >= 0 && army < kEditWorkArmyCount ? army : -1;
}
EditArmyRecord* CurrentArmyRecord() { return CurrentArmy() < 0 ? nullptr : GetEditTableArmy(CurrentArmy()); }

bool IsDesignKind(int32_t kind) {
  return kind == EDIT_KIND_SOLDIER || kind == EDIT_KIND_HORSE || kind == EDIT_KIND_FLAG;
}
// DesignLimit, DesignListCount, GetDesign and PutDesign treat any kind that is neither soldier nor
// horse as the flag, so a kind must pass IsDesignKind first. This limit bounds what SetArmyDesign
// may store; DesignListCount bounds the lines a selector offers.
int32_t DesignLimit(int32_t kind) {
  return kind == EDIT_KIND_SOLDIER ? kArmySoldierIndexLimit
         : kind == EDIT_KIND_HORSE ? kArmyHorseIndexLimit
                                   : kArmyFlagIndexLimit;
}
int32_t DesignListCount(int32_t kind) {
  return kind == EDIT_KIND_SOLDIER ? kArmyEditorSoldierCount
         : kind == EDIT_KIND_HORSE ? kArmyEditorHorseCount
                                   : kArmyEditorFlagCount;
}
int32_t GetDesign(const EditArmyRecord* army, int32_t kind) {
  return kind == EDIT_KIND_SOLDIER ? GetEditArmySoldier(army)
         : kind == EDIT_KIND_HORSE ? GetEditArmyHorse(army)
                                   : GetEditArmyFlag(army);
}
void PutDesign(EditArmyRecord* army, int32_t kind, int32_t design) {
  if (kind == EDIT_KIND_SOLDIER) {
    SetEditArmySoldier(army, design);
  } else if (kind == EDIT_KIND_HORSE) {
    SetEditArmyHorse(army, design);
  } else {
    SetEditArmyFlag(army, design);
  }
}

// Links a menu row to the design it holds; -1 marks the rows without one, such as the name and
// finish rows, which therefore cannot be cleared.
int32_t MenuItemKind(int32_t item) {
  switch (item) {
    case ARMY_MENU_BANNER: return EDIT_KIND_FLAG;
    case ARMY_MENU_HORSE: return EDIT_KIND_HORSE;
    case ARMY_MENU_SOLDIER: return EDIT_KIND_SOLDIER;
    default: return -1;
  }
}

// The slot's stored word, -1 for an empty slot; 850..1,199 are read as
// they stand, since a record from outside may hold them.
int32_t SlotWord(const EditArmyRecord* army, int32_t slot) { return army->officers[slot]; }

// A record from outside may name one officer in several slots; his list
// keeps the army until the last of them lets him go.
void ReleaseSlotOfficer(const EditArmyRecord* army, int32_t slot) {
  // Reads the officer from the slot itself, so it must run before the slot is overwritten. With
  // officer 12 in slots 1 and 3, releasing slot 1 finds him in slot 3 and returns with the
  // reference kept; releasing slot 3 after slot 1 was emptied removes it.
  const int32_t officer = SlotWord(army, slot);
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
    if (s != slot && SlotWord(army, s) == officer) return;
  }
  RemoveArmyReference(CurrentArmy(), officer, EDIT_KIND_OFFICER);
}

EditArmyOutcome Leave() {
  EditArmyOutcome out;
  out.action = ARMY_EDIT_ACTION_LEAVE;
  return out;
}

EditArmyOutcome BackToMenu() {
  EditArmyOutcome out;
  out.action = ARMY_EDIT_ACTION_BACK;
  return out;
}

int32_t SlotHelp(int32_t officer) { return officer >= 0 ? 254 : 8; }
int32_t ListHelp(int32_t officer) { return IsEditOfficerUsed(officer) ? 105 : 1; }

}  // namespace

// ========================================================== army operations

bool SetArmyOfficer(int32_t officer, int32_t slot) {
  EditArmyRecord* army = CurrentArmyRecord();
  if (army == nullptr || slot < 0 || slot >= kArmyOfficerSlots) return false;
  // -1 is accepted and empties the slot. Whether the officer already serves in an army is not
  // asked here; OnArmySlotListEvent asks IsArmySlotOfficerRefused before it calls.
  if (officer < -1 || officer >= kArmyEditorOfficerCount) return false;
  const int32_t old = SlotWord(army, slot);
  if (old == officer) return true;
  // The order matters: the release still needs the old officer in the slot, then the new one is
  // stored, then the army is added to his list.
  ReleaseSlotOfficer(army, slot);
  SetEditArmyOfficer(army, slot, officer);
  if (officer >= 0) AddArmyReference(CurrentArmy(), officer, EDIT_KIND_OFFICER);
  return true;
}

bool ClearArmyOfficer(int32_t slot) {
  EditArmyRecord* army = CurrentArmyRecord();
  if (army == nullptr || slot < 0 || slot >= kArmyOfficerSlots) return false;
  const int32_t old = SlotWord(army, slot);
  // Unlike SetArmyOfficer with -1, this answers false for an empty slot, so the slot page changes
  // its help message only when something was removed. A word at or above kEditWorkOfficerCount is
  // left as it stands.
  if (old < 0 || old >= kEditWorkOfficerCount) return false;
  ReleaseSlotOfficer(army, slot);
  army->officers[slot] = -1;
  return true;
}

bool SetArmyDesign(int32_t kind, int32_t design) {
  EditArmyRecord* army = CurrentArmyRecord();
  if (army == nullptr || !IsDesignKind(kind) || design < -1 || design >= DesignLimit(kind)) return false;
  const int32_t old = GetDesign(army, kind);
  // Choosing the design already held succeeds without touching the reference lists.
  if (old == design) return true;
  // Going from flag 4 to flag 9 takes the army off the list of flag 4, stores 9 and enters the
  // army on the list of flag 9. A -1 on either side skips that side's list.
  if (old >= 0) RemoveArmyReference(CurrentArmy(), old, kind);
  PutDesign(army, kind, design);
  if (design >= 0) AddArmyReference(CurrentArmy(), design, kind);
  return true;
}

bool ClearArmyDesign(int32_t kind) {
  // Keeps "nothing to clear" apart from "cleared": SetArmyDesign alone would answer true for a
  // design that is already -1.
  if (!HasArmyDesign(kind)) return false;
  return SetArmyDesign(kind, -1);
}

bool HasArmyDesign(int32_t kind) {
  const EditArmyRecord* army = CurrentArmyRecord();
  return army != nullptr && IsDesignKind(kind) && GetDesign(army, kind) >= 0;
}

namespace {
// Callers of the three setters below may pass kArmyNoIndex for no design, while SetArmyDesign
// knows -1 for that.
int32_t DesignOrNone(int32_t design) { return design == kArmyNoIndex ? -1 : design; }
}  // namespace

bool SetArmyFlag(int32_t flag) { return SetArmyDesign(EDIT_KIND_FLAG, DesignOrNone(flag)); }
bool SetArmyHorse(int32_t horse) { return SetArmyDesign(EDIT_KIND_HORSE, DesignOrNone(horse)); }
bool SetArmySoldier(int32_t soldier) { return SetArmyDesign(EDIT_KIND_SOLDIER, DesignOrNone(soldier)); }
bool ClearArmyFlag() { return ClearArmyDesign(EDIT_KIND_FLAG); }
bool ClearArmyHorse() { return ClearArmyDesign(EDIT_KIND_HORSE); }
bool ClearArmySoldier() { return ClearArmyDesign(EDIT_KIND_SOLDIER); }
bool HasArmyFlag() { return HasArmyDesign(EDIT_KIND_FLAG); }
bool HasArmyHorse() { return HasArmyDesign(EDIT_KIND_HORSE); }
bool HasArmySoldier() { return HasArmyDesign(EDIT_KIND_SOLDIER); }

bool IsOfficerInAnyArmy(int32_t officer) {
  // Empty slots hold -1, so without this test a search for -1 would match the first empty slot.
  if (officer < 0) return false;
  for (int32_t a = 0; a < kEditWorkArmyCount; ++a) {
    const EditArmyRecord* army = GetEditTableArmy(a);
    if (army == nullptr) return false;
    for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
      // The current army is searched too, so an officer already in one of its own slots counts as
      // taken.
      if (SlotWord(army, s) == officer) return true;
    }
  }
  return false;
}

bool AreEditArmiesEqual(const EditArmyRecord* a, const EditArmyRecord* b) {
  // A missing record counts as different, which makes the menu save or ask rather than leave
  // silently. Beyond that, just the six fields compared below make a change; a difference
  // elsewhere in the record goes unnoticed.
  if (a == nullptr || b == nullptr) return false;
  // The name field is 13 bytes and may be unterminated in a record from
  // outside: compare no further than the field.
  return a->armyWord == b->armyWord && std::strncmp(a->name, b->name, kArmyNameBytes) == 0 &&
         std::memcmp(a->officers, b->officers, sizeof(a->officers)) == 0 && a->flagIndex == b->flagIndex &&
         a->horseIndex == b->horseIndex && a->soldierIndex == b->soldierIndex;
}

int32_t GetArmyLeader(int32_t army) {
  const EditArmyRecord* record = GetEditTableArmy(army);
  // The leader is the officer in slot 0; SetArmyOfficer and the menu's finish check rest on the
  // same layout.
  return record != nullptr ? SlotWord(record, 0) : -1;
}

bool IsOfficerInArmy(int32_t officer, int32_t army) {
  const EditArmyRecord* record = GetEditTableArmy(army);
  // -1 stands for an empty slot and would otherwise be found in an army that is not full.
  if (record == nullptr || officer == -1) return false;
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
    if (SlotWord(record, s) == officer) return true;
  }
  return false;
}

void ReleaseArmyOfficerModel(int32_t* held) {
  if (held == nullptr) return;
  // The reference goes back before the holder is set to -1; the reset keeps a second call from
  // giving the same one back twice.
  ReleaseCountedId(*held, GetCountedIdTable(), kCountedIdOfficers);
  *held = -1;
}

void ShowArmyOfficerModel(int32_t* held, int32_t n) {
  if (held == nullptr) return;
  CountedIdTable* table = GetCountedIdTable();
  // The old reference is let go before the new one is asked for, so a holder does not own two at
  // once.
  ReleaseCountedId(*held, table, kCountedIdOfficers);
  // A cached officer takes a reference too: every holder lets go of one
  // when it moves on, so a holder that took none would free the model
  // another holder still shows.
  const bool cached = IsCountedIdFlagged(kCountedIdOfficers, table, n);
  const bool taken = n >= 0 && n < kEditWorkOfficerCount && AddCountedId(n, table, kCountedIdOfficers);
  // The model is posed just when this call brought it in. That is why the cached flag is read
  // before AddCountedId: a model that was there already is shared with another holder and left as
  // it is.
  if (taken && !cached) (void)PoseCountedModel(n, table, kCountedIdOfficers);
  ShowEditOfficerPreview(nullptr, n, false);
  // Turned away by a full cache, the holder owns no reference: holding n
  // anyway would later release the one another holder took for him.
  *held = taken ? n : -1;
}

// ================================================================ the panel

namespace {

constexpr int32_t kPanelNoneText = 23;  // system text
constexpr int32_t kPanelBannerText = 214;
constexpr int32_t kPanelSoldierText = 246;

// The design line: the edit text formatted with the number + 1, the
// "none" text for no design. The format comes from the text tables, so it
// goes through the formatter that takes only the values it is given.
void ArmyPanelDesignLine(char* out, int32_t design, int32_t textRow) {
  if (design < 0) {
    (void)FormatText(out, kArmyInfoLineBytes, "%s", GetSystemText(kPanelNoneText));
    return;
  }
  // Designs count from 0 and are shown from 1, so design 0 reads as number 1.
  const int32_t number = design + 1;
  (void)FormatTextWithValues(out, kArmyInfoLineBytes, GetEditDataText(textRow), &number, 1);
}

}  // namespace

bool GetArmyInfoPanelTexts(const EditArmyRecord* army, ArmyInfoPanelTexts* out) {
  if (out == nullptr) return false;
  // Clearing comes first because it also nulls the officer pointers; the loop then gives each slot
  // an empty string, so a caller can print the panel even when a null army makes this answer
  // false.
  std::memset(out, 0, sizeof *out);
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
    out->officers[s] = "";
    out->officerColours[s] = kArmyInfoPlainColour;
  }
  if (army == nullptr) return false;
  std::memcpy(out->name, army->name, sizeof army->name);
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
    const int32_t word = SlotWord(army, s);
    // An officer word that has no record in the table is shown with the same "none" text as an
    // empty slot.
    const EditOfficerRecord* officer = word >= 0 ? GetEditTableOfficer(word) : nullptr;
    if (officer == nullptr) {
      out->officers[s] = GetSystemText(kPanelNoneText);
      continue;
    }
    out->officers[s] = GetEditOfficerDisplayName(word);
    const int32_t reference = officer->data.reference;
    // A reference within the character table marks an officer based on one of those characters,
    // and his line gets the copy colour; any other value leaves the plain colour set above.
    if (reference >= 0 && reference < kCharacterCount) out->officerColours[s] = kArmyInfoCopyColour;
  }
  ArmyPanelDesignLine(out->banner, GetEditArmyFlag(army), kPanelBannerText);
  ArmyPanelDesignLine(out->soldier, GetEditArmySoldier(army), kPanelSoldierText);
  const int32_t horse = GetEditArmyHorse(army);
  const EditDataBlock* block = GetEditDataBlock();
  // Unlike the banner and soldier lines, the horse is shown by its stored name, which needs the
  // data block; without the block or the record the line falls back to "none".
  const EditHorseRecord* design = horse >= 0 && block != nullptr ? GetEditHorse(block, horse) : nullptr;
  if (design == nullptr) {
    (void)FormatText(out->horse, kArmyInfoLineBytes, "%s", GetSystemText(kPanelNoneText));
  } else {
    // A stored name may fill its field: copy no further than the field.
    static_assert(sizeof design->look.name < sizeof out->horse);
    const size_t length = strnlen(design->look.name, sizeof design->look.name);
    std::memcpy(out->horse, design->look.name, length);
    // The size check above is strict, so this terminator has room even when the name fills its
    // whole field.
    out->horse[length] = '\0';
  }
  return true;
}

// ================================================================= the menu

int32_t ArmyMenuHelpId(int32_t cursor) {
  const int32_t kind = MenuItemKind(cursor);
  // The clearable help appears only while the row under the cursor holds a design, so it has to be
  // asked again after a clear.
  return kind >= 0 && HasArmyDesign(kind) ? kArmyMenuHelpClearable : kArmyMenuHelpDefault;
}

bool ClearArmyMenuItem(int32_t item) {
  const int32_t kind = MenuItemKind(item);
  return kind >= 0 && ClearArmyDesign(kind);
}

void ResetArmyMenu(EditArmyMenu* menu) {
  if (menu != nullptr) *menu = EditArmyMenu{};
}

EditArmyOutcome OnArmyMenuEvent(EditArmyMenu* menu, int32_t event, int32_t cursor) {
  EditArmyOutcome out;
  EditArmyRecord* army = CurrentArmyRecord();
  // Events are dropped while a save runs or a question waits, so the army cannot be changed
  // through the menu in between. UpdateArmyMenuSave ends the first state, AnswerArmyMenuQuestion
  // the second.
  if (menu == nullptr || army == nullptr || menu->saving != 0 || menu->asked != 0) return out;
  switch (event) {
    case kArmyEventDecide:
      if (cursor >= ARMY_MENU_NAME && cursor < ARMY_MENU_FINISH) {
        // The name entry's and the officer page's cancel put the page copy
        // back, so it is taken on entering any sub-editor: a copy from an
        // earlier page would also undo what changed since (a design cleared
        // on the menu or chosen in a selector).
        LoadEditArmyWork();
        out.action = ARMY_EDIT_ACTION_OPEN_SUB_EDITOR;
        out.item = cursor;
      } else if (cursor == ARMY_MENU_FINISH) {
        bool members = false;
        // Counts the slots between the leader and the last one. A leader with only the last slot
        // filled is still told that members are missing.
        for (int32_t s = 1; s < kArmyOfficerSlots - 1; ++s) members = members || SlotWord(army, s) >= 0;
        if (SlotWord(army, 0) < 0) {
          out.action = ARMY_EDIT_ACTION_INFORM;
          out.text = kLeaderMissingText;
        } else if (!members) {
          out.action = ARMY_EDIT_ACTION_INFORM;
          out.text = kMembersMissingText;
        } else if (!AreEditArmiesEqual(army, GetEditWorkArmy(kLoadedCopy))) {
          menu->saving = 1;
          // A refused start is not a failure: the menu is already in the saving state and
          // UpdateArmyMenuSave tries the start again.
          menu->saveStartPending = StartEditDataSave() ? 0 : 1;
          out.action = ARMY_EDIT_ACTION_SAVE_STARTED;
        } else {
          out = Leave();
        }
      }
      break;
    case kArmyEventCancel:
      // The edits are already in the table, so leaving with changes means undoing them, and the
      // player is asked first.
      if (AreEditArmiesEqual(army, GetEditWorkArmy(kLoadedCopy))) {
        out = Leave();
      } else {
        menu->asked = kAskLeave;
        out.action = ARMY_EDIT_ACTION_ASK;
        out.text = kLeaveQuestionText;
      }
      break;
    case kArmyEventClear: {
      // The menu's button handler cleared it already when it raised the
      // event; clearing here too covers an event raised without it.
      (void)ClearArmyMenuItem(cursor);
      // Asked after the clear, so a design row now gets the default help; rows without a design
      // keep the message they had.
      if (MenuItemKind(cursor) >= 0) out.helpMessage = ArmyMenuHelpId(cursor);
      break;
    }
    case kArmyEventJump:
      if (cursor != ARMY_MENU_FINISH) {
        out.action = ARMY_EDIT_ACTION_CURSOR;
        out.item = ARMY_MENU_FINISH;
        out.helpMessage = ArmyMenuHelpId(ARMY_MENU_FINISH);
      }
      break;
    case kArmyEventUp:
    case kArmyEventDown:
      out.helpMessage = ArmyMenuHelpId(cursor);
      break;
    default:
      break;
  }
  return out;
}

EditArmyOutcome AnswerArmyMenuQuestion(EditArmyMenu* menu, int32_t answer) {
  EditArmyOutcome out;
  if (menu == nullptr || menu->asked == 0) return out;
  const int32_t asked = menu->asked;
  if (asked == kAskLeave && answer == 2) {
    menu->asked = 0;
    // Answer 2 drops the changes: the loaded copy goes back over the army before the menu closes.
    StoreEditArmyCopy(CurrentArmy(), kLoadedCopy);
    return Leave();
  }
  // After a failed save, answer 2 leaves without putting a copy back, so the changes stay in the
  // edit table.
  if (asked == kAskSaveFailed && answer == 2) {
    menu->asked = 0;
    return Leave();
  }
  // The failed save question closes on 2 or 3 only. With any other answer menu->asked stays set
  // and the question goes on waiting.
  if (answer == 3 || asked == kAskLeave) {
    // Declined (or, for the leave question, any other answer): the menu
    // again.
    menu->asked = 0;
    out.action = ARMY_EDIT_ACTION_BACK;
    out.screenGuide = kArmyMenuScreenGuide;
  }
  return out;
}

EditArmyOutcome UpdateArmyMenuSave(EditArmyMenu* menu, bool busy, bool succeeded) {
  EditArmyOutcome out;
  if (menu == nullptr || menu->saving == 0) return out;
  if (menu->saveStartPending != 0) {
    // Returns even when the start succeeds, since `busy` and `succeeded` were sampled before this
    // save began and would say nothing about it. The result is read from the next call on.
    menu->saveStartPending = StartEditDataSave() ? 0 : 1;
    return out;
  }
  if (busy) return out;
  // Cleared for success and failure alike; on failure menu->asked takes over and keeps the menu's
  // events blocked.
  menu->saving = 0;
  if (succeeded) {
    menu->saved = 1;
    return Leave();
  }
  menu->asked = kAskSaveFailed;
  out.action = ARMY_EDIT_ACTION_ASK;
  out.text = kLeaveQuestionText;
  return out;
}

bool DecideArmyName(const char* text) {
  EditArmyRecord* army = CurrentArmyRecord();
  // The terminator must fit in the field as well: with 13 bytes, a 12-byte text is taken and a
  // 13-byte one refused.
  if (army == nullptr || text == nullptr || std::strlen(text) >= static_cast<size_t>(kArmyNameBytes)) return false;
  // An empty entry is replaced by a default text, so the army does not end up nameless through
  // this path.
  const char* name = text[0] != '\0' ? text : GetEditDataText(kNoArmyEditorNameText);
  // Whole characters only: a double-byte character cut in two would show
  // as a stray byte.
  std::memset(army->name, 0, sizeof(army->name));
  (void)CopyNameTextWhole(name, army->name, sizeof(army->name));
  // Takes the page copy again with the new name in it, so a later RestoreArmyPageCopy does not
  // bring the old name back.
  LoadEditArmyWork();
  return true;
}

void RestoreArmyPageCopy() {
  if (CurrentArmy() >= 0) StoreEditArmyCopy(CurrentArmy(), kPageCopy);
}

// ========================================================= the officer slots

int32_t StepArmySlotCursor(int32_t row, int32_t step, bool freshPress, bool readOnly) {
  // A read-only page has no use for the OK row, so its last row is the slot just above it.
  const int32_t last = readOnly ? kArmySlotOkRow - 1 : kArmySlotOkRow;
  if (row < 0 || row > last) return 0;
  const int32_t next = row + (step < 0 ? -1 : 1);
  // The cursor wraps round on a fresh press only. Stepping up from row 0 goes to the last row on a
  // new press, but stays on row 0 while the button is held.
  if (next < 0) return freshPress ? last : row;
  if (next > last) return freshPress ? 0 : row;
  return next;
}

bool IsArmySlotOfficerRefused(int32_t officer) {
  // The range tests come first, so the two lookups are asked about valid officer numbers only.
  return officer < 0 || officer >= kArmyEditorOfficerCount || !IsEditOfficerUsed(officer) ||
         IsOfficerInAnyArmy(officer);
}

EditArmyOutcome OnArmySlotEvent(EditArmySlotPage* page, int32_t event, int32_t row) {
  EditArmyOutcome out;
  const EditArmyRecord* army = CurrentArmyRecord();
  if (page == nullptr || army == nullptr || row < 0 || row > kArmySlotOkRow) return out;
  // The OK row has no slot behind it; -1 keeps the officer array from being read there and gives
  // that row the empty slot help.
  const int32_t officer = row < kArmySlotOkRow ? SlotWord(army, row) : -1;
  switch (event) {
    case kArmyEventDecide:
      if (row == kArmySlotOkRow) {
        // The slot changes are in the record already; confirming takes a new page copy that
        // includes them.
        LoadEditArmyWork();
        return BackToMenu();
      }
      // Remembers which slot the officer list is opened for; OnArmySlotListEvent ignores its
      // events until this is set.
      page->slot = row;
      out.action = ARMY_EDIT_ACTION_LIST;
      out.item = row;
      break;
    case kArmyEventCancel:
      // Undoes every slot set or cleared since the page copy was taken, not just the last one.
      RestoreArmyPageCopy();
      return BackToMenu();
    case kArmyEventClear:
      if (row < kArmySlotOkRow && ClearArmyOfficer(row)) out.helpMessage = SlotHelp(-1);
      break;
    case kArmyEventJump:
      if (row != kArmySlotOkRow) {
        out.action = ARMY_EDIT_ACTION_CURSOR;
        out.item = kArmySlotOkRow;
      }
      break;
    case kArmyEventUp:
    case kArmyEventDown:
      out.helpMessage = SlotHelp(officer);
      break;
    default:
      break;
  }
  return out;
}

EditArmyOutcome OnArmySlotListEvent(EditArmySlotPage* page, int32_t event, int32_t officer) {
  EditArmyOutcome out;
  // page->slot is -1 while no choice is open, so a list event arriving after the list was left
  // changes nothing.
  if (page == nullptr || page->slot < 0 || page->slot >= kArmyOfficerSlots || CurrentArmyRecord() == nullptr) {
    return out;
  }
  const bool decide = event == kArmyEventDecide;
  // The list raises the refused decide (event 0) in place of the decide on
  // a taken officer's line, so the refusal is told on either.
  if ((decide || event == kArmyEventRefused) && IsArmySlotOfficerRefused(officer)) {
    // An empty file raises nothing; a taken officer is told why.
    if (officer >= 0 && officer < kArmyEditorOfficerCount && IsEditOfficerUsed(officer)) {
      out.action = ARMY_EDIT_ACTION_INFORM;
      out.text = kOfficerTakenText;
    }
    return out;
  }
  if (event == kArmyEventRefused) return out;
  if (decide || event == kArmyEventCancel) {
    // Decide and cancel leave by the same path; the help below is read from the slot afterwards,
    // so it fits the new officer or the unchanged one.
    if (decide) SetArmyOfficer(officer, page->slot);
    out.action = ARMY_EDIT_ACTION_BACK;
    out.item = page->slot;
    out.helpMessage = SlotHelp(SlotWord(CurrentArmyRecord(), page->slot));
    // Reset last, because the outcome's item and help message are still taken from it.
    page->slot = -1;
    return out;
  }
  if ((event >= kArmyEventUp && event <= kArmyEventRight) || event == 5 || event == 6) {
    out.helpMessage = ListHelp(officer);
  }
  return out;
}

// ======================================================= the design selectors

int32_t GetArmyDesignSelectorStart(int32_t kind) {
  const EditArmyRecord* army = CurrentArmyRecord();
  if (army == nullptr || !IsDesignKind(kind)) return -1;
  const int32_t design = GetDesign(army, kind);
  return design >= 0 && design < DesignListCount(kind) ? design : 0;
}

EditArmyOutcome OnArmyDesignSelectEvent(int32_t kind, int32_t event, int32_t line) {
  EditArmyOutcome out;
  if (!IsDesignKind(kind) || CurrentArmyRecord() == nullptr) return out;
  if (event == kArmyEventDecide) {
    // Deciding on an unused file gives an empty outcome, so the selector stays open.
    if (line < 0 || line >= DesignListCount(kind) || !IsEditFileUsed(kind, line)) return out;
    SetArmyDesign(kind, line);
    return BackToMenu();
  }
  // Nothing has to be put back: moving through the list leaves the record alone, and only a decide
  // stores a design.
  if (event == kArmyEventCancel) return BackToMenu();
  if (event >= kArmyEventUp && event <= kArmyEventRight && line >= 0 && line < DesignListCount(kind)) {
    const bool used = IsEditFileUsed(kind, line);
    // Used and empty lines give 17 and 14 for a flag, 105 and 1 for a horse, 105 and 14 for a
    // soldier.
    out.helpMessage = kind == EDIT_KIND_FLAG ? (used ? 17 : 14) : used ? 105 : (kind == EDIT_KIND_HORSE ? 1 : 14);
  }
  return out;
}

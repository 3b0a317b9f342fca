/*
 * Runs the editing of one flag record as a state machine over `focus`, which decides which events
 * are accepted. Opening copies the record, fills it if the slot is unused and enters the window
 * state; from there an item leads to a list, palette or keyboard and back. Picks write into the
 * live record after a range check, and copies taken beforehand undo them on cancel. The per-frame
 * update either polls a running save or refreshes the preview after a delay. Screen and save work
 * goes through the owner.
 */
#include "game/modes/edit/edit_flag_create.h"

#include <cstring>

#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/ui/keyboard_win.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "pf/os/codepage.h"

namespace {

constexpr int32_t kNewFlagBaseColour = 207;
constexpr int32_t kNewFlagColourSet = 7;
constexpr int32_t kFlagGuide = 118;
constexpr int32_t kFlagListOwner = 8;
constexpr int32_t kFlagPaletteOwner = 35;
constexpr int32_t kFlagPictureListOwner = 375;
constexpr int32_t kFlagKeyboardGuide = 103;
constexpr int32_t kFlagCancelRow = 26;
constexpr int32_t kFlagSaveFailedRow = 24;
constexpr int32_t kFlagSaveFailedOwner = 17;
constexpr int32_t kFlagAnswerYes = 2;

bool FlagInRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

// A kind byte outside the table reads as a text emblem, as the stage
// reads it.
int32_t FlagKindOf(const EditFlagRecord* record) { return ValidateFlagEmblemKind(GetEditFlagByte(record, kFlagByteEmblemKind)); }

// The typed text's length with its trailing full-width spaces left out,
// walked by whole characters.
size_t FlagTrimmedLength(const char* text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  size_t kept = 0;
  while (p[n] != 0) {
    // A lead byte right before the terminator counts as one byte, so the walk can't step over the
    // zero.
    const size_t width = pf::os::IsTextLeadByte(p[n]) && p[n + 1] != 0 ? 2 : 1;
    const bool space = width == 2 && p[n] == kFullWidthSpaceLead && p[n + 1] == kFullWidthSpaceTrail;
    n += width;
    // Only a character other than the space moves `kept`, so inner spaces survive and trailing
    // ones don't. A two-byte character followed by one full-width space ends with n = 4 and kept =
    // 2; a text of spaces alone gives 0.
    if (!space) kept = n;
  }
  return kept;
}

// The state is closed before the owner is told, so a call back into the designer from there finds
// it closed, and a reopening from there isn't overwritten afterwards.
void LeaveFlagDesigner(EditFlagCreate* flag, IEditFlagCreateOwner* owner) {
  flag->focus = EDIT_FLAG_FOCUS_CLOSED;
  flag->saving = false;
  owner->CloseFlagDesigner(flag->slot);
}

void BackToFlagWindow(EditFlagCreate* flag, IEditFlagCreateOwner* owner) {
  flag->focus = EDIT_FLAG_FOCUS_WINDOW;
  flag->listItem = -1;
  owner->ReturnToFlagWindow();
  owner->SetFlagGuide(kFlagGuide);
}

void PreviewFlag(EditFlagCreate* flag, IEditFlagCreateOwner* owner) { owner->RefreshFlagPreview(flag->slot); }

void OpenFlagPick(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t item) {
  // Taken before anything opens, because cursor moves write into the record at once;
  // OnEditFlagPickEnded puts this copy back on cancel.
  flag->pickCopy = *flag->record;
  flag->listItem = item;
  const EditFlagRecord* record = flag->record;
  const int32_t kind = FlagKindOf(record);
  switch (item) {
    case EDIT_FLAG_ITEM_SHAPE:
    case EDIT_FLAG_ITEM_DESIGN:
    case EDIT_FLAG_ITEM_EMBLEM_KIND: {
      flag->focus = EDIT_FLAG_FOCUS_LIST;
      owner->OpenFlagList(item, GetEditFlagItemValue(record, item));
      owner->SetFlagGuide(kFlagGuide);
      owner->SetFlagMessageOwner(kFlagListOwner);
      return;
    }
    case EDIT_FLAG_ITEM_BASE_COLOUR:
    case EDIT_FLAG_ITEM_EMBLEM_COLOUR: {
      flag->focus = EDIT_FLAG_FOCUS_PALETTE;
      owner->OpenFlagPalette(GetEditFlagPaletteCell(GetEditFlagItemValue(record, item)));
      owner->SetFlagMessageOwner(kFlagPaletteOwner);
      return;
    }
    case EDIT_FLAG_ITEM_EMBLEM:
      // Only a text emblem is typed. The other kinds choose an id from a list.
      if (kind == EMBLEM_KIND_TEXT) {
        flag->focus = EDIT_FLAG_FOCUS_KEYBOARD;
        owner->OpenFlagKeyboard();
        owner->SetFlagGuide(kFlagKeyboardGuide);
        owner->SetFlagMessageOwner(kFlagListOwner);
        return;
      }
      flag->focus = EDIT_FLAG_FOCUS_LIST;
      owner->OpenFlagList(item, GetEditFlagItemValue(record, item));
      owner->SetFlagGuide(kFlagGuide);
      owner->SetFlagMessageOwner(kind == EMBLEM_KIND_PICTURE ? kFlagPictureListOwner : kFlagListOwner);
      return;
    case EDIT_FLAG_ITEM_COLOUR_SET:
      flag->focus = EDIT_FLAG_FOCUS_SET_PALETTE;
      owner->OpenFlagSetPalette();
      owner->SetFlagMessageOwner(kFlagPaletteOwner);
      return;
    default:
      // The focus is still the window's here, so an unknown item only has to give up the
      // `listItem` set above.
      flag->listItem = -1;
      return;
  }
}

void CompleteFlag(EditFlagCreate* flag, IEditFlagCreateOwner* owner) {
  // An import can put a new picture behind the id the record already has. The record then equals
  // its entry copy, so `newPicture` is what still brings about the save.
  if (!flag->newPicture && IsEditFlagUnchanged(flag->record, &flag->entryCopy)) {
    LeaveFlagDesigner(flag, owner);
    return;
  }
  // A busy save manager refuses the start: it is tried again each frame.
  flag->saveStartPending = !owner->StartFlagSave();
  // Set even when the start was refused, since UpdateEditFlagCreate repeats the start only while
  // `saving` is true.
  flag->saving = true;
  flag->focus = EDIT_FLAG_FOCUS_SAVING;
}

}  // namespace

int32_t ValidateFlagEmblemKind(int32_t kind) { return FlagInRange(kind, kEmblemKindCount) ? kind : EMBLEM_KIND_TEXT; }

int32_t GetFlagItemTitleRow(int32_t itemKind) {
  static constexpr int32_t kTitleRows[] = {85, 86, 64, 87, 89, 65, 209};
  const int32_t item = itemKind - kEditFlagFirstItemKind;
  // EDIT_FLAG_ITEM_COMPLETION is 7, the length of the table: kind 72 gives item 6 and row 209,
  // while kind 73 gives item 7 and -1.
  return FlagInRange(item, EDIT_FLAG_ITEM_COMPLETION) ? kTitleRows[item] : -1;
}

const char* GetFlagItemLabel(const EditFlagRecord* record, int32_t itemKind) {
  if (record == nullptr) return "";
  int32_t row = -1;
  switch (itemKind - kEditFlagFirstItemKind) {
    // Shape, design and emblem id share the rows from 300 on: shape 3 reads row 303 and logo 120
    // reads row 420.
    case EDIT_FLAG_ITEM_SHAPE: row = 300 + GetEditFlagItemValue(record, EDIT_FLAG_ITEM_SHAPE); break;
    case EDIT_FLAG_ITEM_DESIGN: row = 300 + GetEditFlagItemValue(record, EDIT_FLAG_ITEM_DESIGN); break;
    case EDIT_FLAG_ITEM_EMBLEM_KIND: row = 210 + FlagKindOf(record); break;
    case EDIT_FLAG_ITEM_EMBLEM:
      if (FlagKindOf(record) == EMBLEM_KIND_TEXT) {
        // The field is three bytes with no room promised for the zero.
        static char text[kEditShortTextBytes + 1];
        std::memcpy(text, record->text, sizeof record->text);
        text[kEditShortTextBytes] = 0;
        return text;
      }
      row = 300 + GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM);
      break;
    default: return "";
  }
  return GetEditDataText(row);
}

int32_t GetFlagItemChoices(int32_t itemKind, int32_t emblemKind) {
  return GetEditFlagItemChoices(itemKind - kEditFlagFirstItemKind, emblemKind);
}

uint8_t GetEditFlagByte(const EditFlagRecord* record, int32_t position) {
  // Position 5 is bytes[0] and position 15 is bytes[10]. A null record reads as 0, which makes
  // FlagKindOf answer a text emblem for it.
  if (record == nullptr || position < 5 || position > 15) return 0;
  return record->bytes[position - 5];
}

void SetEditFlagByte(EditFlagRecord* record, int32_t position, uint8_t value) {
  if (record == nullptr || position < 5 || position > 15) return;
  record->bytes[position - 5] = value;
}

bool InitEditFlag(EditFlagRecord* record, const char* defaultText) {
  // The in-use test protects a finished flag when its slot is opened again; OpenEditFlagCreate
  // calls this for every slot and ignores the answer.
  if (record == nullptr || IsEditFlagInUse(record)) return false;
  SetEditFlagInUse(record, true);
  (void)StoreEditFlagText(record, defaultText, "");
  // Shape and design aren't set here: they keep the bytes the slot already holds.
  SetEditFlagByte(record, kFlagByteBaseColour, kNewFlagBaseColour);
  SetEditFlagByte(record, kFlagByteEmblemColour, 0);
  SetEditFlagByte(record, kFlagByteEmblemKind, EMBLEM_KIND_SYMBOL);
  SetEditFlagByte(record, kFlagByteEmblemId, 0);
  SetEditFlagByte(record, kFlagByteColourSet, kNewFlagColourSet);
  return true;
}

bool IsEditFlagUnchanged(const EditFlagRecord* record, const EditFlagRecord* entry) {
  if (record == nullptr || entry == nullptr) return false;
  if (record->word != entry->word) return false;
  // The bound matters because the field may be full without a terminator; the comparison then
  // stops at its end.
  if (std::strncmp(record->text, entry->text, sizeof record->text) != 0) return false;
  // Ends at the colour set, position 11. Position 12, which StoreEditFlagText clears, doesn't
  // count, so typing the same text again is no change by itself.
  for (int32_t position = kFlagByteBaseColour; position <= kFlagByteColourSet; ++position) {
    if (GetEditFlagByte(record, position) != GetEditFlagByte(entry, position)) return false;
  }
  return true;
}

bool IsEditFlagEmblemIdValid(int32_t kind, int32_t id) {
  switch (kind) {
    case EMBLEM_KIND_TEXT: return id == 0;
    case EMBLEM_KIND_SYMBOL: return id >= 0 && id <= kEditFlagSymbolLast;
    case EMBLEM_KIND_LOGO: return id >= kEditFlagLogoFirst && id <= kEditFlagLogoLast;
    case EMBLEM_KIND_PICTURE: return FlagInRange(id, kEditFlagPictureCount);
    default: return false;
  }
}

bool ChangeEditFlagEmblemKind(EditFlagRecord* record, int32_t kind) {
  // Refusing the present kind keeps its id: a cursor passing over the current entry must not reset
  // the emblem.
  if (record == nullptr || !FlagInRange(kind, kEmblemKindCount) || kind == FlagKindOf(record)) return false;
  SetEditFlagByte(record, kFlagByteEmblemKind, static_cast<uint8_t>(kind));
  // The old id seldom fits the new kind, so it is replaced in the same step: symbol 45, for one,
  // is no picture, as those end at 19.
  SetEditFlagByte(record, kFlagByteEmblemId, kind == EMBLEM_KIND_LOGO ? kEditFlagLogoLast : 0);
  return true;
}

bool StoreEditFlagItemValue(EditFlagRecord* record, int32_t item, int32_t value) {
  if (record == nullptr) return false;
  int32_t position = -1;
  bool valid = false;
  switch (item) {
    case EDIT_FLAG_ITEM_SHAPE:
      position = kFlagByteShape;
      valid = FlagInRange(value, kEditFlagShapeCount);
      break;
    case EDIT_FLAG_ITEM_DESIGN:
      position = kFlagByteDesign;
      valid = FlagInRange(value, kEditFlagDesignCount);
      break;
    case EDIT_FLAG_ITEM_BASE_COLOUR:
      position = kFlagByteBaseColour;
      valid = FlagInRange(value, kEditFlagColourCount);
      break;
    case EDIT_FLAG_ITEM_EMBLEM_KIND:
      if (!FlagInRange(value, kEmblemKindCount)) return false;
      // ChangeEditFlagEmblemKind answers false for the kind already set. The second test turns
      // that into success, because the record then reads as the wanted kind.
      return ChangeEditFlagEmblemKind(record, value) || value == FlagKindOf(record);
    case EDIT_FLAG_ITEM_EMBLEM:
      position = kFlagByteEmblemId;
      // The id is judged by the kind now in the record, so a new kind has to be stored before its
      // id.
      valid = IsEditFlagEmblemIdValid(FlagKindOf(record), value);
      break;
    case EDIT_FLAG_ITEM_EMBLEM_COLOUR:
      position = kFlagByteEmblemColour;
      valid = FlagInRange(value, kEditFlagColourCount) && IsEditFlagEmblemColourEnabled(FlagKindOf(record));
      break;
    case EDIT_FLAG_ITEM_COLOUR_SET:
      position = kFlagByteColourSet;
      valid = FlagInRange(value, kEditFlagColourSetCount);
      break;
    default: return false;
  }
  if (!valid) return false;
  // The widest range above is the 256 colours, so a checked value is at most 255 and the cast to a
  // byte loses nothing.
  SetEditFlagByte(record, position, static_cast<uint8_t>(value));
  return true;
}

int32_t GetEditFlagItemValue(const EditFlagRecord* record, int32_t item) {
  int32_t position = -1;
  int32_t count = 0;
  switch (item) {
    case EDIT_FLAG_ITEM_SHAPE: position = kFlagByteShape; count = kEditFlagShapeCount; break;
    case EDIT_FLAG_ITEM_DESIGN: position = kFlagByteDesign; count = kEditFlagDesignCount; break;
    case EDIT_FLAG_ITEM_BASE_COLOUR: position = kFlagByteBaseColour; count = kEditFlagColourCount; break;
    case EDIT_FLAG_ITEM_EMBLEM_KIND: return FlagKindOf(record);
    case EDIT_FLAG_ITEM_EMBLEM_COLOUR: position = kFlagByteEmblemColour; count = kEditFlagColourCount; break;
    case EDIT_FLAG_ITEM_COLOUR_SET: position = kFlagByteColourSet; count = kEditFlagColourSetCount; break;
    case EDIT_FLAG_ITEM_EMBLEM: {
      const int32_t kind = FlagKindOf(record);
      const int32_t id = GetEditFlagByte(record, kFlagByteEmblemId);
      // An id left over from another kind is replaced on reading only; the byte stays. A symbol
      // with byte 130 reads as 0, a logo with byte 5 as 120.
      if (IsEditFlagEmblemIdValid(kind, id)) return id;
      return kind == EMBLEM_KIND_LOGO ? kEditFlagLogoFirst : 0;
    }
    default: return 0;
  }
  const int32_t value = GetEditFlagByte(record, position);
  // With 22 designs, a design byte of 30 reads as 0.
  return FlagInRange(value, count) ? value : 0;
}

bool ApplyEditFlagItemKind(EditFlagRecord* record, int32_t itemKind, int32_t value) {
  if (record == nullptr) return false;
  const int32_t item = itemKind - kEditFlagFirstItemKind;
  if (item < EDIT_FLAG_ITEM_SHAPE || item > EDIT_FLAG_ITEM_COLOUR_SET) return false;
  // StoreEditFlagItemValue also answers true for a value that was there already, so only a
  // comparison shows a change. It covers the whole record because a new emblem kind alters the id
  // as well.
  const EditFlagRecord before = *record;
  return StoreEditFlagItemValue(record, item, value) && std::memcmp(&before, record, sizeof before) != 0;
}

bool IsEditFlagEmblemColourEnabled(int32_t kind) { return kind == EMBLEM_KIND_TEXT || kind == EMBLEM_KIND_SYMBOL; }

int32_t GetEditFlagItemChoices(int32_t item, int32_t kind) {
  switch (item) {
    case EDIT_FLAG_ITEM_SHAPE: return kEditFlagShapeCount;
    case EDIT_FLAG_ITEM_DESIGN: return kEditFlagDesignCount;
    case EDIT_FLAG_ITEM_BASE_COLOUR: return kEditFlagColourCount;
    case EDIT_FLAG_ITEM_EMBLEM_KIND: return kEmblemKindCount;
    case EDIT_FLAG_ITEM_EMBLEM:
      // Both kinds count the full run of 160 ids, so a list may stand on an id of the other kind.
      // StoreEditFlagItemValue refuses it: with a symbol emblem, 130 leaves the record as it is.
      if (kind == EMBLEM_KIND_SYMBOL || kind == EMBLEM_KIND_LOGO) return kEditFlagLogoLast + 1;
      return kind == EMBLEM_KIND_PICTURE ? kEditFlagPictureCount : 0;
    case EDIT_FLAG_ITEM_EMBLEM_COLOUR: return IsEditFlagEmblemColourEnabled(kind) ? kEditFlagColourCount : 0;
    case EDIT_FLAG_ITEM_COLOUR_SET: return kEditFlagColourSetCount;
    default: return 0;
  }
}

EditFlagPaletteCell GetEditFlagPaletteCell(int32_t colour) {
  const int32_t c = FlagInRange(colour, kEditFlagColourCount) ? colour : 0;
  // Sixteen colours to a row: colour 207 is column 15 of row 12, and 12 x 16 + 15 leads back to
  // it.
  return {c % 16, c / 16};
}

// Cut to the field's whole characters first, then drop the trailing
// full-width spaces the cut leaves: a space followed by a character that
// does not fit would otherwise be stored as the whole text. Works on a
// copy, since the text may be the field itself.
size_t FitEditEmblemText(const char* text, char (&out)[kEditShortTextBytes]) {
  (void)CopyNameTextWhole(text, out, sizeof out);
  const size_t length = FlagTrimmedLength(out);
  out[length] = 0;
  return length;
}

int32_t StoreEditFlagText(EditFlagRecord* record, const char* typed, const char* defaultText) {
  if (record == nullptr) return 0;
  // The result is built aside and copied over the whole field, so no byte of the previous text
  // stays behind a shorter one.
  char text[kEditShortTextBytes] = {};
  // A typed text of spaces alone falls back to the default. If the default leaves nothing either,
  // the field ends up empty, since an empty text is not refused here.
  if (FitEditEmblemText(typed, text) == 0) (void)FitEditEmblemText(defaultText, text);
  std::memcpy(record->text, text, sizeof record->text);
  SetEditFlagByte(record, kFlagByteTextMark, 0);
  return static_cast<int32_t>(std::strlen(record->text));
}

int32_t GetEditFlagMessageOwner(int32_t item, int32_t kind) {
  switch (item) {
    case EDIT_FLAG_ITEM_EMBLEM:
      if (kind == EMBLEM_KIND_TEXT) return 361;
      return kind == EMBLEM_KIND_PICTURE ? 362 : 360;
    case EDIT_FLAG_ITEM_BASE_COLOUR: return 363;
    case EDIT_FLAG_ITEM_EMBLEM_COLOUR: return IsEditFlagEmblemColourEnabled(kind) ? 363 : -1;
    case EDIT_FLAG_ITEM_COMPLETION: return 23;
    default: return 360;
  }
}

bool OpenEditFlagCreate(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t slot, EditFlagRecord* record,
                        const char* defaultText) {
  if (flag == nullptr || owner == nullptr || record == nullptr || !FlagInRange(slot, kEditFlagSlotCount)) return false;
  *flag = EditFlagCreate{};
  flag->slot = slot;
  // The record and, below, the default text are kept as pointers, so both must outlive the
  // designer's session.
  flag->record = record;
  flag->defaultText = defaultText != nullptr ? defaultText : "";
  // Has to precede InitEditFlag: cancelling a new flag then puts the unused record back instead of
  // leaving a default flag in the slot.
  flag->entryCopy = *record;
  (void)InitEditFlag(record, flag->defaultText);
  PreviewFlag(flag, owner);
  flag->pageCopy = *record;
  flag->focus = EDIT_FLAG_FOCUS_WINDOW;
  owner->SetFlagGuide(kFlagGuide);
  owner->SetFlagMessageOwner(GetEditFlagMessageOwner(EDIT_FLAG_ITEM_SHAPE, FlagKindOf(record)));
  return true;
}

void OnEditFlagWindowEvent(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t event, int32_t item) {
  // This test drops window events while a list, a question or a save is up, so the cases below can
  // rely on the window state.
  if (flag == nullptr || owner == nullptr || flag->focus != EDIT_FLAG_FOCUS_WINDOW || flag->importing) return;
  const int32_t kind = FlagKindOf(flag->record);
  switch (event) {
    case 1:
      if (item == EDIT_FLAG_ITEM_COMPLETION) {
        CompleteFlag(flag, owner);
      } else if (item == EDIT_FLAG_ITEM_EMBLEM_COLOUR && !IsEditFlagEmblemColourEnabled(kind)) {
        return;
      } else {
        OpenFlagPick(flag, owner, item);
      }
      return;
    case 2:
      // With nothing changed there is nothing to lose, and the designer closes without asking.
      if (IsEditFlagUnchanged(flag->record, &flag->entryCopy)) {
        LeaveFlagDesigner(flag, owner);
      } else {
        flag->focus = EDIT_FLAG_FOCUS_CANCEL_ASKED;
        owner->AskFlagQuestion(kFlagCancelRow);
      }
      return;
    case 4:
      if (item == EDIT_FLAG_ITEM_EMBLEM && kind == EMBLEM_KIND_PICTURE) {
        // Set before the owner is called: an import that ends within the call clears it again,
        // whereas setting it afterwards would leave the window waiting.
        flag->importing = true;
        owner->StartFlagPictureImport(GetEditFlagItemValue(flag->record, item));
      }
      return;
    case 5: case 6: case 7: case 8: case 11: case 13: case 14: case 15: case 16:
      flag->refreshPending = true;
      // Each window move restarts the wait, so the preview is rebuilt once the cursor has rested
      // and not at every step.
      flag->refreshTimer = 0;
      if (event == 11 || event == 13 || event == 14) {
        // Event 11 stands for the completion item whatever `item` says. An answer of -1 leaves the
        // present message owner in place.
        const int32_t messageOwner = GetEditFlagMessageOwner(event == 11 ? EDIT_FLAG_ITEM_COMPLETION : item, kind);
        if (messageOwner >= 0) owner->SetFlagMessageOwner(messageOwner);
      }
      return;
    default: return;
  }
}

void OnEditFlagPickMoved(EditFlagCreate* flag, int32_t value) {
  if (flag == nullptr || (flag->focus != EDIT_FLAG_FOCUS_LIST && flag->focus != EDIT_FLAG_FOCUS_PALETTE)) return;
  // The value goes into the live record at once, and a refused one changes nothing. The timer
  // isn't restarted here, unlike for window moves, so a long run of cursor moves still gets a
  // preview now and then.
  if (StoreEditFlagItemValue(flag->record, flag->listItem, value)) flag->refreshPending = true;
}

void OnEditFlagPickEnded(EditFlagCreate* flag, IEditFlagCreateOwner* owner, bool decided) {
  if (flag == nullptr || owner == nullptr) return;
  if (flag->focus != EDIT_FLAG_FOCUS_LIST && flag->focus != EDIT_FLAG_FOCUS_PALETTE &&
      flag->focus != EDIT_FLAG_FOCUS_SET_PALETTE) {
    return;
  }
  // The record already holds the last value stored by a cursor move, so deciding writes nothing to
  // it. Cancelling restores the copy from OpenFlagPick and previews at once, without the timer.
  if (decided) {
    flag->pickCopy = *flag->record;
  } else {
    *flag->record = flag->pickCopy;
    PreviewFlag(flag, owner);
  }
  BackToFlagWindow(flag, owner);
}

void OnEditFlagKeyboardEnded(EditFlagCreate* flag, IEditFlagCreateOwner* owner, const char* typed) {
  if (flag == nullptr || owner == nullptr || flag->focus != EDIT_FLAG_FOCUS_KEYBOARD) return;
  // Nothing reaches the record while the keyboard is open, so a cancelled entry has nothing to
  // undo.
  if (typed != nullptr) {
    (void)StoreEditFlagText(flag->record, typed, flag->defaultText);
    PreviewFlag(flag, owner);
    flag->pageCopy = *flag->record;
  }
  BackToFlagWindow(flag, owner);
}

void OnEditFlagImportEnded(EditFlagCreate* flag, int32_t cursor, int32_t result) {
  if (flag == nullptr || flag->record == nullptr || flag->focus == EDIT_FLAG_FOCUS_CLOSED) return;
  flag->importing = false;
  // `cursor` is a picture number, and one such as 5 would pass as a symbol id too; the kind test
  // keeps it out of any other emblem.
  if (FlagKindOf(flag->record) == EMBLEM_KIND_PICTURE) (void)StoreEditFlagItemValue(flag->record, EDIT_FLAG_ITEM_EMBLEM, cursor);
  // Asked for even when the id stays the same, because the picture behind it may be new.
  flag->refreshPending = true;
  if (result == 0) flag->newPicture = true;
}

void OnEditFlagAnswer(EditFlagCreate* flag, IEditFlagCreateOwner* owner, int32_t answer) {
  if (flag == nullptr || owner == nullptr) return;
  if (flag->focus == EDIT_FLAG_FOCUS_CANCEL_ASKED) {
    // Any answer other than 2 counts as declining, here and for the failed save.
    if (answer == kFlagAnswerYes) {
      *flag->record = flag->entryCopy;
      PreviewFlag(flag, owner);
      LeaveFlagDesigner(flag, owner);
    } else {
      // The edits were never taken back while the question stood, so returning to the window takes
      // no more than the focus.
      flag->focus = EDIT_FLAG_FOCUS_WINDOW;
    }
  } else if (flag->focus == EDIT_FLAG_FOCUS_SAVE_FAILED) {
    if (answer == kFlagAnswerYes) {
      // Leaves without restoring a copy: the edits stay in the record in memory, and `saved` stays
      // false.
      LeaveFlagDesigner(flag, owner);
    } else {
      // Declined or closed with cancel: the window comes back with the
      // record as edited.
      BackToFlagWindow(flag, owner);
      owner->SetFlagMessageOwner(kFlagSaveFailedOwner);
    }
  }
}

void UpdateEditFlagCreate(EditFlagCreate* flag, IEditFlagCreateOwner* owner) {
  if (flag == nullptr || owner == nullptr || flag->focus == EDIT_FLAG_FOCUS_CLOSED) return;
  // A save takes up the whole update, so a pending preview waits until it is over.
  if (flag->saving) {
    if (flag->saveStartPending) {
      flag->saveStartPending = !owner->StartFlagSave();
      // Returns even when the start has just succeeded, so the first poll comes with the next
      // update.
      return;
    }
    const int32_t step = owner->StepFlagSave();
    if (step == EDIT_FLAG_SAVE_DONE) {
      // Set before leaving, so that the owner can already read it in CloseFlagDesigner.
      flag->saved = true;
      LeaveFlagDesigner(flag, owner);
    } else if (step == EDIT_FLAG_SAVE_FAILED) {
      // Ends the polling while the question is up. The record keeps its edits, so declining leads
      // back to them in the window.
      flag->saving = false;
      flag->focus = EDIT_FLAG_FOCUS_SAVE_FAILED;
      owner->AskFlagQuestion(kFlagSaveFailedRow);
    }
    return;
  }
  if (!flag->refreshPending) return;
  const int32_t step = owner->GetFlagTimeStep();
  // The timer adds up time steps, not calls: at a step of 2 it reaches 16, past the limit of 15,
  // on the eighth update.
  if (step > 0) flag->refreshTimer += step;
  // While an earlier preview is still loading, the request stays pending and the timer runs on, so
  // the refresh comes with the first update after the loading ends.
  if (flag->refreshTimer >= kEditFlagRefreshTicks && !owner->IsFlagPreviewLoading()) {
    PreviewFlag(flag, owner);
    flag->refreshPending = false;
    flag->refreshTimer = 0;
  }
}

bool StartEditFlagSave() { return StartEditDataSave(); }

int32_t StepEditFlagSave() {
  SaveRequest* request = GetSaveRequest();
  if (request == nullptr) return EDIT_FLAG_SAVE_FAILED;
  if (StepSaveRequest(request)) return EDIT_FLAG_SAVE_RUNNING;
  // Reached once the request has stopped running; any outcome other than success is reported as a
  // failure.
  return request->outcome == SAVE_OUTCOME_SUCCEEDED ? EDIT_FLAG_SAVE_DONE : EDIT_FLAG_SAVE_FAILED;
}

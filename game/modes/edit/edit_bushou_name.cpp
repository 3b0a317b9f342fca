/*
 * Lets the player name an edited officer by typing on the software keyboard or by picking a
 * character from the dictionary. The page controller hosts the standard controller, which moves
 * the input focus between the keyboard and the dictionary list and reports a name or a cancel
 * through function pointers. A dictionary choice just fills the keyboard; a name is stored once
 * the keyboard is confirmed. SetUp has to run before Open, because it registers the children and
 * callbacks that the later steps rely on.
 */
#include "game/modes/edit/edit_bushou_name.h"

// Sections: names, the dictionary information window, the standard
// controller, the name page.

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/dict_year_text.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"
#include "pf/os/codepage.h"

namespace {

// Both limits are exclusive: references 0 to 2359 and persons 0 to 2269 are looked up, and
// anything else falls back to the record's own name.
constexpr int32_t kNameRowLimit = 2360;
constexpr int32_t kNamePersonLimit = 2270;
constexpr int32_t kNameGuide = 135;
constexpr int32_t kNameHelp = 242;
constexpr int32_t kDictionaryHelp = 105;
constexpr int32_t kNameFraming = 1;
constexpr float kNameListX = 97.0f;
constexpr float kNameListY = 136.0f;
constexpr float kNameInfoX = 810.0f;
constexpr float kNameInfoY = 136.0f;
constexpr int32_t kNamePageLayer = 1;
// The dictionary entry's name and description as the plain copies cut them.
constexpr size_t kDictNameBytes = 32;
constexpr size_t kDictTextBytes = 1024;
constexpr float kInfoGlyph = 22.0f;

void SetNameHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

// The page frames the officer from the front, as the name is typed.
void SetNameFraming() { SetViewerCamera(GetModelViewerContext(), kNameFraming, 0); }

EditOfficerRecord* NamePageRecord() { return GetEditTableOfficer(GetSelectedEditOfficer()); }

}  // namespace

// ================================================================== names

int32_t CopyNameTextWhole(const char* text, char* out, size_t size) {
  // This guard also keeps size - 1 below from wrapping round when size is 0.
  if (out == nullptr || size == 0) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
  size_t n = 0;
  while (p[n] != 0) {
    // A lead byte directly before the terminator counts as one byte, so the scan cannot step over
    // the terminator and run past the text.
    const size_t width = pf::os::IsTextLeadByte(p[n]) && p[n + 1] != 0 ? 2 : 1;
    // One byte is kept for the terminator. With size 13, after 11 bytes a double-byte character
    // would make 13, which is more than 12, so the copy stops at 11 bytes.
    if (n + width > size - 1) break;
    n += width;
  }
  // The memcpy needs out and text not to overlap; StoreEditOfficerName goes through a local copy
  // for that reason.
  std::memcpy(out, p, n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

// The answer is either the argument itself or the table's text, not a copy, so it lasts no longer
// than the buffer passed in.
const char* ChooseEditOfficerName(const char* typed) {
  return typed != nullptr && typed[0] != 0 ? typed : GetEditDataText(kEditDefaultNameRow);
}

int32_t StoreEditOfficerName(EditOfficerRecord* record, const char* text) {
  if (record == nullptr) return 0;
  // Cut into a copy first: the text may be the field itself.
  char name[sizeof record->data.name] = {};
  const int32_t length = CopyNameTextWhole(text, name, sizeof name);
  // The whole field is written, not just length bytes. The local array starts zeroed, so a short
  // name leaves no tail of a longer earlier one.
  std::memcpy(record->data.name, name, sizeof name);
  return length;
}

const char* GetEditOfficerShownName(const EditOfficerRecord* record) {
  static char shown[kEditNameTextBytes];
  shown[0] = 0;
  if (record == nullptr) return shown;
  const int32_t reference = record->data.reference;
  // A negative or too large reference never reaches the table; the null row then leads to the
  // record's own name below.
  const CharacterRecord* row =
      reference >= 0 && reference < kNameRowLimit ? GetCharacterRecord(GetCharacterTable(), reference) : nullptr;
  if (row != nullptr && row->person >= 0 && row->person < kNamePersonLimit) {
    (void)CopyNameTextWhole(GetPersonName(row->person), shown, sizeof shown);
  } else {
    (void)CopyEditText(record->data.name, kEditNameBytes, shown, kEditNameBytes);
  }
  return shown;
}

int32_t GetDictYearsRow(int32_t first, int32_t second) {
  // The test for both years has to come first, since either single test would also match then. For
  // example, (0, 200) passes over this line and gives the "until" row, while (184, 0) gives the
  // "from" row.
  if (first != 0 && second != 0) return kDictYearsBothRow;
  if (second != 0) return kDictYearUntilRow;
  if (first != 0) return kDictYearFromRow;
  return kDictYearUnknownRow;
}

// ======================================= the dictionary information window

void CEditBushouDictInfoWin::DrawContents() {
  // A negative entry means nothing is chosen yet; in that case, or when the lookup gives null, the
  // window queues neither frames nor text.
  const DictEntry* entry = shownEntry >= 0 ? GetDictEntry(DICT_SECTION_CHARA, shownEntry) : nullptr;
  if (entry == nullptr) return;
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{374.0f, 422.0f});
  SetupSheetSprite142(&innerFrames[0], Point2D{x + 16.0f, y + 28.0f}, Point2D{342.0f, 48.0f});
  SetupSheetSprite142(&innerFrames[1], Point2D{x + 16.0f, y + 80.0f}, Point2D{342.0f, 326.0f});
  // Each range is half-open, so the end pointer is one past the last sprite. Room in the list is
  // tested again before the second push, because the first may have taken the last place.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
  if (!Is2DDrawListFull()) PushDrawEntry(&innerFrames[0], &innerFrames[2], kDrawLayerAll);

  char name[kDictNameBytes] = {};
  CopyDictTextPlain(entry->name, name, sizeof name);
  QueueEditPanelText(&texts[0], x + 32.0f, y + 44.0f, kInfoGlyph, 0, TEXT_ALIGN_LEFT, name);

  const int32_t first = GetDictLinkField16(entry->linkBlock, kDictCharaFirstYearField);
  const int32_t second = GetDictLinkField16(entry->linkBlock, kDictCharaSecondYearField);
  char years[64] = {};
  // Only when both years are 0 is the fixed text used; one known year is enough to go through the
  // span formatter.
  if (GetDictYearsRow(first, second) == kDictYearUnknownRow) {
    (void)CopyNameTextWhole(GetSystemText(kDictYearUnknownRow), years, sizeof years);
  } else {
    FormatDictYearSpan(years, sizeof years, first, second);
  }
  // The years are right-aligned on the same row as the left-aligned name (both y + 44), so the two
  // share the upper inner frame from its opposite ends.
  QueueEditPanelText(&texts[1], x + 318.0f, y + 44.0f, kInfoGlyph, 0, TEXT_ALIGN_RIGHT, years);
  QueueEditPanelText(&texts[2], x + 32.0f, y + 12.0f, kInfoGlyph, 0, TEXT_ALIGN_LEFT, GetSystemText(kDictYearLabelRow));

  // Static storage keeps this kilobyte off the stack; all windows of this class share the buffer,
  // and each draw rewrites it.
  static char description[kDictTextBytes];
  CopyDictTextPlain(entry->description, description, sizeof description);
  QueueEditPanelText(&texts[3], x + 32.0f, y + 87.0f, kInfoGlyph, 0, TEXT_ALIGN_LEFT, description, 308.0f, 4.0f);
}

// ================================================== the standard controller

void CEditBushouNameStandardCtrl::SetUp() {
  dictionaryOpen = 0;
  keyboard.OpenKeyboard(kEditNameKeyboardKind);
  infoWin.SetUp();
  dictionaryList.SetUp();
  // The IsChild tests let SetUp run again without registering a child twice.
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  if (!IsChild(&infoWin)) AddChild(&infoWin);
  if (!IsChild(&dictionaryList)) AddChild(&dictionaryList);
  infoWin.depth = kNamePageLayer;
  dictionaryList.depth = kNamePageLayer;
  PlaceDominyWindow(&dictionaryList, kNameListX, kNameListY);
  PlaceDominyWindow(&infoWin, kNameInfoX, kNameInfoY);
  dictionaryList.eventTarget = this;
  // A lambda without captures converts to a plain function pointer, so the controller travels as
  // the untyped target and is cast back here. The controller must therefore stay at its address
  // while the list can raise events.
  dictionaryList.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditBushouNameStandardCtrl*>(target)->OnDictionaryEvent(event);
  };
  SetWindowCallback(&keyboard.keyboard, this,
                    [](void* self) { static_cast<CEditBushouNameStandardCtrl*>(self)->OnKeyboardEnded(); });
  SetInputChild(&keyboard);
}

void CEditBushouNameStandardCtrl::TearDown() {
  RemoveChild(&keyboard);
  RemoveChild(&infoWin);
  RemoveChild(&dictionaryList);
  // The input child is dropped along with the children, so that input is not routed to a keyboard
  // or list that has left the page.
  ClearInputChild();
}

void CEditBushouNameStandardCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // The owner may close the page while the dictionary is up. Closing the keyboard does not touch
    // these two windows, so they are taken down here.
    if (dictionaryOpen != 0) {
      dictionaryList.Deactivate(kTransitionCloseAtOnce);
      infoWin.Deactivate(kTransitionCloseAtOnce);
      dictionaryOpen = 0;
    }
    keyboard.Open(0, 0, 0);
    return;
  }
  // The default name is only a starting text: the name page replaces it with the officer's own
  // name right after this call returns.
  ShowOnKeyboard(GetEditDataText(kEditDefaultNameRow));
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
  SetScreenGuide(kNameGuide, 0, -1);
  SetNameHelp(kNameHelp);
  SetNameFraming();
}

bool CEditBushouNameStandardCtrl::OnInput() {
  // With the dictionary already open the key is left unhandled, so a second press cannot rebuild
  // the list or reset its cursor.
  if (dictionaryOpen != 0) return false;
  if ((GetPressed(GetPadStateBlock(), 0) & kEditNameDictionaryKey) == 0) return false;
  OpenDictionary();
  return true;
}

void CEditBushouNameStandardCtrl::OpenDictionary() {
  // OnDictionaryEvent drops events while this flag is 0, so it is set before the list is
  // activated.
  dictionaryOpen = 1;
  keyboard.Open(0, 0, 0);
  infoWin.Activate(kTransitionFadeIn);
  dictionaryList.RebuildList();
  dictionaryList.Activate(kTransitionFadeIn);
  // The current item is read after the rebuild, so the information window starts on an entry of
  // the new list.
  infoWin.shownEntry = static_cast<int32_t>(dictionaryList.GetCurrentItem());
  SetInputChild(&dictionaryList);
  // The model stays hidden behind the dictionary's information panel.
  SetNameFraming();
  PlayUiSe(kUiSeDecide);
  SetNameHelp(kDictionaryHelp);
}

void CEditBushouNameStandardCtrl::OnDictionaryEvent(int32_t event) {
  // Decide and cancel clear the flag, so an event that arrives while the list is fading out
  // changes nothing.
  if (dictionaryOpen == 0) return;
  const int32_t item = static_cast<int32_t>(dictionaryList.GetCurrentItem());
  switch (event) {
    case 1: {
      infoWin.shownEntry = item;
      char name[kEditNameTextBytes] = {};
      // The name getter takes no argument and reads the entry selected here, so the selection must
      // come first. If it fails, name stays empty and the keyboard is cleared.
      if (SelectDictEntry(DICT_SECTION_CHARA, item) != nullptr) {
        (void)CopyNameTextWhole(GetDictEntryNamePlain(), name, sizeof name);
      }
      ShowOnKeyboard(name);
      [[fallthrough]];
    }
    case 2:
      // Decide falls through to here with the keyboard already filled; cancel arrives directly and
      // leaves the keyboard's text as it was.
      dictionaryList.Deactivate(kTransitionFadeOut);
      infoWin.Deactivate(kTransitionFadeOut);
      keyboard.Open(1, 0, 0);
      SetInputChild(&keyboard);
      dictionaryOpen = 0;
      SetNameFraming();
      SetNameHelp(kNameHelp);
      return;
    // The extra buttons and the two pad buttons only answer.
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
      return;
    default:
      // Any other event, such as a cursor move, only changes the entry that the next DrawContents
      // shows.
      infoWin.shownEntry = item;
      return;
  }
}

void CEditBushouNameStandardCtrl::OnKeyboardEnded() {
  if (keyboard.keyboard.result == kKeyboardConfirmed) {
    char typed[kEditNameTextBytes] = {};
    (void)ReadKeyboard(typed);
    // The name may point into the local array, so the callback has to copy it before returning. An
    // empty entry arrives there as the default name.
    if (onDone != nullptr) onDone(owner, ChooseEditOfficerName(typed));
  } else if (keyboard.keyboard.result == kKeyboardCancelled) {
    if (onCancel != nullptr) onCancel(owner);
  }
}

void CEditBushouNameStandardCtrl::ShowOnKeyboard(const char* text) {
  char bounded[kEditNameTextBytes] = {};
  (void)CopyNameTextWhole(text, bounded, sizeof bounded);
  // The old text is cleared before the new one is set, and the display then gets what the keyboard
  // reads back, so both show the same text even if the keyboard took less than it was given.
  ClearKeyboardText(&keyboard.keyboard);
  (void)SetKeyboardText(&keyboard.keyboard, bounded);
  char shown[kEditNameTextBytes] = {};
  (void)GetKeyboardText(&keyboard.keyboard, sizeof shown, shown);
  keyboard.display.SetText(shown);
}

int32_t CEditBushouNameStandardCtrl::ReadKeyboard(char* out) const {
  // No size is passed in, so out must have room for kEditNameTextBytes (121) bytes.
  return GetKeyboardText(&keyboard.keyboard, kEditNameTextBytes, out);
}

// ============================================================ the name page

void CEditBushouNameCtrl::SetUp() {
  if (!IsChild(&standard)) AddCtrlChild(&standard);
  standard.SetUp();
  // The two callbacks below cast owner back to this class, so it must be this page and nothing
  // else.
  standard.owner = this;
  standard.onDone = [](void* self, const char* name) { static_cast<CEditBushouNameCtrl*>(self)->OnDone(name); };
  standard.onCancel = [](void* self) { static_cast<CEditBushouNameCtrl*>(self)->OnCancel(); };
  SetInputChild(&standard);
}

void CEditBushouNameCtrl::TearDown() {
  RemoveChild(&standard);
  ClearInputChild();
}

void CEditBushouNameCtrl::Open(int32_t open, int32_t, int32_t) {
  standard.Open(open, 0, 0);
  if (open == 0) return;
  const EditOfficerRecord* record = NamePageRecord();
  char current[kEditNameBytes] = {};
  // The record's own name field is read here, not the name that GetEditOfficerShownName finds
  // through the reference. Without a record the keyboard starts empty.
  if (record != nullptr) (void)CopyEditText(record->data.name, kEditNameBytes, current, sizeof current);
  standard.ShowOnKeyboard(current);
  SetInputChild(&standard);
}

void CEditBushouNameCtrl::OnDone(const char* name) {
  (void)StoreEditOfficerName(NamePageRecord(), name);
  // The commit follows the store so that the committed copy holds the new name.
  CommitEditRecord();
  standard.Open(0, 0, 0);
  // The owner is told last, once the keyboard is closed, so it may leave the page from inside the
  // callback.
  CallWindowCallback(this);
}

void CEditBushouNameCtrl::OnCancel() {
  standard.ShowOnKeyboard(GetEditOfficerShownName(NamePageRecord()));
  // The typed name has not reached the record, because storing happens in OnDone; this drops other
  // changes made since the last commit.
  RestoreCommittedEditRecord();
  standard.Open(0, 0, 0);
  CallWindowCallback(this);
}

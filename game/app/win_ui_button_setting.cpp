/*
 * Edits one pad's live input map in two modes. OpenButtonSettings prepares the state with the list
 * locked, and Open or Update unlocks it once the window is shown. HandleInput then browses until a
 * decide press in the list calls back into EnterCaptureMode. Capture polls the keyboard before the
 * pad until a source is stored or cleared, or the player escapes. The waitRelease flag keeps the
 * press that opened the window or started capture from being read again as input. Line texts are
 * copies, so each change to the map is followed by a list Refresh.
 */
#include "game/app/win_ui_button_setting.h"

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/input_devices.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

namespace {

// Indexed by list row, giving the map entry: row 0 edits entry 2, row 2 edits entry 0. RowOfEntry
// searches it backwards, so an entry must not appear twice.
constexpr int32_t kRowEntries[kButtonListLines] = {2, 3, 0, 1, 8, 9, 6, 5, 10, 7, 11, 13,
                                                   16, 17, 14, 15, 4, 12, 18, 23, 21, 20, 22};

// Device numbers below this one are game pads, 0 to 7; IsPadDevice relies on the keyboard coming
// directly after them.
constexpr int32_t kKeyboardDevice = 8;
constexpr int32_t kBlankDevice = 9;
constexpr int32_t kNoDevice = 10;
constexpr uint32_t kResetMapBit = 0x01;

// Text rows of the 400-row table.
constexpr int32_t kKeyNameFirstRow = 3;
constexpr int32_t kKeyWordRow = 259;
constexpr int32_t kAxisWordRow = 260;
constexpr int32_t kDirectionWordRow = 261;
constexpr int32_t kNoneRow = 262;
constexpr int32_t kPadWordRow = 263;
constexpr int32_t kButtonWordRow = 264;
constexpr int32_t kNegativeHalfRow = 265;
constexpr int32_t kPositiveHalfRow = 266;
constexpr int32_t kFullAxisRow = 267;
constexpr int32_t kSeparatorRow = 268;
// First of four consecutive rows, one per direction: direction 2 reads row 271.
constexpr int32_t kDirectionFirstRow = 269;
constexpr int32_t kDeviceFirstRow = 5;
constexpr int32_t kConflictRow = 322;
constexpr int32_t kConflictPad2Row = 323;
constexpr int32_t kConflictPad1Row = 324;

// Appends bounded texts; the buffer stays ended.
class BindingTextBuilder {
 public:
  BindingTextBuilder(char* out, uint32_t size) : out_(out), size_(size) {
    if (out_ != nullptr && size_ > 0) out_[0] = '\0';
  }
  // Stops one character short of the size to leave room for the terminator: with size 4, "abcd" is
  // stored as "abc". Further calls then add nothing, so callers can chain them without checking
  // for space.
  void Add(const char* text) {
    if (out_ == nullptr || size_ == 0 || text == nullptr) return;
    for (; *text != '\0' && length_ + 1 < size_; ++text) out_[length_++] = *text;
    out_[length_] = '\0';
  }
  void AddRow(int32_t row) { Add(GetSettingsText(row)); }
  // 1-based numbers up to 99; anything else reads "?".
  void AddOrdinal(int32_t zeroBased) {
    // The limit is on the zero-based value: 98 prints "99", while 99 and -1 print "?".
    if (zeroBased < 0 || zeroBased > 98) {
      Add("?");
      return;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", zeroBased + 1);
    Add(digits);
  }
  uint32_t Length() const { return length_; }

 private:
  char* out_;
  uint32_t size_;
  uint32_t length_ = 0;
};

// The row's text with its first "%s" replaced by `value`; the table's text
// is data, so it is never used as a format.
void SubstituteText(const char* pattern, const char* value, char* out, uint32_t size) {
  // The pattern goes through one character at a time, so "A %s, %s" with "X" gives "A X, %s":
  // later markers stay as plain text, and a "%s" inside the value is not expanded. A null pattern
  // leaves an empty string.
  BindingTextBuilder text(out, size);
  char one[2] = {};
  bool done = false;
  for (const char* p = pattern; p != nullptr && *p != '\0'; ++p) {
    if (!done && p[0] == '%' && p[1] == 's') {
      text.Add(value);
      done = true;
      ++p;
      continue;
    }
    one[0] = *p;
    text.Add(one);
  }
}

bool IsPadDevice(int32_t device) { return device >= 0 && device < kKeyboardDevice; }

// Resets the whole source first, so no axis or direction flag of the old binding survives, then
// marks it with the device that FormatBindingSource shows as the "none" row.
void EmptyBindingSource(InputSource* source) {
  *source = InputSource{};
  source->device = kNoDevice;
  source->number = -1;
}

// Null for a pad other than 0 or 1; callers must test the result before touching entries.
InputMap* ButtonPadMap(int32_t pad) { return pad == 0 || pad == 1 ? GetInputMap(pad) : nullptr; }

// A count outside 0 to the capacity is replaced by the capacity, so a scan using it never runs
// past the entry array.
int32_t ButtonMapEntryCount(const InputMap* map) {
  return map->count < 0 || map->count > kInputMapCapacity ? kInputMapCapacity : map->count;
}

// The list row of map entry `entry`, -1 for the entry without a row.
int32_t RowOfEntry(int32_t entry) {
  // Entry 0 is found at row 2; entry 19 matches no row and gives -1.
  for (int32_t r = 0; r < kButtonListLines; ++r) {
    if (kRowEntries[r] == entry) return r;
  }
  return -1;
}

// The first entry other than `self` whose source (A or B) matches.
template <typename Match>
int32_t FindOtherEntry(const InputMap* map, int32_t self, Match match) {
  // A `self` of -1 excludes nothing, which is how BindKey searches the other pad's map. The scan
  // covers entries without a list row too, so the result may have no row.
  for (int32_t e = 0; e < ButtonMapEntryCount(map); ++e) {
    if (e != self && match(map->entries[e])) return e;
  }
  return -1;
}

// Keys are looked for in source A alone, the source BindKey writes; game-pad controls go to source
// B.
bool BindsKey(const InputBinding& binding, int32_t code) {
  return binding.a.device == kKeyboardDevice && binding.a.number == code;
}

}  // namespace

int32_t ButtonRowEntry(int32_t row) { return row >= 0 && row < kButtonListLines ? kRowEntries[row] : -1; }

// CaptureBinding tests this before IsIgnoredBindingKey; either way capture stays on the same row
// and waits for another key.
bool IsRefusedBindingKey(int32_t code) {
  return code == 58 || code == 69 || code == 70 || code == 112 || code == 148 || code == 197;
}

// The upper limit is inclusive: 218 can go on to BindKey, 219 is dropped without a sound.
bool IsIgnoredBindingKey(int32_t code) {
  return code < 0 || code > kLastBindableKey || code == 115 || code == 121 || code == 123 || code == 183;
}

// The device selects the form of the text. For a game pad the axis flag is tested before the
// direction flag, and with neither set the number is a button. The returned length is what fitted
// into `out`, not what the full text would need.
uint32_t FormatBindingSource(const InputSource& source, char* out, uint32_t size) {
  BindingTextBuilder text(out, size);
  const int32_t device = source.device;
  if (device == kKeyboardDevice) {
    // Key code 1 reads row 4. When that row is empty, or the code is negative, the key word, the
    // separator and the raw number are shown instead.
    const int32_t row = source.number + kKeyNameFirstRow;
    const char* name = source.number >= 0 ? GetSettingsText(row) : "";
    if (name[0] != '\0') {
      text.Add(name);
    } else {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", source.number);
      text.AddRow(kKeyWordRow);
      text.AddRow(kSeparatorRow);
      text.Add(digits);
    }
  } else if (device == kNoDevice) {
    text.AddRow(kNoneRow);
  } else if (device == kBlankDevice) {
    // A blank column.
  } else {
    text.AddRow(device >= 0 ? device + kDeviceFirstRow : -1);
    text.AddRow(kPadWordRow);
    // Devices and buttons count from 0 but are shown from 1: device 0, button 2 gives "1" after
    // the pad word and "3" after the button word.
    text.AddOrdinal(device);
    text.AddRow(kSeparatorRow);
    if (source.axis != 0) {
      text.AddRow(kAxisWordRow);
      text.Add(" ");
      if (source.axisMode == 0) {
        text.AddRow(kPositiveHalfRow);
      } else if (source.axisMode == 1) {
        text.AddRow(kNegativeHalfRow);
      } else if (source.axisMode == 2) {
        text.AddRow(kSeparatorRow);
        text.AddRow(kFullAxisRow);
      }
    } else if (source.pov != 0) {
      text.AddRow(kDirectionWordRow);
      text.AddRow(source.number >= 0 && source.number < 4 ? kDirectionFirstRow + source.number : -1);
    } else {
      text.AddRow(kButtonWordRow);
      text.AddOrdinal(source.number);
    }
  }
  return text.Length();
}

// ----------------------------------------------------------------- the list ---

void CWINUIBtnSetListCtrl::Rebuild(int32_t listPad, CWINUIButtonSetting* listOwner) {
  // Pad and owner must be set before Refresh, which reads the map of `pad`. Highlights are cleared
  // here because Refresh rewrites only the texts.
  pad = listPad;
  owner = listOwner;
  cursor = 0;
  for (CWINUIBtnSetListLineCtrl& line : lines) line.highlighted = 0;
  Refresh();
}

void CWINUIBtnSetListCtrl::Refresh() {
  const InputMap* map = ButtonPadMap(pad);
  for (int32_t r = 0; r < kButtonListLines; ++r) {
    CWINUIBtnSetListLineCtrl& line = lines[r];
    // Constructing the builder already empties the name, so without nameRows no old text stays.
    BindingTextBuilder name(line.name, sizeof line.name);
    if (nameRows != nullptr) name.AddRow(nameRows[r]);
    // Without a map the source texts are blanked rather than left showing another pad's bindings.
    if (map == nullptr) {
      line.sourceA[0] = '\0';
      line.sourceB[0] = '\0';
      continue;
    }
    const InputBinding& binding = map->entries[kRowEntries[r]];
    FormatBindingSource(binding.a, line.sourceA, sizeof line.sourceA);
    FormatBindingSource(binding.b, line.sourceB, sizeof line.sourceB);
  }
}

int32_t CWINUIBtnSetListCtrl::HandleInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return 0;
  const uint32_t pressed = GetPressed(pads, pad);
  const uint32_t repeat = GetRepeat(pads, pad);
  const uint32_t decide = GetButtonMaskA(pads);
  // Decide is handled before movement and returns, so the cursor cannot move in the step that
  // starts capture; EnterCaptureMode takes its row from that cursor.
  if (decide != 0 && (pressed & decide) != 0) {
    if (owner != nullptr) owner->EnterCaptureMode();
    return 0;
  }
  StepSettingRows(&cursor, kButtonListLines, pressed, repeat);
  return 0;
}

// --------------------------------------------------------------- the window ---

void InitButtonSettingWindow(CWINUIButtonSetting* window, int32_t pad) {
  if (window == nullptr || pad < 0 || pad > 1) return;
  window->pad = pad;
  window->mode = kButtonSettingBrowse;
  window->captureRow = kButtonSettingRestRow;
  window->waitRelease = 0;
  window->listLocked = 0;
}

void CWINUIButtonSetting::OpenButtonSettings(int32_t forPad) {
  if (forPad < 0 || forPad > 1) return;
  InitButtonSettingWindow(this, forPad);
  // Must follow InitButtonSettingWindow, which clears both the lock and the wait. Call this
  // function before an instant Open: locking a window that is already shown would leave the list
  // locked, since Update unlocks only on the step from opening to shown.
  listLocked = 1;
  waitRelease = 1;
  conflictShown = 0;
  list.Rebuild(forPad, this);
  SetKeyboardPad(forPad, true);
}

void CWINUIButtonSetting::Open(int32_t show, int32_t instant, int32_t notify) {
  CWINUISettingWindow::Open(show, instant, notify);
  // An instant open never passes the opening that unlocks the list.
  if (windowState == kUiShown) listLocked = 0;
}

void CWINUIButtonSetting::Update() {
  // Taken before the step overwrites windowState; comparing the two catches the one update in
  // which opening ends.
  const int32_t before = windowState;
  StepUiOpenClose(&windowState, &timer, GetStepTicks());
  if (before == kUiOpening && windowState == kUiShown) listLocked = 0;
  cycle = StepPhase(cycle, 60);
}

void CWINUIButtonSetting::OnMessageState(int32_t show, int32_t immediate) {
  if (show == 0) {
    ReleaseCurFrameMessage(immediate != 0);
    return;
  }
  const int32_t owner = mode == kButtonSettingCapture ? kButtonSettingCaptureMessage : kButtonSettingBrowseMessage;
  ClaimSettingMessage(owner, immediate != 0);
  SetScreenGuide(kButtonSettingGuide, 0, pad);
}

int32_t CWINUIButtonSetting::HandleInput() {
  return mode == kButtonSettingCapture ? CaptureBinding() : BrowseButtonSettings();
}

bool CWINUIButtonSetting::WaitForRelease() {
  if (waitRelease == 0) return true;
  // The axis and direction values are required by the call but not used; only whether an axis is
  // active matters here.
  int32_t axis = 0;
  int32_t direction = 0;
  // A direction result below 4 means one is held. Any held key, button, axis or direction keeps
  // the flag set, so the caller tries again on its next step.
  if (IsAnyKeyPressed() || FindPressedButton(pad) >= 0 || FindActiveAxis(pad, &axis, &direction) ||
      FirstPadDirection(pad) < 4) {
    return false;
  }
  waitRelease = 0;
  return true;
}

int32_t CWINUIButtonSetting::BrowseButtonSettings() {
  if (IsInTransition() || listLocked != 0) return 0;
  SetFocusWindow(true);
  if (!WaitForRelease()) return 0;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return 0;
  const uint32_t pressed = GetPressed(pads, pad);
  const uint32_t cancel = GetButtonMaskB(pads);
  // Cancel is tested before the reset and clear commands, so a step with both leaves the map as it
  // is. The 1 tells the caller that the player is done.
  if (cancel != 0 && (pressed & cancel) != 0) {
    PlayUiSe(kUiSeCancel);
    return 1;
  }
  InputMap* map = ButtonPadMap(pad);
  if ((pressed & kResetMapBit) != 0) {
    PlayUiSe(kUiSeDecide);
    ResetInputMap(pad);
    list.Refresh();
    return 0;
  }
  const bool clearPad = IsKeyPressed(kKeyF12);
  if ((clearPad || IsKeyPressed(kKeyTab)) && map != nullptr) {
    PlayUiSe(kUiSeDecide);
    // F12 empties every pad entry's source B and Tab its source A; if both are pressed, F12 wins.
    // The loop covers entry 19 as well, although no row shows it.
    for (int32_t e = 0; e < kPadMapEntries; ++e) EmptyBindingSource(clearPad ? &map->entries[e].b : &map->entries[e].a);
    list.Refresh();
    return 0;
  }
  list.HandleInput();
  return 0;
}

void CWINUIButtonSetting::EnterCaptureMode() {
  PlayUiSe(kUiSeDecide);
  // The row is copied from the cursor, and LeaveCaptureMode uses the copy to remove the highlight
  // from the same line.
  captureRow = list.cursor;
  if (captureRow >= 0 && captureRow < kButtonListLines) list.lines[captureRow].highlighted = 1;
  mode = kButtonSettingCapture;
  // The decide press is still held at this point; without the wait, CaptureBinding could take it
  // as the new binding.
  waitRelease = 1;
  SetPadMode(-1, true);
}

// Shared exit for a stored binding, a cleared source and a cancel. Refresh runs in each case, so a
// changed source shows at once.
void CWINUIButtonSetting::LeaveCaptureMode(int32_t sound) {
  if (sound >= 0) PlayUiSe(sound);
  if (captureRow >= 0 && captureRow < kButtonListLines) list.lines[captureRow].highlighted = 0;
  captureRow = kButtonSettingRestRow;
  mode = kButtonSettingBrowse;
  list.Refresh();
  SetPadMode(-1, false);
  SetKeyboardPad(pad, true);
}

// Leaves mode and captureRow alone, so the player is still capturing for the same row after the
// message. A row of -1 gives an empty name in the text.
void CWINUIButtonSetting::ShowBindingConflict(int32_t row, bool otherPlayer) {
  char text[512];
  if (otherPlayer) {
    BindingTextBuilder(text, sizeof text).AddRow(pad == 0 ? kConflictPad1Row : kConflictPad2Row);
  } else {
    const char* name = row >= 0 && row < kButtonListLines ? list.lines[row].name : "";
    SubstituteText(GetSettingsText(kConflictRow), name, text, sizeof text);
  }
  PlayUiSe(kUiSeRefused);
  // If the message does not open, conflictShown and the pad mode stay unchanged and capture simply
  // goes on.
  if (!OpenSystemMessageOnce(text, GetSystemMessageAnswer(), 0)) return;
  // Tells CaptureBinding to restore the capture pad mode and wait for release after the message
  // closes, undoing the two mode calls below.
  conflictShown = 1;
  SetPadMode(-1, false);
  SetKeyboardPad(pad, true);
}

void CWINUIButtonSetting::BindKey(InputMap* map, int32_t entry, int32_t code) {
  const auto hasKey = [code](const InputBinding& binding) { return BindsKey(binding, code); };
  const int32_t other = FindOtherEntry(map, entry, hasKey);
  if (other >= 0) {
    ShowBindingConflict(RowOfEntry(other), false);
    return;
  }
  // 1 - pad picks the other player's map. Its search excludes no entry, because a key may serve
  // only one of the two players.
  const InputMap* otherMap = ButtonPadMap(1 - pad);
  if (otherMap != nullptr && FindOtherEntry(otherMap, -1, hasKey) >= 0) {
    ShowBindingConflict(-1, true);
    return;
  }
  // Only source A is replaced; a game-pad control in source B of the same entry is kept.
  InputSource& a = map->entries[entry].a;
  a = InputSource{};
  a.device = kKeyboardDevice;
  a.number = code;
  LeaveCaptureMode(kUiSeDecide);
}

// Looks for a direction, then an axis, then a button, and takes the first one active. True means a
// control was found, even when a conflict kept it from being stored.
bool CWINUIButtonSetting::BindPadControl(InputMap* map, int32_t entry) {
  InputSource control{};
  control.device = pad;
  const int32_t direction = FirstPadDirection(pad);
  int32_t axis = 0;
  int32_t half = 0;
  int32_t button = -1;
  if (direction >= 0 && direction < 4) {
    control.pov = 1;
    control.number = direction;
  } else if (FindActiveAxis(pad, &axis, &half)) {
    control.axis = 1;
    control.axisMode = half;
    control.number = axis;
  } else if ((button = FindPressedButton(pad)) >= 0) {
    control.number = button;
  } else {
    return false;
  }
  // Two sources clash only if they are of the same kind with the same number: button 1 and
  // direction 1 can coexist. For axes the mode must match too, so the two halves of axis 0 may
  // serve different entries. The entry being edited is skipped, so its own control can be chosen
  // again.
  const int32_t other = FindOtherEntry(map, entry, [&control](const InputBinding& binding) {
    const InputSource& b = binding.b;
    if (!IsPadDevice(b.device) || b.number != control.number) return false;
    if (control.pov != 0) return b.pov != 0;
    if (control.axis != 0) return b.axis != 0 && b.axisMode == control.axisMode;
    return b.pov == 0 && b.axis == 0;
  });
  if (other >= 0) {
    ShowBindingConflict(RowOfEntry(other), false);
    return true;
  }
  map->entries[entry].b = control;
  LeaveCaptureMode(kUiSeDecide);
  return true;
}

int32_t CWINUIButtonSetting::CaptureBinding() {
  if (IsInTransition()) return 0;
  // While the message is open nothing is read, so the input that answers it does not reach the
  // binding code.
  if (GetSystemMessageAnswer()->open != 0) return 0;
  if (conflictShown != 0) {
    // The key that answered the message must not become a binding.
    conflictShown = 0;
    waitRelease = 1;
    SetPadMode(-1, true);
  }
  if (!WaitForRelease()) return 0;
  InputMap* map = ButtonPadMap(pad);
  const int32_t entry = ButtonRowEntry(captureRow);
  if (map == nullptr || entry < 0) {
    LeaveCaptureMode(-1);
    return 0;
  }
  const int32_t code = FirstPressedKey();
  // A result of 256 or more means no key is pressed, and only then is the pad polled. Escape, Tab
  // and F12 are handled as commands first and so can never be bound.
  if (code < 256) {
    if (code == kKeyEscape) {
      LeaveCaptureMode(kUiSeCancel);
    } else if (code == kKeyTab) {
      EmptyBindingSource(&map->entries[entry].a);
      LeaveCaptureMode(kUiSeDecide);
    } else if (code == kKeyF12) {
      EmptyBindingSource(&map->entries[entry].b);
      LeaveCaptureMode(kUiSeDecide);
    } else if (IsRefusedBindingKey(code)) {
      PlayUiSe(kUiSeRefused);
    } else if (!IsIgnoredBindingKey(code)) {
      BindKey(map, entry, code);
    }
    return 0;
  }
  BindPadControl(map, entry);
  return 0;
}

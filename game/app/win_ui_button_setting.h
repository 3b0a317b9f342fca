#pragma once
// CWINUIButtonSetting: the platform's button-assignment window for one
// logical pad, which the controller settings open from their button row.
// It follows the settings-window contract: Open (show, instant, notify),
// HandleInput returning 1 once the player leaves it.
//
// The window lists the 23 bindable controls of the pad (CWINUIBtnSetListCtrl
// of CWINUIBtnSetListLineCtrl lines) and edits the live input map of the
// pad directly: browse mode moves over the list and clears or resets the
// map, capture mode takes the next key or game-pad control as the binding
// of the chosen row. Writing the maps to their files belongs to the system
// data save.
//
// Sections: constants, the list, the window, texts.

#include <cstdint>

#include "game/app/input_maps.h"
#include "game/app/win_ui_setting_window.h"
#include "game/ui/window.h"

// --------------------------------------------------------------- constants ---

inline constexpr int32_t kButtonSettingBrowse = 0;
inline constexpr int32_t kButtonSettingCapture = 1;
// The capture row outside capture mode.
inline constexpr int32_t kButtonSettingRestRow = 8;
inline constexpr int32_t kButtonListLines = 23;
// Message owners and the screen guide of the window.
inline constexpr int32_t kButtonSettingBrowseMessage = 42;
inline constexpr int32_t kButtonSettingCaptureMessage = 43;
inline constexpr int32_t kButtonSettingGuide = 211;

// Key codes the window treats specially.
inline constexpr int32_t kKeyEscape = 1;
inline constexpr int32_t kKeyTab = 15;
inline constexpr int32_t kKeyF12 = 88;
// The highest key code that can be bound.
inline constexpr int32_t kLastBindableKey = 218;

// The input-map entry each list row edits (entry 19 has no row); -1 for a
// row outside the list.
int32_t ButtonRowEntry(int32_t row);
// Lock keys (Caps, Num, Scroll, Kana, Kanji, Pause): refused with the error
// sound.
bool IsRefusedBindingKey(int32_t code);
// Codes that neither bind nor refuse (and every code above 218).
bool IsIgnoredBindingKey(int32_t code);

// ----------------------------------------------------------------- the list ---

class CWINUIButtonSetting;

// One row: its name and the texts of its two binding sources.
class CWINUIBtnSetListLineCtrl {
 public:
  char name[128] = {};
  char sourceA[128] = {};
  char sourceB[128] = {};
  uint8_t highlighted = 0;
};

class CWINUIBtnSetListCtrl : public CUIWindow {
 public:
  // The list over pad `pad`'s live map, with `owner` called back on
  // decide; the cursor back to the first line, no highlight.
  void Rebuild(int32_t pad, CWINUIButtonSetting* owner);
  // The lines' texts again from the live map.
  void Refresh();
  // Up and down (repeat bits) move the cursor over the 23 lines, wrapping
  // only on a fresh press (sound 1 on a move); decide on a line enters
  // capture mode in the owner. Returns 0.
  int32_t HandleInput() override;

  CWINUIBtnSetListLineCtrl lines[kButtonListLines];
  int32_t cursor = 0;
  int32_t pad = 0;
  CWINUIButtonSetting* owner = nullptr;
  // Rows of the 400-row text table naming the lines, one per line, given by
  // the screen that hosts the window; without it the names are empty.
  const int32_t* nameRows = nullptr;
};

// --------------------------------------------------------------- the window ---

class CWINUIButtonSetting : public CWINUISettingWindow {
 public:
  CWINUIButtonSetting() = default;

  // Browse mode: BrowseButtonSettings; capture mode: CaptureBinding. 1 once
  // the window has finished.
  int32_t HandleInput() override;
  // Slot 9, which also unlocks the list when the window is shown at once.
  void Open(int32_t show, int32_t instant, int32_t notify) override;
  // Opening ends after 12 ticks (the list unlocks), closing after 8.
  void Update() override;
  // Message owner 42 browsing, 43 capturing, and the window's screen guide;
  // off releases the frame's message.
  void OnMessageState(int32_t show, int32_t immediate) override;

  // Prepares the window for pad 0 or 1 (nothing for another): browse mode,
  // rest row, list locked, wait-for-release, the list rebuilt, and the pad
  // in keyboard mode (the other in game-pad mode).
  void OpenButtonSettings(int32_t pad);
  int32_t BrowseButtonSettings();
  void EnterCaptureMode();
  int32_t CaptureBinding();
  // Plays `sound` when it is a sound number (negative: none) and gives the
  // keyboard back to the configured pad.
  void LeaveCaptureMode(int32_t sound);
  // The binding belongs to list row `row`, or with `otherPlayer` to the
  // other pad's map: the refusal message and the error sound.
  void ShowBindingConflict(int32_t row, bool otherPlayer);

  int32_t mode = kButtonSettingBrowse;
  int32_t captureRow = kButtonSettingRestRow;
  uint8_t waitRelease = 0;
  uint8_t listLocked = 0;
  // Set while the refusal message is up; the pads are taken back into
  // game-pad mode once it closes.
  uint8_t conflictShown = 0;
  CWINUIBtnSetListCtrl list;

 private:
  // Waits until the pad and the keyboard are quiet; true once they are.
  bool WaitForRelease();
  // Source A of `entry` := key `code`, unless another entry or the other
  // pad's map has it.
  void BindKey(InputMap* map, int32_t entry, int32_t code);
  // Source B from the pad's direction, axis or button; false when none is
  // active.
  bool BindPadControl(InputMap* map, int32_t entry);
};

// Prepares `window` for pad 0 or 1: browse mode, rest row, no waits.
// Nothing for null or another pad.
void InitButtonSettingWindow(CWINUIButtonSetting* window, int32_t pad);

// -------------------------------------------------------------------- texts ---

// The text of a binding source into `out` (cut to `size`, always ended):
// a key by its name or number, "none", or a game-pad control. Returns the
// length written.
uint32_t FormatBindingSource(const InputSource& source, char* out, uint32_t size);

#pragma once
// The officer editor's name page: the name typed on the software keyboard
// or taken from the character dictionary (the 815 historical characters
// by category and initial, with an information window), and the standard
// controller behind it that the officer file screens name officers with.
//
// Sections: names, the dictionary information window, the standard
// controller, the name page.
//
// The name is outside input: whatever the keyboard, the dictionary or the
// default text gives is cut to whole characters within the record's
// 13-byte name field (12 bytes and the terminator), and it is never part
// of a file name.
//
// Threads: the thread that steps the edit screens.

#include <cstddef>
#include <cstdint>

#include "game/modes/dictionary/dict_chara_list.h"
#include "game/ui/dominy_window.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct EditOfficerRecord;

// ================================================================== names

// Text buffers that pass through the page.
inline constexpr int32_t kEditNameTextBytes = 121;
// The edit-data row of the default name.
inline constexpr int32_t kEditDefaultNameRow = 203;
// The keyboard's input kind for names.
inline constexpr int32_t kEditNameKeyboardKind = 0;
// The pad bit of the dictionary key.
inline constexpr uint32_t kEditNameDictionaryKey = 0x800000;

// `text` into `out` (`size` bytes, terminated), cut to whole characters:
// a double-byte character that does not fit whole is left out, and so is
// everything after it. A null text gives the empty text. Answers the
// bytes written without the terminator; nothing for a null out or size 0.
int32_t CopyNameTextWhole(const char* text, char* out, size_t size);
// The name the page stores for `typed`: the typed text, or the default
// name (edit text 203) when it is empty (or null).
const char* ChooseEditOfficerName(const char* typed);
// Clears the record's 13-byte name field and stores `text` cut as
// CopyNameTextWhole cuts it; answers the bytes stored (0 for a null
// record).
int32_t StoreEditOfficerName(EditOfficerRecord* record, const char* text);
// The name the officer shows: the person name of the master row that the
// record's reference (half-word 16) names when that is below 2360 and the
// row's person below 2270; otherwise the record's own name (cut at its
// field). The empty text without a record. The answer lives in a buffer
// that the next call overwrites.
const char* GetEditOfficerShownName(const EditOfficerRecord* record);

// The system text row of a dictionary entry's two years (16-bit numbers,
// 0 for unknown): 320 both, 322 only the second, 323 only the first, 321
// neither.
int32_t GetDictYearsRow(int32_t first, int32_t second);

// ======================================= the dictionary information window

class CEditBushouDictInfoWin : public CDominyWindowBase {
 public:
  // Slot 19: the shown entry's name, years, label and description.
  void DrawContents() override;

  int32_t shownEntry = -1;
  CPrimStretch9 frame;
  CPrimStretch9 innerFrames[2];
  CPrimFont texts[4];
};

// ================================================== the standard controller

// The keyboard focused; the dictionary key opens the dictionary list over
// it, whose decide fills the keyboard's text (the name is stored only when
// the keyboard is confirmed). The keyboard's confirm comes to the owner's
// done callback with the name to store (never empty), its cancel to the
// owner's cancel callback.
class CEditBushouNameStandardCtrl : public CCtrlWindow {
 public:
  using DoneCallback = void (*)(void* owner, const char* name);
  using CancelCallback = void (*)(void* owner);

  // Slot 14: the dictionary closed, the keyboard of names, the information
  // window and the list set up, placed ((810, 136) and (97, 136)) and
  // registered; the keyboard has the focus.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero shows the default name on the keyboard, opens
  // it, with guide 135 and help 242 and the viewer's camera at framing 1;
  // zero closes the keyboard.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 16: the dictionary key (while the dictionary is closed) opens it;
  // true when it did.
  bool OnInput() override;

  // The dictionary: opened over the keyboard, and its list's events
  // (1 decide: the entry's name onto the keyboard, then as 2; 2 cancel:
  // back to the keyboard; others: the entry under the cursor noted).
  void OpenDictionary();
  void OnDictionaryEvent(int32_t event);
  // The keyboard ended (its result: confirmed or cancelled).
  void OnKeyboardEnded();
  // The text on the keyboard and its display (cut to the keyboard's
  // cells).
  void ShowOnKeyboard(const char* text);
  // The keyboard's text, at most kEditNameTextBytes with its terminator.
  int32_t ReadKeyboard(char* out) const;

  uint8_t dictionaryOpen = 0;
  CEditBushouDictInfoWin infoWin;
  CDictCharaListWindow dictionaryList;
  CKeyboardCtrl keyboard;
  void* owner = nullptr;
  DoneCallback onDone = nullptr;
  CancelCallback onCancel = nullptr;
};

// ============================================================ the name page

// The officer editor's page: done stores the name into the edited record
// and commits it, cancel shows the officer's name again and restores the
// committed copy; both close the keyboard and end the page through the
// owner callback.
class CEditBushouNameCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 9: the standard controller opened; a true `open` also shows the
  // edited officer's current name on the keyboard.
  void Open(int32_t open, int32_t, int32_t) override;

  void OnDone(const char* name);
  void OnCancel();

  CEditBushouNameStandardCtrl standard;
};

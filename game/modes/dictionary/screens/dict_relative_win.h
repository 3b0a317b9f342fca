#pragma once
// CDictRelativeWin: the related entries of a dictionary entry, opened over
// the entry's window by its related button: the linked entries' names in
// a tabbed list on the left (all, characters, wars, words) and the full
// panel of the linked entry under the cursor on the right. Cancelling
// calls the opener's back callback and closes the window. One window
// serves every entry window of a screen: the screen makes it while
// loading and the menu links it (CDictMenuWin::SetRelatedWindow).
//
// The list's records are the links themselves, inside the shown link
// block; the block lives in the dictionary data as long as the screen.
//
// Sections: the list, the detail, the window, filling and showing.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dictionary/dict_list_ctrl.h"
#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/modes/dictionary/screens/dict_entry_panel.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

struct DictLink;

inline constexpr uint32_t kDictRelativeElements = 20;
inline constexpr uint32_t kDictRelativeLines = 11;
inline constexpr int32_t kDictRelativeNameGlyphs = 15;
inline constexpr int32_t kDictRelativeHeadingGlyphs = 10;
inline constexpr int32_t kDictRelativeHeadingRow = 817;
inline constexpr int32_t kDictRelativeMessage = 17;
inline constexpr int32_t kDictRelativeDetailMessage = 1;
// Tab values: all, then one per link kind.
inline constexpr int32_t kDictRelativeTabAll = 0;

// ---------------------------------------------------------------- the list ---

// One linked entry's name, centred, lit on the cursor line; a link of an
// unknown kind draws nothing.
class CDictRelativeListLine : public CDictListLineCtrl {
 public:
  CDictRelativeListLine() {
    width = 262.0f;
    height = 52.0f;
  }
  void SetData(void* record) override;
  void Layout() override;
  void Draw() override;

  // Not `link`: that is the list's notification pair every line carries.
  const DictLink* record = nullptr;
  CPrimSprt nameCells[kDictRelativeNameGlyphs];
};

class CDictRelativeList : public CDictListCtrl {
 public:
  // Slot 5: the tab row moved; value 0 refills the list from the stored
  // block, 1..3 keep only the links of that kind.
  void OnSecondTabChanged(int32_t value) override { OnRelativeTabChanged(value); }
  void OnRelativeTabChanged(int32_t value);

  CDictRelativeTab tab;
  CDictRelativeListLine lines[kDictRelativeLines];
  CPrimStretch9 heading;
  CPrimSprt headingCells[kDictRelativeHeadingGlyphs];
  const uint8_t* block = nullptr;
  // Bit 0 always; bit k when the block holds a link of kind k (1..3).
  uint32_t tabMask = 1;
};

// ---------------------------------------------------------------- the detail ---

// The panel of the shown link: only the one of its kind is visible.
class CDictRelativeDetail : public CDictBaseWindow {
 public:
  bool Input() override;
  // Slot 16: a character panel until its portrait is in, a war panel until
  // its picture is in; the maps step.
  void Prepare() override;
  // Slot 17: the visible panel.
  void QueueContents() override;
  // Slot 18: as the base; opening sets message owner 1.
  void OpenClose(bool open, bool immediate) override;

  DictCharaPanel charaPanel;
  uint8_t charaHidden = 1;
  uint8_t charaBuilt = 0;
  DictWarPanel warPanel;
  uint8_t warHidden = 1;
  DictEntryPanel wordPanel;
  uint8_t wordHidden = 1;
  uint16_t kind = 0;
  uint16_t value = 0;
};

// ---------------------------------------------------------------- the window ---

class CDictRelativeWin : public CDictBaseWindow {
 public:
  // Slot 6: the list keys (a moved cursor or tab shows the new link), then
  // cancel: sound 5, the opener's back callback, the window closed at
  // once.
  bool Input() override;
  // Slot 13: the detail linked, the list set up, the dim laid out.
  void OnOpen() override;
  // Slot 14: the list lets go of its elements; the detail made idle.
  void OnClose() override;
  // Slot 15: the list stepped.
  void AfterUpdate() override;
  // Slot 17: the dim, the list, the heading.
  void QueueContents() override;
  // Slot 18: opens only with links to show, saving the message owner and
  // the focus (owner 17, the focus here) and showing the link under the
  // cursor; closing gives both back. The detail follows either way.
  void OpenClose(bool open, bool immediate) override;

  CDictRelativeDetail detail;
  CDictRelativeList list;
  CPrimSprt dim;
  int32_t linkCount = 0;
  int32_t savedMessage = -1;
  CUIWindow* savedFocus = nullptr;
  uint8_t opened = 0;
};

// ------------------------------------------------------- filling and showing ---

// The window's link count (CountDictLinks) and its list filled from
// `block`.
void FillDictRelativeWin(CDictRelativeWin* window, const uint8_t* block);
// Empties the list, puts the tab back to all and fills it with every link
// before the end link, marking the kinds 1..3 it finds in the tab mask.
void FillDictRelativeList(CDictRelativeList* list, const uint8_t* block);
// Only the links of `kind` (0: all) of the stored block.
void FilterDictRelativeList(CDictRelativeList* list, int32_t kind);
// The detail shows `link` (null: none): kind 1 a character panel, 2 a war
// panel, 3 a word panel, recoloured at (516, 136); others nothing.
void ShowDictRelativeDetail(const DictLink* link, CDictRelativeDetail* detail);
// The detail's back callback (owner: the window): the detail closed, the
// screen's message state reset, the window focused again.
void CloseDictRelativeFromDetail(void* window);
// Fills `related` from `block` when it is a related-entries window; any
// other window is left as it is.
void FillDictRelatedWindow(CDictBaseWindow* related, const uint8_t* block);

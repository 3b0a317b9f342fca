#pragma once
// CSaveLoadCtrlWindow: the save and load lists of every screen that saves
// or loads a game file, held by the save manager for its whole life. The
// manager sets it up for a request (with the realm save-information panel
// for realm and quick saves), binds its close callback, sets the mode
// word and opens it; the player picks a slot or leaves; the window stores
// the chosen slot number in the manager's slot word (left as it was, -1,
// when the player leaves) and calls the close callback, in which the
// manager closes and tears it down.
//
// The lists (items, newest save first, after the manager's header scan):
//   save list  item 0 the new-save line, shown while some slot is empty;
//              item k (1..30) the present header k - 1
//   load list  item k (0..29) the present header k
// Choosing an existing save keeps its slot number; a new save takes the
// lowest unused slot number. A load list with nothing to load leaves at
// once.
//
// This is the least form: a cursor over the shown items (up and down on
// the first pad, decide chooses, cancel leaves). The lines, the
// information panel, the background picture, the overwrite and new-save
// questions and the "no saved data" message are not drawn or asked yet.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/save_load/save_slot_table.h"
#include "game/ui/window.h"

inline constexpr int32_t kSaveLoadModeNone = -1;
inline constexpr int32_t kSaveLoadModeSave = 0;
inline constexpr int32_t kSaveLoadModeLoad = 1;

inline constexpr int32_t kSaveListItemCount = 31;
inline constexpr int32_t kLoadListItemCount = 30;

// List events the lists hand their owner.
inline constexpr int32_t kListEventDecide = 1;
inline constexpr int32_t kListEventCancel = 2;

// The lists' filters over the header table.
bool IsMatchSave(const SaveSlotTable& table, int32_t item);
bool IsMatchLoad(const SaveSlotTable& table, int32_t item);

class CSaveLoadCtrlWindow : public CCtrlWindow {
 public:
  // `chosenSlot` is the save manager's slot word, `table` its header table;
  // both outlive the window.
  CSaveLoadCtrlWindow(int32_t* chosenSlot, SaveSlotTable* table);

  // Prepares the window for one request; `showInfo` adds the realm
  // save-information panel (realm and quick saves).
  void SetUpSaveLoadCtrl(bool showInfo);
  // Slot 9. Opening sorts the headers newest first and puts the cursor on
  // the first shown item of the mode's list; a load list without a saved
  // file leaves at once (the close callback runs inside this call).
  // Closing deactivates the list. The pad and message arguments are the
  // message window's, which the list does not use yet.
  void Open(int32_t open, int32_t pad, int32_t withMessage) override;
  // Slot 15: the request's set-up undone (no panel, list closed).
  void TearDown() override;
  // The first pad while open: up and down move the cursor over the shown
  // items, decide chooses the item under it, cancel leaves.
  bool OnInput() override;

  // What the two lists do with an event on `item`: decide chooses the
  // item's slot (an item that is not shown does nothing), cancel leaves
  // without a choice.
  void OnSaveListEvent(int32_t event, int32_t item);
  void OnLoadListEvent(int32_t event, int32_t item);

  bool IsItemShown(int32_t item) const;
  bool IsOpen() const { return open_; }
  int32_t GetCursor() const { return cursor_; }
  const SaveSlotTable* GetTable() const { return table_; }

  int32_t mode = kSaveLoadModeNone;
  uint8_t showInfo = 0;

 private:
  int32_t ItemCount() const;
  // The next shown item from `from` in `step` direction; -1 when none.
  int32_t NextShown(int32_t from, int32_t step) const;
  void Choose(int32_t slot);
  void Leave();

  int32_t* chosenSlot_;
  SaveSlotTable* table_;
  int32_t cursor_ = -1;
  bool open_ = false;
};

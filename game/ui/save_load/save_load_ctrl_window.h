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
// lowest unused slot number.
//
// A save on an existing file asks first whether to overwrite it, a new
// save whether to make it (the screen's message window); only the first
// choice chooses. A load list with nothing to load says so and leaves once
// the notice closes. The cursor is the first pad's (up and down over the
// shown items, decide, cancel); while a question or the notice is up the
// list takes no input. With the information panel the window keeps the
// header under the cursor (null: the panel's empty look).
//
// The window holds the lists' background picture (entering with the
// lists, leaving with them, loaded by the set-up and released by the
// tear-down) and, for realm and quick saves, the information panel.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/save_load/save_info_window.h"
#include "game/ui/save_load/save_load_bg_win.h"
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
inline constexpr int32_t kListEventUp = 13;
inline constexpr int32_t kListEventDown = 14;
inline constexpr int32_t kListEventPageUp = 15;
inline constexpr int32_t kListEventPageDown = 16;

// Rows of the settings (PC) text table the lists ask and tell with.
inline constexpr int32_t kNewSaveQuestionRow = 328;
inline constexpr int32_t kNoSavedFileRow = 329;
inline constexpr int32_t kOverwriteQuestionRow = 330;
// The frame message owner of the lists.
inline constexpr int32_t kSaveLoadMessageOwner = 17;
// Where the information panel sits.
inline constexpr float kSaveInfoX = 942.0f;
inline constexpr float kSaveInfoY = 239.0f;

// The lists' filters over the header table.
bool IsMatchSave(const SaveSlotTable& table, int32_t item);
bool IsMatchLoad(const SaveSlotTable& table, int32_t item);

class CSaveLoadCtrlWindow : public CCtrlWindow {
 public:
  // `chosenSlot` is the save manager's slot word, `table` its header table;
  // both outlive the window.
  CSaveLoadCtrlWindow(int32_t* chosenSlot, SaveSlotTable* table);

  // Prepares the window for one request: the background (restarted when
  // idle, which loads its picture) becomes a child and, with `showInfo`
  // (realm and quick saves), the information panel at its place.
  void SetUpSaveLoadCtrl(bool showInfo);
  // Slot 9. Opening sorts the headers newest first and puts the cursor on
  // the first shown item of the mode's list; a load list without a saved
  // file shows the notice and leaves when it closes (at once, inside this
  // call, when no screen can show it). Closing deactivates the list. With
  // `withMessage` the screen's message owner becomes the lists' (17) on
  // opening and is released on closing.
  void Open(int32_t open, int32_t pad, int32_t withMessage) override;
  // Slot 15: the request's set-up undone (no children, no panel, list
  // closed, no question pending); the background releases its picture
  // and rests idle.
  void TearDown() override;
  // The first pad while open and nothing is asked: up and down move the
  // cursor over the shown items, decide and cancel go to the list's event.
  bool OnInput() override;

  // What the two lists do with an event on `item`. Save list: decide on a
  // shown item asks (overwrite for an existing file, new save for item 0),
  // cancel leaves, a move refills the panel. Load list: decide on a shown
  // item chooses its file at once, cancel leaves, a move refills the panel.
  // An item that is not shown does nothing.
  void OnSaveListEvent(int32_t event, int32_t item);
  void OnLoadListEvent(int32_t event, int32_t item);
  // The questions' close callbacks (`object` the window): on the first
  // choice the asked item's file is chosen (an overwrite keeps the file's
  // number, a new save takes the lowest free one, -1 when none is free)
  // and the list closes; on any other answer the list goes on as it was.
  static void OnOverwriteAnswer(void* object);
  static void OnNewSaveAnswer(void* object);

  // The header the information panel shows: the one under the cursor of
  // an open list with the panel, null for the panel's empty look.
  const SaveSlotInfo* GetInfoHeader() const { return info.header; }
  bool IsAsking() const { return asking_; }

  bool IsItemShown(int32_t item) const;
  bool IsOpen() const { return open_; }
  int32_t GetCursor() const { return cursor_; }
  const SaveSlotTable* GetTable() const { return table_; }

  int32_t mode = kSaveLoadModeNone;
  uint8_t showInfo = 0;
  CSaveLoadBgWin background;
  CSaveInfoWindow info;

 private:
  int32_t ItemCount() const;
  // The next shown item from `from` in `step` direction; -1 when none.
  int32_t NextShown(int32_t from, int32_t step) const;
  void Choose(int32_t slot);
  void Leave();
  // Opens the question `row` for `item` with its close callback; false
  // (nothing pending) when no screen can ask.
  bool Ask(int32_t row, int32_t item, void (*answer)(void*));
  // The item pending its answer when the answer is the first choice; -1
  // otherwise. Either way nothing is pending afterwards.
  int32_t TakeAnswer();
  // The panel onto `item` of the mode's list.
  void FillInfo(int32_t item);
  // Cancel and the cursor moves, alike on both lists; false for any other
  // event.
  bool OnCommonListEvent(int32_t event, int32_t item);
  static void OnNoSavedFileClosed(void* object);

  int32_t* chosenSlot_;
  SaveSlotTable* table_;
  int32_t cursor_ = -1;
  bool open_ = false;
  bool asking_ = false;
  int32_t askedItem_ = -1;
  bool withMessage_ = false;
};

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
// the notice closes. Each list is a list window of its own (ten lines,
// layout 70) that the window makes its input child while the list is
// open: the first pad's cursor, page, decide and cancel keys, with the
// list's own sounds; while a question or the notice is up the list takes
// no input. With the information panel the window keeps the header under
// the cursor (null: the panel's empty look).
//
// The window holds the lists' background picture (entering with the
// lists, leaving with them, loaded by the set-up and released by the
// tear-down) and, for realm and quick saves, the information panel.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/save_load/save_info_window.h"
#include "game/ui/save_load/save_list_lines.h"
#include "game/ui/save_load/save_load_bg_win.h"
#include "game/ui/save_load/save_slot_table.h"
#include "game/ui/ui_tab_tmpl.h"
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

inline constexpr int32_t kSaveLoadListLines = 10;
inline constexpr int32_t kSaveLoadListLayout = 70;
inline constexpr float kSaveLoadListX = 97.0f;
inline constexpr float kSaveLoadListY = 136.0f;

// The lists' filters over the header table.
bool IsMatchSave(const SaveSlotTable& table, int32_t item);
bool IsMatchLoad(const SaveSlotTable& table, int32_t item);

namespace UiFilteringFunc {
namespace XB3SaveLoad {
// The same over the header table of the window that opened last (none:
// nothing shown); the parameter is not read.
bool IsMatchSave(int32_t item, int32_t parameter);
bool IsMatchLoad(int32_t item, int32_t parameter);
}  // namespace XB3SaveLoad
}  // namespace UiFilteringFunc

using CSaveList = CListMVCTmpl<kSaveListItemCount, kSaveLoadListLines, CUiSaveListLine, CUiTabTmpl<int32_t>,
                               CUiSaveListIndex, CListLayout<kSaveLoadListLayout>,
                               CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::XB3SaveLoad::IsMatchSave, 0, 0, 0>>,
                               CSortingManagerTmpl<>>;
using CLoadList = CListMVCTmpl<kLoadListItemCount, kSaveLoadListLines, CUiLoadListLine, CUiTabTmpl<int32_t>,
                               CUiLoadListIndex, CListLayout<kSaveLoadListLayout>,
                               CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::XB3SaveLoad::IsMatchLoad, 0, 0, 0>>,
                               CSortingManagerTmpl<>>;

class CSaveLoadCtrlWindow : public CCtrlWindow {
 public:
  // `chosenSlot` is the save manager's slot word, `table` its header table;
  // both outlive the window.
  CSaveLoadCtrlWindow(int32_t* chosenSlot, SaveSlotTable* table);
  ~CSaveLoadCtrlWindow() override;
  CSaveLoadCtrlWindow(const CSaveLoadCtrlWindow&) = delete;
  CSaveLoadCtrlWindow& operator=(const CSaveLoadCtrlWindow&) = delete;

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
  // Swallows the pad while closed and while a question or the notice is
  // up; else the open list (the input child) takes it.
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
  // The item under the open list's cursor; -1 on an empty list and while
  // no list is open.
  int32_t GetCursor() const;
  const SaveSlotTable* GetTable() const { return table_; }

  int32_t mode = kSaveLoadModeNone;
  uint8_t showInfo = 0;
  CSaveLoadBgWin background;
  CSaveInfoWindow info;
  CListWindow<CSaveList, uint32_t> saveList;
  CListWindow<CLoadList, uint32_t> loadList;

 private:
  // The mode's list (null in no mode).
  CDominyWindowBase* ModeList();
  // The mode's list rebuilt over the sorted table, cursor on its first line.
  void RebuildModeList();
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
  bool open_ = false;
  bool asking_ = false;
  int32_t askedItem_ = -1;
  bool withMessage_ = false;
};

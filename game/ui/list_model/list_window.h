#pragma once
// CListWindow: the window through which a scrolling list is shown and
// driven. It holds one list object (a CListMVCTmpl composition, or a
// hand-written one with the same model links such as the chronology's),
// binds the model's managers into the list data on set-up, turns the pad
// dispatch of CDominyWindowBase into line, page and category moves and
// decisions, feeds the view every frame and reports each accepted action
// to its screen through the window's listener (decide refused 0, decide 1,
// cancel 2, previous and next category 5 and 6, up and down 13 and 14,
// page up and down 15 and 16).
//
// While a one-line scroll runs the window takes no input at all; the
// scroll is advanced by the window's own input step, once a frame.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>
#include <type_traits>

#include "game/ui/dominy_window.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_ctrl.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_state.h"

// Whether the window frame's transition kind makes the list view passive
// (no cursor, no highlight): the kinds 0, 9, 13 and 22.
bool IsListViewPassiveKind(int32_t kind);
// Shows or hides the view's cursor, its frame and the lines' highlight.
void SetListViewPassive(CListViewBase* view, bool passive);
// The window's rectangle into the view's placement.
void PlaceListView(CListViewBase* view, const CDominyWindowBase& window);

// The model links of a list object. A CListMVCTmpl is also a view, whose
// own `list` shadows the model's, so the links are read through the model
// base where there is one.
struct ListModelLinks {
  CUiListBase* list = nullptr;
  CFilteringManagerBase* filtering = nullptr;
  CSortingManagerBase* sorting = nullptr;
  ListDisablePredicate isDisabled = nullptr;
};

template <class TList>
ListModelLinks GetListModelLinks(const TList& object) {
  if constexpr (std::is_base_of_v<CListModelCtrlBase, TList>) {
    const CListModelCtrlBase& model = object;
    return {model.list, model.filtering, model.sorting, model.isDisabled};
  } else {
    return {object.list, object.filtering, object.sorting, object.isDisabled};
  }
}

// A hand-written list object that holds its view as its `viewer` member.
template <class TList>
concept ListObjectHoldsView =
    requires(TList& object) { requires std::is_base_of_v<CListViewBase, decltype(object.viewer)>; };

// The list object's view, or null for one without a view.
template <class TList>
CListViewBase* GetListObjectView(TList& object) {
  if constexpr (std::is_base_of_v<CListViewBase, TList>) {
    return static_cast<CListViewBase*>(&object);
  } else if constexpr (ListObjectHoldsView<TList>) {
    return &object.viewer;
  } else {
    return nullptr;
  }
}

template <class TList, class ItemId = int>
class CListWindow : public CDominyWindowBase {
 public:
  CListWindow() : CDominyWindowBase(false) {}
  ~CListWindow() override = default;
  CListWindow(const CListWindow&) = delete;
  CListWindow& operator=(const CListWindow&) = delete;

  // The base's update, then the view is passive while the window frame
  // runs one of the passive kinds.
  void Update() override {
    CDominyWindowBase::Update();
    SetListViewPassive(View(), IsListViewPassiveKind(showPart.kind));
  }

  // Advances a running one-line scroll; true while it still runs.
  bool IsInputLocked() override { return !UiListBase::StepScroll(Data()); }

  // Binds the managers and the disable predicate, rebuilds and copies the
  // visible ids. The screen calls it once the item table is filled.
  void SetUp() override {
    const ListModelLinks links = GetListModelLinks(listObject);
    BindListManagers(links.list, links.filtering, links.sorting, links.isDisabled);
  }

  // Placement into the view, visible ids, blink, view update.
  void OnUpdate() override {
    CUiListBase* data = Data();
    CListViewBase* view = View();
    PlaceListView(view, *this);
    UiListBase::CopyVisibleIds(data);
    if (data != nullptr) data->blinkTimer = StepPhase(data->blinkTimer, kListBlinkTicks);
    if (view != nullptr) view->Update();
  }

  void DrawContents() override {
    if (CListViewBase* view = View()) view->Draw();
  }

  // Refused on an empty list (a count a screen left below zero is one too)
  // and on an item whose disabled bit is set; an id outside the list's
  // capacity is never refused.
  bool IsDecideRefused() override {
    const CUiListBase* data = Data();
    if (data == nullptr || data->count <= 0) return true;
    return TestListBit(*data, data->disabledBits, GetListCursorItem(data));
  }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool wrap) override { return ListScrollUpLine(Data(), wrap); }
  bool OnDown(bool wrap) override { return ListScrollDownLine(Data(), wrap); }
  // Pages never wrap.
  bool OnLeft(bool) override { return ListModelPageUp(Data()); }
  bool OnRight(bool) override { return ListModelPageDown(Data()); }
  // The category keys step the first filter.
  bool OnPrevCategory(bool wrap) override { return StepListFilterParam(Data(), 0, false, wrap); }
  bool OnNextCategory(bool wrap) override { return StepListFilterParam(Data(), 0, true, wrap); }

  // The item under the cursor (the one a running scroll carries the cursor
  // to); -1 on an empty list.
  ItemId GetCurrentItem() const { return static_cast<ItemId>(GetListCursorItem(Data())); }
  void RebuildList() {
    CUiListBase* data = Data();
    UiListBase::Rebuild(data);
    UiListBase::CopyVisibleIds(data);
  }
  // The filter's parameter clamped into its range, then the list rebuilt.
  void SetFilterParam(int32_t value) { SetFilterParamAt(0, value); }
  void SetSecondFilterParam(int32_t value) { SetFilterParamAt(1, value); }
  void SetFilterParamAt(int32_t index, int32_t value) {
    SetListFilterParam(Data(), index, value);
    UiListBase::CopyVisibleIds(Data());
  }
  void ResetFilterParam() { SetFilterParam(0); }
  void SetFilterParamOne() { SetFilterParam(1); }
  void SetDefaultFilterParam() { SetFilterParam(15); }

  CUiListBase* Data() const { return GetListModelLinks(listObject).list; }
  CListViewBase* View() { return GetListObjectView(listObject); }

  TList listObject;
};

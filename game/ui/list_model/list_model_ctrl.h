#pragma once
// The model half of a list: CListModelCtrlBase names the list data, the
// filtering manager, the sorting manager and the disable predicate that a
// list window binds; CListModelCtrlTmpl embeds the three objects, sized and
// configured by its template arguments, and points the base at them.
//
// Nothing is bound here: the list window's set-up stores the managers and
// the predicate into the list data and rebuilds it.
//
// Threads: the thread that steps the screen.

#include <cstdint>
#include <type_traits>

#include "game/ui/list_data_base.h"
#include "game/ui/list_model/ui_list_tmpl.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_sort/sorting_manager.h"

class CListModelCtrlBase {
 public:
  CListModelCtrlBase() = default;
  virtual ~CListModelCtrlBase() = default;
  CListModelCtrlBase(const CListModelCtrlBase&) = delete;
  CListModelCtrlBase& operator=(const CListModelCtrlBase&) = delete;

  CUiListBase* list = nullptr;
  CFilteringManagerBase* filtering = nullptr;
  CSortingManagerBase* sorting = nullptr;
  ListDisablePredicate isDisabled = nullptr;
};

template <int32_t N, int32_t M, class Filtering, class Sorting, ListDisablePredicate Disabled = nullptr>
class CListModelCtrlTmpl : public CListModelCtrlBase {
  static_assert(std::is_base_of_v<CFilteringManagerBase, Filtering>, "a filtering manager");
  static_assert(std::is_base_of_v<CSortingManagerBase, Sorting>, "a sorting manager");

 public:
  static constexpr int32_t kCapacity = N;
  static constexpr int32_t kLineCount = M;

  CListModelCtrlTmpl() noexcept {
    list = &listData;
    filtering = &filteringManager;
    sorting = &sortingManager;
    isDisabled = Disabled;
  }
  ~CListModelCtrlTmpl() override = default;

  CUiListTmpl<N, M> listData;
  Filtering filteringManager;
  Sorting sortingManager;
};

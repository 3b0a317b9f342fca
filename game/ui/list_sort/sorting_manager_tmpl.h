#pragma once
// A list's sort configuration fixed in template arguments: CUiSortTmpl
// names one key (comparator, descending), CSortingManagerTmpl embeds eight
// keys, the configured ones first and empty ones after them, and points
// the base's key array at them.
//
// Threads: the thread that steps the screens or the realm rules.

#include <cstdint>
#include <type_traits>

#include "game/ui/list_sort/sorting_manager.h"

template <SortComparator Compare, int32_t Descending>
class CUiSortTmpl : public CUiSort {
 public:
  CUiSortTmpl() noexcept : CUiSort(Compare, Descending != 0) {}
};

// The key that fills a configuration: no comparator.
using CEmptySort = CUiSortTmpl<nullptr, 0>;

template <class K0 = CEmptySort, class K1 = CEmptySort, class K2 = CEmptySort, class K3 = CEmptySort,
          class K4 = CEmptySort, class K5 = CEmptySort, class K6 = CEmptySort, class K7 = CEmptySort>
class CSortingManagerTmpl : public CSortingManagerBase {
  static_assert(std::is_base_of_v<CUiSort, K0> && std::is_base_of_v<CUiSort, K1> && std::is_base_of_v<CUiSort, K2> &&
                    std::is_base_of_v<CUiSort, K3> && std::is_base_of_v<CUiSort, K4> &&
                    std::is_base_of_v<CUiSort, K5> && std::is_base_of_v<CUiSort, K6> &&
                    std::is_base_of_v<CUiSort, K7>,
                "every key is a sort key");

 public:
  CSortingManagerTmpl() noexcept {
    CUiSort* const all[kSortKeyCount] = {&k0, &k1, &k2, &k3, &k4, &k5, &k6, &k7};
    BindKeys(all);
  }
  ~CSortingManagerTmpl() override = default;
  CSortingManagerTmpl(const CSortingManagerTmpl&) = delete;
  CSortingManagerTmpl& operator=(const CSortingManagerTmpl&) = delete;

  K0 k0;
  K1 k1;
  K2 k2;
  K3 k3;
  K4 k4;
  K5 k5;
  K6 k6;
  K7 k7;
};

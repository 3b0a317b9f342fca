#pragma once
// CUiListTmpl<N, M>: the list data of one list, with its stores inside the
// object: the item table, the sequence (N ids each), the M + 1 line ids and
// the four bit sets (marked, hidden, disabled, forced) of one bit per item.
// Nothing is allocated and nothing is shared between lists; the pointers of
// the base always point into the same object, so an instance is neither
// copied nor moved.
//
// After construction the item table holds the identity (position i holds id
// i), so the sets indexed by position and those indexed by id agree; a
// screen that stores other ids still indexes hidden and forced by position.

#include <cstdint>

#include "game/ui/list_data_base.h"

template <int32_t N, int32_t M>
class CUiListTmpl : public CUiListBase {
  static_assert(N >= 1, "a list holds at least one item");
  static_assert(M >= 1, "a list shows at least one line");

 public:
  static constexpr int32_t kBitWords = (N + 31) / 32;

  CUiListTmpl() noexcept {
    UiListBase::Init(this, N, M, itemStore, sequenceStore, lineIdStore, markedStore, hiddenStore, disabledStore,
                     forcedStore);
    for (int32_t i = 0; i < N; ++i) {
      itemStore[i] = i;
      sequenceStore[i] = 0;
    }
    for (int32_t i = 0; i < M + 1; ++i) lineIdStore[i] = 0;
    for (int32_t w = 0; w < kBitWords; ++w) {
      markedStore[w] = 0;
      hiddenStore[w] = 0;
      disabledStore[w] = 0;
      forcedStore[w] = 0;
    }
  }
  ~CUiListTmpl() override = default;
  CUiListTmpl(const CUiListTmpl&) = delete;
  CUiListTmpl& operator=(const CUiListTmpl&) = delete;

  int32_t itemStore[N];
  int32_t sequenceStore[N];
  int32_t lineIdStore[M + 1];
  uint32_t markedStore[kBitWords];
  uint32_t hiddenStore[kBitWords];
  uint32_t disabledStore[kBitWords];
  uint32_t forcedStore[kBitWords];
};

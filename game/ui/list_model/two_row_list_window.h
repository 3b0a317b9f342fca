#pragma once
// CTwoRowListWindow: the list window over a list filtered on two rows of
// tabs at once (an upper row such as influences above a lower one such as
// positions). The category keys (pad bits 0x40000 / 0x80000) step the
// upper row, pad bits 0x10000 / 0x20000 the lower one, each to its
// previous or next shown tab; a screen hides the tabs it does not offer.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>

#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_support/selectable_values.h"

template <class TList, int32_t UpperSlot = 0, int32_t LowerSlot = 1, class Item = int32_t>
class CTwoRowListWindow : public CListWindow<TList, Item> {
 public:
  bool OnPrevCategory(bool wrap) override { return StepTab(UpperSlot, false, wrap); }
  bool OnNextCategory(bool wrap) override { return StepTab(UpperSlot, true, wrap); }
  bool OnPadBit16(bool wrap) override { return StepTab(LowerSlot, false, wrap); }
  bool OnPadBit17(bool wrap) override { return StepTab(LowerSlot, true, wrap); }

  // Hides (or shows again) tab `tab` of row `slot`: the steps pass over it.
  void SetTabHidden(int32_t slot, int32_t tab, bool hidden) {
    SetFilterValueSkipped(GetListModelLinks(this->listObject).filtering, slot, tab, hidden);
  }
  bool IsTabHidden(int32_t slot, int32_t tab) const {
    return IsFilterValueSkipped(GetListModelLinks(this->listObject).filtering, slot, tab);
  }
  // The row's tab, -99 without the row.
  int32_t Tab(int32_t slot) const { return GetFilterValue(GetListModelLinks(this->listObject).filtering, slot); }

  // Set by the owner while the list must not move: the steps are refused.
  uint8_t locked = 0;

 private:
  bool StepTab(int32_t slot, bool forward, bool wrap) {
    if (locked != 0) return false;
    const bool moved = StepListFilterParam(this->Data(), slot, forward, wrap);
    if (moved) UiListBase::CopyVisibleIds(this->Data());
    return moved;
  }
};

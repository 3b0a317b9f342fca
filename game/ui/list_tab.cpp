#include "game/ui/list_tab.h"

namespace {

bool IsEnabled(const CTabElementCtrl* tabs, int32_t tab) {
  return tab >= 0 && tab < kListTabMax && (tabs->enabledTabs & (1u << tab)) != 0;
}

int32_t TabCount(const CTabElementCtrl* tabs) {
  return tabs->tabCount < 0 ? 0 : (tabs->tabCount > kListTabMax ? kListTabMax : tabs->tabCount);
}

}  // namespace

CTabElement* CTabElementCtrl::CurrentRecord() {
  if (current < 0 || current >= kListTabMax) return nullptr;
  return &records[current];
}

bool ListTabAdd(CTabElementCtrl* tabs, const char* text) {
  if (tabs == nullptr || tabs->tabCount >= kListTabMax || tabs->tabCount < 0) return false;
  CTabElement& record = tabs->records[tabs->tabCount];
  record.flags = kTabElementInUse;
  record.text = text != nullptr ? text : "";
  record.colour = kTabColourAdded;
  record.savedTop = record.savedCursor = 0;
  record.savedRecord = nullptr;
  ++tabs->tabCount;
  tabs->tabCountCopy = tabs->tabCount;
  return true;
}

void ListTabResetRecords(CTabElementCtrl* tabs) {
  if (tabs == nullptr) return;
  for (CTabElement& record : tabs->records) {
    record.savedTop = record.savedCursor = 0;
    record.savedRecord = nullptr;
  }
  tabs->enabledTabs = 0;
}

void ListTabUpdate(CTabBase* tabs) {
  if (tabs == nullptr || tabs->columnCount <= 0) return;
  tabs->StepHook();
}

void ListTabDraw(CTabBase* tabs) {
  if (tabs == nullptr || tabs->columnCount <= 0) return;
  tabs->DrawArrows();
}

int32_t NextEnabledItem(const CTabElementCtrl* tabs, int32_t from) {
  const int32_t count = TabCount(tabs);
  int32_t tab = from;
  for (int32_t i = 0; i < count; ++i) {
    tab = tab + 1 >= count ? 0 : tab + 1;
    if (IsEnabled(tabs, tab)) return tab;
  }
  return from;
}

int32_t PrevEnabledItem(const CTabElementCtrl* tabs, int32_t from) {
  const int32_t count = TabCount(tabs);
  int32_t tab = from;
  for (int32_t i = 0; i < count; ++i) {
    tab = tab <= 0 ? count - 1 : tab - 1;
    if (IsEnabled(tabs, tab)) return tab;
  }
  return from;
}

int32_t FindLastEnabledItem(const CTabElementCtrl* tabs) {
  const int32_t last = TabCount(tabs) - 1;
  if (last < 0) return 0;
  return IsEnabled(tabs, last) ? last : PrevEnabledItem(tabs, last);
}

int32_t FindFirstEnabledItemBack(const CTabElementCtrl* tabs) {
  if (IsEnabled(tabs, 0)) return 0;
  // Every index from the last down to 0 is looked at and the lowest
  // enabled one wins: the tab a held key stops at going back.
  int32_t first = 0;
  for (int32_t tab = TabCount(tabs) - 1; tab >= 0; --tab) {
    if (IsEnabled(tabs, tab)) first = tab;
  }
  return first;
}

#include "game/realm/strategy_ctrl/strategy_command_menu.h"

// Sections: the menu, the rules it answers.

#include <algorithm>

#include "game/app/frame.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kPositions = 10;

bool IsCommand(int32_t k) { return k >= 0 && k < kStrategyCommandCount; }

bool ReadCommand(int32_t k, StrategyCommandInfo* info) {
  return IsCommand(k) && GetStrategyCommandRules().getCommand(k, info);
}

// The sort's keys: the display order key of every listed id. The merge is
// not stable, so the id itself breaks ties: equal keys keep id order.
int32_t g_orderKeys[kStrategyCommandCount];
int32_t g_sortWork[kStrategyCommandCount];

bool OrderAfter(const int32_t* left, const int32_t* right) {
  const int32_t a = g_orderKeys[*left];
  const int32_t b = g_orderKeys[*right];
  return a != b ? a > b : *left > *right;
}

int32_t PlayerPosition() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 ? GetOfficerPosition(officer) : -1;
}

}  // namespace

// ---------------------------------------------------------------- the menu ---

CStrategyCommandMenu::CStrategyCommandMenu() : CDominyWindowBase(true) {
  x = 100.0f;
  y = 240.0f;
  width = 300.0f;
  height = 400.0f;
}

void CStrategyCommandMenu::SetUp() {
  std::fill(std::begin(shown), std::end(shown), uint8_t{1});
  std::fill(std::begin(refused), std::end(refused), uint8_t{0});
  listedCount = 0;
  cursor = 0;
  highlight = 0;
  details = 0;
  RebuildCommandList();
  std::fill(std::begin(leaveCounters), std::end(leaveCounters), 0);
}

void CStrategyCommandMenu::OnUpdate() {
  const int32_t ticks = GetStepTicks();
  // The counter only has to pass the fly-in's end; held there it cannot
  // overflow however long the menu stays open.
  slideIn = std::min(slideIn + ticks, kStrategyMenuSlideInDone);
  blink = (blink + ticks) % kStrategyMenuBlinkTicks;
  for (int32_t& counter : leaveCounters) counter = std::max(counter - ticks, 0);
}

void CStrategyCommandMenu::MarkLeft(int32_t previous) {
  if (previous >= 0 && previous < kStrategyCommandCount) leaveCounters[previous] = kStrategyMenuLeaveTicks;
}

bool CStrategyCommandMenu::OnUp(bool fresh) {
  slideIn = kStrategyMenuSlideInDone;
  const int32_t previous = cursor;
  if (cursor > 0) {
    --cursor;
  } else if (fresh && listedCount > 0) {
    cursor = listedCount - 1;
  }
  if (cursor == previous) return false;
  MarkLeft(previous);
  return true;
}

bool CStrategyCommandMenu::OnDown(bool fresh) {
  slideIn = kStrategyMenuSlideInDone;
  const int32_t previous = cursor;
  if (cursor < listedCount - 1) {
    ++cursor;
  } else if (fresh) {
    cursor = 0;
  }
  if (cursor == previous) return false;
  MarkLeft(previous);
  return true;
}

void CStrategyCommandMenu::RebuildCommandList() {
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  listedCount = 0;
  for (int32_t k = 0; k < kStrategyCommandCount; ++k) {
    StrategyCommandInfo info;
    const bool known = ReadCommand(k, &info);
    shown[k] = known && rules.isCommandAvailable(k) && info.category == category ? 1 : 0;
    refused[k] = CanAffordCommand(k) ? 0 : 1;
    if (shown[k] == 0) continue;
    g_orderKeys[k] = static_cast<int8_t>(info.displayOrder);
    listed[listedCount++] = k;
  }
  if (listedCount >= 2) {
    MergeSortIds(0, static_cast<uint32_t>(listedCount - 1), listed, g_sortWork, &OrderAfter, false);
  }
  cursor = 0;
  std::fill(std::begin(leaveCounters), std::end(leaveCounters), 0);
}

int32_t CStrategyCommandMenu::GetCurrentCommand() const {
  if (cursor < 0 || cursor >= listedCount || listedCount > kStrategyCommandCount) return -1;
  return listed[cursor];
}

bool CStrategyCommandMenu::IsCommandRefused(int32_t k) const { return !IsCommand(k) || refused[k] != 0; }

// ------------------------------------------------------ the rules it answers ---

bool CanAffordCommand(int32_t k) {
  StrategyCommandInfo info;
  if (!ReadCommand(k, &info)) return false;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (const int32_t id : info.requirements) {
    if (!rules.checkRequirement(id)) return false;
  }
  const CounterBlock* purse = GetPlayerPurse();
  const CounterBlock empty{0, 0, 0};
  if (purse == nullptr) purse = &empty;
  return purse->counter0 >= info.costs[0] && purse->counter2 >= info.costs[2] && purse->counter1 >= info.costs[1];
}

int32_t CommandRefusalText(int32_t k) {
  StrategyCommandInfo info;
  if (!ReadCommand(k, &info)) return -1;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (const int32_t id : info.requirements) {
    if (id >= 0 && id <= kStrategyRefusalLastId && !rules.checkRequirement(id)) return kStrategyRefusalTextBase + id;
  }
  return kStrategyRefusalCostText;
}

void ShowCommandRefusal(int32_t k) {
  const int32_t row = CommandRefusalText(k);
  if (row < 0) return;
  (void)OpenFrameMessageAndWait(GetSystemText(row), 0, 0, nullptr);
}

bool HasUsableCommandOfKind(int32_t key) {
  const int32_t position = PlayerPosition();
  if (position < 0 || position >= kPositions) return false;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (int32_t k = 0; k < kStrategyCommandCount; ++k) {
    StrategyCommandInfo info;
    if (!ReadCommand(k, &info) || info.kindKey != key || !rules.isCommandUnlocked(k)) continue;
    if ((info.positionMask >> position & 1u) != 0) return true;
  }
  return false;
}

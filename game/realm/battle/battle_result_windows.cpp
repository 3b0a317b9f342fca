#include "game/realm/battle/battle_result_windows.h"

#include "game/data/state/battle_setup.h"

namespace {

constexpr int32_t kStateValue = 1;
constexpr int32_t kRewardValue = 6;
constexpr int32_t kRewardedState = 1;

}  // namespace

void CDominyBattleResultPurposeWindow::SetUp() {
  for (BattleResultPurposeLine& line : lines) line = BattleResultPurposeLine{};
  lineCount = 0;
  cursor = 0;
  stateShown = 0;
}

void CDominyBattleResultPurposeWindow::OnActivate() { FillPurposeLines(this, GetBattleSetup()); }

void FillPurposeLines(CDominyBattleResultPurposeWindow* window, BattleSetup* setup) {
  if (window == nullptr) return;
  for (BattleResultPurposeLine& line : window->lines) line = BattleResultPurposeLine{};
  window->lineCount = 0;
  for (int32_t record = 0; setup != nullptr && record < kBattleResultPurposeLines; ++record) {
    const int32_t* values = GetSetupParamGroup(setup, record);
    if (values == nullptr || values[0] < 0 || values[0] >= kBattleResultPurposeIds) continue;
    BattleResultPurposeLine& line = window->lines[window->lineCount++];
    line.record = record;
    line.state = values[kStateValue];
    line.reward = line.state == kRewardedState ? values[kRewardValue] : 0;
  }
  if (window->cursor >= window->lineCount || window->cursor < 0) window->cursor = 0;
}

bool SelectPrevPurposeLine(CDominyBattleResultPurposeWindow* window) {
  if (window == nullptr || window->lineCount <= 0) return false;
  window->cursor = (window->cursor + window->lineCount - 1) % window->lineCount;
  return true;
}

bool SelectNextPurposeLine(CDominyBattleResultPurposeWindow* window) {
  if (window == nullptr || window->lineCount <= 0) return false;
  window->cursor = (window->cursor + 1) % window->lineCount;
  return true;
}

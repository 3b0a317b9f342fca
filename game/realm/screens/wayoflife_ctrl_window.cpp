/*
 * Presents the player's way of life and pays its special points once per way. StartWayoflifeScreen
 * opens the display, tests the way's bit in the progress data and, if it is clear, adds the
 * points, opens the point window and sets the bit. pointsShown remembers whether that second
 * window is open, so that the confirm closes just what was opened before calling the owner's
 * listener.
 */
#include "game/realm/screens/wayoflife_ctrl_window.h"

#include <cstdint>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_progress.h"

namespace {

constexpr int32_t kWaysOfLife = 100;
// Computed in double: 1.8 x 700 must come to 1,260, not a hair below.
constexpr double kDifficultyFactors[] = {1.0, 1.2, 1.4, 1.8, 2.5, 2.5};
// Must equal the number of entries in kDifficultyFactors, since it is the bound that guards the
// lookup.
constexpr int32_t kDifficulties = 6;

void OnDisplayEvent(void* target, int32_t code) {
  static_cast<CDominyWayoflifeCtrlWindow*>(target)->OnWayoflifeConfirmed(code);
}

}  // namespace

// Difficulty 3 with grade 5 gives 1.8 x 100 x 7 + 1000 = 2260; difficulty 0 with grade 0 gives
// 1200.
int32_t GetWayoflifeSpecialPoints(int32_t difficulty, int32_t grade) {
  const double factor = kDifficultyFactors[difficulty >= 0 && difficulty < kDifficulties ? difficulty : 0];
  return static_cast<int32_t>(factor * 100.0 * (grade + 2) + 1000.0);
}

void CDominyWayoflifeCtrlWindow::SetUp() {
  display.Clear();
  display.eventTarget = this;
  display.eventHandler = &OnDisplayEvent;
  points.SetUp();
  points.x = kWayoflifePointWindowX;
  points.y = kWayoflifePointWindowY;
  AddChild(&points);
  pointsShown = 0;
  AddChild(&display);
  SetInputChild(&display);
}

void CDominyWayoflifeCtrlWindow::TearDown() {
  RemoveChild(&display);
  display.Clear();
}

void CDominyWayoflifeCtrlWindow::StartWayoflifeScreen() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The byte is read as signed, so 0xFF becomes -1 and, like a missing player record, fails the
  // range test below.
  const int32_t way = player != nullptr ? static_cast<int8_t>(player->valueByte) : -1;
  const bool isWay = way >= 0 && way < kWaysOfLife;
  display.wayoflife = way;
  display.Activate(kWayoflifeOpenKind);
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  // The display is already up at this point, so a way seen before is still shown, just without
  // points.
  if (isWay && TestProgressFlag(progress, PROGRESS_SET_100_B, way)) {
    pointsShown = 0;
    return;
  }
  const StrategyEventRecord* row = GetPersonalValueRecord(way);
  const int32_t earned = GetWayoflifeSpecialPoints(GetRealmDifficulty(), row != nullptr ? row->head : 0);
  // Two counters take the same award; the balance shown is the value returned for the first.
  const uint32_t balance = AddProgressCount999999(progress, earned);
  AddProgressCountUncapped(progress, earned);
  points.earnedPoints = earned;
  points.pointBalance = static_cast<int32_t>(balance);
  points.Activate(kWayoflifeOpenKind);
  pointsShown = 1;
  // Set after the award, this bit sends the next call for the same way into the early return
  // above.
  if (isWay) SetProgressFlag(progress, PROGRESS_SET_100_B, way);
}

void CDominyWayoflifeCtrlWindow::OnWayoflifeConfirmed(int32_t code) {
  if (code != kWayoflifeConfirmed) return;
  display.Deactivate(kWayoflifeCloseKind);
  if (pointsShown != 0) points.Deactivate(kWayoflifeCloseKind);
  acceptListener.Call();
}

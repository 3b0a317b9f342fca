// The player characters' gauge functions on their battle record: the
// awakening, the ranbu and stratagem stock gauges, and the combo.
//
// Sections: helpers, the awakening, the ranbu gauge, the stratagem gauge,
// the combo.

#include <algorithm>
#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_func_status_awake.h"
#include "game/actor/status/act_func_status_combo.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/actor/status/act_func_status_ranbu_gauge.h"
#include "game/actor/status/act_func_status_stratagem.h"
#include "game/battle/mode/player_gauges.h"
#include "game/data/state/weapon_skill_record.h"

// ------------------------------------------------------------- helpers

namespace {

constexpr float kComboWindowTicks = 90.0f;
constexpr int32_t kComboWindowSkill = 8;
constexpr float kRanbuDrainPerTick = 2.0f;

// Null when the character has no player slot; the callers test the pointer before they touch the
// record.
PlayerGaugeRecord* GaugesOf(int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  return slot >= 0 ? GetActorServices().playerGauges(slot) : nullptr;
}

PlayerStockGauge* RanbuOf(int32_t chara) {
  PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr ? &record->ranbu : nullptr;
}

float FrameTicks() { return static_cast<float>(GetCurrentTicksPerFrame()); }

// Whether adding x moved the gauge to another stock count.
bool AddChangesStocks(PlayerStockGauge* gauge, float x) {
  if (gauge == nullptr) return false;
  // Read before the add, which changes the gauge. The test is for inequality, so a stock lost to a
  // negative x counts as well, while points gained within one stock do not.
  const int32_t before = gauge->stocks;
  return AddGaugePoints(gauge, x) != before;
}

// Without the table or the record the value is 0, which leaves the combo window at its base
// length.
int32_t ComboWindowSkillValue() {
  WeaponSkillTable* table = GetWeaponSkillTable();
  const WeaponSkillRecord* record = table != nullptr ? GetWeaponSkillRecord(table, kComboWindowSkill) : nullptr;
  return record != nullptr ? GetWeaponSkillWord(record, 0) : 0;
}

// A gauge given no maximum holds nothing and so is never full: else the
// awakening button would start an awakening on no gauge at all.
bool IsAwakeGaugeFilled(const PlayerGaugeRecord& record) {
  return record.awakeMaximum > 0 && record.awakePoints == record.awakeMaximum;
}

}  // namespace

// ------------------------------------------------------ the awakening

void CActFuncStatusAwake::Start(int32_t, int32_t chara) {
  // The hit count below restarts even when the character has no record.
  if (PlayerGaugeRecord* record = GaugesOf(chara)) record->awakeFlag = 1;
  hitCount = 0;
}

bool CActFuncStatusAwake::AddGauge(float x, int32_t, int32_t chara) {
  PlayerGaugeRecord* record = GaugesOf(chara);
  if (record == nullptr) return false;
  if (record->awakeFlag != 0) return true;
  GetActorServices().addAwakePoints(record, x, false);
  return IsAwakeGaugeFilled(*record);
}

bool CActFuncStatusAwake::Step(bool keep, int32_t, int32_t chara) {
  PlayerGaugeRecord* record = GaugesOf(chara);
  if (record == nullptr) return true;
  // Tested before the drain: the frame that takes the last points still answers false, and the
  // next call finds the gauge empty and ends the awakening.
  if (record->awakePoints == 0) {
    if (!keep) {
      record->awakeFlag = 0;
      hitCount = 0;
    }
    // With `keep` an empty gauge leaves the flag and the hit count as they are, so the awakening
    // goes on at 0 points.
    return !keep;
  }
  GetActorServices().addAwakePoints(record, -FrameTicks(), false);
  if (!keep) hitCount = 0;
  return false;
}

bool CActFuncStatusAwake::IsAwake(int32_t, int32_t chara) {
  const PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr && record->awakeFlag != 0;
}

bool CActFuncStatusAwake::IsGaugeEmpty(int32_t, int32_t chara) {
  const PlayerGaugeRecord* record = GaugesOf(chara);
  // A missing record answers false here and in IsGaugeFull, so "not empty" does not prove that
  // there is a gauge.
  return record != nullptr && record->awakePoints == 0;
}

bool CActFuncStatusAwake::IsGaugeFull(int32_t, int32_t chara) {
  const PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr && IsAwakeGaugeFilled(*record);
}

// ----------------------------------------------------- the ranbu gauge

int32_t CActFuncStatusRanbuGauge::UseStock(bool awake, int32_t, int32_t chara) {
  PlayerStockGauge* gauge = RanbuOf(chara);
  if (gauge == nullptr) return 0;
  // The cast comes before the division, so fractions survive: 150 points per stock give -0.5 * 1.5
  // = -0.75. No whole stock is taken on this path.
  if (awake) return AddGaugePoints(gauge, -0.5f * (static_cast<float>(gauge->pointsPerStock) / 100.0f));
  // Outside the awakening a use costs one stock and keeps the loose points: 3 of 3 becomes 2. With
  // no stock left the loose points are lost instead, and a count above the maximum drops to the
  // maximum.
  if (gauge->stocks == 0) {
    gauge->points = 0;
  } else if (gauge->stocks <= gauge->maxStocks) {
    --gauge->stocks;
  } else {
    gauge->stocks = gauge->maxStocks;
    gauge->points = 0;
  }
  return gauge->stocks;
}

bool CActFuncStatusRanbuGauge::Add(float x, int32_t, int32_t chara) { return AddChangesStocks(RanbuOf(chara), x); }

bool CActFuncStatusRanbuGauge::Drain(float x, bool keepMin, int32_t, int32_t chara) {
  PlayerStockGauge* gauge = RanbuOf(chara);
  if (gauge == nullptr) return false;
  // Taken before the drain so that the answer is true only for the call that empties the gauge,
  // not for later calls on an empty one.
  const bool wasEmpty = IsGaugeEmpty(*gauge);
  AddGaugePoints(gauge, -x);
  // The point is given back before the final test, so a gauge it lifts out of empty is not
  // reported as emptied.
  if (keepMin && IsGaugeEmpty(*gauge)) AddGaugePoints(gauge, 1.0f);
  return !wasEmpty && IsGaugeEmpty(*gauge);
}

void CActFuncStatusRanbuGauge::Clear(int32_t, int32_t chara) {
  if (PlayerStockGauge* gauge = RanbuOf(chara)) {
    gauge->points = 0;
    gauge->stocks = 0;
  }
}

void CActFuncStatusRanbuGauge::Fill(int32_t, int32_t chara) {
  if (PlayerStockGauge* gauge = RanbuOf(chara)) {
    gauge->stocks = gauge->maxStocks;
    gauge->points = 0;
  }
}

bool CActFuncStatusRanbuGauge::Step(bool awake, int32_t index, int32_t chara) {
  // True means there is nothing to drain: not awake, empty or no gauge. Drain's own answer is
  // dropped, so the frame that empties the gauge still returns false. A frame of 2 ticks drains 2
  // * 2 = 4.
  if (!awake || IsEmpty(index, chara)) return true;
  Drain(kRanbuDrainPerTick * FrameTicks(), false, index, chara);
  return false;
}

bool CActFuncStatusRanbuGauge::CheckStock(bool awake, int32_t, int32_t chara) {
  const PlayerStockGauge* gauge = RanbuOf(chara);
  if (gauge == nullptr) return false;
  // With a maximum of 3, a gauge of 2 stocks passes outside the awakening and fails during it.
  return awake ? gauge->stocks == gauge->maxStocks : gauge->stocks >= 1;
}

bool CActFuncStatusRanbuGauge::IsEmpty(int32_t, int32_t chara) {
  const PlayerStockGauge* gauge = RanbuOf(chara);
  // A missing gauge counts as empty, unlike in the awakening's test, so Step never drains without
  // one.
  return gauge == nullptr || IsGaugeEmpty(*gauge);
}

// -------------------------------------------------- the stratagem gauge

bool CActFuncStatusStratagem::Add(float x, int32_t, int32_t chara) {
  PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr && AddChangesStocks(&record->stratagem, x);
}

// ------------------------------------------------------------ the combo

void CActFuncStatusCombo::AddHit(bool own, int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  const int32_t level = slot >= 0 ? GetActorServices().playerWeaponSkillLevel(slot, kComboWindowSkill) : 0;
  // Level 2 with a skill value of 15 gives 90 + 2 * 15 = 120 ticks; a character without a slot has
  // level 0 and gets 90.
  const float window = kComboWindowTicks + static_cast<float>(level) * static_cast<float>(ComboWindowSkillValue());
  if (own) {
    // Stops at the top of the range, since signed overflow is undefined.
    ownCount = ownCount < INT32_MAX ? ownCount + 1 : ownCount;
    ownWindow = window;
  }
  PlayerGaugeRecord* record = GaugesOf(chara);
  // The actor's own count is already updated here, so it works without a record; the player's
  // window is left alone.
  if (record == nullptr) return;
  if (record->comboCount < INT32_MAX) ++record->comboCount;
  // Only the best is capped; the running count goes on past the limit.
  if (record->comboCount > record->bestCombo) record->bestCombo = std::min(record->comboCount, kBestComboLimit);
  playerWindow = window;
}

bool CActFuncStatusCombo::IsReached(int32_t n, bool own, int32_t, int32_t chara) {
  if (own) return ownCount >= n;
  const PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr && record->comboCount >= n;
}

bool CActFuncStatusCombo::IsZero(int32_t, int32_t chara) {
  const PlayerGaugeRecord* record = GaugesOf(chara);
  return record != nullptr && record->comboCount == 0;
}

void CActFuncStatusCombo::Step(float dt, int32_t, int32_t chara) {
  // A window at 0 is idle, so the count is cleared once, on the step that runs it out: 90 ticks at
  // 2 per step end on the 45th step.
  if (playerWindow > 0.0f) {
    playerWindow -= dt;
    if (playerWindow <= 0.0f) {
      playerWindow = 0.0f;
      if (PlayerGaugeRecord* record = GaugesOf(chara)) record->comboCount = 0;
    }
  }
  // Runs apart from the player's window, because a hit without `own` restarts only that one.
  if (ownWindow > 0.0f) {
    ownWindow -= dt;
    if (ownWindow <= 0.0f) {
      ownWindow = 0.0f;
      ownCount = 0;
    }
  }
}

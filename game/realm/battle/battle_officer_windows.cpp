#include "game/realm/battle/battle_officer_windows.h"

#include "game/data/state/officer_record.h"

namespace {

constexpr int32_t kCheckPageSetting = 8;
constexpr int32_t kCheckPageSettingMode10 = 3;
constexpr int32_t kMode10 = 10;

}  // namespace

int32_t SumMemberScores(const BattleMemberRecord& record) {
  int32_t total = 0;
  for (const BattleMemberSlot& slot : record.slots) total += IsOfficer(slot.officer) ? slot.troops : 0;
  return total;
}

void CDominyCommandBattleCtrlWindow::SetPreset(const BattleMemberRecord& preset) {
  members = preset;
  totalStrength = SumMemberScores(preset);
}

int32_t CDominyCommandBattleCtrlWindow::EntryOfficer(int32_t i) const {
  return i >= 0 && i < kBattleMemberSlots && IsOfficer(members.slots[i].officer) ? members.slots[i].officer : -1;
}

int32_t CDominyCommandBattleCtrlWindow::EntryScore(int32_t i) const {
  return i >= 0 && i < kBattleMemberSlots ? members.slots[i].troops : 0;
}

int32_t CDominyCommandBattleCtrlWindow::EntryMarked(int32_t mark) const {
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    if (members.slots[i].playerMark == mark && IsOfficer(members.slots[i].officer)) return i;
  }
  return -1;
}

void CDominyCommandAttackBushouCheckCtrlWindow::SetMode(int32_t newMode) {
  mode = newMode;
  pageSetting = newMode == kMode10 ? kCheckPageSettingMode10 : kCheckPageSetting;
}

void CDominyCommandAttackBushouCheckCtrlWindow::BuildCheckedMembers(BattleMemberRecord* out) const {
  if (out != nullptr) *out = members;
}

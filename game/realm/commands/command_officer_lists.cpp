#include "game/realm/commands/command_officer_lists.h"

#include "game/data/state/record_text_getters.h"

namespace {

constexpr int32_t kDisabledColour = 5;

}  // namespace

// ------------------------------------------------------------------- names

const char* GetCommandOfficerName(int32_t officer) {
  if (!IsOfficer(officer)) return "";
  // Created officers are named by their created record.
  const char* name = officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer
                         ? GetEditOfficerName(officer)
                         : GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
  return name != nullptr ? name : "";
}

// ------------------------------------------------------------------- lines

namespace {

// The officer's name on the line, greyed while refused; a line without an
// officer keeps what it showed.
void ShowOfficerOnLine(CUiSimpleLine* line, int32_t officer) {
  if (!IsOfficer(officer)) return;
  line->text = GetCommandOfficerName(officer);
  line->colour = line->disabled ? kDisabledColour : -1;
}

}  // namespace

void CUiLineDominyBushouSendDiplo::Update() { ShowOfficerOnLine(this, static_cast<int32_t>(item)); }

void CUiLineDominyBushouFriendshipAndCost::Update() { ShowOfficerOnLine(this, static_cast<int32_t>(item)); }

// ------------------------------------------------------------ list windows

int32_t CDominyCommandSelBushouCostWindow::GetLineCost() const {
  return GetOfficerHireCost(GetCurrentItem(), costListA != 0);
}

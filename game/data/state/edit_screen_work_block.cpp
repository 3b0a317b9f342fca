#include "game/data/state/edit_screen_work_block.h"

#include "game/data/state/state_services.h"

namespace {
const EditScreenWorkBlockView& View() { return GetStateServices().editScreenWorkBlock; }
}  // namespace

EditWeaponSubstituteLookup GetEditWeaponSubstituteLookup() { return View().weaponSubstitute; }

int32_t GetEditScreenOfficerFlags(int32_t n) {
  if (n < 0 || n >= kEditScreenOfficerCount) return -1;
  const EditScreenWorkBlockView& view = View();
  if (view.officerFlags == nullptr) return -1;
  const int32_t flags = view.officerFlags(n);
  return flags >= 0 && flags <= 0xFFFF ? flags : -1;
}

int32_t GetEditScreenModelValue(int32_t model) {
  const EditScreenWorkBlockView& view = View();
  if (view.modelValue == nullptr) return -1;
  return view.modelValue(model);
}

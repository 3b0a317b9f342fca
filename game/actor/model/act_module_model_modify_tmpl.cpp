/*
 * Derives from an actor's status the character id, direction and linked value that the skeleton
 * modifiers are set up with, and whether full-body IK is left out.
 */
#include "game/actor/model/act_module_model_modify_tmpl.h"

#include "game/actor/core/actor_queries.h"

int32_t ModifierCharacterId(CActModuleStatusBase* status) {
  if (status == nullptr) return -1;
  const int32_t own = status->GetModelId();
  if (!IsStatusKindInMainSet(status) && own != -1) return own;
  const bool alternative = IsStatusKindInSubSet(status) || (status->FirstFlags() & kStatusOfficer) != 0;
  return alternative ? status->GetModelPartId(0) : -1;
}

int32_t ModifierDirection(const CActModuleStatusBase* status) {
  const uint32_t flags = status != nullptr ? status->FirstFlags() : 0;
  // Bit 0x1 is tested first, so flags of 0x3 give 0.
  if ((flags & 0x1) != 0) return 0;
  if ((flags & 0x2) != 0) return 1;
  return 255;
}

int32_t ModifierLinkedValue(CActModuleStatusBase* status, int32_t a) {
  if (status == nullptr) return -1;
  // Both ranges include their ends: 2717 is linked, while 2718 is linked only through the sub set.
  const bool linked = IsStatusKindInSubSet(status) || (a >= 2710 && a <= 2717) || (a >= 2867 && a <= 2916);
  return linked ? status->GetSpawnParam() : -1;
}

bool ModifierSkipsFbIk(CActModuleStatusBase* status) {
  return status != nullptr && IsVehicleKind(status->kind) && (IsCharaFlag6Set(status) || IsCharaFlag5Only(status));
}

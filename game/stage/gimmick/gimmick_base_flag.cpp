/*
 * Raises a flag design by showing its part and remembers that part's number in design. Requests
 * act on the parts directly and not through SetState, which merely stores its number. Attach
 * starts with all parts hidden and no design.
 */
#include "game/stage/gimmick/gimmick_base_flag.h"

#include "game/stage/gimmick/gimmick_parts.h"

namespace {

bool IsDesign(int32_t design) { return design >= 0 && design < CGimmickBaseFlag::kDesigns; }

}  // namespace

void CGimmickBaseFlag::Attach(StageObjectRecord* newOwner) {
  IGimmickDynamicBase::Attach(newOwner);
  design = kNoDesign;
  state = 0;
  HideGimmickPart(this, kGimmickAllParts, true);
}

bool CGimmickBaseFlag::SetState(int32_t newState) {
  state = newState;
  return true;
}

bool CGimmickBaseFlag::SetBaseFlagDesign(int32_t newDesign) {
  if (!IsDesign(newDesign)) return false;
  // The old part is hidden first, so raising the current design again still ends with it visible.
  if (IsDesign(design)) HideGimmickPart(this, design, true);
  design = newDesign;
  ShowGimmickPart(this, design);
  return true;
}

void CGimmickBaseFlag::ClearStageFlagDesign() {
  if (kind == kGimmickKindStageFlag) design = kNoDesign;
}

bool CGimmickBaseFlag::ApplyRequest(int32_t request) {
  switch (request) {
    case 1:
    case 2:
    case 3:
      return SetBaseFlagDesign(request);
    case 0:
    case 4:
      // Kinds other than the stage flag keep their design number after this, so lowering them
      // twice repeats the hide.
      if (IsDesign(design)) HideGimmickPart(this, kGimmickAllParts, true);
      ClearStageFlagDesign();
      return true;
    default:
      return false;
  }
}

bool CGimmickBaseFlag::IsRequestReached(int32_t request) {
  switch (request) {
    case 0:
    case 4:
      return true;
    case 1:
      return design == 0;
    case 2:
      return design == 2;
    case 3:
      return design == 3;
    default:
      return false;
  }
}

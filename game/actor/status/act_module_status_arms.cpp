#include "game/actor/status/act_module_status_arms.h"

namespace {
constexpr int32_t kSingleOperatorKind = 44;
}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusArms::~CActModuleStatusArms() = default;

void CActModuleStatusArms::Setup() {
  if (kind == kSingleOperatorKind) armsFlags |= kArmsFlagSingleOperator;
}

int32_t CActModuleStatusArms::Reset() {
  operatorLink.Forget();
  armsFlags = 0;
  return CActModuleStatusBase::Reset();
}

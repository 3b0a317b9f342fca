#include "game/actor/input/act_module_input_sync.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"

namespace {

// The action state of a rider who may start or continue an attack string.
constexpr int32_t kSyncRiderStringState = 21;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputSync::~CActModuleInputSync() = default;

void CActModuleInputSync::Reset() {
  CActModuleInput::Reset();
  master = nullptr;
}

void CActModuleInputSync::Update() {
  if (master != nullptr) {
    SetDirection(master->GetDirection(), kFullStrength);
    SetInputWord(master->GetInputWord());
    if (status != nullptr && IsVehicleKind(status->kind)) {
      CActDataBase* rider = status->GetRider();
      if (rider != nullptr && rider->GetAction()->TestActionState(kSyncRiderStringState)) {
        SetInputWord(master->GetInputWord() & ~kAttackButtonsWord);
      }
    }
  }
  CActModuleInput::Update();
}

#include "game/actor/input/act_module_input_sync.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_status_base.h"

namespace {

// Buttons 0 and 1, pressed and held: the attack buttons.
constexpr uint64_t kSyncAttackButtonsWord = 0x1800003;
// The action state of a rider who may start or continue an attack string.
constexpr int32_t kSyncRiderStringState = 21;

// Mounts and the ridden arms: their rider's attacks are the rider's own.
bool IsRiddenKind(int32_t kind) { return kind == 46 || kind == 47 || kind == 48 || kind == 90; }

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
    if (status != nullptr && IsRiddenKind(status->kind)) {
      CActDataBase* rider = status->GetRider();
      if (rider != nullptr && rider->GetAction()->TestActionState(kSyncRiderStringState)) {
        SetInputWord(master->GetInputWord() & ~kSyncAttackButtonsWord);
      }
    }
  }
  CActModuleInput::Update();
}

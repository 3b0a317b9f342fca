#include "game/actor/input/act_module_input_auto_pad.h"

#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr uint64_t kAttackPresses = 0x3;          // buttons 0 and 1 pressed
constexpr uint64_t kButton0 = 0x1;
constexpr uint64_t kButton1 = 0x2;
constexpr uint64_t kCounterButton = 0x10;  // button 4
constexpr uint64_t kEvadeButton = 0x20;    // button 5
constexpr int32_t kAutoComboOption = 4;    // the pad option byte
constexpr uint64_t kActionBusy = 0x1000;

// The action states asked: of the hit target (the second weight table),
// and of the own action while a string runs (21: a string may start or
// go on; 18: the next press is button 0 until the string's length).
constexpr int32_t kStateTargetForTableB = 3;
constexpr int32_t kStateStringStep = 18;
constexpr int32_t kStateAttackString = 21;

struct ComboWeights {
  int32_t weights[CActModuleInputAutoPad::kComboCount];
  int32_t bonus;
};
constexpr ComboWeights kDefaultWeights = {{0, 2, 10, 15, 30, 13, 15}, 15};
// While the hit target is in action state 3.
constexpr ComboWeights kTargetStateWeights = {{0, 2, 3, 30, 5, 35, 5}, 20};

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputAutoPad::~CActModuleInputAutoPad() = default;

void CActModuleInputAutoPad::Reset() {
  comboIndex = kNoCombo;
  CActModuleInputPad::Reset();
}

void CActModuleInputAutoPad::ChooseCombo() {
  CActDataBase* target = status->GetHitTarget();
  const bool tableB = target != nullptr && target->GetAction()->TestActionState(kStateTargetForTableB);
  const ComboWeights& table = tableB ? kTargetStateWeights : kDefaultWeights;
  int32_t weights[kComboCount];
  for (int32_t i = 0; i < kComboCount; ++i) weights[i] = table.weights[i];
  const ActorServices& services = GetActorServices();
  bool bonusApplied = false;
  if (services.isUsingOwnWeapon(status->owner)) {
    const int32_t favourite = services.favouriteString(padIndex == 0 ? 0 : 1);
    const int32_t f = favourite < 0 ? 0 : favourite + 1;
    if (f < kComboCount) weights[f] += table.bonus;
    bonusApplied = true;
  }
  const int32_t r = static_cast<int32_t>(NextRandom() % 100);
  int32_t sum = 0;
  comboIndex = kNoCombo;
  for (int32_t i = 0; i < kComboCount; ++i) {
    sum += weights[i];
    if (sum > r) {
      comboIndex = i;
      return;
    }
  }
  if (!bonusApplied) comboIndex = static_cast<int32_t>(NextRandom() % kComboCount);
}

void CActModuleInputAutoPad::StepString(CActModuleActionBase* action, uint64_t* word) const {
  const int32_t d = comboIndex;
  if (d < 0 || d >= kComboCount) return;
  const bool busy = (action->actionFlags & kActionBusy) != 0;
  if (busy) return;
  if (d == kComboCount - 1) {
    *word |= kButton0;
    return;
  }
  const uint32_t e = static_cast<uint32_t>(d + 1);
  const uint32_t n = action->GetChainCount();
  if (n > e) return;
  if (action->TestActionState(kStateStringStep)) {
    *word |= n < e ? kButton0 : kButton1;
  } else if (n == e || n == 0) {
    *word |= kButton1;
  }
}

uint64_t CActModuleInputAutoPad::FilterPadWord(uint64_t word) {
  if (IsPadInputBlocked()) return 0;
  if (PadOptionByte(kAutoComboOption) < 1) return word;
  if ((word & kAttackPresses) == 0) return word;
  // Without an actor to ask, the press passes as it is.
  CActDataBase* actor = status != nullptr ? status->owner : nullptr;
  if (actor == nullptr) return word;
  CActModuleActionBase* action = actor->GetAction();
  uint64_t w = word & ~kAttackButtonsWord;
  if (action->TestActionState(10) && action->TestActionState(2) && action->TestActionState(25) &&
      action->GetCurrentNodeValue() < 0.0f && (status->FirstFlags() & kStatusDead) == 0) {
    return w | kEvadeButton;
  }
  if (status->HasCounterPartner(false)) return w | kCounterButton;
  if (action->TestActionState(kStateAttackString)) {
    if (comboIndex < 0 || comboIndex >= kComboCount) ChooseCombo();
    StepString(action, &w);
    return w;
  }
  comboIndex = (word & kButton1) != 0 ? 0 : kNoCombo;
  return word;
}

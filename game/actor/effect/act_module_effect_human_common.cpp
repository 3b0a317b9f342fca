#include "game/actor/effect/act_module_effect_human_common.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHumanCommon::~CActModuleEffectHumanCommon() = default;

void CActModuleEffectHumanCommon::Update() {
  UpdateStates();
  UpdateTalk();
}

#include "game/actor/action/act_module_action_mirror_clone.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMirrorClone::~CActModuleActionMirrorClone() = default;

void SetMirrorClone(CActModuleActionMirrorClone* mirror, uint32_t param, float time) {
  if (mirror == nullptr) return;
  mirror->mirrorParam = param;
  mirror->actionTime = time;
}

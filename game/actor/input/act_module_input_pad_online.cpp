#include "game/actor/input/act_module_input_pad_online.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputPadOnline::~CActModuleInputPadOnline() = default;

void CActModuleInputPadOnline::ReadSticks() {
  rawStickX = 0;
  rawStickY = 0;
  SetDirection(0.0f, kFullStrength);
}

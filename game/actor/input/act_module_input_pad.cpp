#include "game/actor/input/act_module_input_pad.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/input/actor_input_record.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputPad::~CActModuleInputPad() = default;

void CActModuleInputPad::Start() {
  CActModuleInput::Start();
  rotationSense = kSenseNone;
}

void CActModuleInputPad::Reset() {
  CActModuleInput::Reset();
  ResetRotary();
  ResetFlick();
}

void CActModuleInputPad::StepStickRecognisers(int32_t rawX, int32_t rawY) {
  StepRotary(rawX, rawY);
  StepFlick(rawX, rawY, ActorFrameStep());
}

uint8_t CActModuleInputPad::StickRecognitionFlags() const {
  uint8_t flags = 0;
  if (HasRotation()) flags |= kInputRecordRotary;
  if (HasFlick(kFlickLeft)) flags |= kInputRecordLeftFlick;
  if (HasFlick(kFlickRight)) flags |= kInputRecordRightFlick;
  if (HasFlick(kFlickDown)) flags |= kInputRecordDownFlick;
  return flags;
}

#include "sound/managers/sound_managers.h"

#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

bool CreateSoundManagers() {
  bool ok = CreateBgmManager();
  ok &= CreateSeManager();
  ok &= CreateVoiceManager();
  return ok;
}

void DestroySoundManagers() {
  DestroyVoiceManager();
  DestroySeManager();
  DestroyBgmManager();
}

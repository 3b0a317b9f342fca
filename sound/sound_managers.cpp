/*
 * Creates the sound managers one after another, trying each even after a failure, and destroys
 * them in reverse order.
 */
#include "sound/sound_managers.h"

#include "sound/bgm_manager.h"
#include "sound/se_manager.h"
#include "sound/voice_manager.h"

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

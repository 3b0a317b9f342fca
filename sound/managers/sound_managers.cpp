/*
 * Forwards start-up and shutdown to the layer's life cycle, sound manager included.
 */
#include "sound/managers/sound_managers.h"

#include "sound/managers/sound_manager.h"

bool CreateSoundManagers() { return InitSoundManagers(); }

void DestroySoundManagers() { ReleaseSoundManagers(); }

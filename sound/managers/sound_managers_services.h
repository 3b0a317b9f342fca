#pragma once
// SoundManagersServices: what the game's sound managers ask of the layers
// above them: which additional-content items are registered, the option
// volumes of the settings block and the game-mode flags. The shell
// installs the set once at start-up (InstallGameServices) and removes it at
// shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the one the managers meet
// while its owner does not exist. A member set to null counts as absent
// too.

#include "sound/managers/battle_sound_queries.h"
#include "sound/managers/dlc_item_query.h"

struct SoundManagersServices {
  // Whether an additional-content item is registered. Production: the
  // additional-content registry (it answers only while it runs). Default:
  // no item is registered.
  DlcItemQuery isItemRegistered = [](uint32_t) { return false; };
  // An option volume of the settings block as stored (channel 0 music,
  // 1 sound effects, 2 voices; meant to be 0..15, read clamped).
  // Production: the settings block. Default: 15, the settings' default.
  int32_t (*optionVolume)(int32_t channel) = [](int32_t) { return 15; };
  // The game-mode state's flag words: true when (a & A) | (b & B) is not 0.
  // The sound-effect manager plays only interface and officer sounds
  // while A has 8. Production: TestGameModeFlags. Default: no flag set.
  bool (*gameModeFlags)(uint32_t a, uint32_t b) = [](uint32_t, uint32_t) { return false; };
  // The path of additional-content file `id` into `path` (260 bytes);
  // false when there is none. Production: the additional-content
  // registry's path rule. Default: no path, so no additional music opens.
  bool (*dlcFilePath)(int32_t id, char* path) = [](int32_t, char*) { return false; };
  // Marks music number n as heard in the game progress data. Production:
  // MarkBgmHeard on the progress table (both copies). Default: nothing.
  void (*markBgmHeard)(int32_t n) = [](int32_t) {};
  // Sets the additional-content registry's load progress (0..1), which the
  // voice-pack tables' reading carries from 0.8 towards 1.0. Production:
  // the registry's progress value. Default: nothing.
  void (*setDlcProgress)(float value) = [](float) {};
  // The voice value of edit officer `editIndex` (0 = officer 850): its
  // signed voice byte scaled by its body, moved toward zero with `shift`;
  // 0.0 without the edit-officer table or the officer. Production:
  // GetEditOfficerVoiceValue. Default: 0.0, as without the table.
  float (*editOfficerVoiceValue)(int32_t editIndex, bool shift) = [](int32_t, bool) { return 0.0f; };
  // What the battle sound manager reads of the battle, actors, cameras,
  // stage and event scenes. Default: a battle without any of them.
  BattleSoundQueries battle;
};

// The set in place: the installed one, else the defaults.
const SoundManagersServices& GetSoundManagersServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread; read by the bundle check and the streaming threads too.
void InstallSoundManagersServices(const SoundManagersServices* services);

// Linux door to WinMain: configure the platform layer from the environment,
// build the shell's statics (after pf, before everything of the game),
// give the modes the screens (the front end's, the gallery's, the
// dictionary's, the edit mode's, the free mode's run, the realm mode's
// load screen, start step, residence and its way-of-life, chronology and
// game-clear screens) and the battle scene of the libraries
// above the shell and the battle scene its info menu, the demo system its
// places in the services of the rest of the game (its life cycle, its step
// and its world release among them), run the program, and leave through
// the platform's exit so its teardown happens after the game's exit-time
// destructors.

#include "game/app/shell_statics.h"
#include "game/app/win_main.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/event/scene/demo_install.h"
#include "game/modes/dictionary/screens/dictionary_screens.h"
#include "game/modes/edit/edit_frame.h"
#include "game/modes/free/free_mode.h"
#include "game/modes/front_end_screens.h"
#include "game/modes/gallery/screens/gallery_screens.h"
#include "game/modes/infomenu/info_menu_pause.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/screens/dominy_simple_frame_install.h"
#include "game/realm/startup/dominy_start_step.h"
#include "pf/os/system.h"
#include "pf/pf.h"

int main() {
  pf::Init(pf::ConfigFromEnvironment("qd7rlm"));
  InitShellStatics();
  InstallFrontEndScreens();
  InstallGalleryScreens();
  InstallDictionaryScreens();
  InstallEditScreens();
  InstallFreeMode();
  InstallBattleScene();
  InstallInfoMenu();
  InstallDominySimpleFrames();
  InstallDominyResidence();
  InstallDominyStartup();
  // Last: the demo's members go into the sets the installers above put in
  // place, one of which is made from scratch.
  InstallDemoSystem();
  pf::os::ExitProcess(static_cast<uint32_t>(WinMain(nullptr, nullptr, "", 0)));
}

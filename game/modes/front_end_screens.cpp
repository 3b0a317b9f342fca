#include "game/modes/front_end_screens.h"

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/app/movie_window.h"
#include "game/modes/main_menu_frame.h"
#include "game/modes/option_frame.h"
#include "game/modes/title_credit_frame.h"

namespace {

ModeServices g_services;

CFrame* CreateFrontEndScreen(SCREEN_ID id) {
  switch (id) {
    case SCREEN_TITLE_CREDIT: return NewOnProgramHeap<CTitleCreditFrame>();
    case SCREEN_MAIN_MENU: return NewOnProgramHeap<CMainMenuFrame>();
    case SCREEN_OPTION: return NewOnProgramHeap<COptionFrame>();
    default: return nullptr;
  }
}

void DestroyFrontEndScreen(CFrame* frame) { DeleteOnProgramHeap(frame); }

int32_t MainMenuSelection(CFrame* frame) {
  auto* menu = dynamic_cast<CMainMenuFrame*>(frame);
  return menu != nullptr ? menu->selection[0] : -1;
}

// The modes ask whether the movie ended by itself; a movie that is not
// available counts as played.
bool PlayModeMovie(int32_t movie, bool skippable, bool confirm) {
  return !PlayMovie(movie, skippable, confirm);
}

}  // namespace

void InstallFrontEndScreens() {
  g_services = GetModeServices();
  g_services.createScreen = &CreateFrontEndScreen;
  g_services.destroyScreen = &DestroyFrontEndScreen;
  g_services.mainMenuSelection = &MainMenuSelection;
  g_services.playMovie = &PlayModeMovie;
  InstallModeServices(&g_services);
}

/*
 * Supplies the front-end entries of the mode services: creating, destroying and querying screens,
 * online lobby set-up and release, and movie playback. InstallFrontEndScreens copies the current
 * set, replaces these six entries and installs the result, after which the modes reach the screens
 * through the function pointers.
 */
#include "game/modes/front_end_screens.h"

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/app/movie_window.h"
#include "game/modes/main_menu_frame.h"
#include "game/modes/online_join_frame.h"
#include "game/modes/option_frame.h"
#include "game/modes/title_credit_frame.h"

namespace {

// Static storage keeps the address passed to InstallModeServices valid after the installer
// returns.
ModeServices g_services;

CFrame* CreateFrontEndScreen(SCREEN_ID id) {
  switch (id) {
    case SCREEN_TITLE_CREDIT: return NewOnProgramHeap<CTitleCreditFrame>();
    case SCREEN_MAIN_MENU: return NewOnProgramHeap<CMainMenuFrame>();
    case SCREEN_OPTION: return NewOnProgramHeap<COptionFrame>();
    case SCREEN_ONLINE_JOIN: return NewOnProgramHeap<COnlineJoinFrame>();
    default: return nullptr;
  }
}

// Must pair with CreateFrontEndScreen, which allocates on the program heap.
void DestroyFrontEndScreen(CFrame* frame) { DeleteOnProgramHeap(frame); }

int32_t MainMenuSelection(CFrame* frame) {
  // A null frame or another kind of screen fails the cast and reports -1.
  auto* menu = dynamic_cast<CMainMenuFrame*>(frame);
  return menu != nullptr ? menu->selection[0] : -1;
}

void PrepareOnlineLobby(CFrame* frame, OnlineJoinRequest* request) {
  SetUpOnlineLobbyFrame(dynamic_cast<COnlineJoinFrame*>(frame), request);
}
void ReleaseOnlineLobby(CFrame* frame) { ReleaseOnlineLobbyFrame(dynamic_cast<COnlineJoinFrame*>(frame)); }

// The modes ask whether the movie ended by itself; a movie that is not
// available counts as played.
bool PlayModeMovie(int32_t movie, bool skippable, bool confirm) {
  return !PlayMovie(movie, skippable, confirm);
}

}  // namespace

void InstallFrontEndScreens() {
  // Copy first: starting from an empty set would lose entries installed by others.
  g_services = GetModeServices();
  g_services.createScreen = &CreateFrontEndScreen;
  g_services.destroyScreen = &DestroyFrontEndScreen;
  g_services.mainMenuSelection = &MainMenuSelection;
  g_services.playMovie = &PlayModeMovie;
  g_services.prepareOnlineLobby = &PrepareOnlineLobby;
  g_services.releaseOnlineLobby = &ReleaseOnlineLobby;
  InstallModeServices(&g_services);
}

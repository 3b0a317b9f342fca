#pragma once
// CGalleryMainWin: the gallery's main window: the seven-item gallery menu
// and the sub-screens its items open. While a sub-screen has the screen
// the menu is closed; the sub-screen's end brings the menu back, or, when
// it left a request for the mode, ends the gallery screen.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_chara_win.h"
#include "game/modes/gallery/screens/gallery_chronology_win.h"
#include "game/modes/gallery/screens/gallery_ending_win.h"
#include "game/modes/gallery/screens/gallery_event_win.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/modes/gallery/screens/gallery_wallpaper_win.h"
#include "game/modes/gallery/screens/gallery_weapon.h"
#include "game/ui/command_menus.h"

inline constexpr int32_t kGallerySubScreenCount = 7;
// Menu items (gallery menu ids) and the sub-screens they open.
inline constexpr int32_t kGalleryItemCharacters = 0;
inline constexpr int32_t kGalleryItemMovies = 1;
inline constexpr int32_t kGalleryItemEvents = 2;
inline constexpr int32_t kGalleryItemEndings = 3;
inline constexpr int32_t kGalleryItemWeapons = 4;
inline constexpr int32_t kGalleryItemWallpapers = 5;
inline constexpr int32_t kGalleryItemChronology = 6;
inline constexpr int32_t kGalleryMainGuideRow = 184;
inline constexpr int32_t kGalleryMainMessage = 17;

// The achievement event that entering item `item` posts; -1 none (also
// for an item outside 0..6).
int32_t GalleryItemAchievement(int32_t item);
// The item a played request of `kind` reopens (1 movies, 2 events, 3
// endings); -1 for any other kind.
int32_t GalleryItemForRequest(int32_t kind);

class CGalleryMainWin : public CGallerySubMenuWin {
 public:
  CGalleryMainWin();

  // Slot 6: outside a transition the menu's input step.
  bool Input() override;
  // The current sub-screen cleared; the sub-screens linked with
  // OnGallerySubScreenEnd as their end callback, the menu with
  // OnGalleryMenuDecide as its listener.
  void LinkChildren() override;
  void TearDown() override;

  // The sub-screen of `item`, null for an item without one.
  CGallerySubMenuWin* SubScreen(int32_t item) const;
  // Installs `screen` as the sub-screen of `item` (0..6); the main window
  // registers the seven it owns at construction.
  void SetSubScreen(int32_t item, CGallerySubMenuWin* screen);

  CGalleryMenu menu;
  // The sub-screens, each registered as its item's at construction.
  CGalleryCharaWin charaWin;
  CGalleryWeaponWin weaponWin;
  CGalleryChronologyWin chronology;
  CGalleryMovieWin movieWin;
  CGalleryWallpaperWin wallpaperWin;
  CGalleryEventWin eventWin;
  CGalleryEndingWin endingWin;
  CGallerySubMenuWin* subScreens[kGallerySubScreenCount] = {};
  CGallerySubMenuWin* current = nullptr;
};

// With a movie, event or ending request still set (the screen was rebuilt
// after playing it) the sub-screen it came from opens and takes the focus;
// otherwise the request is cleared and the main window opens with its
// guide, message and menu.
void OpenGalleryMainWin(CGalleryMainWin* window);
// Closing (unless closed), the menu deactivated with the inactive cursor,
// the screen guide hidden and the frame's message owner reset.
void CloseGalleryMainWin(CGalleryMainWin* window);
// The menu's listener (target: the main window).
void OnGalleryMenuDecide(void* window, int32_t event);
// Every sub-screen's end callback (owner: the main window).
void OnGallerySubScreenEnd(void* window);

#pragma once
// The character gallery: the character whose menu is open, the kingdom
// tab an officer is listed under, the two rest counters by which the model
// preview follows the cursor only once it stays put (a costume's name is
// GetCostumeName's), and the character menu with its views (the model
// viewer, the picture pages, the voices), its costume list and their
// shared end.
//
// Threads: the thread that steps the screen.

#include <array>
#include <cstdint>

#include "game/modes/gallery/screens/gallery_chara_look_win.h"
#include "game/modes/gallery/screens/gallery_chara_model_win.h"
#include "game/modes/gallery/screens/gallery_chara_name.h"
#include "game/modes/gallery/screens/gallery_costume_list.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/modes/gallery/screens/gallery_voice_win.h"
#include "game/ui/command_menus.h"

inline constexpr int32_t kGalleryCharacterCount = 83;
// Values from this one up count as no character.
inline constexpr int32_t kGalleryNoCharacter = 100;
inline constexpr int32_t kGalleryKingdomTabs = 5;
// Ticks the officer cursor rests before the model follows it.
inline constexpr int32_t kGalleryCursorRestTicks = 15;
inline constexpr int32_t kGalleryCharaGuideRow = 178;
inline constexpr int32_t kGalleryCharaSelectMessage = 95;
inline constexpr int32_t kGalleryCharaMenuMessage = 96;
inline constexpr int32_t kGalleryCostumeMessage = 8;
// The pressed-button bit of the costume button.
inline constexpr uint32_t kGalleryCostumeButton = 0x100000;

// The officer id (0..82) whose character menu is open; -1 none.
int32_t GetSelectedGalleryCharacter();
void SetSelectedGalleryCharacter(int32_t officer);
// Whether `officer` names a character (below 100 and not negative).
bool IsGalleryCharacter(int32_t officer);

// The tab (0..4) an officer of kingdom byte `kingdom` is listed under:
// kingdoms 0..3 their own tab, any other value tab 4.
int32_t GalleryKingdomTab(int8_t kingdom);

// The officer cursor's rest: the counter grows by `ticks` while the cursor
// stays on the same officer and restarts at 0 when it moves. True (and the
// counter back to 0) when the model is to show the officer under the
// cursor: the window is at rest and the counter has reached 15.
bool StepGalleryCursorRest(int32_t* counter, bool sameOfficer, int32_t ticks, bool inTransition);

// ------------------------------------------------------- the character menu ---

// The menu's items: the model viewer, the picture pages, the voices.
inline constexpr int32_t kCharaMenuModel = 0;
inline constexpr int32_t kCharaMenuPictures = 1;
inline constexpr int32_t kCharaMenuVoices = 2;

class CGalleryCharaMenuWin : public CGallerySubMenuWin {
 public:
  // Slot 6: outside a transition the menu's input step.
  bool Input() override;
  // Opening, closing, busy, or waiting for the viewer's content.
  bool IsInTransition() override;
  // Side slide, message 96; the menu linked with OnCharaMenuEvent, the
  // views with OnCharaViewEnd and the costume list with
  // OnCharaMenuCostumeEnd as their end callbacks.
  void LinkChildren() override;
  void TearDown() override;
  // Shows the guides held back by Open once the viewer's content loaded.
  void UpdateContents() override;
  // The menu activated with its cursor; the guides shown at once when the
  // viewer's content has loaded, else once it has.
  void Open(bool immediate) override;
  // Guides hidden, the menu deactivated with the idle cursor.
  void Close(bool immediate) override;

  // The view of `item`: the model viewer, the picture pages or the
  // voices; null for any other item (refused).
  CGallerySubMenuWin* View(int32_t item);
  // Decide sound, this menu closed, `view` opened with the focus.
  void OpenView(CGallerySubMenuWin* view);
  // The three views, in item order.
  std::array<CGallerySubMenuWin*, 3> Views();

  CGalleryBushouListMenuWindow menu;
  CGalleryCharaModelWin modelWin;
  CGalleryCharaLookWin lookWin;
  CGalleryVoiceWin voiceWin;
  CUiChangeCostumeListWindow costumeList;
  CGallerySubMenuWin* current = nullptr;
  // The music's fader level before the voice window lowered it; 0 none.
  float savedMusicVolume = 0.0f;
  uint8_t waitingForContent = 0;
  uint8_t menuActive = 0;
};

// The menu's listener (target: the character menu): decide opens the view
// of the item (the model hidden for the pictures), cancel ends the menu,
// the costume button opens the costume list for the selected character.
void OnCharaMenuEvent(void* menuWin, int32_t event);
// The end callback of the menu's costume list (owner: the character menu):
// the list deactivated, the menu back with its guides and the focus.
void OnCharaMenuCostumeEnd(void* menuWin);
// The end callback of the model, picture and voice windows (owner: the
// character menu): the view closed, the menu back with its guides and the
// focus, the model shown again and the name plate put back, guide 178
// asked for again when another is up, and the music's level put back at
// once after the voices.
void OnCharaViewEnd(void* menuWin);

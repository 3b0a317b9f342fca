#pragma once
// The gallery's chronology: the four chronicles the progress data keeps
// (the officer played, a title and a count), and the chronicle under the
// cursor in the realm chronology's display list, which the player may
// enter to scroll through it.
//
// Sections: the record list, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/realm/chronology/chronology_disp_window.h"
#include "game/realm/chronology/chronology_slot_list.h"
#include "game/ui/list_model/list_window.h"

struct PlayerBlock;

inline constexpr int32_t kGalleryChronicleCount = kChronologySlotCount;
inline constexpr int32_t kGalleryChronologyLayout = kChronologySlotLayout;
inline constexpr int32_t kGalleryChronologyMessage = 110;
inline constexpr int32_t kGalleryChronologyGuideRow = 187;
// Help texts of the record list and of the display.
inline constexpr int32_t kGalleryChronologyListMessage = 8;
inline constexpr int32_t kGalleryChronologyDisplayMessage = 1;
inline constexpr float kGalleryChronologyListX = 102.0f;
inline constexpr float kGalleryChronologyListY = 136.0f;

// Chronicle `record` (0..3) of the live progress copy (GetChronologySlot).
const PlayerBlock* GetGalleryChronicle(int32_t record);

// ----------------------------------------------------------------- the window ---

// The realm's display, but cancel reaches the gallery.
class CGalleryChronologyDispWindow : public CDominyChronologyDispWindow {
 public:
  bool OnCancel() override { return true; }
};

class CGalleryChronologyWin : public CGallerySubMenuWin {
 public:
  // Slot 6: the record list's input; a cancel it left ends the window.
  bool Input() override;
  // Slide 1, message 110, guide 187; both lists set up with the shared
  // callback and linked; the display shows chronicle 0.
  void LinkChildren() override;
  void TearDown() override;
  // The record list active, guides shown, list help text.
  void Open(bool immediate) override;
  // Guides hidden, the record list idle.
  void Close(bool immediate) override;

  CListWindow<CChronologyRecordList> recordList;
  CGalleryChronologyDispWindow display;
  // 0 the record list has the pad, 1 the display.
  int32_t displayOpen = 0;
};

// The focus from the record list to the display.
void OpenGalleryChronicleDisplay(CGalleryChronologyWin* window);
// The listener of both lists (target: the window).
void OnGalleryChronologyEvent(void* window, int32_t event);

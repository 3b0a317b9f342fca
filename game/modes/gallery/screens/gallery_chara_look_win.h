#pragma once
// The character gallery's picture pages: one page of six pictures of the
// selected character, each in a panel with a caption; five characters
// have a second page, chosen with two tabs. The pictures are archive files
// read one after another by background reader 0 and fade in as they
// arrive; leaving the window or switching the page cancels what is still
// queued, and the window does not end before a read that had started has
// finished (its texture is released then).
//
// Sections: the pages, the loads, the tab control, the window.
//
// Threads: everything on the thread that steps the screen, except the
// picture job (LoadCharaPagePicture), which runs on reader 0's thread and
// touches only the slot being read while that slot is in the reading
// state; the slot's state, file id and texture are atomics for it.

#include <atomic>
#include <cstdint>

#include "game/data/archive/back_readers.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/list_tab.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kCharaPagePictures = 6;
// One past the last archive id: no file.
inline constexpr int32_t kNoCharaPageFile = kNoBackgroundFileId;
inline constexpr int32_t kCharaPageBase = 28668;
inline constexpr int32_t kCharaCaptionRow = 1530;
inline constexpr int32_t kGalleryLookGuideRow = 182;
inline constexpr int32_t kGalleryLookMessage = 1;
// Ticks a picture fades in over once loaded.
inline constexpr int32_t kCharaPictureFadeTicks = 12;
// Frames after a tab key before the new page is asked for.
inline constexpr int32_t kCharaPageRequestDelay = 3;
inline constexpr uint32_t kCharaPageReadPriority = 32;
inline constexpr int32_t kCharaPageReader = 0;
// Pressed-button bits of the previous and next tab.
inline constexpr uint32_t kCharaPagePrevTabBit = 0x40000;
inline constexpr uint32_t kCharaPageNextTabBit = 0x80000;

// ------------------------------------------------------------------ the pages ---

// The pages of a character: with tabs, the base file of each tab and the
// tabs' label rows; without, tab 0's base only (28,668 + 6 x character).
struct CharaPageSet {
  uint8_t hasTabs = 0;
  int32_t bases[2] = {kNoCharaPageFile, kNoCharaPageFile};
  int32_t labelRows[2] = {-1, -1};
};
CharaPageSet GetCharaPageSet(int32_t character);

// ------------------------------------------------------------------ the loads ---

inline constexpr int32_t kCharaSlotIdle = 0;
inline constexpr int32_t kCharaSlotRequested = 1;
inline constexpr int32_t kCharaSlotReading = 2;
inline constexpr int32_t kCharaSlotLoaded = 3;
inline constexpr int32_t kCharaSlotCancelled = 4;

struct CharaPageSlot {
  std::atomic<hxgl::CDX9TexContext*> texture{nullptr};
  std::atomic<int32_t> state{kCharaSlotIdle};
  std::atomic<int32_t> fileId{kNoCharaPageFile};
  // Ticks since the picture arrived.
  int32_t fade = 0;
};

struct CharaPageLoads {
  CharaPageSlot slots[kCharaPagePictures];
};

// Reader 0's job: the texture of the slot being read, made only while
// that slot is still in the reading state. A texture whose slot was
// cleared meanwhile is released at once.
void LoadCharaPagePicture();
// The slot the job reads (null: none).
CharaPageSlot* GetReadingCharaPageSlot();

// Every slot requested with file `base` + i, its texture released; no slot
// being read.
void RequestCharaPageFiles(CharaPageLoads* loads, int32_t base);
// One load step: the first requested slot is taken when none is being
// read, the readers polled, and the slot moved on by its state and the
// job's (see the source).
void StepCharaPageLoad(CharaPageLoads* loads);
// Every slot cleared and its texture released; a finished job record
// removed. True while the job is still queued or running (the caller
// waits: a job that starts late finds no slot to fill).
bool CancelCharaPageLoads(CharaPageLoads* loads);

// ------------------------------------------------------------ the tab control ---

class CGalleryCharaLookTab : public CListTabCtrl {
 public:
  Point2D GetTabSize() const override { return Point2D{176.0f, 22.0f}; }
  Point2D GetStripSize() const override { return Point2D{240.0f, 36.0f}; }
  float GetTabWidth() const override { return 176.0f; }
};

// ----------------------------------------------------------------- the window ---

class CGalleryCharaLookWin : public CGallerySubMenuWin {
 public:
  // Slot 6: the cancel (reads stopped, loads cancelled, the window left
  // once no read is running), the tab keys.
  bool Input() override;
  // Page state and slots reset; message 1, guide 182.
  void LinkChildren() override;
  void TearDown() override;
  // The tabs, loads and panel layout of each frame.
  void UpdateContents() override;
  void DrawContents() override;
  // The selected character's pages set up and the current page requested.
  void Open(bool immediate) override;
  void Close(bool immediate) override;

  // The tab control and the page state for the selected character.
  void SetUpCharaPages();
  // The current tab's page into the six slots; countdown idle.
  void RequestCharaPage();
  void LayOutPanels();

  CPrimStretch9 windowFrame;
  CPrimStretch9 panelFrames[kCharaPagePictures];
  CPrimSprt pictures[kCharaPagePictures];
  CPrimStretch3 captionBars[kCharaPagePictures];
  CPrimFont captions[kCharaPagePictures];
  CGalleryCharaLookTab tabs;
  uint8_t hasTabs = 0;
  int32_t currentTab = 0;
  int32_t bases[2] = {kNoCharaPageFile, kNoCharaPageFile};
  // Frames until the page is asked for; -1 idle.
  int32_t countdown = -1;
  uint8_t cancelling = 0;
  uint8_t leaving = 0;
  CharaPageLoads loads;
};

// Panel i's top-left corner (i 0..5).
Point2D GetCharaPanelPosition(int32_t i);

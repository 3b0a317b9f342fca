#pragma once
// CNoticeWin: the banner that announces events of the running battle to
// one player view. One notice at a time slides in from the left, holds and
// slides out, while up to nineteen more wait behind it in a first-in
// first-out queue (notice_queue.h adds, shows and advances them).
//
// Sections: the queue entry, the icon plate, the window, heap life.
//
// A battle has two banners, one per view (0 player 1, 1 player 2), owned
// by the HUD object table. Everything here runs on the battle's stepping
// thread; nothing is locked.

#include <cstdint>

#include "game/battle/hud/hud_prim_groups.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

// --------------------------------------------------------- the queue entry ---

inline constexpr int32_t kNoticeSlots = 20;
// Frames a notice stays on show: 8 sliding in, then held, 11 sliding out.
inline constexpr uint32_t kNoticeShowFrames = 150;
inline constexpr int32_t kNoticeTextLines = 4;
inline constexpr int32_t kNoticeLineGlyphs = 128;

// Notice kinds: 0 a weapon gained, 1 a sound alone, 2 an empty banner, 3 an
// officer's news, 4 a technique learned (with its icon), 5 and 6 fixed
// messages.
enum NOTICE_KIND_ID : int32_t {
  NOTICE_KIND_FREE = -1,
  NOTICE_KIND_WEAPON = 0,
  NOTICE_KIND_SOUND_ONLY = 1,
  NOTICE_KIND_EMPTY = 2,
  NOTICE_KIND_OFFICER = 3,
  NOTICE_KIND_TECHNIQUE = 4,
  NOTICE_KIND_MESSAGE_A = 5,
  NOTICE_KIND_MESSAGE_B = 6,
};
inline constexpr int32_t kNoticeKindLast = NOTICE_KIND_MESSAGE_B;

struct NoticeSlot {
  int32_t kind = NOTICE_KIND_FREE;
  // The notice's subject: a weapon id, an officer id or an icon row, by kind.
  int32_t value = -1;
  // Always 0.
  int32_t extra = 0;
  // A sound-effect id played once when the notice is shown; -1 for none.
  int32_t sound = -1;
};

// ----------------------------------------------------------- the icon plate ---

// The framed icon holder the technique notices fill; hidden until then. It
// is the icon group other windows frame their icons with.
using NoticeIconPlate = IconGroup;

// --------------------------------------------------------------- the window ---

class CNoticeWin : public CWindow {
 public:
  // Every slot free, nothing on show, every primitive as constructed, the
  // plate and the icon plate hidden.
  explicit CNoticeWin(int32_t player);
  ~CNoticeWin() override = default;  // slot 0

  // Slot 1: counts the notice on show down by the frame's ticks; when it
  // ends the queue advances, and a waiting head starts in the same update.
  void Update() override;
  // Slot 2: queues the banner for this frame with its slide (see the .cpp).
  void Draw() override;
  // Slot 3: the banner has nothing to draw late.
  void DrawLate() override {}
  // Slot 4: the banner never holds its screen's input.
  bool IsInTransition() override { return false; }

  // The transform of the opening primitive for `framesLeft` n: sliding in
  // from 32 units left for n 143..150, identity for 12..142, sliding out
  // towards 64 units left below 12.
  void ApplySlide(uint32_t n);

  // Where the banner's one draw-list range begins and ends.
  const CPrim* RangeFirst() const { return &openTransform; }
  const void* RangeEnd() const { return &closeTransform + 1; }

  int32_t player;
  NoticeSlot slots[kNoticeSlots];
  // Frames the notice on show still has; 0: none on show.
  uint32_t framesLeft = 0;

  // The primitive block, queued as one range in this order: the opening
  // transform moves and fades what follows, the closing one ends it.
  CPrimVSTrans2D openTransform;
  CPrimStretch9 plate;
  CPrimSprt lines[kNoticeTextLines][kNoticeLineGlyphs];
  NoticeIconPlate iconPlate;
  CPrimVSTrans2D closeTransform;
};

// ---------------------------------------------------------------- heap life ---

// A banner for view `player` on the program heap; null when the heap has no
// room.
CNoticeWin* CreateNoticeWin(int32_t player);
// Destroys a banner made by CreateNoticeWin; nothing for null.
void DestroyNoticeWin(CNoticeWin* window);

#pragma once
// The windows of the stratagem command's page: the six slots, the list of
// owned stratagems that takes the slots' place while a slot is filled, the
// stratagem-point gauge, the two detail windows (the slot's stratagem, the
// candidate) and the arrow between them.
//
// Sections: the slot window, the list, the gauge, detail and arrow windows.

#include <bitset>
#include <cstdint>

#include "game/battle/scene/battle_player_steps.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/modes/infomenu/select_stratagem_list.h"
#include "game/realm/battle/stratagem_detail.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kStratagemPads = 2;
inline constexpr int32_t kStratagemNone = -1;
// A slot or a mark holds any id below kStratagemIds; the list offers the
// defined ones, 0..111.
inline constexpr int32_t kListedStratagems = kSelectStratagemListItems;

// ---------------------------------------------------------- the slot window

// What the slot window lays out each frame: the header with its two column
// titles, and per slot its row frame, category icon, title and cost; the
// cursor frame over the slot under the cursor.
struct StratagemSlotPrims {
  CPrimStretch9 header;
  CPrimFont nameTitle;
  CPrimFont costTitle;
  CPrimStretch9 rows[kStratagemSlots][3];
  CPrimStretch9 cursor[2];
  CPrimSprt icons[kStratagemSlots];
  CPrimFont titles[kStratagemSlots];
  CPrimFont costs[kStratagemSlots];
};

// Text styles of a slot's title and cost: the slot under a shown cursor,
// every other slot.
inline constexpr int32_t kStratagemSlotCursorColour = 0;
inline constexpr int32_t kStratagemSlotColour = 4;

class CSelectStratagemWin : public CDominyWindowBase {
 public:
  // Slot 14: cursor shown, cursor, blink and pad 0, every slot empty.
  void SetUp() override;
  // Slot 16: cursor 0 and the slots refreshed from where they live (the
  // realm player's officer on the realm screen, else the pad's army entry
  // of the battle); slots without a stratagem there keep their value.
  void OnActivate() override;
  // Slot 18: the blink counter.
  void OnUpdate() override;
  // The predicates: a first decide never swallows; decide and button
  // 0x100000 accept only where slots may be changed; cancel always.
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override;
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override;
  // Slots 26 and 27: one slot up or down; the ends wrap only on a fresh
  // press. True when the cursor moved.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // Slot 19, from the window's origin: the header (a 268 x 36 frame at
  // (5, 0), the name title at (44, 6), the cost title at (200, 10)), then
  // six 278 x 52 slot frames 38 apart from (0, 35), each with its
  // stratagem's category icon at (13, 47), title at (44, 49) and cost
  // right-aligned at (241, 49); an empty slot shows blank texts and no
  // icon. The cursor frame marks the slot under the cursor while the
  // cursor is shown.
  void DrawContents() override;

  // The slot under the cursor in the pad's row; none (and no write) for a
  // cursor an owner left outside the six slots.
  int32_t CurrentSlot() const { return IsCursorOnSlot() ? slots[ClampedPad()][cursor] : kStratagemNone; }
  void SetCurrentSlot(int32_t stratagem) {
    if (IsCursorOnSlot()) slots[ClampedPad()][cursor] = stratagem;
  }
  bool IsCursorOnSlot() const { return cursor >= 0 && cursor < kStratagemSlots; }
  int32_t ClampedPad() const { return pad == 1 ? 1 : 0; }

  int32_t slots[kStratagemPads][kStratagemSlots] = {};
  int32_t cursor = 0;
  int32_t blink = 0;
  uint8_t cursorShown = 1;
  int32_t pad = 0;
  // The cursor's look (look, flag word).
  int32_t cursorLook = kListLookIdle;
  uint32_t cursorLookFlags = kListLookIdleFlags;
  StratagemSlotPrims prims;
};

// Whether the stratagem slots may be changed: the battle's preparation
// phase or the realm screen.
bool CanChangeStratagemSlots();

// The six stratagem ids of pad `pad`'s player where they live: the player
// officer's record on the realm screen, else the player's army entry of
// the battle. An empty slot, or one holding no stratagem id, reads
// kStratagemNone. False (every slot empty) when there is no such record.
bool ReadPlayerStratagemSlots(int32_t pad, int32_t out[kStratagemSlots]);

// --------------------------------------------------------------- the list

// The owned stratagems by category tab (select_stratagem_list.h). The mark
// set (one bit per id) holds the stratagems that sit in one of the
// player's slots; the listed ones are also the list's own marked bits, so
// their lines show the in-use mark.
class CSelectStratagemListWin : public CListWindow<CSelectStratagemList, STRATAGEM_ID> {
 public:
  // Slot 14: the managers bound, placed at (97, 136), categories 1 and 7
  // passed over by the category keys, the list rebuilt.
  void SetUp() override;
  // Slot 16: what the player owns may have changed since the last time.
  void OnActivate() override { RebuildList(); }
  // Slot 21: refused on an item outside 0..111 (an empty list's -1 too) or
  // already marked. The command marks the item when it hears the decision
  // (AcceptDecide), so a decision it is handed directly is checked again.
  bool IsDecideRefused() override { return IsDecideSwallowed(); }
  bool IsDecideSwallowed() const;
  bool AcceptDecide();
  void Mark(int32_t stratagem, bool on);
  bool IsMarked(int32_t stratagem) const;
  void ClearMarks();
  // The stratagem under the cursor (the one a running scroll carries the
  // cursor to), -1 on an empty list.
  int32_t CurrentStratagem() const { return static_cast<int32_t>(GetCurrentItem()); }

  std::bitset<kStratagemIds> marks;
  // The one pad whose input the list takes.
  int32_t pad = 0;
};

// ------------------------------------------- the gauge, detail and arrow

// Pips the gauge can show: the gauge level never passes 8.
inline constexpr int32_t kStratagemGaugePips = 8;

class CStratagemParaGaugeWin : public CUIWindow {
 public:
  // Slot 2, while active, from the window's origin: a 284 x 82 frame, a
  // 252 x 50 inner frame at (16, 16), the label at (41, 26) and one
  // 26 x 8 pip per gauge point from (42, 49), 26 apart.
  void Draw() override;

  int32_t value = 0;
  uint8_t active = 0;
  float x = 0.0f;
  float y = 0.0f;
  CPrimStretch9 frame;
  CPrimStretch9 inner;
  CPrimFont label;
  CPrimStretch9 pips[kStratagemGaugePips];
};

// The stratagem detail panel at the window's origin for `stratagem`, its
// picture in the window's own slot; drawn only while active, so the owner
// shows and hides it with the byte alone.
class CStratagemInfoWin : public CUIWindow {
 public:
  // Slot 2.
  void Draw() override {
    if (active != 0) DrawStratagemDetail(&prims, stratagem, Point2D{x, y}, pictureSlot);
  }

  int32_t stratagem = kStratagemNone;
  uint8_t flag = 0;
  int32_t pictureSlot = kStratagemDetailPictureSlot;
  uint8_t active = 0;
  float x = 0.0f;
  float y = 0.0f;
  StratagemDetailPrims prims;
};

class CStratagemArrowWin : public CUIWindow {
 public:
  // Slot 18: the cycle counter by the frame step, modulo 60.
  void Step(int32_t ticks) { cycle = (cycle + ticks) % 60; }
  // Slot 2, while active: the arrow sprite at (30, 0) from the origin,
  // 8 x sin(pi x cycle / 60) lower, so that it bobs once per 60 ticks.
  void Draw() override;
  // How far the arrow hangs below its rest at a cycle.
  static float BobOffset(int32_t cycle);

  int32_t cycle = 0;
  uint8_t active = 0;
  float x = 0.0f;
  float y = 0.0f;
  CPrimSprt arrow;
};

#pragma once
// The army-order command's six lists: the side-0 armies that can be
// ordered, the five orders, and the four target lists (allied armies,
// enemy armies, allied bases, enemy bases). All six stand at one place, so
// the focused list covers the one before it.
//
// What the command needs of them: the hold and release of a list whose
// line was decided (a list can be held twice, by its own decision and by
// the order's, and is then released twice), the activation for one pad,
// the focus, the look of the cursor, and the list's current value (an army
// index, 250 none; a base index, 20 none; an order 0..4). The list models
// (items, filters, lines and headers) fill `current` from their cursor.

#include <bitset>
#include <cstdint>

#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/ui/window.h"

// Cursor looks of the lists beyond the shared ones (look, flag word).
inline constexpr int32_t kOrderListLookActive = 26;
inline constexpr int32_t kOrderListLookClosed = 14;
inline constexpr uint32_t kOrderListLookClosedFlags = 0x0800;

class COrderArmyListWinBase : public CUIWindow {
 public:
  // The owner's event: the list's event codes (1 decide, 2 cancel, 13..16
  // cursor and page moves).
  using OwnerEvent = void (*)(void* owner, int32_t code);

  // Slot 6, while the list has the focus: unless its input is locked,
  // decide and cancel of its pad go to the owner; cancel and the pause
  // button (trigger bit 8) play the cancel sound. True when one was
  // pressed.
  bool Run() override;
  void SetOwner(void* owner, OwnerEvent event);
  void Notify(int32_t code);

  // Slot 59: a second hold only asks the next release to be skipped.
  void Hold();
  // Slot 60: undoes one hold; nothing when the list is not held.
  void Release();
  // Active look, shown, and (pad 0 or 1) input from that pad only.
  void ActivateForPad(int32_t pad);
  void Deactivate();
  void SetLook(int32_t look, uint32_t flags, bool shown);
  // Slot 5: also kept in `focused`, which the command reads back.
  void SetFocusWindow(bool set) override;

  uint8_t chosen = 0;
  uint8_t skipOnce = 0;
  uint8_t inputLock = 0;
  // The one pad whose input the list takes.
  int32_t padWord = 0;
  uint8_t active = 0;
  uint8_t focused = 0;
  int32_t look = kListLookIdle;
  uint32_t lookFlags = kListLookIdleFlags;
  uint8_t cursorShown = 1;
  // The value under the cursor (see the file comment).
  int32_t current = -1;
  void* owner = nullptr;
  OwnerEvent ownerEvent = nullptr;
};

class COrderArmyOrderArmyListWin : public COrderArmyListWinBase {};
class COrderArmyOrderListWin : public COrderArmyListWinBase {};
class COrderArmyEnemyArmyListWin : public COrderArmyListWinBase {};
class COrderArmyAllyBaseListWin : public COrderArmyListWinBase {};
class COrderArmyEnemyBaseListWin : public COrderArmyListWinBase {};
// The ally list marks the army being ordered, which cannot follow itself.
class COrderArmyAllyArmyListWin : public COrderArmyListWinBase {
 public:
  // False for an item outside 0..249 (none is marked there).
  bool IsMarked(int32_t army) const {
    return army >= 0 && army < static_cast<int32_t>(marked.size()) && marked.test(static_cast<size_t>(army));
  }
  std::bitset<250> marked;
};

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
// index, 250 none; a base index, 20 none; an order 0..4). Each list's
// model (order_army_lists.h) fills `current` from its cursor at the set-up
// and after every cursor move.

#include <bitset>
#include <cstdint>

#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/modes/infomenu/order_army_lists.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_window.h"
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

  // Slot 6, while the list has the focus: unless its input is locked (or
  // a one-line scroll of its model still runs), the cursor and page moves
  // of its pad move the model's cursor and go to the owner (13 up, 14
  // down, 15 page up, 16 page down; a wrap only on a fresh press), and
  // decide and cancel go to the owner; decide on a disabled item goes as
  // refused (0). Cancel and the pause button
  // (trigger bit 8) play the cancel sound. True when one was pressed.
  bool Input() override;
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

  // The model's list data; null for a list without a model, whose
  // `current` is then its owner's to set.
  virtual CUiListBase* ListData() { return nullptr; }
  // The command's value of one of the model's items.
  virtual int32_t ItemValue(int32_t item) const { return item; }
  // Binds the model's managers, rebuilds it and reads `current`.
  virtual void SetUpList() {}
  // `current` from the item under the model's cursor (the item a running
  // scroll carries it to); nothing without a model.
  void ReadCurrent();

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

// Every list stands at the same place, so the focused one covers the one
// before it.
inline constexpr float kOrderArmyListX = 97.0f;
inline constexpr float kOrderArmyListY = 136.0f;

// An open list (`active`) is placed, refreshed and drawn by the command
// each frame; a closed one shows nothing.
template <class List, int32_t (*Value)(int32_t), int32_t Width = 290, int32_t Height = 428>
class COrderArmyModelListWin : public COrderArmyListWinBase {
 public:
  void Update() override {
    CListViewBase* view = GetListObjectView(listObject);
    if (active == 0 || view == nullptr) return;
    view->viewX = kOrderArmyListX;
    view->viewY = kOrderArmyListY;
    view->viewWidth = static_cast<float>(Width);
    view->viewHeight = static_cast<float>(Height);
    CUiListBase* data = ListData();
    UiListBase::CopyVisibleIds(data);
    if (data != nullptr) data->blinkTimer = StepPhase(data->blinkTimer, kListBlinkTicks);
    view->Update();
  }
  void Draw() override {
    CListViewBase* view = GetListObjectView(listObject);
    if (active != 0 && view != nullptr) view->Draw();
  }
  CUiListBase* ListData() override { return GetListModelLinks(listObject).list; }
  int32_t ItemValue(int32_t item) const override { return Value(item); }
  void SetUpList() override {
    const ListModelLinks links = GetListModelLinks(listObject);
    BindListManagers(links.list, links.filtering, links.sorting, links.isDisabled);
    ReadCurrent();
  }

  List listObject;
};

class COrderArmyOrderArmyListWin : public COrderArmyModelListWin<OrderArmyArmyList, &OrderArmyItemArmy> {};
class COrderArmyOrderListWin : public COrderArmyModelListWin<OrderArmyOrderList, &OrderArmyItemOrder, 192, 204> {};
class COrderArmyEnemyArmyListWin : public COrderArmyModelListWin<OrderArmyEnemyArmyList, &OrderArmyItemArmy> {};
class COrderArmyAllyBaseListWin : public COrderArmyModelListWin<OrderArmyAllyBaseList, &OrderArmyItemBase> {};
class COrderArmyEnemyBaseListWin : public COrderArmyModelListWin<OrderArmyEnemyBaseList, &OrderArmyItemBase> {};
// The ally list marks the army being ordered, which cannot follow itself.
class COrderArmyAllyArmyListWin : public COrderArmyModelListWin<OrderArmyAllyArmyList, &OrderArmyItemArmy> {
 public:
  // False for an item outside 0..249 (none is marked there).
  bool IsMarked(int32_t army) const {
    return army >= 0 && army < static_cast<int32_t>(marked.size()) && marked.test(static_cast<size_t>(army));
  }
  std::bitset<250> marked;
};

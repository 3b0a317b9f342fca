#include "game/modes/infomenu/info_menu_win.h"

#include "engine/core/memory/program_heap.h"
#include "game/battle/scene/battle_list_predicates.h"
#include "game/ui/command_menus.h"
#include "game/modes/infomenu/info_menu_pause.h"

// ------------------------------------------------------------ the top menu ---

void CIMTopMenu::Reset() {
  chainLink = nullptr;
  const InfoComConditions conditions = ReadInfoComConditions();
  itemCount = 0;
  for (int32_t command = 0; command < kInfoMenuCommands; ++command) {
    const bool shown = IsInfoComItemShown(command, conditions);
    refused[command] = shown ? 0 : 1;
    if (shown) items[itemCount++] = command;
  }
  cursor = 0;
  markedItem = 0;
}

void CIMTopMenu::SetCursorLook(bool active) { SetMenuCursorLook(mode, active, &cursorState, &cursorColour, &cursorShown); }

void CIMTopMenu::OnActivate() {
  slideCounter = 0;
  refused[kInfoComOrderArmy] = AnyStageEntryActive() ? 0 : 1;
}

bool CIMTopMenu::OnDecideRefused() const {
  if (modeWord == 1) {
    // Commands 0 and 2 are refused this way when the marked item names
    // them; which list position holds them does not matter.
    const int32_t count = itemCount < 0 ? 0 : (itemCount > kInfoMenuCommands ? kInfoMenuCommands : itemCount);
    for (int32_t i = 0; i < count; ++i) {
      if ((items[i] == 0 || items[i] == 2) && items[i] == markedItem) return true;
    }
  }
  if (cursor < 0 || cursor >= itemCount || cursor >= kInfoMenuCommands) return false;
  const int32_t command = items[cursor];
  return command >= 0 && command < kInfoMenuCommands && refused[command] != 0;
}

// -------------------------------------------------------------- the window ---

void CInfoMenuWin::FinishClose() {
  open = 0;
  currentCommand = nullptr;
  topMenu.chainLink = nullptr;
}

void CInfoMenuWin::Update() {
  if (closeStage == kInfoMenuCloseWaiting) {
    // A reload that never finishes keeps the menu here: the battle stays
    // paused rather than resume on half-loaded resources.
    if (AreInfoMenuReloadsDone()) closeStage = kInfoMenuCloseReloaded;
    return;
  }
  if (closeStage == kInfoMenuCloseReloaded) {
    CloseInfoMenu(this, false);
    closeStage = kInfoMenuCloseNone;
    FinishClose();
  }
}

// ---------------------------------------------------- the process-wide window ---

namespace {
// Made and deleted on the main thread; the loader's thread asks for it.
std::atomic<CInfoMenuWin*> g_infoMenu{nullptr};
}  // namespace

CInfoMenuWin* CreateInfoMenuWin() {
  CInfoMenuWin* menu = g_infoMenu.load(std::memory_order_acquire);
  if (menu == nullptr) {
    menu = NewOnProgramHeap<CInfoMenuWin>();
    g_infoMenu.store(menu, std::memory_order_release);
  }
  return menu;
}

void DeleteInfoMenuWin() {
  // Withdrawn before it goes, so no new reader finds it.
  DeleteOnProgramHeap(g_infoMenu.exchange(nullptr, std::memory_order_acq_rel));
}

CInfoMenuWin* GetInfoMenuWin() { return g_infoMenu.load(std::memory_order_acquire); }

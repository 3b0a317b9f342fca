// Sections: release bodies, the release tables, the release levels.
//
// Releases of subsystems that do not exist yet have a comment at their
// place in the tables.

#include "game/app/game_shutdown.h"

#include "engine/core/engine_modules.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/threads/work_thread_mgr.h"
#include "game/app/achievements.h"
#include "game/app/bonus_table.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/edit_systems.h"
#include "game/app/game_services.h"
#include "game/app/win_save_manager.h"
#include "game/app/game_system.h"
#include "game/app/graphics_startup.h"
#include "game/app/input_devices.h"
#include "game/app/main_window.h"
#include "game/app/startup_chain.h"
#include "game/app/tus_manager.h"
#include "game/app/ui_colour_tables.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/picture/picture_import.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/texture_slots.h"
#include "game/ui/free_win.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/message_window.h"
#include "game/ui/screen_render_textures.h"
#include "game/effect/effect_root.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_pixel_shader.h"
#include "sound/managers/sound_managers.h"

// ---------------------------------------------------------- release bodies ---

namespace {

bool StopFrameStepWorker(GameSystem& system) {
  system.frameStepWorker.Stop();
  return true;
}

bool RunReleaseGameSystems(GameSystem& system) {
  RunAllChainSteps(GetShutdownChain().gameSystems, system);
  return true;
}

bool RunReleaseGlobalManagers(GameSystem& system) {
  RunAllChainSteps(GetShutdownChain().globalManagers, system);
  return true;
}

bool RunEngineShutdown(GameSystem& system) {
  EngineShutdown(&system);
  return true;
}

bool DetachBuiltinTexts(GameSystem&) {
  if (IsBuiltinTextValid()) ReleaseBuiltinTextTables();
  return true;
}

// --- game systems

bool ReleaseGameStateTables(GameSystem&) {
  // The root's container would otherwise be released at exit, after the
  // arena it lives in is gone.
  if (GameStateRoot* root = GetGameStateRoot()) root->container.Release();
  ReleaseGameState();
  return true;
}

// --- global managers

bool ReleaseMessageTables(GameSystem&) {
  ReleaseMessageAttributeStore();  // the talk message table
  ReleaseMessageTextStore();       // the person message table
  return true;
}

bool ReleaseUiSpriteSheets(GameSystem&) {
  ReleaseLinkTexSet19();
  ReleaseSpareLinkTexSet();
  ReleaseLinkTexSet27();
  ReleaseLinkTexSet11();
  return true;
}

bool DestroySaveManagerAndWindow(GameSystem&) {
  InstallSaveRequestLayer(nullptr);
  DestroyWinSaveManager();
  DestroyMainWindow(GetDeviceContext());
  return true;
}

bool ReleaseProgramHeapLock(GameSystem&) {
  ProgramHeap& programHeap = GetProgramHeap();
  programHeap.heap.ReleaseLock();
  programHeap.slot.Release();
  return true;
}

// --- program memory

// The slot's allocator lives in a block of the block heap: that block must go
// back before the arena it lies in is returned, or the program heap's exit
// destructor would reach into freed memory. The heap's lock release gives
// it back already; here it is only what a shutdown left held. The engine is
// gone by now, so neither the allocator nor its lock (made from the engine
// system) can be run down: the block is returned and the slot forgets them,
// their memory going with the arenas.
bool ReleaseProgramMemory(GameSystem&) {
  AllocatorSlot& slot = GetProgramHeap().slot;
  if (slot.storage != nullptr) {
    if (slot.blockHeap != nullptr) slot.blockHeap->Free(slot.storage);
    slot.storage = nullptr;
    slot.allocator = nullptr;
    slot.lock = nullptr;
  }
  FreeHeapArenas();
  return true;
}

// --- engine

bool ReleaseEngineSetB(GameSystem& system) {
  ReleaseEngineMemorySet(&system.engineSetB);
  return true;
}

bool ReleaseEngineSetA(GameSystem& system) {
  ReleaseEngineMemorySet(&system.engineSetA);
  return true;
}

}  // namespace

// ------------------------------------------------------ the release tables ---

ShutdownChain MakeShutdownChain() {
  ShutdownChain chain;
  chain.shutdown = {
      {"StopFrameStepWorker", &StopFrameStepWorker},
      {"ReleaseGameSystems", &RunReleaseGameSystems},
      {"ReleaseGlobalManagers", &RunReleaseGlobalManagers},
      {"EngineShutdown", &RunEngineShutdown},
      {"RemoveGameServices", &CallStep<&RemoveGameServices>},
      {"ReleaseProgramMemory", &ReleaseProgramMemory},
      {"StopEngineModules", &CallStep<&StopEngineModules>},
      {"DetachBuiltinTexts", &DetachBuiltinTexts},
  };
  chain.gameSystems = {
      // What a scene left of the effects, then the effect root.
      {"DestroyEffectRoot", &CallStep<&Effect::DestroyEffectRoot>},
      {"DestroyActorRscSet", &CallStep<&DestroyActorRscSet>},
      {"DestroyAchievementProgressBlock", &CallStep<&DestroyAchievementProgressBlock>},
      {"ReleaseGameState", &ReleaseGameStateTables},
      {"DestroyBonusTable", &CallStep<&DestroyBonusTable>},
      {"ReleaseDlcPackTable", &CallStep<&ShutdownDlcRegistry>},
  };
  chain.globalManagers = {
      {"ReleaseMessageTables", &ReleaseMessageTables},
      {"ReleaseImportAllocator", &CallStep<&ReleaseImageImportBuffer>},
      {"ReleaseUiResourceSlotTable", &CallStep<&FreeTextureSlotTableObject>},
      {"ReleaseDlcTexts", &CallStep<&ReleaseDlcTextBlock>},
      {"ReleaseSaveData", &CallStep<&DestroySaveManager>},
      // Their call results must leave the store's registry before the heap
      // they live on goes.
      {"DestroyStoreManagers", &CallStep<&DestroyStoreManagers>},
      {"ReleaseEditSystems", &CallStep<&ReleaseEditSystems>},
      {"DestroyEditSystems", &CallStep<&DestroyEditSystems>},
      // The UI text work area (the font) first of the 2D layer's objects.
      {"ReleaseFontSystem", &CallStep<&ReleaseFontSystem>},
      {"ReleaseSystemMessageWindow", &CallStep<&ReleaseSystemMessageWindow>},
      {"ReleaseItemPictureViewer", &CallStep<&ReleaseItemPictureViewer>},
      {"ReleaseScreenGuide", &CallStep<&DestroyScreenGuide>},
      {"ReleaseSharedMessageRecord", &CallStep<&DestroyGuideBar>},
      {"ReleaseGlobalMessageWindows", &CallStep<&ReleaseGlobalMessageWindows>},
      // The scenes' dialogue window, created on demand and kept until here.
      {"ReleaseMessageWindow", &CallStep<&ReleaseMessageWindow>},
      // Then the 2D marker.
      {"ReleaseTextColourTable", &CallStep<&ReleaseTextColourTable>},
      {"ReleaseUiSpriteSheets", &ReleaseUiSpriteSheets},
      {"ReleaseUiColourTable", &CallStep<&ReleaseUiColourTable>},
      {"ReleaseFadeRecord", &CallStep<&DestroyScreenFade>},
      {"ReleaseFontTextCache", &CallStep<&ReleaseTextArena>},
      {"Release2DDrawList", &CallStep<&DestroyDrawList>},
      {"ReleaseParameterTables", &CallStep<&ReleaseFixedTables47And49>},
      {"ReleaseMainTextTable", &CallStep<&ReleaseTextTables>},
      {"ReleaseWorkThreadMgr", &CallStep<&DestroyWorkThreadMgr>},
      // The 2D layer's draw-list shaders went earlier, with its draw list.
      {"Release2DShaderRecord", &CallStep<&Release2DShaderRecord>},
      {"ReleaseRenderTargetTable", &CallStep<&DestroyScreenRenderTextures>},
      {"ShutdownFileSystem", &CallStep<&ShutdownFileSystem>},
      // The sound managers go once the file threads are stopped, not before
      // the additional-content texts: the music manager counts announced
      // reads, and a read still in flight would reach a freed manager.
      {"ReleaseSoundManagers", &CallStep<&DestroySoundManagers>},
      {"ReleaseInputState", &CallStep<&ReleaseInputState>},
      {"ReleasePadStateBlock", &CallStep<&DestroyPadStateBlock>},
      {"DestroySaveManager", &DestroySaveManagerAndWindow},
      {"ReleaseProgramHeapLock", &ReleaseProgramHeapLock},
  };
  chain.engine = {
      {"ReleaseRenderLock", &CallStep<&DestroyRenderLock>},
      {"ReleaseSoundDevice", &CallStep<&ReleaseSoundDevice>},
      {"ReleaseEngineSetB", &ReleaseEngineSetB},
      {"ReleaseGraphicsDevice", &CallStep<&ReleaseGraphicsDevice>},
      {"ReleaseEngineSetA", &ReleaseEngineSetA},
      {"ReleaseEngineSystem", &CallStep<&ReleaseEngineSystemObject>},
  };
  return chain;
}

ShutdownChain& GetShutdownChain() {
  static ShutdownChain chain = MakeShutdownChain();
  return chain;
}

// ------------------------------------------------------ the release levels ---

void ShutdownGame(GameSystem* system) { RunAllChainSteps(GetShutdownChain().shutdown, *system); }

void ReleaseGameSystems() { RunAllChainSteps(GetShutdownChain().gameSystems, *GetGameSystem()); }

void ReleaseGlobalManagers() { RunAllChainSteps(GetShutdownChain().globalManagers, *GetGameSystem()); }

void EngineShutdown(GameSystem* system) { RunAllChainSteps(GetShutdownChain().engine, *system); }

// Sections: problems a user must fix, step bodies (memory, subsystems, time base, first loading, the worker),
// the chain tables, the chain levels.
//
// Steps of subsystems that do not exist yet have a comment at their place
// in the tables; each is added there by the work that brings its
// subsystem.

#include "game/app/startup_chain.h"

#include <cstdint>
#include <cstring>

#include "engine/core/engine_modules.h"
#include "engine/core/frame_timer.h"
#include "engine/core/load_governor.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/threads/work_thread_mgr.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/achievements.h"
#include "game/app/brightness.h"
#include "game/app/bonus_table.h"
#include "game/app/game_services.h"
#include "game/app/win_save_manager.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/graphics_startup.h"
#include "game/app/startup_trophy_frame.h"
#include "game/app/tus_manager.h"
#include "game/app/input_maps.h"
#include "game/app/frame_runner.h"
#include "game/app/main_window.h"
#include "game/app/ui_colour_tables.h"
#include "game/app/window_mode.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/effect/effect_root.h"
#include "game/data/picture/picture_import.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/save/save_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/free_win.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_pixel_shader.h"
#include "pf/pf.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/sound_managers.h"

// ----------------------------------------------- problems a user must fix ---

namespace {

std::string g_startupProblem;

}  // namespace

void ReportStartupProblem(const std::string& text) {
  if (g_startupProblem.empty()) g_startupProblem = "qd7rlm: cannot start: " + text + "\n";
}
const std::string& GetStartupProblem() { return g_startupProblem; }
void ClearStartupProblem() { g_startupProblem.clear(); }

// ------------------------------------------------------------- step bodies ---

namespace {

// --- memory

bool InitProgramMemory(GameSystem&) {
  const HEAP_ARENA_ID arena = AllocHeapArenas();
  if (arena != HEAP_ARENA_NONE) {
    ReportStartupProblem("the memory arena of " + std::to_string(GetHeapArenaSize(arena)) +
                         " bytes could not be had from the system.");
    return false;
  }
  HeapArenas& arenas = GetHeapArenas();
  if (!GetProgramHeap().heap.Init(arenas.blockArena, arenas.blockArenaSize, true)) {
    ReportStartupProblem("the program heap could not be set up.");
    return false;
  }
  return true;
}

// --- subsystems

bool RunInstallGameServices(GameSystem& system) {
  InstallGameServices(&system);
  return true;
}

bool ApplyFrameRate(GameSystem&) { return SetFrameRate(GetSettingsTicksPerFrame()); }

// The heap ran without a lock while only the main thread existed; the file
// threads started later allocate too.
bool InitProgramSubHeap(GameSystem&) {
  ProgramHeap& programHeap = GetProgramHeap();
  if (programHeap.slot.allocator == nullptr && !programHeap.slot.Setup(GetHeapArenas().workArena)) {
    ReportStartupProblem("the program heap's work allocator could not be set up.");
    return false;
  }
  if (!programHeap.heap.CreateLock()) {
    ReportStartupProblem("the program heap's lock could not be created.");
    return false;
  }
  return true;
}

bool RunApplyStartupWindowMode(GameSystem& system) { return ApplyStartupWindowMode(&system); }

bool InitInput(GameSystem&) {
  PadStateBlock* pads = CreatePadStateBlock();
  if (pads == nullptr) return false;
  ResetInputDevices();
  ResetPads(pads);
  SetButtonMasks(pads, kDefaultButtonMaskA, kDefaultButtonMaskB);
  return true;
}

bool ResetTextLanguage(GameSystem& system) {
  system.languageIndex = 0;
  return true;
}

bool RunInitFileSystem(GameSystem&) {
  if (InitFileSystem()) return true;
  ReportStartupProblem("the game data index \"" + std::string(kLinkDataIndexName) +
                       "\" is damaged or the file threads could not start (an index holds " +
                       std::to_string(kLinkDataFileCount) + " entries of 32 bytes).\nFolder: " + pf::DataFolder());
  return false;
}

bool LoadMainTextTable(GameSystem&) {
  // Missing text files leave the texts empty and start-up goes on; only
  // the game data proper is required.
  InitTextTables();
  return LoadTextTables();
}

bool LoadColourTablesAndSpriteSheets(GameSystem&) {
  bool ok = LoadUiColourTable();
  // The four UI sprite sheets are texture holders 11, 27, the spare holder
  // and 19, in that order.
  ok &= CreateLinkTexSet11();
  ok &= CreateLinkTexSet27();
  ok &= CreateSpareLinkTexSet();
  ok &= CreateLinkTexSet19();
  ok &= LoadTextColourTable();
  return ok;
}

// The import and picture-save folders below the documents folder carry the
// maker's and the product's names: rows of built-in settings table B, the
// program's own texts, valid since before start-up.
constexpr int32_t kMakerWordRow = 17;
constexpr int32_t kProductWordRow = 41;

bool NameImportFolders(GameSystem&) {
  SetImportFolderWords(GetBuiltinSettingText(kMakerWordRow), GetBuiltinSettingText(kProductWordRow));
  return true;
}

// Every edit screen, the realm and the battle read the edit table; a
// start-up without it cannot go on.
// The table object, then the textures of its first slots; the game runs
// without them (windows find no pictures).
bool RunCreateUiResourceSlotTable(GameSystem&) { return CreateTextureSlotTableObject() && SetupTextureSlotTextures(); }

bool RunCreateImportAllocator(GameSystem&) {
  return CreateImageImportBuffer(CreateImportAllocator());
}

bool RunCreateEditSystems(GameSystem&) {
  if (CreateEditSystems()) return true;
  ReportStartupProblem("no memory for the edit table (" + std::to_string(sizeof(EditTable)) +
                       " bytes on the program heap, " + std::to_string(GetProgramHeap().heap.GetFreeBytes()) +
                       " free).");
  return false;
}

bool CreateMessageTables(GameSystem&) {
  const bool person = GetMessageTextStore() != nullptr || CreateMessageTextStore() != nullptr;
  const bool talk = GetMessageAttributeStore() != nullptr || CreateMessageAttributeStore() != nullptr;
  return person && talk;
}

// --- time base

bool StampPlayTime(GameSystem& system) {
  system.playTimeStamp = SampleTime(GetTimeBase());
  return true;
}

bool RunInitGameState(GameSystem&) {
  const char* failedTable = nullptr;
  if (InitGameState(&failedTable)) return true;
  ReportStartupProblem(std::string("no memory for the game-state table \"") +
                       (failedTable != nullptr ? failedTable : "?") + "\".");
  return false;
}

bool RunLoadInitialData(GameSystem& system) { return LoadInitialData(&system); }

// --- first loading

bool RunLoadMasterData(GameSystem&) {
  LoadMasterData(GetGameStateRoot());
  // Without file 0 every table would stay zero and the game would run on
  // nothing; the user must hear that the archive is incomplete.
  if (GetLoadedMasterSubFiles() != 0) return true;
  ReportStartupProblem("the master data (file " + std::to_string(kMasterDataFileId) + ") could not be read from \"" +
                       std::string(kLinkDataIndexName) + "\".\nFolder: " + pf::DataFolder());
  return false;
}

bool LoadMessageTables(GameSystem&) {
  bool ok = true;
  if (MessageTextStore* store = GetMessageTextStore()) ok &= LoadMessageTexts(store);
  if (MessageAttributeStore* store = GetMessageAttributeStore()) ok &= LoadMessageAttributes(store);
  return ok;
}

// --- soft reset

// From here on the pads' two-button combination is watched: the soft reset
// that takes the game back to the title. The bindings byte that follows
// the enable byte is cleared with it.
bool EnableSoftReset(GameSystem&) {
  if (PadStateBlock* pads = GetPadStateBlock()) {
    SetCombinationEnabled(pads, 1);
    SetBindingsEnabled(pads, 0);
  }
  return true;
}

// --- the edit officers

// The edit work table starts as the stored edit block's officers, so the
// edit screens and the realm's first sync see what was saved.
bool BuildEditWorkOfficers(GameSystem&) { return RebuildEditWorkOfficers(); }

// --- the worker

constexpr int32_t kFrameStepPriorityIndex = 3;
constexpr uint32_t kFrameStepStackBytes = 0x20000;

bool StartFrameStepWorker(GameSystem& system) {
  return system.frameStepWorker.Start(&FrameStepLoop, kFrameStepPriorityIndex, kFrameStepStackBytes,
                                      "FrameStepLoop");
}

bool RunInitSubsystems(GameSystem& system) { return InitSubsystems(&system); }
bool RunInitTimeBase(GameSystem& system) { return InitTimeBase(&system); }
bool RunStartGraphics(GameSystem& system) { return StartGraphics(&system); }

bool StartEngineModulesStep(GameSystem&) {
  StartEngineModules();
  return true;
}
bool RunCreateRenderTargetTable(GameSystem&) {
  return CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), IsFloat16TargetSupported(GetDeviceContext()));
}

// The options exist once the master data is loaded; their brightness
// reaches the screen with the first frame pass.
bool ApplyStartupBrightness(GameSystem&) {
  if (GetSystemOptionRecord() != nullptr) ApplyBrightnessSetting();
  return true;
}

constexpr uint8_t kIgnored = CHAIN_STEP_RESULT_IGNORED;
constexpr uint8_t kIgnoredThenQuitCheck = CHAIN_STEP_RESULT_IGNORED | CHAIN_STEP_QUIT_CHECK;

}  // namespace

// -------------------------------------------------------- the chain tables ---

StartupChain MakeStartupChain() {
  StartupChain chain;
  chain.frameStepLoop = {
      {"StartEngineModules", &StartEngineModulesStep},
      {"InitProgramMemory", &InitProgramMemory},
      {"StartGraphics", &RunStartGraphics},
      {"InitSubsystems", &RunInitSubsystems},
      {"InitTimeBase", &RunInitTimeBase},
      {"EnableSoftReset", &EnableSoftReset},
      {"BuildEditOfficerTable", &BuildEditWorkOfficers},
      {"StartFrameStepWorker", &StartFrameStepWorker},
  };
  chain.subsystems = {
      {"InstallGameServices", &RunInstallGameServices},
      {"SetFrameRate", &ApplyFrameRate},
      {"InitProgramSubHeap", &InitProgramSubHeap},
      {"ApplyStartupWindowMode", &RunApplyStartupWindowMode},
      {"InitInput", &InitInput, kIgnored},
      {"ResetTextLanguage", &ResetTextLanguage},
      {"InitFileSystem", &RunInitFileSystem},
      {"CreateRenderTargetTable", &RunCreateRenderTargetTable},
      // Without file 40 or a device the record stays without its shader.
      {"Create2DShaderRecord", &CallStep<&Create2DShaderRecord>, kIgnored},
      {"StartWorkThreadMgr", &CallStep<&StartWorkThreadMgr>, kIgnored},
      {"LoadMainTextTable", &LoadMainTextTable, kIgnored},
      {"LoadParameterTables", &CallStep<&LoadFixedTables47And49>, kIgnoredThenQuitCheck},
      {"Create2DDrawList", &CallStep<&CreateDrawList>, kIgnoredThenQuitCheck},
      // The per-frame text arenas every laid-out text lives in.
      {"CreateFontTextCache", &CallStep<&CreateTextArena>, kIgnoredThenQuitCheck},
      {"CreateFadeRecord", &CallStep<&CreateScreenFade>, kIgnoredThenQuitCheck},
      {"LoadColourTablesAndSpriteSheets", &LoadColourTablesAndSpriteSheets, kIgnoredThenQuitCheck},
      // The 2D marker, with its quit check, comes first here with the 2D
      // primitives.
      {"CreateGlobalMessageWindows", &CallStep<&CreateGlobalMessageWindows>, kIgnoredThenQuitCheck},
      {"CreateSharedMessageRecord", &CallStep<&CreateGuideBar>, kIgnoredThenQuitCheck},
      {"CreateScreenGuide", &CallStep<&CreateScreenGuide>, kIgnoredThenQuitCheck},
      {"CreateItemPictureViewer", &CallStep<&CreateItemPictureViewer>, kIgnoredThenQuitCheck},
      {"CreateSystemMessageWindow", &CallStep<&CreateSystemMessageWindow>, kIgnoredThenQuitCheck},
      // The UI text work area: the font with the text style every layout
      // starts from, last of the 2D layer's objects. A font whose textures
      // are missing lays text out but draws none.
      {"CreateFontSystem", &CallStep<&CreateFontSystem>, kIgnoredThenQuitCheck},
      {"CreateEditSystems", &RunCreateEditSystems},
      {"ResetEditSystems", &CallStep<&ResetEditSystems>, kIgnored},
      // The store managers live until exit; the statistics screen waits for
      // the store's answer and must end with result 1.
      {"CreateStoreManagers", &CallStep<&CreateStoreManagers>},
      // A window closed during the wait ends the start-up as a close, not
      // as a failed step.
      {"RunStartupTrophyFrame",
       [](GameSystem& system) { return RunStartupTrophyFrame(&system) || system.IsQuitting(); },
       CHAIN_STEP_QUIT_CHECK},
      // The save manager's users test for it; a heap without room leaves
      // the game unable to save, not unable to start.
      {"CreateSaveData", &CallStep<&CreateSaveManager>, kIgnored},
      // The registry's worker hands the sound managers the newest sound
      // bank and the voice packs: they must exist before it starts.
      {"CreateSoundManagers", &CallStep<&CreateSoundManagers>, kIgnored},
      {"PrepareDlcRegistry", &CallStep<&StartDlcRegistry>, kIgnored},
      {"CreateUiResourceSlotTable", &RunCreateUiResourceSlotTable, kIgnored},
      {"ResetUiResourceSlotTable", &CallStep<&ResetResourceSlotsIfPresent>, kIgnored},
      // The picture import works without its buffer (it just finds no room).
      {"CreateImportAllocator", &RunCreateImportAllocator, kIgnored},
      {"NameImportFolders", &NameImportFolders},
      {"CreateMessageTables", &CreateMessageTables, kIgnored},
  };
  chain.timeBase = {
      {"StampPlayTime", &StampPlayTime},
      {"InitGameState", &RunInitGameState},
      // The weapon value bonus, answering "no bonus" while nothing fills it.
      {"CreateBonusTable", &CallStep<&CreateBonusTable>, kIgnored},
      {"LoadInitialData", &RunLoadInitialData},
      {"ApplyStartupBrightness", &ApplyStartupBrightness},
  };
  chain.initialData = {
      {"CreateDlcTableArea", &CallStep<&CreateDlcTextBlock>, kIgnored},
      {"LoadMasterData", &RunLoadMasterData},
      // Without room the achievement tracker stays inert.
      {"CreateAchievementProgressBlock", &CallStep<&CreateAchievementProgressBlock>, kIgnored},
      // The music table and the first banks and voice tables; from here on
      // the frame step updates the sound managers.
      {"LoadSoundManagers", &CallStep<&LoadSoundManagersInitialData>},
      {"LoadMessageTables", &LoadMessageTables, kIgnored},
      // The actor resource set with its tables; a missing table file leaves
      // its part empty (no resource answers for it).
      {"CreateActorRscSet", &CallStep<&CreateActorRscSet>},
      {"LoadBattleParameterBlock",
       [](GameSystem&) {
         ActorRscSet* set = GetActorRscSet();
         LoadBattleParameterBlock(set != nullptr ? &set->tables : nullptr);
         return true;
       }},
      // Then the effect root; without room every effect operation does
      // nothing. Without its tables no effect counts as single-instance
      // and the scenes load no main texture file.
      {"CreateEffectRoot", [](GameSystem&) { return Effect::CreateEffectRoot() != nullptr; }, kIgnored},
      {"LoadEffectTable",
       [](GameSystem&) { return Effect::g_pEffectRoot != nullptr && Effect::g_pEffectRoot->LoadEffectTables(); },
       kIgnored},
  };
  return chain;
}

StartupChain& GetStartupChain() {
  static StartupChain chain = MakeStartupChain();
  return chain;
}

// -------------------------------------------------------- the chain levels ---

bool StartFrameStepLoop(GameSystem* system) {
  ClearFailedChainStep();
  return RunChainSteps(GetStartupChain().frameStepLoop, *system);
}

bool InitSubsystems(GameSystem* system) { return RunChainSteps(GetStartupChain().subsystems, *system); }

bool InitTimeBase(GameSystem* system) { return RunChainSteps(GetStartupChain().timeBase, *system); }

bool LoadInitialData(GameSystem* system) { return RunChainSteps(GetStartupChain().initialData, *system); }

void OnEngineEvent(uint32_t event) {
  GameSystem* system = GetGameSystem();
  switch (event) {
    case kEngineEventQuit:
      system->RequestQuit();
      break;
    case kEngineEventRaiseFlag:
      system->engineEventFlag.store(1, std::memory_order_release);
      break;
    case kEngineEventLowerFlag:
      system->engineEventFlag.store(0, std::memory_order_release);
      break;
    default:
      break;
  }
}

bool ApplyStartupWindowMode(GameSystem*) {
  CDeviceLostResolver* context = GetDeviceContext();
  context->windowed = GetGameSettings().windowMode.load(std::memory_order_relaxed) != 0 ? 1 : 0;
  // The device was first reset as a window of the picture's size; the
  // configured mode comes now, and full screen through the toggle.
  ApplyDisplayMode(context);
  if (context->windowed == 0) {
    context->windowed = 1;
    ToggleWindowMode(context);
  }
  RunOneMessagePass();
  // Without the save-file layer saving fails cleanly; start-up goes on.
  InstallSaveRequestLayer(CreateWinSaveManager());
  return true;
}

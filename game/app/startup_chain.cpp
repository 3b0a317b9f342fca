// Sections: step state, start-up, shutdown.

#include "game/app/startup_chain.h"

#include <cstdint>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"
#include "pf/pf.h"

namespace {

// ----------------------------------------------------------- step state ---
// What is up, so that shutdown after a partial start-up releases exactly
// that.
struct StartupState {
  bool arenas = false;
  hxgl::CDX9System* system = nullptr;
  bool workAllocator = false;
  bool heapLock = false;
  bool fileSystem = false;
  bool texts = false;
  bool gameState = false;
};

StartupState g_state;

// Optical, local and network I/O threads, the current drive mounted, ten
// file records, I/O threads one step above normal priority.
constexpr FileDeviceConfig kFileDeviceConfig{0x20007, 10, 0, 1, 0, 0};

bool Fail(std::string* message, const std::string& text) {
  *message = "qd7rlm: cannot start: " + text + "\n";
  return false;
}

}  // namespace

// ------------------------------------------------------------- start-up ---

bool RunDataStartup(std::string* message) {
  const HEAP_ARENA_ID arena = AllocHeapArenas();
  g_state.arenas = true;
  if (arena != HEAP_ARENA_NONE) {
    return Fail(message, "the memory arena of " + std::to_string(GetHeapArenaSize(arena)) +
                             " bytes could not be had from the system.");
  }
  HeapArenas& arenas = GetHeapArenas();
  if (!GetProgramHeap().heap.Init(arenas.blockArena, arenas.blockArenaSize, true)) {
    return Fail(message, "the program heap could not be set up.");
  }

  hxgl::InstallFileDeviceHooks();
  SystemParams params;
  CopySystemParams(&params, &kFileDeviceConfig);
  g_state.system = CreateSystem(&params, arenas.systemArena);
  if (g_state.system == nullptr || g_state.system->GetFileDevice() == nullptr) {
    return Fail(message, "the engine system object with its file device could not be created.");
  }

  // The heap ran without a lock while only this thread existed; the file
  // threads started next allocate too.
  g_state.workAllocator = GetProgramHeap().slot.Setup(arenas.workArena);
  if (!g_state.workAllocator) {
    return Fail(message, "the program heap's work allocator could not be set up.");
  }
  g_state.heapLock = GetProgramHeap().heap.CreateLock();
  if (!g_state.heapLock) return Fail(message, "the program heap's lock could not be created.");

  RegisterBuiltinTextImages();
  if (!ValidateBuiltinTextTables()) {
    return Fail(message, "the built-in text tables are damaged.");
  }

  if (!InitFileSystem()) {
    g_state.fileSystem = false;
    return Fail(message, "the game data index \"" + std::string(kLinkDataIndexName) +
                             "\" is damaged or the file threads could not start (an index holds " +
                             std::to_string(kLinkDataFileCount) + " entries of 32 bytes).\nFolder: " +
                             pf::DataFolder());
  }
  g_state.fileSystem = true;

  // Missing text files leave the texts empty, as the game has always
  // tolerated; only the game data proper is required.
  InitTextTables();
  LoadTextTables();
  g_state.texts = true;
  if (MessageTextStore* store = CreateMessageTextStore()) LoadMessageTexts(store);
  if (MessageAttributeStore* store = CreateMessageAttributeStore()) LoadMessageAttributes(store);
  // The game state's default texts come from the system table; installed
  // before InitGameState, whose reset writes them.
  SetProgressTextSource(&GetSystemText);

  const char* failedTable = nullptr;
  g_state.gameState = true;
  if (!InitGameState(&failedTable)) {
    return Fail(message, std::string("no memory for the game-state table \"") +
                             (failedTable != nullptr ? failedTable : "?") + "\".");
  }

  LoadMasterData(GetGameStateRoot());
  // Without file 0 every table would stay zero and the game would run on
  // nothing; the user must hear that the archive is incomplete.
  if (GetLoadedMasterSubFiles() == 0) {
    return Fail(message, "the master data (file " + std::to_string(kMasterDataFileId) +
                             ") could not be read from \"" + std::string(kLinkDataIndexName) +
                             "\".\nFolder: " + pf::DataFolder());
  }
  return true;
}

// ------------------------------------------------------------- shutdown ---

void ShutdownData() {
  if (g_state.gameState) {
    // The root's container would otherwise be released at exit, after the
    // arena it lives in is gone.
    if (GameStateRoot* root = GetGameStateRoot()) root->container.Release();
    ReleaseGameState();
    g_state.gameState = false;
  }
  SetProgressTextSource(nullptr);
  if (g_state.texts) {
    ReleaseMessageTextStore();
    ReleaseMessageAttributeStore();
    ReleaseTextTables();
    g_state.texts = false;
  }
  if (g_state.fileSystem) {
    ShutdownFileSystem();
    g_state.fileSystem = false;
  }
  if (g_state.heapLock) {
    GetProgramHeap().heap.ReleaseLock();
    g_state.heapLock = false;
  }
  if (g_state.workAllocator) {
    GetProgramHeap().slot.Release();
    g_state.workAllocator = false;
  }
  if (g_state.system != nullptr) {
    g_state.system->Release();
    g_state.system = nullptr;
  }
  if (g_state.arenas) {
    FreeHeapArenas();
    g_state.arenas = false;
  }
}

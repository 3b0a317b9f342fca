#include "game/data/state/game_state_root.h"

// Sections: the root, its officer maps, the game state's life, live and
// saved state.

#include <algorithm>
#include <iterator>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/game_state_catalogue.h"

namespace {

GameStateRoot* g_gameStateRoot = nullptr;

// Built on first use. The program heap is made first so that it is
// destroyed after the root, whose destructor may free a container buffer.
GameStateRoot& RootObject() {
  GetProgramHeap();
  static GameStateRoot root;
  return root;
}

const GameStateTableOps* OpsOf(int32_t id) {
  const GameStateCatalogueRow* row = GetGameStateCatalogueRow(id);
  return row != nullptr ? row->ops : nullptr;
}

int32_t ReadMap(const uint16_t* map, int32_t officer, int32_t count) {
  if (officer < 0 || officer >= kOfficerCount) return -1;
  const int32_t value = map[officer];
  return value < count ? value : -1;
}

void WriteMap(uint16_t* map, int32_t officer, int32_t value, int32_t count) {
  if (officer < 0 || officer >= kOfficerCount) return;
  if (value == -1) {
    map[officer] = kRootNoEntry;
  } else if (value >= 0 && value < count) {
    map[officer] = static_cast<uint16_t>(value);
  }
}

}  // namespace

// ------------------------------------------------------------------ the root

GameStateRoot::GameStateRoot() : DataVersionStamp(kDataVersionStamp), freePlayWord(0) {
  // Until the master data load fills them no officer has a character or a
  // person; a zero here would send every officer to character 0.
  std::fill(std::begin(officerToCharacter), std::end(officerToCharacter), kRootNoEntry);
  std::fill(std::begin(officerToPerson), std::end(officerToPerson), kRootNoEntry);
}

GameStateRoot::~GameStateRoot() { container.Release(); }

GameStateRoot* GetGameStateRoot() { return g_gameStateRoot; }

void StampGameStateRoot() {
  if (g_gameStateRoot == nullptr) return;
  g_gameStateRoot->DataVersionStamp = kDataVersionStamp;
  g_gameStateRoot->freePlayWord = 0;
}

// ------------------------------------------------------------ its officer maps

int32_t GetRootOfficerCharacter(int32_t officer) {
  if (g_gameStateRoot == nullptr) return -1;
  return ReadMap(g_gameStateRoot->officerToCharacter, officer, kRootCharacterCount);
}

int32_t GetRootOfficerPerson(int32_t officer) {
  if (g_gameStateRoot == nullptr) return -1;
  return ReadMap(g_gameStateRoot->officerToPerson, officer, kRootPersonCount);
}

void SetRootOfficerCharacter(int32_t officer, int32_t character) {
  if (g_gameStateRoot == nullptr) return;
  WriteMap(g_gameStateRoot->officerToCharacter, officer, character, kRootCharacterCount);
}

void SetRootOfficerPerson(int32_t officer, int32_t person) {
  if (g_gameStateRoot == nullptr) return;
  WriteMap(g_gameStateRoot->officerToPerson, officer, person, kRootPersonCount);
}

// -------------------------------------------------------- the game state's life

bool InitGameState(const char** failedTable) {
  GameStateRoot& root = RootObject();
  if (failedTable != nullptr) *failedTable = nullptr;
  const int32_t count = GetGameStateCatalogueCount();
  for (int32_t id = 0; id < count; ++id) {
    const GameStateTableOps* ops = OpsOf(id);
    if (ops == nullptr) continue;
    if (!ops->allocate()) {
      if (failedTable != nullptr) *failedTable = ops->name;
      return false;
    }
  }
  g_gameStateRoot = &root;
  ResetGameState();
  return true;
}

void ResetGameState() {
  StampGameStateRoot();
  const int32_t count = GetGameStateCatalogueCount();
  for (int32_t id = 0; id < count; ++id) {
    const GameStateCatalogueRow* row = GetGameStateCatalogueRow(id);
    if (row->ops == nullptr || !row->resetWithState || row->ops->reset == nullptr) continue;
    row->ops->reset();
  }
}

void ReleaseGameState() {
  // Backwards, so the singletons (the realm tables) go first and each table
  // is freed after everything created after it.
  for (int32_t id = GetGameStateCatalogueCount() - 1; id >= 0; --id) {
    if (GetGameStateCatalogueRow(id)->releasedWithState) ReleaseTable(id);
  }
  g_gameStateRoot = nullptr;
}

void ReleaseTable(int32_t id) {
  const GameStateTableOps* ops = OpsOf(id);
  if (ops != nullptr && ops->release != nullptr) ops->release();
}

// ------------------------------------------------------- live and saved state

// Catalogue order is the order the copies must run in: the progress copies
// first, the character defaults (on revert) next, then the master tables.
void SaveCurrentState() {
  StampGameStateRoot();
  const int32_t count = GetGameStateCatalogueCount();
  for (int32_t id = 0; id < count; ++id) {
    const GameStateTableOps* ops = OpsOf(id);
    if (ops != nullptr && ops->saveState != nullptr) ops->saveState();
  }
}

void RevertToSavedState() {
  StampGameStateRoot();
  const int32_t count = GetGameStateCatalogueCount();
  for (int32_t id = 0; id < count; ++id) {
    const GameStateTableOps* ops = OpsOf(id);
    if (ops != nullptr && ops->revertState != nullptr) ops->revertState();
  }
}

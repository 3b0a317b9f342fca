#pragma once
// GameStateRoot and the game state's life: building every table of the
// catalogue once at start-up, resetting them for a new game, freeing them
// at shutdown, and the whole-state copy of live state into saved state and
// back.
//
// Sections: the root, its officer maps, the game state's life, live and
// saved state.

#include <cstddef>
#include <cstdint>

#include "game/data/archive/linkdata_container.h"
#include "game/data/state/officer_record.h"

inline constexpr uint32_t kDataVersionStamp = 0x14082801;
inline constexpr int32_t kRootCharacterCount = 2360;
inline constexpr int32_t kRootPersonCount = 2270;
inline constexpr uint16_t kRootNoEntry = 0xFFFF;

// ----------------------------------------------------------------- the root
// One static object, built on the first InitGameState and destroyed at
// exit. The stamp and the free-play word are what the save payloads store.
struct GameStateRoot {
  GameStateRoot();
  // The container is released here rather than by ReleaseGameState: the
  // root outlives the tables.
  ~GameStateRoot();
  GameStateRoot(const GameStateRoot&) = delete;
  GameStateRoot& operator=(const GameStateRoot&) = delete;

  uint32_t DataVersionStamp;
  uint32_t freePlayWord;
  uint16_t officerToCharacter[kOfficerCount];  // kRootNoEntry: none
  uint16_t officerToPerson[kOfficerCount];     // kRootNoEntry: none
  LinkDataContainer container;
};
static_assert(offsetof(GameStateRoot, DataVersionStamp) == 0);
static_assert(offsetof(GameStateRoot, freePlayWord) == 4);
static_assert(offsetof(GameStateRoot, officerToCharacter) == 8);
static_assert(offsetof(GameStateRoot, officerToPerson) == 8 + 2 * kOfficerCount);

// The root once InitGameState has succeeded; null before and after
// ReleaseGameState.
GameStateRoot* GetGameStateRoot();

// Version stamp back to kDataVersionStamp and free-play word 0; nothing
// while the root pointer is null.
void StampGameStateRoot();

// ---------------------------------------------------------- its officer maps
// The master data load fills them; everything else only reads them.
// Getters answer -1 without a root, for an officer outside 0..2102 and for a
// stored value outside the id range (none included). Setters take an id in
// range or -1 (stored as none) and ignore anything else.
int32_t GetRootOfficerCharacter(int32_t officer);  // 0..2359
int32_t GetRootOfficerPerson(int32_t officer);     // 0..2269
void SetRootOfficerCharacter(int32_t officer, int32_t character);
void SetRootOfficerPerson(int32_t officer, int32_t person);

// ------------------------------------------------------- the game state's life
// Creates every table of the catalogue that does not exist yet, in
// catalogue order, then sets the root pointer and resets the game state.
// Called again it allocates nothing and only resets. When the program heap
// has no room for a table it stops there and returns false, with the
// table's name in `failedTable` when given; the root pointer stays null and
// the tables made so far stay until ReleaseGameState (start-up treats this
// as fatal and names the table).
bool InitGameState(const char** failedTable = nullptr);
// Stamps the root and runs the reset of every existing table that the game
// state resets; the others keep their contents.
void ResetGameState();
// Frees every table the game state owns (the singletons first) and clears
// the root pointer. The root itself stays for the next InitGameState.
void ReleaseGameState();
// Frees the one table `id` of the catalogue (a GAME_STATE_TABLE_ID or a
// singleton entry) and clears its pointer; nothing when it does not exist,
// for an id outside the catalogue or for a slot not filled yet.
void ReleaseTable(int32_t id);

// ------------------------------------------------------ live and saved state
// Stamps the root, then walks the catalogue in order and, for every table
// that keeps a saved copy, copies its live state into the saved one
// (SaveCurrentState) or back (RevertToSavedState). Tables that do not exist
// are skipped.
void SaveCurrentState();
void RevertToSavedState();

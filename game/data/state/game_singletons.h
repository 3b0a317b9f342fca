#pragma once
// The game-side data singletons: realm-state tables, work tables and small
// blocks that exist at most once, from game-state initialisation until the
// game state is released.
//
// Sections: ids, the uniform entries (create, reset, release, get), the
// hook through which a record's own code supplies its initial state.
//
// Each singleton is one row of a table (game_singletons.cpp): its byte size,
// where it comes from (the program heap or, for one block, the general
// free store) and the initial state its creator gives it. The game-state
// root and the realm chains create, reset and release them through the
// entries below by id.

#include <cstdint>

enum GAME_SINGLETON_ID : int32_t {
  GAME_SINGLETON_REALM_PLAYER_RECORD,  // 10,500 bytes
  GAME_SINGLETON_INFLUENCE_TABLE,      // 40 x 228
  GAME_SINGLETON_INFLUENCE_NAMES,      // 40 x 16
  GAME_SINGLETON_BATTLE_SETUP,         // 1,628 bytes
  GAME_SINGLETON_FORCE_SLOTS,          // 40 x 44
  GAME_SINGLETON_LAND_TABLE,           // 24 x 8
  GAME_SINGLETON_REALM_OFFICER_SLOTS,  // 20 x 4
  GAME_SINGLETON_REALM_CALENDAR,       // 4,500 bytes
  GAME_SINGLETON_EDIT_SCENARIO,        // 43,220 bytes
  // The realm work tables. A table named after its record type holds those
  // records; REALM_TABLE<n> is what table n of the realm master file fills
  // where the realm rules alone give its records a meaning.
  GAME_SINGLETON_WORK_RECORD28_TABLE,   // 256 x 28, table 15
  GAME_SINGLETON_WORK_RECORD220_TABLE,  // 100 x 220, table 3
  GAME_SINGLETON_REALM_TABLE2,          // 24 x 36
  GAME_SINGLETON_REALM_TABLE6,          // 64 strategy events
  GAME_SINGLETON_REALM_TABLE0,          // 100 strategy events
  GAME_SINGLETON_WORK_576X68,           // 576 x 68, no table of the file fills it
  GAME_SINGLETON_REALM_TABLE7,          // 16 x 12
  GAME_SINGLETON_WORK_VALUE_TABLE,      // 112 bytes, table 18
  GAME_SINGLETON_REALM_TABLE5,          // 208 bytes
  GAME_SINGLETON_WEAPON_KIND_TABLE,     // 324 bytes, table 16
  GAME_SINGLETON_WORK_RECORD24_TABLE,   // 768 bytes, table 17
  GAME_SINGLETON_REALM_TABLE13,         // 480 bytes
  GAME_SINGLETON_WORK_RECORD8_TABLE,    // 800 bytes, table 12
  GAME_SINGLETON_REALM_TABLE9,          // 2,048 bytes
  GAME_SINGLETON_REALM_TABLE14,         // 2,304 bytes
  GAME_SINGLETON_REALM_TABLE10,         // 4,800 bytes
  GAME_SINGLETON_REALM_TABLE8,          // 20,480 bytes
  GAME_SINGLETON_WORK_RECORD96_TABLE,   // 24,576 bytes, table 11
  GAME_SINGLETON_REALM_TABLE19,         // 120 bytes
  GAME_SINGLETON_EVENT_RUN_TABLE,  // 5,120 bytes, table 4; from the general free store, not the program heap
  // Table 1 of the realm master file (3 x 36). It cannot share the 112-byte
  // block with table 18, which is read after it and would overwrite it.
  GAME_SINGLETON_REALM_TABLE1,
  GAME_SINGLETON_COUNT,
};

// The block, or null while it does not exist or for an id out of range.
void* GetGameSingleton(int32_t id);
// Bytes of the block (0 for an id out of range or a layout not supplied).
uint32_t GetGameSingletonSize(int32_t id);

// Makes the block when it does not exist yet and gives it its initial
// state; a block that exists is left untouched. False when there is no
// room (the pointer stays null), for an id out of range, or for a
// singleton whose layout has not been supplied.
bool CreateGameSingleton(int32_t id);
// Gives an existing block its initial state again; nothing when absent.
void ResetGameSingleton(int32_t id);
// Frees the block to where it came from and clears the pointer; nothing
// when absent.
void ReleaseGameSingleton(int32_t id);

// Every block starts zeroed; where the record's own code defines more
// (player record, side pair, influence table, calendar defaults, work
// record constructor) it attaches that here, with the record's byte size
// where the table leaves it open. A size of 0 keeps the table's size.
// Ignored for an id out of range or while the block exists.
void SetGameSingletonInitialiser(int32_t id, void (*init)(void* block), uint32_t size = 0);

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
  GAME_SINGLETON_WORK_256X28,
  GAME_SINGLETON_WORK_100X220,
  GAME_SINGLETON_WORK_24X36,
  GAME_SINGLETON_EVENTS_64X80,
  GAME_SINGLETON_EVENTS_100X80,
  GAME_SINGLETON_WORK_576X68,
  GAME_SINGLETON_WORK_16X12,
  GAME_SINGLETON_BLOCK_112,
  GAME_SINGLETON_BLOCK_208,
  GAME_SINGLETON_BLOCK_324,
  GAME_SINGLETON_BLOCK_768,
  GAME_SINGLETON_BLOCK_480,
  GAME_SINGLETON_BLOCK_800,
  GAME_SINGLETON_BLOCK_2048,
  GAME_SINGLETON_BLOCK_2304,
  GAME_SINGLETON_BLOCK_4800,
  GAME_SINGLETON_BLOCK_20480,
  GAME_SINGLETON_BLOCK_24576,
  GAME_SINGLETON_BLOCK_120,
  GAME_SINGLETON_BLOCK_5120,  // from the general free store, not the program heap
  // Table 1 of the realm master file (3 x 36). It cannot share the 112-byte
  // block with table 18, which is read after it and would overwrite it.
  GAME_SINGLETON_WORK_3X36,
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

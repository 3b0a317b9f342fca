#pragma once
// The battle's two player records and the player count: one static block,
// built once on first use and kept to the program's end, made current by
// the battle's set-up and forgotten (not freed) by its release. A second
// battle reuses the same block.
//
// The fields that the battle scene's set-up, the battle data preparation
// and the actors read; the record's embedded work buffer and the runs of
// counters no built code reads join with their owners.
//
// The block is written on the thread that steps the scene while the battle
// is not running and read by the actors afterwards; the current-block
// pointer is an atomic because the loaders read it from their threads.

#include <cstdint>

#include "game/battle/behaviour/target_validity.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/player_gauges.h"

struct ActorBattlePlayerRecord;

inline constexpr int32_t kBattlePlayerCount = 2;
// The model rows of player 0 and player 1.
inline constexpr int32_t kBattlePlayerModelRow0 = 2308;
inline constexpr int32_t kBattlePlayerDelayTicks = 1800;

inline constexpr int32_t kPlayerDefeatedOfficerCapacity = 100;
struct BattlePlayerRecord {
  int32_t officer = -1;      // 0..2102, -1 none
  int32_t playerIndex = -1;  // 0 or 1
  int32_t side = kBattleNoSide;
  int32_t army = kBattleNoArmy;
  int32_t group = kBattleNoGroup;
  int32_t unit = kBattleNoUnit;
  int32_t mount = kBattleNoUnit;  // the mount index: its mount actor less 150 (150 none)
  int32_t modelRow = -1;
  int32_t lockedUnit = kBattleNoUnit;
  // The player's actor index (-1 none) and the word after it: the mount id
  // less 150.
  int32_t actor = -1;
  int32_t mountWord = 0;
  // The officer whose actor the player tracks, the marker bits (0x2000
  // shows the player's marker) and the special mode (17 enlarges it).
  int32_t trackedOfficer = -1;
  uint32_t markerBits = 0;
  int32_t specialMode = -1;
  // Bit 8 survives a reset under game-mode flag 0x40000.
  uint16_t flagWord = 0;
  int32_t delays[2] = {kBattlePlayerDelayTicks, kBattlePlayerDelayTicks};
  float scale = 1.0f;
  int32_t state = 0;  // 1: the record is in use
  // The player's order, which is also what the player follows: kind (-1
  // none; 0..3 the follow states, 3 a battle object), army, flags, target
  // army, target base, a word (the battle object entry, -1 none), end
  // tick.
  int32_t orderKind = -1;
  int32_t orderArmy = kBattleNoArmy;
  uint32_t orderFlags = 0;
  int32_t targetArmy = kBattleNoArmy;
  int32_t targetBase = kBattleNoBase;
  int32_t orderWord = -1;
  uint32_t orderEndTick = 0;
  // The two weapon slots (-1 empty) and whether an equipment record is
  // linked.
  int32_t weaponIds[2] = {-1, -1};
  uint8_t hasEquipment = 0;
  // The officer's weapon slot (0 or 1) that the player holds; the weapon
  // page opens on it.
  uint8_t heldWeaponSlot = 0;
  // The officer part that AssignPlayerOfficer binds: the two counters
  // (500 and 100 once bound), the two costume bytes, the two level bytes
  // and the two large counters.
  int32_t counters[2] = {0, 0};
  uint8_t costume[2] = {0, 0};
  uint8_t levels[2] = {0, 0};
  int32_t largeCounters[2] = {0, 0};
  // The stock gauge: a fill in hundredths that turns each whole `size`
  // into one stock, up to `limit` stocks, where the fill stays 0.
  struct StockGauge {
    int32_t fill = 0;
    int32_t size = 0;
    int32_t count = 0;
    int32_t limit = 0;
  } stock;
  // The per-frame player steps' fields. The order state (-1 none, 0 the
  // side follows, 1 a target army, 2 the side attacks, 3 the side holds)
  // and the order's value word.
  int32_t orderState = -1;
  int32_t orderValue = 0;
  // The side-1 units whose group hunts the player's unit.
  int32_t pursuerCount = 0;
  // The timed strength gain (rate in 1/10000 of the maximum, every 30
  // ticks until the end tick) and the end tick of the second gain.
  uint32_t gainEndTick = 0;
  int32_t gainRate = 0;
  uint32_t secondGainEndTick = 0;
  // The wait (ticks; 0 none) with its companion word, and where and when
  // the player was marked when it began.
  int32_t wait = 0;
  int32_t waitCompanion = 0;
  uint32_t markTick = 0;
  float markPosition[3] = {0.0f, 0.0f, 0.0f};
  // The pad's order mode (0: the pad mode toggle is open), the pad mode
  // bit, and the order readiness word (1: the pad gives orders).
  int32_t orderMode = 0;
  uint8_t padMode = 0;
  int32_t orderReady = 0;
  // The six stratagem slots (a stratagem 0..127, -1 empty), the chosen
  // slot, the stratagem in use with its countdown, and the target point
  // of the last one used.
  int32_t stratagemSlots[6] = {-1, -1, -1, -1, -1, -1};
  int32_t stratagemSlot = 0;
  uint8_t stratagemInUse = 0;
  int32_t stratagemCountdown = 0;
  float stratagemPoint[3] = {0.0f, 0.0f, 0.0f};
  // The player's mount choice: a mount row 0..127, 45 the realm officer's
  // own mount, -1 none.
  int32_t mountChoice = -1;
  // The defeats the player made: units (0..9999) and officers (0..100),
  // and the armies (bit a of word a / 32) whose leading officer fell.
  int32_t killCount = 0;
  int32_t officerKills = 0;
  uint32_t defeatedArmies[8] = {};
  // Set once the player's own unit fell: a second report of the same fall
  // is not counted again.
  uint8_t unitFell = 0;
  // The officers (master rows) the player beat, each listed once, the
  // beaten leaders of an army's active group among them, and the two
  // trophy words (the first takes the second while it is 0). The battle
  // save does not keep them.
  int16_t defeatedOfficers[kPlayerDefeatedOfficerCapacity] = {};
  int32_t defeatedOfficerCount = 0;
  int32_t leaderDefeats = 0;
  int32_t trophies[2] = {0, 0};
  // The player records' operations (battle_player_records.h). The side
  // whose calls the player's milestones use (its own side once bound; a
  // call of another side's when they differ), the repeat throttle of the player's
  // events (the last value, -1 none, and its battle second), the four
  // item-kind slots the players' horses read (-1 none) and the two status
  // bytes.
  int32_t shownSide = kBattleNoSide;
  int32_t lastEventValue = -1;
  uint32_t lastEventSecond = 0;
  int32_t itemKindSlots[4] = {-1, -1, -1, -1};
  uint8_t statusBytes[2] = {0, 0};
  // The kill tallies: the three event counters (0..9999), the low-officer
  // and playable-officer kills (0..100) and the kills the kill record marks
  // special (0..9999).
  int32_t eventCounters[3] = {0, 0, 0};
  int32_t lowOfficerKills = 0;
  int32_t playableKills = 0;
  int32_t infoKills = 0;
  // The kill streak: while the player's side holds the side bit named by
  // `streakSide` (-1 none) in its relation mask, each kill raises the
  // streak word (by 30 for an officer, else 1) and, while it is not 0, the
  // streak copy takes the streak limit. The battle save does not keep them.
  // The streak side and the streak limit wait for their writer: until then
  // the side reads none and no kill raises the streak.
  int32_t streakSide = -1;
  int32_t killStreak = 0;
  int32_t streakCopy = 0;
  int32_t streakLimit = 0;
  // The bases the player took (0..10).
  int32_t captureCount = 0;
  // The player's score (0..9,999,999; AddPlayerScore), which the script's
  // player sum reads; the battle save keeps it.
  int32_t score = 0;
  // The player's links (battle_player_queries.h): the unit the player's
  // character took hold of (150 none; LinkPlayerToUnit) and the battle
  // object the player struck last (-1 none; SetPlayerLinkValue), which
  // clears the unit. The battle save does not keep them.
  int32_t linkUnit = kBattleNoUnit;
  int32_t linkNext = -1;
  // The player's value word that GetPlayerSideInfo hands out. No writer
  // yet: 0 from construction.
  int32_t value = 0;
  // The units pressing the player's unit (0..kBattleUnits;
  // AddPlayerAttackers), which the units' target checks read. The battle
  // save does not keep it.
  int32_t attackerCount = 0;
  // The player's gauge (its value, its maximum and the byte that blocks
  // it): the player's army pays its stratagems from it, a gauge stratagem
  // and the escorts fill it. Nothing gives it a maximum yet, so it stays 0.
  PlayerGauge gauge = {0, 0, false};
  // The ranbu and stratagem stock gauges, the awakening gauge and the
  // combo count that the player's actor works and the HUD shows. The
  // battle save does not keep them.
  PlayerGaugeRecord gauges;
};

// Adds `hundredths` to the gauge's fill and carries whole sizes into its
// stock count; at the limit the fill becomes 0. A gauge without a size
// (0 or less) only fills.
void AddStockGauge(BattlePlayerRecord::StockGauge* gauge, int32_t hundredths);
// Lists officer row `row` (0..2102) among the officers the player beat:
// true when newly listed; false when already listed, the list is full
// (its count read within 0..capacity) or the row is no officer's.
bool AddDefeatedOfficer(BattlePlayerRecord* record, int32_t row);
inline constexpr int32_t kLastDefeatedOfficerRow = 2102;
// The record's attacker count + delta, kept within 0..kBattleUnits.
// Nothing for a null record.
void AddPlayerAttackers(BattlePlayerRecord* record, int32_t delta);

struct BattlePlayerBlock {
  BattlePlayerRecord players[kBattlePlayerCount];
  int32_t playerCount = 0;
};

// Whether any of `bits` is set in player p's flag word (the tests read
// bits 3, 4, 6 and 7). A player index outside the player count (or the
// two records), or no block, answers true, as the callers expect of a
// player who is not there.
bool TestPlayerFlagBits(const BattlePlayerBlock* players, int32_t p, uint16_t bits);

// The weapon slot the player holds switched to the other (0 <-> 1; a
// damaged slot byte becomes 0). Nothing for a null record.
void TogglePlayerWeaponSlot(BattlePlayerRecord* record);
// The weapon id in the slot the player holds: -1 without an equipment
// record, for a damaged slot byte or for a null record; the slot's own
// value (-1 empty) otherwise.
int32_t GetPlayerHeldWeaponId(const BattlePlayerRecord* record);

// A player record with its defaults: no side (2), group 600, units 150,
// army 250, ids -1, both delays 1800, scale 1.0, no order (kind -1, armies
// 250, base 20, entry -1, end tick 0), stratagem slots and mount choice
// -1, every counter 0.
void ConstructPlayerRecord(BattlePlayerRecord* record);
// A record in use back to the same defaults (nothing kept: the block's
// reset keeps what a battle carries over).
void ResetPlayerRecord(BattlePlayerRecord* record);

// Both records back to their defaults, the player count 0. Bit 8 of each
// record's flag word is kept when `keepFlagBit8` is set.
void ResetBattlePlayerRecords(BattlePlayerBlock* block, bool keepFlagBit8);
// The static block, built (with defaults) on the first call, made current.
BattlePlayerBlock* UseStaticPlayerBlock();
// The current block, or null outside a battle's set-up .. release.
BattlePlayerBlock* GetCurrentBattlePlayerBlock();
// The block's player count kept within 0..2 (a damaged count names no
// record past the block).
int32_t PlayerCountOf(const BattlePlayerBlock& block);
// The current block's player count within 0..2; 0 without a block.
int32_t CurrentBattlePlayerCount();
// The block stays; only the current pointer is dropped.
void ClearCurrentBattlePlayerBlock();
// Player 0 or 1's record in the current block while it takes part (index
// below the player count); null otherwise or without a current block.
const BattlePlayerRecord* GetTakingPartPlayerRecord(int32_t player);
// That record's gauge, to read and change; null as above.
PlayerGauge* GetTakingPartPlayerGauge(int32_t player);
// That record's actor gauges, to read and change; null as above.
PlayerGaugeRecord* GetTakingPartPlayerGauges(int32_t player);

// Which player's record holds an id, player 0 tested first: 0 or 1, -1
// for neither, without a block, and for an id out of its range (so a
// record's none value never matches). The records' reference ids are the
// player's officer (first, 0..2102), group (second, 0..599) and own unit
// (third, 0..149); the character actor is the actor index (0 and above).
// Both records are searched whatever the player count.
int32_t FindPlayerIndexByActor(int32_t actor, const BattlePlayerBlock* block);
int32_t FindPlayerIndexBySecondRef(int32_t group, const BattlePlayerBlock* block);
int32_t FindPlayerIndexByThirdRef(int32_t unit, const BattlePlayerBlock* block);
// Whether either record holds the officer, group or unit.
bool IsPlayerFirstRef(int32_t officer, const BattlePlayerBlock* block);
bool IsPlayerSecondRef(int32_t group, const BattlePlayerBlock* block);
bool IsPlayerThirdRef(int32_t unit, const BattlePlayerBlock* block);

// The actors' view of player 0 or 1 (ActorServices::battlePlayerRecord):
// false, `out` untouched, without a current block, for another player, or
// when that player is not taking part (index at or above the player count).
bool ReadActorBattlePlayerRecord(int32_t player, ActorBattlePlayerRecord* out);

// Writes `stratagem` (0..127, or -1 for none) into item slot `slot` (0..5)
// of the player's army entry in the side set-up table. Nothing for a null
// record, an army without an entry (above 41), another slot or value.
void SetArmyStratagemSlot(const BattlePlayerRecord* record, int32_t slot, int32_t stratagem);

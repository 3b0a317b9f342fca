#pragma once
// The battle records set up again for a battle whose files are loaded
// already: SetupBattleRecords, run by ResetBattleForRequest (the
// preparation follows a change of the view mode) and by the stage-switch
// reset (CBattleMain, phase 5 to 9). The first preparation of a battle
// (PrepareBattleData, battle_preparation.h) loads the files; this set-up
// only resets what a battle changes and deploys the sides again from what
// the files gave.
//
// Runs on the thread that changes the phase (the main thread) while the
// algorithm worker and the loading jobs are idle; the sort worker's round
// (which reads only its own copies) is waited for before its results are
// dropped.
//
// What a set-up keeps: the bases (their owners, states and links), the
// route nodes with their cell lists and zone lists, the grid, the areas,
// the side order area, the side set-up entries, the loaded script, the
// map record's file part and the event clock. What it makes anew: the
// sides, armies, groups and units, the unit queue, the free-group ring,
// the army pool, the battle task schedule, the formations, the tallies,
// the map record (its run-time part, and the request set-up's part back to
// its defaults: picture, purposes, slot choices, shares; the stage
// layout's parts stay) with the first officer-row set, the event queues,
// the simulation block, the players and everything the deployment derives
// from them. The set-up from the scene request is the preparation's and
// does not run again.
//
// Each of the event steps runs once per set-up: the script's events are
// queued again (ClearBattleEventsForBattle), the opening queue is drained
// in a seed window of the request's seed, and the begin run of the
// opening queue (RunBattleStartEvents, seed + 123) empties it, so the
// begin run of the preparation job that follows (slot 44) finds nothing
// left to run. The simulation's start step (SetupSimulation) runs once,
// after the simulation block's reset.
//
// Not built, so not run: the map's setting itself (the call goes to
// BattleSceneServices::applyMapSetting) and the map record's grid
// overrides, the side order area's order values, the stage record applied
// to the map record, and in ResetBattleForRequest
// the battle map window entry, the character loader's reset and the scene
// draw object.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The mini-map picture selection: the picture the HUD shows and the one
// being read (0..299, -1 none).
struct MiniMapPictureSelection {
  int32_t current = -1;
  int32_t pending = -1;
};
inline constexpr int32_t kLastMapPicture = 299;
// The battle scene's selection, kept from battle to battle: a picture
// already shown or being read is not read again.
MiniMapPictureSelection* GetMiniMapPictureSelection();
// The wanted picture is the game-mode state's picture word, or the
// battle's land's picture (BattleSceneServices::landMapPicture) when the
// land word is 0..255. Equal to the pending picture: nothing (false).
// Equal to the shown one: the HUD's picture applied again (false).
// Otherwise a picture 0..299 becomes the pending one and its read is
// queued (true); a number outside 0..299 is not read (true). False when
// there is no selection or no read could be queued.
bool SelectMiniMapPicture(MiniMapPictureSelection* selection);

// The game-mode flag (word A) the set-up sets once the records are ready.
inline constexpr uint32_t kModeRecordsReady = 0x10000u;

// Each army on a side (0 or 1) whose officer is a person (0..2269) names
// it in the person word of its master row's character record (a row
// outside the table is passed over). The records' reset and set-up run it,
// and so does the restore of a saved battle once its armies are back.
// Nothing without a block or a character table.
void BindArmyCharacterRows(const BattleDataBlock* block);

// The records reset for a new set-up (see the header): the map's setting
// asked for when the map record's special byte is set, the rows the last
// battle's armies named back to their persons, the unit queue
// refilled, the formations, the map record (ResetMapRecord, then the
// first officer-row set), the tallies and the task phase reset; the
// sides, armies, groups and units set up by index; the free-group ring,
// the army pool and the battle task schedule made new. Nothing without a
// block.
void ResetBattleRecords(BattleDataBlock* block);

// The set-up in its order: the records' reset, the sort worker's results
// dropped, the script's events queued again, the simulation block reset,
// the players set up, the opening events (request seed), the sides'
// values, the route nodes and bases, the armies' deployment and the bases'
// gate states, the control flags and the level adjustment, the armies'
// character rows, the simulation's start step, the mini-map picture
// chosen, the players bound and the cameras placed, the begin run of the opening events (request seed +
// 123), and game-mode flag 0x10000. Nothing without a block, and nothing
// when the preparation's battle files did not load (AreBattleFilesLoaded):
// no player may be bound to records that were never loaded.
void SetupBattleRecords(BattleDataBlock* block);

// The device's bound objects and the render queue's draw items dropped
// (ReleaseBattleDeviceBindings), the world's effects released
// (ReleaseWorldEffects), SetupBattleRecords on the current block, then
// the character-resource loader flushed and the actor system reset
// (ReleaseWorldActors).
void ResetBattleForRequest();
void ReleaseBattleDeviceBindings();

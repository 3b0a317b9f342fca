#pragma once
// The simulation block filled for a battle that starts: the AI parameters
// read, and for a battle continued from a save the AI records taken over
// from the battle data block's groups and bases.
//
// Runs on background reader 0 inside the battle's resource load, before
// the AI worker is first kicked.

#include <cstdint>

struct BattleSimBlock;

// BuildSimulationFromBattle when game-mode flag 0x20000 (a continued
// battle) is set, else the AI parameters loaded and then the stage set's
// objects registered (RegisterStageObjects). False when the parameter
// file cannot be read (the block is then left as it was) or without a
// block.
bool SetupSimulation(BattleSimBlock* block);
// The AI parameters loaded (false, nothing changed, when they cannot be
// read); every army AI record reset; each group AI record whose battle
// group has an army and neither flag bit 0 nor bit 2 takes the group's
// flag byte, position and army link; the unit table's time words take the
// tick counter; each base AI record whose battle base has flag bit 1 takes
// the base's route node. Without a battle data block only the parameters
// and the army and unit-table resets are done.
bool BuildSimulationFromBattle(BattleSimBlock* block);
// Each object of type 12 of the current stage set
// (BattleSimServices::stageObjectInSlot, slots 0..63 in order) takes the
// next of the 64 spawn spots: its slot as the spot's stage object, its
// point (w 1), the route node of the grid cell under it as the spot's area
// (128 off the grid or without a battle data block), its size as the
// spot's float and the tick counter as the spot's word. The spots' other
// fields keep what the block's set-up gave them. Returns the number of
// spots filled (0 without a block).
int32_t RegisterStageObjects(BattleSimBlock* block);

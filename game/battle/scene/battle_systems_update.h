#pragma once
// The battle's systems update: what the running battle moves every frame
// after the simulation and before the sort results are collected and the
// actors step (the battle scene's world-step hook 35).
//
// Threads: the thread that steps the scene (the "FrameStepLoop" worker in
// the running phase), between the algorithm worker's ticks.

#include <cstdint>

struct BattleDataBlock;
struct ReinforcementOps;

// Game-mode flags (first word) that hold the battle records still: the
// cameras, the vision map's layers and the companion tables step on.
inline constexpr uint32_t kBattleDataHoldFlags = 0x80000u | 0x100000u | 0x4000000u;

// In this order: the camera slots driven by a view module apply their
// reset requests (UpdateActiveCameras); then the battle records
// (UpdateBattleData on the current block); then, once its owner exists,
// the stratagem runner (see the source); then the refresh of the vision
// map set's three maps; last the emplacement and reinforcement tables and
// the vision markers (an expiring first-list marker adds its grid object
// to the vision map's influence layer).
void UpdateBattleSystems();

// One frame of the battle records of `block`; nothing while any of
// kBattleDataHoldFlags is set, and nothing for a block that is not the
// current battle data block (the rules reach the records through it).
void UpdateBattleData(BattleDataBlock* block);

// The records' step alone, without the cameras and the map layers: for a
// caller that steps the battle records of the current block by themselves.
void UpdateCurrentBattleData();

// What the reinforcement table's steps do beyond the table in a battle:
// the frame's step and a summoned army's removal from elsewhere share it.
// Its target refresh and march wait for their owners.
const ReinforcementOps& GetBattleReinforcementOps();

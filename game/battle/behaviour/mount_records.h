#pragma once
// The mounts' main-thread step and the occupancy bitmap. Every listed
// mount (the simulation block's mount list) steers actor 150 + its index:
// each frame its record takes the actor's place (SyncMountRecord), its
// 250-unit cell is marked in the occupancy bitmap, it decides a state every
// sixth frame (StepMountRecord) and hands its virtual pad to the actor's
// Input module; a released mount gives its actor back.
//
// The occupancy bitmap is the block's 32,768-byte work area read as 512
// rows of 512 bits: coarse cell (c, r) (c = x / 250, r = z / 250) is bit
// c mod 8 of byte r * 64 + c / 8. Between ClearMountCells and
// MarkMountCells the listed mounts are absent from it; the free-cell
// searches of the areas read it.
//
// Sections: the bitmap, the step, its parts.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase.

#include <cstdint>

#include "game/battle/behaviour/mount_states.h"

struct BattleSimBlock;
struct MountRecord;

// ------------------------------------------------------------------ the bitmap

// Every bit of the inclusive rectangle (x0, z0)..(x1, z1) of coarse cells
// set (cleared); both corners are held inside 0..511 first.
void MarkOccupancyRect(uint8_t* workArea, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
void ClearOccupancyRect(uint8_t* workArea, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// The bit of coarse cell (x, z); false outside 0..511.
bool TestOccupancyBit(const uint8_t* workArea, int32_t x, int32_t z);
// Bit (r, c) (row r along z, column c along x, both 0..511) cleared; a
// row or column outside 0..511 clears nothing.
void ClearOccupancyBit(uint8_t* workArea, int32_t r, int32_t c);
// Bit (r, c) set, with the same bounds.
void SetOccupancyBit(uint8_t* workArea, int32_t r, int32_t c);
// Coarse cell (c, r) (0..511 each; others do nothing) thinned into the
// grid: when more than 12 of the 16 bits of its aligned 4 x 4 block (rows
// r - r mod 4 .. +3, columns c - c mod 4 .. +3) are set, the bit of its
// grid cell (z index r / 4, x index c / 4) is set in the block's second
// 128 x 128 cell plane. Nothing is cleared.
void ThinOccupancyBlock(BattleSimBlock* block, int32_t c, int32_t r);
// The coarse cell of every listed mount cleared from (marked in) the
// block's occupancy bitmap.
void ClearMountCells(BattleSimBlock* block);
void MarkMountCells(BattleSimBlock* block);

// --------------------------------------------------------------------- the step

// Once a frame, after the records' step. First, for each index of the mount
// list in order: its cell's bit is cleared; a released mount stops there;
// a mount whose actor is gone is released; else StepMountRecord runs, the
// same bit is set again and, unless the actor's Status flag bit 8 is set,
// its Input module is given (turn target, 14400) and then (asked again)
// the two pad words. Then for each record 0..149: a released one (unless
// it keeps a living actor) is initialised afresh, its actor destroyed and
// its index taken off the list once; otherwise a pending move sets the
// target point on the ground as the actor's place.
void StepMountRecords(BattleSimBlock* block, const MountStepOps& ops);
// The same with the joined services.
void StepMountRecords(BattleSimBlock* block);
// The per-frame sync of mount `mount`: a mount whose actor is gone is
// released; else it takes its actor's position (clamped into 0..127999)
// and facing; every 60 ticks its strain counter rises while the nearest
// player is within 300 (a long-lasting type not while its actor holds
// event 43), else falls to 0; every 30 ticks the aligned flag, the
// settled turn target and the last position are renewed.
void SyncMountRecord(BattleSimBlock* block, int32_t mount);

// --------------------------------------------------------------------- its parts

// The decision countdown falls; the turn target and pad words are reset
// (unless kept); on a decision: upkeep, then either the move out of a
// closed area of a mount that carries a rider, or the state chosen and its
// entry handler; the next decision 6 frames later.
void StepMountRecord(MountRecord* mount, const MountStepOps& ops);
// The next state: 14 keeps the current one (the step asks the idle
// handler then).
int32_t ChooseMountState(MountRecord* mount, const MountStepOps& ops);
bool IsMountAligned(const MountRecord& mount);
bool IsMountInBlockedCell(const MountRecord& mount, const MountStepOps& ops);
bool IsMountRestless(const MountRecord& mount);
// A lost owner forgotten, the destination flags kept true, the on-surface
// flag renewed.
void UpkeepMountRecord(MountRecord* mount, const MountStepOps& ops);
// The fine (coarse) destination flag cleared when the mount has reached
// its destination cell or that cell does not touch the area under it.
void UpdateMountDestinationFlags(MountRecord* mount);
// Toward the nearest free cell of a linked area; else to an owner on the
// field; else the mount is released from its owner.
void MoveMountToNextArea(MountRecord* mount, int32_t area, const MountStepOps& ops);

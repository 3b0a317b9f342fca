#pragma once
// What the model modules ask about actors whose look comes from the user's
// edit data: the body scale by the actor's kind, whether a created officer
// still looks like the edit reference officer, and whether the Status
// flags hold back a request of the model step.
//
// Plain functions without state: they read the edit work block
// (edit_work_block_hook.h), the game-mode flags and a Status module, and
// write nothing. Without the work block every scale is 1.0 and no officer
// matches the reference.

#include <cstdint>

class CActModuleStatusBase;

// The body scale of record `row` for an actor of Status kind `kind`:
// - the officer kinds (13..17, 34, 35, 40, 50, 51, 58, 59, 82..86, 93, 127,
//   129): created officer `row`'s shape factor (GetWorkOfficerShapeFactor);
// - the soldier kinds (21..30, 41, 42, 54, 87..89): soldier design `row`'s
//   (GetWorkSoldierShapeFactor);
// - the horse kinds (45..48): GetEditRecord76Scale of horse design `row`;
// - any other kind: the soldier design's factor while game-mode flag 0x2 is
//   set, else 1.0.
// A row outside its part scales by 1.0.
float GetEditBodyScale(int32_t row, int32_t kind);

// Horse design `row` (0..199) by the scale row its signed byte 20 names:
// 1 + (t - 1) x 0.48 with t the first float of that row of the horse scale
// table (0.75, 0.875, 1.0, 1.125, 1.25, 0.8, 0.9, 1.0, 1.15, 1.3); 1.0 for
// a scale row outside 0..9, without the block or for another `row`.
float GetEditRecord76Scale(int32_t row);

// The normal-map blend ratio of horse design `row` (0..199): its signed
// blend byte 22 as min(v, 4) x 0.25 (no lower limit); 0 without the block
// or for another `row`.
float GetEditHorseBlendRatio(int32_t row);

// Created officer `row` has the reference officer's look (its 14 part
// numbers and look bytes 60..64, IsWorkOfficerUnchanged); false without
// the block or for another row.
bool MatchesEditReference(int32_t row);

// The Status module's first flag word holds back the model step's second
// request (`second`) or its first: bit 0x40 holds back both, 0x40000000
// the second and 0x20000000 the first. False for a null module.
bool IsRequestBlocked(const CActModuleStatusBase* status, bool second);

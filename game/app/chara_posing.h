#pragma once
// Posing the designers' models from the edit table: an officer or a
// soldier from its record and the body-shape data, a horse from its slider
// bytes (game/data/appearance/chara_pose.h has the rules). The result goes
// into a given block or into the model's cached block of the counted-id
// table (the list's first block when the model is not cached).
//
// Main thread (the designers' viewers and the scene start).

#include <cstdint>

struct CharaPoseBlock;
struct CountedIdTable;

inline constexpr int32_t kCharaPoseKindOfficer = 0;
inline constexpr int32_t kCharaPoseKindSoldier = 1;
inline constexpr int32_t kCharaPoseKindHorse = 2;

// Kind 0: edit officer `index` (0..1199); kind 1: edit soldier `index`
// (0..99). Into `block`, or with a null block into the index's cached
// block of list 0 or 1. The head stays neutral when the edit officer with
// the same number wears a head part (part 0 or 5) that carries its own
// (also for a soldier, which has no parts of its own). Without the table,
// for another kind, or for a record that does not exist, the block is only
// reset.
void PoseCharaModel(CountedIdTable* table, int32_t kind, int32_t index, CharaPoseBlock* block);

// Kind 2 only: edit horse `slot` (0..199) into its cached block of list 2.
// In the realm modes (game-mode flag 0x1000) the sliders come from the
// realm's horse design `slot` (edit_officer_table.h) instead; that table
// has 42, so slots 42..199 there, a missing table or a slot without its
// record leave the block reset.
void PoseCharaModelSimple(CountedIdTable* table, int32_t kind, int32_t slot);

// Poses the cached, in-use model `id` of `list` (0 officers and 1 soldiers
// by PoseCharaModel, 2 horses by PoseCharaModelSimple) and returns true;
// false, nothing posed, for another list or an id that is not cached.
bool PoseCountedModel(int32_t id, CountedIdTable* table, int32_t list);

// Edit officer `index` into `block`.
void PoseEditOfficerInto(CharaPoseBlock* block, int32_t index, CountedIdTable* table);

// The cell of edit officer n's part 0 (part 5) has the neutral-head bit
// (bit 4 of its flag byte); false without the officer.
bool IsHeadFixedByPart0(int32_t n);
bool IsHeadFixedByPart5(int32_t n);

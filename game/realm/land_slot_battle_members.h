#pragma once
// The officers who meet the player in a land-slot battle (a battle over a
// land's request): the pickers that the request row's slot rules name,
// one officer each, and the officer of the request's own influence who
// stands by the player.
//
// A land slot is 0..191, slot s of land n being 8n + s; it is in use while
// it holds a request row 0..63. O below is the slot's officer.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

struct BattleMemberRecord;

// The officer picker `kind` (0..5; -1 for any other kind) finds near
// `battleLand`: an officer in play whose position is in the kind's list,
// of neither O's influence nor the player's, standing on a neighbour of
// the battle land or on it, taken in a forward shuffle put in group order
// and searched in the kind's order; never O, the player or a member of
// `members` or of `opposing` (the other side, when given). -1 when none
// qualifies.
//  kind 0 (positions 5..9) and 2 (7..9): land by land, the first on it;
//  kind 1 (7..9): by the influences of the listed members, then position,
//   then land; without members by position, then land;
//  kind 3 (5, 6, 2, 3, 4): land by land, position by position;
//  kind 4 (4, 3, 2, 5, 6): the battle land's holder H himself when he is
//   a lord of an influence other than O's; else only H's influence, land
//   by land, position by position;
//  kind 5 (3, 2, 4, 5, 6): as kind 4, H taken when he is a ruler.
int32_t PickEventMember(int32_t kind, const BattleMemberRecord& members, int32_t battleLand, int32_t landSlot,
                        const BattleMemberRecord* opposing = nullptr);

// The opposing members: for a slot in use, member p (0..6) is the pick of
// the row's slot rule p, the first rule of kind 4 or 5 picked first; then
// the player's second officer, partners and officer 1700 are taken out,
// every member gets mark 0 and the scores (factor 1). An empty record for
// a slot out of use. The pickers pass over the members of `opposing`
// (the player's side, built first), whose fallback comrade may stand
// among them.
void BuildEventBattleMembers(BattleMemberRecord* record, int32_t battleLand, int32_t landSlot,
                             const BattleMemberRecord* opposing = nullptr);

// The officer of O's influence (0..39) who joins the player: its officers
// in play, shuffled and ordered by group then position, the first in
// positions 5..8 on the battle land or next to it; without one, an
// officer in positions 7..9 on the battle land, then on O's land, then on
// the battle land's other neighbours. Never O, the player or a member;
// -1 when none.
int32_t PickLandSlotOfficer(const BattleMemberRecord& members, int32_t battleLand, int32_t landSlot);

// The player's side: member 0 the player's officer; for a slot in use,
// member k + 1 (k = 0..4) by the request row's member kind k: kind 0 the
// slot's officer (nobody when he is listed already), kind 1
// PickLandSlotOfficer, any other kind nobody. Every
// member gets mark 0, the player mark 1, and the scores (factor 1).
void BuildLandSlotMembers(BattleMemberRecord* record, int32_t battleLand, int32_t landSlot);

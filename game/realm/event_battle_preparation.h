#pragma once
// The battle a strategy event raises between a rebel and the ruler he
// defies: the realm's battle set-up filled with the followers of both
// rulers, marked as an event battle on the defender's land; and the side
// labels an influence gives a battle side.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct BattleMemberRecord;
struct BattleSetup;

// ------------------------------------------------------------ officers
// Whether the officer (0..2102) has a person; infl(officer), his influence
// byte when he has one (else -1); and ruler(officer), the ruler of that
// influence when it is 0..39 (else -1).
bool EventBattleOfficerHasPerson(int32_t officer);
int32_t GetEventBattleInfluence(int32_t officer);
int32_t GetEventBattleRuler(int32_t officer);

// ------------------------------------------------------------ side labels
// The low byte of the influence's name word when it is a name index 0..57
// or -1; false, with `name` untouched, for an influence outside 0..39 or
// another value.
bool GetInfluenceNameIndex(int32_t influence, int32_t* name);
// The same for the colour word, 0..12 or -1.
bool GetInfluenceColourIndex(int32_t influence, int32_t* colour);
// The side's name and colour from the influence, each only when the getter
// above answers; a side outside 0 and 1 or a null set-up changes nothing.
void WriteSideInfluenceLabels(BattleSetup* setup, int32_t side, int32_t influence);

// ------------------------------------------------------------ the members
// The defender's side: slot 0 the player (flags 1 and 4, and 2 when he is
// the ruler r of d's influence; second list 1), slot 1 empty, slot 2 r
// (flags 2 and 4) unless r is the player, then the officers with a person
// who follow r (the linked-officer word; none without r) but the
// player, in SortEventBattleCandidates order, up to slot 7. The player's
// circle gets flags 1 and 4; every listed officer second list 0 (when
// unset) and his strength, then ComputeBattleMemberScores with factor 1.
void BuildDefenderSideMembers(BattleMemberRecord* record, int32_t defender);
// The attacker's side: slot 0 the ruler r of a's influence (flags 2 and 4),
// then r's followers but the player, ordered as above, up to slot 7;
// second lists and scores as above.
void BuildAttackerSideMembers(BattleMemberRecord* record, int32_t attacker);

// ------------------------------------------------------------ the battle
// The header an event battle writes: battle type, stage (the battle mode
// word), battle land (-1 none) and, when 0..179, the stage land; the two
// rule bytes (holder side and battle flag) and the two sides' mode bytes
// (their strength bytes). Nothing without a set-up.
void WriteEventBattleHeader(BattleSetup* setup, uint8_t type, int32_t stage, int32_t land, int8_t ruleA,
                            int8_t ruleB, int32_t mode0, int32_t mode1);
// Battle type 7, battle mode 1, holder side 2, battle flag 0, the
// defender's land as battle land (-1 for a defender outside 0..2102) and,
// when 0..179, as stage land; side 0's strength byte 0 and side 1's 2; the
// defender's side as side 0 and the attacker's as side 1 (FillBattleSides,
// so each member's troops leave its influence's purse); the labels of
// the defender's and the attacker's influences (kept for a side without
// one), d and a as the sides' leaders and the two influences' looks
// (SetBattleSideLooks). False, with nothing written,
// without a set-up.
bool PrepareEventBattle(int32_t attacker, int32_t defender);

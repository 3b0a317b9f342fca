#pragma once
// The scene rules of the strategy event resolution that hand the player a
// weapon, an equipment item or a stratagem, show an amount of resources in
// the direction's income and expenditure panel, move resources between
// influences, and change the amity between two influences or ally them.
// GetSceneRuleRoutine (strategy_event_resolution.h) hands them out by the
// rule of the scene key.
//
// Sections: amity and alliances, gifts, resource displays, tribute and
// relation rules, alliance rules.
//
// The conventions of scene_rules_officers.h hold: the SceneRuleRoutine
// form, "required" slots checked first, the player and the player's
// influence. An influence's relation entry towards another keeps the
// alliance term in its third byte and the goodwill (amity) in its fourth
// (GetInfluenceAllianceTerm, GetInfluenceGoodwill).
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct DirectionSceneRequest;
struct StrategyEventContext;

// ------------------------------------------------------- amity and alliances
// a's amity towards b and b's towards a each move by `amount`, kept within
// -128..127; nothing unless both are 0..39.
void ChangeMutualAmity(int32_t a, int32_t b, int32_t amount);
// Both amities set to `value` clamped to -128..127; nothing unless both
// are 0..39.
void SetMutualAmity(int32_t a, int32_t b, int32_t value);
// Unless both are 0..39 nothing; otherwise, in order: the mutual amity
// +10; both alliance terms realm parameter 6; a's campaign cleared when
// its target land 0..23 is held for b; then b's when its target is held
// for a.
void FormAlliance(int32_t a, int32_t b);

// --------------------------------------------------------------------- gifts
// The gift of the pending event's slot 15 (weapon 0..4943), slot 14
// (equipment item 0..127) or slot 16 (stratagem 0..127), shown in the
// request with its giver as the second speaker. The giver by event:
//   33 (item): none, the player speaks first;
//   36 (weapon), 37 (stratagem): the player's linked officer, which needs
//     the record, a valid player's officer and a linked officer 0..2102;
//   40, 52 (stratagem): slot 0, required;
//   41 (weapon), 42 (item), 43 (stratagem): the ruler of the player's
//     influence, which needs a player's officer with a person and an
//     influence whose ruler is 0..2102;
//   46 (stratagem): none;
//   47 (weapon), 48 (item), 49 (stratagem): the player's second officer,
//     which needs the record and a second officer 0..2102.
// Refuses, changing nothing, when the giver's condition fails (tested
// first), the item is out of its range, or the event is not one of the
// rule's. The gift itself: the weapon's owned bit (achievement event 10)
// or the item's (event 11) in the realm player record, the stratagem's bit
// in the player's officer's stratagem set; a gift without a record or a
// valid player's officer records nothing.
bool GrantWeaponScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool GrantEquipItemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool GrantStratagemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ---------------------------------------------------------- resource displays
// (slot 0, none); the income panel (RealmServices::showDirectionResources)
// shows the amount word, kept within -999,999..999,999, as the second
// resource with the others 0, or as all three. No purse changes.
bool ShowAmountAsSecondResource(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool ShowAmountAsAllResources(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// -------------------------------------------------- tribute and relation rules
// Slot 0 required; (the player, slot 0), the amount word and 0 as the
// numbers. With P the player's influence and T slot 0's, and each of the
// three amounts the amount word when it is within -999,999..999,999, else
// 0: the mutual amity of T and P +10; T's three resources grow by the
// amounts and P's shrink by them (each side only when it is 0..39); then
// the mutual amity moves by trunc(entry 222 / -1000) - trunc(entry 227 /
// -1000) of the raw parameter entries.
bool GiveTributeToOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request,
                                   int32_t parameter);
// Slot 0 required; (the player, slot 0); the mutual amity of the player's
// influence and slot 0's by -5, then by realm parameter 224.
bool AdjustMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// The same with -5 alone.
bool LowerMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (slot 0, none); the mutual amity of the influences of slots 0 and 1 by
// realm parameter 83.
bool RaiseMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ------------------------------------------------------------ alliance rules
// Slot 0 required; (the player, slot 0), realm parameter 6 and 0 as the
// numbers; the player's influence allied with slot 0's.
bool FormAllianceWithOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter);
// (slot 0, slot 1), written first; refuses unless both have a person and
// an influence byte 0..48; their influences allied (which changes nothing
// unless both are 0..39).
bool FormAllianceBetweenInfluences(StrategyEventContext* context, DirectionSceneRequest* request,
                                   int32_t parameter);
// (slot 0, slot 1), realm parameter 6 and 0 as the numbers; the player's
// influence allied with slot 1's; slot 0's counter B and its running sum
// gain realm parameter 64.
bool FormAllianceForPlayer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

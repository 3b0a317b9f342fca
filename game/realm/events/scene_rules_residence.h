#pragma once
// The scene rules the residence screens provide to the strategy event
// resolution (SCENE_RULE_RESIDENCE_SCREENS): the speaker rules that only
// name a scene's officers, the friendship rules, the grants of an item or a
// weapon, and the land and officer rules (land value, a building, land
// development, officer 1700's gender). RunResidenceSceneRule picks the rule
// by the scene key; the residence installs it as
// RealmServices::runResidenceSceneRule.
//
// Sections: the friendship steps, speaker rules, friendship rules, grant
// rules, land and officer rules, the key table, the retirement count.
//
// The conventions of scene_rules_officers.h hold: the SceneRuleRoutine
// form; a rule checks every slot it needs before it changes anything, and
// a refusal (false) leaves the realm and the request's speakers as they
// were. Slot 0 is the event's main officer, slots 1 and 2 the second and
// third, slot 10 a land, slot 12 a building kind, slot 14 an equipment
// item and slot 15 a weapon. "Realm parameter n" is GetParameterAInt(n).
// Counter B gains go through AddOfficerCounterB, which moves the counter
// and its running sum alike within 0..999,999.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct DirectionSceneRequest;
struct StrategyEventContext;

// --------------------------------------------------------- the friendship steps
// Friendship f (1..10) changed by d: above 10 gives 10; a negative d that
// brings f to 0 or below gives 1.
int32_t ChangeFriendshipBy(int32_t friendship, int32_t amount);
// 8 and 9 give 9; otherwise f + 2 when that is 1..10, else f unchanged.
int32_t RaiseFriendshipStep(int32_t friendship);

// --------------------------------------------------------------- speaker rules
// Word 0 of the current candidate record (the param slot at the action
// index) into slot 0; (none, that officer). Refuses, slot 0 untouched,
// unless the candidate is 0..2102.
bool PickCandidateOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (slot 0, slot 1) and (slot 0, slot 2); both slots required.
bool PairMainSecond(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool PairMainThird(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (slot 0, slot 1) as they are, realm parameter 6 and 0 as the numbers.
bool PairWithValue(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ------------------------------------------------------------ friendship rules
// Slot 0 required; its friendship changed by realm parameter `parameter`
// (ChangeFriendshipBy); (slot 0, none).
bool FriendshipChange(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slots 0 and 1 required; RaiseFriendshipStep on both; (slot 0, slot 1).
bool PairFriendshipUp(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ----------------------------------------------------------------- grant rules
// The item of slot 14 (0..127) or the weapon of slot 15 (0..4,943) owned
// in the realm player record, which reports achievement event 11 or 10;
// the request shows it with (none, slot 0). GainItem and GainWeapon also
// need slot 0; the quiet forms name no officer. Each refuses without the
// realm player record.
bool GainItem(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool GainItemQuiet(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool GainWeapon(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool GainWeaponBit(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// --------------------------------------------------------- land and officer rules
// Each needs the land of slot 10 (0..23) with its record, shows it, and
// names (slot 0, none); slot 0's gains are made only when it is 0..2102.
// The land's value moves by realm parameter 66 within -30..29; slot 0's
// counter B gains realm parameter 65.
bool LandValueAndMerit(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// The first empty place (state byte 0) among the land's first min(place
// count of realm table 2, 2) takes the building kind of slot 12 when that
// is 0..15, and the request's facility slot shows it (land x 8 + place);
// slot 0's counter B gains realm parameter 63 whether or not a place was
// free.
bool BuildingOnLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// AddLandDevelopment on the land; slot 0's counter B gains realm
// parameter 126 (AddOfficerCounterB), then its running sum B gains it once
// more when the sum stays within 0..999,999.
bool LandDevelopment(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slot 0 required and officer 1700's record present; one draw of the
// shared generator gives officer 1700 gender 1 when the draw mod 100 is 50
// or more, else 0; (slot 0, none).
bool RandomGenderOfficer1700(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ---------------------------------------------------------------- the key table
// The rule of a residence scene key (SceneKey) run on the request;
// false, changing nothing, for a key without one.
bool RunResidenceSceneRule(int32_t key, StrategyEventContext* context, DirectionSceneRequest* request);
// The keys that have a rule, ascending, and their number.
const int32_t* GetResidenceSceneRuleKeys(int32_t* count);

// ------------------------------------------------------------ the retirement count
// Officer 1700's retirements in the live game progress copy, one more up
// to 5; nothing without the progress data. Returns the count now held.
int32_t CountOfficer1700Retirement();

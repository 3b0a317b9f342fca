#pragma once
// The scene rules of the strategy event resolution that name a scene's
// speakers and, for some scenes, change officers: their friendship, post,
// influence or land, the player's partners, or the residence's follow-up
// flag. GetSceneRuleRoutine (strategy_event_resolution.h) hands them out
// by the rule of the scene key.
//
// Sections: the friendship changes, speakers, friendship rules, partner,
// residence and land rules, post and influence rules.
//
// Every rule has the SceneRuleRoutine form and answers true (the scene is
// played) unless it says it refuses. "Required" means the rule refuses
// unless the slot holds an officer 0..2102; that check comes before any
// other step. "The player" is the realm player record's officer (-1
// without the record), "the player's influence" GetPlayerOfficerValue.
// A realm change whose officer or influence index is out of range is
// skipped on its own; the player's virtue and purse change only while the
// record and a valid player's officer exist.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct DirectionSceneRequest;
struct StrategyEventContext;

// ------------------------------------------------------ the friendship changes
// One officer's friendship byte v. Lowered by 1: 0 and 1 give 1, 2..11
// give v - 1, 12 and above stay. Raised by 1 at most 9: below 10 becomes
// min(v + 1, 9), 10 and above stay.
int32_t LowerFriendshipByOne(int32_t friendship);
int32_t RaiseFriendshipByOneUpTo9(int32_t friendship);

// ------------------------------------------------------------------- speakers
// (the player, slot 0 required).
bool FillPlayerAndOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (the player, slot 0 even when it is none), the post `parameter` (4, 2 or
// 3) shown.
bool FillPlayerAndOfficerWithPosition(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter);
// (the player, none); slot 0 required.
bool FillPlayerIfOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (the player, slot 0 required), the land of slot 10.
bool FillPlayerOfficerAndLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (the player, slot 0 required), the event's amount word and 0 as the
// two numbers.
bool FillPlayerOfficerAndAmount(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (the player, slot 0 required), the post `parameter` and its cost:
// post 4 realm parameter 14, post 3 realm parameter 15; second number 0.
// Refuses another post.
bool FillPlayerOfficerPositionAndCost(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter);
// Word 0 of the current candidate record into slot 0 first, then (the
// player, slot 0 required).
bool FillPlayerAndCandidate(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Words 0 and 1 of the current candidate record into slots 0 and 1 first
// (they stay there when the rule refuses), then (the player, slot 1);
// both slots required.
bool FillPlayerAndCandidatePair(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ----------------------------------------------------------- friendship rules
// Slot 0 required; its friendship lowered by 1. Speakers (the player, slot
// 0), (slot 0, the player), and (the player, slot 0) with the land of slot
// 10.
bool LowerFriendshipPlayerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool LowerFriendshipOfficerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
bool LowerFriendshipWithLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slot 1 required; (slot 1, none) and the facility slot of slot 13; slot
// 0's friendship, when it is an officer, raised by 1 at most 9; then the
// facility battle of slot 13 set up (RealmServices::setUpFacilityBattle).
bool RaiseFriendshipForFacilityBattle(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter);

// ------------------------------------------ partner, residence and land rules
// Slot 0 required; (the player, slot 0). Refuses without the realm player
// record or a free partner slot (one not holding 0..2102); otherwise slot
// 0 goes into the first free one, which reports achievement event 27.
bool AddPartnerOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// The ruler of the player's influence speaks (ruler, none) with post 5
// shown and the residence request block's pending flag raised. Refuses,
// with the flag cleared, without such a ruler.
bool FillRulerAndRaiseResidenceFlag(StrategyEventContext* context, DirectionSceneRequest* request,
                                    int32_t parameter);
// (the player, none); the pending flag cleared.
bool FillPlayerAndClearResidenceFlag(StrategyEventContext* context, DirectionSceneRequest* request,
                                     int32_t parameter);
// The land of slot 10 goes to slot 0 (GrantLandToOfficer,
// realm_influence_changes.h); (none, slot 0) with that land shown.
bool GrantLandToOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);

// ------------------------------------------------ post and influence rules
// Slot 0 required; (the player, slot 0), post 4 shown. Slot 0 leads one of
// its influence's lands with followers (MakeOfficerLeader with a land of
// its choice); once he does, the player pays realm parameter 14 (a
// negative amount) into amount 2 of the purse (AddToPlayerPurseThird) and
// gains realm parameter 146 in virtue. An appointment that finds no land
// or lord post costs nothing.
bool AppointOfficerLandCommander(StrategyEventContext* context, DirectionSceneRequest* request,
                                 int32_t parameter);
// Slot 0 required; (the player, slot 0), post 3 shown. In order: slot 0's
// followers handed on, slot 0 to the player's land, following the player,
// position 3 and the post-3 word of its influence; the player pays realm
// parameter 15 and gains realm parameter 147 in virtue. Nothing changes
// for a slot 0 without a person.
bool RecruitOfficerAsPosition3(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slot 0 required; (the player, slot 0). Slot 0's influence merged into
// the player's (MergeInfluence), which is then cut back to 60 officers in
// play (TrimInfluenceMembers).
bool AbsorbOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slot 0 required; (the player, slot 0); slot 0 joins the player's
// influence with the default position.
bool JoinPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (slot 0, slot 1); slot 1 joins the player's influence (nothing moves
// without one).
bool JoinSecondToPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request,
                                 int32_t parameter);
// Slot 0 required; (the player, slot 0). A new influence ruled by the
// player (a vagabond band disbanded first when every record is used,
// CreateInfluenceForOfficer); the player takes it with position 7 and slot
// 0 joins it. Nothing moves when no influence could be made or the
// player's officer has no person.
bool FoundPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// (slot 0, slot 1). Officer 258, with a person and an influence, is
// released from it; then he joins officer 4's influence (none without a
// person of officer 4).
bool MoveOfficer258ToInfluenceOf4(StrategyEventContext* context, DirectionSceneRequest* request,
                                  int32_t parameter);

#pragma once
// The strategy event resolution: for one direction step of the pending
// event, the scene rule of its scene key fills a DirectionSceneRequest
// (and may change the realm), and the request is handed to the strategy
// direction manager.
//
// Sections: the scene key, the rule table, the resolution.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct DirectionSceneRequest;
struct StrategyEventAction;
struct StrategyEventContext;

// --------------------------------------------------------------- the scene key

// Direction scenes are 0..255, which keeps the keys of two events apart.
inline constexpr int32_t kDirectionScenes = 256;

// (event x 256 + scene) x 10 + step mod 10; -1 for an event outside 0..575,
// a scene outside 0..255 or a negative step.
int32_t SceneKey(int32_t eventId, int32_t scene, int32_t step);
// The direction scene of a script step: the event's first node plus
// `step` selects a node of the context's script, `candidateIndex` (0..7)
// one of its action slots, whose action holds the scene id. -1 when any of
// them is missing.
int32_t LookupModelPart(const StrategyEventContext* context, int32_t eventId, int32_t candidateIndex, int32_t step);
// The action record LookupModelPart reads the scene id from; null when any
// of them is missing.
const StrategyEventAction* FindEventScriptAction(const StrategyEventContext* context, int32_t eventId,
                                                 int32_t candidateIndex, int32_t step);

// -------------------------------------------------------------- the rule table

enum SCENE_RULE_ID : uint8_t {
  // The speaker rules of the resolution itself.
  SCENE_RULE_SPEAKERS_NONE,
  SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1,
  SCENE_RULE_SPEAKERS_SLOT_1_SLOT_0,
  SCENE_RULE_SPEAKERS_PLAYER_SLOT_0,
  SCENE_RULE_SPEAKER_FIRST_SLOT_0,
  SCENE_RULE_SPEAKER_FIRST_SLOT_0_REQUIRED,
  SCENE_RULE_SPEAKER_FIRST_SLOT_1_REQUIRED,
  SCENE_RULE_SPEAKER_SECOND_SLOT_0,
  SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED,
  SCENE_RULE_SPEAKER_SECOND_SLOT_1,
  SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_LAND,
  SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_FACILITY,
  SCENE_RULE_SPEAKERS_OFFICERS_11_AND_12,
  SCENE_RULE_SPEAKER_OFFICER_14,
  SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE,
  // Speakers with officer changes.
  SCENE_RULE_FILL_PLAYER_AND_OFFICER,
  SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION,
  SCENE_RULE_FILL_PLAYER_AND_CANDIDATE,
  SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR,
  SCENE_RULE_FILL_PLAYER_IF_OFFICER,
  SCENE_RULE_FILL_PLAYER_OFFICER_AND_LAND,
  SCENE_RULE_LOWER_FRIENDSHIP_WITH_LAND,
  SCENE_RULE_LOWER_FRIENDSHIP_PLAYER_FIRST,
  SCENE_RULE_LOWER_FRIENDSHIP_OFFICER_FIRST,
  SCENE_RULE_RAISE_FRIENDSHIP_FOR_FACILITY_BATTLE,
  SCENE_RULE_ADD_PARTNER_OFFICER,
  SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG,
  SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG,
  SCENE_RULE_GRANT_LAND_TO_OFFICER,
  SCENE_RULE_FILL_PLAYER_OFFICER_AND_AMOUNT,
  SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST,
  SCENE_RULE_APPOINT_OFFICER_LAND_COMMANDER,
  SCENE_RULE_RECRUIT_OFFICER_AS_POSITION_3,
  SCENE_RULE_ABSORB_OFFICER_INFLUENCE,
  SCENE_RULE_JOIN_PLAYER_INFLUENCE,
  SCENE_RULE_FOUND_PLAYER_INFLUENCE,
  SCENE_RULE_JOIN_SECOND_TO_PLAYER_INFLUENCE,
  SCENE_RULE_MOVE_OFFICER_258_TO_INFLUENCE_OF_4,
  // Gifts, resources and influence relations.
  SCENE_RULE_GRANT_WEAPON_SCENE,
  SCENE_RULE_GRANT_EQUIP_ITEM_SCENE,
  SCENE_RULE_GRANT_STRATAGEM_SCENE,
  SCENE_RULE_SHOW_AMOUNT_AS_SECOND_RESOURCE,
  SCENE_RULE_SHOW_AMOUNT_AS_ALL_RESOURCES,
  SCENE_RULE_RAISE_MUTUAL_RELATION,
  SCENE_RULE_GIVE_TRIBUTE_TO_OFFICER_INFLUENCE,
  SCENE_RULE_ADJUST_MUTUAL_RELATION,
  SCENE_RULE_LOWER_MUTUAL_RELATION,
  SCENE_RULE_FORM_ALLIANCE_WITH_OFFICER_INFLUENCE,
  SCENE_RULE_FORM_ALLIANCE_BETWEEN_INFLUENCES,
  SCENE_RULE_FORM_ALLIANCE_FOR_PLAYER,
  // Event battles.
  SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE,
  SCENE_RULE_SET_UP_PLAYER_RULER_BATTLE,
  SCENE_RULE_FILL_OFFICER_AND_SET_UP_LAND_BATTLE,
  SCENE_RULE_SET_UP_COMMAND_BATTLE,
  // The rules the residence screens provide (RealmServices::
  // runResidenceSceneRule, by key).
  SCENE_RULE_RESIDENCE_SCREENS,
  // The event's battle set-up that SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE
  // runs after its speakers (no key of its own; its parameter is the event).
  SCENE_RULE_EVENT_BATTLE_SET_UP,
  SCENE_RULE_COUNT,
};

struct SceneRuleEntry {
  int32_t key;
  SCENE_RULE_ID rule;
  int32_t parameter = 0;  // the position of the rules that take one
};

// The rule of `key`; null when the key has none.
const SceneRuleEntry* FindSceneRule(int32_t key);
// The whole table, ascending by key, and its size.
const SceneRuleEntry* GetSceneRuleTable(int32_t* count);

// A scene rule: true when it filled the request and the scene is to be
// played; false ends the event. It changes the realm only after its own
// checks pass.
using SceneRuleRoutine = bool (*)(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// The routine of `rule`; null while its routine is not part of the
// program, which the resolution treats as a refusal.
SceneRuleRoutine GetSceneRuleRoutine(SCENE_RULE_ID rule);

// -------------------------------------------------------------- the resolution

// Plays the current direction step of the pending event: the shared message
// state cleared, a reset request filled by the step's rule (or, while
// genericMode is set, from words 3, 4, 5, 7, 8 and 9 of the current param
// slot without any rule), then handed to the direction manager
// (RealmServices::startDirectionScene). True once handed over; false when
// the step has no scene or rule, or the rule refused.
bool ResolveStrategyEvent(StrategyEventContext* context);

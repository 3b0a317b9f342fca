/*
 * Turns the current action of a strategy event into a direction scene and starts it.
 * ResolveStrategyEvent reads the scene number from the event script. It then fills a scene request
 * either straight from a parameter slot (generic mode) or through a rule chosen by the key of
 * event, scene and step. That key is searched in a constant table sorted by key, and the rule id
 * found there is mapped to a routine that writes the speakers and may also change the realm. A
 * false from a routine stops the scene before anything is handed to the presentation. The routines
 * share the realm's StrategyEventContext, and each request lives only for one call.
 */
#include "game/realm/events/strategy_event_resolution.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/event_battle_setup.h"
#include "game/realm/events/scene_rules_gifts_relations.h"
#include "game/realm/events/scene_rules_officers.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_services.h"

namespace {

// Slots 10 and 13 are read through GetEventOfficerSlot like the officer slots, but the rules here
// put them into the request as a land and a facility slot, so they must not be passed on as
// speakers.
constexpr int32_t kSlotLand = 10;
constexpr int32_t kSlotFacility = 13;
// Fixed officer numbers for event 500: scene 169 uses 11 and 12, scene 170 uses 14. They are
// officers themselves, not slot indexes, so no slot is read for them.
constexpr int32_t kEventOfficer11 = 11;
constexpr int32_t kEventOfficer12 = 12;
constexpr int32_t kEventOfficer14 = 14;
// Words of a param slot that a generic step shows.
constexpr int32_t kParamFirstOfficer = 3;
// Words 3 and 4 carry the two speakers of a scene. The message actions take their officers from
// words 0..2 of the same slot, so the two ranges must stay apart.
constexpr int32_t kParamSecondOfficer = 4;
constexpr int32_t kParamLand = 5;
// Word 6 is not read here: the numbers start at 7, directly after a gap behind the land in word 5.
constexpr int32_t kParamFirstNumber = 7;
constexpr int32_t kParamSecondNumber = 8;
constexpr int32_t kParamFirstEventText = 9;

bool IsEventId(int32_t id) { return id >= 0 && id < kStrategyEventIds; }

// The key of a step as the rule table writes it: event/step/scene.
constexpr int32_t Key(int32_t event, int32_t step, int32_t scene) { return (event * 256 + scene) * 10 + step; }

// The rows stand in ascending key order, and the key weighs event first, then scene, then step.
// That is why event 4 lists step 2 of scene 4 before step 0 of scene 5: (4 x 256 + 4) x 10 + 2 =
// 10282, (4 x 256 + 5) x 10 + 0 = 10290. The optional third value is handed to the routine. Events
// 4, 5 and 6 share scenes 5 and 6 and differ only in it (4, 2, 3). Rows with
// SCENE_RULE_RESIDENCE_SCREENS carry none, because they receive the key instead.
constexpr SceneRuleEntry kSceneRules[] = {
    {Key(0, 1, 1), SCENE_RULE_SPEAKERS_NONE},
    {Key(0, 0, 209), SCENE_RULE_SPEAKERS_NONE},
    {Key(0, 2, 210), SCENE_RULE_SPEAKERS_NONE},
    {Key(2, 0, 0), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(3, 0, 2), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(3, 1, 3), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(3, 2, 4), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(4, 2, 4), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(4, 0, 5), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 4},
    {Key(4, 1, 6), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 4},
    {Key(5, 2, 4), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(5, 0, 5), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 2},
    {Key(5, 1, 6), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 2},
    {Key(6, 2, 4), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(6, 0, 5), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 3},
    {Key(6, 1, 6), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 3},
    {Key(7, 0, 59), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(7, 1, 60), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(7, 2, 61), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(8, 2, 61), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(8, 0, 62), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 4},
    {Key(8, 1, 63), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 4},
    {Key(9, 2, 61), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(9, 0, 62), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 2},
    {Key(9, 1, 63), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 2},
    {Key(10, 2, 61), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(10, 0, 62), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 3},
    {Key(10, 1, 63), SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 3},
    {Key(11, 0, 7), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(11, 1, 8), SCENE_RULE_FOUND_PLAYER_INFLUENCE},
    {Key(11, 2, 9), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(12, 1, 0), SCENE_RULE_JOIN_PLAYER_INFLUENCE},
    {Key(12, 2, 9), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(12, 0, 10), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(13, 2, 9), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(13, 0, 11), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(13, 1, 12), SCENE_RULE_ABSORB_OFFICER_INFLUENCE},
    {Key(14, 0, 13), SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST, 4},
    {Key(14, 1, 14), SCENE_RULE_APPOINT_OFFICER_LAND_COMMANDER},
    {Key(14, 2, 15), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(15, 0, 13), SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST, 3},
    {Key(15, 1, 14), SCENE_RULE_RECRUIT_OFFICER_AS_POSITION_3},
    {Key(15, 2, 15), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(16, 0, 16), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(17, 0, 16), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(19, 0, 41), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(19, 1, 42), SCENE_RULE_ADD_PARTNER_OFFICER},
    {Key(19, 2, 43), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(20, 3, 47), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(20, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(20, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(20, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(20, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(21, 0, 44), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(21, 0, 45), SCENE_RULE_SPEAKER_FIRST_SLOT_0_REQUIRED},
    {Key(22, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(23, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(24, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(25, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(26, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(27, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(28, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(29, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(30, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(31, 0, 17), SCENE_RULE_SPEAKERS_NONE},
    {Key(32, 0, 18), SCENE_RULE_SHOW_AMOUNT_AS_SECOND_RESOURCE},
    {Key(33, 0, 19), SCENE_RULE_GRANT_EQUIP_ITEM_SCENE},
    {Key(34, 0, 52), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(35, 0, 52), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(36, 0, 21), SCENE_RULE_GRANT_WEAPON_SCENE},
    {Key(37, 0, 22), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(38, 0, 23), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(39, 0, 24), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(40, 0, 25), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(41, 0, 26), SCENE_RULE_GRANT_WEAPON_SCENE},
    {Key(42, 0, 27), SCENE_RULE_GRANT_EQUIP_ITEM_SCENE},
    {Key(43, 0, 28), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(44, 0, 124), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(45, 0, 125), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(46, 0, 126), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(47, 0, 23), SCENE_RULE_GRANT_WEAPON_SCENE},
    {Key(48, 0, 24), SCENE_RULE_GRANT_EQUIP_ITEM_SCENE},
    {Key(49, 0, 25), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(50, 0, 23), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(51, 0, 24), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(52, 0, 25), SCENE_RULE_GRANT_STRATAGEM_SCENE},
    {Key(53, 0, 142), SCENE_RULE_FILL_OFFICER_AND_SET_UP_LAND_BATTLE},
    {Key(56, 0, 144), SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_FACILITY},
    {Key(56, 1, 145), SCENE_RULE_RAISE_FRIENDSHIP_FOR_FACILITY_BATTLE},
    {Key(56, 2, 146), SCENE_RULE_SPEAKER_FIRST_SLOT_1_REQUIRED},
    {Key(75, 0, 139), SCENE_RULE_SET_UP_COMMAND_BATTLE},
    {Key(76, 0, 140), SCENE_RULE_SET_UP_COMMAND_BATTLE},
    {Key(77, 0, 141), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(80, 0, 53), SCENE_RULE_FILL_PLAYER_OFFICER_AND_LAND},
    {Key(80, 1, 54), SCENE_RULE_FILL_PLAYER_OFFICER_AND_LAND},
    {Key(80, 2, 55), SCENE_RULE_LOWER_FRIENDSHIP_WITH_LAND},
    {Key(86, 0, 56), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(86, 1, 57), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(86, 2, 58), SCENE_RULE_LOWER_FRIENDSHIP_PLAYER_FIRST},
    {Key(87, 0, 75), SCENE_RULE_SPEAKER_FIRST_SLOT_0_REQUIRED},
    {Key(87, 0, 76), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(87, 1, 77), SCENE_RULE_FILL_PLAYER_IF_OFFICER},
    {Key(87, 1, 78), SCENE_RULE_SET_UP_COMMAND_BATTLE},
    {Key(87, 2, 79), SCENE_RULE_LOWER_FRIENDSHIP_PLAYER_FIRST},
    {Key(96, 0, 35), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(96, 1, 36), SCENE_RULE_FORM_ALLIANCE_WITH_OFFICER_INFLUENCE},
    {Key(96, 2, 37), SCENE_RULE_LOWER_MUTUAL_RELATION},
    {Key(101, 0, 38), SCENE_RULE_FILL_PLAYER_OFFICER_AND_AMOUNT},
    {Key(101, 1, 39), SCENE_RULE_GIVE_TRIBUTE_TO_OFFICER_INFLUENCE},
    {Key(101, 2, 40), SCENE_RULE_ADJUST_MUTUAL_RELATION},
    {Key(105, 0, 80), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(105, 1, 81), SCENE_RULE_SET_UP_COMMAND_BATTLE},
    {Key(105, 2, 82), SCENE_RULE_LOWER_FRIENDSHIP_OFFICER_FIRST},
    {Key(106, 0, 83), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(106, 1, 84), SCENE_RULE_SET_UP_COMMAND_BATTLE},
    {Key(106, 2, 85), SCENE_RULE_LOWER_FRIENDSHIP_OFFICER_FIRST},
    {Key(107, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(107, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(107, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(107, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(107, 3, 127), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(108, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(108, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(108, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(108, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(108, 3, 128), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(109, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(109, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(109, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(109, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(109, 3, 129), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(110, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(110, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(110, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(110, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(110, 3, 131), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(111, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(111, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(111, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(111, 4, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(111, 3, 130), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(112, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(112, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(112, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(112, 3, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(112, 4, 132), SCENE_RULE_SPEAKER_SECOND_SLOT_0},
    {Key(112, 5, 133), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(112, 6, 134), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(113, 0, 48), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(113, 1, 49), SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED},
    {Key(113, 2, 50), SCENE_RULE_SPEAKERS_NONE},
    {Key(113, 3, 51), SCENE_RULE_SPEAKERS_NONE},
    {Key(113, 4, 135), SCENE_RULE_SPEAKERS_PLAYER_SLOT_0},
    {Key(113, 5, 136), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(113, 6, 137), SCENE_RULE_FILL_PLAYER_AND_OFFICER},
    {Key(114, 0, 1), SCENE_RULE_SET_UP_PLAYER_RULER_BATTLE},
    {Key(200, 0, 96), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(201, 0, 97), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(201, 1, 98), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE},
    {Key(201, 2, 99), SCENE_RULE_RAISE_MUTUAL_RELATION},
    {Key(202, 0, 100), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(203, 0, 101), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(203, 1, 102), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE},
    {Key(203, 2, 103), SCENE_RULE_RAISE_MUTUAL_RELATION},
    {Key(204, 0, 104), SCENE_RULE_MOVE_OFFICER_258_TO_INFLUENCE_OF_4},
    {Key(205, 0, 105), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(205, 1, 106), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE},
    {Key(205, 2, 107), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(206, 0, 108), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(207, 0, 109), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(207, 1, 110), SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE},
    {Key(207, 2, 111), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(208, 0, 112), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(209, 0, 113), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(209, 1, 114), SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE},
    {Key(209, 2, 115), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(210, 0, 116), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(211, 0, 117), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(211, 1, 118), SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE},
    {Key(211, 2, 119), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(212, 0, 211), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(213, 0, 212), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(213, 1, 213), SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE},
    {Key(213, 2, 214), SCENE_RULE_RAISE_MUTUAL_RELATION},
    {Key(214, 0, 211), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(215, 0, 212), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(215, 1, 213), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(215, 2, 214), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(216, 0, 211), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(217, 0, 212), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(217, 1, 213), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(217, 2, 214), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(257, 0, 71), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(261, 0, 72), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(262, 0, 143), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(264, 0, 34), SCENE_RULE_JOIN_SECOND_TO_PLAYER_INFLUENCE},
    {Key(267, 0, 30), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(268, 0, 30), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(269, 0, 30), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(270, 0, 31), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(270, 1, 147), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(271, 0, 31), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(271, 1, 147), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(272, 0, 31), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(272, 1, 147), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(273, 0, 32), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(275, 0, 86), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(276, 0, 73), SCENE_RULE_FORM_ALLIANCE_FOR_PLAYER},
    {Key(277, 0, 74), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(278, 0, 208), SCENE_RULE_SHOW_AMOUNT_AS_ALL_RESOURCES},
    {Key(320, 0, 29), SCENE_RULE_GRANT_LAND_TO_OFFICER},
    {Key(321, 0, 29), SCENE_RULE_GRANT_LAND_TO_OFFICER},
    {Key(322, 0, 90), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(324, 0, 92), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(326, 0, 94), SCENE_RULE_SPEAKERS_SLOT_1_SLOT_0},
    {Key(327, 0, 95), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(328, 0, 64), SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_LAND},
    {Key(328, 0, 65), SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1},
    {Key(329, 0, 66), SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_LAND},
    {Key(329, 0, 67), SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_LAND},
    {Key(330, 0, 68), SCENE_RULE_SPEAKER_FIRST_SLOT_0},
    {Key(330, 0, 69), SCENE_RULE_SPEAKER_SECOND_SLOT_1},
    {Key(330, 0, 70), SCENE_RULE_FORM_ALLIANCE_BETWEEN_INFLUENCES},
    {Key(331, 0, 87), SCENE_RULE_SPEAKERS_SLOT_1_SLOT_0},
    {Key(408, 0, 148), SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG},
    {Key(408, 2, 182), SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG},
    {Key(409, 0, 148), SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG},
    {Key(409, 2, 182), SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG},
    {Key(410, 0, 148), SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG},
    {Key(410, 2, 182), SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG},
    {Key(411, 0, 148), SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG},
    {Key(411, 2, 182), SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG},
    {Key(412, 0, 148), SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG},
    {Key(412, 2, 182), SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG},
    {Key(448, 0, 47), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(491, 0, 127), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(492, 0, 128), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(493, 0, 129), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(494, 0, 131), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(495, 0, 130), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(496, 0, 132), SCENE_RULE_RESIDENCE_SCREENS},
    {Key(496, 1, 133), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(496, 2, 134), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(497, 0, 135), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(497, 1, 136), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(497, 2, 137), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE},
    {Key(500, 0, 169), SCENE_RULE_SPEAKERS_OFFICERS_11_AND_12},
    {Key(500, 0, 170), SCENE_RULE_SPEAKER_OFFICER_14},
    {Key(501, 0, 167), SCENE_RULE_SPEAKERS_NONE},
    {Key(561, 0, 47), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(564, 0, 127), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(565, 0, 128), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(566, 0, 129), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(567, 0, 131), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(568, 0, 130), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(569, 0, 132), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(569, 1, 133), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(569, 2, 134), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(570, 0, 135), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(570, 1, 136), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
    {Key(570, 2, 137), SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR},
};

// Evaluated at compile time over neighbouring rows. The comparison is strict, so a repeated key
// fails just like a row out of order, and each key therefore selects at most one rule.
constexpr bool IsAscending() {
  for (size_t i = 1; i < std::size(kSceneRules); ++i) {
    // For example, the first two keys are (0 x 256 + 1) x 10 + 1 = 11 and (0 x 256 + 209) x 10 + 0
    // = 2090, which pass; swapping the two rows would fail here.
    if (kSceneRules[i - 1].key >= kSceneRules[i].key) return false;
  }
  return true;
}
// A row added in the wrong place stops the build here. Without this check FindSceneRule could miss
// rows that exist, and their scenes would silently be refused.
static_assert(IsAscending(), "the scene rules are looked up by binary search");


// ---- the speaker rules

bool Speakers(DirectionSceneRequest* request, int32_t first, int32_t second) {
  // Both speakers are written each time, so a rule with a single speaker also puts -1 in the other
  // place. The officers are not checked; rules that need a real one test it before they call this.
  request->firstOfficer = first;
  request->secondOfficer = second;
  // The constant true lets a rule end with this call, or chain it behind an officer check with &&,
  // and pass the result on as its own answer.
  return true;
}

// Serves scenes without speakers. It never refuses, so once such a row is found the scene starts
// whatever the officer slots hold.
bool SpeakersNone(StrategyEventContext*, DirectionSceneRequest* request, int32_t) { return Speakers(request, -1, -1); }

// Hands over both slots as they are. Neither is tested, so an unset slot leaves its place without
// a valid officer, but the scene still plays.
bool SpeakersSlot0Slot1(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1));
}

// The same two slots with the places exchanged, as scene 94 of event 326 and scene 87 of event 331
// need. With officer 40 in slot 0 and officer 7 in slot 1, the first speaker is 7 and the second
// 40.
bool SpeakersSlot1Slot0(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, GetEventOfficerSlot(context, 1), GetEventOfficerSlot(context, 0));
}

// The player's officer is looked up at the time of the call instead of being taken from a slot, so
// these events only have to fill slot 0 with the other speaker.
bool SpeakersPlayerSlot0(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, GetPlayerOfficerIndex(), GetEventOfficerSlot(context, 0));
}

// Unlike the Required variant below, this accepts any content of slot 0. Event 201 opens with it
// and brings in the officer of slot 1 only in its next step.
bool SpeakerFirstSlot0(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, GetEventOfficerSlot(context, 0), -1);
}

// Refuses when slot 0 holds no officer, and && then skips the write. ResolveStrategyEvent passes
// the refusal on and the scene does not start.
bool SpeakerFirstSlot0Required(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return IsOfficer(GetEventOfficerSlot(context, 0)) && Speakers(request, GetEventOfficerSlot(context, 0), -1);
}

// The counterpart for slot 1, used by step 2 of event 56. The steps before it take their officer
// elsewhere, so slot 1 is tested here for itself and slot 0 does not matter.
bool SpeakerFirstSlot1Required(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return IsOfficer(GetEventOfficerSlot(context, 1)) && Speakers(request, GetEventOfficerSlot(context, 1), -1);
}

// Puts the officer of slot 0 in the second place and leaves the first empty. Only scene 132 of
// event 112 uses this form without a check; the other scenes with this layout use the Required
// form.
bool SpeakerSecondSlot0(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, -1, GetEventOfficerSlot(context, 0));
}

// The check decides whether the whole scene plays, not only whether the second place is filled.
// Event 11, for example, uses this rule for steps 0 and 2, so without an officer in slot 0 both
// are refused.
bool SpeakerSecondSlot0Required(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return IsOfficer(GetEventOfficerSlot(context, 0)) && Speakers(request, -1, GetEventOfficerSlot(context, 0));
}

// Used by scene 69 of event 330, whose scene 68 shows the officer of slot 0 in the first place.
// Together they present the two sides one at a time.
bool SpeakerSecondSlot1(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, -1, GetEventOfficerSlot(context, 1));
}

bool SpeakerFirstSlot0WithLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // The land goes into the request only because this rule writes it; otherwise the -1 set by
  // ResolveStrategyEvent would stay and no land would be printed. The slot value is passed on
  // unchecked.
  request->land = GetEventOfficerSlot(context, kSlotLand);
  return Speakers(request, GetEventOfficerSlot(context, 0), -1);
}

bool SpeakerFirstSlot0WithFacility(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Tested before the first write, so a refusal leaves the request exactly as it came in.
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  request->facilitySlot = GetEventOfficerSlot(context, kSlotFacility);
  return Speakers(request, GetEventOfficerSlot(context, 0), -1);
}

// Reads neither the context nor the parameter, so the result is the same whatever the event's
// slots hold.
bool SpeakersOfficers11And12(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, kEventOfficer11, kEventOfficer12);
}

// The first place gets officer 14 and the second stays empty. Event 500 can choose between this
// scene and the one with officers 11 and 12 in the same step, because the scene number is part of
// the key.
bool SpeakerOfficer14(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  return Speakers(request, kEventOfficer14, -1);
}

// The scene is played whether or not the set-up found its members.
bool SpeakersSlot0Slot1WithBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // The speakers are written before the battle set-up, so the set-up receives a request that
  // already holds them. The true returned here is ignored because the routine ends with its own.
  Speakers(request, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1));
  // The set-up is reached through its rule id although no row of the table names that id; this
  // lookup is where it is used in this file. A null result would only skip the battle, not the
  // scene.
  if (SceneRuleRoutine setUp = GetSceneRuleRoutine(SCENE_RULE_EVENT_BATTLE_SET_UP)) {
    // The third argument is the pending event's number here, where table-driven calls pass the
    // row's parameter. The answer of the set-up is dropped on purpose, so that its refusal cannot
    // stop the scene.
    setUp(context, request, context->state.pendingEvent);
  }
  return true;
}

bool ResidenceScreens(StrategyEventContext* context, DirectionSceneRequest* request, int32_t key) {
  // One service serves all rows of this rule and tells them apart by the key, so the parameter
  // must be the full key. Event 16 with scene 16 at step 0 arrives as (16 x 256 + 16) x 10 + 0 =
  // 41120. The service's answer decides whether the scene starts.
  return GetRealmServices().runResidenceSceneRule(key, context, request);
}

}  // namespace

// --------------------------------------------------------------- the scene key

int32_t SceneKey(int32_t eventId, int32_t scene, int32_t step) {
  // The order of the arguments differs from Key: scene comes before step here and after it there.
  // All are int32_t, so a swap would compile. Bad input gives -1, which matches no row, because
  // the smallest key in the table is 11.
  if (!IsEventId(eventId) || scene < 0 || scene >= kDirectionScenes || step < 0) return -1;
  // Only the last digit of the step enters the key, so steps 1 and 11 select the same rule. Event
  // 11, scene 8 gives (11 x 256 + 8) x 10 + 1 = 28241 for both. Without the reduction a step of 10
  // would spill into the scene part and match the next scene's step 0.
  return Key(eventId, step % 10, scene);
}

const StrategyEventAction* FindEventScriptAction(const StrategyEventContext* context, int32_t eventId,
                                                 int32_t candidateIndex, int32_t step) {
  // The event number is checked before anything else because it indexes firstStep further down. A
  // negative step is refused here, which leaves only the upper end to test later.
  if (context == nullptr || !IsEventId(eventId) || step < 0) return nullptr;
  // The candidate index picks one of the action entries of a node, so it is held to the array's
  // size before the node is read.
  if (candidateIndex < 0 || candidateIndex >= kEventNodeActions) return nullptr;
  const StrategyEventScript* script = context->tables.script;
  // Both arrays are needed, the nodes to reach an action number and the actions to reach the
  // record, so a script with only one of them counts as missing.
  if (script == nullptr || script->nodes == nullptr || script->actions == nullptr) return nullptr;
  // firstStep holds row numbers only once the index is built, so the flag is tested first. A
  // negative entry means that the event has no first row to count from.
  if (context->state.indexBuilt == 0 || context->state.firstStep[eventId] < 0) return nullptr;
  // Compared as a distance from the first row: the row number itself
  // would wrap for a step near the top of the int range.
  const int32_t first = context->state.firstStep[eventId];
  // The count stored in the script is capped at the capacity constant, so a larger number in the
  // data cannot lead the row past the table.
  const int32_t nodeCount = std::min(script->nodeCount, kEventScriptNodes);
  // With 100 nodes and a first row of 90, steps 0..9 pass and step 10 is refused. If the first row
  // already lies at or beyond the count, the difference is zero or negative and every step is
  // refused.
  if (step >= nodeCount - first) return nullptr;
  // This sum cannot overflow any more: after the test above it is below nodeCount.
  const int32_t node = first + step;
  const int32_t action = script->nodes[node].actions[candidateIndex];
  // The action number read from the node is data too, so it gets the same treatment as the row:
  // the count is capped, then the number is compared with it. A negative entry is refused as well,
  // which is how a node can leave an action unused.
  const int32_t actionCount = std::min(script->actionCount, kEventScriptActions);
  if (action < 0 || action >= actionCount) return nullptr;
  // Points into the script's own array, so the record stays owned by the script and the pointer is
  // good only as long as that array is.
  return &script->actions[action];
}

int32_t LookupModelPart(const StrategyEventContext* context, int32_t eventId, int32_t candidateIndex, int32_t step) {
  const StrategyEventAction* action = FindEventScriptAction(context, eventId, candidateIndex, step);
  // The result is the action's parameter, which ResolveStrategyEvent takes as the scene number. A
  // missing action gives -1, so a caller cannot tell it from a stored -1; both fail the scene
  // range check.
  return action != nullptr ? action->parameter : -1;
}

// -------------------------------------------------------------- the rule table

const SceneRuleEntry* FindSceneRule(int32_t key) {
  const SceneRuleEntry* end = std::end(kSceneRules);
  // Finds the first row whose key is not below the one searched, which need not be a match. Key 20
  // (event 0, scene 2, step 0) has no row and stops at 2090, so the result has to be compared
  // before it is used.
  const SceneRuleEntry* found = std::lower_bound(
      std::begin(kSceneRules), end, key, [](const SceneRuleEntry& entry, int32_t k) { return entry.key < k; });
  // The end test must come first: a key above the last row yields the end pointer, which may not
  // be read. Null then tells the caller that this event, scene and step have no rule.
  return found != end && found->key == key ? found : nullptr;
}

const SceneRuleEntry* GetSceneRuleTable(int32_t* count) {
  // The count is optional; a caller that needs only the rows may pass null. The rows are a
  // constant static array, so the pointer stays valid for the whole run and nothing has to be
  // freed.
  if (count != nullptr) *count = static_cast<int32_t>(std::size(kSceneRules));
  return kSceneRules;
}

SceneRuleRoutine GetSceneRuleRoutine(SCENE_RULE_ID rule) {
  // A new rule needs a case here as well as its table row. If the case is forgotten the code still
  // builds, since the default answers null, and ResolveStrategyEvent then refuses each scene that
  // uses the rule.
  switch (rule) {
    case SCENE_RULE_SPEAKERS_NONE: return SpeakersNone;
    case SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1: return SpeakersSlot0Slot1;
    case SCENE_RULE_SPEAKERS_SLOT_1_SLOT_0: return SpeakersSlot1Slot0;
    case SCENE_RULE_SPEAKERS_PLAYER_SLOT_0: return SpeakersPlayerSlot0;
    case SCENE_RULE_SPEAKER_FIRST_SLOT_0: return SpeakerFirstSlot0;
    case SCENE_RULE_SPEAKER_FIRST_SLOT_0_REQUIRED: return SpeakerFirstSlot0Required;
    case SCENE_RULE_SPEAKER_FIRST_SLOT_1_REQUIRED: return SpeakerFirstSlot1Required;
    case SCENE_RULE_SPEAKER_SECOND_SLOT_0: return SpeakerSecondSlot0;
    case SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED: return SpeakerSecondSlot0Required;
    case SCENE_RULE_SPEAKER_SECOND_SLOT_1: return SpeakerSecondSlot1;
    case SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_LAND: return SpeakerFirstSlot0WithLand;
    case SCENE_RULE_SPEAKER_FIRST_SLOT_0_WITH_FACILITY: return SpeakerFirstSlot0WithFacility;
    case SCENE_RULE_SPEAKERS_OFFICERS_11_AND_12: return SpeakersOfficers11And12;
    case SCENE_RULE_SPEAKER_OFFICER_14: return SpeakerOfficer14;
    case SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE: return SpeakersSlot0Slot1WithBattle;
    // The only rule whose routine expects the key as its parameter. ResolveStrategyEvent singles
    // out this id for that reason, so another rule that needs the key would have to be added there
    // too.
    case SCENE_RULE_RESIDENCE_SCREENS: return ResidenceScreens;
    case SCENE_RULE_FILL_PLAYER_AND_OFFICER: return FillPlayerAndOfficer;
    case SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION: return FillPlayerAndOfficerWithPosition;
    case SCENE_RULE_FILL_PLAYER_AND_CANDIDATE: return FillPlayerAndCandidate;
    case SCENE_RULE_FILL_PLAYER_AND_CANDIDATE_PAIR: return FillPlayerAndCandidatePair;
    case SCENE_RULE_FILL_PLAYER_IF_OFFICER: return FillPlayerIfOfficer;
    case SCENE_RULE_FILL_PLAYER_OFFICER_AND_LAND: return FillPlayerOfficerAndLand;
    case SCENE_RULE_LOWER_FRIENDSHIP_WITH_LAND: return LowerFriendshipWithLand;
    case SCENE_RULE_LOWER_FRIENDSHIP_PLAYER_FIRST: return LowerFriendshipPlayerFirst;
    case SCENE_RULE_LOWER_FRIENDSHIP_OFFICER_FIRST: return LowerFriendshipOfficerFirst;
    case SCENE_RULE_RAISE_FRIENDSHIP_FOR_FACILITY_BATTLE: return RaiseFriendshipForFacilityBattle;
    case SCENE_RULE_ADD_PARTNER_OFFICER: return AddPartnerOfficer;
    case SCENE_RULE_FILL_RULER_AND_RAISE_RESIDENCE_FLAG: return FillRulerAndRaiseResidenceFlag;
    case SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG: return FillPlayerAndClearResidenceFlag;
    case SCENE_RULE_GRANT_LAND_TO_OFFICER: return GrantLandToOfficer;
    case SCENE_RULE_FILL_PLAYER_OFFICER_AND_AMOUNT: return FillPlayerOfficerAndAmount;
    case SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST: return FillPlayerOfficerPositionAndCost;
    case SCENE_RULE_APPOINT_OFFICER_LAND_COMMANDER: return AppointOfficerLandCommander;
    case SCENE_RULE_RECRUIT_OFFICER_AS_POSITION_3: return RecruitOfficerAsPosition3;
    case SCENE_RULE_ABSORB_OFFICER_INFLUENCE: return AbsorbOfficerInfluence;
    case SCENE_RULE_JOIN_PLAYER_INFLUENCE: return JoinPlayerInfluence;
    case SCENE_RULE_FOUND_PLAYER_INFLUENCE: return FoundPlayerInfluence;
    case SCENE_RULE_JOIN_SECOND_TO_PLAYER_INFLUENCE: return JoinSecondToPlayerInfluence;
    case SCENE_RULE_MOVE_OFFICER_258_TO_INFLUENCE_OF_4: return MoveOfficer258ToInfluenceOf4;
    case SCENE_RULE_GRANT_WEAPON_SCENE: return GrantWeaponScene;
    case SCENE_RULE_GRANT_EQUIP_ITEM_SCENE: return GrantEquipItemScene;
    case SCENE_RULE_GRANT_STRATAGEM_SCENE: return GrantStratagemScene;
    case SCENE_RULE_SHOW_AMOUNT_AS_SECOND_RESOURCE: return ShowAmountAsSecondResource;
    case SCENE_RULE_SHOW_AMOUNT_AS_ALL_RESOURCES: return ShowAmountAsAllResources;
    case SCENE_RULE_RAISE_MUTUAL_RELATION: return RaiseMutualRelation;
    case SCENE_RULE_GIVE_TRIBUTE_TO_OFFICER_INFLUENCE: return GiveTributeToOfficerInfluence;
    case SCENE_RULE_ADJUST_MUTUAL_RELATION: return AdjustMutualRelation;
    case SCENE_RULE_LOWER_MUTUAL_RELATION: return LowerMutualRelation;
    case SCENE_RULE_FORM_ALLIANCE_WITH_OFFICER_INFLUENCE: return FormAllianceWithOfficerInfluence;
    case SCENE_RULE_FORM_ALLIANCE_BETWEEN_INFLUENCES: return FormAllianceBetweenInfluences;
    case SCENE_RULE_FORM_ALLIANCE_FOR_PLAYER: return FormAllianceForPlayer;
    case SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE: return FillPairAndSetUpBattle;
    // Has no row in the table and is fetched by SpeakersSlot0Slot1WithBattle, which passes an
    // event number as the parameter.
    case SCENE_RULE_EVENT_BATTLE_SET_UP: return SetUpEventBattleOfEvent;
    case SCENE_RULE_SET_UP_PLAYER_RULER_BATTLE: return SetUpPlayerRulerBattle;
    case SCENE_RULE_FILL_OFFICER_AND_SET_UP_LAND_BATTLE: return FillOfficerAndSetUpLandBattle;
    case SCENE_RULE_SET_UP_COMMAND_BATTLE: return SetUpCommandBattle;
    default: return nullptr;
  }
}

// -------------------------------------------------------------- the resolution

bool ResolveStrategyEvent(StrategyEventContext* context) {
  if (context == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  // Done before any check of the event, so the shared message state is cleared even when the call
  // then refuses. Only a null context returns without touching it.
  services.clearSharedMessageState();
  // Position, land and the event texts are printed only by the scenes
  // whose rules write them; a rule that leaves them hands over -1 (none),
  // never a value of an earlier scene.
  DirectionSceneRequest request{};
  request.position = request.land = request.firstEventText = request.secondEventText = -1;
  ResetDirectionSceneRequest(&request);
  // A reference, not a copy: a routine that changes the state through the context also changes
  // what is read here. The scene and the key are therefore taken into locals before the routine
  // runs.
  const StrategyEventState& state = context->state;
  const int32_t scene = LookupModelPart(context, state.pendingEvent, state.actionIndex, state.step);
  // Covers both the -1 of a missing action and a number in the script beyond the known scenes. It
  // guards the generic path as well, which does not go through SceneKey and its range checks.
  if (scene < 0 || scene >= kDirectionScenes) return false;
  // In generic mode no rule runs: the scene changes nothing through a routine, no speaker is
  // tested, and a scene without a table row can still start.
  if (context->genericMode != 0) {
    // The action index has already been held to 0..kEventNodeActions - 1 by the script lookup,
    // since an index outside that range gives scene -1 and returns above. Moving this read ahead
    // of the lookup would lose that protection.
    const int32_t* words = context->paramSlots[state.actionIndex].words;
    request.firstOfficer = words[kParamFirstOfficer];
    request.secondOfficer = words[kParamSecondOfficer];
    request.land = words[kParamLand];
    request.firstNumber = words[kParamFirstNumber];
    request.secondNumber = words[kParamSecondNumber];
    // Only the first event text comes from the slot. The generic path does not fill the second
    // one, the position or the facility slot.
    request.firstEventText = words[kParamFirstEventText];
  } else {
    const int32_t key = SceneKey(state.pendingEvent, scene, state.step);
    const SceneRuleEntry* entry = FindSceneRule(key);
    const SceneRuleRoutine routine = entry != nullptr ? GetSceneRuleRoutine(entry->rule) : nullptr;
    // Two cases end here: the key has no row, or its rule has no routine. Either way the request
    // is dropped and no scene starts.
    if (routine == nullptr) return false;
    // The residence rule gets the key because one routine stands for many scenes. Other rules get
    // their row's number: scene 13 passes 4 for event 14 and 3 for event 15, though both rows name
    // the same rule.
    const int32_t parameter = entry->rule == SCENE_RULE_RESIDENCE_SCREENS ? key : entry->parameter;
    // A refusal drops the local request, but what the routine has already changed in the context
    // or the realm is not undone here. A rule that can refuse should therefore test its officers
    // before it changes anything.
    if (!routine(context, &request, parameter)) return false;
  }
  // Comes last, after the routine has filled the request and made its changes. The scene number is
  // the one read at the start, so a routine that moves the event's state on cannot switch the
  // scene.
  services.startDirectionScene(request, scene);
  return true;
}

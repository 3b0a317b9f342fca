#pragma once
// DirectionSceneRequest: the twelve words of one direction scene, written
// by the strategy events' scene rules and handed by value to the strategy
// direction manager, whose scene texts print the fields the rule filled.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct DirectionSceneRequest {
  int32_t firstOfficer;     // first speaker 0..2102, -1 none
  int32_t secondOfficer;    // second speaker, -1 none
  int32_t weapon;           // 0..4943, -1 none
  int32_t equipItem;        // 0..127, -1 none
  int32_t stratagem;        // 0..127, -1 none
  int32_t firstNumber;
  int32_t secondNumber;
  int32_t position;         // officer position 0..9 printed by name
  int32_t land;             // 0..23
  int32_t firstEventText;   // event text rows
  int32_t secondEventText;
  int32_t facilitySlot;     // land x 8 + slot 0..7, -1 none
};
static_assert(sizeof(DirectionSceneRequest) == 48);

// Officers, weapon, item, stratagem and facility slot -1, the two numbers
// 0; position, land and the two event texts are left as they are (only the
// rules whose scenes print them write them).
void ResetDirectionSceneRequest(DirectionSceneRequest* request);

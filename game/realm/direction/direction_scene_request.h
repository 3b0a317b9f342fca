#pragma once
// DirectionSceneRequest: the twelve words of one direction scene, written
// by the scene rules of a strategy event and handed by value to the
// strategy direction manager, whose texts and panels read them.
//
// Fields 7 to 10 (position, land, the two event texts) are written only by
// the rules that need them: a reset leaves them as they were, so a scene
// prints only what its own rule filled.

#include <cstdint>

enum DirectionSceneField : int32_t {
  kSceneFirstOfficer = 0,
  kSceneSecondOfficer = 1,
  kSceneWeapon = 2,
  kSceneEquipItem = 3,
  kSceneStratagem = 4,
  kSceneFirstNumber = 5,
  kSceneSecondNumber = 6,
  kScenePosition = 7,
  kSceneLand = 8,
  kSceneFirstEventText = 9,
  kSceneSecondEventText = 10,
  kSceneFacilitySlot = 11,
  kSceneFieldCount = 12,
};

struct DirectionSceneRequest {
  int32_t firstOfficer = -1;    // first speaker, officer 0..2102
  int32_t secondOfficer = -1;   // second speaker
  int32_t weapon = -1;          // 0..4943
  int32_t equipItem = -1;       // 0..127
  int32_t stratagem = -1;       // 0..127
  int32_t firstNumber = 0;
  int32_t secondNumber = 0;
  int32_t position = 0;         // officer position 0..9
  int32_t land = 0;             // 0..23
  int32_t firstEventText = 0;   // event text rows
  int32_t secondEventText = 0;
  int32_t facilitySlot = -1;    // land x 8 + slot 0..7

  // Field 0..11; 0 for any other field.
  int32_t Get(int32_t field) const;
  // Fields 0, 1, 2, 3, 4, 7, 8, 9 and 11 take `value`; the numbers (5, 6)
  // and the second event text (10) are written only in pairs or by their
  // rules, so a single set of them changes nothing. False when nothing
  // was written.
  bool Set(int32_t field, int32_t value);
  void SetOfficers(int32_t first, int32_t second) {
    firstOfficer = first;
    secondOfficer = second;
  }
  void SetNumbers(int32_t first, int32_t second) {
    firstNumber = first;
    secondNumber = second;
  }
  void ResetOfficers() { SetOfficers(-1, -1); }
  // Fields 0 to 4 and 11 to -1, 5 and 6 to 0; 7 to 10 untouched.
  void Reset();
};
static_assert(sizeof(DirectionSceneRequest) == kSceneFieldCount * sizeof(int32_t));

#pragma once
// The realm's own data as the game data's rules ask it: the officers in
// play of an influence or linked to an officer, the stratagem bytes of a
// realm officer record, and the realm's base level. The realm turn code
// owns that data and sits above this library; its table of queries is the
// StateServices member `realmData` (state_services.h).
//
// With a member of the table left null there is no realm data: the
// lists are empty, no realm officer record exists and the base level is 0.

#include <cstdint>

// The most officers either list holds.
inline constexpr int32_t kRealmOfficerListMax = 60;
inline constexpr int32_t kRealmOfficerStratagemBytes = 2;

struct RealmDataServices {
  // Fill `out` (room for kRealmOfficerListMax) and return the count.
  int32_t (*listInfluenceOfficers)(int32_t* out, int32_t influence);
  int32_t (*listOfficersLinkedTo)(int32_t* out, int32_t officer);
  // The two stratagem bytes (the 15th and 16th) of the officer's realm
  // record; false when the officer has none.
  bool (*getOfficerStratagemBytes)(int32_t officer, int8_t* out);
  // The realm base level, an unsigned value.
  uint32_t (*getBaseLevel)();
  // The signed costume byte and the flag byte of the officer's realm
  // record; false when the officer has none.
  bool (*getOfficerLook)(int32_t officer, int8_t* costume, uint8_t* flag);
};

// The officers in play whose influence is `influence` (0..39), in ascending
// order; the count 0..60. 0 for another influence or a null `out`.
int32_t ListInfluenceOfficers(int32_t* out, int32_t influence);
// The officers in play whose link is `officer`; the count 0..60.
int32_t ListOfficersLinkedTo(int32_t* out, int32_t officer);
// False, `out` untouched, for an officer outside 0..2102 or without the
// realm officer record.
bool GetRealmOfficerStratagemBytes(int32_t officer, int8_t (&out)[kRealmOfficerStratagemBytes]);
uint32_t GetRealmBaseLevel();

// What the picture maps read of a realm officer record.
struct RealmOfficerLook {
  int8_t costume = -1;
  uint8_t flag = 0;
};
// False, `out` untouched, for an officer outside 0..2102 or without the
// realm officer record.
bool GetRealmOfficerLook(int32_t officer, RealmOfficerLook* out);

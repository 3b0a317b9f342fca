#pragma once
// InfluenceRoster: one influence's officers in play as the realm rules
// judge it each turn (the computer influences' turn, the turn start): its
// key officers by role and up to 60 members, each with a score that says
// how well he sits with the officer he follows.
//
// Threads: the thread that steps the realm turn.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kInfluenceRosterMembers = 60;
inline constexpr int32_t kInfluenceRosterPosition4Slots = 5;
// The score of an officer of positions 0..4.
inline constexpr int32_t kInfluenceRosterKeyScore = 120;

struct InfluenceRosterMember {
  int32_t officer;
  int32_t wordA;  // the builder's
  uint32_t total;
  uint32_t counterA;
  uint32_t counterB;
  int32_t wordB;  // the builder's
  int32_t score;
  uint8_t bytesA[2];  // the builder's
  uint8_t position5;  // 1: the officer holds position 5
  uint8_t byteB;      // the builder's
};
static_assert(sizeof(InfluenceRosterMember) == 32);
static_assert(offsetof(InfluenceRosterMember, score) == 24);

struct InfluenceRoster {
  int32_t ruler;  // position 0 or 1
  int32_t position3;
  int32_t position2;
  int32_t position4[kInfluenceRosterPosition4Slots];  // in call order
  InfluenceRosterMember members[kInfluenceRosterMembers];
  int32_t position4Count;
  int32_t memberCount;  // 0..60
};
static_assert(offsetof(InfluenceRoster, members) == 32);

// Records officer `officer` (0..2102) of position `position` in `roster`:
// by role (0 or 1 the ruler, 2, 3, 4 appended to the position-4 officers
// while there is room for one), then, while fewer than 60 members are
// listed, as a member with his three experience counters and his score:
// 120 for positions 0..4, else GetWayoflifeCompatibility with his linked
// officer plus one draw of the shared generator, -25..24. Returns the
// score; 0 when no member was added (a full list, a null roster or an
// officer without a record), and then no draw is made.
int32_t AddInfluenceRosterEntry(int32_t officer, InfluenceRoster* roster, int32_t position);

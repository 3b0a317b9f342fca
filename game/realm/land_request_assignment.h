#pragma once
// Land requests: each of the 24 lands keeps eight request slots in the
// realm calendar block, tasks a requesting officer posts for the player (a
// request kind, a place and usually a reward). The turn's request rules
// choose the kind and the requester of a new request; AssignLandRequest
// fills the slot: the place among the lands the kind allows, a reward the
// player does not own and no open request offers yet, and three distinct
// option values. Every draw steps the shared random generator.
//
// Sections: the slot's fields, the offered-reward tests, the assignment.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/data/state/counter_block.h"

struct RealmCalendarSlot;

// ------------------------------------------------------------ the slot's fields
// The 20-byte slot as the requests use it: seven 16-bit words (requester,
// grade, place, reward id, three options), then a word no request rule
// writes, the reward kind byte, the request kind byte and two spare bytes.
inline constexpr int32_t kLandRequestKinds = 64;  // a slot with kind 0..63 holds a request
inline constexpr int32_t kLandRequestOptions = 3;
inline constexpr int32_t kLandRequestOptionValues = 5;  // options are 0..4
inline constexpr int32_t kLandRequestPlaceLimit = 180;  // places 0..179
// The places that stand for no land.
inline constexpr int32_t kLandRequestPlace28 = 28;
inline constexpr int32_t kLandRequestPlace29 = 29;
// Reward kinds.
inline constexpr int32_t kRequestRewardWeapon = 0;
inline constexpr int32_t kRequestRewardItem = 2;
inline constexpr int32_t kRequestRewardNone = 255;

struct LandRequestFields {
  int32_t requester;
  int32_t grade;
  int32_t place;
  int32_t rewardId;
  int32_t options[kLandRequestOptions];
  int32_t rewardKind;   // unsigned byte
  int32_t requestKind;  // unsigned byte
};
// The slot's fields, words sign-extended; all -1 for a null slot.
LandRequestFields ReadLandRequest(const RealmCalendarSlot* slot);

// What a won battle of request kind `kind` gives: the purse reward, the
// player's merit and virtue, the requester's friendship and the land's
// value change. The request kind rows are 80-byte records laid out as
// WorkRecord80: the purse reward is its block of three words, the other
// four the words the table reader stores after it. False, `out` as it
// was, without the table or for a row it does not hold.
struct RequestKindChanges {
  CounterBlock reward;
  int32_t merit;
  int32_t virtue;
  int32_t friendship;
  int32_t landValue;
};
bool ReadRequestKindChanges(int32_t kind, RequestKindChanges* out);
// The slot holds a request: its request kind is 0..63.
bool IsLandRequestSet(const RealmCalendarSlot* slot);
// The class of officer request kind 0..63 concerns (its definition's
// signed type byte: 0 free officers and vagabonds, 1 ordinary members, 2
// lords, 3 rulers; other values nobody); -1 for another kind or without
// the definitions.
int32_t GetLandRequestOfficerClass(int32_t kind);

// ---------------------------------------------------- the offered-reward tests
// Some request of some land (a slot holding a request) offers weapon `id`
// (reward kind 0) or item `id` (reward kind 2). False without the calendar.
bool IsWeaponOfferedByRequest(int32_t id);
bool IsItemOfferedByRequest(int32_t id);

// ------------------------------------------------------------- the assignment
// What the turn's request rules chose for a new request.
struct LandRequestCandidate {
  int32_t requester;  // -1 or an officer 0..2102
  int32_t kind;       // request kind 0..63
};

// Fills `slot` of land `land` for the candidate, in this order:
// 1. the requester (stored when -1 or 0..2102) and the request kind; a kind
//    outside 0..63, or a missing request-definition table, stops here;
// 2. the grade of the kind's definition;
// 3. the place: the land itself when the definition's place mask allows
//    it; else one of the land's five neighbours the mask allows, drawn
//    after a shuffle; else place 28 or 29 when the mask has that bit; else
//    the place stays;
// 4. the reward: when the definition offers items, a drawn item that may
//    be a reward, is not owned by the player and not offered by any open
//    request; else, or without such an item, when it offers weapons, a
//    drawn weapon of the listed weapons (flag bit 3) in the same way whose
//    rank (0..7, other values counting as -1) is at most the definition's
//    maximum rank; else no reward (kind 255, the id stays);
// 5. three options: the first three of a shuffle of 0..4.
// Nothing for a null slot.
void AssignLandRequest(RealmCalendarSlot* slot, const LandRequestCandidate& candidate, int32_t land);

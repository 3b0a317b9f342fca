#pragma once
// The recurring ways strategy events and the diplomacy command move whole
// influences: one influence absorbed into another with its ruler taking a
// post there, one annexed by another (or, when a demand for submission
// fails, the relation between the two worsened), the second relation byte
// and the two single posts stored, and an influence cut back to its limit
// of officers after an event moved officers into it. Making an officer a
// land's leader is MakeOfficerLeader (month_appointments.h).
//
// Sections: absorbing and annexing, relations and posts, the cut.
//
// Every operation ignores an officer outside 0..2102 and an influence
// outside 0..39. Officer orders: by group (officers 0..99, then the edit
// officers 850..2049, then all others), by position (ascending), by grade
// (the grade byte, descending).
//
// Threads: the thread that steps the realm.

#include <cstdint>

// An influence keeps at most this many officers in play.
inline constexpr int32_t kInfluenceMemberLimit = 60;

// ------------------------------------------------------ absorbing and annexing
// Influence a goes into influence b: a's purse added into b's; a's
// officers of positions 0..5 join b with position 5, those of position 6
// with position 6; a's ruler c takes b's post 2 (position 2), else post 3
// (position 3), else, while a lord slot of b is free, becomes a leader on
// one of b's lands with followers; every land c holds goes to b's ruler;
// a is destroyed. A ruler c that did not move with the others (a band
// ruler of position 7) joins b with position 5 before it takes its post,
// so that b's post words never name an officer outside b. Nothing for a
// equal to b.
void AbsorbInfluenceKeepingRuler(int32_t a, int32_t b);
// Influence b annexes influence a: each purse amount moved from a to b;
// every land held for a goes to b's ruler with development 0; a's officers
// (shuffled, then ordered by group, then by position) join b while b has
// fewer than 60, the rest leave their influence; a is destroyed; every
// front that starts from or aims at one of the annexed lands is cleared.
// Nothing for a equal to b.
void AnnexInfluence(int32_t a, int32_t b);
// With success AnnexInfluence(a, b); without, the relation values of b
// towards a and of a towards b each change by the gift's step (gift -1:
// -5; 0..3: 0; 4, 5: -5; 6..9: -10; 10, 11: -5; any other: 0), kept
// within -128..127.
void ApplySubmissionResult(int32_t a, int32_t gift, int32_t b, bool success);
// The relation step of a failed submission with `gift`.
int32_t SubmissionRelationStep(int32_t gift);

// ------------------------------------------------------------ diplomacy results
// The class of a diplomacy gift -1..11: -1 -> 0, 0..3 -> 1, 4/5 -> 2,
// 6/7 -> 3, 8/9 -> 4, 10/11 -> 5; -1 for any other gift.
int32_t DiplomacyGiftClass(int32_t gift);
// The relation change of a diplomacy result of `mode` with `gift`: the
// weight 1, 0, 1, 2, 2, 1 of the gift's class picks the amount
// (mode 0: success 20, 10, 5, failure 0, -5, -10; mode 1: 10, 5, 0 and
// 0, -5, -10; mode 2: 20, 10, 5 and 5, -10, -20; mode 3: 0 on success and
// 0, -5, -10 on failure); 0 for another mode or gift.
int32_t GetRelationChange(int32_t gift, int32_t mode, bool success);
// A tribute demanded by a from b: the relation values of b towards a and
// of a towards b each change by the mode-2 amount, kept within -128..127;
// with success each of the three amounts goes from b's purse to a's, both
// through the clamped purse adders. Nothing for either outside 0..39.
void ApplyTributeResult(int32_t a, int32_t gift, int32_t b, const int32_t amounts[3], bool success);

// ----------------------------------------------------------- relations and posts
// The second relation byte of a's entry for b and of b's entry for a.
void SetInfluenceSecondRelation(int32_t a, int32_t b, int32_t value);
// The influence's post 2 or post 3 word: the officer, or -1 for one
// outside 0..2102.
void SetInfluencePost2(int32_t influence, int32_t officer);
void SetInfluencePost3(int32_t influence, int32_t officer);

// --------------------------------------------------------------------- the cut
enum TRANSFER_ORDER_ID : int32_t {
  // Ordered by group, position breaking ties.
  TRANSFER_ORDER_POSITION_THEN_GROUP = 0,
  // Ordered by grade, group breaking ties.
  TRANSFER_ORDER_GROUP_THEN_GRADE = 1,
};
enum TRANSFER_RELEASE_ID : int32_t {
  TRANSFER_RELEASE_POSITION_5_OR_6 = 0,
  TRANSFER_RELEASE_ANY = 1,
};
// When influence i has more than 60 officers in play: the list shuffled
// and ordered, then walked from its end; the player's officer, the
// `keptCount` officers of `kept` and the two partner officers are skipped,
// every other one the release rule accepts leaves its influence, until as
// many as the excess have left. Officers the walk skips keep the
// influence above 60. Returns how many left.
int32_t TrimAfterTransfer(int32_t influence, const int32_t* kept, int32_t keptCount, TRANSFER_ORDER_ID order,
                          TRANSFER_RELEASE_ID release);

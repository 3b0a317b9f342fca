#pragma once
// CouncilRecord: what the council of a realm game keeps between its steps
// and across a battle that one of its events starts: the goal evaluation's
// results, the levels gained, the promotion decision and the label the
// council resumes at. One per program; the promotion events write its
// accepted byte, the political-target evaluation window reads the goal
// results.
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr int32_t kCouncilGoals = 3;
inline constexpr int32_t kCouncilMeritWords = 3;

struct CouncilRecord {
  // The player's experience before the goal evaluation; the promotion
  // decision code once the promotion rule has run.
  int32_t experience;
  int32_t goalMerit;
  uint8_t goalAchieved[kCouncilGoals];
  uint8_t spare;
  int32_t levelsGained;
  int32_t meritWords[kCouncilMeritWords];
  int32_t promotionKind;  // 1..5, -1 after a reset
  int32_t savedLabel;     // the label to resume at after a battle, 0 none
  uint8_t promotionAccepted;
  uint8_t reserved[3];
  // The officer the offered promotion names, for the follow-up event of
  // an accepted ruler's promotion; kept here because a battle of the
  // promotion event ends the frame whose council window made the offer.
  int32_t promotedOfficer;  // -1 after a reset
};
static_assert(sizeof(CouncilRecord) == 44);

CouncilRecord* GetCouncilRecord();
// Everything from the experience word through the merit words 0, the kind
// and the promoted officer -1, the saved label 0; the accepted byte is kept
// (the promotion event that sets it runs after the reset).
void ResetCouncilRecord(CouncilRecord* record);

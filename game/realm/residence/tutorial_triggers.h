#pragma once
// The tutorial triggers: which tutorials are due at the fixed points of
// the residence's turn and council, and when the player picks certain
// strategy commands or menu categories. A tutorial is due only while it is
// unseen (its entry's seen bit clear); showing it is the frame's: the due
// list goes to the frame's tutorial queue (IResidenceScene), and nothing
// is queued while the frame's tutorial manager is busy, so a trigger that
// comes too early is lost until its situation arises again.
//
// Sections: the decisions, the triggers, the installation.
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr int32_t kTutorialDueCapacity = 50;
inline constexpr int32_t kTutorialIds = 256;
// The turn's contexts: the player phase's start, the council, three
// single tutorials, the turn end.
inline constexpr int32_t kTutorialContextPlayerPhase = 0;
inline constexpr int32_t kTutorialContextCouncil = 1;
inline constexpr int32_t kTutorialContextTurnEnd = 4;

// ------------------------------------------------------------ the decisions ---

// A tutorial counts as seen when the first tutorial entry of its id with
// page 0 has its bit set in the live progress data; one without an entry,
// or with an id outside 0..255, is unseen.
bool IsTutorialSeen(int32_t tutorial);

// The unseen tutorials due in `context` (0..5), in order, into `due`
// (filled with -1 beyond the count); the count (0 for another context).
int32_t BuildDueTutorials(int32_t context, int32_t due[kTutorialDueCapacity]);

// The tutorial of strategy command `command` (its first choice), -1 for a
// command without one; command 49's only while the player's influence has
// an alliance running.
int32_t CommandTutorial(int32_t command);

// The hints of the campaign-target land step over the lands it offers
// (bit l: land l), into `due` (-1 beyond the count); the count. Tutorial 56
// while the player's influence has an alliance running, then 71 while the
// influence holding one of the lands holds more than two; each only while
// unseen.
inline constexpr int32_t kCampaignHints = 2;
int32_t BuildCampaignTutorialHints(uint32_t lands, int32_t due[kCampaignHints]);

// ------------------------------------------------------------- the triggers ---

// The context's due list queued on the residence frame; true when anything
// was queued. False at once while the frame's tutorial manager is busy or
// without a residence frame.
bool ShowTutorials(int32_t context);
// The command's tutorial queued alone when it is unseen.
bool ShowCommandTutorial(int32_t command);
// The campaign-target hints of `lands` queued; true when any was.
bool ShowCampaignTutorialHints(uint32_t lands);
// Category 5's hint (tutorial 67) shown at once the first time; true when
// shown.
bool ShowCategoryHint(int32_t category);

// --------------------------------------------------------- the installation ---

// The realm services' two tutorial members and the strategy commands' two
// tutorial triggers set to these, the other members kept.
void InstallTutorialTriggers();

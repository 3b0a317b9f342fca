#pragma once
// What a finished command leaves behind: the row of its result message,
// the script lines of a result row, the participants a result script names
// by code, the booking of the command (its category, the player's goals and
// counters, its history entry), and the two month scenes the turn may offer
// once the command is done.
//
// Sections: results, booking, the month scenes.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

struct ElementResult;
struct EventRunEntry;

// Result-script rows 0..255 name a result; any other row shows none.
inline constexpr int32_t kCommandResultRows = 256;

// ------------------------------------------------------------------ results
// The definition's success message row when `succeeded`, else its failure
// message row; -1 for a row outside 0..99 or without the table.
int32_t GetCommandResultMessage(int32_t k, bool succeeded);

// The script lines of result row `row` into `lines` (room for
// kCommandResultRows): the run from line `row` on that shares its event id,
// cut at line 255. Their number; 0 for a row outside 0..255, a first line
// without an event (577), a null `lines` or without the table.
int32_t GetCommandResultScript(int32_t row, EventRunEntry* lines);

// The officer a result script means by `code`, over the command's three
// element results: 0 the player's officer; 1, 2, 3 the officer of element
// result 1, 2, 0; 4, 5, 6 the ruler of the influence of element result 1,
// 2, 0; 7 an officer in play of the player's influence other than the
// player (the list shuffled, its first such officer); -1 for any other
// code, for null results and where nobody answers.
int32_t ResolveResultParticipant(int32_t code, const ElementResult* results);

// ------------------------------------------------------------------ booking
// Books finished command k (0..99; nothing for another k). Its category c
// (the definition's success kind) is recorded as used, posting the
// first-use achievement event (RecordRealmCategory), whatever the outcome.
// After success only: the player's goals of kinds 12..20 that list row k
// count down (AdvancePlayerGoals); the player's counter c counts the
// command, and categories 23..25 count in counter 22 as well, which thus
// counts every command of categories 22..25 once; categories 0 and 5 write
// an officer event of the ruler of the player's influence; category 19
// posts achievement event 23.
void RecordCommandDone(int32_t k, bool succeeded);

// ------------------------------------------------------------- the month scenes
inline constexpr int32_t kMonthSceneCourt = 14;
inline constexpr int32_t kMonthSceneTreasury = 15;
inline constexpr int32_t kMonthSceneNone = -1;
inline constexpr int32_t kMonthSceneActorWords = 18;

// Scene 14: not yet shown (its unlock record clear), a player officer at a
// position other than 7..9, and more than two facility kinds of 0..7 with
// more than five slots over the lands of the player's side
// (CountLandItemsOfPlayerInfluence).
bool IsScene14Due();
// Scene 15: not yet shown, the player rules (position 1), and purse amounts
// 2 and 0 both at least parameter row 128.
bool IsScene15Due();
// The officer the player shares a month scene with: the officers in play
// of the player's influence shuffled, sorted stably by position (lowest
// first), then stably with position 3 first; the first that is not the
// player's officer. -1 when there is none.
int32_t FindMonthScenePartner();
// The month scene due, 14 before 15, with its nine actor pairs resolved
// into `pairs` (kMonthSceneActorWords words): scene 14 between the player
// and the partner when the player rules, else between the ruler of the
// player's influence and the player; scene 15 with the partner. The
// scene's unlock record is marked, so it is offered once. kMonthSceneNone,
// `pairs` untouched, when neither is due (or for a null `pairs`).
int32_t PrepareMonthScene(int32_t* pairs);

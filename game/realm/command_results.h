#pragma once
// What a finished command leaves behind: the row of its result message,
// the participants a result script names by code, and the booking of the
// command in the realm's set of used command categories.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

struct ElementResult;

// Result-script rows 0..255 name a result; any other row shows none.
inline constexpr int32_t kCommandResultRows = 256;

// The definition's success message row when `succeeded`, else its failure
// message row; -1 for a row outside 0..99 or without the table.
int32_t GetCommandResultMessage(int32_t k, bool succeeded);

// The officer a result script means by `code`, over the command's three
// element results: 0 the player's officer; 1, 2, 3 the officer of element
// result 1, 2, 0; 4, 5, 6 the ruler of the influence of element result 1,
// 2, 0; 7 an officer in play of the player's influence other than the
// player (the list shuffled, its first such officer); -1 for any other
// code, for null results and where nobody answers.
int32_t ResolveResultParticipant(int32_t code, const ElementResult* results);

// Books finished command k (0..99; nothing for another k): its category
// (the definition's success kind) is recorded as used, posting the
// first-use achievement event (RecordRealmCategory).
void RecordCommandDone(int32_t k, bool succeeded);

#pragma once
// The strategy events that show what a finished command did: the result
// event of its result row, the follow-up event of its definition, and the
// event the command armed itself (its FollowUpEvent). Each is prepared in
// the realm's strategy-event context as a forced event whose eight action
// slots carry the participants, lands and values its scenes show; the
// residence then plays it in its event runner.
//
// Slot words of a result event: 0..2 the line's three participants, 3 and
// 4 the officers of element results 0 and 1, 5 and 6 the line's two words,
// 7 the value of the line's element result, 8 and 9 its two further
// participants. Of a follow-up event: 0..2 the participants, 3 and 4 the
// lands of its two land codes, 5 and 6 the words, 7 the element-result
// value, 8 and 9 none. Of an armed event: officer A, officer B, the value,
// officer A, then the player's officer (or officer B), the rest none.
//
// A script line: the event id (577 none), participant codes in bytes4,
// land codes in bytes8[0..1], further participant codes in bytes8[2..3],
// the two words, the element-result code in bytes16[0].
//
// Every starter returns the event id it prepared (0..575), or -1 when
// there is nothing to play (no context, no line, no event id).
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct ActionParamSlot;
struct ElementResult;
struct EventRunEntry;
struct StrategyEventContext;
class CDominyCmdBase;

// A follow-up slot from `line` over the command's three element results.
// Land code 0 is the player's land, 1..3 the land of element result 1, 2,
// 0 (the order of the participant codes); an element-result code 0..2
// gives that result's value, any other -1.
void FillFollowUpActionSlot(const EventRunEntry& line, ActionParamSlot* slot, const ElementResult* results);

// The result event of result row `row` (the message row, plus the variant
// of a talk-event brother command): the context's state reset, the event
// of the row's first line prepared, one result slot per line (at most
// eight) and the generic flag set. A row without lines only sets the flag.
int32_t StartCommandResultEvent(StrategyEventContext* context, int32_t row, const ElementResult* results);

// The event that follows the command: the one it armed when its id is
// 0..575, else the definition's success or failure event row. A row of 256
// or above marks the result to be shown again (showResultAgain) and starts
// nothing. The generic flag takes the command's FollowUpEvent flag.
int32_t StartCommandFollowUpEvent(StrategyEventContext* context, CDominyCmdBase* command, bool succeeded);

// The event the command armed, with its eight identical slots; the fifth
// word is officer B when `secondIsOfficerB` and B is an officer, else the
// player's officer. -1 when the armed id is not 0..575.
int32_t PrepareArmedFollowUpEvent(StrategyEventContext* context, const CDominyCmdBase* command,
                                  bool secondIsOfficerB);

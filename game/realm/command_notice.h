#pragma once
// The notice a finished command shows in its follow-up window: the
// standard notice of its definition row (a system text with up to two
// arguments that name what the command's steps chose), or a text the
// command composed itself.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

class CDominyCmdBase;

inline constexpr int32_t kNoticeArgumentBytes = 64;
// Argument kinds 0..14 name something; 20 and above mean "no argument".
inline constexpr int32_t kNoNoticeArgument = 20;

// The command's own notice: `text` copied into followUpText (null reads
// as the empty text) and the follow-up window asked for.
void SetFollowUpNotice(CDominyCmdBase* command, const char* text);
// The standard notice of the command's row for the outcome into
// followUpText. True when there is one, and at once when the command set
// its own (ownNoticeSet); false without the row or with text id -1.
bool ComposeCommandNotice(CDominyCmdBase* command, bool succeeded);
// One argument of argument kind `kind` into `buffer` (64 bytes): 0..2 the
// officer of step 0..2, 3 the player, 4..6 the land of step 0..2, 7..9 the
// influence of step 0..2, 10 the player's influence, 11..13 the event
// text of the second extra id of step 0..2, 14 the command's name. Any
// other kind writes nothing.
void FormatNoticeArgument(const CDominyCmdBase* command, char* buffer, int32_t kind);

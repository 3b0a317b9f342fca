#pragma once
// The membership effect of a resolved command: who leaves or joins which
// influence, founds one, recruits, abdicates, is demoted, dismissed or
// expelled, takes a partner, moves or takes a land. The kind is byte 110
// of the command's definition row; the officers, influences and lands come
// from the element results of the row's steps (target, influence, land and
// choice step, bytes 111-114). With the routines only these kinds use.
//
// Sections: the effect, the player's circle, posts and successions, moves.
//
// The player's circle is, in this order, partner slot 0, partner slot 1,
// the second officer and officer 1700, each only while in play.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

class CDominyCmdBase;

// Follow-up events of the expulsion kind, and the notices of the
// abdication and demotion kinds (system text rows).
inline constexpr int32_t kExpelledEvent = 406;
inline constexpr int32_t kRemovedEvent = 404;
inline constexpr int32_t kAbdicationNoticeAlone = 2311;
inline constexpr int32_t kAbdicationNoticeWithCircle = 2312;
inline constexpr int32_t kDemotionNotice = 2279;
inline constexpr int32_t kDismissalNotice = 2271;

// ------------------------------------------------------------------ the effect
// Runs the membership kind of the command's row; nothing without the row,
// for a kind outside 0..13 or when the kind's step lies outside 0..2.
void ApplyCommandMembershipEffect(CDominyCmdBase* command);

// ---------------------------------------------------------- the player's circle
// A partner slot holds an officer in play, or the second officer or
// officer 1700 is in play.
bool HasPlayerCompanionInPlay();

// ------------------------------------------------------ posts and successions
// `incoming` takes the post, land, followers and lands of `outgoing`
// (with a person and an influence 0..39), who is then released; the
// influence goes by its new ruler's name.
void HandOverPost(int32_t outgoing, int32_t incoming);
// A holder of post 2 or 3, or a lord (4), is demoted to position 5 with
// counters A and B from parameter 148 (posts) or 152 (lords); an officer
// of position 5 or 6 is released.
void DemoteOrDismissOfficer(int32_t officer);
// The influence of `outgoing` (0..2102, influence 0..39) passes to its
// first officer by group, counters and position; an influence left with
// fewer than two officers recruits one.
void SucceedInfluenceRuler(int32_t outgoing);

// ------------------------------------------------------------------------ moves
// The influence's ruler takes the land; its officers of positions 0..3,
// and those of 5 and 6 who follow the ruler, move there.
void MoveInfluenceToLand(int32_t influence, int32_t land);
// The officer moves; a band ruler (position 7) takes its whole influence.
void MoveOfficerToLand(int32_t officer, int32_t land);

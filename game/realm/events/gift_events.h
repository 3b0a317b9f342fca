#pragma once
// The strategy events in which another officer gives the player something
// he lacks: a stratagem, an equipment item (0..45) or a weapon (0..4415
// that can be given). The givers: a follower of the player who is a lord
// (38 weapon, 39 item, 40 stratagem), the ruler of the player's influence
// rewarding merit (41 weapon, 42 item, 43 stratagem), the companion
// (47 weapon, 49 stratagem) and a partner (50 weapon, 52 stratagem); the
// companion and the partners teach every 36 turns (120 for the weapons)
// counted from the turn their bond began.
//
// Every handler offers with the giver's way of life. Slots: 0 the giver
// (not for the ruler's and the companion's gifts), 14 the item, 15 the
// weapon, 16 the stratagem. The gift is one pick from its list (no draw
// for one member), made only when the list is not empty.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

// A follower of the player (a lord) on a gift turn, who has something to
// give for event 38 (a weapon of grade 0..3) or 40 (a stratagem); for 39
// any follower. -1 when there is none.
int32_t PickFollowerForGift(int32_t id);
// The player holds post 2, 3 or 4, the ruler of his influence is friendly
// enough, his merit counters A and B reach the post's mark, and it is a
// gift turn.
bool IsRulerRewardDue();
// The first partner (friendship 10, in state 1, whose bond turn falls on
// the period of event 50 or 52) who has a stratagem or a weapon of grade
// 4 or 5 to teach; -1 when none.
int32_t PickPartnerWhoCanTeach(int32_t id);
// The companion is in play with friendship 10, his bond turn falls on the
// period of event 47 or 49, and he has a stratagem or a weapon of grade 4
// or 5 to teach.
bool CompanionCanTeach(int32_t id);
// The turn the bond with partner slot 0 or 1 began; 0 for none, for
// another slot or without the record.
int32_t GetPartnerTurnStamp(int32_t slot);

void HandleStrategyEvent38(StrategyEventContext* context);
void HandleStrategyEvent39(StrategyEventContext* context);
void HandleStrategyEvent40(StrategyEventContext* context);
void HandleStrategyEvent41(StrategyEventContext* context);
void HandleStrategyEvent42(StrategyEventContext* context);
void HandleStrategyEvent43(StrategyEventContext* context);
void HandleStrategyEvent47(StrategyEventContext* context);
void HandleStrategyEvent49(StrategyEventContext* context);
void HandleStrategyEvent50(StrategyEventContext* context);
void HandleStrategyEvent52(StrategyEventContext* context);

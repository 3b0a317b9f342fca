#pragma once
// The world events: what happens among the computer-run influences and the
// officers outside the player's influence, offered in phase type 2. A
// virtuous ruler acts (322), a harsh ruler with a poor land acts (324), a
// marshal or strategist (326) or a land commander (327) breaks with his
// ruler, officers without an influence rise in a land (328), a vagabond
// leader moves on a land (329), two influences go to war (330).
//
// Phase type 0 has the events that look at lands and campaigns: the yield
// of the player's high-value lands (32), a vagabond band in a poor land of
// the player's influence (53), and an invitation into another influence's
// campaign (87).
//
// Each handler tests its conditions in order and stops at the first that
// fails; draws made before that stay made. When its offer is taken it
// writes the event's slots: officers in slots 0 and 1, the land in slot 10.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

void HandleLandYieldEvent(StrategyEventContext* context);
void HandleVagabondBandEvent(StrategyEventContext* context);
void HandleCampaignInvitationEvent(StrategyEventContext* context);

void HandleVirtuousRulerEvent(StrategyEventContext* context);
void HandleHarshRulerEvent(StrategyEventContext* context);
void HandleHighPostBreakEvent(StrategyEventContext* context);
void HandleLandCommanderBreakEvent(StrategyEventContext* context);
void HandleUnaffiliatedRisingEvent(StrategyEventContext* context);
void HandleVagabondMoveEvent(StrategyEventContext* context);
void HandleInfluenceWarEvent(StrategyEventContext* context);

// The lands of `lands` (at most 24 are read; the list is copied first, so
// `out` may be `lands`) whose land value is at least `minimum`, in order.
void FilterLandsByValueAtLeast(int32_t* out, int32_t* outCount, int32_t minimum, const int32_t* lands,
                               int32_t count);

#pragma once
// The strategy events in which the player's own officer gains something:
// an equipment item found in the player's land (33), a weapon (36) or a
// stratagem (37) from the player's superior, one of two stratagems for the
// holder of land 15 (46), and a request from an officer of the land for a
// player without a post (56). The handlers choose the gift or the request
// and record it in the event's slots: slot 14 the item, 15 the weapon, 16
// the stratagem, 13 the request slot (land x 8 + slot); the resolution
// plays the rest.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

void HandleStrategyEvent33(StrategyEventContext* context);
void HandleStrategyEvent36(StrategyEventContext* context);
void HandleStrategyEvent37(StrategyEventContext* context);
void HandleStrategyEvent46(StrategyEventContext* context);
void HandleStrategyEvent56(StrategyEventContext* context);

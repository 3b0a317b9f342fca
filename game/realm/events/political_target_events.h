#pragma once
// The strategy events that grow or steer the player's influence, run only
// while the player's officer serves one. Most follow the political
// emphasis the player has set (realm player record bytes, each 0, 3, 6 or
// 10), which scales their chances through the growth sum S(n) =
// parameter 61 x n + parameter 60: an officer without a post joins (257,
// emphasis 1) or joins a wealthy influence (264), a land specialty is
// planned (261, emphasis 2), the poorest land (277) or the resources (278)
// are looked after (emphasis 2), and contact is opened with a friendly
// ruler (275) or another influence (276, emphasis 3).
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

// Slot 0 the officer who brings him, slot 1 the free officer.
void HandleStrategyEvent257(StrategyEventContext* context);
// Slot 0 the planner, slot 10 the land, slot 12 the specialty kind 4..6.
void HandleStrategyEvent261(StrategyEventContext* context);
// Slot 0 the influence's ruler, slot 1 the free officer.
void HandleStrategyEvent264(StrategyEventContext* context);
// Slot 0 the go-between, slot 1 the other ruler.
void HandleStrategyEvent275(StrategyEventContext* context);
void HandleStrategyEvent276(StrategyEventContext* context);
// Slot 0 the officer, slot 10 the poorest land.
void HandleStrategyEvent277(StrategyEventContext* context);
// Slot 0 the officer, the two amount words parameters 231 and 232.
void HandleStrategyEvent278(StrategyEventContext* context);

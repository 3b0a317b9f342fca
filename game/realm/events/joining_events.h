#pragma once
// The approaches of one officer to the player: a free officer who would
// join a free player (11) or a vagabond leader (12), a vagabond leader in
// the player's lands who would serve the player's ruler (13), an officer
// of negative virtue who wants a lord's post (14) or the strategist post
// (15), and a friend whose leader is a lord on bad terms with the player
// (16).
//
// Each offers with the chosen officer's way of life and writes slot 0 =
// that officer; 16 adds slot 1 = his leader. Only 11 draws for a chance
// (before its candidates); the others draw only in their picks.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

void HandleStrategyEvent11(StrategyEventContext* context);
void HandleStrategyEvent12(StrategyEventContext* context);
void HandleStrategyEvent13(StrategyEventContext* context);
void HandleStrategyEvent14(StrategyEventContext* context);
void HandleStrategyEvent15(StrategyEventContext* context);
void HandleStrategyEvent16(StrategyEventContext* context);

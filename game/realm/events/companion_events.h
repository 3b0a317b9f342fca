#pragma once
// The strategy events of the player's life beside the companion officer
// (the realm player record's second officer, with the turn the bond began
// in the companion's history record): the bond event 22, the nine pair
// events 23..31 of particular officer pairs, event 21 that follows one of
// them while officer 1700 is absent, and the handler at 34 that offers 34
// or 35 once officer 1700 is present.
//
// Every handler offers at the plain definition priority and draws nothing.
// Each writes slot 0 = the player's officer, and the ones that name the
// companion slot 1 = the companion; 34 and 35 add slot 2 = officer 1700.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

void HandleStrategyEvent21(StrategyEventContext* context);
void HandleStrategyEvent22(StrategyEventContext* context);
void HandleStrategyEvent23(StrategyEventContext* context);
void HandleStrategyEvent24(StrategyEventContext* context);
void HandleStrategyEvent25(StrategyEventContext* context);
void HandleStrategyEvent26(StrategyEventContext* context);
void HandleStrategyEvent27(StrategyEventContext* context);
void HandleStrategyEvent28(StrategyEventContext* context);
void HandleStrategyEvent29(StrategyEventContext* context);
void HandleStrategyEvent30(StrategyEventContext* context);
void HandleStrategyEvent31(StrategyEventContext* context);
// Offers 34 while the companion is in play, else 35.
void HandleStrategyEvent34(StrategyEventContext* context);

// The turn the player's bond with the companion began (the stamp of the
// companion's history record); 0 for none or without the record.
int32_t GetCompanionTurnStamp();

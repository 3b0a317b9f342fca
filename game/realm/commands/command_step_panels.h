#pragma once
// What several selection steps show the same way.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

class CDominyInfluenceInfo;

// The influence panel on influence n: its three purse amounts, its ruler's
// name, the number of lands it holds and its relation value towards the
// player's influence (0 while the player has none). An influence outside
// 0..39 shows empty funds and no ruler.
void FillCommandInfluencePanel(CDominyInfluenceInfo* panel, int32_t influence);

#pragma once
// The HUD's battle-start states: the preparation run by the battle's
// preparation job (PrepareHudForBattle), and the reset run when the
// battle's resources are loaded (ResetHudElements). Both work on the
// process-wide HUD object table and skip missing elements.

#include <cstdint>

#include "game/battle/hud/hud_services.h"

struct CountDisplay;
struct HudObjectTable;
struct NamePlateWorkArea;

// The HUD has two views: the two-player flag set and neither camera slot's
// hide byte set. 1 otherwise.
int32_t GetHudViewCount();

// LoadTeamPortraits, then ResetHudForBattle.
void PrepareHudForBattle();
// For player 0 and, in a two-player battle that is not online, player 1:
// each member of the player's side set-up entry with a portrait 0..127
// gets its portrait (archive file 28476 + portrait) in its slot unless the
// slot holds one, and its portrait and HUD sheet B frame attached to its
// effect slot. False when a load failed (the slots loaded so far stay).
bool LoadTeamPortraits();
// The split-view flag into every element, then the elements reset in the
// HUD's order; the number boxes hidden for battles 40..119.
void ResetHudForBattle();
// The resource-load reset: the mini-map picture and every element's
// battle-start state. Nothing while the program quits, without the scene
// block, or when the HUD sheets cannot be had.
void ResetHudElements();
void ResetNamePlateArea(NamePlateWorkArea* area);
// Every view's name-plate work area of the table (ResetNamePlateArea).
void ResetNamePlates(HudObjectTable* table);
// The battle's mini-map picture (0..299, -1 none): the mode's word, unless
// it lies in 140..179; then the land's picture (-1 above 299), or in a
// restored battle the map record's word when it is below 300. A mode word
// outside 0..299 gives -1.
int32_t ChooseMiniMapPicture(int32_t modePicture, int32_t landPicture, int32_t recordPicture, bool restored);
// Counters cleared; the label sprite from HUD sheet A's count entry at the
// view's place; the digit entries from the sheet.
void ResetCountDisplay(CountDisplay* display, int32_t view, bool twoViews);

/*
 * Prepares the chronology window: the base set-up and a list rebuild come first, the player's
 * entries are then built into that list, and placing the window comes last.
 */
#include "game/realm/chronology/chronology_disp_window.h"

#include "game/data/state/realm_player_record.h"
#include "game/realm/chronology/chronology_build.h"
#include "game/ui/ui_services.h"

void CDominyChronologyDispWindow::SetUp() {
  CListWindow::SetUp();
  RebuildList();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player != nullptr) BuildChronology(&player->player, &listObject);
  PlaceDominyWindow(this, kChronologyDisplayX, kChronologyDisplayY);
}

void CDominyChronologyDispWindow::OnActivate() {
  GetUiServices().setCurrentMessageOwner(kChronologyDisplayMessage, false);
}

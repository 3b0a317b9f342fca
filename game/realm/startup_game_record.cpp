/*
 * Holds the one static StartupGameRecord and hands out its address.
 */
#include "game/realm/startup_game_record.h"

namespace {

StartupGameRecord g_startupGameRecord;

}  // namespace

StartupGameRecord* GetStartupGameRecord() { return &g_startupGameRecord; }

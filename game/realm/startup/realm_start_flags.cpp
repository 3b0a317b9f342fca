/*
 * Keeps two independent process-wide flags, both false at start; each holds its last set value
 * until a caller clears it.
 */
#include "game/realm/startup/realm_start_flags.h"

#include <cstdint>

namespace {

uint8_t g_realmLoaded = 0;
uint8_t g_newRealm = 0;

}  // namespace

bool IsRealmLoaded() { return g_realmLoaded != 0; }
void SetRealmLoaded(bool loaded) { g_realmLoaded = loaded ? 1 : 0; }

bool IsNewRealmCreated() { return g_newRealm != 0; }
void SetNewRealmCreated(bool created) { g_newRealm = created ? 1 : 0; }

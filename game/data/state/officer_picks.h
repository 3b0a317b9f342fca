#pragma once
// Officer picks: the first officer of an influence, or of an officer's
// following, that is not yet in a list. The list code uses it to fill a
// group one officer at a time.

#include <cstddef>
#include <cstdint>

// One entry of a taken list: the first 32 bits are an officer id, the other
// four bytes belong to the list and are not read.
struct PickTakenEntry {
  int32_t officer;
  uint8_t unread[4];
};
static_assert(sizeof(PickTakenEntry) == 8);
static_assert(offsetof(PickTakenEntry, unread) == 4);

inline constexpr int32_t kPickTakenEntries = 8;
inline constexpr int32_t kPickTakenEntries9 = 9;

// Kinds 0 and 1 pick among the officers in play of the officer's influence,
// kinds 2 and 3 among the officers in play linked to it (realm_data_hook.h;
// none without the realm's data). Two or more candidates are first put in
// the list's order (list_model_hook.h): by class for kinds 0 and 3,
// by counters for kinds 1 and 2. Returns the first candidate in that order
// that none of the taken entries names, or -1: also for an officer outside
// 0..2102, one without a person or an influence 0..39, another kind, a null
// list, and when the candidates cannot be put in order (no sort installed).
// `taken` holds kPickTakenEntries entries.
int32_t PickUnlistedOfficer(int32_t officer, const PickTakenEntry* taken, int32_t kind);
// The same with kPickTakenEntries9 taken entries.
int32_t PickUnlistedOfficer9(int32_t officer, const PickTakenEntry* taken, int32_t kind);

#pragma once
// The subjects of an event's cast placeholders. A realm event (8 cast
// slots) or an event scene (9) names its cast by placeholder kinds: the
// player, the ruler of the player's influence, an officer of subject A's
// influence not yet in the cast, and so on. Setting the event up walks the
// slots in order and resolves each kind against the player's officer (P),
// the event's subject officers A, B and C, and the slots already filled,
// so that no officer is cast twice.
//
// Kinds (an influence post reads -1 for an officer without a person or an
// influence outside 0..39):
//   0 P; 1, 2, 3 the ruler, second and third officer of P's influence;
//   4 P's superior (its linked officer, as stored);
//   5, 6 the first uncast officer in play of P's influence, by position
//        (lowest first) and by the sum of the two counters (smallest first);
//   7 the first uncast officer among those whose superior is P's superior,
//     by the counters (the superior must have a person and an influence);
//   8 the officer of the player's last confession; 9, 10 the two partner
//     slots of the player record;
//   12, 13 the first uncast officer among those whose superior is P, by
//     position and by the counters (P must have a person and an influence);
//   16, 17, 18 A, B and C as given, unchecked;
//   19..24 for A what 1..6 are for P; 25..30 the same for B, 31..36 for C;
//   -1, 11, 14, 15 and every other value: -1.
// "Uncast" means named by none of the slots' officer ids; the lists and
// their order are the game data's officer picks (PickUnlistedOfficer).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/event_actor_slots.h"

struct PickTakenEntry;

// A cast is a message's or a scene's actor pairs.
inline constexpr int32_t kEventCastSlots = kEventMessageActors;
inline constexpr int32_t kSceneCastSlots = kEventSceneActors;

// The officer of placeholder `kind`, or -1, for a cast of 8 slots (each an
// officer id, -1 empty, and a word of the caller's that is not read).
int32_t ResolvePlaceholderOfficer8(int32_t kind, const PickTakenEntry* slots, int32_t a, int32_t b, int32_t c);
// The same for a cast of 9 slots.
int32_t ResolvePlaceholderOfficer9(int32_t kind, const PickTakenEntry* slots, int32_t a, int32_t b, int32_t c);

// RealmServices::resolveActorCode over the two: kind 0 (a message, 8 pairs
// of words) or 1 (a scene, 9 pairs); -1 for another kind. The pairs are the
// slots, officer id first.
int32_t ResolveEventActorCode(int32_t kind, int32_t code, const int32_t* pairs, int32_t a, int32_t b, int32_t c);

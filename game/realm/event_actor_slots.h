#pragma once
// The actors of a strategy event's message or scene resolved from the
// actor codes of its record: a message names up to eight participants and
// a scene up to nine actors by code (the player, a partner, an officer the
// event names, ...), and the resolution turns each code into an officer
// paired with its side value.
//
// Sections: the side value, the resolution, the service's production.
//
// The pairs are words (officer, value), -1 in both for an empty pair:
// 16 words for a message, 18 for a scene. The codes and what each names
// come through RealmServices (eventActorCodes, resolveActorCode).
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr int32_t kEventMessageRecords = 400;
inline constexpr int32_t kEventSceneRecords = 40;
inline constexpr int32_t kEventMessageActors = 8;
inline constexpr int32_t kEventSceneActors = 9;
// The kinds RealmServices::eventActorCodes and resolveActorCode take.
inline constexpr int32_t kEventActorsOfMessage = 0;
inline constexpr int32_t kEventActorsOfScene = 1;
// The first and last officer a scene may take as an extra actor.
inline constexpr int32_t kSceneExtraFirst = 100;
inline constexpr int32_t kSceneExtraLast = 837;

// ------------------------------------------------------------ the side value
// The style index of the officer's influence when the officer has a
// person and an influence 0..39, else its own style byte; -1 for an
// officer outside 0..2102.
int32_t GetOfficerSideValue(int32_t officer);

// ------------------------------------------------------------ the resolution
// Message 0..399 (another number reads no codes): the eight pairs emptied;
// a first pass in slot order over the codes 0, 8..10 and 16..18, a second
// over the pairs still without an officer 0..2102 and any other code. A
// resolved officer 0..2102 is stored with its side value only while it is
// in play (otherwise the pair stays empty); any other result is stored
// with value -1. Code -1 is no participant and is not resolved.
void ResolveEventActorSlots(int32_t message, int32_t* pairs, int32_t a, int32_t b, int32_t c);
// Scene 0..39: the nine pairs resolved in the same two passes, but every
// result is stored (an officer 0..2102 with its side value, in play or
// not). The scene's side value V is the value of the first pair holding an
// officer 0..2102 (-1 for none); every coded pair still without an officer
// then takes the next extra actor: first the officers 100..837 whose style
// byte is V, shuffled on the shared generator, then the officers from 100
// + (their count) on in index order, skipping officers already in a pair
// and officers without a person; the extra gets value V. The passes do not
// look for repeats, so one officer may hold two pairs.
void ResolveSceneActorSlots(int32_t scene, int32_t* pairs, int32_t a, int32_t b, int32_t c);

// ---------------------------------------------------- the service's production
// RealmServices::resolveEventActors: kind 0 resolves a message, kind 1 a
// scene; another kind, or null pairs, changes nothing.
void ResolveEventActors(int32_t kind, int32_t number, int32_t* pairs, int32_t a, int32_t b, int32_t c);

/*
 * Turns a placeholder kind into an officer index, reading the player record, the influence posts
 * and the officer picks. The entry points for the two cast sizes pack the size into a Cast so that
 * a single Resolve serves them; it matters again only when a pick has to search the slots. The
 * code fills no slot itself, so the caller must store each result before resolving the next kind,
 * or an officer could be cast twice.
 */
#include "game/realm/events/event_placeholder_subjects.h"

#include <cstring>

#include "game/data/state/officer_picks.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

// The picks receive a bare pointer and no length, so a cast of another size would be searched too
// far or not to its end.
static_assert(kEventCastSlots == kPickTakenEntries && kSceneCastSlots == kPickTakenEntries9,
              "a cast is searched like a taken list of the officer picks");

// The officer picks' kinds: influence by position, influence by counters,
// followers by counters, followers by position.
constexpr int32_t kPickInfluenceByPosition = 0;
constexpr int32_t kPickInfluenceByCounters = 1;
constexpr int32_t kPickFollowersByCounters = 2;
constexpr int32_t kPickFollowersByPosition = 3;

// The six kinds that read one officer X, numbered from X's first kind.
constexpr int32_t kSubjectKinds = 6;
constexpr int32_t kFirstPlayerKind = 1;
constexpr int32_t kFirstSubjectKinds[3] = {19, 25, 31};

struct Cast {
  const PickTakenEntry* slots;
  int32_t count;
};

// The slot count alone chooses the search, so a Cast must carry the count its array really has.
int32_t Uncast(int32_t officer, const Cast& cast, int32_t pick) {
  return cast.count == kSceneCastSlots ? PickUnlistedOfficer9(officer, cast.slots, pick)
                                       : PickUnlistedOfficer(officer, cast.slots, pick);
}

// Kind `step` 0..5 of officer X: the ruler, second and third officer of
// its influence, its superior, and its influence's first uncast officer by
// position and by the counters.
int32_t SubjectKind(int32_t officer, int32_t step, const Cast& cast) {
  const int32_t influence = GetOfficerInfluence(officer);
  switch (step) {
    case 0: return GetInfluenceRuler(influence);
    case 1: return GetInfluenceOfficer2(influence);
    case 2: return GetInfluenceOfficer4(influence);
    case 3: return GetOfficerLinkedOfficer(officer);
    case 4: return Uncast(officer, cast, kPickInfluenceByPosition);
    case 5: return Uncast(officer, cast, kPickInfluenceByCounters);
    default: return -1;
  }
}

int32_t Resolve(int32_t kind, const Cast& cast, int32_t a, int32_t b, int32_t c) {
  const int32_t player = GetPlayerOfficerIndex();
  if (kind >= kFirstPlayerKind && kind < kFirstPlayerKind + kSubjectKinds) {
    return SubjectKind(player, kind - kFirstPlayerKind, cast);
  }
  const int32_t subjects[3] = {a, b, c};
  for (int32_t s = 0; s < 3; ++s) {
    // Kind 27 gives step 8 for A, which is out of range, then step 2 for B: the third officer of
    // B's influence. Kinds 16 to 18 give negative steps for all three subjects and fall through to
    // the switch.
    const int32_t step = kind - kFirstSubjectKinds[s];
    if (step >= 0 && step < kSubjectKinds) return SubjectKind(subjects[s], step, cast);
  }
  switch (kind) {
    case 0: return player;
    // The pick starts from the superior, so it searches the superior's followers rather than the
    // player's own.
    case 7: return Uncast(GetOfficerLinkedOfficer(player), cast, kPickFollowersByCounters);
    case 8: return GetSecondOfficer(GetRealmPlayerRecord());
    case 9: return GetPartnerSlot(0);
    case 10: return GetPartnerSlot(1);
    case 12: return Uncast(player, cast, kPickFollowersByPosition);
    case 13: return Uncast(player, cast, kPickFollowersByCounters);
    case 16: return a;
    case 17: return b;
    case 18: return c;
    default: return -1;
  }
}

}  // namespace

int32_t ResolvePlaceholderOfficer8(int32_t kind, const PickTakenEntry* slots, int32_t a, int32_t b, int32_t c) {
  return Resolve(kind, Cast{slots, kEventCastSlots}, a, b, c);
}

int32_t ResolvePlaceholderOfficer9(int32_t kind, const PickTakenEntry* slots, int32_t a, int32_t b, int32_t c) {
  return Resolve(kind, Cast{slots, kSceneCastSlots}, a, b, c);
}

int32_t ResolveEventActorCode(int32_t kind, int32_t code, const int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  if (kind != kEventActorsOfMessage && kind != kEventActorsOfScene) return -1;
  const bool scene = kind == kEventActorsOfScene;
  const int32_t count = scene ? kSceneCastSlots : kEventCastSlots;
  // The pairs are words; the picks read them as their taken entries.
  PickTakenEntry slots[kSceneCastSlots];
  const PickTakenEntry* cast = nullptr;
  if (pairs != nullptr) {
    // For a message 8 entries are copied and the ninth stays unset, which the 8-slot search does
    // not reach. Null pairs leave the cast pointer null.
    std::memcpy(slots, pairs, sizeof(PickTakenEntry) * static_cast<size_t>(count));
    cast = slots;
  }
  return scene ? ResolvePlaceholderOfficer9(code, cast, a, b, c)
               : ResolvePlaceholderOfficer8(code, cast, a, b, c);
}

#include "game/realm/event_actor_slots.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kNoCode = -1;
constexpr int32_t kSceneExtraCount = kSceneExtraLast - kSceneExtraFirst + 1;

// The codes that name fixed people; they are resolved before the codes
// that may depend on the pairs already filled.
bool IsFirstPassCode(int32_t code) {
  return code == 0 || (code >= 8 && code <= 10) || (code >= 16 && code <= 18);
}

struct ActorCodes {
  int32_t kind;
  int32_t count;
  int8_t codes[kEventSceneActors];
};

// A record outside its table, or a table not loaded, reads as no codes.
ActorCodes ReadCodes(int32_t kind, int32_t number) {
  ActorCodes out{kind, kind == kEventActorsOfScene ? kEventSceneActors : kEventMessageActors, {}};
  for (int8_t& code : out.codes) code = kNoCode;
  const int32_t records = kind == kEventActorsOfScene ? kEventSceneRecords : kEventMessageRecords;
  if (number < 0 || number >= records) return out;
  const int8_t* codes = GetRealmServices().eventActorCodes(kind, number);
  if (codes == nullptr) return out;
  for (int32_t i = 0; i < out.count; ++i) out.codes[i] = codes[i];
  return out;
}

// One pass over the pairs: the first takes the fixed codes only, the
// second every pair still without an officer. A message keeps an officer
// out of play out of its pair; a scene stores whatever the code names.
void ResolvePass(const ActorCodes& record, int32_t* pairs, int32_t a, int32_t b, int32_t c, bool firstPass) {
  const bool scene = record.kind == kEventActorsOfScene;
  for (int32_t i = 0; i < record.count; ++i) {
    const int32_t code = record.codes[i];
    if (code == kNoCode) continue;
    if (firstPass ? !IsFirstPassCode(code) : IsOfficer(pairs[2 * i])) continue;
    const int32_t officer = GetRealmServices().resolveActorCode(record.kind, code, pairs, a, b, c);
    if (IsOfficer(officer) && !scene && !IsOfficerInPlay(officer)) continue;
    pairs[2 * i] = officer;
    pairs[2 * i + 1] = IsOfficer(officer) ? GetOfficerSideValue(officer) : -1;
  }
}

// The pairs emptied, then both passes over the record's codes.
ActorCodes ResolveCodes(int32_t kind, int32_t number, int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  const ActorCodes record = ReadCodes(kind, number);
  for (int32_t i = 0; i < 2 * record.count; ++i) pairs[i] = -1;
  ResolvePass(record, pairs, a, b, c, true);
  ResolvePass(record, pairs, a, b, c, false);
  return record;
}

bool IsInPairs(const int32_t* pairs, int32_t count, int32_t officer) {
  for (int32_t i = 0; i < count; ++i) {
    if (pairs[2 * i] == officer) return true;
  }
  return false;
}

int32_t StyleByte(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->master.byteF : -1;
}

// The matching officers shuffled, then the run of officers that fills the
// list to its 738 entries.
int32_t BuildExtras(int32_t side, int32_t* list) {
  int32_t matching = 0;
  for (int32_t officer = kSceneExtraFirst; officer <= kSceneExtraLast; ++officer) {
    if (StyleByte(officer) == side) list[matching++] = officer;
  }
  ShuffleIds(matching, list);
  for (int32_t n = matching; n < kSceneExtraCount; ++n) list[n] = kSceneExtraFirst + n;
  return kSceneExtraCount;
}

void FillSceneExtras(const ActorCodes& record, int32_t* pairs) {
  int32_t side = -1;
  for (int32_t i = 0; i < record.count; ++i) {
    if (IsOfficer(pairs[2 * i])) {
      side = pairs[2 * i + 1];
      break;
    }
  }
  int32_t list[kSceneExtraCount];
  const int32_t count = BuildExtras(side, list);
  int32_t next = 0;
  for (int32_t i = 0; i < record.count; ++i) {
    if (IsOfficer(pairs[2 * i]) || record.codes[i] == kNoCode) continue;
    while (next < count && (IsInPairs(pairs, record.count, list[next]) || GetRealmPersonOfficer(list[next]) == nullptr)) {
      ++next;
    }
    if (next == count) return;
    pairs[2 * i] = list[next++];
    pairs[2 * i + 1] = side;
  }
}

}  // namespace

// ------------------------------------------------------------ the side value

int32_t GetOfficerSideValue(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return -1;
  if (GetRealmPersonOfficer(officer) != nullptr) {
    if (const InfluenceRecord* influence = GetRealmInfluence(record->live.influence)) return influence->colour;
  }
  return record->master.byteF;
}

// ------------------------------------------------------------ the resolution

void ResolveEventActorSlots(int32_t message, int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  if (pairs != nullptr) ResolveCodes(kEventActorsOfMessage, message, pairs, a, b, c);
}

void ResolveSceneActorSlots(int32_t scene, int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  if (pairs != nullptr) FillSceneExtras(ResolveCodes(kEventActorsOfScene, scene, pairs, a, b, c), pairs);
}

// ---------------------------------------------------- the service's production

void ResolveEventActors(int32_t kind, int32_t number, int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  if (kind == kEventActorsOfMessage) {
    ResolveEventActorSlots(number, pairs, a, b, c);
  } else if (kind == kEventActorsOfScene) {
    ResolveSceneActorSlots(number, pairs, a, b, c);
  }
}

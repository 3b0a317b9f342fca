/*
 * Builds the cast of a realm event scene and drives it through playback. Cast sources are read
 * from the record's pack, resolved to character rows and costumes and written into the record's
 * cast array; playback then gives the members actors, and moves set their motions, walks and
 * looks. A scene change runs through gDemoRequest: the snapshot of the cast being left has to be
 * taken first, because the build, the resource requests and the releases all compare against
 * previousCast. During play, UpdateCastEntries refreshes positions and distances, and
 * UpdateGroupReach reads those distances, so it belongs after it.
 */
#include "game/event/realm/realm_event_cast.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/character_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_heights.h"

namespace {

constexpr float kPi = 3.14159265f;
// Differences and direction parts smaller than this count as zero when a heading is worked out.
constexpr float kNearZero = 1.1920929e-5f;
// Upper bound of the motion a move may set; the scene's own motion list is checked against
// kLastMotionId instead.
constexpr int32_t kLastMotion = 203;
constexpr int32_t kLastMotionId = 3599;
// Move targets below this are cast ids, and those from here on name a group: 103 addresses the
// members of group 3.
constexpr int32_t kGroupTargetBase = 100;
// This and kStopLooking are tested before cast ids in a move's look field, so a member with either
// number as its id cannot be looked at.
constexpr int32_t kLookAhead = 100;
constexpr int32_t kStopLooking = 101;
// Stick strengths of a walk and a run (60 and 120 squared).
constexpr uint32_t kWalkSpeed = 3600;
constexpr uint32_t kRunSpeed = 14400;
constexpr float kChangedCastWait = 120.0f;
constexpr float kFadeSeconds = 0.25f;
constexpr float kProbeLift = 100.0f;
constexpr float kProbeTop = 30000.0f;
constexpr float kCameraLift = 200.0f;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool IsCastRow(int32_t row) { return InRange(row, 0, kLastEventCastRow); }
bool IsDemoActor(int32_t index) { return InRange(index, kDemoActorIndexFirst, kDemoActorIndexLast); }

// Returns the pair {character row, costume} of substitute n, or null without a request or with n
// out of range. An unset index of -1 therefore gives null, so callers need no check of their own.
const int32_t* SubstitutePair(int32_t n) {
  DemoRequest* request = gDemoRequest;
  if (request == nullptr || !InRange(n, 0, kRealmEventSubstitutes - 1)) return nullptr;
  return request->substitutes[n];
}

// The row a source names, for the compare: 2050 names substitute pair n.
int32_t SourceRow(const EventCastSource& source) {
  if (source.officerRow != kSubstituteRow) return source.officerRow;
  const int32_t* pair = SubstitutePair(source.substitute);
  return pair != nullptr ? pair[0] : -1;
}

// Unused source rows resolve to -1, so the row asked for must be 0 or more; BuildEventCast checks
// that with IsCastRow before calling.
bool SourcesName(const EventCastSource* rows, int32_t count, int32_t row) {
  for (int32_t i = 0; i < count; ++i) {
    if (SourceRow(rows[i]) == row) return true;
  }
  return false;
}

// Characters that change their looks with the costume have every costume
// loaded when they join.
void RequestAllCostumes(int32_t row) {
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), row);
  // A character passes with a typeCode above 7 or with flag bit 8 set; either one is enough. The
  // others get no request here and depend on the costume that RequestChangedCast asks for.
  if (character == nullptr || !(character->typeCode > 7 || (character->flags & (1u << 8)) != 0)) return;
  CharaRscLoader* loader = GetCharaRscLoader();
  for (int32_t costume = 0; costume < kCostumeCount; ++costume) RequestCharaRsc(0, row, loader, costume, false, -1);
}

// The result points into the record's own tables, not to a copy, so it is good just as long as
// those tables stay in place. A scene without an entry, or with a cast set out of range, gives
// null.
const EventCastSetHeader* SceneHeader(int32_t scene, RealmEventRecord* record) {
  const RealmEventSceneEntry* entry = GetRealmEventScene(gDemoRequest, scene);
  if (entry == nullptr || !InRange(entry->castSet, 0, kEventCastSetCount - 1)) return nullptr;
  return &record->tables.castSets[entry->castSet];
}

struct SourceLists {
  EventCastSource a[kEventSourceRowsA];
  EventCastSource b[kEventSourceRowsB];
};

void ReadSourceLists(const RealmEventRecord& record, const EventCastSetHeader& header, SourceLists* lists) {
  // The narrowing makes a stored 0xFFFF read as -1, which ReadEventCastSources takes as no list
  // and answers with rows of all-ones bytes.
  ReadEventCastSources(record, static_cast<int16_t>(header.words[EventCastSetHeader::kSourceA]), lists->a,
                       kEventSourceRowsA);
  ReadEventCastSources(record, static_cast<int16_t>(header.words[EventCastSetHeader::kSourceB]), lists->b,
                       kEventSourceRowsB);
}

// Takes, fills and keeps the members named by the sources; the number kept.
// The record never holds more members than the entries it has.
int32_t FillCast(RealmEventRecord* record, const SourceLists& lists, bool bind) {
  // Doubles as the write position: a source that fails to resolve does not advance it, so the next
  // source reuses the same entry and the kept members stay packed from index 0.
  int32_t kept = 0;
  EventCastEntry* last = nullptr;
  bool lastKept = true;
  const EventCastSource* all[2] = {lists.a, lists.b};
  const int32_t counts[2] = {kEventSourceRowsA, kEventSourceRowsB};
  for (int32_t list = 0; list < 2; ++list) {
    for (int32_t i = 0; i < counts[list]; ++i) {
      const EventCastSource& source = all[list][i];
      // Unused rows were preset to all-ones bytes and drop out here, before they can use up an
      // entry or cause a load.
      if (!IsCastRow(source.resolvedRow)) continue;
      if (record->cast == nullptr || kept >= record->castCapacity) return kept;
      RequestAllCostumes(source.resolvedRow);
      EventCastEntry* entry = &record->cast[kept];
      // Actor and flag are read before InitEventCastEntry wipes them. They belong to the slot, not
      // the character: whoever is filled into slot 2 takes over slot 2's actor when bind is set.
      const int32_t actor = entry->head.actorIndex;
      const uint8_t bound = entry->head.indexAssigned;
      InitEventCastEntry(entry);
      // A member that keeps its place keeps its demo actor.
      if (bind && bound != 0 && IsDemoActor(actor)) {
        entry->head.actorIndex = actor;
        entry->head.indexAssigned = 1;
      }
      entry->head.allocator = record->allocator;
      FillCastEntry(source, entry);
      last = entry;
      // The row is tested again because FillCastEntry works it out from officerRow and may end at
      // -1, for instance when a substitute pair is out of range.
      lastKept = IsCastRow(entry->head.characterRow);
      if (!lastKept) continue;
      entry->head.present = 1;
      // A source without an order takes its place in the cast: the third member kept gets order 2.
      entry->head.order = source.order != -1 ? source.order : kept;
      InitCastUnitBinding(entry);
      ++kept;
    }
  }
  // An entry filled but not kept is left clean for the next build.
  if (last != nullptr && !lastKept) InitEventCastEntry(last);
  return kept;
}

}  // namespace

// ------------------------------------------------------- building the cast

void InitEventCastEntry(EventCastEntry* entry) {
  if (entry == nullptr) return;
  *entry = EventCastEntry{};
  entry->head.listKind = 1;
  entry->head.order = -1;
  // All-ones bytes read as -1 in signed integer fields, the value the rest of the code takes as
  // unset; the zeros from the line above would name real ids, groups and motions.
  std::memset(&entry->source, 0xFF, sizeof(entry->source));
}

// Works from the resolved characterRow, so it has to come after FillCastEntry. The two player rows
// bind to unit 0 and all other rows get -1.
void InitCastUnitBinding(EventCastEntry* entry) {
  if (entry == nullptr) return;
  const int32_t row = entry->head.characterRow;
  entry->head.unitBinding = (row == kPlayerCharacterRowA || row == kPlayerCharacterRowB) ? 0 : -1;
}

// Resolves a source in three ways: player row A becomes the officer of the player record with that
// character's costume, the substitute row takes both values from its pair, and other rows are used
// as they are. With kSubstituteRow, substitute 0 and a pair of {40, 0}, the member becomes row 40
// in costume 0. Expects an entry already reset by InitEventCastEntry.
void FillCastEntry(const EventCastSource& source, EventCastEntry* entry) {
  entry->source = source;
  int32_t row = source.officerRow;
  int32_t costume = -1;
  if (row == kPlayerCharacterRowA) {
    const RealmPlayerRecord* player = GetRealmPlayerRecord();
    row = player != nullptr ? player->playerOfficer : -1;
    const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), row);
    costume = character != nullptr ? character->costume : -1;
  } else if (row == kSubstituteRow) {
    const int32_t* pair = SubstitutePair(source.substitute);
    if (pair == nullptr) {
      // The -1 row tells FillCast not to keep this entry. The fields below stay unset, which does
      // no harm because the entry is reused or reset.
      entry->head.characterRow = -1;
      return;
    }
    row = pair[0];
    costume = pair[1];
  }
  // The source's costume field is an index into the substitute pairs, not a costume number. The
  // costume of that pair replaces the one chosen above, unless it is negative.
  if (const int32_t* pair = SubstitutePair(source.costume)) {
    if (pair[1] >= 0) costume = pair[1];
  }
  // Too large a costume falls back to 0, while -1 passes through and means that no costume was
  // named.
  if (costume >= kCostumeCount) costume = 0;
  entry->head.characterRow = row;
  entry->head.costume = costume;
  entry->head.secondId = source.order;
  entry->motion = source.motion;
  entry->talkState = 0;
  const float facing = static_cast<float>(source.facing) * hxgl::kDegToRad;
  // The height stays 0 until BeginEventPlayback puts the member on the ground.
  entry->head.position = {static_cast<float>(source.x), 0.0f, static_cast<float>(source.z), 1.0f};
  entry->head.rotation = {0.0f, facing, 0.0f, 0.0f};
  entry->stepFacing = facing;
  entry->reach = 150.0f;
  entry->walk = EventWalkTarget{};
  entry->turnCounter = -1;
}

void ReadEventCastSources(const RealmEventRecord& record, int32_t index, EventCastSource* rows, int32_t count) {
  // Presetting the rows first means that each early return below leaves a list of unused rows
  // rather than stale memory.
  std::memset(rows, 0xFF, sizeof(EventCastSource) * static_cast<size_t>(count));
  if (index < 0) return;
  uint32_t offset = 0;
  uint32_t size = 0;
  const auto* file = static_cast<const uint8_t*>(record.pack.GetBuffer());
  if (file == nullptr || !record.pack.GetSubFileRange(static_cast<uint32_t>(index), &offset, &size)) return;
  ReadCastSourceRows(file + offset, size, rows, count);
}

// Builds the cast on a scene change. A scene without a valid cast set clears the header and
// returns, leaving the old cast and its count as they were.
void BuildEventCast(int32_t scene, RealmEventRecord* record) {
  if (record == nullptr) return;
  record->header = SceneHeader(scene, record);
  if (record->header == nullptr) return;
  SourceLists lists;
  ReadSourceLists(*record, *record->header, &lists);

  bool changed = false;
  // Characters of the scene that was left whom no source names go.
  DemoRequest* request = gDemoRequest;
  if (request != nullptr && request->previousCast != nullptr) {
    const RealmEventRecord& before = *request->previousCast;
    for (int32_t i = 0; before.cast != nullptr && i < before.castCount; ++i) {
      const DemoActorHead& head = before.cast[i].head;
      const int32_t row = head.characterRow;
      // Members without a demo actor or a valid row are passed over, and so are the player rows
      // below, whose resources stay loaded across scenes.
      if (!IsDemoActor(head.actorIndex) || !IsCastRow(row)) continue;
      if (row == kPlayerCharacterRowA || row == kPlayerCharacterRowB) continue;
      // This compares rows alone, so a character who stays in another costume is kept here;
      // ReleaseLeftCast compares the costume as well.
      if (SourcesName(lists.a, kEventSourceRowsA, row) || SourcesName(lists.b, kEventSourceRowsB, row)) continue;
      ReleaseCharaRscHoldersOf(GetCharaRscLoader(), row);
      changed = true;
    }
  }
  // Binding is on, so slots keep their demo actors. This runs after the loop above, which reads
  // the previous cast.
  record->castCount = FillCast(record, lists, true);
  if (changed) record->castChanged = 1;
}

// Builds a cast with no scene before it: nothing is released, no actor is carried over, and the
// props are read too. Unlike BuildEventCast it leaves the header alone when the scene has none.
void BuildFirstEventCast(int32_t scene, RealmEventRecord* record) {
  if (record == nullptr || gDemoRequest == nullptr) return;
  const EventCastSetHeader* header = SceneHeader(scene, record);
  if (header == nullptr) return;
  record->header = header;
  SourceLists lists;
  ReadSourceLists(*record, *header, &lists);
  record->castCount = FillCast(record, lists, false);
  const int32_t props = header->words[EventCastSetHeader::kPropCount];
  // Only as many props as the record has room for are read.
  if (record->props != nullptr && props > 0) {
    // propCount goes in as the room available and comes out as the result of the read. With room
    // for 8 and a header asking for 12, 8 are requested.
    record->propCount = ReadEventProps(record->pack, record->props, props < record->propCount ? props : record->propCount);
  }
}

// --------------------------------------------------------- the cast compare

bool CastHoldsCharacter(const EventCastEntry* cast, int32_t count, int32_t row, int32_t costume) {
  for (int32_t i = 0; cast != nullptr && i < count; ++i) {
    const DemoActorHead& head = cast[i].head;
    if (head.characterRow == row && head.costume == costume) return true;
  }
  return false;
}

// Copies the cast into storage owned by the request, so the compare still works once the leaving
// record is rebuilt. With no record to leave, the snapshot is empty but previousCast is still set.
void SnapshotEventCast(DemoRequest* request, const RealmEventRecord* leaving) {
  if (request == nullptr) return;
  RealmEventRecord& snapshot = request->castSnapshot;
  const int32_t count = leaving != nullptr && leaving->cast != nullptr ? leaving->castCount : 0;
  // Members beyond the snapshot's room are not copied, so later compares treat them as if they had
  // not been in the scene.
  const int32_t kept = count < kRealmEventSnapshotEntries ? count : kRealmEventSnapshotEntries;
  for (int32_t i = 0; i < kept; ++i) {
    request->snapshotEntries[i] = leaving->cast[i];
    const int32_t actor = leaving->cast[i].head.actorIndex;
    // The action value is taken now, while the actor still exists; a member without a demo actor
    // gets -1.
    request->snapshotEntries[i].actionValue = static_cast<float>(IsDemoActor(actor) ? GetActorActionValue(actor) : -1);
  }
  snapshot.cast = request->snapshotEntries;
  snapshot.castCapacity = kRealmEventSnapshotEntries;
  snapshot.castCount = kept;
  snapshot.propCount = leaving != nullptr ? leaving->propCount : 0;
  request->previousCast = &snapshot;
}

// Loads the characters that are new to the current scene. A member already present in the same
// costume is skipped, so an unchanged cast causes neither a request nor a wait.
void RequestChangedCast(DemoRequest* request) {
  if (request == nullptr || request->current == nullptr) return;
  const RealmEventRecord& now = *request->current;
  const RealmEventRecord* before = request->previousCast;
  CharaRscLoader* loader = GetCharaRscLoader();
  bool requested = false;
  for (int32_t i = 0; now.cast != nullptr && i < now.castCount; ++i) {
    const DemoActorHead& head = now.cast[i].head;
    if (!IsCastRow(head.characterRow)) continue;
    if (before != nullptr && CastHoldsCharacter(before->cast, before->castCount, head.characterRow, head.costume)) {
      continue;
    }
    RequestCharaRsc(0, head.characterRow, loader, head.costume, false, -1);
    MarkCharaRscDemand(head.costume, head.characterRow, loader, false, true);
    requested = true;
  }
  // The wait and the fade cover loading between two scenes. With no previous cast the requests
  // still go out, but the step is not held back here.
  if (requested && before != nullptr) {
    request->stepWait = kChangedCastWait;
    if (gDemoFade != nullptr) gDemoFade->Start(kFadeSeconds);
  }
}

// The counterpart of RequestChangedCast: lets go of characters in the snapshot that the current
// cast does not hold. A changed costume counts as having left, since the compare takes in both
// values.
void ReleaseLeftCast(DemoRequest* request) {
  if (request == nullptr || request->current == nullptr || request->previousCast == nullptr) return;
  RealmEventRecord& now = *request->current;
  const RealmEventRecord& before = *request->previousCast;
  for (int32_t i = 0; before.cast != nullptr && i < before.castCount; ++i) {
    const DemoActorHead& head = before.cast[i].head;
    if (!IsDemoActor(head.actorIndex) || !IsCastRow(head.characterRow)) continue;
    if (CastHoldsCharacter(now.cast, now.castCount, head.characterRow, head.costume)) continue;
    now.castChanged = 1;
    ReleaseCharaRscHoldersOf(GetCharaRscLoader(), head.characterRow);
  }
}

// ------------------------------------------------------------ playback

void BindEventCastEntry(EventCastEntry* entry, IDemoEntryHost* host) { (void)BindDemoActorIndex(&entry->head, host); }

// Probes the stage from just above the point and again from far up, and takes the height closer to
// the point's own. For a point at 0 with probes giving 20 and 500, the result is 20, which keeps
// it off a surface overhead. Outside the stage area it returns false and leaves *height untouched.
bool SnapPointToStage(const hxgl::S_VECTOR4& point, float* height) {
  if (!IsInsideStageArea(&point)) return false;
  auto probe = [](float x, float y, float z) {
    const hxgl::S_VECTOR4 at{x, y, z, 1.0f};
    const float terrain = GetTerrainHeightAt(&at);
    const float collision = GetCollisionHeightAt(&at, nullptr, nullptr);
    // The higher of terrain and collision wins, so a floor built over the terrain is the one stood
    // on.
    return ClampStageHeight(terrain > collision ? terrain : collision);
  };
  const float near = probe(point.x, point.y + kProbeLift, point.z);
  const float top = probe(point.x, kProbeTop, point.z);
  if (height != nullptr) *height = std::fabs(near - point.y) <= std::fabs(top - point.y) ? near : top;
  return true;
}

float GroundHeightAt(const hxgl::S_VECTOR4& point) {
  float height = 0.0f;
  // Outside the stage the answer is 0, which callers cannot tell from real ground at height 0.
  return SnapPointToStage(point, &height) ? height : 0.0f;
}

namespace {

// Row remaps of the generic officers that play a named part by motion.
void RemapEventRow(EventCastEntry* entry) {
  // Reads the first motion id, so TakeSceneMotions has to come first, and the actor is bound
  // afterwards so that it is bound under the new row.
  const int32_t row = entry->head.characterRow;
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), row);
  if (character == nullptr || character->officer < 100) return;
  switch (entry->head.motionIds[0]) {
    case 3586: entry->head.characterRow = 2069; break;
    case 3589: entry->head.characterRow = 2073; break;
    case 3593: entry->head.characterRow = 2077; break;
    default: break;
  }
}

// Replaces the point's height with the ground below it and reduces the rotation to a plain
// heading. The facing comes by value, so it may be read from the same rotation that is overwritten
// here.
void PlaceOnFloor(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation, float facing) {
  position->y = GroundHeightAt(*position);
  position->w = 1.0f;
  *rotation = {0.0f, facing, 0.0f, 0.0f};
}

void TakeSceneMotions(RealmEventRecord* record, EventCastEntry* entry) {
  DemoRequest* request = gDemoRequest;
  // motionSet acts as a switch here: a negative one leaves the member's motion list as it is, and
  // any other takes the current scene's list whatever its number.
  if (request == nullptr || request->table == nullptr || entry->source.motionSet < 0) return;
  if (!InRange(record->slot, 0, kRealmEventSlotCount - 1)) return;
  const int32_t scene = request->currentScene;
  if (scene < 0 || scene >= request->table->valueRowCount || request->table->valueRows == nullptr) return;
  const int32_t* values = request->table->valueRows[scene].values;
  // The list is the scene's: a member whose cast was kept from the scene
  // before starts again from an empty list rather than adding past its end.
  entry->head.motionCount = 0;
  for (int32_t i = 0; i < kDemoActorMotionSlots; ++i) {
    entry->head.motionIds[i] = -1;
    entry->head.motionParams[i] = -1;
  }
  for (int32_t i = 0; i < kDemoActorMotionSlots; ++i) {
    // Invalid ids are skipped and the rest close up. With ids starting -1, 3586, the 3586 lands in
    // slot 0 together with its own parameter, which lies kDemoActorMotionSlots further on in the
    // row.
    if (!InRange(values[i], 0, kLastMotionId)) continue;
    const int32_t n = entry->head.motionCount;
    entry->head.motionIds[n] = values[i];
    entry->head.motionParams[n] = values[i + kDemoActorMotionSlots];
    ++entry->head.motionCount;
  }
}

}  // namespace

// Puts the built cast on stage. The old actors are released before the index ring is reset and
// before any member is bound, so that new indices do not meet actors still in use.
bool BeginEventPlayback(RealmEventRecord* record) {
  if (record == nullptr) return false;
  GetDemoServices().refreshArmyUnitsForEvent();
  if (gDemoRequest != nullptr && gDemoRequest->ops.releaseDemoActors != nullptr) gDemoRequest->ops.releaseDemoActors();
  // The cast takes its demo actors afresh from 300 on.
  ResetPool2IndexRing();
  IDemoEntryHost* host = GetDemoEntryHost();
  DemoActorTable* table = DemoSceneActorTable();
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    // Indices carried over by FillCast mean nothing once the ring has been reset, so they are
    // cleared and BindEventCastEntry assigns anew.
    entry.head.actorIndex = -1;
    entry.head.indexAssigned = 0;
    TakeSceneMotions(record, &entry);
    entry.head.position = {static_cast<float>(entry.source.x), 0.0f, static_cast<float>(entry.source.z), 1.0f};
    // A member placed at (-1, -1) stands where side 0's unit stands.
    if (entry.source.x < 0 && entry.source.z < 0) {
      if (const hxgl::S_VECTOR4* bound = GetBoundActorPosition(0)) entry.head.position = *bound;
    }
    RemapEventRow(&entry);
    const float facing = static_cast<float>(entry.source.facing) * hxgl::kDegToRad;
    PlaceOnFloor(&entry.head.position, &entry.head.rotation, facing);
    BindEventCastEntry(&entry, host);
    if (table != nullptr) RegisterDemoActor(entry.head.actorIndex, table, entry.head.listKind, &entry.head);
    const int32_t row = entry.head.characterRow;
    if (row == kPlayerCharacterRowA || row == kPlayerCharacterRowB) {
      // The camera is set from a point raised above the player's feet, and after PlaceOnFloor, so
      // that it starts from the final ground height.
      hxgl::S_VECTOR4 above = entry.head.position;
      above.y += kCameraLift;
      PlaceCameraBehind(0, above, facing);
    }
  }
  for (int32_t i = 0; record->props != nullptr && i < record->propCount; ++i) {
    EventPropEntry& prop = record->props[i];
    PlaceOnFloor(reinterpret_cast<hxgl::S_VECTOR4*>(prop.position), reinterpret_cast<hxgl::S_VECTOR4*>(prop.rotation),
                 prop.rotation[1]);
    if (prop.actorIndex < 0) prop.actorIndex = host != nullptr ? host->TakeDemoActorIndex() : -1;
  }
  // The first step comes after all members and props are placed and bound, because its moves look
  // members up and use their positions and actors.
  if (TestGameModeFlags(kModeRealmEventPlayer, 0) && record->header != nullptr) {
    StartEventStep(record, static_cast<int16_t>(record->header->words[kCastSetFirstStep]));
  }
  // Cleared last, since the cast now on stage is the one the flag was announcing.
  record->castChanged = 0;
  RefreshEventFocus();
  return true;
}

// Heading on the ground plane, with 0 along +z and a quarter turn along +x; dx 10 and dz 10 give
// about 0.785. The branch for a tiny dx fixes the result when there is no distance at all, which
// comes out as kPi.
float WalkHeading(const EventCastEntry& entry) {
  const float dx = entry.walk.target.x - entry.head.position.x;
  const float dz = entry.walk.target.z - entry.head.position.z;
  if (std::fabs(dx) < kNearZero) return dz > 0.0f ? 0.0f : kPi;
  return std::atan2(dx, dz);
}

// Sets stepFacing alone; the member's rotation is left to others. Here 0 points along -z and +x
// gives minus a quarter turn, which is half a turn away from WalkHeading, so the two angles cannot
// be exchanged.
void FaceTowards(const hxgl::S_VECTOR4& point, EventCastEntry* entry) {
  float vx = point.x - entry->head.position.x;
  float vy = point.y - entry->head.position.y;
  float vz = point.z - entry->head.position.z;
  const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
  // A point at the member's own position has no direction; skipping the division avoids dividing
  // by zero, and the angle then stays 0.
  if (length > 0.0f) {
    vx /= length;
    vy /= length;
    vz /= length;
  }
  float angle = 0.0f;
  if (!(std::fabs(vx) < kNearZero && std::fabs(vz) < kNearZero)) {
    const float c = -vz / std::sqrt(vx * vx + vz * vz);
    if (c == 0.0f) {
      angle = vx < 0.0f ? kPi / 2.0f : -kPi / 2.0f;
    } else {
      // Rounding can push c slightly past 1 or -1, where acos would return NaN. The sign comes
      // from vx afterwards, because acos covers only half a turn.
      angle = std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c));
      if (vx >= 0.0f) angle = -angle;
    }
  }
  entry->stepFacing = angle;
}

// ---------------------------------------------------------- moves and walks

namespace {

void StartCastWalk(const EventMoveEntry& move, EventCastEntry* entry, int32_t type) {
  EventWalkTarget& walk = entry->walk;
  // One negative coordinate is enough to keep the member where it stands, so such a move serves to
  // set a facing or end a walk.
  if (move.x <= -1 || move.z <= -1) {
    walk.target = entry->head.position;
  } else {
    walk.target = {static_cast<float>(move.x), entry->head.position.y, static_cast<float>(move.z), 1.0f};
  }
  // Without a facing of its own, the move ends with the one the member has when the walk starts.
  walk.finalFacing = move.facing >= 0 ? static_cast<float>(move.facing) * hxgl::kDegToRad : entry->stepFacing;
  walk.state = type;
  walk.snap = move.snap;
  walk.target.y = entry->head.position.y;
  const float dx = walk.target.x - entry->head.position.x;
  const float dz = walk.target.z - entry->head.position.z;
  // A limit in updates, not ticks, at half the distance: 300 units allow about 150 calls of
  // UpdateCastWalks before the walk is ended regardless.
  walk.budget = static_cast<int32_t>(std::sqrt(dx * dx + dz * dz) * 0.5f);
  walk.heading = WalkHeading(*entry);
}

void ApplyMoveTo(RealmEventRecord* record, const EventMoveEntry& move, EventCastEntry* entry) {
  if (InRange(move.motion, 0, kLastMotion)) {
    entry->motion = move.motion;
    // Protects this motion from the next UpdateCastEntries, which would otherwise put the source's
    // motion back straight away.
    entry->moved = 1;
  }
  // The type becomes the walk's state: 0 walks, 1 runs, and 2 counts as arrived on the next
  // update. Other values leave a walk in progress alone.
  if (InRange(move.moveType, 0, 2)) {
    StartCastWalk(move, entry, move.moveType);
    record->lastWalk = 0;
  }
  // A look is the head-turn effector aimed at another actor (-1: ahead);
  // stopping releases that effector.
  const int32_t actor = entry->head.actorIndex;
  if (move.look == -1) return;
  if (move.look == kLookAhead) {
    SetActorHeadTurnLimits(actor, -1.0f);
  } else if (move.look == kStopLooking) {
    CallActorModel55(actor);
  } else if (const EventCastEntry* target = FindCastEntryById(record, move.look)) {
    SetActorHeadTurnLimits(actor, static_cast<float>(target->head.actorIndex));
  }
}

// Ends a walk in one of two ways. With snap set, the member is put exactly on its target and the
// walk is reset; otherwise state 3 keeps the target, so later updates still hold the member to it
// and SnapCastToTarget can still place it.
void FinishWalk(EventCastEntry* entry) {
  EventWalkTarget& walk = entry->walk;
  const int32_t actor = entry->head.actorIndex;
  if (walk.snap != 0 && walk.snap != -1) {
    entry->head.position = walk.target;
    if (walk.finalFacing > -1.0f) entry->stepFacing = walk.finalFacing;
    if (IsDemoActor(actor)) {
      if (IDemoEntryHost* host = GetDemoEntryHost()) host->PlaceActor(actor, entry->head.position, entry->stepFacing);
    }
    walk = EventWalkTarget{};
  } else {
    walk.state = 3;
  }
  // Releases the stick in both cases; without this the last heading and strength would stay as the
  // actor's input.
  if (IsDemoActor(actor)) SetActorInputValue(actor, kEventWalkHeadingAtRest, 0);
}

}  // namespace

// A delay of -1 applies the move at once; otherwise it takes the first free slot. With every slot
// taken, the move is not queued.
void QueueEventMove(RealmEventRecord* record, int32_t move) {
  if (record == nullptr || !InRange(move, 0, kEventMoveCount - 1)) return;
  const int16_t delay = record->tables.moves[move].delay;
  if (delay == -1) {
    ApplyEventMove(record, move);
    return;
  }
  for (EventQueuedMove& slot : record->moveQueue) {
    if (slot.move != -1) continue;
    slot.move = move;
    slot.delay = static_cast<float>(delay);
    return;
  }
}

void ApplyEventMove(RealmEventRecord* record, int32_t move) {
  if (record == nullptr || !InRange(move, 0, kEventMoveCount - 1)) return;
  const EventMoveEntry& entry = record->tables.moves[move];
  // A cast id reaches the first member carrying it, while a group target below reaches every
  // member of the group.
  if (entry.target < kGroupTargetBase) {
    if (EventCastEntry* member = FindCastEntryById(record, entry.target)) ApplyMoveTo(record, entry, member);
    return;
  }
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    if (record->cast[i].source.group + kGroupTargetBase == entry.target) ApplyMoveTo(record, entry, &record->cast[i]);
  }
}

// Applies all pending moves now, in slot order rather than by the time they had left. Returns
// whether there were any.
bool FlushEventMoves(RealmEventRecord* record) {
  if (record == nullptr) return false;
  bool applied = false;
  for (EventQueuedMove& slot : record->moveQueue) {
    if (slot.move == -1) continue;
    // The index is copied out because the reset on the next line wipes it from the slot.
    const int32_t move = slot.move;
    slot = EventQueuedMove{};
    ApplyEventMove(record, move);
    applied = true;
  }
  return applied;
}

void UpdateMoveQueue(RealmEventRecord* record, float ticks) {
  if (record == nullptr) return;
  for (EventQueuedMove& slot : record->moveQueue) {
    if (slot.move == -1) continue;
    // A delay of 0 or less lies outside the data; it applies at once
    // rather than holding its slot for ever.
    if (slot.delay > 0.0f) {
      // With a delay of 10 and 4 ticks per call, 6 and then 2 remain, and the move is applied on
      // the third call.
      slot.delay -= ticks;
      if (slot.delay > 0.0f) continue;
    }
    const int32_t move = slot.move;
    slot = EventQueuedMove{};
    ApplyEventMove(record, move);
  }
}

void UpdateCastWalks(RealmEventRecord* record) {
  if (record == nullptr || record->cast == nullptr) return;
  IDemoEntryHost* host = GetDemoEntryHost();
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    EventWalkTarget& walk = entry.walk;
    if (!InRange(walk.state, 0, 3)) continue;
    BindEventCastEntry(&entry, host);
    // The target follows the member's height, so slopes do not count as distance and a snap does
    // not lift or sink the member.
    walk.target.y = entry.head.position.y;
    const float dx = walk.target.x - entry.head.position.x;
    const float dz = walk.target.z - entry.head.position.z;
    const bool arrived = std::sqrt(dx * dx + dz * dz) < kEventArrivalDistance || walk.state == 2;
    if (!arrived) {
      walk.heading = WalkHeading(entry);
      // The stick is pushed again on each update with a fresh heading, so a member knocked off its
      // line turns back towards the target.
      SetActorInputValue(entry.head.actorIndex, walk.heading, walk.state == 0 ? kWalkSpeed : kRunSpeed);
    }
    bool done = true;
    // While budget remains, arrival decides. Once it is below 0 the walk ends wherever the member
    // is, so one blocked by an obstacle cannot hold up the scene. A budget of 2 lasts three
    // updates and ends on the fourth.
    if (walk.budget >= 0) {
      --walk.budget;
      done = arrived;
    }
    if (done) FinishWalk(&entry);
  }
}

void SnapCastToTarget(RealmEventRecord* record) {
  if (record == nullptr || record->cast == nullptr) return;
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    if (!InRange(entry.walk.state, 0, 3)) continue;
    // Overrides the move's own snap setting so that FinishWalk takes its placing branch. Members
    // resting in state 3 are included.
    entry.walk.snap = 1;
    FinishWalk(&entry);
  }
}

// ---------------------------------------------------------- per-frame upkeep

void UpdateCastEntries(RealmEventRecord* record) {
  // Brings the cast's records in line with the live actors. Members without an actor keep their
  // stored position, and their distance is still worked out from it.
  if (record == nullptr) return;
  IDemoEntryHost* host = GetDemoEntryHost();
  const DemoActorTable* table = DemoSceneActorTable();
  hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // Distances are measured from the player's entry, or from the world origin when there is none.
  // Being a reference, it shows any change made to that position during the loop.
  const hxgl::S_VECTOR4& from = table != nullptr && table->player != nullptr ? table->player->position : origin;
  auto reach = [&from](const hxgl::S_VECTOR4& p) {
    const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    entry.head.present = 1;
    BindEventCastEntry(&entry, host);
    const int32_t actor = entry.head.actorIndex;
    if (IsDemoActor(actor) && ActorAt(actor) != nullptr) {
      entry.head.position = *GetActorPosition(actor);
      entry.head.position.y = GroundHeightAt(entry.head.position);
      entry.head.rotation = {0.0f, GetActorDirection(actor), 0.0f, 0.0f};
    }
    entry.reach = reach(entry.head.position);
    // A motion set by a move survives one pass: that pass just clears the flag, and the next one
    // returns to the source's motion.
    if (entry.moved == 0) entry.motion = entry.source.motion;
    entry.moved = 0;
  }
}

void UpdateGroupReach(RealmEventRecord* record) {
  if (record == nullptr) return;
  for (int32_t group = 0; group < kEventGroupCount; ++group) {
    // A group without members keeps FLT_MAX, so a test for being within some distance fails for
    // it. Members at 400 and 250 give the group 250.
    float nearest = FLT_MAX;
    for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
      const EventCastEntry& entry = record->cast[i];
      if (entry.source.group == group && entry.reach < nearest) nearest = entry.reach;
    }
    record->groupReach[group] = nearest;
  }
}

void UpdateCastVisibility(RealmEventRecord* record) {
  if (record == nullptr || record->cast == nullptr) return;
  IDemoEntryHost* host = GetDemoEntryHost();
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    BindEventCastEntry(&entry, host);
    CActDataBase* actor = IsDemoActor(entry.head.actorIndex) ? ActorAt(entry.head.actorIndex) : nullptr;
    CActModuleStatusBase* status = actor != nullptr ? actor->GetStatus() : nullptr;
    const hxgl::S_VECTOR4* position = status != nullptr ? GetActorPosition(entry.head.actorIndex) : nullptr;
    // Without an actor, a status or a position there is nothing to test, and the member keeps its
    // earlier unseen value.
    if (position == nullptr) continue;
    // The test uses a sphere around the middle of the body: a height of 180 gives a centre 90
    // above the feet and a radius of 90.
    const float half = status->GetBodyHeight() * 0.5f;
    hxgl::S_VECTOR4 centre = *position;
    centre.y += half;
    if (!IsActorCulledForView(0, &centre, half)) {
      entry.unseen = 0;
      continue;
    }
    entry.unseen = 1;
    // The member is turned back to its source facing while it is out of view 0, where the sudden
    // turn does not show.
    entry.head.rotation.y = static_cast<float>(entry.source.facing) * hxgl::kDegToRad;
  }
}

// ------------------------------------------------------------ lookups

bool HasCastId(const EventCastEntry& entry, int32_t id) {
  // Rejects negative ids, since an unset castId is -1 too and would otherwise match.
  if (id < 0) return false;
  // kChosenCastId is no member's own id: it stands for the member whose substitute index equals
  // the request's chosen slot.
  if (id != kChosenCastId) return entry.source.castId == id;
  // No chosen slot names nobody, not every member without a slot.
  const int32_t chosen = gDemoRequest != nullptr ? gDemoRequest->chosenSlot : -1;
  return chosen >= 0 && entry.source.substitute == chosen;
}

EventCastEntry* FindCastEntryById(RealmEventRecord* record, int32_t id) {
  if (record == nullptr || record->cast == nullptr || id < 0) return nullptr;
  // The first match in cast order wins, so a second member with the same id is not reached this
  // way.
  for (int32_t i = 0; i < record->castCount; ++i) {
    if (HasCastId(record->cast[i], id)) return &record->cast[i];
  }
  return nullptr;
}

// Binds each entry before comparing it, so this lookup can itself change members, which is why the
// record is not const.
EventCastEntry* FindCastByActor(RealmEventRecord* record, int32_t actor) {
  if (record == nullptr || record->cast == nullptr || !IsDemoActor(actor)) return nullptr;
  IDemoEntryHost* host = GetDemoEntryHost();
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& entry = record->cast[i];
    BindEventCastEntry(&entry, host);
    if (entry.head.actorIndex == actor) return &entry;
  }
  return nullptr;
}

int32_t GetCastCostume(RealmEventRecord* record, int32_t actor) {
  const EventCastEntry* entry = FindCastByActor(record, actor);
  return entry != nullptr ? entry->head.costume : -1;
}

// Gives the resolved row, after substitution and any remap, which can differ from the officerRow
// in the member's source.
int32_t GetCastOfficerRow(RealmEventRecord* record, int32_t actor) {
  const EventCastEntry* entry = FindCastByActor(record, actor);
  return entry != nullptr ? entry->head.characterRow : -1;
}

int32_t GetCastIdForActor(RealmEventRecord* record, int32_t actor) {
  const EventCastEntry* entry = FindCastByActor(record, actor);
  return entry != nullptr ? entry->source.castId : -1;
}

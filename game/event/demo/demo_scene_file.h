#pragma once
// The demo scene file and its light file: LINKDATA 30241 + demo id and
// 30322 + demo id (demo ids 0..26), read into one DemoSceneEntry.
//
// The scene file is a container of fifteen sub-files (u32 count, then u32
// offset from the file start and u32 size per sub-file): the scene header,
// the view placement lists, the camera motion track, the actor,
// actor-resource, two object, effect, lighting, camera, voice, BGM,
// gimmick and distance records, and the curve table. Sub-files 1..7 and
// 9..13 are item lists (u32 count, then offset from the sub-file start and
// size per item); most items are record blobs (the same container shape,
// entry 0 the parameter block, entry 1 the key list). All numbers are
// little-endian.
//
// Every count, offset and size is checked against the bytes around it; a
// file that points outside itself, a header or parameter block shorter
// than its fields, or a damaged curve table is refused whole: the read
// fails and the entry's tables are left empty.

#include <cstdint>

#include "game/event/demo/demo_event_scene.h"

struct ActorRscTables;
struct DemoEventTable;
struct DemoSceneEntry;

inline constexpr int32_t kDemoSceneFileBaseId = 30241;
inline constexpr int32_t kDemoLightFileBaseId = 30322;
// Demo ids that have scene files.
inline constexpr int32_t kLastDemoSceneFileId = 26;
inline constexpr uint32_t kDemoSceneSubFileCount = 15;
// The demo whose placement and one effect depend on the battlefield.
inline constexpr int32_t kDemoOnBattlefield = 20;
inline constexpr int16_t kDemoBattlefieldOverride = 29;

enum DEMO_SCENE_SUBFILE_ID : uint32_t {
  DEMO_SUBFILE_HEADER = 0,
  DEMO_SUBFILE_VIEW_PLACEMENTS = 1,
  DEMO_SUBFILE_CAMERA_MOTION = 2,
  DEMO_SUBFILE_ACTORS = 3,
  DEMO_SUBFILE_ACTOR_RESOURCES = 4,
  DEMO_SUBFILE_OBJECTS = 5,
  DEMO_SUBFILE_SECOND_OBJECTS = 6,
  DEMO_SUBFILE_EFFECTS = 7,
  DEMO_SUBFILE_LIGHTING = 8,
  DEMO_SUBFILE_CAMERAS = 9,
  DEMO_SUBFILE_VOICES = 10,
  DEMO_SUBFILE_BGMS = 11,
  DEMO_SUBFILE_GIMMICKS = 12,
  DEMO_SUBFILE_DISTANCES = 13,
  DEMO_SUBFILE_CURVES = 14,
};

// What the reader takes from outside the file.
struct DemoSceneReadContext {
  int32_t demoId = 0;
  int16_t battlefieldWord = -1;  // the battle request's stage word
  float renderScale = 1.0f;      // 1.0, 0.5 or 0.25
  // The cast the actor records resolve against: the scene's nine officers,
  // its event table (its row decides whether the actors are read at all;
  // null reads none) and whether a gallery replay runs.
  int32_t castOfficers[kDemoCastSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  const DemoEventTable* eventTable = nullptr;
  bool galleryReplay = false;
  // The actor resource tables whose weapon-part rows place the objects
  // attached to actors; null attaches nothing.
  const ActorRscTables* actorTables = nullptr;
};

// Fills `entry` (set up by ResetDemoSceneEntry, its tables empty) from the
// scene file image. True when the image was read; false, with the entry's
// tables empty, for a refused image. A table whose block the allocator
// cannot give stays empty and the read goes on.
bool ReadDemoSceneImage(DemoSceneEntry* entry, const uint8_t* data, uint32_t size,
                        const DemoSceneReadContext& context);

// Links every actor-resource record to the actor of its slot: the record's
// link code becomes the actor key of the last actor track with that slot.
void LinkDemoActorResources(DemoSceneEntry* entry);

// Reads scene file 30241 + demoId, resolving its actors against the event
// scene's cast and event table, and light file 30322 + demoId into
// `entry`. False for a demo id outside 0..26 (the archive is not touched),
// a missing or refused scene file. A missing or unreadable light file
// leaves the light block null.
bool LoadDemoSceneFile(DemoSceneEntry* entry, int32_t demoId);

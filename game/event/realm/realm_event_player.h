#pragma once
// The realm event player: DemoRequest, the one object that plays the realm
// mode's scripted events inside a running 3D scene, and its per-frame state
// machine (DemoRequestState).
//
// Sections: the state values, the scene operations, DemoRequest, the
// player's entry points, the cast-load wait.
//
// An event is a sequence of scenes; each scene shows one loaded event
// record (slot 0..49) with one of its cast sets. The state machine:
//   -1 idle -> 1 (an event was requested by the loader) -> 2 -> 4 (wait for
//   the first scene's cast) -> 3 (start the scene) -> 7 (playing) <-> 8
//   (waiting for a choice); a scene switch: 7 -> 5 (wait for the character
//   loader) -> 6 (wait after the switch) -> 3; 15: between scenes, an
//   invalid start; a requested scene index 0..255 leaves it for 5.
//   The ending, taken when the step reports the event over: 7 -> 11 (the
//   player characters' weapons checked, the cast handed back to its
//   units) -> 12 -> 13 (a weapon reload, under the held message owner)
//   -> 14 (the event ended) -> 15.
// Every timer counts 60 Hz ticks and is decreased by the frame's tick count.
//
// Threads: the thread that steps the scene frame; no lock of its own.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_record.h"

struct CharaRscLoader;

// ------------------------------------------------------------ state values
enum : int32_t {
  kRealmEventIdle = -1,
  kRealmEventRequested = 1,
  kRealmEventRequestCast = 2,
  kRealmEventStartScene = 3,
  kRealmEventWaitFirstCast = 4,
  kRealmEventWaitLoader = 5,
  kRealmEventWaitAfterSwitch = 6,
  kRealmEventPlaying = 7,
  kRealmEventChoosing = 8,
  kRealmEventEndHandOver = 11,
  kRealmEventEndReload = 12,
  kRealmEventEndReloadQueued = 13,
  kRealmEventEnd = 14,
  kRealmEventBetweenScenes = 15,
};

inline constexpr int32_t kRealmEventSubstitutes = 8;
inline constexpr int32_t kLastBgmNumber = 849;
// Ticks a switch to a scene with another cast waits after its fade to black.
inline constexpr float kRealmEventCastChangeWait = 120.0f;
inline constexpr float kRealmEventFadeSeconds = 0.25f;
inline constexpr float kRealmEventSceneVolume = 0.5f;
inline constexpr float kRealmEventSwitchVolume = 0.355f;

// ------------------------------------------------------- scene operations
struct DemoRequest;

// The operations of the demo system that the state machine drives, given
// by the player's creator (CreateDemoObjects: the demo actors' hand-back,
// the face holder's load). A null member is skipped.
struct RealmEventSceneOps {
  // Every demo actor handed back (the cast is built anew).
  void (*releaseDemoActors)() = nullptr;
  // The talk faces of the event loaded into the face holder.
  void (*loadFaces)(DemoRequest* request) = nullptr;
  // One demo actor handed back (an event's cast at its end).
  void (*releaseDemoActor)(int32_t listKind, int32_t actorIndex) = nullptr;
};

// Cast entries the snapshot of the scene being left can hold: every source
// row of a cast set.
inline constexpr int32_t kRealmEventSnapshotEntries = kEventSourceRowsA + kEventSourceRowsB;

// -------------------------------------------------------------- DemoRequest
struct DemoRequest {
  // 256 entries; null before the realm-event table is read.
  const RealmEventSceneEntry* scenes = nullptr;
  RealmEventRecord* current = nullptr;
  RealmEventRecord* previousCast = nullptr;  // null until the first switch
  RealmEventRecord* slots[kRealmEventSlotCount] = {};
  RealmEventRecord castSnapshot;  // only its cast list is used
  EventChoiceEntry* choices[kEventChoiceCount] = {};
  int32_t currentSlot = -1;
  int32_t currentScene = -1;
  int32_t requestedScene = -1;  // -1: no request
  int32_t state = kRealmEventIdle;  // DemoRequestState
  int32_t currentMusic = -1;
  int32_t substitutes[kRealmEventSubstitutes][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                                     {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  int32_t lastAnswer = 0;  // 0..2
  int32_t lightSlot = -1;
  float stepWait = 0.0f;  // ticks
  float holdTimer = 0.0f;  // ticks; the decide button held this long fast-forwards
  // The substitute slot whose member cast id 70 names; set by the realm
  // mode.
  int32_t chosenSlot = -1;
  RealmEventSceneOps ops;
  // The snapshot's own copy of the cast it was taken from.
  EventCastEntry snapshotEntries[kRealmEventSnapshotEntries];

  // The loader's part (SetUpRealmEventRequest, LoadRealmEventData).
  hxgl::IMemoryAllocator* arenaSource = nullptr;  // gave `arena`
  void* arena = nullptr;
  hxgl::CMemoryAllocator heap;  // over `arena`: every event's data
  RealmEventTable* table = nullptr;  // on the program heap
  void* cameraFile = nullptr;  // from `heap`; the anchors were read from it
  void* choiceFile = nullptr;  // from `heap`; the choices' texts point into it
  EventChoiceEntry choiceRecords[kEventChoiceCount];
  RealmEventCameraAnchor cameraAnchors[kRealmEventCameraAnchorCount];
  // The request's common record: the event-independent cast entries.
  RealmEventRecord common;
  uint8_t loaded = 0;
};

// The process's realm event player; null while none exists.
extern DemoRequest* gDemoRequest;

// The scene table's entry of `scene`; null above 255 or without a table.
const RealmEventSceneEntry* GetRealmEventScene(const DemoRequest* request, int32_t scene);

// --------------------------------------------------------- entry points
// The running screen's message owner, for the realm player and the event
// scene alike: taken into the screen's owner record while a scene prepares
// (no message shows and the record is neither opening nor shown), so the
// message window is the scene's; given back once the screen shows a
// message and the record opens or shows.
void HoldFrameMessageOwner();
void ReturnFrameMessageOwner();
// The per-frame step of the state machine.
void UpdateRealmEvent(DemoRequest* request);
// Starts at the requested scene index (the entry load job calls it once
// the scene's data are loaded): state 4 for a valid request, else 15.
// Returns the started index, or the request when it was invalid.
int32_t StartRealmEventScene(DemoRequest* request);
// Leaves the current scene for scene `scene`; state 5 unless the scene has
// no valid entry.
void SwitchRealmEventScene(DemoRequest* request, int32_t scene);
// Plays the music of the current scene at `volume`.
void PlayRealmEventSceneMusic(DemoRequest* request, float volume);
// Asks the character-resource loader for the record's cast and props, once
// (only from EventCastLoadState 0).
void RequestEventCastResources(RealmEventRecord* record);
// Sets the battle event switches the record's cast set names, in order
// (ApplyDemoEventSwitch); nothing without a record or its header.
void ApplyEventSwitches(const RealmEventRecord* record);
// The switch table (0 or 1) and entries a cast set's header asks for, in
// the order they are set; the count (0 for a mode other than 0 and 1).
inline constexpr int32_t kEventSwitchMaxEntries = 6;
int32_t GetEventSwitchEntries(const EventCastSetHeader& header, int32_t* table,
                              int32_t (&entries)[kEventSwitchMaxEntries]);
// Every present unit actor marked as under the event, and the event flag set.
void MarkEventRunning();

// ------------------------------------------------------------ the ending
// The cast's player characters handed back, one visit: the first member
// bound 1 or 2 (still being handed over) stops the visit; a member bound 0
// is given to its battle unit at its position and becomes 1. True while a
// member was bound 0, 1 or 2. False for a null record.
bool IsRequestCastHandOverPending(RealmEventRecord* record);
// The event's end (state 14): input back, the view back to the player, the
// cast handed back and the talk closed, the cast's load reset, the battle
// told, the event flags cleared; then state 15.
void EndRealmEvent(DemoRequest* request);

// ------------------------------------------------------ the cast-load wait
// Advances the record's EventCastLoadState: true while its cast loads.
bool PollEventCastLoad(RealmEventRecord* record);
// The character-resource loader has finished the cast's loads.
bool IsRealmEventLoaderDone();
// The end of an event's cast load: the loader out of its talk mode
// (ResetCharaRscLoaderForEvent), then the record's cast not requested, so
// the next scene asks for it again. The loader is reset without a record.
void ResetEventCastLoad(RealmEventRecord* record);
// Whether the realm player has let go of the scene for an event scene's
// entry: idle players always have; the first scene's cast wait advances
// the current record's load word and answers false until it is loaded.
bool IsRealmDemoHandedOver(DemoRequest* request);

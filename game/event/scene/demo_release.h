#pragma once
// The release of a demo's resources when the 3D scene that hosted it is
// released: the realm-event request's files, tables and slots, the event
// scene's entries, lock, cue lists and resource registry, the three demo
// tables' arenas and the demo heap. Also the demo's 2D queueing step.
//
// Sections: the demo system, the realm-event request, the event scene, the
// tables, the 2D step.
//
// Every step tests its pointer first: a second release finds nothing left
// and does nothing. The objects themselves (the scene, the request, the
// tables, the fade) stay; the next load fills them again.

#include <cstdint>

class DemoFade;
struct DemoActorTable;
struct DemoEventObjectList;
struct DemoEventScene;
struct DemoPropTable;
struct DemoRequest;
struct RealmEventRecord;

// ---------------------------------------------------------- the demo system

namespace DemoSystem {
// Gives back everything the demo loading took, in order: the realm-event
// request's files and blocks, the event scene's entries and its own
// resources, the work, prop and actor tables' blocks, the demo heap.
void Release();
// Queues the demo's 2D drawing of this frame: the message window during a
// realm-event talk, the fade.
void Draw2D();
}  // namespace DemoSystem

// --------------------------------------------------- the realm-event request

// The camera anchor and choice files, the common record's entries and every
// slot's buffers back to the request's heap, the message window destroyed,
// the table's value rows freed; the loaded byte and the demo-loaded
// game-mode flag cleared.
void ReleaseRealmEventFiles(DemoRequest* request);
// The props, cast entries and pack buffer back to the record's allocator;
// slot number -1.
void ReleaseRealmEventSlot(RealmEventRecord* record);
// The choice and camera anchor records emptied, the slot records and the
// table back to the program heap, the arena back to the demo heap.
void FreeRealmEventRequest(DemoRequest* request);

// ---------------------------------------------------------- the event scene

// The lock dropped and the load request cleared; when the scene was set up
// also its cue lists, the resource registry and its arena, and its state
// back to -1.
void ReleaseDemoEventScene(DemoEventScene* scene);

// ---------------------------------------------------------------- the tables

// Each table's lists and references cleared and its block returned to the
// demo heap.
void ReleaseDemoWorkTable(DemoEventObjectList* table);
void ReleaseDemoPropTable(DemoPropTable* table);
void ReleaseDemoActorTable(DemoActorTable* table);

// ----------------------------------------------------------------- 2D step

// The fade's two sprites on layer 5: the timer veil (its alpha up to 128
// by the timer's progress) while a timer runs, then the fade's black at the
// alpha of its frames left while it is shown.
void DrawDemoFade(DemoFade* fade);
// The 2D layer the fade draws on.
inline constexpr int32_t kDemoFadeLayer = 5;

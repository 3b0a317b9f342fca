#pragma once
// What the rest of the game asks of the demo system and asks it to do,
// beside the per-frame entry: the realm event player's requests and
// states, the event scene's control (entry requests, the background reads,
// the skip from the window) and its scene queries for the cameras, actors
// and battle. Every query answers a neutral value while its object is
// missing, an index is out of range or no demo runs.
//
// Sections: the realm event player, the face clock, the event scene's
// control, the scene queries.
//
// Threads: the thread that steps the scene frame, except OnDemoWindowEvent
// (the window procedure) and ReloadDemoSceneDone (the readers' poll), both
// on the main thread.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct DemoEventScene;
struct DemoRequest;

// ------------------------------------------------- the realm event player

// The player's state is neither 15 nor -1.
bool IsRealmEventActive();
// The requested scene index stored and the current record's play state
// back to 0 (not started).
void RequestRealmEventScene(int32_t scene);
// DemoRequestState is 7, 8 or 10: a talk or a choice shows.
bool IsRealmEventMessageMode();
// The event scene prepares an entry (states 1, 2) or the realm player
// starts (DemoRequestState 0, 1 or 4).
bool IsDemoType12OrKind014();
bool IsRealmEventIdle();
// The music number of the current scene's table entry; -1 without the
// player or a scene index outside 0..255.
int32_t GetRealmEventMusic();
// The current record's play has ended; false without the player, true
// without a current record.
bool IsRealmEventOver();
// When the current record's cast member at `position` walks (walk state
// 1): its heading to the walk target in `facing`, true.
bool GetCastWalkFacing(int32_t position, float* facing);
// The character loader's event slot flags cleared, the light slot given
// up and the talk faces dropped. Nothing for a null player.
void ReleaseRealmEventLight(DemoRequest* request);

// ----------------------------------------------------- the event scene's control

// RequestDemoEntry on the event scene unless game-mode flags 0x40000,
// 0x20000 or 0x80000000 refuse it; true when the scene was asked.
bool RequestDemoEntryIfAllowed(int32_t demoId);
// The list block the event scene and the gallery's request start from.
inline constexpr int32_t kDemoListRecordsA = 108;
inline constexpr int32_t kDemoListRecordAWords = 9;
inline constexpr int32_t kDemoListRecordsB = 40;
inline constexpr int32_t kDemoListRecordBWords = 5;
inline constexpr int32_t kDemoListTailWords = 239;
inline constexpr int32_t kDemoListBlockWords = 1 + kDemoListRecordsA * kDemoListRecordAWords +
                                               kDemoListRecordsB * kDemoListRecordBWords + kDemoListTailWords;
// Word 0 is 0; then the 108 records of nine words (six -1, three 0), the
// 40 records of five words (-1, -1, 850, 0, 0) and 239 words of -1.
void InitDemoSceneLists(int32_t (&block)[kDemoListBlockWords]);
// Once a frame while event scenes exist: the current entry's load request
// taken (while it prepares, or whenever the scene step handed work over)
// and the resource job queued on reader 0; then the scene's load request
// taken and, when no reload runs or is queued, the scene cut back to its
// first entry and, for a demo id 0..39, the reload job queued
// (DemoReloadPhase 1).
void KickDemoSceneReads();
// The second half of KickDemoSceneReads: the scene's load request taken
// and cleared under the scene lock and, when it was set, no reload runs
// and none stands in reader 0's slots, the scene cut back to entry 0 and,
// for a demo id of 0..39, the reload job queued (DemoReloadPhase 1; asked
// for again next frame when the reader had no free slot). Null scene:
// nothing.
void KickDemoSceneReload(DemoEventScene* scene);
// The players start again from what was loaded: the event scene (while it
// runs) from its entry 0, then the realm event player (while it plays) with
// its requested scene.
void RestartDemoPlayers();
// The reload job's report: on a finished run DemoReloadPhase 2, the actor
// shader parameters refreshed and the job taken out of the reader.
void ReloadDemoSceneDone(uint32_t code, uint32_t waited);
// The window went away: the playing scene asks whether to skip.
void OnDemoWindowEvent();
// In state 6 with skipping offered: the skip question opened, the demo's
// sounds held, state 7. Nothing otherwise.
void RequestDemoSkip(DemoEventScene* scene);

// --------------------------------------------------------------- scene queries

// In state 6 the current entry's camera motion key index; -1 otherwise.
int32_t GetDemoEventKeyIndex();
// DemoSceneState is 8..12: an entry ends.
bool IsDemoSceneKind8To12();
// In states 6 and 7 the current entry's light block, except for demos 19
// to 26 (their own stage's lights); null otherwise.
const uint8_t* GetDemoSceneLightBlock();
// The translation row of the current entry's placement; `out` is left as
// it was without a current entry.
void GetDemoScenePosition(hxgl::S_VECTOR4* out);
// The current entry's placement as angles (x, y, z); `out` left as it was
// without a current entry.
void GetDemoSceneViewAngles(hxgl::S_VECTOR4* out);
// Whether the side of the cast's second officer (slot 1) has its control
// word set: the first of the first 100 armies on the field (side 0 or 1,
// none of state bits 0x7, neither flag 0x400 nor 2) led by that officer's
// character row decides. True when no such army stands (also for an
// officer without a character row, and without battle data); false
// without a scene or for an officer outside 0..2102.
bool IsDemoOfficerSideActive();
// The costume for officer row `row` of demo actor `actorIndex`: the
// person's available costume for the player rows (2308, 2309) and rows of
// officers 0..99; otherwise the demo actor's own (0 without one).
int32_t GetDemoActorCostume(int32_t row, int32_t actorIndex);
// The actor index of the demo actor table's player entry (its index is
// taken on first use); 0 without one.
int32_t GetDemoActorCode();
// What the event camera's motion view reads while the scene plays or asks
// to skip: the height correction, the camera blend, the entry's motion
// values B and A. Otherwise 0, 0.86, 80,000 x the resolution scale and 64.
float GetDemoSceneHeightCorrection();
float GetDemoSceneCameraBlend();
float GetDemoSceneMotionValueB();
float GetDemoSceneMotionValueA();
// 3 when the event scene plays (or asks to skip) a current entry that
// holds a camera motion (demo id below 40); -1 otherwise.
int32_t GetDemoSceneCameraMotionKind();
// While an event scene runs under flag 0x80000 with a current entry: the
// first actor track of character row `row` decides: rows 2134..2141 are
// the scene's, others when bound to units 0..3. False otherwise.
bool IsDemoSceneCharacter(int32_t row);

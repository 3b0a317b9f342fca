#pragma once
// The demo's tables and steps bound to the event scene's own objects
// (its actor table, prop table, event-object list and current entry), and
// the game-mode gates of the demo. Each answers through the operation it
// is bound to; while the object is missing it does nothing, leaves its out
// argument as it was, or answers the neutral value named below.
//
// Sections: the demo actor table, props and event effects, the current
// entry, game-mode gates, the music, the event switches, the actors'
// shaders, the character-resource loader.
//
// Threads: the thread that steps the scene frame; no lock.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct DemoActorHead;
struct DemoObjectTrack;

// ------------------------------------------------------ the demo actor table

void SetCurrentDemoActorVectorA(int32_t actorIndex, const hxgl::S_VECTOR4& value);
void SetCurrentDemoActorVectorB(int32_t actorIndex, const hxgl::S_VECTOR4& value);
void GetCurrentDemoActorVectorA(int32_t actorIndex, hxgl::S_VECTOR4* out);
void GetCurrentPlayerModelVector(hxgl::S_VECTOR4* out);
void RegisterCurrentDemoActor(int32_t actorIndex, int32_t listKind, DemoActorHead* head);
// Only for an actor index of 0 or more.
void ReleaseCurrentDemoActor(int32_t actorIndex, int32_t listKind);
void ReleaseCurrentDemoActors();
// The player entry's rotation into `out`; `out` is left as it was without
// a player entry (GetDemoPlayerRotation answers the zero vector instead).
void CopyDemoPlayerRotation(hxgl::S_VECTOR4* out);

// ------------------------------------------------------ props and event effects

// The track entered under `code` (1252..1701) in the scene's prop table and
// its actor put in place; a code out of range changes nothing.
void InsertCurrentDemoProp(DemoObjectTrack* track, int32_t code);
// RemoveDemoProp on the scene's prop table.
void RemoveCurrentDemoProp(int32_t code);
// A track's object code handed back to the actor manager (whatever its
// range) and set to -1; nothing for a track without a code.
void ReleaseDemoObjectCode(DemoObjectTrack* track);
// The effect of place `n` (0..128) of the running list ended, not at once;
// nothing for an empty place or an n outside the list.
void EndRunningDemoEffect(int32_t n);

// ------------------------------------------------------------ the current entry

// FindDemoActorIndexByKeyA / B on the current entry; -1 without one.
int32_t FindCurrentActorIndexByKeyA(int32_t key);
int32_t FindCurrentActorIndexByKeyB(int32_t key);
// The eye-line target, respectively the event reins target, of the demo
// actor (300..449) that key A, respectively B, finds on the current entry
// cleared; nothing for another index or without an actor there.
void ClearKeyAActorEyeLine(int32_t key);
void ClearKeyBActorReins(int32_t key);

// --------------------------------------------------------------- game-mode gates

// Game-mode flag 4: set by the demo during a gallery replay.
bool TestGameModeFlag4();
// Flag 0x80000 (a demo plays); otherwise the event scene prepares an entry
// (state 1 or 2) for a kept message owner.
bool IsDemoPlayingOrPreparing();
// SetDemoFrameRateStep on the event scene while flag 0x800 or 0x200 is set
// and the scene runs.
void StepDemoFrameRate();

// Suspend: the battle sounds held for the demo (HoldSoundsForDemo, with
// game-mode flag 4 during a gallery replay); otherwise they resume.
void SetDemoBattleSoundSuspended(bool suspend);

// ------------------------------------------------------------------ the music

// The music, respectively its second track, stopped with a fade of 500 ms.
void StopDemoBgm();
void StopDemoSecondBgm();
// The second track stopped with a fade of `ms` truncated toward zero; a
// negative length or not a number is a stop at once, one past the fade
// counter the longest fade it holds.
void StopDemoSecondBgmAfter(float ms);

// ------------------------------------------------------- the event switches

// Entry `entry` of table `table` of the battle's event switches switched
// (DemoServices::applyEventSwitch); false when it was not taken.
bool ApplyDemoEventSwitch(int32_t entry, int32_t table);

// ------------------------------------------------------------ the actors' shaders

// The actor manager's shader parameters refreshed (when it exists), then
// the answer of IsActorRscSetLoaded on the actor resource set.
bool RefreshDemoActorShaders();

// ---------------------------------------------- the character-resource loader
// On the running loader; each does nothing (false, -1) without one.

// The realm event's talk marks cleared and the loader out of its talk mode
// (mode 2 goes to 4); it chooses again at the next frame.
void ResetCharaRscLoaderForEvent();
// The demo's watch marks cleared and the loader out of its watch modes (4,
// or 2 from mode 3); it chooses again at the next frame.
void ResetCharaRscLoaderForDemo();
// In the loader's watch and talk modes (1, 2, 3, 5): no loader job queued
// and every marked slot loaded, and in modes 1 and 5 the watched unit's
// characters in place. False in every other mode.
bool IsDemoCharaLoaderDone();
// The character of `row` in `costume` marked as wanted by a talk (use class
// 8, 16 with `keep`), respectively by a watch (2, 4 with `keep`); the watch
// answers the row's motion type, the talk -1.
int32_t RequestCharaRscClass8(int32_t costume, int32_t row, bool keep);
int32_t RequestCharaRscClass2(int32_t costume, int32_t row, bool keep);
// The loader moved on to a new cast request (RequestTalkCharaRsc): from
// mode 0 to 2, from 1 to 3, 2 stays 2, mode 7 only under game-mode flag
// 0x1000; the cast's talk motions asked for on the way.
void BeginCurrentCharaRscRequest();
// The resource pair of the character that officer `officer` plays (its
// row's own look, costume 0): loaded into the loader's read records,
// respectively one reference of its model and texture given back. An
// officer without a character or a row without a pair loads nothing and
// counts as loaded; false when the pair's files could not be read.
bool LoadOfficerCharaPair(int32_t officer);
void ReleaseOfficerCharaPair(int32_t officer);

#pragma once
// The loader's bulk releases: whole slot groups at once when a scene gives
// its actors up, when the actor system is flushed between scene phases and
// when a scene is torn down; and the resident resources (the shared
// textures, motions, weapon rows and pairs that stay loaded for a whole
// scene), loaded at the scene's set-up and given back by the releases.
//
// Sections: group phases and group releases, the flush, the scene release
// and tear-down, the resident resources.
//
// Every step of a slot lies on pass side 0 or 1 and a release handler only
// touches the loader's current side, so each bulk release runs twice: side 1
// first, then side 0, both in mode 6 (every release allowed). All of it runs
// on the thread that steps the scene. A release first waits for a loader job
// still walking the requests on reader 0: the walker works on the same slots
// and read records.

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

// ---------------------------------------------------- group phases and releases ---
// Every active slot of the group that has a demand record has its step
// phases advanced for the loader's mode.
void AdvanceCharaRscGroupPhases(CharaRscLoader* loader, int32_t group);
// Item, Animal, Random, Zako, Guard, Common, GalleryZako, GalleryVorda and
// Vorda, in this order: the groups with demand records have their phases
// advanced first, then every active slot's release handler runs.
void ReleaseAllCharaRscSlots(CharaRscLoader* loader);
// The same without the Guard and Vorda groups.
void ReleaseIdleCharaRscSlots(CharaRscLoader* loader);
// The Guard group alone (phases, then releases).
void ReleaseGuardCharaRscSlots(CharaRscLoader* loader);
// The Player release handler on every active Player slot.
void ReleaseAllPlayerCharaRsc(CharaRscLoader* loader);
// Before a new realm game: every active GalleryVorda slot drops its holders
// (their actors marked as releasing), its demand, loads suppressed and
// releases allowed; its release handler runs and the slot is reset.
void ReleaseGalleryVordaSlots(CharaRscLoader* loader);

// ------------------------------------------------------------- the flush ---
// Guard, Common and Vorda: phases, then every active slot's release.
void ReleaseVordaCommonGuardSlots(CharaRscLoader* loader);
// The flush's side-0 pass: the resource set's pending bits cleared, pass 0
// and mode 6, the Guard group, then Guard, Common, Vorda and the players.
void ReleaseCharaRscForActorFlush(CharaRscLoader* loader);
// The flush's whole release of the running loader: side 1 (pass 1, mode 6:
// Guard, Common, Vorda, the players), then ReleaseCharaRscForActorFlush.
// Nothing without a loader.
void ReleaseLoaderCharaRscForFlush();

// ------------------------------------------ the scene release and tear-down ---
// The scene release's side-0 pass: the pending bits cleared, pass 0 and
// mode 6, the Arms and Talk groups, the idle groups, the players, then the
// scene's resident resources.
void ResetActorRscSetPending(CharaRscLoader* loader);
// The tear-down's side-0 pass: as ResetActorRscSetPending, with every group
// (Guard and Vorda too) and the tear-down's resident resources.
void ReleaseResidentCharaRsc(CharaRscLoader* loader);
// The scene tear-down after FlushActorSystem: pairs, queued model objects,
// deferred deletions and actors go; then the running loader's side 1
// (Training, DropWeapon, Arms, Talk, every group, the players) and
// ReleaseResidentCharaRsc.
void ReleaseAllActorRsc();

// The running loader's flush between two scenes that keep their Vorda and
// Guard slots: side 1 of the Training, DropWeapon, Arms and Talk groups and
// of the idle groups, then ResetActorRscSetPending. Nothing without a
// loader.
void FlushCharaRscLoader();

// ------------------------------------------------ the resident resources ---
// What ResetActorRscSetPending (`teardown` false) or ReleaseResidentCharaRsc
// (true) give back, by the actor mode flags, the loader's mode and the
// stage: each resident the loader references drops one reference; one not
// referenced is left alone.
void ReleaseCharaRscResidents(CharaRscLoader* loader, bool teardown);
// Takes one reference of every resident either release gives back in the
// current flags, mode and stage, so both balance. Loads that fail leave
// nothing behind; false when one failed.
bool LoadCharaRscResidents(CharaRscLoader* loader);

// The scene set-up's resident load: pass 0; the residents; the pass-0
// loads of the players, every group, the talk motions and the Arms group;
// then the seventeen lists' pending bits set. Results are not reported.
void LoadResidentCharaRsc(CharaRscLoader* loader);
// A scene's character resources at its set-up, on the running loader: the
// slot set-up by the actor mode flags, the resident load, then side 1 (the
// players, the talk motions, the Arms group, the animals).
void LoadSceneCharaRscNow();

// The resource set's finish after the synchronous pass-0 loads: entries
// still waiting are created, then the ready check (every created model's
// node ids resolved against the actor node registry). False when either
// failed or there is no set.
struct ActorRscSet;
bool FinishActorRscSetLoads(ActorRscSet* set);

// Installs the flush's release into the actor services.
struct ActorServices;
void InstallCharaRscReleaseServices(ActorServices* services);

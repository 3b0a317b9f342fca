/*
 * Connects the rest of the game to the running demo: it fetches the shared object a call needs
 * (the actor, prop or effect table, the current entry, the event scene, the music or the
 * character-resource loader) and passes it on with fixed arguments. Next to no state is kept here,
 * so results depend on which scene and loader exist at the moment of the call. Many of the
 * functions do nothing, or return a failure value, when their object is absent. Character pairs
 * are loaded and released by officer number, and the pair is looked up afresh each time.
 */
#include "game/event/demo/demo_wrappers.h"

#include <algorithm>
#include <cstdint>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_state_root.h"
#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_play.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_track_records.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"

// ------------------------------------------------------ the demo actor table

void SetCurrentDemoActorVectorA(int32_t actorIndex, const hxgl::S_VECTOR4& value) {
  SetDemoActorVectorA(DemoSceneActorTable(), actorIndex, value);
}

void SetCurrentDemoActorVectorB(int32_t actorIndex, const hxgl::S_VECTOR4& value) {
  SetDemoActorVectorB(DemoSceneActorTable(), actorIndex, value);
}

void GetCurrentDemoActorVectorA(int32_t actorIndex, hxgl::S_VECTOR4* out) {
  const DemoActorTable* table = DemoSceneActorTable();
  // Without a table the output is left untouched, so the caller must give it a usable value
  // beforehand.
  if (table != nullptr && out != nullptr) *out = GetDemoActorVectorA(table, actorIndex);
}

void GetCurrentPlayerModelVector(hxgl::S_VECTOR4* out) {
  const DemoActorTable* table = DemoSceneActorTable();
  if (table != nullptr && out != nullptr) *out = GetDemoPlayerModelVector(table);
}

void RegisterCurrentDemoActor(int32_t actorIndex, int32_t listKind, DemoActorHead* head) {
  RegisterDemoActor(actorIndex, DemoSceneActorTable(), listKind, head);
}

void ReleaseCurrentDemoActor(int32_t actorIndex, int32_t listKind) {
  // A negative index means the actor never got a place in the table, so there is nothing to
  // release.
  if (actorIndex < 0) return;
  ReleaseDemoActor(DemoSceneActorTable(), listKind, actorIndex, GetDemoEntryHost());
}

void ReleaseCurrentDemoActors() { ReleaseDemoActors(DemoSceneActorTable(), GetDemoEntryHost()); }

void CopyDemoPlayerRotation(hxgl::S_VECTOR4* out) {
  const DemoActorTable* table = DemoSceneActorTable();
  // The player entry can be missing although the table exists; in that case too the output keeps
  // its old value.
  if (table == nullptr || table->player == nullptr || out == nullptr) return;
  *out = table->player->rotation;
}

// ------------------------------------------------------ props and event effects

void InsertCurrentDemoProp(DemoObjectTrack* track, int32_t code) {
  InsertDemoProp(code, DemoScenePropTable(), track, GetDemoEntryHost());
}

void RemoveCurrentDemoProp(int32_t code) { RemoveDemoProp(DemoScenePropTable(), code, GetDemoEntryHost()); }

void ReleaseDemoObjectCode(DemoObjectTrack* track) {
  // The code -1 marks a track that holds no actor, which makes a repeated call harmless.
  if (track == nullptr || track->actorCode == -1) return;
  if (IDemoEntryHost* host = GetDemoEntryHost()) host->ReleaseActor(track->actorCode);
  // Cleared even when there is no host, so the track never keeps a code that was already given
  // back.
  track->actorCode = -1;
}

void EndRunningDemoEffect(int32_t n) {
  DemoEventObjectList* list = DemoSceneEventObjects();
  if (list == nullptr || n < 0 || n > kDemoEventObjectSlots) return;
  EndDemoEffect(list->running[n], false);
}

// ------------------------------------------------------------ the current entry

int32_t FindCurrentActorIndexByKeyA(int32_t key) { return FindDemoActorIndexByKeyA(GetDemoCurrentEntry(), key); }

int32_t FindCurrentActorIndexByKeyB(int32_t key) { return FindDemoActorIndexByKeyB(GetDemoCurrentEntry(), key); }

void ClearKeyAActorEyeLine(int32_t key) {
  const int32_t index = FindCurrentActorIndexByKeyA(key);
  // The lookup can fail when no actor of the current entry has this key, so the index is tested
  // before it reaches the actor code.
  if (IsDemoActorIndex(index)) ClearActorEyeLineTarget(index);
}

void ClearKeyBActorReins(int32_t key) {
  const int32_t index = FindCurrentActorIndexByKeyB(key);
  if (IsDemoActorIndex(index)) ClearActorReinsEvent(index);
}

// --------------------------------------------------------------- game-mode gates

bool TestGameModeFlag4() { return TestGameModeFlags(kModeGalleryReplay, 0); }

bool IsDemoPlayingOrPreparing() {
  if (TestGameModeFlags(kModeDemoPlaying, 0)) return true;
  // Before playback proper, a scene that is requested or preparing counts only when its keepOwner
  // is set; otherwise the answer is false until the playing mode is on.
  const DemoEventScene* scene = gDemoEventScene;
  return scene != nullptr && (scene->state == kDemoSceneRequested || scene->state == kDemoScenePreparing) &&
         scene->keepOwner != 0;
}

void StepDemoFrameRate() {
  // Both the mode test and the running test must pass, so a call outside a running event scene
  // leaves the frame-rate step alone.
  if (!TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0)) return;
  if (IsDemoSceneRunning(gDemoEventScene)) SetDemoFrameRateStep(gDemoEventScene);
}

void SetDemoBattleSoundSuspended(bool suspend) {
  // No record is kept of earlier calls, so pairing each suspension with a resume is up to the
  // caller.
  if (suspend) {
    HoldSoundsForDemo();
  } else {
    ResumeBattleSound();
  }
}

// ------------------------------------------------------------------ the music

namespace {

// Shared by both stops below, so the main and the second track end over the same length.
constexpr uint32_t kDemoBgmStopMs = 500;

}  // namespace

void StopDemoBgm() { StopBgm(kDemoBgmStopMs); }

void StopDemoSecondBgm() { StopSecondBgm(kDemoBgmStopMs); }

void StopDemoSecondBgmAfter(float ms) {
  // Converting a float of 2^32 or more to uint32_t is undefined, hence the cap. A length of 250.9
  // becomes 250, and 5e9 or infinity becomes 4294967040.
  constexpr float kLongest = 4294967040.0f;  // the largest float below 2^32
  // Not a number and negative lengths fail the first test: a stop at once.
  const float kept = ms > 0.0f ? std::min(ms, kLongest) : 0.0f;
  StopSecondBgm(static_cast<uint32_t>(kept));
}

// ------------------------------------------------------- the event switches

bool ApplyDemoEventSwitch(int32_t entry, int32_t table) { return GetDemoServices().applyEventSwitch(table, entry); }

// ------------------------------------------------------------ the actors' shaders

bool RefreshDemoActorShaders() {
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  // The result tells only whether the resource set is loaded; it can be true even if there was no
  // manager and no parameters were refreshed.
  return IsActorRscSetLoaded(GetActorRscSet());
}

// ---------------------------------------------- the character-resource loader

void ResetCharaRscLoaderForEvent() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  // The event reset clears the slot flags with false and ends the talk; the demo reset below
  // passes true and ends the watch instead, so the two are not interchangeable.
  ClearCharaRscSlotFlags(loader, false);
  EndCharaRscTalk(loader);
}

void ResetCharaRscLoaderForDemo() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  ClearCharaRscSlotFlags(loader, true);
  EndCharaRscWatch(loader);
}

bool IsDemoCharaLoaderDone() { return IsCharaRscWatchReady(GetCharaRscLoader()); }

int32_t RequestCharaRscClass8(int32_t costume, int32_t row, bool keep) {
  CharaRscLoader* loader = GetCharaRscLoader();
  // Differs from RequestCharaRscClass2 only in the fourth argument, false here and true there. A
  // result of -1 can mean that there is no loader.
  return loader != nullptr ? MarkCharaRscDemand(costume, row, loader, false, keep) : -1;
}

int32_t RequestCharaRscClass2(int32_t costume, int32_t row, bool keep) {
  CharaRscLoader* loader = GetCharaRscLoader();
  return loader != nullptr ? MarkCharaRscDemand(costume, row, loader, true, keep) : -1;
}

// The result is dropped on purpose: callers of this wrapper are not told whether the request was
// accepted.
void BeginCurrentCharaRscRequest() { (void)RequestTalkCharaRsc(GetCharaRscLoader()); }

namespace {

// The pair of the character row the officer plays, in its own look
// (costume 0), with the pair's model and texture ids; -1 without a row or
// a pair.
int32_t DemoOfficerCharaPair(int32_t officer, int32_t* model, int32_t* texture) {
  *model = -1;
  *texture = -1;
  // Both outputs are already -1 at this point, so they are defined even when the officer has no
  // character row and the lookup is skipped.
  const int32_t row = GetRootOfficerCharacter(officer);
  return row >= 0 ? LookupCharaRscPairIds(row, -1, 0, model, texture) : -1;
}

}  // namespace

// Finding no pair counts as success, since there is nothing to load; false means that the loader
// is missing or that the load itself failed.
bool LoadOfficerCharaPair(int32_t officer) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return false;
  int32_t model = -1;
  int32_t texture = -1;
  const int32_t pair = DemoOfficerCharaPair(officer, &model, &texture);
  return pair < 0 || LoadCharaRscPair(&loader->readInfos, pair, model, texture);
}

// The pair is derived again from the officer's present character row, not remembered from the
// load. The row must therefore be the same as when LoadOfficerCharaPair ran, or a different pair
// is released.
void ReleaseOfficerCharaPair(int32_t officer) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  int32_t model = -1;
  int32_t texture = -1;
  if (DemoOfficerCharaPair(officer, &model, &texture) < 0) return;
  // The texture id comes first here and the model id after the read infos, the reverse of the
  // order in LoadCharaRscPair; both are plain integers, so the compiler would not notice a swap.
  ReleaseCharaRscPair(texture, &loader->readInfos, model, -1);
}

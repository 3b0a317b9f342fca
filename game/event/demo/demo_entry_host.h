#pragma once
// IDemoEntryHost: what the start and the playback of a demo scene entry
// ask of the world around them: the actor manager, the stage, the views,
// the effects, the sound, the resource registry and the event scene.
//
// The operations whose owners exist have their bodies here (the global
// actor manager, the active stage set). The
// others are pure: the event scene that steps the entry supplies them from
// their owners (the resource registry, the effect root, the BGM and voice
// managers, the camera slot object, the post-effect settings, the demo
// actor and prop tables, the correction, the lighting tracks and the fade).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class IDemoFadeCues;
struct DemoActorHead;
struct DemoActorTable;
struct DemoPropTable;
struct DemoEventObjectList;
struct DemoLightingTrack;
struct CurveTable;

class IDemoEntryHost {
 public:
  // ---- the actor manager
  // The next free demo actor index (300..449); -1 when none is left.
  virtual int32_t TakeDemoActorIndex();
  // The next free object code (1252..1701); -1 when none is left.
  virtual int32_t TakeObjectCode();
  // Puts actor `index` at `position` facing `facing` (radians).
  virtual void PlaceActor(int32_t index, const hxgl::S_VECTOR4& position, float facing);
  // Spawns the actor of a demo actor index registered in the actor table
  // from the head's position and facing.
  virtual void SpawnDemoActor(int32_t index, const DemoActorHead& head) = 0;
  // The tables of the demo's actors, props and event effects; null while
  // they do not exist.
  virtual DemoActorTable* ActorTable() = 0;
  virtual DemoPropTable* PropTable() = 0;
  virtual DemoEventObjectList* EventObjects() = 0;

  // ---- the stage (the active stage set)
  // Gimmick `index`: asked whether it is active (request 0) and, when it
  // is, reset (request 4).
  virtual void ResetStageGimmick(int32_t index);
  // Request 4 on every height object whose id is `id`.
  virtual void ResetStageHeightObjects(int32_t id);
  // The angle operation on gimmick `n` (radians).
  virtual void SetStageGimmickAngle(int32_t n, float angle);
  // The height operation: the second coordinate of the nodes of every
  // kind-28 gimmick in state 4 keyed by `key` becomes `value`.
  virtual void SetStageGimmickHeight(int32_t key, float value) = 0;
  // The ground height under `point`.
  virtual float GroundHeightAt(const hxgl::S_VECTOR4& point);

  // ---- the views and the render settings (the quality table and the
  // resolution scale are read from the render frame services directly)
  // The post-effect settings object: its forced byte and mode word, and
  // its mode and quality words written.
  virtual bool PostEffectForced() = 0;
  virtual int32_t PostEffectMode() = 0;
  virtual void SetPostEffectMode(int32_t mode) = 0;
  virtual void SetPostEffectQuality(int32_t quality) = 0;
  // The camera slot object: the kind of its current view module; a view
  // request (0 the game's own camera, 1 the motion view) with its dirty
  // byte set.
  virtual int32_t CameraViewKind() = 0;
  virtual void RequestCameraView(int32_t request) = 0;
  // The first camera slot's heading (radians).
  virtual float CameraHeading() = 0;
  // The scene camera's scale word.
  virtual void SetSceneCameraScale(float scale) = 0;

  // ---- the resource registry
  // Finds a motion (list A) or an actor resource (list B) with one
  // reference added; null when absent.
  virtual void* FindMotionA(int32_t id) = 0;
  virtual void* FindResourceB(int32_t number, int32_t group) = 0;
  // Queues an id for release.
  virtual void QueueReleaseA(int32_t id) = 0;
  virtual void QueueReleaseB(int32_t id) = 0;
  // Drops one reference of a held motion.
  virtual void ReleaseMotion(void* motion) = 0;
  virtual void TickRegistry(float s) = 0;
  // True when due work was handed to the loading thread.
  virtual bool HandOverRegistryWork() = 0;
  // A motion's frame count and rate (frames per second); false for none.
  virtual bool DescribeMotion(void* motion, int32_t* frameCount, float* rate) = 0;
  // The position output of the motion's track at a time (16.16 frames).
  virtual void SampleMotionPosition(void* motion, int32_t fixedTime, hxgl::S_VECTOR4* out) = 0;

  // ---- the event scene
  virtual bool IsSkipQuestionOpen() = 0;
  virtual bool IsScenePlaying() = 0;
  // A gallery sequence plays (game-mode word 2, flag 0x1000).
  virtual bool IsGallerySequence() = 0;
  virtual void UpdateCorrection(int32_t demoId, float t, float s) = 0;
  // The correction's current height correction.
  virtual float HeightCorrection() = 0;
  virtual void UpdateLightingTrack(DemoLightingTrack* track, const CurveTable* curves, float t, float s) = 0;
  // The demo's fade; null while none exists.
  virtual IDemoFadeCues* Fade() = 0;
  // The army units refreshed for an event.
  virtual void RefreshArmyUnitsForEvent() = 0;
  // The actor of unit record `unit` (with its mount) put at `position`.
  virtual void UpdateEventView(int32_t unit, const hxgl::S_VECTOR4& position, float facing) = 0;

  // ---- effects (id: the effect number; handle: 16-bit slot, 16-bit serial)
  // The effect's resource is loaded (the effect manager's test).
  virtual bool IsEffectLoaded(int32_t id) = 0;
  // The effect root's own loaded test.
  virtual bool RootHasEffectLoaded(int32_t id) = 0;
  // A ready effect object of the id started at `matrix`; its handle, -1
  // when none.
  virtual int32_t StartEffectObject(int32_t id, const hxgl::S_MATRIX44& matrix) = 0;
  // A new effect object on the root, its flag bit 0 set, played at
  // `matrix` (scale 1, no attachment), or restarted in place (scale 1,
  // mode 2) when `matrix` is null; -1 when none could be made.
  virtual int32_t CreateRootEffect(int32_t id, const hxgl::S_MATRIX44* matrix) = 0;
  // The effect object of a handle exists.
  virtual bool EffectExists(int32_t handle) = 0;
  virtual void AdvanceEffect(int32_t handle, float frames) = 0;
  // Ends (an effect on an actor or object) or stops (a placed or looping
  // one) the effect of a handle.
  virtual void EndEffect(int32_t handle, bool immediate) = 0;
  virtual void StopEffect(int32_t handle, bool immediate) = 0;

  // ---- sound
  virtual void PlayBgm(bool loud, int32_t number, float fadeInMs, float fadeOutMs) = 0;
  virtual void PlaySecondBgm(int32_t code, int32_t number, float fadeInMs, float fadeOutMs) = 0;
  // The number the main track plays; -1 without music.
  virtual int32_t CurrentBgmNumber() = 0;
  // The battle sound manager's first and second BGM numbers.
  virtual void BattleBgmNumbers(int32_t* first, int32_t* second) = 0;
  virtual void StopBgm(int32_t fadeMs) = 0;
  virtual void StopSecondBgm(int32_t fadeMs) = 0;
  // Loaded voice `voice` on `channel`.
  virtual void PlayVoice(int32_t channel, int32_t voice, float parameter, float volume) = 0;

 protected:
  ~IDemoEntryHost() = default;
};

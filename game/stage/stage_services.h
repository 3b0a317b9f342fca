#pragma once
// StageServices: what the stage asks of the layers above it (the render
// manager, the game-mode state, the players, the stage effects, the light
// manager and the sounds; for the object set the gimmick part collision,
// the banner code, the gimmick set, the stage collision world and the event
// scenes), in one set. The shell installs it with the
// other libraries' sets (InstallGameServices); tests install fakes through
// ScopedServices (tests/support/scoped_services.h). Every member starts as
// the answer the stage meets while its owner is absent: no second view,
// no flags, no positions, no effects, no lights, no sounds.

#include <cstdint>

#include "game/stage/stage_gimmick_events.h"

namespace hxgl {
class IMemoryAllocator;
struct S_CAMERA;
}  // namespace hxgl

struct StageActorAttackRecord;
struct StageGimmickSet;
struct StageHeightFogValues;
struct StageModel;
struct StageResourceListReader;
struct StageObjectEntry;
struct StageSettings;
struct StageObjectGroup;
struct StageTimedObjectSlot;
namespace hxgl {
class CCloudPlane;
class CDX9TexContext;
class CDX9Texture;
class CModelData;
class COcean;
class CShader;
struct S_MATRIX44;
}  // namespace hxgl

struct StageServices {
  // The render manager's second view is on and not hidden (split view).
  // Default: off.
  bool (*secondViewActive)() = [] { return false; };
  // The game-mode flag word (0x1: two players, 0x1000: views follow their
  // cameras, 0x800000: the second player's view is not split). Default: 0.
  uint32_t (*gameModeFlags)() = [] { return 0u; };

  // Stops view v's ambient effects of `kind` (-1: all of them).
  // Production: the weather effect manager (the shell). Default: nothing
  // runs.
  void (*stopAmbientEffects)(int32_t view, int32_t kind) = [](int32_t, int32_t) {};

  // Starts view v's ambient effect of `kind` (0..20). Production: the
  // weather effect manager. Default: nothing starts.
  void (*startAmbientEffect)(int32_t view, int32_t kind) = [](int32_t, int32_t) {};
  // View v has an effect instance of `kind` running. Production: the
  // weather effect manager. Default: none.
  bool (*hasAmbientEffect)(int32_t view, int32_t kind) = [](int32_t, int32_t) { return false; };

  // Hands the sun-light record (ConvertSunLight, 23 floats) to the deferred
  // lighting manager (DeferredSetSnowCoverParams, which does nothing
  // without a manager). Installed by the shell. Default: dropped.
  void (*submitSunLight)(const float* record) = [](const float*) {};

  // ---- where each view's player is (the view environments)
  // The position (x, y, z, 1) of player v's bound actor; false without
  // one. Installed by the shell (the actor core). Default: none.
  bool (*playerActorPosition)(int32_t view, float out[4]) = [](int32_t, float*) { return false; };
  // Player 0's officer (the model display's view position while game-mode
  // flag 0x1000 is set) stands in a blowing gust's area (a placed gimmick
  // of kind 43 in state 1); the ground then sounds the wind. Installed by
  // the shell (the gimmick set's gusts). Default: none.
  bool (*playerInBlowingGust)() = [] { return false; };
  // Player v stands in a special state (the battle data's per-player
  // special flag). Awaits the battle data. Default: off.
  bool (*playerSpecialState)(int32_t view) = [](int32_t) { return false; };
  // The battle grid's cell state under player v's officer (1: the cell's
  // features sound as water). Awaits the battle data. Default: 0.
  int32_t (*playerGridCellState)(int32_t view) = [](int32_t) { return 0; };
  // The location record the battle grid code (1..127) of player v's
  // officer selects: its kind byte and its type. False for no record.
  // Awaits the battle data. Default: none.
  bool (*playerLocationRecord)(int32_t view, int32_t* kind, int32_t* type) = [](int32_t, int32_t*, int32_t*) {
    return false;
  };

  // ---- army slots and the battle scene (stage_helpers.h)
  // The battle data's word of army slot a (0..4; 1..6 is a slot in use).
  // Awaits the battle data's installer. Default: 0 (no slot in use).
  int32_t (*armySlotWord)(int32_t slot) = [](int32_t) { return 0; };
  // The battle scene's vector hand-over (the four values and a word) and
  // its state query by number, which the stage's effect helpers use.
  // Await the battle scene's installer. Defaults: dropped; every state
  // false.
  void (*handBattleSceneVector)(const float values[4], int32_t word) = [](const float*, int32_t) {};
  bool (*battleSceneState)(int32_t number) = [](int32_t) { return false; };

  // ---- the lightning of ambient kind 20
  // A directional light slot from the light manager's row pool; 0xFF when
  // none is free. Awaits the light manager's installer. Default: none.
  uint8_t (*takeFlashLight)() = [] { return static_cast<uint8_t>(0xFF); };
  // Gives a slot back to the row pool.
  void (*releaseFlashLight)(uint8_t slot) = [](uint8_t) {};
  // The slot's direction (x, y, z, 0) and colour (r, g, b, a).
  void (*setFlashLight)(uint8_t slot, const float direction[4], const float colour[4]) =
      [](uint8_t, const float*, const float*) {};
  // View v's camera position (x, y, z, 1); false without a camera.
  // Default: none.
  bool (*viewCameraPosition)(int32_t view, float out[4]) = [](int32_t, float*) { return false; };
  // View v's camera orientation: pitch and yaw in radians (the view
  // record's angles); false without a camera. Installed by the shell (the
  // render manager's camera slots). Default: none.
  bool (*viewCameraAngles)(int32_t view, float* pitch, float* yaw) = [](int32_t, float*, float*) { return false; };
  // The battle sound manager's positional sound effect. Awaits the sound
  // managers' installer. Default: silent.
  void (*playPositionalSe)(int32_t id, const float position[4], float volume) = [](int32_t, const float*, float) {};

  // ---- the object set (level of detail, reset, timed objects, drawing)
  // A part's collision made (true when it has it afterwards) or released.
  // Installed by the shell from the gimmick part services
  // (CreatePartCollision, ReleasePartCollision). Default: none made.
  bool (*createPartCollision)(StageObjectEntry* part) = [](StageObjectEntry*) { return false; };
  void (*releasePartCollision)(StageObjectEntry* part) = [](StageObjectEntry*) {};
  // The object's flag design after the level-of-detail pass. Installed by
  // the shell from the gimmick library (ApplyObjectFlagDesign). Default:
  // nothing.
  void (*applyObjectFlagDesign)(StageObjectGroup* group) = [](StageObjectGroup*) {};
  // Every placed gimmick of the active set started again. Installed by
  // the shell from the gimmick library (StartStageGimmicks on slot 7).
  // Default: nothing.
  void (*restartGimmicks)() = [] {};

  // ---- the gimmick set (slot 7), whose gimmicks live in the gimmick
  // library above the stage
  // The set's frame step with dt in seconds (UpdateGimmickSet). Installed
  // by the shell from the gimmick library. Default: nothing moves.
  void (*updateGimmickSet)(StageGimmickSet* set, float dt) = [](StageGimmickSet*, float) {};
  // A deferred set switch was accepted: the set's effect gimmicks switched
  // on (StartEffectGimmicksForSetSwitch). Installed by the shell from the
  // gimmick library. Default: nothing (no gimmicks were made).
  void (*startEffectGimmicksForSetSwitch)(StageGimmickSet* set) = [](StageGimmickSet*) {};
  // The touches and attacks the collision step noted in a frame block's
  // queue handed to their gimmicks, then the queue emptied
  // (ClearGimmickQueues). Installed by the shell from the gimmick library.
  // Default: the notes are dropped.
  void (*deliverGimmickEvents)(StageGimmickEventQueue* queue) = &EmptyGimmickEventQueue;
  // Every gimmick of the set destroyed without reading its owner, its
  // block given back to `allocator` (the object set's heap it was made
  // from) and the set emptied (ReleaseStageGimmicks). Installed by the
  // shell from the gimmick library. Default: nothing (nothing made any).
  void (*releaseGimmickSet)(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) =
      [](StageGimmickSet*, hxgl::IMemoryAllocator*) {};
  // A set load of a battle resumed from a save (game-mode flag 0x20000):
  // the set's gimmicks take their states from the save's gimmick block
  // (RestoreGimmickStates). Awaits the battle save that keeps the block.
  // Default: nothing restored.
  void (*restoreSavedGimmicks)(StageGimmickSet* set) = [](StageGimmickSet*) {};
  // The gimmick parameter file ("DMIG", the object file's second
  // sub-file) loaded into the set's parameter record from `allocator` (the
  // object set's heap, which the set's gimmicks also come from); false
  // when the file is refused, the record then as it was. Installed by the
  // shell from the gimmick library (LoadGimmickParamFile). Default: every
  // file refused.
  bool (*loadGimmickParams)(StageGimmickSet* set, const uint8_t* bytes, uint32_t size,
                            hxgl::IMemoryAllocator* allocator) = [](StageGimmickSet*, const uint8_t*, uint32_t,
                                                                    hxgl::IMemoryAllocator*) { return false; };
  // The current screen's frame count, which dates the swappable models'
  // last use. Installed by the shell. Default: 0.
  uint32_t (*screenFrameCount)() = [] { return 0u; };
  // View v's camera (0 or 1), which the layout's occluder set of that view
  // follows; null without one. Installed by the shell (the render
  // manager's camera slots). Default: none.
  const hxgl::S_CAMERA* (*viewCamera)(int32_t view) = [](int32_t) -> const hxgl::S_CAMERA* { return nullptr; };
  // A demo event of type 6 runs: the event scene plays (IsDemoScenePlaying,
  // installed by the demo layer). Default: none.
  bool (*isDemoEventType6)() = [] { return false; };
  // Places a timed object against the stage; false when it cannot stand.
  // Awaits the stage collision world. Default: nothing is placed.
  bool (*placeTimedObject)(StageTimedObjectSlot* slot) = [](StageTimedObjectSlot*) { return false; };

  // ---- the area effects' effect objects (stage_area_effects.h)
  // Starts effect `effectId` at the point, the attached variant when
  // `attached`, else a plain effect object of scale 1: the effect object's
  // id (0..2681), or -1 when none started. Awaits the game effect
  // managers. Default: none starts.
  int32_t (*startEffectObject)(int32_t effectId, const float position[4], bool attached) =
      [](int32_t, const float*, bool) { return -1; };
  // The effect object `id` (its handle) still exists; it is stopped; it is
  // moved to the point. Installed by the shell (the effect root).
  // Defaults: none exists, nothing is stopped or moved.
  bool (*effectObjectExists)(int32_t id) = [](int32_t) { return false; };
  void (*stopEffectObject)(int32_t id) = [](int32_t) {};
  void (*moveEffectObject)(int32_t id, const float position[4]) = [](int32_t, const float*) {};
  // The gimmick set's drift at a point (the motion of what carries it this
  // frame): true with the offset in `out`. Awaits the gimmick library's
  // drift query (game/stage/gimmick/). Default: nothing drifts.
  bool (*gimmickDriftAt)(const float position[4], float out[4]) = [](const float*, float*) { return false; };

  // ---- the stage models (stage_model_set.h, stage_load_queue.h)
  // The read step of a stage model's background load: model `index` of the
  // active set's model table read from the stage archive into the record
  // the load's completion finishes. Production: ReloadSwappableModel (the
  // shell). Default: nothing read (false).
  bool (*loadStageModel)(int32_t index) = [](int32_t) { return false; };
  // A loaded stage model's textures bound again and the model finished
  // (FinishStageModelTextures). Awaits the stage support operations.
  // Default: nothing.
  void (*finishStageModel)(StageModel* model) = [](StageModel*) {};
  // An engine model's two material lists resolved by id to slots 0..255 of
  // the scene's material table (an unknown id registered through the
  // table's callback and looked up again; still unknown: slot -1, the id
  // reported), the first list's materials taking the model's parameter
  // values. Awaits the frame render state's scene material table
  // (game/render/). Default: nothing resolved.
  void (*bindSceneMaterials)(hxgl::CModelData* model) = [](hxgl::CModelData*) {};
  // Hands an engine model of the model set's lists to the scene draw
  // manager. Awaits the scene draw manager's model registration.
  // Default: nothing is handed over.
  void (*addSceneModel)(hxgl::CModelData* model) = [](hxgl::CModelData*) {};
  // The swappable model's sub-file readers (stage_swappable_model.h): the
  // model data block (64-byte header, then 512-byte texture blocks), the
  // dynamic model description, the model body, the part list (second word
  // 0x30303630, at most 40 entries) and the motion resource list. Await
  // the stage model readers. Default: refused (false), so no swappable
  // model is ever marked parsed.
  bool (*readStageModelData)(const uint8_t* data, uint32_t size, StageModel* record) =
      [](const uint8_t*, uint32_t, StageModel*) { return false; };
  bool (*readDynamicModel)(const uint8_t* data, uint32_t size, StageModel* record) =
      [](const uint8_t*, uint32_t, StageModel*) { return false; };
  bool (*readModelBody)(const uint8_t* data, uint32_t size, StageModel* record) =
      [](const uint8_t*, uint32_t, StageModel*) { return false; };
  bool (*readPartList)(const uint8_t* data, uint32_t size, StageModel* record) =
      [](const uint8_t*, uint32_t, StageModel*) { return false; };
  // Opens the motion resource list in `data` on `reader`: its count and the
  // stream from which TakeResource hands out each motion. Default: refused.
  bool (*openMotionList)(const uint8_t* data, uint32_t size, StageResourceListReader* reader) =
      [](const uint8_t*, uint32_t, StageResourceListReader*) { return false; };

  // The stage's environment parameter records (`count` of them in `bytes`
  // bytes) taken into the settings: converted into the stage's light
  // records and registered with the light manager. Awaits the records'
  // reader (their layout). Default: nothing taken.
  void (*applyEnvParamRecords)(StageSettings* settings, const uint8_t* records, uint32_t count, uint32_t bytes) =
      [](StageSettings*, const uint8_t*, uint32_t, uint32_t) {};

  // ---- the water surface (stage_water_surface.h)
  // The render side's two maps a water surface shares: the scene's
  // reflection map and the deferred lighting's depth map (referenced by
  // the surface that takes them). Awaits the render manager and the
  // deferred lighting. Default: none.
  bool (*waterSharedMaps)(hxgl::CDX9Texture** reflection, hxgl::CDX9Texture** depth) =
      [](hxgl::CDX9Texture**, hxgl::CDX9Texture**) { return false; };
  // `SetOceanAreaTexture` (game/render/deferred/ocean_area_texture.h). The
  // shell installs it. Default: nothing.
  void (*setOceanAreaTexture)(hxgl::COcean* ocean, hxgl::CDX9TexContext* context, int32_t index,
                              const float values[4]) = [](hxgl::COcean*, hxgl::CDX9TexContext*, int32_t,
                                                          const float*) {};

  // ---- the stage's drawing and shared settings (stage_shader.h,
  // stage_draw_passes.h, stage_shared_settings.h)
  // A texture context from a "GT1G" container image with the texture
  // quality settings every other game texture gets
  // (CreateFilteredTexContext), reference count 1, the caller's; null for
  // a bad image. Installed by the shell. Default: none.
  hxgl::CDX9TexContext* (*createFilteredTexContext)(const void* bytes, uint32_t size) =
      [](const void*, uint32_t) -> hxgl::CDX9TexContext* { return nullptr; };
  // The game's height-fog shader (CHeightFogShaderEx) from an "LHSQ"
  // library blob, reference count 1; null for another blob. The shell
  // installs the game rendering's (height_fog_shader_ex.h). Default:
  // none, so a stage has no height fog.
  hxgl::CShader* (*createHeightFogShader)(const void* bytes, uint32_t size) =
      [](const void*, uint32_t) -> hxgl::CShader* { return nullptr; };
  // One height-fog pass's values and the deferred depth target set on
  // that shader (its fog distances, range, colour and mode, and the depth
  // as its texture). The same owner. Default: nothing set.
  void (*setHeightFogValues)(hxgl::CShader* shader, const StageHeightFogValues& values, hxgl::CDX9Texture* depth) =
      [](hxgl::CShader*, const StageHeightFogValues&, hxgl::CDX9Texture*) {};
  // The sky's rotation for angles a, b, c (ComputeSunRotation,
  // sky_and_clouds.h): a tilt, an hour of the day and a fraction of a
  // turn. The shell installs it.
  // Default: the matrix left as it is.
  void (*computeSunRotation)(hxgl::S_MATRIX44* out, float a, float b, float c) =
      [](hxgl::S_MATRIX44*, float, float, float) {};
  // A cloud plane's grid centred on the point with its altitude and fade
  // (PlaceCloudPlane). The same owner. Default: the plane keeps the origin
  // it was built with.
  void (*placeCloudPlane)(hxgl::CCloudPlane* plane, const float centre[4]) =
      [](hxgl::CCloudPlane*, const float*) {};
  // ---- the material shading (stage_material_shading.h)
  // A texture request of the stage objects (kind 6, then 3, with the
  // request id and slot) for the frame block being written: queued in the
  // texture-triple request ring, or the slot's resident entry refreshed at
  // once. Awaits the render side's texture request ring. Default: dropped.
  void (*requestTexture)(int32_t kind, int32_t id, int32_t slot) = [](int32_t, int32_t, int32_t) {};
  // The deferred lighting's inputs of a terrain's first shader cleared
  // (stages 134 and 135) before its maps are; and bound to its third
  // shader after its pattern maps are. Nothing without a deferred lighting
  // manager. Awaits the installer (the deferred lighting sits above the
  // stage). Default: nothing.
  void (*clearTerrainDeferredInputs)(hxgl::CShader* shader) = [](hxgl::CShader*) {};
  void (*bindTerrainDeferredInputs)(hxgl::CShader* shader) = [](hxgl::CShader*) {};

  // ---- the object set's draw lists (stage_draw_lists.h)
  // The model set's frame of a view's submission into frame block `block`
  // begun (false: nothing is submitted in that view this frame) and
  // ended. Awaits the model set's per-frame state. Default: always begun,
  // nothing to end.
  bool (*beginModelSetFrame)(int32_t view, uint32_t block) = [](int32_t, uint32_t) { return true; };
  void (*endModelSetFrame)() = [] {};

  // ---- the object submission (stage_object_submit.h)
  // The wind force (x, y, z) at a point, which a cloth part's set takes as
  // its external force; false for no wind. Awaits the stage's wind lookup
  // by position. Default: no wind.
  bool (*windForceAt)(const float position[4], float out[3]) = [](const float*, float*) { return false; };

  // ---- base ownership (stage_helpers.h)
  // The battle data's record of base `base` (0..149): its owner side word
  // and its flag byte (bit 0: no owner); false when the base has no
  // record. Installed by the shell (the battle's unit records). Default:
  // no record, so no base is held.
  bool (*baseOwnerRecord)(int32_t base, int32_t* ownerSide, uint8_t* flags) = [](int32_t, int32_t*, uint8_t*) {
    return false;
  };

  // ---- the per-view classes of the object parts (stage_object_submit.h)
  // The renderer's visibility bit of object `objectIndex` (its 16-bit
  // index in the set) in view v. Awaits the render side's visibility bits.
  // Default: seen, so only the stage's own tests (distance, frustum,
  // occluder) cull a part.
  bool (*objectSeenInView)(int32_t view, int32_t objectIndex) = [](int32_t, int32_t) { return true; };

  // ---- the gimmicks' view of an actor's attack (stage_helpers.h)
  // Actor `actor`'s current attack record copied into `out`; false when
  // the actor has none. Awaits the actor core's attack records. Default:
  // no actor attacks.
  bool (*actorAttackRecord)(int32_t actor, StageActorAttackRecord* out) = [](int32_t, StageActorAttackRecord*) {
    return false;
  };

  // ---- the parts' effects (stage_object_set.h, ReleaseObjectEffects)
  // The stage effect `handle` (what a part's effect slot holds) no longer
  // names its part as owner and runs on without it; nothing when no such
  // effect runs. Awaits the game effect managers. Default: nothing.
  void (*detachStageEffect)(int32_t handle) = [](int32_t) {};
};

const StageServices& GetStageServices();
// Null puts the defaults back.
void InstallStageServices(const StageServices* services);

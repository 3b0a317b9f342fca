#pragma once
// The menu model scene: the live 3D model behind the menus of the edit,
// gallery, free battle, online lobby and realm menu screens. These are
// ordinary screens stepped on the main thread; within one step the update
// opens a render-queue block and steps the actors and the stage, the
// prepare step registers the actors' lists, adds the one view and closes
// the block, and the draw step draws it at once with the scene passes.
//
// The scene's state lives in the one CModelDispMgr record, made once from
// the program heap, which also says what the model viewer shows (the
// model display, below). Main thread only.
//
// Not built yet (their owners are not): in the release, the deferred
// lighting's stage-set resources and the stand-alone scene block; in the
// build, the battle side table, the stage set table's slot-6 and slot-7
// rebuild of a staged scene, the render manager's option byte and the light manager's
// three light values and two words that a new scene starts from. The
// update's picture request and portrait camera steps, the refresh's viewer
// and model display, the build's and the release's battle effects and the
// build's battle work are ModeServices members that do nothing until their
// owners install them (the battle scene installs the battle work).

#include <cstdint>

#include "game/render/view/view_module_gallery.h"

struct SceneRenderSystems;
namespace hxgl {
class CDX9GraphicsDevice;
}

inline constexpr int32_t kMenuStageLoaded = 1;
// The scene kinds: the gallery, free mode and the online lobby show their
// models without a stage; the edit mode stands them on one.
inline constexpr int32_t kMenuSceneNoStage = 0;
inline constexpr int32_t kMenuSceneStaged = 1;
// The camera view kind a new scene starts in: the orbiting viewer for the
// staged scene, else the gallery viewer.
inline constexpr int32_t kMenuStagedViewKind = 12;
inline constexpr int32_t kMenuPlainViewKind = 4;
// The camera mode that freezes the shown model.
inline constexpr int32_t kMenuCameraHold = 2;

// ------------------------------------------------------- the model display ---
// What the viewer shows and from where. Each frame of a model screen one
// 3D model stands in the scene (an officer, two other actor kinds, a
// weapon or an item); the record names it by the first valid of its ids
// and gives the gallery viewer (game/render/view) a camera record and the
// frame's lights a lighting preset for it. The camera records are view
// target parameter records; the lighting index of a record is its first
// id byte (per-variant records: that byte + the variant). The screens
// fill the presets; the record only chooses among them.

inline constexpr int32_t kModelLightPresets = 5;
inline constexpr int32_t kModelViews = 15;  // the camera modes 0..14
inline constexpr int32_t kModelKinds = 5;
inline constexpr int32_t kModelViewPresets = kModelKinds * kModelViews;
inline constexpr int32_t kModelOfficerRecords = 100;
inline constexpr int32_t kModelEntryCRecords = 280;
inline constexpr int32_t kModelWeaponTypeRecords = 125;
inline constexpr int32_t kModelBlendTicks = 30;
// GetModelDisplayKind's answers.
inline constexpr int32_t kModelShowsOfficer = 0;
inline constexpr int32_t kModelShowsNothing = 5;
// Id ranges.
inline constexpr int32_t kModelLastOfficer = 2102;
inline constexpr int32_t kModelFirstEditOfficer = 850;
inline constexpr int32_t kModelLastEditOfficer = 2049;
inline constexpr int32_t kModelLastWeapon = 4943;

// Colours r, g, b, a; the lights' directions as yaw and pitch in degrees.
struct ModelLightPreset {
  float ambient[4] = {};
  float colours[3][4] = {};
  float angles[3][2] = {};
  float level = 0.0f;  // 0.1 when not above 0
  float gamma = 0.0f;  // 2.2 when not above 0
};
static_assert(sizeof(ModelLightPreset) == 96);

struct CModelDispMgr {
  int32_t sceneKind = kMenuSceneNoStage;
  // The menu model scene's state: the 3D part runs only while `active` is
  // set; the update that filled a block sets `picturePending` and the draw
  // clears it.
  uint8_t active = 0;
  uint8_t picturePending = 0;
  int32_t stageState = 0;  // kMenuStageLoaded: the stage is stepped and lit

  ModelLightPreset lights[kModelLightPresets];
  uint8_t lightsRead = 0;  // 1 once the light presets came from their file
  uint16_t displayFlags = 0;
  uint8_t displayByte = 0;
  // What to show, -1 each when unset.
  int32_t officerId = -1;  // 0..2102; 850..2049 edit officers
  int32_t variant = -1;    // the lighting byte of an officer's record
  int32_t otherIds[2] = {-1, -1};
  int32_t entryA = -1;  // 0..99
  int32_t entryB = -1;  // 0..279
  int32_t entryC = -1;  // 0..279
  int32_t weaponId = -1;  // 0..4943
  int32_t entryD = -1;  // 0..41
  int32_t lightPreset = -1;  // the preset last applied
  ViewTargetParams officerRecords[kModelOfficerRecords];
  ViewTargetParams entryCRecords[kModelEntryCRecords];
  ViewTargetParams weaponTypeRecords[kModelWeaponTypeRecords];
  int32_t spareWord = 0;
  // Preset kind x 15 + camera mode.
  ViewTargetParams viewPresets[kModelViewPresets];
  // The camera mode (0..14); 2 freezes the shown model.
  int32_t cameraMode = 0;
  int32_t kind = 0;  // 0..4
  uint8_t instant = 0;
  uint8_t refresh = 0;
  // The camera blend between presets.
  ViewTargetParams blendFrom;
  ViewTargetParams blendTo;
  ViewTargetParams output;
  int32_t blendTicks = 0;  // 0..30
  int32_t lastView = -1;
  int32_t lastKind = -1;
  int32_t officerId2 = -1;
  // 1: the stage's own display model (stage set model entry 61) is shown.
  int32_t externalModel = 0;
  // The light level the last lighting preset asked for (at least 0.1).
  float appliedLightLevel = 0.0f;
};

// 0 an officer (either officer id within 0..2102), 1 entryA, 2 entryC, 3 a
// weapon, 4 entryD, 5 nothing (also without a record); asked in that order.
int32_t GetModelDisplayKind(const CModelDispMgr* record);
// Applies the camera record and lighting of the first of these that holds:
// an edit officer (presets of the kind its edit record's bit 1 names), an
// officer (its own record; 100 and above share record 0), entryA (kind
// 2), entryC (its record), entryB (kind 3), a weapon (its type's record),
// entryD (kind 4). Nothing when none is set.
void UpdateModelDisplay(CModelDispMgr* record);
// UpdateModelDisplay, then a gallery viewer's angles (absolute, relative).
void UpdateModelDisplayAndView(CModelDispMgr* record, bool absolute, bool relative);
// A camera mode (0..14; others change nothing) with `flag` in both instant
// and refresh; the display updated twice and the viewer's angles put back
// ((0, 1) for modes 1 and 2, else (0, 0)).
void SetModelDisplayView(CModelDispMgr* record, int32_t view, uint8_t flag);
void ResetModelDisplayView(CModelDispMgr* record, uint8_t flag);
// The kind-0 preset of the camera mode to the viewer (kind 12 blends to
// it), its lighting applied; the viewer's angles and distance the
// preset's; refresh set, instant cleared.
void ApplyModelViewPreset(CModelDispMgr* record);
// Preset `preset` (0..4; others change nothing) into the frame's view-0
// lights: the ambient and the three directional slots; its gamma to the
// post effects when they are on.
void ApplyModelLighting(CModelDispMgr* record, int32_t preset);
// The lights of `preset` alone into the frame's view-0 lights: its ambient
// and its three directional slots (directions from the angles, colours);
// nothing without the light manager.
void ApplyLightPresetLights(const ModelLightPreset& preset);
// The stage's own display model hidden when it was shown; entryD -1.
void ResetModelDisplay(CModelDispMgr* record);
// The weapon view: camera mode 9, no officer, and `weapon` when it is
// 0..4943 or -1 (any other value keeps the record's weapon); then the
// weapon viewer refreshes its models for the record's weapon, also when
// the weapon did not change.
inline constexpr int32_t kModelWeaponView = 9;
void SetViewerWeapon(CModelDispMgr* record, int32_t weapon);
// One tick of the camera blend from the gallery's step: a new mode or
// kind starts a 30-tick blend from where the camera is; a refresh jumps.
void BlendModelCamera(CModelDispMgr* record);
// Accessors; null outside the tables.
ViewTargetParams* GetModelViewPreset(CModelDispMgr* record);
ViewTargetParams* GetOfficerModelRecord(CModelDispMgr* record, int32_t officer);  // 100+: record 0
ViewTargetParams* GetEntryCModelRecord(CModelDispMgr* record, int32_t entry);
ViewTargetParams* GetWeaponTypeModelRecord(CModelDispMgr* record, int32_t type);
void SetModelDisplayFlags(CModelDispMgr* record, uint16_t flags);

// The record, or null before it was made (or when the heap had no room).
CModelDispMgr* GetModelDispMgr();
// Makes the record once (16-byte aligned, program heap; null when the heap
// is too small) and builds the scene of `kind` around a new record
// (BuildMenuModelScene): a record that exists is returned as it is, its
// scene untouched. The render queue is set up with its buffers, also one a
// 3D scene's release left without them.
CModelDispMgr* CreateModelDispMgr(int32_t kind = kMenuSceneNoStage);
// The build of a new record, in order: the render systems of a model scene
// (CreateModelSceneRenderSystems); the battle work (ModeServices); for the
// staged kind the stage root with the product's stage side; the actor
// system (SetUpSceneActors); the camera slots with their storage and the
// collision world; the battle effects (ModeServices); the environment map
// of stage slot 2 (LoadMenuSceneEnvMap); the actors' and lighting's render
// state (RefreshActorRenderState); then the record: its
// kind, slot 0's view kind requested (12 staged, else 4), the presets read
// (LoadModelDispPresets, each file that is there) and the lighting reset
// (ResetMenuSceneLighting), the spawn parameters reset and the view applied. A part the heap has no
// room for is left out and the rest goes on; the record runs its 3D part
// (`active`) only with an actor system.
void BuildMenuModelScene(CModelDispMgr* record, int32_t kind);
// The menu models' environment map (reflections), archive file 30406, in
// stage slot 2: the active stage set's, or without a stage root the preview
// stage's record (made when none is). The slot's textures are dropped
// first; then, for a size that is not 0, a texture context read from the
// bytes and its texture count take their place. False when there is no
// slot (no heap room) or nothing was read: the slot then holds no textures.
inline constexpr int32_t kMenuSceneEnvMapFile = 30406;
bool SetMenuSceneEnvMap(const uint8_t* bytes, uint32_t size);
// SetMenuSceneEnvMap over the archive file, which is freed after.
bool LoadMenuSceneEnvMap();
// What the menu scene's build does, and a screen again once its load step
// has finished, before its model scene shows: under the render lock, the
// actors' shader parameters set again, the actor resource set asked
// whether it has loaded and the scene lighting's stage materials bound
// again (SceneLightingOf). A missing actor system or set is left out.
void RefreshActorRenderState();
// The archive files of the presets: the officer, entry C and weapon type
// records (505 of them), the view presets (75), the light presets (five;
// one file for the staged scene, another for the plain one).
inline constexpr int32_t kModelRecordsFile = 30404;
inline constexpr int32_t kModelViewPresetsFile = 30412;
inline constexpr int32_t kModelStagedLightsFile = 30413;
inline constexpr int32_t kModelPlainLightsFile = 30407;
enum MODEL_PRESET_PART_ID : int32_t {
  MODEL_PRESET_RECORDS,      // officer, entry C and weapon type records
  MODEL_PRESET_VIEWS,        // the view presets
  MODEL_PRESET_LIGHTS,       // the light presets
};
// The bytes one part takes: 48,480, 7,200 and 480.
uint32_t GetModelPresetPartBytes(MODEL_PRESET_PART_ID part);
// One part from a file's bytes (little-endian floats, then the id bytes of
// a camera record). False, the part as it was, for a null record or
// bytes, an unknown part or fewer bytes than the part takes; bytes past
// the part are not read.
bool ReadModelPresetPart(CModelDispMgr* record, MODEL_PRESET_PART_ID part, const uint8_t* bytes, uint32_t size);
// The three files of the record's scene kind read into it; a missing or
// short file leaves its part as it was. True when all three were read.
bool LoadModelDispPresets(CModelDispMgr* record);
// A new scene's light set-up: view 0's first HDR technique variant from
// the quality table (GetQualityTableValue(0, 0)); with post effects on, view 0's exposure
// range (1, 1) and middle grey 0.18; then light preset 0 applied when the
// light presets were read (else the lights keep their defaults).
void ResetMenuSceneLighting(CModelDispMgr* record);
// The scene released and the record freed when there is one
// (ReleaseMenuModelScene with the process's scene systems); nothing
// otherwise.
void ReleaseModelDispMgr();
// The front end's picture request step, then the portrait camera's, for
// the render queue's block being written; nothing without a render queue.
void StepPictureRequestsAndCloseUp();
// First, with or without a record, StepPictureRequestsAndCloseUp. While active: actor phases 1 and 2 around the opening of a block, the
// stage stepped by 1/60 s when loaded, phase 3, the collision world marked
// updating, phase 5, the stage objects,
// phase 6, the freeze of a held camera, the picture pending.
void UpdateMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems);
// While active: the actors' view 0 lists drawn; into the block the step's
// update opened, the lists registered, the stage lighting of stage record 0
// (when a stage is loaded), the one view item (the draw manager's
// viewport, depth 0..1), the cameras (with the render manager's slots),
// and the block closed; then the actor resources' release queue and loader
// stepped. Without an open block nothing goes into the queue.
void PrepareMenuModelSceneDraw(CModelDispMgr* record, SceneRenderSystems* systems);
// With a picture pending: the newest block taken under the queue's lock,
// the picture passes, the one view, the block given back; pending cleared.
void DrawMenuModelScene(CModelDispMgr* record, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The shown models changed (the edit mode's flag selection): in order the
// viewer model refreshed; the shown state reset (the picture requests
// cleared, the loaded stage's display models reset); with a stage loaded,
// the stage object of the active set's slot-5 record applied again and the
// stage's models added to the scene; the
// model display updated; a viewer of kind 4 or 12 in the first view slot
// put back to its preset angles (degrees x 0.017453292), its hold off and
// its distance the preset's, unconverted. Nothing without a record.
void RefreshMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems);
// Every 3D system the scene used torn down in order: the device's bound
// objects, the battle effect objects (their owner's), the collision world,
// the view module slots, the actor system (flushed, reset and destroyed;
// its view and work buffers go with the manager), the stage's objects then
// the stage, the preview stage's environment map the build made
// (FreePreviewStageEnvMap), the battle work (its owner's),
// the deferred lighting, the post effects (each manager also when it has
// no member in the record), the scene draw manager and the render queue,
// and whatever the build's render systems left (the light manager, the
// slot table, the render manager); then the record goes back to the heap
// (the next screen's enter makes it again).
void ReleaseMenuModelScene(SceneRenderSystems* systems);

#pragma once
// The stage objects' draw submission: every frame the objects the culling
// left visible in a view are tested against their drawing distance and the
// view's frustum, and each drawn part becomes a draw item of the frame
// block being written, added to one of the view's draw lists (the scene
// coordinators of stage_coordinators.h): skinned parts to the first list
// (the far list from class 9 on), instanced parts to the instanced list,
// cloth parts to the cloth list. The view's shadow items go to the frame's
// shadow submission block.
//
// Sections: records (the parts' draw state, the draw items), the visible
// chain, the per-view classes, the passes, parts by kind, shadow items. The draw lists, their
// opening and closing are stage_draw_lists.h.
//
// Runs on the stepping thread (or the stage worker for the per-view pass)
// and writes only block W's draw items, the lists and the parts' per-view
// states and distances; the drawing side reads the lists once they are
// sorted and filled into the block.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_coordinators.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_model_object.h"

namespace hxgl {
struct S_CAMERA;
}
struct StageObjectSet;
struct StageObjectEntry;
struct StageObjectGroup;
struct ShadowSubmissionBlock;

// ------------------------------------------------------------------ records

// A part's submission flags.
inline constexpr uint32_t kStagePartSubmitHidden = 0x2;
inline constexpr uint32_t kStagePartSubmitDisabled = 0x4;
inline constexpr uint32_t kStagePartSubmitCloth = 0x10;
inline constexpr uint32_t kStagePartSubmitAlternate = 0x40;
// A part's material kind that is drawn instanced.
inline constexpr uint8_t kStageMaterialInstanced = 6;
// Per-view part states: 0 drawn; 1 skipped; 2 and 3 fading out of sight.
inline constexpr uint8_t kStagePartViewSkipped = 1;
inline constexpr uint8_t kStagePartViewFadedA = 2;
inline constexpr uint8_t kStagePartViewFadedB = 3;
// From this level-of-detail class on a skinned part goes to the far list.
inline constexpr int32_t kStageFarListClass = 9;

// Draw items a frame block takes at most; shadow items a view gives.
inline constexpr uint32_t kStageDrawItemLimit = 1024;
inline constexpr uint32_t kStageShadowItemLimit = 512;
// The far draw distance while a demo event of type 6 runs, or with
// game-mode flag 0x800 or 0x200.
inline constexpr float kStageDrawCutOff = 10000.0f;
inline constexpr uint32_t kGameModeDrawCutOffA = 0x800;
inline constexpr uint32_t kGameModeDrawCutOffB = 0x200;

// What a part is drawn with, filled by the model set's loader: its models,
// the mesh table its model's meshes are drawn with (the shader base and
// each mesh's material slot come from the model set's shader list), the
// colour and material words, and the per-view states the submission keeps.
struct StagePartDraw {
  uint32_t submitFlags = 0;
  CStageModelObject* model = nullptr;
  CStageModelObject* alternate = nullptr;
  uint8_t materialKind = 0;
  // The definition's distance check: above 0, a part farther than this is
  // reported to the object set.
  float checkDistance = 0.0f;
  // The part's shadow class (1..3 and 7..9 are drawn into the shadow map).
  uint8_t shadowClass = 0;
  const PrimMesh* meshes = nullptr;
  uint16_t meshCount = 0;
  uint16_t opaqueCount = 0;
  uint16_t drawMode = kPrimDrawSplit;
  uint16_t shaderBase = 0;
  uint16_t recordFlags = 0;
  float colour[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t sharedPalette = 0;
  uint8_t colourOverride = 0;
  float overrideColour[2] = {1.0f, 1.0f};
  const PrimSkinInstance* skin = nullptr;
  // The part's cloth object once BindClothInstance gave it one.
  CStageClothModelObject* cloth = nullptr;

  uint8_t viewState[kStageDrawViews] = {};
  float viewDistance[kStageDrawViews] = {};
  // Set when the part was found beyond its check distance.
  uint8_t beyondCheck = 0;
};

// A draw item of a frame block: the frame's copy of the part's model
// object (its world matrix the part's), the textures and palette it is
// drawn with, the colour and material words, flags, blend, and the next
// item of its list.
struct StageDrawItem {
  CStageModelObject object;
  hxgl::S_MATRIX44 world[2];  // the root matrix the object is placed by, then bone 0
  hxgl::CDX9TexContext* textures = nullptr;
  const PrimSkinInstance* palette = nullptr;
  float colour[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t flags = 0;
  float blend = 1.0f;
  uint32_t frameBlock = 0;
  const StagePartDraw* draw = nullptr;
  StageDrawItem* next = nullptr;
};
inline constexpr uint32_t kStageDrawItemFlags = 0x0101;

// The render queue's draw item kind for stage draw items.
DrawItemKind GetStageDrawItemKind();
// The next stage draw item of the queue's block W, or null (past 1,024
// items, or without a queue). A queue whose items are of another kind
// (none, before the first take) is handed the stage's kind first: until
// then it holds no stage item a list could point at.
StageDrawItem* TakeStageDrawItem(RenderQueue* queue);

// ---------------------------------------------------------- the visible chain

// Rebuilds view v's chain from the object set's groups whose sphere lies in
// the camera's frustum, in index order. Nothing without lists or a chain.
void RegisterStageVisibleObjects(StageObjectSet* set, int32_t view, const hxgl::S_CAMERA* camera);

// The stage worker's registration ("ThreadRegisterStg"), on that worker:
// the camera the stage culls with (copied; null forgets it), then, for
// view 0 or 1, the active object set's visible chain rebuilt with it and
// the view's objects submitted (SubmitStageObjectsForView). Nothing
// without a culling camera, an active object set or its draw lists.
void SetStageCullingCamera(const hxgl::S_CAMERA* camera);
void RegisterStageViewObjects(int32_t view);

// ---------------------------------------------------------- the per-view classes

// A part's class in view v, stored in its per-view state (when it has a
// draw state) and returned:
//   0 drawn: on a preview screen, on the model display screen (game-mode
//     flag 0x1000 with 0x20 or 0x40), for a part of level-of-detail class
//     9 or more, or when it passes every test below;
//   1 (kStagePartViewSkipped) beyond its drawing distance: `distance` above
//     the set's distance of its class (0..8) + `margin` + half its size
//     (half its radius, which holds the local box's diagonal); also for a
//     null set, which has no distances, and for a distance or margin that
//     is no number;
//   2 (kStagePartViewFadedA) its sphere (of that half size) outside the view camera's frustum
//     (a view without a camera sees nothing), or the renderer reports its
//     object unseen in the view (StageServices::objectSeenInView);
//   3 (kStagePartViewFadedB) hidden by the active layout's occluder of the
//     view.
// A null part or a view other than 0 and 1: 0, nothing stored.
// The per-view pass reads the stored class (SubmitStageObjectPart) on the
// stage worker: classify on that worker within the view's pass, or on the
// stepping thread before the worker is kicked, never while it runs.
uint8_t ClassifyObjectVisibility(const StageObjectSet* set, StageObjectEntry* part, int32_t view, float distance,
                                 float margin);

// ---------------------------------------------------------------- the passes

// The per-view pass: the view's lists opened (OpenStageObjectDrawLists:
// the counters cleared, the model set's frame begun; a list that cannot
// open stops the pass); each object of the view's visible chain is
// submitted (SubmitStageObject with the drawing bias and the view's fade
// flag) while the frame has fewer than 1,024 items, then the timed objects
// (SubmitTimedSlotObjects); then the lists are sorted and closed. False
// when nothing could be opened.
bool SubmitStageObjectsForView(int32_t view, StageObjectSet* set);
// The same over every object of the set, in index order, whether or not
// the view's chain holds it.
bool SubmitStageObjectSet(int32_t view, StageObjectSet* set);
// An object outside its drawing range (IsStageObjectBeyondDrawRange; not
// on a preview screen) or outside the view's frustum is skipped; otherwise
// each of its parts is submitted.
void SubmitStageObject(StageObjectSet* set, StageObjectGroup* group, int32_t view, float bias, bool fade);
// One part: hidden or disabled parts, parts whose model has no data and
// parts whose view state is 1, 2 or 3 are not drawn; a part beyond its
// check distance is reported; the draw distance (its distance less half
// its radius, at least 0) goes with it to the cloth, instanced or skinned
// submission.
void SubmitStageObjectPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float distance, bool fade);

// ------------------------------------------------------------ parts by kind

// A skinned part into the near list (the far list from class 9 on), an
// instanced one into the instanced list: a draw item of block W with the
// part's model, its world matrix, colour and material words (the shared
// palette or the colour override when the part asks), blend 1 and flags
// 0x0101, added to the list at its draw distance. Nothing when the list is
// full (count at its capacity - 1), the frame has 1,024 items or the queue
// gives no item. True when the part was added.
bool SubmitSkinnedPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance);
bool SubmitInstancedPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance);
// A cloth part: UpdateClothPart must succeed, then the cloth object goes
// to the view's cloth list at its draw distance.
bool SubmitClothPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance);
// Binds a cloth object when the part has none (BindClothInstance), then
// the wind at the part (StageServices::windForceAt; none on a preview
// screen) as the cloth set's external force and one step of 1 / frame
// rate seconds; the cloth object takes the part's colour words. False
// without a cloth object or cloth set.
bool UpdateClothPart(StageObjectSet* set, StageObjectEntry* part);
// The force (x, y, z) as the external force of every cloth object of each
// part of the group that has a cloth set bound; parts without one are
// passed by (their next UpdateClothPart sets the wind anyway). Nothing for
// a null group or force.
void ApplyClothForce(StageObjectGroup* group, const hxgl::S_VECTOR4* force);
// The first free cloth object of the set's 64 (no model data) takes the
// part's model data, textures and a cloth set made for it; the part keeps
// its index. False when none is free or the part has no model.
bool BindClothInstance(StageObjectSet* set, StageObjectEntry* part);

// ------------------------------------------------------------ timed objects

// The timed objects of the set's sixteen slots into the view's near list,
// under the slots' lock: each used slot whose sphere (its position, its
// radius) lies in the view camera's frustum and that has bones gives one
// draw item per bone with a body and a model. A bone's centre and
// orientation are read from its body under the body's spin lock (the
// physics step moves it meanwhile); the centre is offset by the slot's
// position. The items are drawn with the slot's texture context, or the
// active model set's without one, and count against the frame's 1,024.
// The number of items added; 0 without slots, lists, camera or a view
// outside 0..1.
int32_t SubmitTimedSlotObjects(StageObjectSet* set, int32_t view);
// One bone's model at `world` into the view's near list at its distance
// (`draw` gives the model and meshes, `textures` the texture context).
// False when the list is full, the frame has 1,024 items, the queue gives
// no item or the bone has no model or meshes.
bool SubmitTimedSlotBone(StageObjectSet* set, int32_t view, const StagePartDraw* draw,
                         const hxgl::S_MATRIX44* world, hxgl::CDX9TexContext* textures, float drawDistance);

// -------------------------------------------------------------- shadow items

// The view's submitted parts with a model into the shadow submission block
// (kShadowCasterStageCloth for cloth, kShadowCasterStage otherwise, each
// with its world matrix) while fewer than 512 shadow items were given; only
// parts of shadow classes 1..3 and 7..9 are drawn into the map (the others
// are submitted with skip set).
void SubmitViewShadowItems(StageObjectSet* set, int32_t view, ShadowSubmissionBlock* block);
// The shadow coordinators' node builder for a stage caster: a node of the
// coordinator's scratch stack, in bucket 0, from the caster: a stage draw
// item (kShadowCasterStage) or the part whose cloth object is drawn
// (kShadowCasterStageCloth). False when nothing was added.
bool AddStageObject(CSceneCoordinatorTemplate* coordinator, const void* caster, int32_t kind);

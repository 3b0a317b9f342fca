#pragma once
// The stage's draw passes of one view of the frame block being drawn
// (block R): the lit objects, the objects with the far camera, the water
// surface and the height fog; and on the stepping side the camera change
// test that decides when the stage's visibility must be refreshed, and the
// stage cameras taken from the render manager's camera slots.
//
// Every pass runs between a save and a restore of the device's render
// states (StageRenderStateScope), attaches the render manager's scene
// context with the view's camera of block R, draws, and detaches. Without
// a device, render queue, render manager or scene a pass draws nothing.

#include <cstdint>

#include "game/render/frame/display_list.h"
#include "game/stage/stage_height_fog.h"
#include "game/stage/stage_draw_lists.h"

namespace hxgl {
class CCamera;
class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9Surface;
class CDX9VertexDeclaration;
class CGrassShader;
class CShader;
struct S_CAMERA;
namespace grass {
class CBlock;
class CScene;
class CWind;
}  // namespace grass
}  // namespace hxgl
struct StageSettings;
struct StageTerrain;
struct StageSkyObjects;
struct StageWaterTexturePair;

// ------------------------------------------------------------ cameras

// The camera a view last refreshed the stage's visibility for.
struct StageCameraCache {
  float eye[4] = {};
  float direction[4] = {};
  float fieldOfView = 0.0f;
  uint8_t changed = 0;
};

// Moving more than this far from the cached eye, or turning the viewing
// direction to a dot product below the limit (about 18 degrees), counts
// as a change.
inline constexpr float kStageCameraMoveLimit = 500.0f;
inline constexpr float kStageCameraTurnLimit = 0.95f;

// direction = normalised (target - eye); the flag stored in the cache and
// returned; when changed, the cache takes the eye, direction and field of
// view.
bool TestCameraChanged(const hxgl::S_CAMERA& camera, StageCameraCache* cache);
// cameras[0] from the render manager's camera slot 0, and cameras[1] from
// slot 1 in split view; a null entry is skipped. Nothing without a render
// manager.
void UpdateStageCameras(hxgl::CCamera* const cameras[2]);

// ----------------------------------------------------------- the passes

// Display lists of a view the stage fills (the render queue's stage
// slots): the objects' opaque and cut-out kinds, their translucent kind
// and their cloth.
// (SubmitStageDisplayLists fills them from the object set's lists.)
inline constexpr uint32_t kStageListOpaque = kStageListQueueSlots[kStageListNear];
inline constexpr uint32_t kStageListCutout = kStageListQueueSlots[kStageListFar];
inline constexpr uint32_t kStageListTranslucent = kStageListQueueSlots[kStageListInstanced];
inline constexpr uint32_t kStageListCloth = kStageClothQueueSlot;

// The lit objects of a view (block R): the view's directional lights and
// ambient colour into the renderer's light record (capped at its
// capacity), the blended-drawing states with the scissor test off, alpha
// testing on and the alpha reference 0, the stage-wide shaders bound into
// their slots; first pass (cull clockwise, no depth writing) the
// translucent list; second pass (no culling, depth writing, alpha
// reference 100) the opaque and cut-out lists. `context` carries the
// stage's draw runs. True when the second pass ran.
bool DrawStageLitObjectsForView(int32_t view, const PrimDrawContext& context);
// The same between a save and a restore of the render states.
bool DrawStageLitObjectsForViewSaved(int32_t view, const PrimDrawContext& context);

// The objects of a view with the view's light handed to the deferred
// lighting: cull clockwise; the opaque list with the view's camera, then
// the cut-out list with a copy of it whose far distance is the object
// set's farthest drawing distance times the resolution scale. True when
// the scene context could be attached.
bool DrawStageObjectsPass(int32_t view, const PrimDrawContext& context);

// The water surface of a view with the stage-wide ocean shader (entry
// 43): on view 0 the surface first advances by the time gathered in
// `pendingTime` (when given), which is cleared; device defaults, alpha
// blending on, cull clockwise, the stencil on; the surface drawn with the
// view's camera of block R; the stencil off. The ocean shader's technique
// choice for split-screen play waits for a technique selection of the
// engine shader. False when nothing was drawn.
bool DrawStageWater(StageWaterTexturePair* water, int32_t view, float* pendingTime = nullptr);
// The sky pass of a view as the scene frame runs it: between a save and a
// restore of the render states, the view's light set of block R into the
// renderer's light record, then DrawStageSky of the active settings.
bool DrawStageSkySaved(int32_t view);

// The sky of a view: block R's camera moved to the origin (its target by
// the same offset) with its matrices rebuilt; on view 0 the cloud phase
// flips and, for each viewport the block asks for, one plane of the
// current pair is centred above the real eye at the pair's height
// (StageServices::placeCloudPlane), takes the pair's colour and opacity
// and advances by the block's cloud time plus the record's offset. Then,
// between a save and a restore of the render states: depth test on with
// less-or-equal and no writing, alpha test off (greater, reference 0),
// alpha blending on, the record's cull mode, no stencil; the dome drawn
// with the sky camera; the star fields, then the current pair's planes.
// False when nothing was drawn.
bool DrawSky(int32_t view, StageSkyObjects* sky, float cloudTime);
// DrawSky with the settings' sky under the settings' lock (the global
// resource lock without one), with the sky time of block R; nothing when
// the settings hold no sky objects.
bool DrawStageSky(StageSettings* settings, int32_t view);

// The grass shader's view values: entry 2 the eye, 3 0.8 x the grass
// view distance v, 4 v and 5 64; each only written when it changes. True
// when one changed.
bool SetGrassShaderView(hxgl::CGrassShader* shader, const hxgl::S_CAMERA& camera, float viewDistance);
// The view's grass wind handed to the grass shader: its strength as the
// power, its direction, its calm and full amplitudes and frequencies as
// the attribute, its phase.
void SetGrassShaderWind(hxgl::CGrassShader* shader, const hxgl::grass::CWind& wind);
// The grass blocks drawn with the begun passes of the shader: per pass the
// vertex processing updated, the declaration and index stream bound, then
// every block with a pool stream and n > 0 quads bound at stream 0 with
// stride 64 and drawn as an indexed triangle list of 4n vertices and 2n
// triangles; the pass ended, and the shader at the end. The shader's
// material and option groups and fog constants wait for the grass
// material. Nothing without a shader, device or declaration.
void DrawGrassPatches(hxgl::grass::CBlock* const* blocks, uint32_t count, hxgl::CDX9VertexDeclaration* declaration,
                      hxgl::CDX9IndexStream* indices, hxgl::CShader* shader, hxgl::CDX9GraphicsDevice* device);
// The grass of a view (the stage's grass scene): when it has
// blocks, the shader takes the view's grass wind (GetGrassWind of the
// active settings) and its view values, the view's light goes to the
// deferred lighting with scale 0.15, no culling, and the blocks are drawn
// with the view's camera of block R attached. False when nothing was
// attached.
bool DrawStageGrassPass(int32_t view, const hxgl::grass::CScene* grass, hxgl::CGrassShader* shader);

// The terrain of a view into the render queue's terrain list of (view,
// block `block`): nothing without a terrain or a list. The list is built
// for the view's camera of that block with the record's far value: on the
// battle stages the whole terrain at full detail, elsewhere with the
// level of detail reaching 80,000 x the detail factor (the resolution
// scale: 1, 0.5 or 0.25). Then, when the active layout's occluder of the
// view has been built for a camera, the patches it hides leave the list.
// False when nothing was built.
bool SubmitStageTerrainForView(StageTerrain* terrain, int32_t view, uint32_t block);
// The same for the active set's terrain and block W.
bool SubmitActiveStageTerrainForView(int32_t view);
// The terrain of a view (block R) when it has a shader: cull clockwise,
// alpha blending and testing off, the view's sun light to the deferred
// lighting, the stencil tag 1 written, and the terrain drawn through its
// list of the view with the view's camera attached. The caller's bracket
// restores the states. False when nothing was drawn.
bool DrawStageTerrainPass(int32_t view, StageTerrain* terrain);
// Where the stage's depth pass draws: the colour surface the depth values
// go to, and the depth texture's surface when the device has one.
struct StageDepthTarget {
  hxgl::CDX9Surface* colour = nullptr;
  hxgl::CDX9Surface* depth = nullptr;
};
// The terrain's depth of a view (block R) into `target`, between a save
// and a restore of the render states: with the view's camera attached and
// the device not lost, the target pushed (colour and depth cleared, depth
// 1, when it has a depth texture; its colour alone cleared otherwise), no
// blending, alpha reference 0, depth test less-or-equal with writing, no
// stencil, solid Gouraud fill, cull clockwise, no sampler left reading
// the surface drawn into; the terrain drawn through its list of the view,
// and the target popped. False when nothing was drawn.
bool DrawStageDepthPass(int32_t view, StageTerrain* terrain, const StageDepthTarget& target);

// A place the stage asks ground heights of: its sampling operation (the
// engine's height-callback form) and what it samples.
struct StageHeightSource {
  float (*sample)(float x, float z, void* user) = nullptr;
  void* user = nullptr;
};
// The source's height at x and z; 0 without a source or an operation.
float SampleStageHeight(const StageHeightSource* source, float x, float z);

// DrawStageTerrainPass of the active terrain between a save and a restore
// of the render states; the stencil form writes the tag before the pass.
bool DrawStageTerrainView(int32_t view);
bool DrawStageTerrainStencil(int32_t view);
// DrawStageObjectsPass for view 0; the shadow camera block the flag asks
// for waits for the shadow views' camera blocks.
bool DrawStageObjectsView0(bool withShadowCamera, const PrimDrawContext& context);

// The height fog of a view with the stage-wide height-fog shader (entry
// 44), between a save and a restore of the render states: skipped as
// IsHeightFogDrawn says; the shader must apply its states; depth test on,
// alpha blending (source alpha, inverse source alpha), stencil test on
// with write mask 0, function less-or-equal, reference 1, mask 3, keep;
// every pass of the shader over the deferred lighting's full-screen plane
// with the pass values (StageServices::setHeightFogValues) and the
// deferred depth target. False when nothing was drawn.
bool DrawHeightFog(const StageHeightFog& fog, int32_t view);

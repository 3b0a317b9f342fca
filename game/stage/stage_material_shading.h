#pragma once
// The stage's material shading: how the stage-wide environment and pattern
// maps (stage_maps.h, slots 2 and 3 of the active stage set) are bound to a
// material's shader and cleared again, by shader kind, and the per-object
// step the display-list draws run for each mesh of a stage model object
// (emission, texture request, texture override, colour controller, stencil
// tag) or stage cloth object.
//
// Sections: environment maps, pattern maps, the stencil tag, the
// per-object steps.
//
// The map bindings run on the stepping thread when a set becomes active or
// is released; the per-object steps on the drawing thread.

#include <cstdint>

#include "game/stage/stage_shader.h"
#include "game/stage/stage_shader_set.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CShader;
struct S_MESH_GROUP;
}  // namespace hxgl
struct StageEnvMap;
struct StagePatternMap;
struct StageRoot;
struct StageTerrain;
struct PrimDrawRecord;
class CStageModelObject;
class CStageClothModelObject;

// Shader kinds of a material entry that the maps treat apart (the ocean,
// kStageShaderKindOcean, always takes the map, through stage 6).
inline constexpr int32_t kStageShaderOwnEnvMap = 6;   // its own environment-map slot
inline constexpr int32_t kStageShaderPbTerrain = 12;  // physically based blend-map terrain
inline constexpr int32_t kStageShaderPbStandard = 14;
inline constexpr int32_t kStageShaderPbTree = 15;
inline constexpr int32_t kStageShaderPbGrass = 16;

// ------------------------------------------------------- environment maps

// True for kinds 6, 8, 12, 14, 15 and 16; for any other kind when the
// shader exists and has an "EnvMap" accessory.
bool UsesStageEnvMap(const StageShader* entry);
// Binds texture `index` (clamped to the context's last texture) of the map
// to the entry's shader by its kind: kind 6 as the shader's own
// environment map; kinds 12, 14, 15, 16 the context's second texture as
// ambient-specular map 0 with intensity 1 (none, intensity 1, when the
// context has one texture); the other kinds through stage 6. Nothing
// without a map, a context or a shader, or when UsesStageEnvMap is false.
void ApplyStageEnvMapFrom(const StageEnvMap* map, int32_t index, StageShader* entry);
// The same with the active stage set's map (GetCurStageSetSlot2).
void ApplyStageEnvMap(int32_t index, StageShader* entry);
// Undoes the binding by kind (kind 6: the own map released; 12, 14-16:
// ambient-specular map 0 none with intensity 0 and stage 26 cleared;
// others using the map: stage 6 cleared), then clears stage 7 of a shader
// with a "PatternMap" accessory.
void ClearStageEnvMap(StageShader* entry);
// The shader set's 45 entries (nothing for null).
void ClearStageEnvMaps(StageShader* entries);
// The terrain's three entries, after the deferred lighting's inputs of its
// first shader are cleared (StageServices::clearTerrainDeferredInputs).
void ClearTerrainEnvMaps(StageTerrain* terrain);
// ClearTerrainEnvMaps for every built set holding a stage 0..179.
void ClearAllStageSetEnvMaps(StageRoot* root);
// With the shared stage data (`shared`, 45 entries) and an active terrain:
// on a preview screen the active terrain's entries, else every set's; then
// the shared entries. Nothing without shared data.
void ClearStageShading(StageShader* shared);

// ----------------------------------------------------------- pattern maps

// With a shader and a map context: texture `index` (clamped) on stage 7,
// "mW2Pt" the map's matrix and "fPtn" the frame value. Nothing when the
// shader has no "PatternMap" accessory.
void SetPatternMapParams(float frame, const StagePatternMap* map, int32_t index, hxgl::CShader* shader);
// For each of `count` entries: the active set's pattern map (frame 1.0,
// index 0) when its shader has a "PatternMap" accessory, then
// ApplyStageEnvMap (0, entry). `terrain`: the deferred lighting then binds
// its inputs to the third entry's shader
// (StageServices::bindTerrainDeferredInputs).
void ApplyStagePatternMaps(StageShader* entries, int32_t count, bool terrain);
// Single-shader forms on the active set's map: index 0, 0 and 1.
void ApplyMeshPatternMap(hxgl::CShader* shader);
void ApplyPatternMapIndex0(hxgl::CShader* shader);
void ApplyPatternMapIndex1(hxgl::CShader* shader);

// ---------------------------------------------------------- the stencil tag

// Stencil compare code 7 with the value as reference and mask 255, stencil
// operations keep, keep, replace (codes 0, 0, 2) and write mask 255, when
// enabled; the stencil test follows `enable`. Every state reaches the
// device only when it changes. The process-wide device when `device` is
// null; nothing without one.
void SetStencilTag(uint8_t value, bool enable, hxgl::CDX9GraphicsDevice* device = nullptr);

// --------------------------------------------------------- per-object steps

// The model object's draw settings into the shader before its meshes (the
// batch: its shown mesh group) are drawn: emission into the "EmiMap"
// values of the batch's meshes, the texture request, the texture override on stage 17, the
// "ColorController" colour and the stencil tag. (The device's
// second-material flag the engine would follow is not modelled.)
void ShadeStageModelObject(CStageModelObject* object, const hxgl::S_MESH_GROUP* batch, hxgl::CShader* shader);
// The cloth object's: alpha function greater with its reference, the
// "ColorController" colour, the texture request and the stencil tag.
void ShadeStageClothObject(CStageClothModelObject* object, hxgl::CShader* shader);

// The display-list draws' forms (RenderFrameServices members): the
// record's model object as a stage model or cloth object.
void ApplyStageObjectShaderValues(const PrimDrawRecord* record, hxgl::CShader* shader);
void ApplyStageClothShaderValues(const PrimDrawRecord* record, hxgl::CShader* shader);

#pragma once
// The engine objects of a stage's sky as the drawing set-up builds them
// from the sky container's parts: the cloud layers (the cloud textures,
// the device texture context the planes draw with, the cloud shader and
// four cloud planes in two pairs) and the night sky's star objects (up to
// two star fields with their textures and the star shader); and the water
// texture pair of the shared settings.
//
// The sky record the stage settings hold keeps one of these; the frame's
// cloud phase picks which pair of planes a frame draws.
//
// Sections: the record, building, the cloud phase, release.

#include <cstdint>

namespace hxgl {
class CCloudPlane;
class CDX9TexContext;
class CShader;
struct StarField;
}  // namespace hxgl
struct StageWaterTexturePair;

inline constexpr int32_t kStageCloudPlanes = 4;  // two pairs
inline constexpr int32_t kStageStarObjects = 2;

// The cloud planes as they are built: 16 x 16 cells of 4,000 units, two
// layers scaled 2 and 4, at least 40,000 units across (80,000 x the render
// scale otherwise), first placed around (32,000, 15,000, 32,000).
inline constexpr uint32_t kCloudPlaneCells = 16;
inline constexpr float kCloudCellSize = 4000.0f;
inline constexpr float kCloudPlaneMinSize = 40000.0f;
inline constexpr float kCloudPlaneBaseSize = 80000.0f;
inline constexpr float kCloudLayerScales[2] = {2.0f, 4.0f};
inline constexpr float kCloudPlaneStart[3] = {32000.0f, 15000.0f, 32000.0f};
// The stars' sky rotation: 35 degrees of tilt at hour 2.9333334.
inline constexpr float kStarRotation[3] = {35.0f, 2.9333334f, 0.0f};

struct StageSkyObjects {
  hxgl::CDX9TexContext* cloudTextures = nullptr;   // referenced
  hxgl::CDX9TexContext* deviceTextures = nullptr;  // two slots, referenced
  hxgl::CShader* cloudShader = nullptr;            // referenced
  hxgl::CCloudPlane* cloudPlanes[kStageCloudPlanes] = {};  // referenced
  hxgl::StarField* stars[kStageStarObjects] = {};          // referenced
  hxgl::CDX9TexContext* starTextures = nullptr;            // referenced
  hxgl::CShader* starShader = nullptr;                     // referenced
  // 0 or 1: the pair of planes drawn this frame.
  uint32_t cloudPhase = 0;
  // The sky dome's shader (an engine sky plane), referenced; none: no dome.
  hxgl::CShader* skyShader = nullptr;
  // Per pair: the planes' height above the eye, colour and opacity, which
  // the sky draw copies onto the pair every frame.
  float cloudHeight[2] = {};
  float cloudColour[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  float cloudOpacity[2] = {1.0f, 1.0f};
  // Added to the frame block's cloud time when the planes advance.
  float cloudTimeOffset = 0.0f;
  // The cull mode the sky is drawn with (Direct3D value).
  uint32_t cullMode = 1;
};

// ---------------------------------------------------------------- building

// The cloud textures from the first blob (through the texture-quality
// filter), a device texture context of two slots aimed at the cloud
// textures' first two, the cloud shader from the second blob, then the
// four planes of `renderScale` (1.0, 0.5 or 0.25), each placed at the
// start point. False at the first part that cannot be made; what was made
// stays for ReleaseStageSkyObjects.
bool BuildCloudLayers(const void* textureBlob, uint32_t textureSize, StageSkyObjects* sky, const void* shaderBlob,
                      uint32_t shaderSize, float renderScale);
// The star textures from the first blob; each of the (up to two) "_DVS"
// star files of the second blob (a container of offsets and sizes) made
// into a star field with those textures, its rotation set for the stars'
// sky (StageServices::computeSunRotation) and its size scale 1.0; then the
// star shader from the third blob. False at the first part that cannot be
// made (a container naming no star file included).
bool BuildStarObjects(const void* textureBlob, uint32_t textureSize, StageSkyObjects* sky, const void* objectBlob,
                      uint32_t objectSize, const void* shaderBlob, uint32_t shaderSize);

// The sky dome's shader from an "LHSQ" blob (an engine sky plane); false
// when none can be made.
bool BuildSkyDome(const void* shaderBlob, uint32_t shaderSize, StageSkyObjects* sky);

// The water textures of the shared settings: a description of kind 2 with
// two "GT1G" blobs. The record's two textures are dropped, then made from
// the blobs (through the texture-quality filter); true when both exist.
// False, the record untouched, for another kind.
struct StageTextureBlobs {
  int32_t kind = 0;
  const void* blobs[2] = {};
  uint32_t sizes[2] = {};
};
inline constexpr int32_t kStageTextureBlobsPair = 2;
bool LoadWaterTexturePair(const StageTextureBlobs& description, StageWaterTexturePair* record);

// ----------------------------------------------------------- cloud phase

// Drawing view 0 flips the phase (a frame draws the other pair); other
// views leave it. The phase afterwards, always 0 or 1.
uint32_t AdvanceCloudPhase(StageSkyObjects* sky, int32_t view);

// ----------------------------------------------------------------- release

// Every object dropped (destroyed with its last reference) and the record
// emptied. Nothing for null.
void ReleaseStageSkyObjects(StageSkyObjects* sky);

#pragma once
// StageTerrain: the drawable ground of a stage (slot 1 of a stage set): the
// engine terrain object, which holds the height map the terrain heights
// are read from, with the shaders, textures and physics body the stage
// gives it. Either the terrain object or its height map may be absent.
//
// The loader fills the record and its release drops the references; the
// height answers (stage_heights.h) only read it.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class CTerrain;
class IMemoryAllocator;
}  // namespace hxgl

struct StageShaderRecord;
struct StageTexturePair;

struct StageTerrain {
  hxgl::CTerrain* terrain = nullptr;  // referenced
  StageShaderRecord* shaders = nullptr;  // three records
  hxgl::IMemoryAllocator* allocator = nullptr;
  hxgl::CDX9TexContext* textureA = nullptr;  // referenced
  hxgl::CDX9TexContext* textureB = nullptr;  // referenced
  StageTexturePair* texturePair = nullptr;
  int32_t physicsBody = -1;  // 0..1023 when the terrain has one
  float farValue = 0.0f;     // the far distance of the terrain camera
};

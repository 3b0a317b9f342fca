#pragma once
// hxgl::CTerrain: the ground of a stage, a quadtree of patches of triangle
// strips over one vertex stream and one index stream, loaded from a "QFTQ"
// terrain file as one block: the object, then the layer, material, node,
// patch and strip arrays.
//
// Sections:
//   1. File records (as stored) and their in-memory forms
//   2. The abstract terrain: virtual operations in slot order, the display
//      list builder, the fields in their order

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9TexContext;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class CHeightFieldResource;
class CTerrainDisplayList;
class IMemoryAllocator;
struct S_CAMERA;
struct S_MATRIX44;

// --- 1. File records ---

struct S_TERRAIN_COUNTS {
  uint32_t layers;
  uint32_t materials;
  uint32_t nodes;
  uint32_t leafNodes;
  uint32_t patches;
  uint32_t strips;
  uint32_t vertexBytes;
  uint32_t indexBytes;
};
static_assert(sizeof(S_TERRAIN_COUNTS) == 32);

struct S_TERRAIN_PARAMETERS {
  uint8_t unused0[28];
  uint32_t renderStateWord;  // handed to the shader's render-state matching
  uint8_t unused32[28];
  float horizontalScale;     // x and z of shader register 0
  float leafPatchSize;       // the base of the level-of-detail distance
  float distanceFactor;      // read by the stage renderer's level-of-detail set-up
  uint8_t unused72[4];
  uint8_t depth;             // quadtree levels below the root
  uint8_t unused77;
  uint8_t indexSize;         // 2 or 4
  uint8_t physicallyBased;   // only a physically based shader may be attached
};
static_assert(sizeof(S_TERRAIN_PARAMETERS) == 80);
static_assert(offsetof(S_TERRAIN_PARAMETERS, renderStateWord) == 28);
static_assert(offsetof(S_TERRAIN_PARAMETERS, horizontalScale) == 60);
static_assert(offsetof(S_TERRAIN_PARAMETERS, depth) == 76);
static_assert(offsetof(S_TERRAIN_PARAMETERS, physicallyBased) == 79);

struct S_TERRAIN_VERTEX_ELEMENT {
  uint16_t stream;
  uint16_t offset;
  uint8_t type;
  uint8_t unused;
  uint8_t usage;
  uint8_t usageIndex;
};

struct S_TERRAIN_VERTEX_LAYOUT {
  uint8_t stride;
  uint8_t elementCount;
  uint8_t unused[2];
  S_TERRAIN_VERTEX_ELEMENT elements[3];
};
static_assert(sizeof(S_TERRAIN_VERTEX_LAYOUT) == 28);

struct S_TERRAIN_LAYER {
  int16_t textureIndex;        // into the layer texture container
  int16_t secondTextureIndex;  // the same container
  uint8_t flags;               // kTerrainLayerBlended, kTerrainLayerHasVector
  uint8_t unused[3];
  float parameterA;
  float parameterB;
  float vector[4];
};
static_assert(sizeof(S_TERRAIN_LAYER) == 32);
inline constexpr uint8_t kTerrainLayerBlended = 0x1;
inline constexpr uint8_t kTerrainLayerHasVector = 0x4;

struct S_TERRAIN_MATERIAL {
  float heightScale;
  float heightOffset;
  int16_t textureIndexB;     // into extra texture container B
  int16_t textureBaseA;      // index base into extra texture container A
  uint8_t unused[4];
  float vector1[4];          // shader register 8
  float vector2[4];          // shader register 4
};
static_assert(sizeof(S_TERRAIN_MATERIAL) == 48);

// The 40 bytes of node data, as stored. An inner node is followed in
// memory by its four child pointers (S_TERRAIN_INNER_NODE).
struct S_TERRAIN_NODE {
  float centre[4];   // the fourth multiplies the distance term of plane tests
  float halfExtents[3];
  float unused28;
  uint32_t patch;    // only meaningful where the node has geometry
  uint8_t unused36;
  uint8_t flags;     // kTerrainNodeInner, kTerrainNodeNoGeometry
  uint8_t unused38[2];
};
static_assert(sizeof(S_TERRAIN_NODE) == 40);
inline constexpr uint8_t kTerrainNodeInner = 0x1;
inline constexpr uint8_t kTerrainNodeNoGeometry = 0x4;

struct S_TERRAIN_INNER_NODE {
  S_TERRAIN_NODE node;
  S_TERRAIN_NODE* children[4];  // null for a missing child
};
static_assert(offsetof(S_TERRAIN_INNER_NODE, children) == 40);

// Node strides in the block: every node starts on a 16-byte boundary.
inline constexpr uint32_t kTerrainLeafNodeStride = (sizeof(S_TERRAIN_NODE) + 15) / 16 * 16;
inline constexpr uint32_t kTerrainInnerNodeStride = (sizeof(S_TERRAIN_INNER_NODE) + 15) / 16 * 16;
// File sizes of a node: data, 20 unread bytes, four child indices.
inline constexpr uint32_t kTerrainFileLeafNodeSize = 60;
inline constexpr uint32_t kTerrainFileInnerNodeSize = 76;

// The children of an inner node; null for a leaf.
inline S_TERRAIN_NODE* const* TerrainNodeChildren(const S_TERRAIN_NODE* node) {
  return (node->flags & kTerrainNodeInner) != 0
             ? reinterpret_cast<const S_TERRAIN_INNER_NODE*>(node)->children
             : nullptr;
}

struct S_TERRAIN_PATCH {
  uint32_t firstStrip;
  uint16_t stripCount;  // T
  uint16_t markA;       // 0 < A <= B <= C <= T in well-formed data
  uint16_t markB;
  uint16_t markC;
  int16_t material;
  uint8_t level;        // quadtree level, 0 at the root
  uint8_t flags;        // which strip ranges exist
  // The second part: in memory the start is counted in indices.
  uint32_t vertexOffset;  // bytes into the vertex stream
  uint32_t startIndex;
};
static_assert(sizeof(S_TERRAIN_PATCH) == 24);

struct S_TERRAIN_STRIP {
  // A technique id of the shader library (0 standing for 0x10000000), or,
  // while a shader is attached, the index of that technique.
  uint16_t technique;
  uint8_t flags;          // bits 1, 2, 3: extra textures
  uint8_t textureOffset;  // added to the material's index base into container A
  uint8_t layerCount;     // at most three
  uint8_t layers[3];
  uint32_t minIndex;
  uint32_t vertexCount;
  uint32_t startIndex;    // relative to the patch's start index
  uint32_t indexCount;    // a strip of indexCount - 2 triangles
};
static_assert(sizeof(S_TERRAIN_STRIP) == 24);

inline constexpr uint32_t kTerrainDefaultTechniqueId = 0x10000000;
inline constexpr uint32_t kTerrainSecondTechniqueId = 0x30000000;

// --- 2. The abstract terrain ---

class CTerrain : public CResource {
 public:
  enum SLOT_ID : int32_t {
    SLOT_INITIALIZE = 3,
    SLOT_GET_KIND = 4,
    SLOT_COLLECT_TECHNIQUE_IDS = 5,
    SLOT_DRAW = 9,
    SLOT_DRAW_SECONDARY = 10,
    SLOT_DRAW_OVERLAY = 11,
  };

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: the destructor, then the block goes back to its allocator.
  void Destroy() override;

  virtual bool Initialize(CDX9GraphicsDevice* device);                // 3
  virtual uint32_t GetKind() const = 0;                               // 4
  virtual uint32_t CollectTechniqueIds(uint32_t* ids, uint32_t byteSize) const = 0;  // 5
  virtual bool HasGeometryQuery() const = 0;                          // 6
  virtual bool UsesDistanceMorphing() const = 0;                      // 7
  virtual uint32_t ReservedQuery() const = 0;                         // 8
  virtual void Draw(CDX9GraphicsDevice* device, const CTerrainDisplayList* list, void* objectA,
                    void* objectB) = 0;                               // 9
  virtual void DrawSecondary(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) = 0;  // 10
  virtual void DrawOverlay(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) = 0;    // 11

  // Selects the patches of `terrain` in the view of `camera` into `list`
  // (terrain_display_list.cpp). False only for a null list.
  static bool BuildDisplayList(const S_MATRIX44* worldMatrix, CTerrainDisplayList* list,
                               const CTerrain* terrain, const S_CAMERA* camera, float lodScale);
  // FLT_MAX when screenFactor is not above 0.
  static float GetLodDistance(const CTerrain* terrain, float screenFactor, float fovy);

  const S_TERRAIN_NODE* Root() const { return counts.nodes != 0 ? nodes : nullptr; }

  // --- fields, in order ---
  IMemoryAllocator* allocator = nullptr;
  S_TERRAIN_COUNTS counts{};
  S_TERRAIN_PARAMETERS parameters{};
  S_TERRAIN_LAYER* layers = nullptr;
  S_TERRAIN_MATERIAL* materials = nullptr;
  S_TERRAIN_NODE* nodes = nullptr;  // node 0, the root; the rest follow it at their strides
  S_TERRAIN_PATCH* patches = nullptr;
  S_TERRAIN_STRIP* strips = nullptr;
  uint32_t reserved = 0;
  CDX9TexContext* layerTextures = nullptr;   // referenced
  CDX9TexContext* secondTextures = nullptr;  // referenced
  CHeightFieldResource* heightMap = nullptr; // referenced
  CDX9VertexDeclaration* declaration = nullptr;
  CDX9VertexStream* vertices = nullptr;
  CDX9IndexStream* indices = nullptr;
  uint32_t vertexStride = 0;
  float depthBias = 0.0f;
  uint32_t flags = 0;  // kTerrainDepthBiasSet

 protected:
  CTerrain() { refCount_ = 1; }
  ~CTerrain() override;
};

inline constexpr uint32_t kTerrainDepthBiasSet = 0x1;

}  // namespace hxgl

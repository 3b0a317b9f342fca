#pragma once
// hxgl::CSkinnedClothObject: a cloth sheet whose vertices are bones of the
// model (a skirt, a sash, a cape built from strands of joints), one per
// 224-byte skinned-cloth descriptor.
//
// Sections: the records, the descriptor view, the object.
//
// Vertices outside the simulated ranges are skinned to model nodes (or to
// earlier vertices) every update; those inside move with position Verlet
// under gravity, wind with noise, drag, the frame's inertia, the grid
// constraints of the Verlet kind (with a per-vertex fixed flag), and
// collisions. At most one fixed step per update. After a step every vertex
// gets an orthonormal matrix from its neighbours, and the set writes those
// into the owner's bone palette, so the cloth is drawn by plain skinning.
//
// One allocation: the object, three position arrays that rotate between
// updates (positions, previous positions, last result), the vertex
// matrices, then the base's tail. The direction array and the collision
// scratch come from the set's work buffer.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/scene/model_data.h"

namespace hxgl {

// --- The records ---

// The 144-byte parameter block at descriptor byte 48.
struct SkinnedClothParameters {
  float gravityScale;
  float dragA;
  float dragB;
  float damping;     // clamped to 0..1 where used
  float stiffnessH;  // each clamped to 0..1 where used
  float stiffnessV;
  float stiffnessD;
  float twist[3];  // lower, upper, stiffness
  float swing[3];
  float collisionParameter;
  float rate;
  float warmUpTime;
  float warmUpStep;
  float noiseAmplitude;  // clamped to 0..1 at set-up
  float noiseFrequency;
  uint8_t bendToRest;
  uint8_t reserved0;
  uint8_t iterations;
  uint8_t reserved1[65];
};
static_assert(sizeof(SkinnedClothParameters) == 144);

struct SkinnedVertexLink {
  int32_t left;
  int32_t right;
  int32_t up;
  int32_t down;
  float restRight;
  float restDown;
  uint32_t flags;  // bit 0: fixed, placed by skinning alone
  uint32_t reserved;
};
static_assert(sizeof(SkinnedVertexLink) == 32);

// A vertex placed from up to four sources: a positive weight names a
// model node, a weight <= 0 an earlier vertex (weight -w).
struct SkinnedSkinRecord {
  uint32_t vertex;
  uint32_t count;
  int32_t sources[4];
  float weights[4];
  uint32_t reserved[2];
};
static_assert(sizeof(SkinnedSkinRecord) == 48);

struct SkinnedChunkEntry {
  uint32_t tag;
  uint32_t offset;  // from the chunk data base
  uint32_t reserved[2];
};
static_assert(sizeof(SkinnedChunkEntry) == 16);

// The tag of the blend-weight chunk ("0WLB" in file order).
inline constexpr uint32_t kSkinnedBlendChunkTag = 0x424C5730u;

struct SkinnedRange {
  uint32_t first;
  uint32_t last;  // inclusive; first > last is empty
};

// --- The descriptor view ---

struct SkinnedDescriptorView {
  int32_t node;
  uint32_t vertices;
  uint32_t groupCount;
  uint32_t skinCount;
  uint32_t chunkCount;
  uint32_t chunkBytes;  // the chunk data's size, as the file gives it
  uint32_t rangeCount;
  SkinnedClothParameters parameters;
  const S_VECTOR4* rest;
  const SkinnedVertexLink* links;
  const int32_t* drivenNodes;
  const uint32_t* groups;
  const SkinnedSkinRecord* skins;
  const SkinnedChunkEntry* chunks;
  const uint8_t* chunkData;
  const SkinnedRange* ranges;

  static SkinnedDescriptorView From(const S_MODEL_SKINNED_CLOTH_RECORD* d);
};

// --- The object ---

class CSkinnedClothObject : public CClothBaseObject {
 public:
  // Null when the descriptor is refused (no vertices or arrays, a link,
  // skin source or vertex out of range, no positive rate) or there is no
  // memory; the set then keeps a null entry.
  static CSkinnedClothObject* Create(ClothSet* set, const S_MODEL_SKINNED_CLOTH_RECORD* descriptor, CModelData* data,
                                     IModelAttachment* owner, CModelData* subData);

  void Update(float dt, const ClothPoseSnapshot* snapshot) override;
  void RefreshSkipMask() override;  // slot 3

  void CopyParameters(const SkinnedClothParameters& block);
  void Reset(S_VECTOR4* directions, const ClothPoseSnapshot* snapshot, bool teleported);
  void Step(S_VECTOR4* directions, const ClothPoseSnapshot* snapshot, float dt);
  void SkinVertices(S_VECTOR4* positionsOut, S_VECTOR4* directions, const ClothPoseSnapshot* snapshot) const;
  void SolveConstraints();
  void BuildVertexMatrices();
  void ClearVelocities(const ClothPoseSnapshot* snapshot);
  // Vertex matrix x world matrix into the palette slots of the owner's
  // node map for `variation` (slots past `paletteSize` skipped); sub-model
  // nodes are skipped.
  void WriteBones(S_MATRIX44* palette, uint32_t paletteSize, uint32_t variation) const;
  // The same through the snapshot's palettes and maps (sub-model nodes
  // through the sub-model's).
  void WriteBonesFromSnapshot(const ClothPoseSnapshot* snapshot) const;

  float rate = 0;
  float normalDrag = 0;
  float tangentialDrag = 0;
  float collisionParameter = 0;
  float timeRemainder = 0;
  S_VECTOR4* positions = nullptr;
  S_VECTOR4* previousPositions = nullptr;
  S_VECTOR4* lastResult = nullptr;
  const S_MODEL_SKINNED_CLOTH_RECORD* descriptor = nullptr;
  SkinnedDescriptorView view{};
  float warmUpTime = 0;
  float warmUpStep = 0;
  float simulatedTime = 0;
  float noiseAmplitude = 0;
  float noiseFrequency = 0;
  S_MATRIX44 referenceFrame;
  S_MATRIX44 inverseReferenceFrame;
  SkinnedClothParameters parameters{};
  const uint8_t* blendWeights = nullptr;  // n floats, or null
  S_MATRIX44* vertexMatrices = nullptr;
  uint32_t scratchReservation = 0;

  // CreateKind constructs through it.
  friend class CClothBaseObject;

 private:
  CSkinnedClothObject(uint32_t blockSize, uint32_t derivedSize, ClothSet* set,
                      const S_MODEL_SKINNED_CLOTH_RECORD* descriptor, const SkinnedDescriptorView& view,
                      CModelData* data, IModelAttachment* owner, CModelData* subData, uint8_t* arrays);
  void SetUp(uint8_t* arrays);
  // Calls visit(first, end) for every non-empty simulated range.
  template <typename Visit>
  void ForEachRange(Visit visit) const;
};

}  // namespace hxgl

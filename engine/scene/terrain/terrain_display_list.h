#pragma once
// hxgl::CTerrainDisplayList: the patches of one terrain chosen for one view
// and frame, each with its near and far distance along the horizontal view
// direction. The list carries its own copy of the camera and of the
// terrain's world matrix, so the drawing side never reads the live camera.
//
// Also here: the terrain box transform that takes node boxes into the
// occluder's space, and the morph classification of a patch.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/camera.h"

namespace hxgl {

class COccluder;
class IMemoryAllocator;
struct S_TERRAIN_NODE;
struct S_TERRAIN_PATCH;

struct S_TERRAIN_LIST_ENTRY {
  const S_TERRAIN_NODE* node;
  const S_TERRAIN_PATCH* patch;
  float nearDistance;
  float farDistance;
};

inline constexpr uint32_t kTerrainListWorldNotIdentity = 0x1;

class CTerrainDisplayList : public CResource {
 public:
  // Room for `capacity` entries; null without an allocator (none given and
  // no system allocator) or when the allocation fails.
  static CTerrainDisplayList* Create(IMemoryAllocator* allocator, uint32_t capacity);
  // The morph class of entry i for a patch of `level` (1, 2 or 3), and the
  // plane that gives 0 at the morph start and 1 at the patch's size.
  static int32_t ClassifyPatch(int32_t level, const CTerrainDisplayList* list, S_VECTOR4* morphPlane,
                               uint32_t i);
  // Drops the entries whose node box the transform's occluder hides; the
  // rest keep their order.
  static void RemoveOccluded(const struct S_TERRAIN_BOX_TRANSFORM* transform, CTerrainDisplayList* list);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  void Destroy() override;

  // Clamped to 0..1.
  void SetMorphStartFraction(float fraction);

  // --- fields, in order ---
  IMemoryAllocator* allocator = nullptr;
  S_CAMERA camera{};
  S_MATRIX44 world{};
  S_VECTOR4 front{};     // (nx, 0, nz, d): the horizontal view direction through the eye
  S_VECTOR4 frontAbs{};  // |nx|, 0, |nz|, 0
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t quadrant = 0;
  float rootRange = 0.0f;
  float morphStart = 0.0f;
  uint32_t flags = 0;    // kTerrainListWorldNotIdentity
  S_TERRAIN_LIST_ENTRY* entries = nullptr;

 private:
  CTerrainDisplayList() { refCount_ = 1; }
  ~CTerrainDisplayList() override = default;
};

struct S_TERRAIN_BOX_TRANSFORM {
  const COccluder* occluder;
  uint8_t transformed;
  S_VECTOR4 axes[3];  // the matrix rows divided by their lengths, fourth element kept
  S_VECTOR4 translation;
  S_VECTOR4 lengths;  // the three row lengths and 1
};

void MakeTerrainBoxTransform(S_TERRAIN_BOX_TRANSFORM* out, const COccluder* occluder, bool transformFlag,
                             const S_MATRIX44* matrix);
// The box of a node as the occluder is asked about it: flat nodes get a
// small half height, and with the transform the box moves into its space.
void MakeTerrainNodeBox(const S_TERRAIN_BOX_TRANSFORM* transform, const S_TERRAIN_NODE* node, S_ORIENTED_BOX* out);

}  // namespace hxgl

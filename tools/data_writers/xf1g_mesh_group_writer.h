#pragma once
// Xf1gMeshGroupWriter: a mesh particle group (kind 7) of an effect file's
// particle set: the kind's own 40 record bytes (mesh scale, selection mode,
// level count, links to the thresholds and the draw-part indices, the run
// time's container word left 0) and the two level tables as nodes.
//
//   datawriters::Xf1gMeshGroup mesh;
//   mesh.thresholds = {10, 20};
//   mesh.indices = {0, 1};
//   datawriters::AddMeshParticleGroup(&set, group, mesh);

#include <array>
#include <cstdint>
#include <vector>

#include "tools/data_writers/xf1g_writer.h"

namespace datawriters {

struct Xf1gMeshGroup {
  std::array<float, 3> scale = {1.0f, 1.0f, 1.0f};
  uint16_t selectMode = 0;
  // One threshold and one draw-part index a level; `levels` overrides the
  // written count when set (for broken files).
  std::vector<float> thresholds;
  std::vector<uint32_t> indices;
  int32_t levels = -1;
};

inline constexpr uint32_t kXf1gMeshGroupKindBytes = 40;
inline constexpr uint32_t kXf1gMeshParticleBytes = 176;

// Appends the level tables and the group (kind 7; the caller gives a stride
// and template of at least the mesh particle's 176 bytes); returns the
// record's node index.
uint32_t AddMeshParticleGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gMeshGroup& mesh);

}  // namespace datawriters

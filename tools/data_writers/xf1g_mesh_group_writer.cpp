/*
 * Adds a mesh particle group to a set: the two level tables go in first, because the group's
 * record links to them by node index.
 */
#include "tools/data_writers/xf1g_mesh_group_writer.h"

#include <algorithm>
#include <cstring>

namespace datawriters {

namespace {

template <typename T>
void Put(std::vector<uint8_t>* out, size_t at, T value) {
  std::memcpy(out->data() + at, &value, sizeof(value));
}

template <typename T>
uint32_t AddTable(Xf1gSet* set, const std::vector<T>& values) {
  Xf1gNode node;
  // An empty table still gets one zero word, so its node isn't empty.
  node.bytes.resize(std::max<size_t>(values.size(), 1) * 4, 0);
  for (size_t i = 0; i < values.size(); ++i) Put(&node.bytes, 4 * i, values[i]);
  set->nodes.push_back(std::move(node));
  return static_cast<uint32_t>(set->nodes.size() - 1);
}

}  // namespace

uint32_t AddMeshParticleGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gMeshGroup& mesh) {
  const uint32_t thresholds = AddTable(set, mesh.thresholds);
  const uint32_t indices = AddTable(set, mesh.indices);
  // Replaces whatever kind the caller gave.
  group.kind = 7;
  std::vector<uint8_t>& bytes = group.kindBytes;
  bytes.assign(kXf1gMeshGroupKindBytes, 0);
  for (size_t i = 0; i < 3; ++i) Put(&bytes, 4 * i, mesh.scale[i]);
  Put(&bytes, 16, mesh.selectMode);
  // A negative levels means the number of thresholds; indices has no part in the count.
  const size_t levels = mesh.levels >= 0 ? static_cast<size_t>(mesh.levels) : mesh.thresholds.size();
  Put(&bytes, 18, static_cast<uint16_t>(levels));
  // Added to the links the group already carries.
  group.kindLinks.push_back({580, thresholds, 0});
  group.kindLinks.push_back({584, indices, 0});
  return AddParticleGroup(set, group);
}

}  // namespace datawriters

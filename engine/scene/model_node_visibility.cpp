#include "engine/scene/model_node_visibility.h"

#include <bitset>

#include "engine/core/math/pose.h"

namespace hxgl {

namespace {

// In-subtree marks for the nodes from `start` on, kept on the stack: one
// forward pass decides each node from its parent's mark, parents coming
// first. A node past the window (only in very large models) walks up to
// its first ancestor inside the window and takes that one's mark.
constexpr uint32_t kMarkWindow = 8192;

void ResetNode(S_MODEL_NODE_VISIBILITY* model, uint32_t node) {
  model->visited[node] = 1;
  uint8_t* flags = model->elementFlags + uint64_t{node} * model->elementsPerNode;
  for (uint32_t e = 0; e < model->elementsPerNode; ++e) {
    if (flags[e] == 0) continue;
    flags[e] = 0;
    if (model->setFlagCount > 0) --model->setFlagCount;
  }
}

}  // namespace

void ResetSubtreeVisibility(S_MODEL_NODE_VISIBILITY* model, uint32_t start) {
  if (model == nullptr || model->visited == nullptr || start >= model->nodeCount) return;
  if (model->elementsPerNode != 0 && model->elementFlags == nullptr) return;
  ResetNode(model, start);
  // Node ids beyond int32 cannot be walked with the parent words.
  if (model->parents == nullptr || model->nodeCount > static_cast<uint32_t>(INT32_MAX)) return;
  std::bitset<kMarkWindow> inSubtree;
  inSubtree[0] = true;
  const uint64_t windowEnd = uint64_t{start} + kMarkWindow;
  for (uint32_t node = start + 1; node < model->nodeCount; ++node) {
    // A broken parent word reads as no parent: the node is outside.
    int32_t k = OrderedParent(model->parents, static_cast<int32_t>(node));
    while (k >= 0 && static_cast<uint64_t>(k) >= windowEnd) k = OrderedParent(model->parents, k);
    const bool inside = k >= static_cast<int32_t>(start) && inSubtree[static_cast<uint32_t>(k) - start];
    if (!inside) continue;
    if (node < windowEnd) inSubtree[node - start] = true;
    ResetNode(model, node);
  }
}

}  // namespace hxgl

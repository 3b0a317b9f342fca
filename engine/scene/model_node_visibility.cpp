#include "engine/scene/model_node_visibility.h"

namespace hxgl {

namespace {

bool IsInSubtree(const S_MODEL_NODE_VISIBILITY& model, uint32_t start, uint32_t node) {
  uint32_t k = node;
  while (k > start) {
    const int32_t parent = model.parents[k];
    // Parents come first; anything else would walk in a loop.
    if (parent < 0 || static_cast<uint32_t>(parent) >= k) return false;
    k = static_cast<uint32_t>(parent);
  }
  return k == start;
}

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
  if (model->parents == nullptr) return;
  for (uint32_t node = start + 1; node < model->nodeCount; ++node) {
    if (IsInSubtree(*model, start, node)) ResetNode(model, node);
  }
}

}  // namespace hxgl

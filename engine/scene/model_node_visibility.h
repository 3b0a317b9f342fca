#pragma once
// The per-node visibility state of a model: a visited flag per node, a run
// of element flags per node, and the number of element flags set over the
// whole model. Nodes follow the pose's order: parents[i] < i for every
// node but the root, node 0, whose parent word is never read.

#include <cstdint>

namespace hxgl {

struct S_MODEL_NODE_VISIBILITY {
  uint32_t nodeCount = 0;
  uint32_t elementsPerNode = 0;
  const int32_t* parents = nullptr;   // nodeCount entries
  uint8_t* visited = nullptr;         // nodeCount flags
  uint8_t* elementFlags = nullptr;    // nodeCount x elementsPerNode flags, node by node
  uint32_t setFlagCount = 0;
};

// For `start` and every descendant of it (walking parent links upwards
// reaches `start`): sets the visited flag and clears the element flags,
// taking each one that was set off the count. One pass over the nodes
// after `start`. A parent word that breaks the order (the node itself or a
// later one) reads as no parent, so that node and its own descendants are
// outside; without parent words only `start` is reset; a start past the
// nodes does nothing.
void ResetSubtreeVisibility(S_MODEL_NODE_VISIBILITY* model, uint32_t start);

}  // namespace hxgl

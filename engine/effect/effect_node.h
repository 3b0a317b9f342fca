#pragma once
// Effect data nodes: the small records of a particle set block, each tagged
// with a kind that selects a row of its family's constant operation table.
// Nodes have no virtual functions and are used in place in every copy of
// the block, so all their state (bound row, begun flag) lives in the copy.
//
// Kind dispatch calls the row of the node's kind each time; bound dispatch
// binds the node once (its owner stores the row in the header) and calls
// that row afterwards without looking at the kind.
//
// The bound-row word is 32 bits wide, too narrow for a row address: it
// keeps the row's index plus one (0 = unbound), resolved against the
// family's table by the family's own code.

#include <cstddef>
#include <cstdint>

namespace hxgl {

struct EffectNodeHeader {
  uint32_t size;      // the node's size in bytes; operations do not read it
  int32_t kind;       // the row in the family's table
  uint32_t boundRow;  // row index + 1 while bound (field operators: target byte offset)
  uint32_t begun;     // 1 between Begin and End
};
static_assert(sizeof(EffectNodeHeader) == 16);
static_assert(offsetof(EffectNodeHeader, kind) == 4);
static_assert(offsetof(EffectNodeHeader, boundRow) == 8);
static_assert(offsetof(EffectNodeHeader, begun) == 12);

enum EFFECT_NODE_FAMILY_ID : uint32_t {
  EFFECT_NODE_PARAM_CURVE,
  EFFECT_NODE_FIELD_OPERATOR,
  EFFECT_NODE_EMITTER_SHAPE,
  EFFECT_NODE_FALLOFF,
  EFFECT_NODE_INFLUENCE_FIELD,
  EFFECT_NODE_UV_FRAME_TABLE,  // kind in word 0, no header
  EFFECT_NODE_MOTION,
  EFFECT_NODE_FORCE,
  EFFECT_NODE_VECTOR_SOURCE,
  EFFECT_NODE_ROTATION,
  EFFECT_NODE_TORQUE,
  EFFECT_NODE_COLLISION_SHAPE,
  EFFECT_NODE_REGION_TEST,
  EFFECT_NODE_ATTACHMENT,   // the particle system's attachment transforms
  EFFECT_NODE_FORCE_FIELD,  // the particle system's force fields
  EFFECT_NODE_FAMILY_COUNT,
};

// Rows of each family's table, by EFFECT_NODE_FAMILY_ID.
inline constexpr uint32_t kEffectNodeFamilyRows[EFFECT_NODE_FAMILY_COUNT] = {
    12, 29, 12, 6, 8, 5, 12, 17, 21, 19, 12, 5, 5, 2, 20};

// Operations of the expression evaluator's tables, by what they compute.
enum EFFECT_PROGRAM_TABLE_ID : uint32_t {
  EFFECT_PROGRAM_SCALAR,
  EFFECT_PROGRAM_VECTOR,
  EFFECT_PROGRAM_MATRIX,
  EFFECT_PROGRAM_ANGLE_PAIR,
  EFFECT_PROGRAM_STATEMENT,
  EFFECT_PROGRAM_REFERENCE,
  EFFECT_PROGRAM_TABLE_COUNT,
};
inline constexpr uint32_t kEffectProgramOperations[EFFECT_PROGRAM_TABLE_COUNT] = {48, 40, 20, 4, 6, 5};
// Where a program node of any family (operators, falloffs, forces, motion,
// rotation) keeps its stored program.
inline constexpr uint32_t kNodeProgramAt = 28;

// Whether `kind` names a row of the family's table.
constexpr bool IsEffectNodeKind(EFFECT_NODE_FAMILY_ID family, int32_t kind) {
  return family < EFFECT_NODE_FAMILY_COUNT && kind >= 0 &&
         static_cast<uint32_t>(kind) < kEffectNodeFamilyRows[family];
}

// Stores the row the owner bound; the row must be a row of the family.
inline void BindEffectNode(EffectNodeHeader* node, uint32_t row) { node->boundRow = row + 1; }
inline void UnbindEffectNode(EffectNodeHeader* node) { node->boundRow = 0; }
inline bool IsEffectNodeBound(const EffectNodeHeader* node) { return node->boundRow != 0; }
// Bound to the row of its own kind: a row a file left there is not a binding.
inline bool IsEffectNodeBoundToOwnRow(const EffectNodeHeader* node) {
  return node->boundRow != 0 && node->boundRow - 1 == static_cast<uint32_t>(node->kind);
}
// Neither bound nor begun, as a node fresh from a file must be treated.
inline void ResetEffectNode(EffectNodeHeader* node) {
  node->boundRow = 0;
  node->begun = 0;
}
// The bound row; only meaningful while bound.
inline uint32_t BoundEffectNodeRow(const EffectNodeHeader* node) { return node->boundRow - 1; }

// The header of a node in effect data (nodes lie at 4-byte boundaries).
inline EffectNodeHeader* NodeHeaderOf(uint8_t* node) { return reinterpret_cast<EffectNodeHeader*>(node); }
inline const EffectNodeHeader* NodeHeaderOf(const uint8_t* node) {
  return reinterpret_cast<const EffectNodeHeader*>(node);
}

// Bound dispatch for the families whose first operation is Bind(node):
// the kind's Bind, then its row stored.
template <typename Row, size_t N>
void BindNodeToKindRow(const Row (&table)[N], uint8_t* node) {
  const uint32_t row = static_cast<uint32_t>(NodeHeaderOf(node)->kind);
  table[row].Bind(node);
  BindEffectNode(NodeHeaderOf(node), row);
}
// The row a node was bound to.
template <typename Row, size_t N>
const Row& BoundRowOf(const Row (&table)[N], const uint8_t* node) {
  return table[BoundEffectNodeRow(NodeHeaderOf(node))];
}

// Runs `begin` only when the node has not begun, marking it begun first;
// true when it ran.
template <typename Begin>
bool BeginEffectNode(EffectNodeHeader* node, Begin&& begin) {
  if (node->begun != 0) return false;
  node->begun = 1;
  begin();
  return true;
}

// Runs `end` only when the node has begun, clearing the flag after; true
// when it ran.
template <typename End>
bool EndEffectNode(EffectNodeHeader* node, End&& end) {
  if (node->begun == 0) return false;
  end();
  node->begun = 0;
  return true;
}

}  // namespace hxgl

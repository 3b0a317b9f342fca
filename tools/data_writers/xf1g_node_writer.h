#pragma once
// Writers of the behaviour nodes inside an "XF1G" particle set block:
// parameter curves, field operators, falloffs and influence fields, UV
// frame tables, force fields, particle forces and vector sources, rotation
// and torque nodes, motion nodes. Each returns an Xf1gNode whose bytes
// follow the node's layout; embedded nodes (the curve in an operator, the
// source in a force) are copied into their owner with Embed, linked nodes
// (children, tables) are separate nodes of the set named by index.
//
//   Xf1gNode op = CurveOperator(0, 48, 108, -1, -1, 0, ParamCurveNode(0, {0, -1, 1, -1}));
//   set.nodes.push_back(op);

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tools/data_writers/xf1g_writer.h"

namespace datawriters {

using Xf1gVector = std::array<float, 4>;

// --- generic pieces ---

// A node of `bytes` (at least the 16-byte header) with its size word and
// kind; `word8` is the header's third word (an operator's target).
Xf1gNode NodeWithHeader(uint32_t bytes, int32_t kind, uint32_t word8 = 0);
void PutNodeWord(Xf1gNode* node, uint32_t at, uint32_t value);
void PutNodeFloat(Xf1gNode* node, uint32_t at, float value);
void PutNodeVector(Xf1gNode* node, uint32_t at, const Xf1gVector& v);
void PutNodeMatrix(Xf1gNode* node, uint32_t at, const std::array<float, 16>& m);
// Copies `inner` (bytes and links) into `outer` at `at`, growing it.
void Embed(Xf1gNode* outer, uint32_t at, const Xf1gNode& inner);
// A link word at `at` designating node `target` (+ offset).
void LinkNode(Xf1gNode* node, uint32_t at, uint32_t target, uint32_t offset = 0);
// `count` words at `at`, each linking to the next target in `targets`.
void LinkNodes(Xf1gNode* node, uint32_t at, const std::vector<uint32_t>& targets);
// A table of links (an operator list).
Xf1gNode LinkTable(const std::vector<uint32_t>& targets);

// --- curves and field operators ---

Xf1gNode ParamCurveNode(int32_t kind, std::initializer_list<float> parameters);  // A, B, C, ...
// Curve operator kinds 0-3, 9-12; negative offsets are written as given.
Xf1gNode CurveOperator(int32_t kind, int32_t target, int32_t timeAt, int32_t lifetimeAt, int32_t scaleAt, float period,
                       const Xf1gNode& curve);
// Impulse kinds 5, 14-16; pairs of (time, value).
Xf1gNode ImpulseOperator(int32_t kind, int32_t target, int32_t timeAt, int32_t scaleAt, float period,
                         const std::vector<std::pair<float, float>>& impulses);
// Wrapper kinds 7, 8, 13, 21-25, 28.
Xf1gNode WrapperOperator(int32_t kind, int32_t target, const Xf1gNode& inner);
// Kind 27, 24 bytes (the bound group takes eight).
Xf1gNode FadedColourOperator(int32_t target);
// A node whose stored program starts at +28 (its literals after it): the
// program kinds of field operators (`word8` the target), falloffs, forces,
// torques, rotation and motion nodes.
Xf1gNode ProgramNode(int32_t kind, uint32_t word8, const ExprArg& program);

// --- falloffs, influence fields, UV tables ---

Xf1gNode FalloffNode(int32_t kind, float a, float b);
Xf1gNode CombinatorField(int32_t kind, const std::vector<uint32_t>& children);
Xf1gNode SphereField(const Xf1gVector& centre, int32_t displacementAt, const Xf1gNode& falloff);
// Kinds 5 (cylinder) and 6 (plane).
Xf1gNode AxisField(int32_t kind, const std::array<float, 16>& placement, int32_t originAt, int32_t axisAt,
                   const Xf1gNode& falloff);
Xf1gNode ValueField(float reference, const Xf1gNode& falloff);
Xf1gNode UvFrameTableNode(uint32_t kind, float rate, const std::vector<Xf1gVector>& cells);
Xf1gNode UvScrollTableNode(int16_t scrollU, int16_t scrollV, const std::vector<Xf1gVector>& cells);

// --- force fields ---

// Kinds 1-9 and 11-19: `values` are the floats (or words) from byte 32 on,
// current values and defaults as the kind lays them out.
Xf1gNode ForceFieldNode(uint32_t kind, const std::vector<float>& values);
// Kinds 0 and 10 with child fields; no transform.
Xf1gNode CompoundFieldNode(uint32_t kind, const std::vector<uint32_t>& children);
void SetFieldOperators(Xf1gNode* field, uint32_t count, uint32_t table);
// A compound's transform (node `transform`, see FollowingTransformNode),
// and its link to the set's header.
void SetFieldTransform(Xf1gNode* field, uint32_t transform);
void SetFieldWeight(Xf1gNode* field, uint32_t weight);

// --- forces, sources, rotation, torque, motion ---

// A node with `floats` from byte 16 and, when given, `embedded` at
// `embeddedAt`.
Xf1gNode FloatsNode(int32_t kind, std::initializer_list<float> floats, uint32_t bytes = 16);
Xf1gNode WithEmbedded(Xf1gNode node, uint32_t at, const Xf1gNode& embedded);
// Vector sources: one field (kinds 0-3, 7-9), an external vector (13-16).
Xf1gNode FieldSource(int32_t kind, uint32_t field);
Xf1gNode ExternalSource(int32_t kind, uint32_t index);
// Motion kind 0 over force nodes.
Xf1gNode ForceMotion(const std::vector<uint32_t>& forces);
// Motion, rotation or torque kinds that wrap one inner node at +16 (or
// +32 for motion kind 9, whose +16 links `rotation`).
Xf1gNode WrappingNode(int32_t kind, const Xf1gNode& inner);
Xf1gNode RotatingMotion(uint32_t rotation, const Xf1gNode& inner);
// Rotation kinds 1 and 13 over torque nodes.
Xf1gNode TorqueRotation(int32_t kind, const std::vector<uint32_t>& torques);
// Rotation kinds 6 and 7.
Xf1gNode AlignRotation(int32_t kind, uint8_t a, uint8_t b, uint8_t c);

}  // namespace datawriters

/*
 * Builds the nodes of an effect file's set as byte blocks with a list of links. Most start from
 * NodeWithHeader and are filled through PutNodeWord and its relatives, which grow the block and
 * keep its size in word 0. A nested node is copied in by Embed, while a reference to a separate
 * node is recorded by LinkNode as a node index. Targets therefore have to be indices in the set
 * the node will be put in. LinkTable and the UV table nodes have no such header and must stay
 * clear of the growing helpers.
 */
#include "tools/data_writers/xf1g_node_writer.h"

#include <algorithm>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Makes room without ever shrinking, fills the gap with zeros and rewrites the size in word 0.
// Anything else kept in word 0 is lost.
void Grow(Xf1gNode* node, size_t bytes) {
  if (node->bytes.size() < bytes) node->bytes.resize(bytes, 0);
  PutLe(&node->bytes, 0, node->bytes.size(), 4);
}

}  // namespace

// The header is 16 bytes: size, kind, word8 and a zero word. A smaller request is raised to 16,
// and the size word holds the raised value.
Xf1gNode NodeWithHeader(uint32_t bytes, int32_t kind, uint32_t word8) {
  Xf1gNode node;
  node.bytes.assign(std::max<uint32_t>(bytes, 16), 0);
  PutLe(&node.bytes, 0, node.bytes.size(), 4);
  PutLe(&node.bytes, 4, static_cast<uint32_t>(kind), 4);
  PutLe(&node.bytes, 8, word8, 4);
  return node;
}

// Writing past the end is allowed: a word at 40 in a 32-byte node makes it 44 bytes long, with
// zeros between.
void PutNodeWord(Xf1gNode* node, uint32_t at, uint32_t value) {
  Grow(node, at + 4);
  PutLe(&node->bytes, at, value, 4);
}

void PutNodeFloat(Xf1gNode* node, uint32_t at, float value) {
  uint32_t bits;
  // Copies the bit pattern, so the float reaches the file unrounded.
  std::memcpy(&bits, &value, 4);
  PutNodeWord(node, at, bits);
}

void PutNodeVector(Xf1gNode* node, uint32_t at, const Xf1gVector& v) {
  for (uint32_t i = 0; i < 4; ++i) PutNodeFloat(node, at + 4 * i, v[i]);
}

void PutNodeMatrix(Xf1gNode* node, uint32_t at, const std::array<float, 16>& m) {
  for (uint32_t i = 0; i < 16; ++i) PutNodeFloat(node, at + 4 * i, m[i]);
}

// The inner node keeps its own header and size word, while the outer size grows to take it in. Its
// alignment is not carried over.
void Embed(Xf1gNode* outer, uint32_t at, const Xf1gNode& inner) {
  Grow(outer, at + inner.bytes.size());
  std::copy(inner.bytes.begin(), inner.bytes.end(), outer->bytes.begin() + at);
  for (Xf1gLink link : inner.links) {
    // Link positions count from the start of the block: a link at 16 in a node embedded at 32
    // moves to 48. The target is an index in the set and stays as it is.
    link.at += at;
    outer->links.push_back(link);
  }
}

// Only reserves the four bytes and records the link; no value is written into the slot here. A
// second call for the same slot adds a second link and doesn't replace the first.
void LinkNode(Xf1gNode* node, uint32_t at, uint32_t target, uint32_t offset) {
  Grow(node, at + 4);
  node->links.push_back({at, target, offset});
}

void LinkNodes(Xf1gNode* node, uint32_t at, const std::vector<uint32_t>& targets) {
  for (size_t i = 0; i < targets.size(); ++i) LinkNode(node, at + 4 * static_cast<uint32_t>(i), targets[i]);
}

// Pushes the links directly, because LinkNode would go through Grow and put a size into word 0,
// which here is the first link's slot.
Xf1gNode LinkTable(const std::vector<uint32_t>& targets) {
  Xf1gNode table;
  table.bytes.assign(4 * targets.size(), 0);
  for (size_t i = 0; i < targets.size(); ++i) table.links.push_back({static_cast<uint32_t>(4 * i), targets[i], 0});
  return table;
}

Xf1gNode ProgramNode(int32_t kind, uint32_t word8, const ExprArg& program) {
  constexpr uint32_t kProgramAt = 28;
  // The assembler is told where the program will start, since the boundaries of its literals count
  // from the block's start and 28 is no multiple of 16.
  const ExprStream stream = AssembleExpr(program, kProgramAt);
  Xf1gNode node = NodeWithHeader(kProgramAt, kind, word8);
  for (size_t i = 0; i < stream.words.size(); ++i) {
    PutNodeWord(&node, kProgramAt + 4 * static_cast<uint32_t>(i), stream.words[i]);
  }
  node.align = 16;  // the literals' boundaries hold inside the block
  return node;
}

Xf1gNode ParamCurveNode(int32_t kind, std::initializer_list<float> parameters) {
  // 44 bytes hold the header and seven floats. Parameters not given stay 0, and more than seven
  // make the node longer.
  Xf1gNode node = NodeWithHeader(44, kind);
  uint32_t at = 16;
  for (float p : parameters) {
    PutNodeFloat(&node, at, p);
    at += 4;
  }
  return node;
}

// The curve becomes part of this block right after the 32 bytes of fields: a 44-byte curve makes a
// node of 76.
Xf1gNode CurveOperator(int32_t kind, int32_t target, int32_t timeAt, int32_t lifetimeAt, int32_t scaleAt, float period,
                       const Xf1gNode& curve) {
  Xf1gNode node = NodeWithHeader(32, kind, static_cast<uint32_t>(target));
  PutNodeWord(&node, 16, static_cast<uint32_t>(timeAt));
  PutNodeWord(&node, 20, static_cast<uint32_t>(lifetimeAt));
  PutNodeWord(&node, 24, static_cast<uint32_t>(scaleAt));
  PutNodeFloat(&node, 28, period);
  Embed(&node, 32, curve);
  return node;
}

// Each impulse is a pair of floats, 8 bytes from offset 32 on, so three of them give 56 bytes. The
// count at 28 is taken from the same vector.
Xf1gNode ImpulseOperator(int32_t kind, int32_t target, int32_t timeAt, int32_t scaleAt, float period,
                         const std::vector<std::pair<float, float>>& impulses) {
  Xf1gNode node = NodeWithHeader(32, kind, static_cast<uint32_t>(target));
  PutNodeWord(&node, 16, static_cast<uint32_t>(timeAt));
  PutNodeWord(&node, 20, static_cast<uint32_t>(scaleAt));
  PutNodeFloat(&node, 24, period);
  PutNodeWord(&node, 28, static_cast<uint32_t>(impulses.size()));
  for (size_t i = 0; i < impulses.size(); ++i) {
    PutNodeFloat(&node, static_cast<uint32_t>(32 + 8 * i), impulses[i].first);
    PutNodeFloat(&node, static_cast<uint32_t>(36 + 8 * i), impulses[i].second);
  }
  return node;
}

Xf1gNode WrapperOperator(int32_t kind, int32_t target, const Xf1gNode& inner) {
  Xf1gNode node = NodeWithHeader(16, kind, static_cast<uint32_t>(target));
  Embed(&node, 16, inner);
  return node;
}

Xf1gNode FadedColourOperator(int32_t target) { return NodeWithHeader(24, 27, static_cast<uint32_t>(target)); }

Xf1gNode FalloffNode(int32_t kind, float a, float b) {
  Xf1gNode node = NodeWithHeader(24, kind);
  PutNodeFloat(&node, 16, a);
  PutNodeFloat(&node, 20, b);
  return node;
}

// The links follow the count directly: two children take offsets 20 and 24 and make the node 28
// bytes long. Without children it stays at 20.
Xf1gNode CombinatorField(int32_t kind, const std::vector<uint32_t>& children) {
  Xf1gNode node = NodeWithHeader(20, kind);
  PutNodeWord(&node, 16, static_cast<uint32_t>(children.size()));
  LinkNodes(&node, 20, children);
  return node;
}

Xf1gNode SphereField(const Xf1gVector& centre, int32_t displacementAt, const Xf1gNode& falloff) {
  Xf1gNode node = NodeWithHeader(64, 4);
  PutNodeVector(&node, 16, centre);
  // The centre is written twice, at 16 and at 32, so both copies start out equal.
  PutNodeVector(&node, 32, centre);
  PutNodeWord(&node, 48, static_cast<uint32_t>(displacementAt));
  Embed(&node, 64, falloff);
  return node;
}

Xf1gNode AxisField(int32_t kind, const std::array<float, 16>& placement, int32_t originAt, int32_t axisAt,
                   const Xf1gNode& falloff) {
  // Bytes 16 to 47 are left zero in front of the matrix, which fills 48 to 111.
  Xf1gNode node = NodeWithHeader(128, kind);
  PutNodeMatrix(&node, 48, placement);
  PutNodeWord(&node, 112, static_cast<uint32_t>(originAt));
  PutNodeWord(&node, 116, static_cast<uint32_t>(axisAt));
  Embed(&node, 128, falloff);
  return node;
}

Xf1gNode ValueField(float reference, const Xf1gNode& falloff) {
  Xf1gNode node = NodeWithHeader(32, 7);
  // The word at 16 stays 0.
  PutNodeFloat(&node, 20, reference);
  Embed(&node, 32, falloff);
  return node;
}

// Word 0 holds the kind and not a size, so the fields are written with PutLe and the cells
// appended behind them. PutNodeWord would overwrite the kind.
Xf1gNode UvFrameTableNode(uint32_t kind, float rate, const std::vector<Xf1gVector>& cells) {
  Xf1gNode node;
  node.bytes.assign(16, 0);
  PutLe(&node.bytes, 0, kind, 4);
  uint32_t bits;
  std::memcpy(&bits, &rate, 4);
  PutLe(&node.bytes, 8, bits, 4);
  PutLe(&node.bytes, 12, cells.size(), 4);
  for (const Xf1gVector& cell : cells) {
    for (float f : cell) AppendFloatLe(&node.bytes, f);
  }
  return node;
}

Xf1gNode UvScrollTableNode(int16_t scrollU, int16_t scrollV, const std::vector<Xf1gVector>& cells) {
  // The same layout with kind 4; the two 16-bit scroll values then take the place of the rate at
  // offset 8.
  Xf1gNode node = UvFrameTableNode(4, 0.0f, cells);
  PutLe(&node.bytes, 8, static_cast<uint16_t>(scrollU), 2);
  PutLe(&node.bytes, 10, static_cast<uint16_t>(scrollV), 2);
  return node;
}

// Values start at 32, behind the words that SetFieldOperators and SetFieldWeight fill at 20, 24
// and 28.
Xf1gNode ForceFieldNode(uint32_t kind, const std::vector<float>& values) {
  Xf1gNode node = NodeWithHeader(32, static_cast<int32_t>(kind));
  for (size_t i = 0; i < values.size(); ++i) PutNodeFloat(&node, static_cast<uint32_t>(32 + 4 * i), values[i]);
  return node;
}

// Keeps 32 to 43 zero, which leaves room for the two links of SetFieldTransform in front of the
// count at 44.
Xf1gNode CompoundFieldNode(uint32_t kind, const std::vector<uint32_t>& children) {
  Xf1gNode node = NodeWithHeader(48, static_cast<int32_t>(kind));
  PutNodeWord(&node, 44, static_cast<uint32_t>(children.size()));
  LinkNodes(&node, 48, children);
  return node;
}

// In a ForceFieldNode these slots are those of values[0] and values[1]. The second link leads to
// the set's header and not to a node.
void SetFieldTransform(Xf1gNode* field, uint32_t transform) {
  LinkNode(field, 32, transform);
  LinkNode(field, 36, kXf1gSetHeaderTarget);
}

// The count is not compared with the table, so the caller has to keep them in step.
void SetFieldOperators(Xf1gNode* field, uint32_t count, uint32_t table) {
  PutNodeWord(field, 20, count);
  LinkNode(field, 24, table);
}

void SetFieldWeight(Xf1gNode* field, uint32_t weight) { LinkNode(field, 28, weight); }

// The given size is a minimum: with 20 bytes and three floats the node grows to 28.
Xf1gNode FloatsNode(int32_t kind, std::initializer_list<float> floats, uint32_t bytes) {
  Xf1gNode node = NodeWithHeader(bytes, kind);
  uint32_t at = 16;
  for (float f : floats) {
    PutNodeFloat(&node, at, f);
    at += 4;
  }
  return node;
}

// Works on its own copy of the node, so calls can be nested in one expression.
Xf1gNode WithEmbedded(Xf1gNode node, uint32_t at, const Xf1gNode& embedded) {
  Embed(&node, at, embedded);
  return node;
}

// Offset 16 holds a link here, but a plain number in ExternalSource.
Xf1gNode FieldSource(int32_t kind, uint32_t field) {
  Xf1gNode node = NodeWithHeader(20, kind);
  LinkNode(&node, 16, field);
  return node;
}

Xf1gNode ExternalSource(int32_t kind, uint32_t index) {
  Xf1gNode node = NodeWithHeader(20, kind);
  PutNodeWord(&node, 16, index);
  return node;
}

Xf1gNode ForceMotion(const std::vector<uint32_t>& forces) {
  Xf1gNode node = NodeWithHeader(20, 0);
  PutNodeWord(&node, 16, static_cast<uint32_t>(forces.size()));
  LinkNodes(&node, 20, forces);
  return node;
}

Xf1gNode WrappingNode(int32_t kind, const Xf1gNode& inner) { return WithEmbedded(NodeWithHeader(16, kind), 16, inner); }

// The rotation is a separate node reached by a link, while the inner motion is copied into the
// block at 32.
Xf1gNode RotatingMotion(uint32_t rotation, const Xf1gNode& inner) {
  Xf1gNode node = NodeWithHeader(32, 9);
  LinkNode(&node, 16, rotation);
  Embed(&node, 32, inner);
  return node;
}

Xf1gNode TorqueRotation(int32_t kind, const std::vector<uint32_t>& torques) {
  Xf1gNode node = NodeWithHeader(20, kind);
  PutNodeWord(&node, 16, static_cast<uint32_t>(torques.size()));
  LinkNodes(&node, 20, torques);
  return node;
}

Xf1gNode AlignRotation(int32_t kind, uint8_t a, uint8_t b, uint8_t c) {
  Xf1gNode node = NodeWithHeader(20, kind);
  // The 20 bytes of the header call already cover these positions, so nothing has to grow; byte 19
  // stays 0.
  node.bytes[16] = a;
  node.bytes[17] = b;
  node.bytes[18] = c;
  return node;
}

}  // namespace datawriters

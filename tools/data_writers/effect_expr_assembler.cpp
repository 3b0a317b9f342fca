/*
 * Flattens an expression tree into 32-bit words in prefix order. Emit walks the tree, fills in
 * length words once their items are written, and leaves a zero operand plus a PendingLiteral for
 * each literal. AssembleExpr then appends the literals behind the program and patches those
 * operands, which works only after the program's full length is known.
 */
#include "tools/data_writers/effect_expr_assembler.h"

#include <cstring>
#include <utility>

namespace datawriters {

namespace {

// Borrows the floats from the expression tree, so the tree must outlive the list; AssembleExpr
// uses both within one call.
struct PendingLiteral {
  uint32_t at;  // word index of the operand
  const std::vector<float>* values;
};

uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

void Emit(const ExprArg& arg, std::vector<uint32_t>* out, std::vector<PendingLiteral>* literals) {
  switch (arg.kind) {
    case ExprArg::Kind::kWord: out->push_back(arg.word); return;
    case ExprArg::Kind::kOperation:
      out->push_back(arg.word);
      for (const ExprArg& item : arg.items) Emit(item, out, literals);
      return;
    case ExprArg::Kind::kLength: {
      // Kept as an index because `out` may reallocate while the items are emitted. The count
      // covers nested words but not the length word itself: two plain items give 2.
      const size_t at = out->size();
      out->push_back(0);
      for (const ExprArg& item : arg.items) Emit(item, out, literals);
      (*out)[at] = static_cast<uint32_t>(out->size() - at - 1);
      return;
    }
    case ExprArg::Kind::kVectorLiteral:
    case ExprArg::Kind::kMatrixLiteral:
      literals->push_back({static_cast<uint32_t>(out->size()), &arg.literal});
      out->push_back(0);
      return;
  }
}

}  // namespace

ExprArg ExprF(float f) { return {ExprArg::Kind::kWord, FloatWord(f), {}, {}}; }
ExprArg ExprN(uint32_t n) { return {ExprArg::Kind::kWord, n, {}, {}}; }
ExprArg ExprO(int32_t o) { return {ExprArg::Kind::kWord, static_cast<uint32_t>(o), {}, {}}; }
ExprArg ExprOp(uint32_t operation, std::vector<ExprArg> operands) {
  return {ExprArg::Kind::kOperation, operation, std::move(operands), {}};
}
ExprArg ExprLen(std::vector<ExprArg> items) { return {ExprArg::Kind::kLength, 0, std::move(items), {}}; }
ExprArg ExprVectorLiteral(const std::array<float, 4>& v) {
  return {ExprArg::Kind::kVectorLiteral, 0, {}, std::vector<float>(v.begin(), v.end())};
}
ExprArg ExprMatrixLiteral(const std::array<float, 16>& m) {
  return {ExprArg::Kind::kMatrixLiteral, 0, {}, std::vector<float>(m.begin(), m.end())};
}

ExprStream AssembleExpr(const ExprArg& program, uint32_t baseOffset) {
  ExprStream stream;
  std::vector<PendingLiteral> literals;
  Emit(program, &stream.words, &literals);
  stream.programWords = static_cast<uint32_t>(stream.words.size());
  // Padding grows by 4 bytes a step, so baseOffset has to be a multiple of 4 to reach a 16-byte
  // boundary.
  for (const PendingLiteral& literal : literals) {
    while ((baseOffset + 4 * stream.words.size()) % 16 != 0) stream.words.push_back(0);
    const uint32_t target = static_cast<uint32_t>(stream.words.size());
    // The distance counts in bytes from the operand word itself. With baseOffset 12 and a two-word
    // program whose operand is word 1, padding moves the literal to word 5: 4 * (5 - 1) = 16, from
    // block byte 16 to 32.
    stream.words[literal.at] = static_cast<uint32_t>(4 * (static_cast<int64_t>(target) - literal.at));
    for (float f : *literal.values) stream.words.push_back(FloatWord(f));
  }
  return stream;
}

std::vector<uint8_t> AssembleExprBlock(const ExprArg& program) {
  // The base offset must equal the size of the zeroed prefix reserved below, or the literals lose
  // their alignment within the block.
  const ExprStream stream = AssembleExpr(program, 12);
  std::vector<uint8_t> block(12 + 4 * stream.words.size(), 0);
  std::memcpy(block.data() + 12, stream.words.data(), 4 * stream.words.size());
  return block;
}

}  // namespace datawriters

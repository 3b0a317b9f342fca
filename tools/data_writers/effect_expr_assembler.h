#pragma once
// Builds the prefix word streams of effect expression programs from a tree
// of operations, so tests and the effect file writer never count words by
// hand: length words are computed from what follows them, and literal
// vectors and matrices are placed (16-byte aligned) after the program with
// their self-relative offsets filled in.
//
//   using namespace datawriters;
//   // keyframes(variable 0, 2 pairs)
//   ExprArg p = ExprOp(30, {ExprOp(1, {ExprO(0)}), ExprN(2), ExprF(0), ExprF(1), ExprF(1), ExprF(3)});
//   ExprStream s = AssembleExpr(p);
//
// The assembler knows no operation table: the tree states each operand.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct ExprArg {
  enum class Kind { kWord, kOperation, kLength, kVectorLiteral, kMatrixLiteral };
  Kind kind = Kind::kWord;
  uint32_t word = 0;            // the inline word, or the operation index
  std::vector<ExprArg> items;   // the operands, or the words a length counts
  std::vector<float> literal;   // 4 or 16 floats
};

ExprArg ExprF(float f);
ExprArg ExprN(uint32_t n);
ExprArg ExprO(int32_t o);
// The operation word, then its operands in order.
ExprArg ExprOp(uint32_t operation, std::vector<ExprArg> operands);
// A length word holding the word count of `items`, then the items.
ExprArg ExprLen(std::vector<ExprArg> items);
// An operand word holding the byte offset from itself to the literal.
ExprArg ExprVectorLiteral(const std::array<float, 4>& v);
ExprArg ExprMatrixLiteral(const std::array<float, 16>& m);

struct ExprStream {
  std::vector<uint32_t> words;  // the program, padding, then the literals
  uint32_t programWords = 0;    // where the program ends
};

// `baseOffset` is the stream's byte offset inside its block, so that the
// literals land on 16-byte boundaries of the block.
ExprStream AssembleExpr(const ExprArg& program, uint32_t baseOffset = 0);
// A program block: three zero words, then the stream assembled at 12.
std::vector<uint8_t> AssembleExprBlock(const ExprArg& program);

}  // namespace datawriters

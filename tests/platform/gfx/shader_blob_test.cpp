// Shader blobs: the token walk, the project comments and the decoding of a
// well-formed constant table (refusals of damaged tables are tested with the
// constant tables of pf::dx, which read them).

#include "pf/gfx/shader_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/testkit/shader_blob_writer.h"

namespace pf::gfx {
namespace {

// Each token is copied in the host's byte order, so on a little-endian host 0xFFFE0300 becomes 00
// 03 FE FF, the order the six-byte case of the refusal test spells out by hand.
std::vector<uint8_t> Tokens(std::initializer_list<uint32_t> tokens) {
  std::vector<uint8_t> bytes(tokens.size() * 4);
  size_t at = 0;
  for (uint32_t t : tokens) {
    std::memcpy(bytes.data() + at, &t, 4);
    at += 4;
  }
  return bytes;
}

// data() of an empty vector need not be null, so the refusal test calls ParseShaderBlob itself
// where it wants a definite null pointer.
HResult Parse(const std::vector<uint8_t>& bytes, ShaderBlobInfo* info) {
  return ParseShaderBlob(bytes.data(), bytes.size(), info);
}

// One info serves all three parses, so each success has to replace the size left by the one
// before: 8, then 32, then 20 bytes.
TEST(ShaderBlob, TheWalkEndsAtTheEndTokenAndStepsOverOperands) {
  ShaderBlobInfo info;
  const std::vector<uint8_t> minimal = Tokens({VertexShaderVersion(3, 0), kShaderEndToken});
  ASSERT_EQ(Parse(minimal, &info), S_OK);
  EXPECT_EQ(info.version, 0xFFFE0300u);
  EXPECT_EQ(info.bytes, 8u);
  EXPECT_FALSE(info.hasConstantTable);

  // A def whose literal looks like the end token: shader model 2 steps over
  // the instruction's operands by its length field.
  const std::vector<uint8_t> def = Tokens({PixelShaderVersion(2, 0), 0x05000051, 0x800F0000,
                                           kShaderEndToken, 0, 0, 0, kShaderEndToken, 0xABCD});
  ASSERT_EQ(Parse(def, &info), S_OK);
  // The 5 in the top byte of 0x05000051 carries the walk from token 1 over five operands to token
  // 7, the real end token: eight tokens of four bytes. Stopping at the literal in token 3 would
  // give 16.
  EXPECT_EQ(info.bytes, 32u);  // the trailing token is not part of the shader

  // Shader model 1 has no length: operands have bit 31 set.
  const std::vector<uint8_t> mov = Tokens({VertexShaderVersion(1, 1), 0x00000001, 0x800F0000,
                                           0x90E40000, kShaderEndToken});
  ASSERT_EQ(Parse(mov, &info), S_OK);
  // Both operands are skipped for their set top bit; the end token has that bit clear and closes
  // the run, so all five tokens count.
  EXPECT_EQ(info.bytes, 20u);
}

TEST(ShaderBlob, MalformedBlobsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each blob breaks one rule. The six bytes are a token and a half; the comment token claims ten
  // tokens with one left; 0x0F000001 claims fifteen operands with one left; and the blob without
  // an end token stops exactly where its single operand does.
  const Case cases[] = {
      {"empty", {}},
      {"a version alone", Tokens({VertexShaderVersion(3, 0)})},
      {"not whole tokens", {0x00, 0x03, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"vertex shader 4.0", Tokens({0xFFFE0400, kShaderEndToken})},
      {"pixel shader 1.5", Tokens({PixelShaderVersion(1, 5), kShaderEndToken})},
      {"no kind", Tokens({0x00000300, kShaderEndToken})},
      {"no end token", Tokens({VertexShaderVersion(2, 0), 0x01000001, 0x800F0000})},
      {"a comment past the end", Tokens({VertexShaderVersion(3, 0), 10u << 16 | 0xFFFE,
                                         kShaderEndToken})},
      {"operands past the end", Tokens({PixelShaderVersion(3, 0), 0x0F000001, kShaderEndToken})},
  };
  for (const Case& c : cases) {
    ShaderBlobInfo info;
    // A valid version token has the shader kind in its upper half, so 7 can only survive if a
    // refused parse leaves the caller's info alone.
    info.version = 7;
    EXPECT_EQ(ParseShaderBlob(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), &info),
              E_INVALIDARG)
        << c.what;
    EXPECT_EQ(info.version, 7u) << c.what;  // nothing kept
  }
}

TEST(ShaderBlob, TheProjectCommentsAndTheTableAreFound) {
  testkit::ShaderBlobSpec spec;
  spec.version = VertexShaderVersion(2, 0);
  spec.glsl = "gl_Position = vec4(0.0);";
  spec.referenceProgram = "ui.2d";
  spec.instructions = {0x01000001, 0x800F0000};  // an instruction between comments and end
  testkit::ShaderConstantSpec mat;
  mat.name = "mat";
  mat.registerIndex = 4;
  mat.registerCount = 4;
  mat.cls = kClassMatrixColumns;
  mat.rows = 4;
  mat.columns = 4;
  spec.constants = {mat};
  const testkit::ShaderBlob blob = testkit::WriteShaderBlob(spec);
  ShaderBlobInfo info;
  ASSERT_EQ(ParseShaderBlob(blob.bytes.data(), blob.bytes.size(), &info), S_OK);
  // The size takes in the comments, the instruction and the end token, so it equals the whole
  // written blob.
  EXPECT_EQ(info.bytes, blob.bytes.size());
  EXPECT_EQ(info.glsl, "gl_Position = vec4(0.0);");
  EXPECT_EQ(info.referenceProgram, "ui.2d");
  ASSERT_TRUE(info.hasConstantTable);
  // The addresses are compared, not the contents: constantTable is a view into the caller's bytes,
  // so the blob has to outlive info and the table parse below.
  EXPECT_EQ(static_cast<const void*>(info.constantTable.data()),
            static_cast<const void*>(blob.bytes.data() + blob.constantTableOffset));

  ConstantTable table;
  ASSERT_EQ(ParseConstantTable(info.constantTable, info.version, &table), S_OK);
  EXPECT_EQ(table.creator, "pf test kit");
  EXPECT_EQ(table.target, "vs_2_0");
  ASSERT_EQ(table.constants.size(), 1u);
  EXPECT_EQ(table.constants[0].name, "mat");
  // Four rows by four columns of 4-byte floats.
  EXPECT_EQ(table.constants[0].bytes, 64u);
}

TEST(ShaderBlob, StructMembersTakeTheirStructsRegistersInOrder) {
  testkit::ShaderConstantSpec a;
  a.name = "colour";
  testkit::ShaderConstantSpec b;
  b.name = "world";
  // Stored by columns, this matrix needs one register for each of its three columns, four floats
  // apiece.
  b.cls = kClassMatrixColumns;
  b.rows = 4;
  b.columns = 3;
  testkit::ShaderConstantSpec s;
  s.name = "light";
  s.cls = kClassStruct;
  s.type = kTypeVoid;
  s.rows = 1;
  s.columns = 7;
  s.registerIndex = 10;
  s.registerCount = 3;  // the compiler kept three of the four registers
  s.members = {a, b};
  // The default covers the full 16 + 48 bytes of both members, not just the 48 bytes that three
  // registers hold.
  s.defaultValue.assign(64, 0x3F);
  testkit::ShaderBlobSpec spec;
  spec.version = PixelShaderVersion(3, 0);
  spec.constants = {s};
  const testkit::ShaderBlob blob = testkit::WriteShaderBlob(spec);
  ShaderBlobInfo info;
  ASSERT_EQ(ParseShaderBlob(blob.bytes.data(), blob.bytes.size(), &info), S_OK);
  ConstantTable table;
  ASSERT_EQ(ParseConstantTable(info.constantTable, info.version, &table), S_OK);
  const ShaderConstant& light = table.constants[0];
  EXPECT_EQ(light.bytes, 16u + 48u);
  EXPECT_EQ(light.defaultValue.size(), 64u);
  ASSERT_EQ(light.members.size(), 2u);
  EXPECT_EQ(light.members[0].registerIndex, 10u);
  EXPECT_EQ(light.members[0].registerCount, 1u);
  // The first member takes register 10 alone, so the second starts at 11. The struct ends before
  // 10 + 3 = 13, which leaves it registers 11 and 12.
  EXPECT_EQ(light.members[1].registerIndex, 11u);
  EXPECT_EQ(light.members[1].registerCount, 2u);  // three columns, cut to what is left
  // This is the full layout, 1 + 3 registers, and is not cut down to the three that were kept.
  EXPECT_EQ(RegistersPerElement(light), 4u);
}

}  // namespace
}  // namespace pf::gfx

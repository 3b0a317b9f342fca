// Constant tables from blobs the test kit writes: lookup, descriptions,
// the D3DX packing into device registers, and the refusal of damaged
// tables.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "pf/dx.h"
#include "platform/gfx/device_impl.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/platform/gfx/device_fixture.h"

namespace pf::dx {
namespace {

using gfx::kClassMatrixColumns;
using gfx::kClassMatrixRows;
using gfx::kClassObject;
using gfx::kClassScalar;
using gfx::kClassStruct;
using gfx::kClassVector;
using gfx::kRegisterSetBool;
using gfx::kRegisterSetFloat4;
using gfx::kRegisterSetInt4;
using gfx::kRegisterSetSampler;
using testkit::ShaderBlob;
using testkit::ShaderBlobSpec;
using testkit::ShaderConstantSpec;
using Float4 = std::array<float, 4>;
using Int4 = std::array<int32_t, 4>;

// Members of a struct are given zeros for set, index and count, since their registers follow from
// the struct that holds them. An elements value above 1 makes an array.
ShaderConstantSpec Constant(const char* name, uint16_t set, uint16_t index, uint16_t count,
                            uint16_t cls, uint16_t type, uint16_t rows, uint16_t columns,
                            uint16_t elements = 1) {
  ShaderConstantSpec c;
  c.name = name;
  c.registerSet = set;
  c.registerIndex = index;
  c.registerCount = count;
  c.cls = cls;
  c.type = type;
  c.rows = rows;
  c.columns = columns;
  c.elements = elements;
  return c;
}

class ConstantTableTest : public gfx::test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(MakeDevice(), S_OK);
  }
  void TearDown() override {
    // The tables go before the device fixture is torn down. A test must not release a table it got
    // from Table, or it would be released twice.
    for (CConstantTable* t : tables_) t->Release();
    DeviceTest::TearDown();
  }

  // Writes a blob with these constants and opens a table on it. The blob is gone on return, so
  // later lookups and descriptions depend on the table not pointing into it. A failure is reported
  // by EXPECT and returns null, as ASSERT cannot be used in a function with a result.
  CConstantTable* Table(std::vector<ShaderConstantSpec> constants,
                        uint32_t version = gfx::VertexShaderVersion(3, 0)) {
    ShaderBlobSpec spec;
    spec.version = version;
    spec.constants = std::move(constants);
    const ShaderBlob blob = testkit::WriteShaderBlob(spec);
    CConstantTable* table = nullptr;
    EXPECT_EQ(CConstantTable::Create(blob.bytes.data(), blob.bytes.size(), &table), S_OK);
    // Only tables that were made are kept, so TearDown can release each entry without a check.
    if (table) tables_.push_back(table);
    return table;
  }

  // Reads the registers the device itself holds, so the checks see what a setter really wrote and
  // not just its return code.
  const gfx::internal::DeviceState& State() const { return device_->Impl().state; }
  // Copies the register into an array, which EXPECT_EQ can compare as a whole with a literal.
  Float4 VsFloat(uint32_t r) const {
    const auto& v = State().vsFloat[r];
    return {v[0], v[1], v[2], v[3]};
  }
  Int4 VsInt(uint32_t r) const {
    const auto& v = State().vsInt[r];
    return {v[0], v[1], v[2], v[3]};
  }

  std::vector<CConstantTable*> tables_;
};

TEST_F(ConstantTableTest, ConstantsAreFoundByNameAndDescribedByTheirRegisters) {
  // The struct takes registers 8 and 9, one for each member: colour fills the first and range sits
  // alone in the second.
  ShaderConstantSpec light = Constant("light", kRegisterSetFloat4, 8, 2, kClassStruct, 0, 1, 8);
  light.members = {Constant("colour", 0, 0, 0, kClassVector, gfx::kTypeFloat, 1, 4),
                   Constant("range", 0, 0, 0, kClassScalar, gfx::kTypeFloat, 1, 1)};
  CConstantTable* table = Table({
      Constant("mat", kRegisterSetFloat4, 4, 4, kClassMatrixColumns, gfx::kTypeFloat, 4, 4),
      Constant("flags", kRegisterSetBool, 3, 1, kClassScalar, gfx::kTypeBool, 1, 1),
      Constant("loops", kRegisterSetInt4, 2, 1, kClassVector, gfx::kTypeInt, 1, 4),
      Constant("tex", kRegisterSetSampler, 1, 1, kClassObject, gfx::kTypeSampler2D, 1, 1),
      light,
  });
  ASSERT_NE(table, nullptr);
  struct Case {
    const char* name;
    uint32_t packed;  // register set << 12 | register index
    uint32_t count;
  };
  // One number checks the set and the index together: mat is set 2 at register 4, so 2 << 12 | 4 =
  // 0x2004.
  const Case cases[] = {{"mat", 0x2004, 4}, {"flags", 0x0003, 1}, {"loops", 0x1002, 1},
                        {"tex", 0x3001, 1}, {"light", 0x2008, 2}};
  for (const Case& c : cases) {
    const ConstantHandle h = table->GetConstantByName(nullptr, c.name);
    ASSERT_NE(h, nullptr) << c.name;
    ConstantDesc desc;
    // The count goes in as the room in desc and comes back as the number of descriptions written,
    // so it has to be set again before each use.
    uint32_t count = 1;
    ASSERT_EQ(table->GetConstantDesc(h, &desc, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(desc.name, c.name);
    EXPECT_EQ(desc.registerSet << 12 | desc.registerIndex, c.packed) << c.name;
    EXPECT_EQ(desc.registerCount, c.count) << c.name;
  }
  EXPECT_EQ(table->GetConstantByName(nullptr, "unknown"), nullptr);
  EXPECT_EQ(table->GetConstantByName(nullptr, "range"), nullptr);  // a member, not top level
  const ConstantHandle range =
      table->GetConstantByName(table->GetConstantByName(nullptr, "light"), "range");
  ASSERT_NE(range, nullptr);
  ConstantDesc desc;
  uint32_t count = 1;
  ASSERT_EQ(table->GetConstantDesc(range, &desc, &count), S_OK);
  // The member's own index was given as 0; the table derives 9 from the struct's first register,
  // 8, plus the one register colour takes.
  EXPECT_EQ(desc.registerIndex, 9u);
  // With no room for even one description the call fails, although the handle is good.
  count = 0;
  EXPECT_EQ(table->GetConstantDesc(range, &desc, &count), D3DERR_INVALIDCALL);
  ConstantTableDesc tableDesc;
  ASSERT_EQ(table->GetDesc(&tableDesc), S_OK);
  // Counts top-level constants only; the two members of light are not included.
  EXPECT_EQ(tableDesc.constants, 5u);
  EXPECT_EQ(tableDesc.version, gfx::VertexShaderVersion(3, 0));

  // A handle of another table means nothing here.
  CConstantTable* other = Table({Constant("mat", kRegisterSetFloat4, 0, 1, kClassVector,
                                          gfx::kTypeFloat, 1, 4)});
  // Both tables have a constant called mat, so a lookup by name would succeed in either. The
  // refusal has to come from the handle itself.
  const ConstantHandle foreign = other->GetConstantByName(nullptr, "mat");
  count = 1;
  EXPECT_EQ(table->GetConstantDesc(foreign, &desc, &count), D3DERR_INVALIDCALL);
  EXPECT_EQ(table->SetFloat(device_, foreign, 1.0f), D3DERR_INVALIDCALL);
}

TEST_F(ConstantTableTest, MatricesArePackedByTheirClassAndCutToTheirRegisters) {
  CConstantTable* table = Table({
      // A 4x4 column-major matrix the compiler gave only three registers.
      Constant("mat", kRegisterSetFloat4, 4, 3, kClassMatrixColumns, gfx::kTypeFloat, 4, 4),
      Constant("rows", kRegisterSetFloat4, 10, 4, kClassMatrixRows, gfx::kTypeFloat, 4, 3),
  });
  const float sentinel[4] = {-1, -1, -1, -1};
  // Marks the register just after mat's three, 4 to 6, so that a write of the fourth column would
  // be seen.
  ASSERT_EQ(device_->SetVertexShaderConstantF(7, sentinel, 1), S_OK);
  Matrix m;
  for (int r = 0; r < 4; ++r) {
    // Each value names its own place: 21 is row 2, column 1. A transposed or shifted register is
    // then easy to read from a failure.
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(10 * r + c);
  }
  // The source matrix is laid out by rows, but a column-major constant takes a column per
  // register, so register 5 gets column 1: 1, 11, 21, 31.
  ASSERT_EQ(table->SetMatrix(device_, table->GetConstantByName(nullptr, "mat"), &m), S_OK);
  EXPECT_EQ(VsFloat(4), (Float4{0, 10, 20, 30}));
  EXPECT_EQ(VsFloat(5), (Float4{1, 11, 21, 31}));
  EXPECT_EQ(VsFloat(6), (Float4{2, 12, 22, 32}));
  EXPECT_EQ(VsFloat(7), (Float4{-1, -1, -1, -1}));  // past the constant's registers
  EXPECT_EQ(capture_.Calls("SetVertexShaderConstantF 4").size(), 1u);  // one call

  // A row-major constant takes a row per register. It has three columns, so the fourth value of
  // each row, 3 in row 0, is dropped and the register's last component is zero.
  ASSERT_EQ(table->SetMatrix(device_, table->GetConstantByName(nullptr, "rows"), &m), S_OK);
  EXPECT_EQ(VsFloat(10), (Float4{0, 1, 2, 0}));
  EXPECT_EQ(VsFloat(13), (Float4{30, 31, 32, 0}));

  // SetValue takes a matrix in the same row-by-row layout.
  float values[16];
  std::memcpy(values, m.m, sizeof values);
  // Index 1 is row 0, column 1, so the 99 must arrive as the first component of the second
  // column's register, 5.
  values[1] = 99;
  // All 64 bytes of the 4x4 type are accepted even though the constant has registers for only
  // three columns. The limit is the size of the type, which is why 68 bytes, one float more, are
  // refused.
  ASSERT_EQ(table->SetValue(device_, table->GetConstantByName(nullptr, "mat"), values, 64), S_OK);
  EXPECT_EQ(VsFloat(5), (Float4{99, 11, 21, 31}));
  EXPECT_EQ(table->SetValue(device_, table->GetConstantByName(nullptr, "mat"), values, 68),
            D3DERR_INVALIDCALL);
}

TEST_F(ConstantTableTest, ValuesAreConvertedToTheConstantsTypeAndRegisterFile) {
  // The type and the register set vary independently here: count is an int and lit a bool, yet
  // both live in float registers. A value is converted to the constant's type first and then to
  // the form its register holds.
  CConstantTable* table = Table({
      Constant("count", kRegisterSetFloat4, 20, 1, kClassScalar, gfx::kTypeInt, 1, 1),
      Constant("lit", kRegisterSetFloat4, 21, 1, kClassScalar, gfx::kTypeBool, 1, 1),
      Constant("loops", kRegisterSetInt4, 2, 1, kClassVector, gfx::kTypeInt, 1, 4),
      Constant("flag", kRegisterSetBool, 3, 1, kClassScalar, gfx::kTypeBool, 1, 1),
      Constant("scale", kRegisterSetFloat4, 22, 1, kClassScalar, gfx::kTypeFloat, 1, 1),
  });
  const auto h = [&](const char* name) { return table->GetConstantByName(nullptr, name); };
  // Each case pairs a setter with the check to run straight after it. Several cases write the same
  // register, so the check has to run before the next setter.
  struct Case {
    const char* what;
    std::function<HResult()> set;
    std::function<void()> check;
  };
  const float fractions[4] = {2.7f, -1.9f, 3.0f, 0.0f};
  // Setting 2.9 on count gives 2, because the int type truncates it before it is stored as a
  // float. The bool type tests for non-zero instead, so 0.5 becomes 1. A single value fills the
  // first component and clears the rest: -5 into loops leaves no trace of the 2, -1, 3 written
  // before. The false case follows one that left the flag at 1, so it shows a real change.
  const Case cases[] = {
      {"an int into a float register",
       [&] { return table->SetInt(device_, h("count"), 7); },
       [&] { EXPECT_EQ(VsFloat(20), (Float4{7, 0, 0, 0})); }},
      {"a float into an int constant in a float register",
       [&] { return table->SetFloat(device_, h("count"), 2.9f); },
       [&] { EXPECT_EQ(VsFloat(20), (Float4{2, 0, 0, 0})); }},
      {"a bool into a float register",
       [&] { return table->SetBool(device_, h("lit"), true); },
       [&] { EXPECT_EQ(VsFloat(21), (Float4{1, 0, 0, 0})); }},
      {"a float into a bool constant",
       [&] { return table->SetFloat(device_, h("lit"), 0.5f); },
       [&] { EXPECT_EQ(VsFloat(21), (Float4{1, 0, 0, 0})); }},
      {"floats into int registers truncate",
       [&] { return table->SetFloatArray(device_, h("loops"), fractions, 4); },
       [&] { EXPECT_EQ(VsInt(2), (Int4{2, -1, 3, 0})); }},
      {"an int into an int register",
       [&] { return table->SetInt(device_, h("loops"), -5); },
       [&] { EXPECT_EQ(VsInt(2), (Int4{-5, 0, 0, 0})); }},
      {"an int into a bool register",
       [&] { return table->SetInt(device_, h("flag"), 40); },
       [&] { EXPECT_EQ(State().vsBool[3], 1); }},
      {"false into a bool register",
       [&] { return table->SetBool(device_, h("flag"), false); },
       [&] { EXPECT_EQ(State().vsBool[3], 0); }},
      {"an int into a float constant",
       [&] { return table->SetInt(device_, h("scale"), 3); },
       [&] { EXPECT_EQ(VsFloat(22), (Float4{3, 0, 0, 0})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.set(), S_OK);
    c.check();
  }
}

TEST_F(ConstantTableTest, ArraysTakeOneRegisterPerElementUpToTheirRegisterCount) {
  // The last argument is the element count. The array offsets has a register for each of its three
  // elements, while colours has four elements but only two registers.
  CConstantTable* table = Table({
      Constant("offsets", kRegisterSetFloat4, 30, 3, kClassVector, gfx::kTypeFloat, 1, 2, 3),
      Constant("colours", kRegisterSetFloat4, 40, 2, kClassVector, gfx::kTypeFloat, 1, 4, 4),
      Constant("eye", kRegisterSetFloat4, 50, 1, kClassVector, gfx::kTypeFloat, 1, 3),
  });
  const float pairs[6] = {1, 2, 3, 4, 5, 6};
  // Six floats are three elements of two. Each element starts a new register and the unused
  // components are zero, so 5 and 6 land in register 32 and are not packed behind 3 and 4.
  ASSERT_EQ(table->SetFloatArray(device_, table->GetConstantByName(nullptr, "offsets"), pairs, 6),
            S_OK);
  EXPECT_EQ(VsFloat(30), (Float4{1, 2, 0, 0}));
  EXPECT_EQ(VsFloat(32), (Float4{5, 6, 0, 0}));

  const float sentinel[4] = {-1, -1, -1, -1};
  // Register 42 is the first one past colours, which owns 40 and 41. The marker must survive
  // although four vectors are passed and the call succeeds.
  ASSERT_EQ(device_->SetVertexShaderConstantF(42, sentinel, 1), S_OK);
  const Vector4 four[4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
  const ConstantHandle colours = table->GetConstantByName(nullptr, "colours");
  ASSERT_EQ(table->SetVectorArray(device_, colours, four, 4), S_OK);
  EXPECT_EQ(VsFloat(41), (Float4{2, 2, 2, 2}));
  EXPECT_EQ(VsFloat(42), (Float4{-1, -1, -1, -1}));  // two registers only

  const float xyz[3] = {7, 8, 9};
  const ConstantHandle eye = table->GetConstantByName(nullptr, "eye");
  ASSERT_EQ(table->SetValue(device_, eye, xyz, 12), S_OK);
  EXPECT_EQ(VsFloat(50), (Float4{7, 8, 9, 0}));
  const Vector4 v{1, 2, 3, 4};
  // The vector has four components but eye has three columns, so the 4 is dropped and the last
  // component is written as zero.
  ASSERT_EQ(table->SetVector(device_, eye, &v), S_OK);
  EXPECT_EQ(VsFloat(50), (Float4{1, 2, 3, 0}));
  EXPECT_EQ(table->SetValue(device_, eye, xyz, 16), D3DERR_INVALIDCALL);  // past its 12 bytes
  EXPECT_EQ(table->SetValue(device_, eye, xyz, 6), D3DERR_INVALIDCALL);   // not whole values
}

TEST_F(ConstantTableTest, PixelShaderTablesWritePixelRegistersAndRefuseWhatTakesNoValues) {
  ShaderConstantSpec light = Constant("light", kRegisterSetFloat4, 8, 1, kClassStruct, 0, 1, 4);
  light.members = {Constant("colour", 0, 0, 0, kClassVector, gfx::kTypeFloat, 1, 4)};
  CConstantTable* table = Table(
      {Constant("fade", kRegisterSetFloat4, 0, 1, kClassVector, gfx::kTypeFloat, 1, 4),
       Constant("tex", kRegisterSetSampler, 0, 1, kClassObject, gfx::kTypeSampler2D, 1, 1),
       light},
      gfx::PixelShaderVersion(3, 0));
  const Vector4 v{0.25f, 0.5f, 0.75f, 1.0f};
  // The table's version decides where values go. A pixel shader table writes the pixel registers,
  // and the vertex register with the same number stays zero.
  ASSERT_EQ(table->SetVector(device_, table->GetConstantByName(nullptr, "fade"), &v), S_OK);
  EXPECT_EQ(State().psFloat[0][3], 1.0f);
  EXPECT_EQ(VsFloat(0), (Float4{0, 0, 0, 0}));
  EXPECT_EQ(capture_.Calls("SetPixelShaderConstantF").size(), 1u);

  const Matrix m{};
  const ConstantHandle tex = table->GetConstantByName(nullptr, "tex");
  const ConstantHandle whole = table->GetConstantByName(nullptr, "light");
  const ConstantHandle fade = table->GetConstantByName(nullptr, "fade");
  // None of these can take the value: a sampler holds no numbers, a struct cannot be set as a
  // single float, and a vector is not a matrix. A null device or a null handle is refused with the
  // same code.
  EXPECT_EQ(table->SetFloat(device_, tex, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(table->SetFloat(device_, whole, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(table->SetMatrix(device_, fade, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(table->SetFloat(nullptr, fade, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(table->SetFloat(device_, nullptr, 1.0f), D3DERR_INVALIDCALL);
  // A member of a struct takes values like any constant.
  ASSERT_EQ(table->SetVector(device_, table->GetConstantByName(whole, "colour"), &v), S_OK);
  // The member colour is the first in the struct, so it shares the struct's register, 8.
  EXPECT_EQ(State().psFloat[8][0], 0.25f);
}

// --- Damaged tables ---

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

TEST(ConstantTableCreate, BlobsWithoutAWellFormedTableAreRefused) {
  ShaderConstantSpec mat =
      Constant("mat", kRegisterSetFloat4, 0, 4, kClassMatrixColumns, gfx::kTypeFloat, 4, 4);
  // Gives mat 64 bytes of default value, 16 floats for a 4x4, so there is a default for one of the
  // cases to push out of range.
  mat.defaultValue.assign(64, 0);
  ShaderConstantSpec light = Constant("light", kRegisterSetFloat4, 8, 1, kClassStruct, 0, 1, 4);
  light.members = {Constant("colour", 0, 0, 0, kClassVector, gfx::kTypeFloat, 1, 4)};
  ShaderBlobSpec spec;
  spec.constants = {mat, light};
  const ShaderBlob clean = testkit::WriteShaderBlob(spec);
  // Offsets stored in the table count from the table's own start, so a position in the blob is
  // this offset plus the stored one. The positions below are read from the undamaged blob and stay
  // valid for each copy of it.
  const size_t table = clean.constantTableOffset;
  const uint32_t size = static_cast<uint32_t>(clean.constantTableBytes);
  const size_t info0 = table + clean.constantInfoOffset;
  // Constant records are 20 bytes apart; info0 is mat and info1 is light. Within a record the name
  // offset is at 0, the register set at 4, the register index at 6, the type offset at 12 and the
  // default value at 16.
  const size_t info1 = info0 + 20;
  const size_t type0 = table + Get32(clean.bytes, info0 + 12);
  const size_t type1 = table + Get32(clean.bytes, info1 + 12);
  // For a struct type, offset 12 holds the place of its member list.
  const size_t members1 = table + Get32(clean.bytes, type1 + 12);
  // The comment token is 8 bytes before the table and holds the length in its upper half, counted
  // in 4-byte tokens from just after itself. A length of 3 would end at table - 4 + 12 = table +
  // 8.
  const size_t commentEnd = table - 4 + (Get32(clean.bytes, table - 8) >> 16) * 4;

  CConstantTable* made = nullptr;
  // The undamaged blob has to be accepted first; otherwise the refusals below could have some
  // other cause than the damage.
  ASSERT_EQ(CConstantTable::Create(clean.bytes.data(), clean.bytes.size(), &made), S_OK);
  made->Release();

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Most cases change one field to just outside its range. Constant infos at size - 8 start inside
  // the table but have no room for a 20-byte record, and a first register of 254 with four
  // registers runs to 257. The self-holding struct points its member's type back at the struct's
  // own type, so code that followed it without a limit would not end.
  const Case cases[] = {
      {"header size 27", [&](auto& b) { Put32(b, table, 27); }},
      {"constant count past the table", [&](auto& b) { Put32(b, table + 12, 0x10000000); }},
      {"constant infos past the table", [&](auto& b) { Put32(b, table + 16, size - 8); }},
      {"creator past the table", [&](auto& b) { Put32(b, table + 4, 0xFFFFFFF0u); }},
      {"name past the table", [&](auto& b) { Put32(b, info0, size + 100); }},
      {"target string never ends",
       [&](auto& b) {
         // Overwrites everything from the string to the end of the comment, so that no zero byte
         // is left to end it.
         for (size_t i = table + Get32(b, table + 24); i < commentEnd; ++i) b[i] = 'x';
       }},
      {"type info past the table", [&](auto& b) { Put32(b, info0 + 12, size - 4); }},
      {"default value past the table", [&](auto& b) { Put32(b, info0 + 16, size - 4); }},
      {"struct members past the table", [&](auto& b) { Put32(b, type1 + 12, size); }},
      {"a struct holding itself",
       [&](auto& b) { Put32(b, members1 + 4, static_cast<uint32_t>(type1 - table)); }},
      {"register set 4", [&](auto& b) { Put16(b, info0 + 4, 4); }},
      {"registers past the file", [&](auto& b) { Put16(b, info0 + 6, 254); }},
      {"class 6", [&](auto& b) { Put16(b, type0, 6); }},
      {"five rows", [&](auto& b) { Put16(b, type0 + 4, 5); }},
      {"no elements", [&](auto& b) { Put16(b, type0 + 8, 0); }},
      {"comment longer than the blob", [&](auto& b) { Put32(b, table - 8, 0x7FFF0000u | 0xFFFE); }},
      {"table shorter than its header",
       [&](auto& b) {
         // Keep only the 'CTAB' comment's first two payload tokens.
         Put32(b, table - 8, 3u << 16 | 0xFFFE);
         // Removes the bytes that the shortened length no longer covers, so the tokens after the
         // comment still follow it directly and only the table is damaged.
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(table + 8),
                 b.begin() + static_cast<std::ptrdiff_t>(commentEnd));
       }},
  };
  for (const Case& c : cases) {
    // Work on a fresh copy, so that damage from one case does not carry into the next.
    std::vector<uint8_t> bytes = clean.bytes;
    c.damage(bytes);
    // Starts as a non-null value that is never dereferenced, so the null check shows that Create
    // clears the result on failure.
    CConstantTable* table = reinterpret_cast<CConstantTable*>(1);
    EXPECT_EQ(CConstantTable::Create(bytes.data(), bytes.size(), &table), E_INVALIDARG) << c.what;
    EXPECT_EQ(table, nullptr) << c.what;
  }

  ShaderBlobSpec bare;
  bare.constantTable = false;
  const ShaderBlob none = testkit::WriteShaderBlob(bare);
  // A blob with no constant table at all gets E_FAIL, which lets callers tell it from a damaged
  // table or a null blob.
  EXPECT_EQ(CConstantTable::Create(none.bytes.data(), none.bytes.size(), &made), E_FAIL);
  EXPECT_EQ(CConstantTable::Create(nullptr, 0, &made), E_INVALIDARG);
}

}  // namespace
}  // namespace pf::dx

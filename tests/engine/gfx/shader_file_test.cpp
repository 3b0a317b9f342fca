/*
 * Builds shader libraries in memory, loads them through CShaderFile::CreateFromStream and checks
 * the tables read, the refusal of damaged images, the choice of the best option entry and the
 * making of shaders from kept bytecode. A test describes a library in LhsqLibrary, BuildLhsq turns
 * it into an image, and the layout it reports tells the damage cases where to patch. Tests without
 * a device share a counting allocator, so a loaded file must be released in the test body before
 * TearDown counts the live blocks.
 */
#include "engine/gfx/shader_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace {

using datawriters::LhsqLibrary;
using datawriters::LhsqWords;

// Copies raw memory, so T must be trivially copyable and laid out exactly as the library stores
// the entry.
template <typename T>
std::vector<uint8_t> Bytes(const T& value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// One of everything: a group-0 and a group-4 entry, a variant, a pass with a
// sampler, one vertex and one pixel shader, an accessory with options.
LhsqLibrary FullLibrary() {
  // Filling every table gives the damage cases a field to spoil in each. With one shader of each
  // kind, a shader index of 1 is already out of range.
  LhsqLibrary lib;
  lib.name = "standard";
  lib.groups[0].push_back(LhsqWords({0, 1}, 48));
  lib.groups[4].push_back(LhsqWords({0, 2}, 40));
  lib.variantSize = 16;
  lib.variants.push_back(LhsqWords({7}, 16));
  lib.passes.push_back({0, 0, 1, {{0, 1, 0, 0, "sStage0"}}});
  pf::testkit::ShaderBlobSpec vs;
  lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(vs).bytes);
  pf::testkit::ShaderBlobSpec ps;
  ps.version = pf::gfx::PixelShaderVersion(3, 0);
  lib.pixelShaders.push_back(pf::testkit::WriteShaderBlob(ps).bytes);
  lib.accessories.push_back({"EnvMap", 2, {{"Mode", 3}, {"Scale", 9}}});
  return lib;
}

uint32_t Word(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}
// Copies the first `width` bytes of value, the low ones on a little-endian machine: 0xFFFE with
// width 2 leaves the next field alone. Nothing checks that the offset lies inside the image.
void Put(std::vector<uint8_t>* image, size_t at, uint32_t value, size_t width = 4) {
  std::memcpy(image->data() + at, &value, width);
}

class ShaderFileTest : public ::testing::Test {
 protected:
  // The stream is local and many callers pass a temporary image, yet they use the library after
  // both are gone, so it must own what it needs.
  CShaderFile* Load(const std::vector<uint8_t>& image) {
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    return CShaderFile::CreateFromStream(&stream, &allocator_, &allocator_);
  }
  // Also runs after loads that returned null, which is how blocks leaked by a refused library show
  // up.
  void TearDown() override { EXPECT_EQ(allocator_.LiveBlocks(), 0); }
  TestAllocator allocator_;
};

TEST_F(ShaderFileTest, ReadsTheResidentTablesAndKeepsTheBytecode) {
  datawriters::LhsqLayout layout;
  const std::vector<uint8_t> image = datawriters::BuildLhsq(FullLibrary(), &layout);
  CShaderFile* file = Load(image);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetRefCount(), 1);
  EXPECT_STREQ(file->GetName(), "standard");
  EXPECT_TRUE(file->HasBytecode());
  EXPECT_EQ(file->GetPassEntryCount(), 1u);
  // A sampler is reached in steps: the pass entry gives recordOffset, the record there gives the
  // sampler, and its name is again an offset, resolved by TextAt.
  S_LHSQ_PASS_ENTRY pass;
  ASSERT_TRUE(file->GetPassEntry(0, &pass));
  S_LHSQ_SAMPLER sampler;
  ASSERT_TRUE(file->GetPassSampler(pass.recordOffset, 0, &sampler));
  EXPECT_STREQ(file->TextAt(sampler.nameOffset), "sStage0");
  EXPECT_EQ(Word(std::vector<uint8_t>(file->VariantBlock(0), file->VariantBlock(0) + 4), 0), 7u);
  const S_LHSQ_ACCESSORY_DECL* decl = file->AccessoryDecl(0);
  ASSERT_NE(decl, nullptr);
  EXPECT_STREQ(AccessoryDeclName(decl), "EnvMap");
  EXPECT_EQ(decl->nameHash, HashShaderName("EnvMap"));
  ASSERT_NE(FindAccessoryOption("Scale", decl), nullptr);
  EXPECT_EQ(FindAccessoryOption("Scale", decl)->value, 9u);
  EXPECT_EQ(FindAccessoryOption("Other", decl), nullptr);
  file->Release();

  // An inline name is read from the header.
  LhsqLibrary inlineLib = FullLibrary();
  inlineLib.inlineName = true;
  file = Load(datawriters::BuildLhsq(inlineLib));
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetName(), "standard");
  file->Release();
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, 6u);
}

TEST_F(ShaderFileTest, FirstOptionPairOfEqualHashWins) {
  LhsqLibrary lib = FullLibrary();
  // Equal names have equal hashes, so both pairs answer to "Mode" and the lookup must stop at the
  // first.
  lib.accessories[0].options = {{"Mode", 1}, {"Mode", 2}};
  CShaderFile* file = Load(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FindAccessoryOption("Mode", file->AccessoryDecl(0))->value, 1u);
  file->Release();
}

// Each case spoils one field of a good image, so a null result can be put down to that field.
// Counts are included because products can overflow: 0x10000000 entries of 48 bytes make
// 0x300000000, which is zero in 32 bits and would slip through a check done in that width.
TEST_F(ShaderFileTest, RefusesLibrariesWhoseFieldsLeaveTheFile) {
  datawriters::LhsqLayout layout;
  const std::vector<uint8_t> good = datawriters::BuildLhsq(FullLibrary(), &layout);
  const uint32_t resident = layout.residentSize;
  const uint32_t record = layout.firstPassRecord;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    // 2 for the 16-bit indexes and counts, where a 4-byte write would also change the neighbouring
    // field.
    size_t width;
  } cases[] = {
      {"version 7111", 4, 0x31313137, 4},
      {"total size one more", 8, Word(good, 8) + 1, 4},
      {"resident size 184", 176, 184, 4},
      {"zero passes per technique", 60, 0, 4},
      {"name offset at the end", 116, resident, 4},
      {"group 0 offset", 120, resident - 8, 4},
      {"group 0 count", 72, 0x10000000, 4},
      {"variant table", 144, resident - 4, 4},
      {"variant size", 100, 0x40000000, 4},
      {"pass table offset", 148, resident - 4, 4},
      {"pass record offset", layout.passTableOffset + 4, resident - 2, 4},
      {"pass vertex shader index", layout.passTableOffset, 1, 2},
      {"pass pixel shader index", layout.passTableOffset + 2, 0xFFFE, 2},
      {"sampler count", record, 0xFFFF, 2},
      {"sampler name", record + 4 + 8, resident, 4},
      {"vertex table offset", 152, resident - 4, 4},
      {"vertex shader count", 104, 0x20000000, 4},
      {"vertex bytecode extent", layout.vertexTableOffset + 4, 0xFFFFFFF0, 4},
      {"pixel bytecode offset", layout.pixelTableOffset, layout.remainderSize, 4},
      {"accessory table offset", 160, resident, 4},
      {"accessory declaration", layout.accessoryTableOffset, 0x7FFFFFF0, 4},
      {"accessory options", layout.accessoryTableOffset + 4 + 8, 0x10000000, 4},
      {"extension offset", 172, resident, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    Put(&image, c.at, c.value, c.width);
    // Without this the image could be refused for its wrong total at byte 8, and the case would
    // prove nothing about the resident size.
    if (c.at == 176) Put(&image, 8, c.value + layout.remainderSize);  // keep the sizes consistent
    EXPECT_EQ(Load(image), nullptr) << c.what;
  }
  // A kind-1 library may not read 'mWV' (bit 35); kind 0 may.
  LhsqLibrary lib = FullLibrary();
  lib.systemMask = uint64_t{1} << 35;
  // The same library loads as kind 0 first, so the refusal below can only come from the kind.
  CShaderFile* kind0 = Load(datawriters::BuildLhsq(lib));
  ASSERT_NE(kind0, nullptr);
  kind0->Release();
  lib.kind = 1;
  EXPECT_EQ(Load(datawriters::BuildLhsq(lib)), nullptr);
  // Short images: the header, the resident part, the bytecode.
  for (size_t size : {size_t{0}, size_t{183}, size_t{resident - 1}, good.size() - 1}) {
    // Size 0 gives the stream an empty vector, whose data() may be null.
    EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size))), nullptr)
        << size;
  }
  // Failed allocations leave nothing behind.
  allocator_.RefuseAllocation(1);
  // A null result leaves the test nothing to release, so only the count in TearDown shows whether
  // the failed load gave its blocks back.
  EXPECT_EQ(Load(good), nullptr);
  allocator_.RefuseAllocation(2);
  EXPECT_EQ(Load(good), nullptr);
}

TEST_F(ShaderFileTest, PassIndexRunsTheGroupsSlowestFirst) {
  LhsqLibrary lib;
  // Empty groups and an empty variant table count as one choice each, so the 3 passes give 3
  // entries and not zero.
  lib.passesPerTechnique = 3;
  CShaderFile* file = Load(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetPassEntryCount(), 3u);
  EXPECT_EQ(file->GetPassIndex(0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(file->GetTechniqueStride(), 3u);
  file->Release();

  lib.passesPerTechnique = 2;
  lib.groups[0].assign(2, LhsqWords({}, 48));
  lib.groups[1].assign(3, LhsqWords({}, 4));
  lib.groups[2].assign(2, LhsqWords({}, 16));
  lib.variantSize = 4;
  lib.variants.assign(2, LhsqWords({}, 4));
  file = Load(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetPassEntryCount(), 48u);
  // The arguments are the indexes in groups 1 to 5, then the variant. With 2 passes, a variant
  // step spans 2 entries, a group-2 step 2*2 = 4 and a group-1 step 2*4 = 8, so the result is 8 +
  // 4 + 2 = 14. Group 0 is not an argument: each of its entries spans the technique stride, 48 / 2
  // = 24.
  EXPECT_EQ(file->GetPassIndex(1, 1, 0, 0, 0, 1), 14u);
  EXPECT_EQ(file->GetTechniqueStride(), 24u);
  file->Release();
}

// Option-group scoring over libraries whose group k holds `entries`.
class ShaderScoringTest : public ShaderFileTest {
 protected:
  CShaderFile* With(uint32_t group, const std::vector<std::vector<uint8_t>>& entries) {
    LhsqLibrary lib;
    lib.groups[group] = entries;
    return Load(datawriters::BuildLhsq(lib));
  }
};

// The request asks for 2 directional lights. In the first case the surpluses are 2, 1, 0 and 0:
// index 2 wins, and the equal entry after it does not replace it. In the second they are 2, 1 and
// 3: index 1 wins and still counts as exact, because its flag allows a surplus.
TEST_F(ShaderScoringTest, Group0PrefersFewestSurplusLightsOnFlaggedTypes) {
  S_SHADER_OPTION0 req{};
  req.w[0] = 1;  // directional lights may be surplus
  req.w[1] = 2;
  auto entry = [](uint32_t flags, uint32_t dir) { return LhsqWords({flags, dir}, 48); };
  struct Case {
    std::vector<std::vector<uint8_t>> entries;
    int32_t expected;
    bool exact;
  } cases[] = {
      {{entry(1, 4), entry(1, 3), entry(1, 2), entry(1, 2)}, 2, true},
      {{entry(1, 4), entry(1, 3), entry(1, 5)}, 1, true},
      {{entry(0, 3), entry(0, 1)}, 0, false},  // surplus unflagged: 16, missing: 256
      {{entry(1, 1), entry(0, 4)}, 0, false},  // a missing light beats a missing feature
  };
  for (const Case& c : cases) {
    CShaderFile* file = With(0, c.entries);
    ASSERT_NE(file, nullptr);
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
    // fails.
    bool exact = !c.exact;
    EXPECT_EQ(file->MatchOption0(&req, &exact), c.expected);
    EXPECT_EQ(exact, c.exact);
    file->Release();
  }
}

TEST_F(ShaderScoringTest, Groups1To5ScoreAsSpecified) {
  {
    CShaderFile* file = With(1, {LhsqWords({0x13}, 4), LhsqWords({0x11}, 4), LhsqWords({0x30}, 4)});
    ASSERT_NE(file, nullptr);
    bool exact = true;
    S_SHADER_OPTION1 req{0x10};
    // Against 0x10, entry 0x13 has two extra bits and 0x11 only one. An extra bit does not rule an
    // entry out, but the match is no longer exact.
    EXPECT_EQ(file->MatchOption1(&req, &exact), 1);
    EXPECT_FALSE(exact);
    req.word = 0x30 | 0x2;  // bit 1 is masked out of the requirement
    EXPECT_EQ(file->MatchOption1(&req, &exact), 2);
    EXPECT_TRUE(exact);
    file->Release();
  }
  {
    // Group 4: a flag-0 entry with more stages than asked scores d - n.
    S_SHADER_OPTION4 req{};
    req.stageCount = 1;
    // With one stage asked, 16 still counts as exact and 17 does not, which pins both sides of the
    // limit. The sole entry is returned either way, so the index alone does not tell a caller how
    // good the match is.
    for (const auto& [stages, exact] : {std::pair{16u, true}, std::pair{17u, false}}) {
      CShaderFile* file = With(4, {LhsqWords({1, stages}, 40)});
      ASSERT_NE(file, nullptr);
      bool got = !exact;
      EXPECT_EQ(file->MatchOption4(&req, &got), 0);
      EXPECT_EQ(got, exact) << stages;
      file->Release();
    }
  }
  {
    // Group 2: the entry without the missing streams, then by kind distance.
    S_SHADER_OPTION2 req{0, 2, 0, 1};
    CShaderFile* file = With(2, {Bytes(S_SHADER_OPTION2{0, 2, 0, 0}), Bytes(S_SHADER_OPTION2{0, 0, 0, 1}),
                                 Bytes(S_SHADER_OPTION2{0, 1, 0, 1}), Bytes(S_SHADER_OPTION2{0, 2, 0, 1})});
    ASSERT_NE(file, nullptr);
    bool exact = false;
    EXPECT_EQ(file->MatchOption2(&req, &exact), 3);
    EXPECT_TRUE(exact);
    req.kind = 3;  // no exact entry: kind 2 is closest, needs fewer bones
    EXPECT_EQ(file->MatchOption2(&req, &exact), 3);
    EXPECT_FALSE(exact);
    file->Release();
  }
  {
    // Group 3: a flagged nibble covers a differing source.
    S_SHADER_OPTION3 req{0, 0x0001};
    // Entry 1 differs in the lowest nibble, 3 against 1, but its bit 0 is set and excuses that
    // nibble. Entry 0 has no flag and differs in two nibbles.
    CShaderFile* file = With(3, {Bytes(S_SHADER_OPTION3{0, 0x0100}), Bytes(S_SHADER_OPTION3{1, 0x0003})});
    ASSERT_NE(file, nullptr);
    bool exact = false;
    EXPECT_EQ(file->MatchOption3(&req, &exact), 1);
    EXPECT_TRUE(exact);
    file->Release();
  }
  {
    S_SHADER_OPTION5 req{{1, 2, 3, 0}};
    // Each entry misses in one element. The miss in the third beats the miss in the second,
    // although 9 is further from 3 than 3 is from 2, so position outweighs distance.
    CShaderFile* file = With(5, {Bytes(S_SHADER_OPTION5{{1, 3, 3, 0}}), Bytes(S_SHADER_OPTION5{{1, 2, 9, 0}})});
    ASSERT_NE(file, nullptr);
    bool exact = true;
    EXPECT_EQ(file->MatchOption5(&req, &exact), 1);
    EXPECT_FALSE(exact);
    // Only group 5 has entries here, so there is nothing to compare and the null request does not
    // matter.
    EXPECT_EQ(file->MatchOption0(nullptr, &exact), -1);  // absent group
    file->Release();
  }
}

class ShaderFileDeviceTest : public test::GfxDeviceTest {};

TEST_F(ShaderFileDeviceTest, ShadersComeFromTheBytecodeUntilItIsReleased) {
  MakeDevice();
  const std::vector<uint8_t> image = datawriters::BuildLhsq(FullLibrary());
  CByteArrayInputStream stream;
  stream.Open(image.data(), static_cast<uint32_t>(image.size()));
  CShaderFile* file = CShaderFile::CreateFromStream(&stream, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  CDX9HLVertexShader* vs = file->CreateVertexShader(0, device_);
  CDX9HLPixelShader* ps = file->CreatePixelShader(0, device_);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(file->CreateVertexShader(1, device_), nullptr);
  EXPECT_EQ(file->CreatePixelShader(0, nullptr), nullptr);
  file->ReleaseBytecode();
  // Only the making of new shaders ends here; the two made earlier are still held and released on
  // their own.
  EXPECT_EQ(file->CreateVertexShader(0, device_), nullptr);
  vs->Release();
  ps->Release();
  file->Release();
}

}  // namespace
}  // namespace hxgl

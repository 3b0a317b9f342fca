/*
 * Checks CPostEffectShader on SPQ images built in memory. SampleFile describes a file,
 * datawriters::BuildSpq turns it into bytes, and the fixture loads these through a counting
 * allocator. Tests of good images read the tables, per-pass slots and names, then release the
 * shader. Tests of bad images damage the description before building or the bytes after it, and
 * expect nullptr with no live blocks. The block count covers the whole allocator, so earlier
 * shaders have to be released before a refusal is expected.
 */
#include "engine/scene/posteffect/post_effect_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/spq_writer.h"

namespace hxgl {
namespace {

using datawriters::SpqFile;
using datawriters::SpqFloats;

// Three passes in two techniques stored out of pass order (technique 0 runs
// passes 1 and 2, technique 1 pass 0), an empty technique whose masks are
// all set, four parameters (one without a value) and two samplers.
SpqFile SampleFile(bool old = false) {
  SpqFile f;
  f.oldVersion = old;
  // By position: name, semantic, class word, type, element count, a flag for having a value, the
  // annotation (-1 for none) and the value bytes. The sizes of 16 bytes for parameter 0 and 32 for
  // parameter 3 matter to the setter test and to the test that moves a value.
  f.params = {
      {"g_vA", "", 0, 4, 1, 1, -1, SpqFloats({1, 2, 3, 4})},
      {"g_fB", "", 0, 1, 1, 1, 0, SpqFloats({5})},
      {"g_vC", "", 0, 3, 1, 0, -1, SpqFloats({6, 7})},
      {"g_vD", "HEX_DOF_PARAM_RENDER_WEIGHT", 0, 4, 2, 1, -1,
       SpqFloats({8, 9, 10, 11, 12, 13, 14, 15})},
  };
  f.extraRecords = 1;
  f.textures = {{"texScene", "INPUT_SCENE", 5, 0xffff}, {"texWork", "", 0, 0}};
  f.textureDescs = {{21, 0, 0, 0.5f, 0.5f, 1, 0, 0}};
  f.samplers = {{"sScene", 0, 1, 1, 1, 1}, {"sWork", 1, 0, 0, 0, 0}};
  // Each row gives the first global pass, the pass count, a mask per parameter and a mask per
  // sampler. Bit n stands for the technique's own pass n. The parameter masks 1, 3, 0 and 2 of
  // technique 0 therefore give its pass 0 parameters 0 and 1, and its pass 1 parameters 1 and 3.
  f.techniques = {
      {1, 2, {{1, 0, 0}, {3, 0, 0}, {}, {2, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}},
      {0, 1, {{}, {}, {1, 0, 0}, {1, 0, 0}}, {{}, {1, 0, 0}}},
      {3, 0, {{~0u, 0, 0}, {~0u, 0, 0}, {~0u, 0, 0}, {~0u, 0, 0}}, {{~0u, 0, 0}, {~0u, 0, 0}}},
  };
  // The third number picks the pass descriptor and 0xffff picks none, so global pass 1 alone has
  // one.
  f.passes = {{0, 0, 0xffff}, {0, 1, 0}, {1, 0, 0xffff}};
  datawriters::SpqPassDesc desc;
  desc.functor = "PostEffectFunctorDefault";
  desc.clear = 1;
  desc.clearOnce = 1;
  desc.outputId = 1;
  f.passDescs = {desc};
  f.renderStates = {{1, 0, 4, 0x00554400, 0}, {0, 1, 5, 0, 128}, {0, 0, 0, 7, 9}};
  return f;
}

// GoogleTest makes a new fixture for each test, so live blocks count from zero. Load passes on a
// bare pointer to the image, which callers keep alive until it returns.
class PostEffectShaderTest : public ::testing::Test {
 protected:
  CPostEffectShader* Load(const std::vector<uint8_t>& image) {
    stream_.Open(image.data(), static_cast<uint32_t>(image.size()));
    return CPostEffectShader::Load(&stream_, &allocator_, nullptr);
  }
  // Loads `image` expecting a refusal that leaves nothing allocated.
  void ExpectRefused(const std::vector<uint8_t>& image, const std::string& what) {
    CPostEffectShader* shader = Load(image);
    EXPECT_EQ(shader, nullptr) << what;
    if (shader != nullptr) shader->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << what;
  }

  TestAllocator allocator_;
  CByteArrayInputStream stream_;
};

// Returns the parameter numbers in slot order, so comparing the lists checks the order too. The
// pass has to exist, as RuntimePass gives nullptr past the last one; a count of zero gives an
// empty list without touching params.
std::vector<uint16_t> ParamSlots(CPostEffectShader* shader, uint32_t pass) {
  std::vector<uint16_t> out;
  const S_PE_RUNTIME_PASS* record = shader->RuntimePass(pass);
  for (uint32_t i = 0; i < record->paramCount; ++i) out.push_back(record->params[i].paramIndex);
  return out;
}

std::vector<uint16_t> SamplerSlots(CPostEffectShader* shader, uint32_t pass) {
  std::vector<uint16_t> out;
  const S_PE_RUNTIME_PASS* record = shader->RuntimePass(pass);
  for (uint32_t i = 0; i < record->samplerCount; ++i) {
    out.push_back(record->samplers[i].samplerIndex);
  }
  return out;
}

// Runtime records go by global pass while mask bits go by the technique's own pass, so the loader
// has to add the technique's first pass. Technique 0 starting at pass 1 makes a mix-up of the two
// numberings show.
TEST_F(PostEffectShaderTest, RuntimeSlotsListMaskedEntriesLowestFirstByGlobalPass) {
  CPostEffectShader* shader = Load(datawriters::BuildSpq(SampleFile()));
  ASSERT_NE(shader, nullptr);
  struct Case {
    uint32_t pass;
    std::vector<uint16_t> params, samplers;
  };
  const Case cases[] = {
      {0, {2, 3}, {1}},  // technique 1, its only pass
      {1, {0, 1}, {0}},  // technique 0, pass 0
      {2, {1, 3}, {1}},  // technique 0, pass 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParamSlots(shader, c.pass), c.params) << c.pass;
    EXPECT_EQ(SamplerSlots(shader, c.pass), c.samplers) << c.pass;
  }
  EXPECT_EQ(shader->RuntimePass(3), nullptr);
  for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(shader->TexturePointers()[x], nullptr);

  const char* name = shader->Name(0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "g_vA");
  EXPECT_EQ(shader->Name(shader->Header().namePoolSize), nullptr);
  shader->Release();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  // Tags stay listed after their blocks are freed, so this loop still covers all allocations of
  // the load.
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, ALLOC_KIND_POST_EFFECT);
}

// With zero passes no mask bit lies below the pass count, so the all-ones masks must add no slots.
// Counting set bits without that limit would enlarge the runtime block. The extra technique does
// enlarge the data block, which is why that size is subtracted before comparing.
TEST_F(PostEffectShaderTest, EmptyTechniqueTakesNoRuntimeSpace) {
  // Live bytes beyond the data block: the shader object and the runtime
  // block, with and without the empty technique whose masks are all set.
  auto runtimeBytes = [this](const SpqFile& f) {
    datawriters::SpqLayout layout;
    CPostEffectShader* shader = Load(datawriters::BuildSpq(f, &layout));
    EXPECT_NE(shader, nullptr);
    const uint32_t bytes = allocator_.GetUsedSize() - (layout.dataEnd - layout.dataStart);
    if (shader != nullptr) shader->Release();
    return bytes;
  };
  SpqFile without = SampleFile();
  without.techniques.pop_back();
  EXPECT_EQ(runtimeBytes(SampleFile()), runtimeBytes(without));
}

// Without masks technique 1 uses nothing, and its pass is global pass 0. The pointers have to be
// null rather than an address where another pass's slots begin.
TEST_F(PostEffectShaderTest, PassesWithoutUsedEntriesHaveNoSlots) {
  SpqFile f = SampleFile();
  f.techniques[1].paramMasks.clear();
  f.techniques[1].samplerMasks.clear();
  CPostEffectShader* shader = Load(datawriters::BuildSpq(f));
  ASSERT_NE(shader, nullptr);
  const S_PE_RUNTIME_PASS* pass = shader->RuntimePass(0);
  EXPECT_EQ(pass->paramCount, 0u);
  EXPECT_EQ(pass->params, nullptr);
  EXPECT_EQ(pass->samplerCount, 0u);
  EXPECT_EQ(pass->samplers, nullptr);
  shader->Release();
}

// Keeps both shaders alive and compares them record by record through the getters. A technique of
// the old form can have 32 passes against 96 in the current one, so equal usage masks show that
// the old form is brought to the current one.
TEST_F(PostEffectShaderTest, OldVersionLoadsToTheSameTables) {
  CPostEffectShader* current = Load(datawriters::BuildSpq(SampleFile(false)));
  CByteArrayInputStream second;
  const std::vector<uint8_t> oldImage = datawriters::BuildSpq(SampleFile(true));
  second.Open(oldImage.data(), static_cast<uint32_t>(oldImage.size()));
  CPostEffectShader* old = CPostEffectShader::Load(&second, &allocator_, nullptr);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->IsOldVersion());
  EXPECT_FALSE(current->IsOldVersion());

  // Compares whole records, since sizeof on a reference gives the size of what it refers to.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const S_SPQ_HEADER& h = current->Header();
  for (uint32_t t = 0; t < h.techniqueCount; ++t) {
    S_SPQ_USAGE_MASK a, b;
    for (uint32_t p = 0; p < h.paramCount; ++p) {
      ASSERT_TRUE(current->GetParamMask(t, p, &a));
      ASSERT_TRUE(old->GetParamMask(t, p, &b));
      EXPECT_TRUE(same(a, b)) << t << " " << p;
    }
    for (uint32_t s = 0; s < h.samplerCount; ++s) {
      ASSERT_TRUE(current->GetSamplerMask(t, s, &a));
      ASSERT_TRUE(old->GetSamplerMask(t, s, &b));
      EXPECT_TRUE(same(a, b)) << t << " " << s;
    }
  }
  for (uint32_t r = 0; r < h.passCount; ++r) {
    S_SPQ_PASS a, b;
    ASSERT_TRUE(current->GetPass(r, &a) && old->GetPass(r, &b));
    EXPECT_TRUE(same(a, b));
    S_SPQ_RENDER_STATE ra, rb;
    ASSERT_TRUE(current->GetRenderState(r, &ra) && old->GetRenderState(r, &rb));
    EXPECT_TRUE(same(ra, rb));
    EXPECT_EQ(ParamSlots(current, r), ParamSlots(old, r));
    EXPECT_EQ(SamplerSlots(current, r), SamplerSlots(old, r));
  }
  S_SPQ_PASS_DESC da, db;
  ASSERT_TRUE(current->GetPassDesc(0, &da) && old->GetPassDesc(0, &db));
  EXPECT_TRUE(same(da, db));
  EXPECT_STREQ(old->Name(db.functorNameOffset), "PostEffectFunctorDefault");
  S_SPQ_RENDER_STATE last;
  ASSERT_TRUE(old->GetRenderState(2, &last));
  EXPECT_EQ(last.blendWord, 7u);
  EXPECT_EQ(last.alphaRef, 9u);
  current->Release();
  old->Release();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

// The untouched image has to load first, which ties each later refusal to the one field raised.
// With no spare bytes in the block, one more record or byte pushes a table past its end.
TEST_F(PostEffectShaderTest, TablesEndingAtTheBlockEndLoadAndOneMoreRecordRefuses) {
  for (bool old : {false, true}) {
    const std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile(old));
    CPostEffectShader* shader = Load(image);
    ASSERT_NE(shader, nullptr);
    shader->Release();
    // The counts P X M R E Q D S, T, then the name pool and default sizes.
    for (uint32_t field : {52u, 54u, 56u, 58u, 60u, 62u, 64u, 66u, 70u, 88u, 92u}) {
      std::vector<uint8_t> bigger = image;
      // The listed fields below byte 76 are 16 bits wide, the others 32. value starts at 0 because
      // a 2-byte copy fills only its low half on a little-endian machine.
      const uint32_t width = field < 76 ? 2 : 4;
      uint32_t value = 0;
      std::memcpy(&value, &bigger[field], width);
      datawriters::PutLe(&bigger, field, value + 1, width);
      ExpectRefused(bigger, "field " + std::to_string(field) + (old ? " old" : ""));
    }
  }
}

// The first four strings lie one to either side of 3100 and 4100; the rest change the first or
// second digit. The version is bytes 4 to 7 without a terminator, so exactly four characters are
// written.
TEST_F(PostEffectShaderTest, RefusesWrongVersionsBeforeReadingTheBlock) {
  const std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile());
  for (const char* version : {"3099", "3101", "4099", "4101", "3200", "4000", "2100", "5100"}) {
    std::vector<uint8_t> bad = image;
    std::memcpy(&bad[4], version, 4);
    // Tags pile up over the rounds, so each round counts from its own start. One new tag means the
    // load gave up before allocating the data block.
    const size_t before = allocator_.Tags().size();
    ExpectRefused(bad, version);
    EXPECT_EQ(allocator_.Tags().size(), before + 1) << version;  // the shader object only
  }
  std::vector<uint8_t> magic = image;
  magic[0] = 'X';
  ExpectRefused(magic, "magic");
}

// Cuts at each length from 0 to one byte short of the data block's end, so the cut falls inside
// the header and inside each table as well as between them.
TEST_F(PostEffectShaderTest, TruncationAnywhereRefuses) {
  for (bool old : {false, true}) {
    datawriters::SpqLayout layout;
    const std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile(old), &layout);
    for (uint32_t size = 0; size < layout.dataEnd; ++size) {
      ExpectRefused(std::vector<uint8_t>(image.begin(), image.begin() + size),
                    "size " + std::to_string(size));
    }
  }
}

// RefuseAllocation counts from the call, so each round refuses the first, second or third
// allocation of its own load. What was allocated before the refused one has to be freed again.
TEST_F(PostEffectShaderTest, FailedAllocationsLeaveNothing) {
  const std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile());
  for (int32_t k = 1; k <= 3; ++k) {
    allocator_.RefuseAllocation(k);
    ExpectRefused(image, "allocation " + std::to_string(k));
  }
}

TEST_F(PostEffectShaderTest, RefusesTablesThatPointOutside) {
  datawriters::SpqLayout layout;
  const std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile(), &layout);
  struct Case {
    const char* what;
    void (*edit)(SpqFile*);
  };
  // Technique 0 starts at pass 1, so a count of 3 would reach pass 3 of a file with passes 0 to 2.
  // Technique 1 starts at pass 0, so a count of 2 would claim pass 1, which technique 0 runs.
  // Textures are 0 and 1, so 2 is one past the last.
  const Case cases[] = {
      {"technique past the passes", [](SpqFile* f) { f->techniques[0].passCount = 3; }},
      {"techniques sharing a pass", [](SpqFile* f) { f->techniques[1].passCount = 2; }},
      {"sampler of a missing texture", [](SpqFile* f) { f->samplers[1].texture = 2; }},
  };
  for (const Case& c : cases) {
    SpqFile f = SampleFile();
    c.edit(&f);
    ExpectRefused(datawriters::BuildSpq(f), c.what);
  }
  std::vector<uint8_t> backwards = image;
  // Byte 84 holds the end of the data block. One below the start, an unsigned end minus start
  // would wrap to 0xffffffff.
  datawriters::PutLe(&backwards, 84, layout.dataStart - 1, 4);
  ExpectRefused(backwards, "end before start");
  // Parameter 3's value (32 bytes) moved 4 bytes on: past the area's end.
  std::vector<uint8_t> value = image;
  const uint32_t at = layout.sections[datawriters::SPQ_PARAMS] + 3 * 44 + 40;
  uint32_t offset = 0;
  std::memcpy(&offset, &value[at], 4);
  datawriters::PutLe(&value, at, offset + 4, 4);
  ExpectRefused(value, "value past the default area");
}

// A mask needs one bit for each pass of the technique: three 32-bit words give 3 * 32 = 96 in the
// current form, a single word gives 32 in the old. One pass more would have no bit, so the load
// refuses.
TEST_F(PostEffectShaderTest, RefusesTechniquesWiderThanTheirMasks) {
  struct Case {
    bool old;
    uint16_t passes;
    bool loads;
  };
  const Case cases[] = {{false, 96, true}, {false, 97, false}, {true, 32, true}, {true, 33, false}};
  for (const Case& c : cases) {
    SpqFile f;
    f.oldVersion = c.old;
    f.passes.resize(c.passes);
    f.techniques = {{0, c.passes, {}, {}}};
    CPostEffectShader* shader = Load(datawriters::BuildSpq(f));
    EXPECT_EQ(shader != nullptr, c.loads) << c.passes;
    if (shader != nullptr) shader->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
}

// The image still loads and the lookup alone fails. Name has to stop at the pool's end, or the
// text would run on into the parameter table behind it.
TEST_F(PostEffectShaderTest, UnterminatedNameReadsAsNoName) {
  datawriters::SpqLayout layout;
  std::vector<uint8_t> image = datawriters::BuildSpq(SampleFile(), &layout);
  // The functor name is the last in the pool: drop its terminator.
  image[layout.sections[datawriters::SPQ_PARAMS] - 1] = 'x';
  CPostEffectShader* shader = Load(image);
  ASSERT_NE(shader, nullptr);
  S_SPQ_PASS_DESC desc;
  ASSERT_TRUE(shader->GetPassDesc(0, &desc));
  EXPECT_EQ(shader->Name(desc.functorNameOffset), nullptr);
  EXPECT_STREQ(shader->Name(0), "g_vA");
  shader->Release();
}

TEST_F(PostEffectShaderTest, PassDescriptorsByGlobalPass) {
  CPostEffectShader* shader = Load(datawriters::BuildSpq(SampleFile()));
  ASSERT_NE(shader, nullptr);
  S_SPQ_PASS_DESC desc;
  uint32_t index = 99;
  ASSERT_TRUE(shader->GetPassDescriptor(1, &desc, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(desc.outputId, 1);
  EXPECT_EQ(desc.clearOnce, 1);
  EXPECT_FALSE(shader->GetPassDescriptor(0, &desc));  // names none
  EXPECT_FALSE(shader->GetPassDescriptor(3, &desc));  // no such pass
  shader->Release();
}

// SetParamByName writes to each parameter of the name whose value has room for the given bytes,
// from its first byte on, and succeeds if at least one had. 16 bytes reach parameter 0 alone; 4
// bytes reach parameters 0 and 1.
TEST_F(PostEffectShaderTest, NameSettersWriteEveryMatchThatHoldsTheValue) {
  SpqFile f = SampleFile();
  f.params[1].name = "g_vA";  // 4 bytes after the 16-byte "g_vA"
  CPostEffectShader* shader = Load(datawriters::BuildSpq(f));
  ASSERT_NE(shader, nullptr);
  auto value = [&](uint32_t p, uint32_t k) {
    S_SPQ_PARAM param;
    shader->GetParam(p, &param);
    float v;
    std::memcpy(&v, shader->DefaultArea() + param.valueOffset + 4 * k, 4);
    return v;
  };
  const float four[4] = {10, 11, 12, 13};
  EXPECT_TRUE(shader->SetParamByName("g_vA", four, 16));
  EXPECT_EQ(value(0, 3), 13.0f);
  EXPECT_EQ(value(1, 0), 5.0f);  // too small for 16 bytes
  EXPECT_TRUE(shader->SetParamByName("g_vA", four + 2, 4));
  EXPECT_EQ(value(0, 0), 12.0f);
  EXPECT_EQ(value(1, 0), 12.0f);
  EXPECT_FALSE(shader->SetParamByName("g_vA", four, 20));  // holds none
  EXPECT_FALSE(shader->SetParamByName("g_vMissing", four, 4));
  EXPECT_FALSE(shader->SetParamByName("g_vC", four, 12));  // 8 bytes hold no 12
  const float weight = 0.25f;
  // Reaches parameter 3 through its semantic and writes a single float, so the 9 behind it stays.
  EXPECT_TRUE(shader->SetRenderWeight(&weight));
  EXPECT_EQ(value(3, 0), 0.25f);
  EXPECT_EQ(value(3, 1), 9.0f);
  shader->Release();
}

TEST_F(PostEffectShaderTest, WeightTextureDescriptor) {
  SpqFile f = SampleFile();
  CPostEffectShader* shader = Load(datawriters::BuildSpq(f));
  ASSERT_NE(shader, nullptr);
  S_PE_WEIGHT_TEXTURE_DESC desc;
  EXPECT_FALSE(shader->FindWeightTextureDescriptor(&desc));
  shader->Release();

  // The first texture of the name decides. Its 0xffff names no descriptor, so the lookup fails
  // although the second has descriptor 0.
  f.textures.push_back({"texWeight", "", 4, 0xffff});
  f.textures.push_back({"texWeight", "", 4, 0});
  shader = Load(datawriters::BuildSpq(f));
  ASSERT_NE(shader, nullptr);
  EXPECT_FALSE(shader->FindWeightTextureDescriptor(&desc));  // the first has none
  shader->Release();

  f.textures.erase(f.textures.end() - 2);
  shader = Load(datawriters::BuildSpq(f));
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(shader->FindWeightTextureDescriptor(&desc));
  EXPECT_EQ(desc.formatCode, 21u);
  EXPECT_EQ(desc.widthScale, 0.5f);
  EXPECT_EQ(desc.renderTarget, 1);
  shader->Release();
}

}  // namespace
}  // namespace hxgl

/*
 * Builds small shader libraries in memory, sets a CShader up over them and checks the flags,
 * register values and stage bindings it ends with. Apart from the version checks, the tests go
 * through Make, which turns an LhsqLibrary description into bytes, reads them back as a
 * CShaderFile and hands that to a PlainShader. A test then calls a setter such as MatchOption1 or
 * SetMaterialDesc, sometimes followed by PrepareDraw, and reads the public fields. The fixture
 * holds the library, shader and texture context, so a test that calls Make in a loop has to tear
 * down and clear those pointers before the next round.
 */
#include "engine/gfx/shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/scene_shadow_object.h"
#include "engine/gfx/shader_state_manager.h"
#include "pf/gfx.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace shader_core_test {

// The base behaviour with one hook: variants match when their first word
// equals the key's.
class PlainShader : public CShader {
 public:
  bool MatchVariant(const void* block, const void* key) override {
    ++matchCalls;
    // The null test comes first so that memcmp is not handed a missing block; a null block counts
    // as no match.
    return block != nullptr && std::memcmp(block, key, 4) == 0;
  }
  void OnVariantNotFound() override { ++notFound; }
  int32_t matchCalls = 0;
  int32_t notFound = 0;
};

// Gives made-up but distinct addresses that are compared and not dereferenced here: texture 10 is
// 0x10a0, texture 20 is 0x1140. Starting at 0x1000 keeps them apart from 0 and 1, which the stage
// checks use for an emptied stage and an untouched one.
S_DX9_GD_TEX_SLOT* FakeTexture(uint32_t i) { return reinterpret_cast<S_DX9_GD_TEX_SLOT*>(uintptr_t{0x1000} + 16 * i); }

// Reads the first n floats of an entry from wherever it keeps them: in the entry itself for the
// inline kind, behind the data pointer otherwise. The entry must hold at least 4 * n bytes.
std::vector<float> Floats(const S_SHADER_REG_ENTRY& e, uint32_t n) {
  std::vector<float> out(n);
  const void* from = e.kind == SHADER_REG_KIND_INLINE ? static_cast<const void*>(e.value) : e.data;
  std::memcpy(out.data(), from, 4 * n);
  return out;
}

class ShaderCoreTest : public test::GfxDeviceTest {
 protected:
  void TearDown() override {
    // The shader goes first, while the context and library it was given still exist. A DropRef
    // that returns 1 is taken as the last reference, and the context is then destroyed. With the
    // shader gone, no state manager may remain current.
    shader_.reset();
    if (context_ != nullptr && context_->DropRef() == 1) context_->Destroy();
    if (library_ != nullptr) library_->Release();
    EXPECT_EQ(CShaderStateManager::Current(), nullptr);
    test::GfxDeviceTest::TearDown();
  }
  // Sets a shader up over the library with no device.
  PlainShader* Make(const datawriters::LhsqLibrary& lib) {
    library_ = test::ReadLibrary(datawriters::BuildLhsq(lib));
    EXPECT_NE(library_, nullptr);
    shader_ = std::make_unique<PlainShader>();
    // Room for two blocks of variantSize bytes. The 16 spare bytes keep the vector non-empty, and
    // data() pointing at real storage, when a library has no variants.
    variants_.assign(2 * lib.variantSize + 16, 0);
    EXPECT_TRUE(shader_->Setup(nullptr, nullptr, nullptr, library_, nullptr, 0, nullptr, vertex_, pixel_,
                               variants_.data()));
    return shader_.get();
  }
  // Slot i gets FakeTexture(i), so a test can name the expected pointer by index alone. The result
  // replaces context_ without releasing it, so call this once per tear-down.
  CDX9TexContext* Textures(uint32_t n) {
    context_ = CDX9TexContext::Create(GetSystemAllocator(), n);
    for (uint32_t i = 0; i < n; ++i) context_->SetSlot(i, FakeTexture(i));
    return context_;
  }
  ShaderRegisterBlock* Object() { return shader_->manager->Block(SHADER_BLOCK_OBJECT); }

  CShaderFile* library_ = nullptr;
  std::unique_ptr<PlainShader> shader_;
  CDX9TexContext* context_ = nullptr;
  std::vector<uint8_t> variants_;
  S_SHADER_PASS_OBJECT* vertex_[4] = {};
  S_SHADER_PASS_OBJECT* pixel_[4] = {};
};

// A group-4 entry: flags, stage count, stage pairs.
std::vector<uint8_t> Group4(uint32_t flags, uint32_t stages, std::vector<std::pair<int16_t, int16_t>> pairs = {}) {
  // The entry is 40 bytes with pairs from byte 8 on, 4 bytes each, so at most 8 pairs fit. For
  // {{0, 0}, {3, 5}} the second pair puts 3 at byte 12 and 5 at byte 14.
  std::vector<uint8_t> e = datawriters::LhsqWords({flags, stages}, 40);
  for (size_t k = 0; k < pairs.size(); ++k) {
    std::memcpy(&e[8 + 4 * k], &pairs[k].first, 2);
    std::memcpy(&e[10 + 4 * k], &pairs[k].second, 2);
  }
  return e;
}

S_SHADER_MATERIAL_TEXTURES Material(uint16_t stageEntries, uint16_t entries, int16_t specular = -1) {
  S_SHADER_MATERIAL_TEXTURES m{};
  m.entryCount = entries;
  m.stageEntries = stageEntries;
  m.specular = specular;
  // All 16 entries are filled whatever the entry count says, and entry i names texture i. A test
  // can therefore tell from a bound texture which entry it came from.
  for (uint16_t i = 0; i < 16; ++i) m.entries[i] = {i, i, 0, 0, 0, 0};
  return m;
}

TEST(ShaderVersionTest, CodesNeedTheirVersionsAndUnknownCodesFail) {
  pf::gfx::Caps caps{};
  // These versions fall inside the table's range, so both stages have codes that pass and codes
  // that fail: 16 against 32, and 65541 against 65552. Code 65540 fails although the larger 65541
  // passes, so the check is not a plain comparison of numbers.
  caps.vertexShaderVersion = pf::gfx::VertexShaderVersion(2, 0);
  caps.pixelShaderVersion = pf::gfx::PixelShaderVersion(1, 4);
  caps.vs20Caps = {0, 0, 12, 0};
  struct Case {
    uint32_t vertex, pixel;
    bool hasVertex, hasPixel, met;
  } cases[] = {
      {16, 0, true, false, true},       {17, 0, true, false, false},  // 2.x needs extended caps
      {32, 0, true, false, false},      {15, 0, true, false, false},  // unknown code
      {15, 0, false, false, true},      // a stage without shaders does not count
      {0, 65541, false, true, true},    {0, 65552, false, true, false},
      {0, 65540, false, true, false},   {1, 65537, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckShaderVersionSupport(caps, c.vertex, c.pixel, c.hasVertex, c.hasPixel), c.met)
        << c.vertex << " " << c.pixel;
  }
  // Only the second value differs from the caps above, and that alone turns code 17 from refused
  // to met.
  caps.vs20Caps = {0, 1, 12, 0};
  EXPECT_TRUE(CheckShaderVersionSupport(caps, 17, 0, true, false));
}

TEST_F(ShaderCoreTest, RecordingDeviceCapsMeetEveryKnownCode) {
  MakeDevice();
  datawriters::LhsqLibrary lib;
  // The library needs a vertex shader here, because a stage without shaders does not count and its
  // version code would then not be tested.
  lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(pf::testkit::ShaderBlobSpec{}).bytes);
  lib.vertexVersion = 19;
  CShaderFile* file = test::ReadLibrary(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(CheckShaderVersionSupport(device_, file));
  file->Release();
  lib.vertexVersion = 20;
  file = test::ReadLibrary(datawriters::BuildLhsq(lib));
  EXPECT_FALSE(CheckShaderVersionSupport(device_, file));
  file->Release();
}

TEST_F(ShaderCoreTest, ALibraryWithoutGroupsStartsAtThePassTableAndNeverSelects) {
  datawriters::LhsqLibrary lib;
  // The 3 and the 1 in the sampler row are what samplerTable.pixel[3].stage gives back below.
  lib.passes = {{-1, -1, 0, {{0, 3, 1, 0, "sMask"}}}};
  PlainShader* s = Make(lib);
  EXPECT_EQ(s->optionPresence, 0u);
  EXPECT_EQ(s->technique, 0u);
  EXPECT_GE(s->passRecord, 0);
  EXPECT_EQ(s->currentPass, -1);
  EXPECT_EQ(s->material.specular, -1);
  EXPECT_EQ(s->samplerTable.pixel[3].stage, 1u);  // the base binds the pass's samplers
  // The mask takes bits 3 to 9. Of these, set-up leaves just bit 5 clear: 0x3F8 - 0x20 = 0x3D8.
  EXPECT_EQ(s->stateFlags & 0x3F8u, 0x3D8u);
  const uint32_t flags = s->stateFlags;
  S_SHADER_OPTION0 req{};
  // With no entries to search the answer is -1, and a failed match must not ask for a rebind.
  EXPECT_EQ(s->MatchOption0(&req, nullptr), -1);
  EXPECT_EQ(s->stateFlags, flags);
}

TEST_F(ShaderCoreTest, MatchingTheCurrentEntryChangesNoFlagsAndAnotherSelectsIt) {
  datawriters::LhsqLibrary lib;
  lib.groups[1] = {datawriters::LhsqWords({0x10}, 4), datawriters::LhsqWords({0x20}, 4)};
  PlainShader* s = Make(lib);
  // Each option slot has two presence bits, at twice its index. A group with two entries sets
  // both, so slot 1 gives 3 << 2 = 0xC; the variants, in slot 6, give 3 << 12 = 0x3000 in the next
  // test.
  EXPECT_EQ(s->optionPresence, 0xCu);
  // Set-up leaves flags raised; clearing them means that whatever shows up afterwards came from
  // the match.
  s->stateFlags = 0;
  S_SHADER_OPTION1 req{0x10};
  EXPECT_EQ(s->MatchOption1(&req, nullptr), 0);
  EXPECT_EQ(s->stateFlags, 0u);
  req.word = 0x20;
  EXPECT_EQ(s->MatchOption1(&req, nullptr), 1);
  EXPECT_EQ(s->group1, 0x20u);
  EXPECT_EQ(s->optionIndices[1], 1u);
  EXPECT_EQ(s->stateFlags, SHADER_FLAG_REBIND | SHADER_FLAG_PASS_TABLE_STALE);
}

TEST_F(ShaderCoreTest, ResolvingAVariantKeepsMatchesSelectsOthersAndRestoresOnFailure) {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({1, 10}, 8), datawriters::LhsqWords({2, 20}, 8)};
  PlainShader* s = Make(lib);
  EXPECT_EQ(s->optionPresence, 0x3000u);
  uint32_t key = 2;
  std::memcpy(s->requestedVariant, &key, 4);
  EXPECT_TRUE(s->ResolveTechnique());
  EXPECT_EQ(s->optionIndices[6], 1u);
  // The request held just the first word, 2. Finding 20 in the second word shows that the whole
  // block was taken from the library and not from the key.
  uint32_t second;
  std::memcpy(&second, s->currentVariant + 4, 4);
  EXPECT_EQ(second, 20u);
  // No variant starts with 7, so the resolve has to fail, report it once and copy the current
  // block back over the request. The request flag is raised by hand to show that a failure takes
  // it down as well.
  key = 7;
  std::memcpy(s->requestedVariant, &key, 4);
  s->stateFlags |= SHADER_FLAG_VARIANT_REQUESTED;
  EXPECT_FALSE(s->ResolveTechnique());
  EXPECT_EQ(s->notFound, 1);
  EXPECT_EQ(s->optionIndices[6], 1u);
  EXPECT_EQ(std::memcmp(s->requestedVariant, s->currentVariant, 8), 0);
  EXPECT_EQ(s->stateFlags & SHADER_FLAG_VARIANT_REQUESTED, 0u);
}

TEST_F(ShaderCoreTest, ACheckedTechniqueSwitchSelectsOnlyWhatIsNotCurrent) {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({1, 10}, 8), datawriters::LhsqWords({2, 20}, 8),
                  datawriters::LhsqWords({3, 30}, 8)};
  PlainShader* s = Make(lib);
  struct Case {
    uint32_t current;
    uint32_t asked;
    bool answer;
    uint32_t selected;
    bool rebinds;   // the switch marks the shader for a rebind
    bool dropsRequest;
  };
  // From technique 0 to 2 the answer is true, the request flag goes and both rebind flags appear.
  // A refusal keeps the request flag. 0xFFFFFFFF would be -1 if read as signed, so it guards the
  // upper bound against a signed comparison.
  const Case cases[] = {
      {1, 1, true, 1, false, true},   // the current one: only the request goes
      {0, 2, true, 2, true, true},
      {2, 0, true, 0, true, true},
      {1, 3, false, 1, false, false},  // past the techniques: nothing changes
      {1, 0xFFFFFFFFu, false, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.asked);
    ASSERT_TRUE(s->SetVariant(c.current));
    // Two flags that have nothing to do with the switch and must survive it. Assigning stateFlags
    // after SetVariant also wipes whatever flags that call raised.
    const uint32_t other = SHADER_FLAG_DEPTH_ONLY | SHADER_FLAG_MATERIAL_CHANGED;
    s->stateFlags = other | SHADER_FLAG_VARIANT_REQUESTED;
    EXPECT_EQ(SetTechniqueChecked(s, c.asked), c.answer);
    EXPECT_EQ(s->optionIndices[6], c.selected);
    uint32_t first = 0;
    std::memcpy(&first, s->currentVariant, 4);
    // The blocks start with 1, 2 and 3, so the first word is the technique's index plus one.
    EXPECT_EQ(first, c.selected + 1) << "the selected technique's block";
    uint32_t expected = other;
    if (!c.dropsRequest) expected |= SHADER_FLAG_VARIANT_REQUESTED;
    if (c.rebinds) expected |= SHADER_FLAG_REBIND | SHADER_FLAG_PASS_TABLE_STALE;
    EXPECT_EQ(s->stateFlags, expected);
  }
  EXPECT_FALSE(SetTechniqueChecked(nullptr, 0));
}

TEST_F(ShaderCoreTest, ACheckedTechniqueSwitchRefusesALibraryWithoutTechniques) {
  datawriters::LhsqLibrary lib;
  PlainShader* s = Make(lib);
  s->stateFlags = SHADER_FLAG_VARIANT_REQUESTED;
  // With no techniques, index 0 is already out of range; the pending request must stay as it was.
  EXPECT_FALSE(SetTechniqueChecked(s, 0));
  EXPECT_EQ(s->stateFlags, SHADER_FLAG_VARIANT_REQUESTED);
}

TEST_F(ShaderCoreTest, StageRoutingBindsWhatTheEntryHoldsShiftedByTheOffset) {
  datawriters::LhsqLibrary lib;
  lib.groups[4] = {Group4(0xA0, 2)};  // two stages and a specular stage with its set
  PlainShader* s = Make(lib);
  S_SHADER_MATERIAL_TEXTURES m = Material(3, 4, 3);
  m.entries[3].texCoordSet = 5;
  // The offset 4 is added to the texture indices: entries 0, 1 and 3 become textures 4, 5 and 7,
  // the last being the highest slot of the 8 in the context.
  ASSERT_TRUE(s->SetMaterialDesc(&m, Textures(8), 4));
  EXPECT_EQ(s->material.entries[0].texture, 4u);
  s->PrepareDraw();
  EXPECT_EQ(s->stageTextures[0], reinterpret_cast<uintptr_t>(FakeTexture(4)));
  EXPECT_EQ(s->stageTextures[1], reinterpret_cast<uintptr_t>(FakeTexture(5)));
  EXPECT_EQ(s->stageTextures[2], reinterpret_cast<uintptr_t>(FakeTexture(7)));  // the specular entry
  EXPECT_EQ(s->stageTexCoords[2], 5.0f);
  EXPECT_EQ(s->stageTextures[3], 1u);  // the third stage entry is not bound
  // Two stages from the group entry plus the specular one. The material offers three stage
  // entries, but the group's count of 2 decides, and the specular texture takes the stage right
  // behind.
  EXPECT_EQ(s->materialStages, 3u);
  EXPECT_EQ(s->stateFlags & (SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_TEXCOORDS), 0u);
}

// A scene shadow object with three shadow textures and a jitter texture
// that counts the shaders it configures.
class CountingShadow final : public ISceneShadowObject {
 public:
  void ConfigureShader(CShader* shader) override {
    ++configured;
    last = shader;
  }
  const S_DX9_GD_TEX_SLOT* GetShadowTexture(uint32_t i) const override {
    // Null past the third texture tells a caller where the maps end.
    return i < 3 ? FakeTexture(10 + i) : nullptr;
  }
  const S_DX9_GD_TEX_SLOT* GetJitterTexture() const override { return FakeTexture(20); }
  void GetFadeRange(float* nearDistance, float* farDistance) const override { *nearDistance = *farDistance = 0; }
  int32_t configured = 0;
  CShader* last = nullptr;
};

// A receiving technique is configured by the scene's shadow object and
// takes its textures behind the stage samplers at the next draw; a
// technique without shadows, or a scene without a shadow object, is left
// alone. A first draw takes up what set-up asked for, so the stages seen
// after the second come from the configuring alone.
TEST_F(ShaderCoreTest, TheSceneShadowObjectConfiguresReceiversAndFillsTheirShadowStages) {
  struct Case {
    uint32_t shadowMode, shadowKind;
    bool withShadow;
    int32_t configured;
    std::vector<uintptr_t> stages;  // stages 1..5 after the draw
  } cases[] = {
      {5, 14, true, 1, {0x10a0, 0x10b0, 0x10c0, 0x1140, 1}},  // three maps, then the jitter texture
      {1, 13, true, 1, {0x10a0, 0x10b0, 1, 1, 1}},             // two maps, no jitter
      {0, 14, true, 0, {1, 1, 1, 1, 1}},
      {5, 14, false, 0, {1, 1, 1, 1, 1}},  // nothing casts shadows
  };
  for (const Case& c : cases) {
    datawriters::LhsqLibrary lib;
    // Words 8 and 9 carry the case's shadow mode and kind.
    lib.groups[0] = {datawriters::LhsqWords({0, 0, 0, 0, 0, 0, 0, 1, c.shadowMode, c.shadowKind}, 48)};
    lib.groups[4] = {Group4(0, 1)};
    PlainShader* s = Make(lib);
    CountingShadow shadow;
    S_SHADER_SCENE scene{};
    scene.shadow = c.withShadow ? &shadow : nullptr;
    s->manager->SetScene(&scene);
    s->PrepareDraw();
    // Marks every stage as untouched after the first draw, so a 1 in the expected list means that
    // the second draw wrote nothing there.
    std::fill(std::begin(s->stageTextures), std::end(s->stageTextures), kShaderStageLeave);
    ASSERT_EQ(s->stateFlags & SHADER_FLAG_SHADOW_SAMPLERS, 0u);
    // The shadow object is called here, but the stages are not filled until the PrepareDraw that
    // follows.
    s->ApplyRenderStates();
    EXPECT_EQ(shadow.configured, c.configured) << c.shadowMode << c.withShadow;
    EXPECT_EQ(shadow.last, c.configured != 0 ? s : nullptr);
    s->PrepareDraw();
    // Stage 0 belongs to the single material stage of the group 4 entry, so the shadow maps start
    // at stage 1.
    EXPECT_EQ(std::vector<uintptr_t>(s->stageTextures + 1, s->stageTextures + 6), c.stages)
        << c.shadowMode << c.withShadow;
    EXPECT_EQ(s->stateFlags & SHADER_FLAG_SHADOW_SAMPLERS, 0u);
    // The scene and shadow object are locals of this round, so the manager lets go of them before
    // the tear-down.
    s->manager->SetScene(nullptr);
    TearDown();
    shader_.reset();
    // TearDown has released the library; without this the fixture's own TearDown would release it
    // a second time after the last round.
    library_ = nullptr;
  }
}

TEST_F(ShaderCoreTest, SpecularStageIsEmptyForEntryZeroWithStageEntriesAndBit6) {
  datawriters::LhsqLibrary lib;
  lib.groups[4] = {Group4(0x60, 1)};
  PlainShader* s = Make(lib);
  S_SHADER_MATERIAL_TEXTURES m = Material(1, 1, 0);
  ASSERT_TRUE(s->SetMaterialDesc(&m, Textures(2), 0));
  s->PrepareDraw();
  EXPECT_EQ(s->stageTextures[0], reinterpret_cast<uintptr_t>(FakeTexture(0)));
  // The stage is emptied with 0, not left at 1, and entry 0's texture is not bound to it even
  // though the specular index names that entry.
  EXPECT_EQ(s->stageTextures[1], 0u);
}

TEST_F(ShaderCoreTest, DecodeConstantsAreHalvedForLimitedPixelShaders) {
  for (uint32_t version : {65541u, 65552u}) {
    datawriters::LhsqLibrary lib;
    lib.pixelVersion = version;
    lib.groups[4] = {Group4(0x100, 1)};
    PlainShader* s = Make(lib);
    S_SHADER_MATERIAL_TEXTURES m = Material(1, 1);
    m.entries[0].pixelKind = 4;
    ASSERT_TRUE(s->SetMaterialDesc(&m, Textures(1), 0));
    // Code 65541 lies below 65552 and gets half: 1.9921875 becomes 0.99609375. Halving a float of
    // this size is exact, so comparing with == is sound. SetMaterialDesc writes the constants
    // itself; no draw is needed.
    const float scale = version < 65552 ? 0.5f : 1.0f;
    EXPECT_EQ(Floats(Object()->Entries()[SHADER_vSAMap], 4),
              (std::vector<float>{-1.007874f * scale, 1.9921875f * scale, 0.0f, 2.007874f * scale}));
    TearDown();
    shader_.reset();
    library_ = nullptr;
    // The context was dropped in TearDown too, so its pointer is cleared along with the library's.
    context_ = nullptr;
  }
}

TEST_F(ShaderCoreTest, BlendRowsComeFromTheTableAndAreSentOncePerChange) {
  datawriters::LhsqLibrary lib;
  lib.groups[4] = {Group4(0x2, 2, {{0, 0}, {3, 5}})};
  PlainShader* s = Make(lib);
  S_SHADER_MATERIAL_TEXTURES m = Material(2, 2);
  m.entries[1].a = 3;
  m.entries[1].b = 5;
  std::vector<float> rows(12, 9.0f);
  // Points the entry at rows, 12 floats or 48 bytes, so a sent blend row lands where the test can
  // see it. The value 9 does not occur in the results and marks places that were not written.
  BindRegisterBuffer(SHADER_texBlend, Object(), rows.data(), 48);
  ASSERT_TRUE(s->SetMaterialDesc(&m, Textures(2), 0));
  // A = T[3] = (0, 1, 1, -1, 0), B = T[5] = (0, 1, 1, 0, 0).
  EXPECT_EQ(rows, (std::vector<float>{0, 0, 1, 1, 1, 1, 0, -1, 0, 0, 0, 0}));
  int32_t stages = 0;
  std::memcpy(&stages, Object()->Entries()[SHADER_nStageNum].value, 4);
  EXPECT_EQ(stages, 2);
  rows.assign(12, 9.0f);
  // The material does differ from the last one, so the call has work to do; the rows stay at 9
  // because sending depends on the a and b pairs alone.
  m.entries[0].texture = 1;  // same pairs: nothing is sent again
  ASSERT_TRUE(s->SetMaterialDesc(&m, context_, 0));
  EXPECT_EQ(rows[0], 9.0f);
  // The shader outlives this function until TearDown, so the entry must stop pointing at the local
  // vector.
  BindRegisterBuffer(SHADER_texBlend, Object(), nullptr, 0);
}

TEST_F(ShaderCoreTest, SkinningCutsTheBoneRangeToThreeRowsPerMatrix) {
  datawriters::LhsqLibrary lib;
  lib.groups[2] = {datawriters::LhsqWords({0, 0, 2, 1}, 16)};
  PlainShader* s = Make(lib);
  ShaderRegisterBlock* transform = s->manager->Block(SHADER_BLOCK_TRANSFORM);
  S_SHADER_REG_ENTRY& e = transform->Entries()[SHADER_mL2W];
  // Rows 2 to 21 are marked as changed. Two influences need 2 * 3 = 6 rows, which leaves rows 2 to
  // 5, a count of 4.
  e.dirtyFirst = 2;
  e.dirtyCount = 20;
  transform->dirty |= 1;
  ASSERT_TRUE(s->ConfigureSkinning(4, 1, 0, 0));  // clamped to the entry's 2 influences
  EXPECT_EQ(e.count, 6u);
  EXPECT_EQ(e.dirtyCount, 4u);
  // Rows 9 to 11 just fit into the 12 rows of the next call, so the range is kept whole.
  e.dirtyFirst = 9;
  e.dirtyCount = 3;
  ASSERT_TRUE(s->ConfigureSkinning(0, 1, 1, 0x80));  // kind + 1, doubled: 12 rows
  EXPECT_EQ(e.count, 12u);
  EXPECT_EQ(e.dirtyCount, 3u);
  // The row count is now too small to reach row 9, so nothing of the range is left and the entry's
  // dirty bit has to go with it.
  ASSERT_TRUE(s->ConfigureSkinning(0, 1, 0, 0));
  EXPECT_EQ(e.dirtyCount, 0u);
  EXPECT_EQ(transform->dirty & 1, 0u);
}

TEST_F(ShaderCoreTest, AFullSetOfAccessoryBlocksTakesNoFurtherBlock) {
  datawriters::LhsqLibrary lib;
  PlainShader* s = Make(lib);
  static const S_SHADER_REG_NAME kNames[] = {{"vA", 3, SHADER_REG_FLOAT4, 0}};
  // Static, because blocks are looked up by this node's address and the shader keeps its blocks
  // until TearDown, after this function has returned.
  static const S_SHADER_REG_NAME_NODE kNode{nullptr, 0, 1, kNames};
  ShaderRegisterBlock* blocks[5];
  for (ShaderRegisterBlock*& b : blocks) b = CreateRegisterBlock(&kNode, nullptr, 0);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(s->AddRegisterBlock(blocks[k]));
  EXPECT_FALSE(s->AddRegisterBlock(blocks[4]));
  // A block starts with one reference, the test's own. Adding it takes another, and a refused
  // block must be left with the one it had.
  EXPECT_EQ(blocks[4]->refCount, 1);
  EXPECT_EQ(blocks[0]->refCount, 2);
  // All the blocks share one node, and the search gives the first one added.
  EXPECT_EQ(s->FindRegisterBlockByNode(&kNode), blocks[0]);
  const float v[4] = {1, 2, 3, 4};
  EXPECT_TRUE(s->SetNamedFloats("vA", SHADER_REG_FLOAT4, v));
  EXPECT_FALSE(s->SetNamedFloats("vB", SHADER_REG_FLOAT4, v));
  // Gives back the test's own references; the four added blocks stay alive through the shader's.
  for (ShaderRegisterBlock* b : blocks) ReleaseRegisterBlock(b);
}

TEST_F(ShaderCoreTest, ListItemsAreSemicolonSeparated) {
  datawriters::LhsqLibrary lib;
  PlainShader* s = Make(lib);
  struct Record {
    uint32_t words[10];
    char text[16];
  } r{};
  // Word 9 is the text's distance from the start of the record, here 40 bytes; 0 means there is no
  // list, as the last check shows.
  r.words[9] = offsetof(Record, text);
  std::strcpy(r.text, "ab;cde;");
  // The closing semicolon ends the second item and does not begin an empty third one.
  EXPECT_EQ(s->CountListItems(&r), 2u);
  char buffer[8];
  // The returned length leaves out the terminator, which is still written to the buffer. An index
  // past the last item gives 0.
  EXPECT_EQ(s->GetListItem(buffer, sizeof buffer, &r, 1), 3u);
  EXPECT_STREQ(buffer, "cde");
  EXPECT_EQ(s->GetListItem(buffer, sizeof buffer, &r, 2), 0u);
  r.words[9] = 0;
  EXPECT_EQ(s->CountListItems(&r), 0u);
}

}  // namespace shader_core_test
}  // namespace hxgl

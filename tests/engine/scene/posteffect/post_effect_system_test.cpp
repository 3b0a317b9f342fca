/*
 * Drives the post-effect system as a whole: the chain of functor creators, loading an effect with
 * its textures and programs, rendering a technique, and the parameter containers that feed it.
 * SysTestFile describes the effect most tests load, and the fixture supplies the device, the scene
 * texture in fixed slot 0 and the release of effects and containers at tear-down. Container
 * settings reach the shader's default area when a technique is rendered and from there the device.
 * Failure tests compare live blocks with a count taken just before, since the system itself keeps
 * blocks alive.
 */
#include "engine/scene/posteffect/post_effect_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "engine/scene/posteffect/post_effect_functor_default.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

// Two techniques over one sampler of the scene: technique 0 has two
// default passes (into "texOut", then into the current target), technique
// 1 one pass without a functor. `kind` names the functor of pass 0.
datawriters::SpqFile SysTestFile(const std::string& kind = "PostEffectFunctorDefault",
                                 const std::string& sceneSemantic = "INPUT_SCENE") {
  datawriters::SpqFile f;
  // By position: name, semantic, class word, type, element count, a flag for having a value, the
  // annotation (-1 for none) and the value. The order fixes the container positions used below: 0
  // to 2 for the parameters with values.
  f.params = {
      {"g_vColor", "", 1, 4, 1, 1, -1, datawriters::SpqFloats({1, 2, 3, 4})},
      {"g_fGain", "GAIN", 0, 21, 1, 1, 0, datawriters::SpqFloats({0.5f})},
      {"g_fGain", "", 0, 21, 1, 1, -1, datawriters::SpqFloats({0.25f})},  // a second of the name
      {"g_fHidden", "", 0, 21, 1, 0, -1, datawriters::SpqFloats({7})},    // no value
  };
  // The third number decides where a texture comes from: 0 is the fixed scene slot, 3 a pooled
  // target, 4 a target the container owns and 5 a texture the caller sets. The fourth picks the
  // descriptor, with 0xffff for none.
  f.textures = {{"texScene", sceneSemantic, 0, 0xffff},
                {"texOut", "", 3, 0},
                {"texMine", "", 4, 0},
                {"texCaller", "", 5, 0xffff}};
  f.textureDescs = {{1, 256, 128, 0, 0, 1, 0, 1}};
  f.samplers = {{"sScene", 0, 1, 1, 1, 1}};
  // Technique 0 covers global passes 0 and 1, and mask 3 sets the bits of both. Technique 1 starts
  // at global pass 2 and uses no parameter or sampler.
  f.techniques = {{0, 2, {{3, 0, 0}, {3, 0, 0}}, {{3, 0, 0}}}, {2, 1, {}, {}}};
  f.passes = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
  datawriters::SpqPassDesc first;
  first.functor = kind;
  first.outputId = 1;
  first.clear = 1;
  // Without an outputId the pass draws into the current target; its target id reads as 0xffff.
  datawriters::SpqPassDesc second;
  second.functor = "PostEffectFunctorDefault";
  datawriters::SpqPassDesc third;
  f.passDescs = {first, second, third};
  f.renderStates = {{0, 0, 7, 0x00554400, 0}, {1, 0, 7, 0x00114400, 0}, {}};
  f.pixelPrograms = {test::PostEffectTestPixelProgram({"g_vColor", "g_fGain"}, {"sScene"})};
  f.vertexPrograms = {{4, 1, test::PostEffectTestVertexProgram()}};
  return f;
}

class PostEffectSystemCoreTest : public test::PostEffectSystemTest {};

TEST_F(PostEffectSystemCoreTest, OneSystemWhoseChainHoldsTheTwelveCreatorsInOrder) {
  // A second Create returns the running system and adds no reference, since the single Release
  // further down is enough to end it.
  EXPECT_EQ(CPostEffectSystem::Create(&allocator_, device_), system_);
  const char* const kKinds[] = {
      "PostEffectFunctorDefault",         "PostEffectFunctorDOFMerge",
      "PostEffectFunctorMGF",             "PostEffectFunctorOnce",
      "PostEffectFunctorSwitchTex",       "PostEffectFunctorRenderStar",
      "BrightnessAndContrast",            "ImabeBasedColorCorrect",
      "PostEffectFunctorMRT",             "PostEffectFunctorRenderLensFlare",
      "PostEffectFunctorRenderAnamorphicStar", "PostEffectFunctorRenderHexDOF"};
  ASSERT_EQ(BuiltInFunctorCreatorCount(), 12u);
  auto chain = [] {
    std::vector<IPostEffectFunctorCreator*> out;
    for (IPostEffectFunctorCreator* c = CPostEffectSystem::Current()->CreatorChain(); c != nullptr;
         c = c->GetNext()) {
      out.push_back(c);
    }
    return out;
  };
  std::vector<IPostEffectFunctorCreator*> links = chain();
  ASSERT_EQ(links.size(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(links[i], BuiltInFunctorCreator(i)) << i;
    EXPECT_NE(links[i]->GetSize(HashName(kKinds[i])), 0u) << kKinds[i];
    // GetSize gives 0 for a kind a creator does not make. Kinds are matched by exact spelling, so
    // files have to say "ImabeBasedColorCorrect"; the other spelling finds no creator in the
    // chain.
    EXPECT_EQ(links[i]->GetSize(HashName("ImageBasedColorCorrect")), 0u) << kKinds[i];
  }
  // The game links its own kind at the tail; a new system starts from the
  // twelve again.
  CPostEffectFunctorCreator<CPostEffectFunctorDefault> game("GameViewport");
  // The built-in creators are shared objects that outlive the system, and game lives on this
  // stack. The new system therefore has to cut the link at the tail, or the chain would still
  // point to game after the test ends.
  links.back()->SetNext(&game);
  EXPECT_EQ(chain().size(), 13u);
  system_->Release();
  EXPECT_EQ(CPostEffectSystem::Current(), nullptr);
  system_ = CPostEffectSystem::Create(&allocator_, device_);
  ASSERT_NE(system_, nullptr);
  // A new system starts without a texture creator, and pooled textures need one. Tear-down finds
  // this system through Current().
  system_->SetTextureCreator(creator_);
  EXPECT_EQ(chain().size(), 12u);
}

TEST_F(PostEffectSystemCoreTest, EffectsGetAFunctorPerNamedPassAndTheirTextures) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->TechniqueCount(), 2u);
  const CPostEffectTechnique* t0 = effect->Technique(0);
  ASSERT_NE(t0->Functor(0), nullptr);
  ASSERT_NE(t0->Functor(1), nullptr);
  EXPECT_EQ(t0->Functor(1)->passIndex, 1u);
  EXPECT_EQ(t0->Functor(1)->techniqueIndex, 0u);
  // The descriptor of global pass 2 names no functor, so the pass exists but has nothing to run.
  EXPECT_EQ(effect->Technique(1)->Functor(0), nullptr);
  EXPECT_EQ(effect->CurrentTechnique(), CPostEffect::kNoTechnique);
  // Entries for the prepared records: the scene (fixed slot 0) and the
  // pooled output; owned and caller-set records are not in the list.
  CPostEffectTextureList* list = effect->TextureList();
  EXPECT_EQ(list->Capacity(), 3u);
  EXPECT_EQ(FindTextureById(list, 0), scene_);
  CDX9Texture* out = FindTextureById(list, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->slot.width, 256);
  EXPECT_EQ(out->slot.height, 128);
  EXPECT_EQ(FindTextureById(list, 2), nullptr);
  // The programs went to the passes.
  CPostEffectShader* shader = effect->Shader();
  for (uint32_t r = 0; r < 3; ++r) {
    EXPECT_NE(shader->RuntimePass(r)->pixelProgram, nullptr) << r;
    EXPECT_NE(shader->RuntimePass(r)->vertexProgram, nullptr) << r;
  }
  // The test pixel program declares "sScene", the name of sampler 0, so the slot is marked as
  // found.
  EXPECT_EQ(shader->RuntimePass(0)->samplers[0].found, 1);
}

TEST_F(PostEffectSystemCoreTest, AKindNameOffByOneCharacterGetsNoFunctorAndItsPassNeverRuns) {
  CPostEffect* good = LoadEffect(SysTestFile());
  CPostEffect* bad = LoadEffect(SysTestFile("PostEffectFunctorDefaulT"));
  ASSERT_NE(good, nullptr);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->Technique(0)->Functor(1), nullptr);  // only the second pass has one
  ASSERT_NE(bad->Technique(0)->Functor(0), nullptr);
  // Functors are stored without gaps, so the position in the list is not the pass number: with
  // pass 0 left out, Functor(0) belongs to pass 1. Code that needs the pass has to read passIndex.
  EXPECT_EQ(bad->Technique(0)->Functor(0)->passIndex, 1u);
  capture_.ClearCalls();
  ASSERT_TRUE(good->Render(0, nullptr, scene_));
  const size_t goodDraws = Calls("DrawPrimitive").size();
  capture_.ClearCalls();
  ASSERT_TRUE(bad->Render(0, nullptr, scene_));
  EXPECT_EQ(goodDraws, 2u);
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
}

TEST_F(PostEffectSystemCoreTest, RenderNeedsTheSceneInputAndAValidTechnique) {
  // The scene texture is found by the semantic INPUT_SCENE. With "OTHER" the effect loads, but
  // Render has nowhere to put the scene and fails.
  CPostEffect* none = LoadEffect(SysTestFile("PostEffectFunctorDefault", "OTHER"));
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->Render(0, nullptr, scene_));

  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  CDX9Texture* other = device_->CreateSurfaceTexture(64, 64, 1, 1, 0, 0);
  ASSERT_TRUE(effect->Render(0, nullptr, other));
  EXPECT_EQ(FindTextureById(effect->TextureList(), 0), other);
  EXPECT_EQ(effect->CurrentTechnique(), 0u);
  // Without a scene texture the last one stays.
  EXPECT_TRUE(effect->Render(0, nullptr, nullptr));
  EXPECT_EQ(FindTextureById(effect->TextureList(), 0), other);
  // Two techniques make 2 the first number out of range. The failed call must leave the technique
  // of the last good one current.
  EXPECT_FALSE(effect->Render(2, nullptr, nullptr));
  EXPECT_EQ(effect->CurrentTechnique(), 0u);
  other->Release();
}

TEST_F(PostEffectSystemCoreTest, ATechniqueWithoutFunctorsKeepsTheDeviceState) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  device_->SetZEnable(true);
  device_->SetZWriteEnable(true);
  device_->SetViewportRect(10, 20, 300, 200, 0.0f, 1.0f);
  // Taken after the depth states are set, so the comparison covers them. The viewport belongs to
  // the colour target and is checked on its own at the end.
  S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  capture_.ClearCalls();
  EXPECT_TRUE(effect->Render(1, nullptr, scene_));
  EXPECT_TRUE(Calls("DrawPrimitive").empty());
  S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Technique 0 draws and changes states on the way; they come back too.
  EXPECT_TRUE(effect->Render(0, nullptr, scene_));
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  const S_DX9_GD_RECT32 vp = device_->GetTopTargets()->Color(0)->viewport;
  EXPECT_EQ(vp.x, 10);
  EXPECT_EQ(vp.width, 300);
}

TEST_F(PostEffectSystemCoreTest, TwoFilesShareOneSamplingProgramPerKindAndSet) {
  datawriters::SpqFile f = SysTestFile();
  f.vertexPrograms = {{4, 3, test::PostEffectTestVertexProgram()}};
  CPostEffect* a = LoadEffect(f);
  // The second file's bytes for the shared kind are skipped unread.
  f.vertexPrograms[0].code.assign(f.vertexPrograms[0].code.size(), 0xEE);
  CPostEffect* b = LoadEffect(f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Shader()->RuntimePass(0)->vertexProgram, b->Shader()->RuntimePass(0)->vertexProgram);
  // Variants 0..3 are the other set; kind 256 is the effect's own.
  f.vertexPrograms = {{0, 3, test::PostEffectTestVertexProgram()}};
  CPostEffect* c = LoadEffect(f);
  f.vertexPrograms = {{4, 256, test::PostEffectTestVertexProgram()}};
  CPostEffect* d = LoadEffect(f);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(c->Shader()->RuntimePass(0)->vertexProgram, a->Shader()->RuntimePass(0)->vertexProgram);
  EXPECT_EQ(d->Shader()->RuntimePass(0)->vertexProgram->Kind(), CPostEffectVertexShader::kKindUser);
}

TEST_F(PostEffectSystemCoreTest, ProgramFaultsRefuseTheEffectAndLeaveNothing) {
  // Each case damages the file description, or the built bytes.
  struct Case {
    const char* what;
    void (*file)(datawriters::SpqFile*);
    void (*bytes)(std::vector<uint8_t>*);
  } const kCases[] = {
      {"variant 5", [](datawriters::SpqFile* f) { f->vertexPrograms[0].variant = 5; }, nullptr},
      {"unknown sampling kind", [](datawriters::SpqFile* f) { f->vertexPrograms[0].samplingKind = 9; },
       nullptr},
      {"pixel program that is no program",
       [](datawriters::SpqFile* f) { f->pixelPrograms[0].assign(8, 0); }, nullptr},
      {"program section cut short", nullptr,
       [](std::vector<uint8_t>* image) { image->resize(image->size() - 5); }},
      {"program larger than the largest", nullptr,
       [](std::vector<uint8_t>* image) {
         (*image)[96] = 4;
         (*image)[97] = (*image)[98] = (*image)[99] = 0;
       }},
      {"more programs than the section holds", nullptr,
       [](std::vector<uint8_t>* image) { (*image)[80] = 2; }},
      {"a scaled size past any integer",
       [](datawriters::SpqFile* f) { f->textureDescs[0].widthScale = 1e10f; }, nullptr},
      {"a side wider than any texture",
       [](datawriters::SpqFile* f) { f->textureDescs[0].height = 100000; }, nullptr},
  };
  for (const Case& c : kCases) {
    datawriters::SpqFile f = SysTestFile();
    if (c.file != nullptr) c.file(&f);
    std::vector<uint8_t> image = datawriters::BuildSpq(f);
    if (c.bytes != nullptr) c.bytes(&image);
    // Counted anew for each case, because the system and its textures hold blocks of their own. An
    // equal count afterwards means the refused load gave back all it took.
    const int32_t live = allocator_.LiveBlocks();
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_EQ(system_->LoadEffect(&stream), nullptr) << c.what;
    EXPECT_EQ(allocator_.LiveBlocks(), live) << c.what;
  }
  // A pooled record without a texture creator fails the preparation.
  system_->SetTextureCreator(nullptr);
  const int32_t live = allocator_.LiveBlocks();
  EXPECT_EQ(LoadEffect(SysTestFile()), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), live);
  system_->SetTextureCreator(creator_);
}

// ------------------------------------------------------ containers ---

TEST_F(PostEffectSystemCoreTest, ContainersHoldTheDescribedParametersAndTextures) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  // Values 16 + 4 + 4 with 32 each, 36 for the caller's texture, 16 for
  // the owned target.
  EXPECT_EQ(CPostEffect::ComputeContainerSize(effect), 24u + 3 * 32 + 36 + 16);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->EntryCount(), 4u);  // three parameters with values, one texture
  EXPECT_EQ(c->FindParam("g_fHidden"), -1);
  EXPECT_EQ(c->FindParam("g_fGain"), 1);  // the first of the two
  // Textures follow the parameters, so the caller's texture comes at position 3, after the three
  // parameters with values.
  EXPECT_EQ(c->FindParam("texCaller"), 3);
  ASSERT_EQ(c->RenderTextureCount(), 1u);
  // The index is the texture's number in the file, not its position in the container: texMine is
  // the third record.
  EXPECT_EQ(c->RenderTexture(0)->index, 2u);
  ASSERT_NE(c->RenderTexture(0)->texture, nullptr);
  EXPECT_EQ(c->RenderTexture(0)->texture->slot.width, 256);

  S_PE_PARAM_INFO info;
  ASSERT_TRUE(CPostEffect::GetParamInfo(1, &info, effect->Shader()));
  EXPECT_STREQ(info.name, "g_fGain");
  EXPECT_STREQ(info.semantic, "GAIN");
  EXPECT_TRUE(info.hasAnnotation);
  EXPECT_EQ(info.valueSize, 4u);
  ASSERT_TRUE(CPostEffect::GetParamInfo(0, &info, effect->Shader()));
  EXPECT_EQ(info.semantic, nullptr);
  EXPECT_EQ(info.classWord, 1u);
  EXPECT_FALSE(info.hasAnnotation);
  // info still holds the values of parameter 0 here, so the null name shows that a failed call
  // clears the record. Parameter 3 exists but has no value; 4 lies past the last parameter.
  EXPECT_FALSE(CPostEffect::GetParamInfo(3, &info, effect->Shader()));
  EXPECT_EQ(info.name, nullptr);
  EXPECT_FALSE(CPostEffect::GetParamInfo(4, &info, effect->Shader()));
  S_PE_TEXTURE_INFO tex;
  ASSERT_TRUE(CPostEffect::GetTextureInfo(1, &tex, effect->Shader()));
  EXPECT_TRUE(tex.hasDescriptor);
  ASSERT_TRUE(CPostEffect::GetTextureInfo(0, &tex, effect->Shader()));
  EXPECT_STREQ(tex.semantic, "INPUT_SCENE");
  EXPECT_FALSE(tex.hasDescriptor);
  EXPECT_FALSE(CPostEffect::GetTextureInfo(4, &tex, effect->Shader()));
}

TEST_F(PostEffectSystemCoreTest, TheComputedSizeHoldsEveryMixOfEntries) {
  // No parameters: one caller-set texture (36 bytes) and one owned target
  // (16) must fit exactly.
  datawriters::SpqFile f = test::SingleKindFile("PostEffectFunctorDefault");
  f.textures.push_back({"texCaller", "", 5, 0xffff});
  f.textures.push_back({"texMine", "", 4, 0});
  CPostEffect* effect = LoadEffect(f);
  ASSERT_NE(effect, nullptr);
  // 36 + 16 = 52, with nothing to spare. A size too small by a few bytes would make Create return
  // nullptr below.
  EXPECT_EQ(CPostEffect::ComputeContainerSize(effect), 52u);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->EntryCount(), 1u);
  ASSERT_EQ(c->RenderTextureCount(), 1u);
  // SingleKindFile brings textures 0 to 2, so texCaller is 3 and texMine 4. Without parameters the
  // caller's texture moves to container position 0, which SetTexture uses.
  EXPECT_EQ(c->RenderTexture(0)->index, 4u);
  EXPECT_TRUE(c->SetTexture(0, &scene_->slot));
}

TEST_F(PostEffectSystemCoreTest, SettersCheckSizeAndPositionAndTheNextPassSeesTheValue) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  const float three[3] = {9, 9, 9};
  const float four[4] = {5, 6, 7, 8};
  // 12 bytes for a 16-byte value are refused as a whole; a partial write would leave the fourth
  // component from before.
  EXPECT_FALSE(c->SetParam("g_vColor", three, sizeof three));
  EXPECT_FALSE(c->SetParam("g_vNothing", four, sizeof four));
  EXPECT_TRUE(c->SetParam("g_vColor", four, sizeof four));
  const float gain = 2.0f;
  // 257 & 0xff = 1, the position of the first g_fGain. This setter is given no size and stands for
  // 4 bytes, which is why position 0 with its 16 bytes is refused below.
  EXPECT_TRUE(c->SetParamByIndex(256 + 1, &gain));  // only the low byte counts
  EXPECT_FALSE(c->SetParamByIndex(-1, &gain));
  EXPECT_FALSE(c->SetParamByIndex(0, &gain));  // 4 bytes on a 16-byte parameter
  EXPECT_FALSE(c->SetParamByIndex(9, &gain));
  EXPECT_FALSE(c->SetTexture(0, &scene_->slot));  // not a texture entry
  EXPECT_TRUE(c->SetTexture(3, &scene_->slot));

  CPostEffectShader* shader = effect->Shader();
  S_SPQ_PARAM color{}, first{}, second{};
  shader->GetParam(0, &color);
  shader->GetParam(1, &first);
  shader->GetParam(2, &second);
  capture_.ClearCalls();
  // Render first copies the changed entries into the shader's default area, then uploads from
  // there. Both places are checked, so a value that stops half way is noticed.
  ASSERT_TRUE(effect->Render(0, c, scene_));
  float seen[4];
  std::memcpy(seen, shader->DefaultArea() + color.valueOffset, sizeof seen);
  EXPECT_EQ(std::vector<float>(seen, seen + 4), std::vector<float>(four, four + 4));
  float g1 = 0, g2 = 0;
  std::memcpy(&g1, shader->DefaultArea() + first.valueOffset, 4);
  std::memcpy(&g2, shader->DefaultArea() + second.valueOffset, 4);
  EXPECT_EQ(g1, 2.0f);
  EXPECT_EQ(g2, 0.25f);  // the second of the name is not reached
  // Two numberings meet at 3: it is the container position after three parameters, and also the
  // number of texCaller among the file's textures, which TexturePointers goes by.
  EXPECT_EQ(shader->TexturePointers()[3], &scene_->slot);
  const std::vector<std::string> uploads = Calls("SetPixelShaderConstantF 0");
  ASSERT_FALSE(uploads.empty());
  // rfind with position 0 tests for a prefix, so whatever the recorded line says after the four
  // values does not matter.
  EXPECT_EQ(uploads[0].rfind("SetPixelShaderConstantF 0 1 5 6 7 8", 0), 0u) << uploads[0];
  // The marks are consumed: changing the shader's copy by name survives
  // the next run.
  EXPECT_TRUE(shader->SetParamByName("g_vColor", three, sizeof three));
  ASSERT_TRUE(effect->Render(0, c, scene_));
  std::memcpy(seen, shader->DefaultArea() + color.valueOffset, sizeof seen);
  EXPECT_EQ(seen[0], 9.0f);
}

TEST_F(PostEffectSystemCoreTest, ContainerStorageTooSmallRefusesAndLeavesNothing) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  const int32_t live = allocator_.LiveBlocks();
  // Creating a container may take a reference on the effect and create the owned target before the
  // storage runs out. Reference count and live blocks together show that a refusal undoes both.
  const int32_t count = effect->GetRefCount();
  const uint32_t size = CPostEffect::ComputeContainerSize(effect);
  for (uint32_t storage : {size - 20, 40u, 0u}) {
    EXPECT_EQ(CPostEffectParamContainer::Create(&allocator_, effect, storage), nullptr) << storage;
    EXPECT_EQ(allocator_.LiveBlocks(), live) << storage;
    EXPECT_EQ(effect->GetRefCount(), count) << storage;
  }
  // Counts from here, so the very next allocation fails. The storage size is right this time,
  // which leaves the allocation as the only cause.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(CPostEffectParamContainer::Create(&allocator_, effect, size), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), live);
}

TEST_F(PostEffectSystemCoreTest, ApplyingACopiesNoMoreThanTheParameterHolds) {
  // A parameter typed 4 x 4 whose value is one row: only its 16 bytes are
  // copied back; the neighbour keeps its value.
  datawriters::SpqFile f = SysTestFile();
  // By its type the value would be 4 * 4 floats, 64 bytes, but the file stores 16. Copying by type
  // would write 48 bytes too many, over the 0.5 of the first g_fGain.
  f.params[0].typeCode = 20;
  CPostEffect* effect = LoadEffect(f);
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  const float row[4] = {4, 3, 2, 1};
  ASSERT_TRUE(c->SetParam("g_vColor", row, sizeof row));
  effect->Shader()->ApplyContainer(c);
  S_SPQ_PARAM color{}, gain{};
  effect->Shader()->GetParam(0, &color);
  effect->Shader()->GetParam(1, &gain);
  float seen[4], next = 0;
  std::memcpy(seen, effect->Shader()->DefaultArea() + color.valueOffset, sizeof seen);
  std::memcpy(&next, effect->Shader()->DefaultArea() + gain.valueOffset, 4);
  EXPECT_EQ(seen[0], 4.0f);
  EXPECT_EQ(next, 0.5f);
  EXPECT_EQ(c->FirstEntry()->changed, 0);
}

TEST_F(PostEffectSystemCoreTest, PassTargetIdsByTechniqueAndPass) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  const CPostEffectShader* shader = effect->Shader();
  // Takes a technique and its own pass number, so (1, 0) means global pass 2. 1 is the texture
  // number of texOut, 0xffff means the current target, and -1 means there is no such pass. (0, 2)
  // must give -1 and not run on into the pass of technique 1.
  EXPECT_EQ(GetPassTargetId(shader, 0, 0), 1);
  EXPECT_EQ(GetPassTargetId(shader, 0, 1), 0xffff);
  EXPECT_EQ(GetPassTargetId(shader, 1, 0), 0xffff);
  EXPECT_EQ(GetPassTargetId(shader, 0, 2), -1);  // technique 0 has two passes
  EXPECT_EQ(GetPassTargetId(shader, 2, 0), -1);
  EXPECT_EQ(GetPassTargetId(nullptr, 0, 0), -1);
}

// ------------------------------------------------------- milestone ---

TEST_F(PostEffectSystemCoreTest, ThreeFramesWithADeviceLossKeepTheTargetStackBalanced) {
  CPostEffect* effect = LoadEffect(SysTestFile());
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  // Closes the scene that SetUp began, so that each frame below starts with its own BeginScene.
  device_->EndScene();
  device_->Present();
  // The Present of frame 0 loses the device and the first reset after it fails. So frame 0 begins,
  // frame 1 does not, and frame 2 begins again once the second reset has worked.
  capture_.LoseDeviceAfterPresents(0).FailResets(1);
  for (int frame = 0; frame < 3; ++frame) {
    const bool began = device_->BeginScene(0, {}, 1.0f, 0);
    EXPECT_EQ(began, frame != 1) << frame;
    // Read after BeginScene, so that targets pushed by beginning the scene do not count against
    // Render.
    const uint32_t depth = device_->GetTargetStackDepth();
    for (uint32_t t = 0; t < 2; ++t) {
      // Also runs in frame 1, where no scene was begun: Render has to return true there and take
      // back each target it pushed.
      EXPECT_TRUE(effect->Render(t, c, scene_));
      EXPECT_EQ(device_->GetTargetStackDepth(), depth) << frame << " " << t;
    }
    // EndScene pairs only with a BeginScene that succeeded, while Present runs in each frame.
    if (began) device_->EndScene();
    device_->Present();
  }
  // Tear-down ends a scene, so one has to be open when the test returns.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
}

}  // namespace
}  // namespace hxgl

/*
 * Builds shaders whose accessories write each call into one log, so order, layout and cleanup can
 * be compared as lists of text. A test describes a library through Library and Acc, whose options
 * steer the accessory. The creator reports a size, builds the object in memory it is given, and
 * the shader then drives the chain. Creation takes over the caller's reference to the library,
 * even when it fails, so tests that go on using the library add one first. Memory use and
 * reference counts are read before and after to show that a refused build leaves nothing behind.
 */
#include "engine/gfx/shader_decorator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/shader_state_manager.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace shader_decorator_test {

// Global because accessories log from their destructors, when the shader holding them is going
// away. Entries read "tag:step", and tests clear the list before the steps they compare.
std::vector<std::string> g_log;
// Blocks that accessories can offer to the shader. The test that fills them holds one reference to
// each, and TearDown gives it back.
ShaderRegisterBlock* g_shared[5] = {};

// A missing option reads as 0, the same as one given as 0. Each option is therefore laid out so
// that 0 means off.
uint32_t Option(const S_LHSQ_ACCESSORY_DECL* decl, const char* key) {
  const S_LHSQ_OPTION_PAIR* p = FindAccessoryOption(key, decl);
  return p != nullptr ? p->value : 0;
}

// One table serves every accessory, which uses its first "Params" names, so that option must not
// exceed 3.
const S_SHADER_REG_NAME kNames[3] = {{"vP0", 3, SHADER_REG_FLOAT4, 0},
                                     {"vP1", 3, SHADER_REG_FLOAT4, 0},
                                     {"vP2", 3, SHADER_REG_FLOAT4, 0}};

// Options: "Params" parameters it adds, "Pad" bytes beyond its class,
// "Fail" Create refuses, "Shared" k offers shared block k - 1, "Refuse" its
// OnApplyRenderStates fails, "Tag" names it in the log.
class LogAccessory : public CShaderAccessory {
 public:
  explicit LogAccessory(const S_LHSQ_ACCESSORY_DECL* decl) : tag(Option(decl, "Tag")), decl_(decl) {}
  ~LogAccessory() override { Log("destroy"); }
  // Each accessory adds its node to a chain and starts numbering where the previous node ends.
  // With one class parameter and two of its own, the first node has base 1 and the next starts at
  // 3. An accessory without parameters hands the chain on unchanged. The node is a member, so it
  // is valid only while the accessory lives.
  const S_SHADER_REG_NAME_NODE* LinkParameters(const S_SHADER_REG_NAME_NODE* previous) override {
    const uint32_t n = Option(decl_, "Params");
    if (n == 0) return previous;
    node_ = {previous, previous != nullptr ? previous->base + previous->count : 0, n, kNames};
    return &node_;
  }
  // The option counts from 1 because 0 means that no block is offered, so "Shared" 3 picks
  // g_shared[2].
  ShaderRegisterBlock* GetSharedParameters(IMemoryAllocator*) override {
    const uint32_t k = Option(decl_, "Shared");
    return k != 0 ? g_shared[k - 1] : nullptr;
  }
  bool InitParameters(CShader*) override {
    Log("init");
    return true;
  }
  bool OnApplyRenderStates(CShader*) override {
    Log("apply-states");
    return Option(decl_, "Refuse") == 0;
  }
  void OnReleaseRenderStates(CShader*) override { Log("release-states"); }
  void Apply(CShader*) override { Log("apply"); }
  void OnBindSamplers(CShader*) override { Log("samplers"); }
  void SetResource(uint32_t kind, void*, void*, CShader*) override { Log("resource" + std::to_string(kind)); }
  const S_SHADER_REG_NAME_NODE* Node() const { return &node_; }
  uint32_t tag;

 private:
  void Log(const std::string& what) { g_log.push_back(std::to_string(tag) + ":" + what); }
  const S_LHSQ_ACCESSORY_DECL* decl_;
  S_SHADER_REG_NAME_NODE node_{};
};

class LogCreator : public CShaderAccessoryCreator {
 public:
  // The base constructor enters the creator in a global list under its name, which is how a
  // declaration in a library finds it.
  explicit LogCreator(const char* name) : CShaderAccessoryCreator(name) {}
  uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const override { return Option(decl, "Params"); }
  // Must cover everything Create builds, since the memory is set aside from this number. "Pad"
  // enlarges it to give sizes that are not a multiple of 16.
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const override {
    return static_cast<uint32_t>(sizeof(LogAccessory)) + Option(decl, "Pad");
  }
  // Builds in place and allocates nothing. The refusal comes after the memory was measured, so the
  // caller has to undo a half-built chain.
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override {
    if (Option(decl, "Fail") != 0) return nullptr;
    return new (memory) LogAccessory(decl);
  }
};

// The base shader class with one own parameter.
class OwnShader : public CShader {
 public:
  // Gives the class one parameter at base 0, so an accessory's numbering has to begin at 1 and a
  // chain that ignored the class would show.
  static const S_SHADER_REG_NAME_NODE* ParameterNames() {
    static const S_SHADER_REG_NAME names[1] = {{"vOwn", 3, SHADER_REG_FLOAT4, 0}};
    static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 1, names};
    return &node;
  }
};

class ShaderDecoratorTest : public ::testing::Test {
 protected:
  // Runs while the members still exist, so the blocks go back before system_ is destroyed.
  void TearDown() override {
    for (ShaderRegisterBlock*& b : g_shared) {
      if (b != nullptr) ReleaseRegisterBlock(b);
      b = nullptr;
    }
    g_log.clear();
  }
  // The single pass names no vertex or pixel shader, which lets these tests run without a device.
  // The bytes stay in image_, and the last test takes its blob from there.
  CShaderFile* Library(std::vector<datawriters::LhsqAccessory> accessories) {
    datawriters::LhsqLibrary lib;
    lib.passes = {{-1, -1, 0, {}}};
    lib.accessories = std::move(accessories);
    image_ = datawriters::BuildLhsq(lib);
    return test::ReadLibrary(image_);
  }
  // The tag is appended as one more option, so a log line can be traced to its declaration even
  // when several share the name "Log".
  static datawriters::LhsqAccessory Acc(const char* name, uint32_t tag,
                                        std::vector<std::pair<std::string, uint32_t>> options = {},
                                        uint32_t flags = 0) {
    options.emplace_back("Tag", tag);
    return {name, flags, std::move(options)};
  }

  // Declared first, so it is built before the other members and destroyed after them.
  SystemArena system_;
  std::vector<uint8_t> image_;
  LogCreator log_{"Log"};
};

TEST_F(ShaderDecoratorTest, CreatorsSortByHashNewestFirstAndLookupComparesNames) {
  // The two names are picked to collide: 65 x 27 + 98 and 66 x 27 + 71 are both 1853. A lookup by
  // hash alone would return the wrong creator for one of them.
  ASSERT_EQ(HashShaderName("Ab"), 1853u);
  ASSERT_EQ(HashShaderName("BG"), 1853u);
  LogCreator ab("Ab");
  LogCreator bg("BG");
  LogCreator z("z");  // 122: before both
  EXPECT_EQ(CShaderAccessoryCreator::Head(), &z);
  // Of two equal hashes the one registered later comes first, so BG stands before Ab.
  EXPECT_EQ(z.next, &bg);
  EXPECT_EQ(bg.next, &ab);
  for (const char* name : {"Ab", "BG", "Ac"}) {
    CShaderFile* file = Library({{name, 0, {}}});
    ASSERT_NE(file, nullptr);
    const CShaderAccessoryCreator* found = CShaderAccessoryCreator::Find(file->AccessoryDecl(0));
    EXPECT_EQ(found, std::string(name) == "Ab" ? &ab : std::string(name) == "BG" ? &bg : nullptr) << name;
    file->Release();
  }
}

TEST_F(ShaderDecoratorTest, OptionalUnknownAccessoriesAreSkippedAndRequiredOnesStopTheBuild) {
  CShaderFile* file = Library({Acc("Log", 1, {{"Pad", 4}}), Acc("Nowhere", 9), Acc("Log", 2)});
  uint32_t bytes = 0, params = 0;
  ASSERT_TRUE(file->MeasureAccessories(&bytes, &params));
  // Each size is rounded up to 16 on its own before adding, which keeps every accessory aligned.
  // The unknown one adds nothing.
  EXPECT_EQ(bytes, RoundUp16(sizeof(LogAccessory) + 4) + RoundUp16(sizeof(LogAccessory)));
  file->Release();

  file = Library({Acc("Log", 1), Acc("Nowhere", 9, {}, kLhsqAccessoryRequired)});
  // This extra reference keeps the library alive through the failed build, so its count can be
  // read afterwards. It also keeps its memory in both readings of the allocator.
  file->AddRef();
  const uint32_t used = GetSystemAllocator()->GetUsedSize();
  EXPECT_EQ(CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false), nullptr);
  EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
  EXPECT_EQ(file->GetRefCount(), 1);
  file->Release();
}

TEST_F(ShaderDecoratorTest, AccessoriesSitAlignedBehindTheShaderAndChainTheirParameters) {
  // The four bytes of padding would put the second accessory off a 16-byte boundary if sizes were
  // simply added up.
  CShaderFile* file = Library({Acc("Log", 1, {{"Pad", 4}, {"Params", 2}}), Acc("Log", 2, {{"Params", 3}})});
  CShader* shader = CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetRefCount(), 1);
  EXPECT_EQ(file->GetRefCount(), 1);  // the shader's own
  auto* first = static_cast<LogAccessory*>(shader->FindAccessory("Log"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tag, 1u);
  auto* second = static_cast<LogAccessory*>(first->next);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(second) - reinterpret_cast<uint8_t*>(first),
            static_cast<ptrdiff_t>(RoundUp16(sizeof(LogAccessory) + 4)));
  EXPECT_EQ(first->Node()->base, 1u);   // behind the class's own parameter
  EXPECT_EQ(second->Node()->base, 3u);  // where the first one's end
  ASSERT_NE(shader->ownBlock, nullptr);
  // One parameter of the class, two of the first accessory and three of the second.
  EXPECT_EQ(shader->ownBlock->entryCount, 6u);
  EXPECT_EQ(shader->FindAccessory("Other"), nullptr);
  // Set-up ran every accessory's material and sampler steps.
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:init", "2:init", "1:samplers", "2:samplers"}));
  g_log.clear();
  shader->SetResource(6, nullptr, nullptr);
  // Accessories are destroyed in chain order. No render states were applied, so no release step
  // appears in the log.
  shader->Release();
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:resource6", "2:resource6", "1:destroy", "2:destroy"}));
}

TEST_F(ShaderDecoratorTest, FourSharedBlocksAreBoundAFifthRefusesTheShaderAndAPlainLibraryGivesTheClassItself) {
  static const S_SHADER_REG_NAME_NODE kNode{nullptr, 0, 1, kNames};
  for (ShaderRegisterBlock*& b : g_shared) b = CreateRegisterBlock(&kNode, nullptr, 0);
  // The third accessory offers no block. The slots are filled without a gap all the same:
  // accessories 1, 2, 4 and 5 take slots 0 to 3.
  CShaderFile* file = Library({Acc("Log", 1, {{"Shared", 1}}), Acc("Log", 2, {{"Shared", 2}}), Acc("Log", 3),
                               Acc("Log", 4, {{"Shared", 3}}), Acc("Log", 5, {{"Shared", 4}})});
  CShader* shader = CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false);
  ASSERT_NE(shader, nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(shader->accessoryBlocks[k], g_shared[k]);
    // One reference is the test's and one the shader's; the second is returned when the shader is
    // released.
    EXPECT_EQ(g_shared[k]->refCount, 2);
  }
  EXPECT_EQ(g_shared[4]->refCount, 1);
  shader->Release();
  EXPECT_EQ(g_shared[0]->refCount, 1);

  // A fifth table would be left unbound: no shader, and nothing is kept.
  file = Library({Acc("Log", 1, {{"Shared", 1}}), Acc("Log", 2, {{"Shared", 2}}), Acc("Log", 3, {{"Shared", 3}}),
                  Acc("Log", 4, {{"Shared", 4}}), Acc("Log", 5, {{"Shared", 5}})});
  file->AddRef();
  const uint32_t used = GetSystemAllocator()->GetUsedSize();
  g_log.clear();
  EXPECT_EQ(CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false), nullptr);
  // All five had been built when the build was refused, and each is destroyed once. No "init"
  // appears, so the refusal comes before the set-up steps.
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:destroy", "2:destroy", "3:destroy", "4:destroy", "5:destroy"}));
  EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
  EXPECT_EQ(file->GetRefCount(), 1);
  for (ShaderRegisterBlock* b : g_shared) EXPECT_EQ(b->refCount, 1);
  file->Release();

  // Without accessories only the class's own parameter is left, and a search of the chain finds
  // nothing.
  shader = CreateDecoratedShader<OwnShader>(Library({}), nullptr, nullptr, false);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->FindAccessory("Log"), nullptr);
  EXPECT_EQ(shader->ownBlock->entryCount, 1u);
  shader->Release();
}

// Logs its destruction; one reference from its maker.
class HeldThing : public CSafeResource {
 public:
  HeldThing() { SetRefCount(1); }
  // The object lives on the stack, so the last release must not free it and only leaves a mark in
  // the log.
  void Destroy() override { g_log.push_back("held:destroy"); }
};

TEST_F(ShaderDecoratorTest, TheHeldResourceGoesAfterTheAccessoriesAndBeforeTheClass) {
  // The cast relies on the library having accessories, since only then is the object a decorator
  // with the extra fields.
  auto* shader = static_cast<CShaderDecorator<OwnShader>*>(
      CreateDecoratedShader<OwnShader>(Library({Acc("Log", 1), Acc("Log", 2)}), nullptr, nullptr, false));
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->heldResource, nullptr);
  EXPECT_EQ(shader->stateFlags & SHADER_FLAG_DECORATED_COMMIT, 0u);
  // The chain lies behind the decorator's own fields, not over them.
  EXPECT_GE(reinterpret_cast<uint8_t*>(shader->First()),
            reinterpret_cast<uint8_t*>(&shader->heldResource) + sizeof shader->heldResource);
  HeldThing held;
  held.AddRef();  // the shader's
  shader->heldResource = &held;
  g_log.clear();
  shader->Release();
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:destroy", "2:destroy"}));
  // The shader gave back its one reference. The test's own still holds the object, so its
  // destruction is logged only after the release below.
  EXPECT_EQ(held.GetRefCount(), 1);
  held.Release();
  EXPECT_EQ(g_log.back(), "held:destroy");
}

// The decorated class binds its own kinds before the accessories see them:
// a physically based shader keeps its kind-26 and ambient-specular maps.
TEST_F(ShaderDecoratorTest, ADecoratedPhysicallyBasedShaderKeepsTheMapsItIsGiven) {
  auto* shader = static_cast<CPhysicallyBasedStandardShader*>(
      CreateDecoratedShader<CPhysicallyBasedStandardShader>(Library({Acc("Log", 1)}), nullptr, nullptr, false));
  ASSERT_NE(shader, nullptr);
  S_DX9_GD_TEX_SLOT texture{};
  texture.width = 32;
  // The level count starts at bit 11. With 3 levels the bias checked below is 3 - 1 = 2, the index
  // of the last level.
  texture.levelsAndKind = 3 << 11;
  g_log.clear();
  shader->SetResource(kShaderResourceKind26Map, &texture, nullptr);
  EXPECT_EQ(shader->kind26Map, &texture);
  EXPECT_EQ(shader->kind26Present, 1.0f);
  shader->SetResource(kShaderResourceAmbientSpecular, &texture, nullptr);
  EXPECT_EQ(shader->maps[0], &texture);
  EXPECT_EQ(shader->mapLevelBias, 2.0f);
  EXPECT_EQ(shader->weights[0], 1.0f);
  // The accessory is told of both kinds as well: the class taking a map does not stop the call
  // from being passed on.
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:resource26", "1:resource27"}));
  shader->SetResource(kShaderResourceKind26Map, nullptr, nullptr);
  EXPECT_EQ(shader->kind26Present, 0.0f);
  shader->Release();
}

TEST_F(ShaderDecoratorTest, AFailingAccessoryEndsTheApplyAndAFailedCreateReleasesEverything) {
  CShaderFile* file = Library({Acc("Log", 1), Acc("Log", 2, {{"Refuse", 1}}), Acc("Log", 3)});
  CShader* shader = CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false);
  ASSERT_NE(shader, nullptr);
  g_log.clear();
  // The second accessory refuses, so the third is not asked. The first gets no release call from
  // the failed apply either.
  EXPECT_FALSE(shader->ApplyRenderStates());
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:apply-states", "2:apply-states"}));
  g_log.clear();
  // Committing does not depend on the earlier refusal and reaches all three accessories.
  shader->CommitChanges();
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:apply", "2:apply", "3:apply"}));
  EXPECT_EQ(shader->stateFlags & SHADER_FLAG_DECORATED_COMMIT, 0u);
  shader->Release();

  file = Library({Acc("Log", 1), Acc("Log", 2, {{"Fail", 1}})});
  file->AddRef();
  const uint32_t used = GetSystemAllocator()->GetUsedSize();
  g_log.clear();
  // The second creator returns null after the first accessory was built. Only the first is there
  // to be destroyed, and the memory and the library reference go back as well.
  EXPECT_EQ(CreateDecoratedShader<OwnShader>(file, nullptr, nullptr, false), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"1:destroy"}));
  EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
  EXPECT_EQ(file->GetRefCount(), 1);
  file->Release();
}

TEST_F(ShaderDecoratorTest, ABlobWithAnotherMagicGivesNoShader) {
  CShaderFile* file = Library({});
  file->Release();
  // A copy is changed, and it is tried unchanged first. The later failure can then only come from
  // the byte altered in between.
  std::vector<uint8_t> image = image_;
  const uint32_t used = GetSystemAllocator()->GetUsedSize();
  CShader* shader = CreateShaderFromBlob<OwnShader>(image.data(), static_cast<uint32_t>(image.size()), nullptr,
                                                    nullptr, false);
  ASSERT_NE(shader, nullptr);
  shader->Release();
  // The first byte belongs to the magic number that marks the format, so the blob is turned down
  // before a shader exists.
  image[0] = 'X';
  EXPECT_EQ(CreateShaderFromBlob<OwnShader>(image.data(), static_cast<uint32_t>(image.size()), nullptr, nullptr,
                                            false),
            nullptr);
  EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
}

}  // namespace shader_decorator_test
}  // namespace hxgl

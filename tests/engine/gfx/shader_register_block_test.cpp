/*
 * Checks the register block, which keeps one entry per named shader constant and tracks what still
 * has to reach the device. Setters and buffer binds store values and set the entry's bit in dirty,
 * while binding a vertex or pixel pass gives entries their register codes and sets bits in bound.
 * UploadBlock then sends the entries in the mask it is given, here dirty & bound, and clears their
 * dirty bits. Array entries also carry one dirty range, so that only changed elements are sent.
 * The bitmap test covers the placing of register ranges, and the upload tests read the calls a
 * recording device received.
 */
#include "engine/gfx/shader_register_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gfx/dx9_hl_shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// Entries 0..4 of a class block, then an accessory node at 5..6.
const S_SHADER_REG_NAME kClassNames[] = {
    {"vColour", 3, SHADER_REG_FLOAT4, 0},  // 0 both stages
    {"vScale", 1, SHADER_REG_FLOAT2, 0},   // 1 vertex
    {"vRows", 3, SHADER_REG_FLOAT4, 8},    // 2 array, both
    {"nCount", 1, SHADER_REG_INT, 0},      // 3 vertex
    {"fLevel", 2, SHADER_REG_FLOAT, 0},    // 4 pixel
};
// The second field is a stage mask, 1 for vertex and 2 for pixel, so acc_vTint gets only a pixel
// slot and acc_mBones only a vertex slot. The last field is the array length, 0 for a single
// value.
const S_SHADER_REG_NAME kAccessoryNames[] = {
    {"acc_vTint", 2, SHADER_REG_FLOAT4, 0},
    {"acc_mBones", 1, SHADER_REG_MATRIX, 2},
};
const S_SHADER_REG_NAME_NODE kClassNode{nullptr, 0, 5, kClassNames};
// The 5 must equal the number of names in the parent node, or entry indexes would overlap or leave
// a hole.
const S_SHADER_REG_NAME_NODE kChain{&kClassNode, 5, 2, kAccessoryNames};

class RegisterBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CreateRegisterBlock(&kChain, &allocator_, 0);
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    ReleaseRegisterBlock(block_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  S_SHADER_REG_ENTRY& E(int i) { return block_->Entries()[i]; }
  bool Dirty(int i) const { return (block_->dirty >> i & 1) != 0; }

  TestAllocator allocator_;
  ShaderRegisterBlock* block_ = nullptr;
};

TEST_F(RegisterBlockTest, EntriesTakeKindsAndStageSlotsFromTheirNames) {
  EXPECT_EQ(block_->entryCount, 7u);
  EXPECT_EQ(block_->refCount, 1);
  EXPECT_EQ(E(0).kind, SHADER_REG_KIND_INLINE);
  EXPECT_EQ(E(2).kind, SHADER_REG_KIND_EMPTY);  // a float4 array needs a buffer
  EXPECT_EQ(E(6).kind, SHADER_REG_KIND_EMPTY);  // matrices too
  EXPECT_EQ(E(3).kind, SHADER_REG_KIND_INLINE);
  // Vertex slots in entry order: 0, 1, 2, 3, 6; pixel: 0, 2, 4, 5.
  const int16_t vertex[7] = {0, 1, 2, 3, -1, -1, 4};
  const int16_t pixel[7] = {0, -1, 1, -1, 2, 3, -1};
  // Slots are counted per stage, so one entry can have two different ones: vRows has vertex slot 2
  // and pixel slot 1. A stage that does not see the name has -1.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(E(i).vertexSlot, vertex[i]) << i;
    EXPECT_EQ(E(i).pixelSlot, pixel[i]) << i;
  }
  EXPECT_EQ(block_->vertexSlots, 5u);
  EXPECT_EQ(block_->pixelSlots, 4u);
  EXPECT_EQ(allocator_.Tags().back().kind, 6u);
}

TEST_F(RegisterBlockTest, InlineSettersMarkOnlyChanges) {
  EXPECT_TRUE(SetShaderRegFloat2(block_, 1, 1.5f, 2.0f));
  EXPECT_TRUE(Dirty(1));
  // Clearing dirty by hand plays the part of an upload, so the next check sees only what the next
  // setter marks.
  block_->dirty = 0;
  EXPECT_FALSE(SetShaderRegFloat2(block_, 1, 1.5f, 2.0f));
  EXPECT_FALSE(Dirty(1));

  EXPECT_FALSE(SetCachedFloat(block_, 4, 0.0f));  // entries start at zero
  EXPECT_TRUE(SetCachedFloat(block_, 4, 1.0f));
  EXPECT_TRUE(SetCachedFloat(block_, 4, 0.0f));
  block_->dirty = 0;
  EXPECT_FALSE(SetCachedFloat(block_, 4, -0.0f));  // equal as floats
  EXPECT_FALSE(Dirty(4));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal even to itself, so storing it twice counts as a change both times.
  EXPECT_TRUE(SetCachedFloat(block_, 4, nan));
  block_->dirty = 0;
  EXPECT_TRUE(SetCachedFloat(block_, 4, nan));
  EXPECT_TRUE(Dirty(4));

  const float v[4] = {1, 2, 3, 4};
  EXPECT_TRUE(SetCachedVec4(block_, 0, v));
  EXPECT_FALSE(SetCachedVec4(block_, 0, v));
  EXPECT_TRUE(SetCachedInt(block_, 3, 7));
  EXPECT_FALSE(SetCachedInt(block_, 3, 7));
  // Out of range and null blocks set nothing.
  EXPECT_FALSE(SetCachedInt(block_, 7, 1));
  EXPECT_FALSE(SetCachedVec4(nullptr, 0, v));
}

TEST_F(RegisterBlockTest, BuffersBindOnlyToArraysAndUnbindToTheNamesCount) {
  // Room for 12 float4 values where the name declares 8: the entry takes its count from the
  // buffer, 192 / 16 = 12.
  float rows[12 * 4] = {};
  EXPECT_FALSE(BindRegisterBuffer(0, block_, rows, sizeof rows));  // a single float4
  EXPECT_EQ(E(0).kind, SHADER_REG_KIND_INLINE);
  ASSERT_TRUE(BindRegisterBuffer(2, block_, rows, sizeof rows));
  EXPECT_EQ(E(2).kind, SHADER_REG_KIND_BUFFER);
  EXPECT_EQ(E(2).count, 12);

  // Array setters restart at 0 and cover the old range and n.
  const float values[11 * 4] = {};
  MarkRegisterRangeDirty(block_, 2, 4, 6);  // [4, 10)
  // The old range ends at 10 and the new one at 5, so the union from 0 has 10 elements. With 11
  // values the new end is the larger one.
  ASSERT_TRUE(SetShaderRegVec4Array(values, block_, 2, 5));
  EXPECT_EQ(E(2).dirtyFirst, 0);
  EXPECT_EQ(E(2).dirtyCount, 10);
  ASSERT_TRUE(SetShaderRegVec4Array(values, block_, 2, 11));
  EXPECT_EQ(E(2).dirtyCount, 11);

  // A smaller buffer cuts the range.
  ASSERT_TRUE(BindRegisterBufferAlt(2, block_, rows, 3 * 16));
  EXPECT_EQ(E(2).kind, SHADER_REG_KIND_BUFFER_ALT);
  EXPECT_EQ(E(2).count, 3);
  EXPECT_EQ(E(2).dirtyCount, 3);

  // A null buffer unbinds the entry: its count returns to the declared 8, and its dirty bit must
  // go because there is no storage left to send from.
  ASSERT_TRUE(BindRegisterBuffer(2, block_, nullptr, 0));
  EXPECT_EQ(E(2).kind, SHADER_REG_KIND_EMPTY);
  EXPECT_EQ(E(2).count, 8);
  EXPECT_FALSE(Dirty(2));
  EXPECT_FALSE(SetShaderRegVec4Array(values, block_, 2, 1));  // no storage

  // An array object: size word, 16-byte header, elements.
  alignas(16) uint8_t object[16 + 2 * 64] = {};
  // The size word counts the elements without the header: 128 bytes are 2 matrices of 64, and data
  // must point past the 16 header bytes.
  const uint32_t bytes = 2 * 64;
  std::memcpy(object, &bytes, 4);
  ASSERT_TRUE(BindRegisterObject(6, object, block_));
  EXPECT_EQ(E(6).kind, SHADER_REG_KIND_OBJECT);
  EXPECT_EQ(E(6).count, 2);
  EXPECT_EQ(E(6).data, object + 16);
}

TEST_F(RegisterBlockTest, MarkRangeDirtyWidensOnlyEntriesWithStorage) {
  MarkRegisterRangeDirty(block_, 2, 10, 5);
  EXPECT_FALSE(Dirty(2));
  EXPECT_EQ(E(2).dirtyCount, 0);
  float rows[16 * 4] = {};
  ASSERT_TRUE(BindRegisterBuffer(2, block_, rows, sizeof rows));
  E(2).dirtyFirst = 2;
  E(2).dirtyCount = 3;
  // An entry keeps a single range, so [2, 5) and [10, 15) become [2, 15): 13 elements, including
  // the clean ones between.
  MarkRegisterRangeDirty(block_, 2, 10, 5);
  EXPECT_TRUE(Dirty(2));
  EXPECT_EQ(E(2).dirtyFirst, 2);
  EXPECT_EQ(E(2).dirtyCount, 13);
}

TEST_F(RegisterBlockTest, HandlesFindStaleNamesThroughTheirNodeIndex) {
  EXPECT_EQ(FindNameInBlocks(&kChain, "acc_mBones"), 6);
  // A handle holds the entry index in its low byte and the index within the node above it.
  // acc_mBones is entry 6 and second in its node.
  EXPECT_EQ(FindNameAndNodeIndex(&kChain, "acc_mBones"), 6 | 1 << 8);
  EXPECT_EQ(FindNameAndNodeIndex(&kChain, "missing"), -1);
  // Handle 1 | (3 << 8): low byte names 'vScale', node index 3 is 'nCount'.
  EXPECT_EQ(FindShaderParameterIndex(block_, 1 | 3 << 8, "nCount"), 3);
  EXPECT_EQ(FindShaderParameterIndex(block_, 1 | 3 << 8, "vScale"), 1);
  EXPECT_EQ(FindShaderParameterIndex(block_, 4, nullptr), 4);   // unchecked
  EXPECT_EQ(FindShaderParameterIndex(block_, 9, nullptr), -1);  // beyond the entries
  // Entry 0 is vColour, so the low byte misses, and node index 0 then finds the first name of the
  // accessory node.
  EXPECT_EQ(FindShaderParameterIndex(block_, 0, "acc_vTint"), 5);  // node index 0 of node 5
  // vColour does exist, as entry 0, but low byte 5 names acc_vTint and node index 63 lies beyond
  // both nodes. The lookup does not fall back to a search by name.
  EXPECT_EQ(FindShaderParameterIndex(block_, 0x3F05, "vColour"), -1);
  // Resolving returns a whole handle, here entry 3 with node index 3. For -1 the name alone
  // decides, and 5 means entry 5 with node index 0.
  EXPECT_EQ(ResolveBlockHandle(block_, 1 | 3 << 8, "nCount"), 3 | 3 << 8);
  EXPECT_EQ(ResolveBlockHandle(block_, -1, "acc_vTint"), 5);
  EXPECT_TRUE(NameEquals("sShadow", "sShadow"));
  EXPECT_FALSE(NameEquals("sShadow", "sShadow2"));
}

// A pass object with one binding per slot; `codes` by slot.
struct Pass {
  std::vector<S_SHADER_PASS_BINDING> bindings;
  S_SHADER_PASS_OBJECT object{};
  Pass(std::vector<S_SHADER_PASS_BINDING> b) : bindings(std::move(b)) {
    object.bindingCount = static_cast<uint32_t>(bindings.size());
    // Points into the vector's storage, so a copied Pass would still refer to the source's
    // bindings, and growing the vector could leave the pointer dangling.
    object.bindings = bindings.data();
  }
};

TEST_F(RegisterBlockTest, RebindingMarksExactlyTheNewlyReachableElements) {
  float rows[8 * 4] = {};
  ASSERT_TRUE(BindRegisterBuffer(2, block_, rows, sizeof rows));
  const int16_t code = MakeRegisterCode(kShaderRegSetFloat, 10);
  Pass four({{nullptr, 1, 1}, {nullptr, 2, 1}, {nullptr, code, 4}});
  BindBlockToVertexPass(block_, &four.object, 0, false);
  EXPECT_TRUE(Dirty(2));
  EXPECT_EQ(E(2).dirtyFirst, 0);
  EXPECT_EQ(E(2).dirtyCount, 4);
  EXPECT_EQ(E(2).vertexRows, 4);
  E(2).dirtyCount = 0;
  block_->dirty = 0;

  Pass six({{nullptr, 1, 1}, {nullptr, 2, 1}, {nullptr, code, 6}});
  BindBlockToVertexPass(block_, &six.object, 0, false);
  // Elements 0 to 3 were reachable before and count as sent, so going from 4 rows to 6 adds only
  // elements 4 and 5.
  EXPECT_TRUE(Dirty(2));
  EXPECT_EQ(E(2).dirtyFirst, 4);
  EXPECT_EQ(E(2).dirtyCount, 2);
  block_->dirty = 0;
  E(2).dirtyCount = 0;
  // The same binding again changes nothing; a forced one marks it all.
  BindBlockToVertexPass(block_, &six.object, 0, false);
  EXPECT_EQ(block_->dirty, 0u);
  BindBlockToVertexPass(block_, &six.object, 0, true);
  EXPECT_EQ(E(2).dirtyCount, 6);
  EXPECT_TRUE(Dirty(2));
  EXPECT_FALSE(Dirty(3));  // no value yet
}

TEST_F(RegisterBlockTest, PixelOnlyBindingKeepsTheBoundBitWhenTheVertexShaderChanges) {
  // Entry 0 is visible to both stages; only the pixel shader uses it.
  Pass pixel({{nullptr, MakeRegisterCode(kShaderRegSetFloat, 0), 1}});
  BindBlockToPixelPass(block_, &pixel.object, 0, false);
  Pass vertex({{nullptr, MakeRegisterCode(kShaderRegSetFloat, 3), 1}});
  BindBlockToVertexPass(block_, &vertex.object, 0, false);
  EXPECT_EQ(block_->bound & 1, 1u);
  Pass unused({{nullptr, -1, 0}});
  // Code -1 drops the vertex use, but the bound bit stands for both stages. Clearing it now would
  // keep the pixel value out of uploads masked with bound; it goes only when the pixel pass is
  // unbound too.
  BindBlockToVertexPass(block_, &unused.object, 0, false);
  EXPECT_EQ(block_->bound & 1, 1u);
  EXPECT_EQ(E(0).vertexCode, -1);
  BindBlockToPixelPass(block_, nullptr, 0, false);
  EXPECT_EQ(block_->bound & 1, 0u);
}

TEST_F(RegisterBlockTest, AllDirtyCoversTheReachableElementsOfEntriesWithValues) {
  float rows[8 * 4] = {};
  ASSERT_TRUE(BindRegisterBuffer(2, block_, rows, sizeof rows));
  E(2).vertexRows = 3;
  E(2).pixelRows = 5;
  // The range takes the larger reach of the two stages, 5 rows, and not all 8 of the buffer.
  MarkAllRegistersDirty(block_);
  EXPECT_EQ(E(2).dirtyCount, 5);
  EXPECT_TRUE(Dirty(0));
  EXPECT_FALSE(Dirty(6));  // a matrix without a buffer
  // A counts entries with a pixel slot: 0, 2, 4 and 5. B counts vertex slots, here among the
  // masked entries 0, 1 and 6.
  EXPECT_EQ(CountRegsWithSlotA(block_, ~0ull), 4u);
  EXPECT_EQ(CountRegsWithSlotB(block_, 0b1000011), 3u);
}

TEST(ShaderRegisterBitmap, RangesCrossWordsAndCollideByEntry) {
  S_SHADER_REGISTER_BITMAP map{};
  // Registers 62 to 65 straddle two 64-bit words: two bits at the top of the first, two at the
  // bottom of the second.
  MarkRegisterRange(MakeRegisterCode(kShaderRegSetFloat, 62), &map, 4);
  EXPECT_EQ(map.floatRegisters[0], 3ull << 62);
  EXPECT_EQ(map.floatRegisters[1], 3ull);
  EXPECT_TRUE(TestRegisterRange(MakeRegisterCode(kShaderRegSetFloat, 65), &map, 1));
  EXPECT_FALSE(TestRegisterRange(MakeRegisterCode(kShaderRegSetFloat, 66), &map, 10));
  MarkRegisterRange(MakeRegisterCode(kShaderRegSetBool, 3), &map, 2);
  EXPECT_EQ(map.boolRegisters, 0b11000u);
  EXPECT_FALSE(TestRegisterRange(MakeRegisterCode(3, 0), &map, 4));  // samplers: ignored
  // Left uninitialised, so the checks need the call to write all four words. Bit 37 is 32 + 5,
  // hence bit 5 of the second.
  uint32_t mask[4];
  MakeBit128Mask(37, mask);
  EXPECT_EQ(mask[1], 1u << 5);
  EXPECT_EQ(mask[0] | mask[2] | mask[3], 0u);

  // Explicitly placed constants: entry 1 (a float2) would overlap entry 0.
  TestAllocator allocator;
  ShaderRegisterBlock* block = CreateRegisterBlock(&kClassNode, &allocator, 0);
  ASSERT_NE(block, nullptr);
  // This address and the shader pointer below are merely non-null; neither leads to a real object,
  // so AssignRegisterRanges must not follow them.
  pf::dx::ConstantHandle fake = reinterpret_cast<pf::dx::ConstantHandle>(&map);
  std::vector<S_SHADER_PASS_BINDING> bindings = {
      {fake, MakeRegisterCode(kShaderRegSetFloat, 4), 1},
      {fake, MakeRegisterCode(kShaderRegSetFloat, 4), 1}};
  CDX9HLVertexShader* marker = reinterpret_cast<CDX9HLVertexShader*>(&map);
  S_SHADER_PASS_OBJECT pass{marker, nullptr, 2, bindings.data()};
  S_SHADER_REGISTER_BITMAP regs{};
  // Both constants claim float register 4, so entry 1 collides and its index is returned. Success
  // is -1, which makes a result of 0 a refusal of entry 0.
  EXPECT_EQ(AssignRegisterRanges(block, &pass, 0, &regs), 1);
  bindings[1].code = MakeRegisterCode(kShaderRegSetFloat, 5);
  S_SHADER_REGISTER_BITMAP fresh{};
  block->Entries()[0].vertexCode = block->Entries()[1].vertexCode = -1;
  EXPECT_EQ(AssignRegisterRanges(block, &pass, 0, &fresh), -1);
  EXPECT_EQ(fresh.floatRegisters[0], 3ull << 4);
  bindings[0].code = -1;
  EXPECT_EQ(AssignRegisterRanges(block, &pass, 0, &fresh), 0);
  ReleaseRegisterBlock(block);
}

// Uploads on the recording device.
class RegisterUploadTest : public test::GfxDeviceTest {};

TEST_F(RegisterUploadTest, IntsGoToFloatRegistersReplicatedAndToIntRegistersAsARow) {
  MakeDevice();
  TestAllocator allocator;
  ShaderRegisterBlock* block = CreateRegisterBlock(&kClassNode, &allocator, 0);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(SetCachedInt(block, 3, 5));
  ASSERT_TRUE(SetCachedFloat(block, 4, 0.5f));
  // A float register gets the int in all four components. An integer register gets 5 0 1 0, which
  // a Direct3D 9 shader loop reads as 5 rounds from 0 in steps of 1.
  struct Case {
    int16_t code;
    const char* expected;
  } cases[] = {
      {MakeRegisterCode(kShaderRegSetFloat, 7), "SetVertexShaderConstantF 7 1 5 5 5 5"},
      {MakeRegisterCode(kShaderRegSetInt, 2), "SetVertexShaderConstantI 2 1 5 0 1 0"},
  };
  for (const Case& c : cases) {
    // Bindings are listed by stage slot: nCount has vertex slot 3 and fLevel pixel slot 2, so
    // unused bindings fill the places before them.
    Pass vertex({{nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, c.code, 1}});
    BindBlockToVertexPass(block, &vertex.object, 0, true);
    Pass pixel({{nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, MakeRegisterCode(kShaderRegSetFloat, 1), 1}});
    // fLevel keeps its value and register in both cases, so only the forced binding marks it dirty
    // for the second upload.
    BindBlockToPixelPass(block, &pixel.object, 0, true);
    capture_.ClearCalls();
    UploadBlock(block, device_, block->dirty & block->bound);
    auto vs = Calls("SetVertexShaderConstantF");
    // Both kinds of call go into one list, so its size of 1 shows that the value went to one
    // register set and not to both.
    for (const std::string& line : Calls("SetVertexShaderConstantI")) vs.push_back(line);
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].rfind(c.expected, 0), 0u) << vs[0];
    const auto ps = Calls("SetPixelShaderConstantF");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].rfind("SetPixelShaderConstantF 1 1 0.5 0.5 0.5 0.5", 0), 0u) << ps[0];
    EXPECT_EQ(block->dirty, 0u);
    capture_.ClearCalls();
    UploadBlock(block, device_, block->dirty & block->bound);
    EXPECT_TRUE(Calls("SetVertexShaderConstantF").empty());
    EXPECT_TRUE(Calls("SetVertexShaderConstantI").empty());
  }
  ReleaseRegisterBlock(block);
}

TEST_F(RegisterUploadTest, ArraysSendOnlyTheirDirtyElementsThroughTheConstantTable) {
  MakeDevice();
  pf::testkit::ShaderBlobSpec spec;
  pf::testkit::ShaderConstantSpec rows;
  rows.name = "vRows";
  rows.registerIndex = 12;
  rows.registerCount = 8;
  rows.elements = 8;
  spec.constants.push_back(rows);
  const std::vector<uint8_t> blob = pf::testkit::WriteShaderBlob(spec).bytes;
  CDX9HLVertexShader* shader = device_->CreateHLVertexShader(blob.data(), static_cast<uint32_t>(blob.size()));
  ASSERT_NE(shader, nullptr);
  const pf::dx::ConstantHandle handle = shader->constants->GetConstantByName(nullptr, "vRows");
  ASSERT_NE(handle, nullptr);

  TestAllocator allocator;
  ShaderRegisterBlock* block = CreateRegisterBlock(&kClassNode, &allocator, 0);
  ASSERT_NE(block, nullptr);
  float data[8 * 4];
  for (int k = 0; k < 32; ++k) data[k] = static_cast<float>(k);
  ASSERT_TRUE(BindRegisterBuffer(2, block, data, sizeof data));
  Pass vertex({{nullptr, -1, 0}, {nullptr, -1, 0}, {handle, MakeRegisterCode(kShaderRegSetFloat, 12), 8}});
  // The handle came from this shader's constant table, so the pass must name the same shader for
  // the upload to write through it.
  vertex.object.vertexShader = shader;
  BindBlockToVertexPass(block, &vertex.object, 0, false);
  // Sends the 8 elements the binding made reachable, so that the range below starts clean.
  UploadBlock(block, device_, block->dirty & block->bound);
  capture_.ClearCalls();
  // Elements 0..2 dirty: the table writes registers 12..14.
  ASSERT_TRUE(SetShaderRegVec4Array(data, block, 2, 3));
  UploadBlock(block, device_, block->dirty & block->bound);
  const auto calls = Calls("SetVertexShaderConstantF");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF 12 3 0 1 2 3 4", 0), 0u) << calls[0];
  ReleaseRegisterBlock(block);
  shader->Release();
}

}  // namespace
}  // namespace hxgl

/*
 * Checks the parameter readers in both of their modes. With no callback set, a reader converts the
 * block's value itself: numbers come straight from the stored bits, while vectors and matrices are
 * copied from the address the value holds. With a callback set, the reader writes its own size and
 * type code into the block and leaves the write to the callback. The callback tests pass results
 * through one global record, which is cleared before each read.
 */
#include "engine/effect/param_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace hxgl {
namespace {

// Stores the float's bit pattern, not its numeric value; type 1 makes the readers treat those bits
// as a float. memcpy avoids the aliasing violation of a pointer cast.
ParamBlock ParamTestFloat(float value) {
  ParamBlock block{};
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  block.type = 1;
  block.Value = bits;
  return block;
}

// Type stays 0 from the value initialisation, which the readers take as an integer.
ParamBlock ParamTestInt(uint32_t value) {
  ParamBlock block{};
  block.Value = value;
  return block;
}

struct ParamTestCase {
  const char* name;
  ParamBlock block;
  int32_t asInt;
  uint8_t asByte;
  uint16_t asU16;
  uint8_t asChannel;
  float asFloat;
};

TEST(ParamBlockTest, ReadersConvertTheValueToTheirForm) {
  // Float channels scale by 255, add 0.5, truncate and keep the low byte: 1.2 gives 306, which
  // wraps to 50. Integer blocks skip the scaling, so 0x1234 gives 0x34. NaN converts to 0 and 1e20
  // saturates at INT32_MAX.
  const ParamTestCase cases[] = {
      {"float 2.7", ParamTestFloat(2.7f), 2, 2, 2, static_cast<uint8_t>(static_cast<int32_t>(2.7f * 255.0f + 0.5f)), 2.7f},
      {"float -2.7", ParamTestFloat(-2.7f), -2, 0xFE, 0xFFFE,
       static_cast<uint8_t>(static_cast<int32_t>(-2.7f * 255.0f + 0.5f)), -2.7f},
      {"channel 1.2 wraps", ParamTestFloat(1.2f), 1, 1, 1, 50, 1.2f},
      {"channel 1.0", ParamTestFloat(1.0f), 1, 1, 1, 255, 1.0f},
      {"channel 0.5", ParamTestFloat(0.5f), 0, 0, 0, 128, 0.5f},
      {"integer 0x1234", ParamTestInt(0x1234), 0x1234, 0x34, 0x1234, 0x34, 4660.0f},
      {"integer -5", ParamTestInt(0xFFFFFFFBu), -5, 0xFB, 0xFFFB, 0xFB, -5.0f},
      {"float NaN", ParamTestFloat(std::numeric_limits<float>::quiet_NaN()), 0, 0, 0, 0,
       std::numeric_limits<float>::quiet_NaN()},
      {"float 1e20", ParamTestFloat(1e20f), INT32_MAX, 0xFF, 0xFFFF, 0xFF, 1e20f},
  };
  for (const ParamTestCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamBlock block = c.block;
    int32_t i = 0;
    uint8_t b = 0;
    uint16_t u = 0;
    uint8_t channel = 0;
    float f = 0.0f;
    uint32_t word = 0;
    ReadParamInt(&block, &i);
    ReadParamByte(&block, &b);
    ReadParamU16(&block, &u);
    ReadParamChannel(&block, &channel);
    ReadParamFloat(&block, &f);
    ReadParamWord(&block, &word);
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(b, c.asByte);
    EXPECT_EQ(u, c.asU16);
    EXPECT_EQ(channel, c.asChannel);
    // NaN compares unequal even to itself, so the equality check would fail on a NaN result.
    if (!std::isnan(c.asFloat)) {
      EXPECT_FLOAT_EQ(f, c.asFloat);
    }
    // The word reader returns raw bits, so a float block yields its bit pattern rather than a
    // converted number.
    EXPECT_EQ(word, static_cast<uint32_t>(c.block.Value));
  }
}

TEST(ParamBlockTest, VectorAndMatrixAreReadThroughTheAddress) {
  float source[16];
  // Sixteen distinct, non-zero, exactly representable values make a skipped, shifted or transposed
  // copy fail the byte comparison.
  for (int i = 0; i < 16; ++i) source[i] = static_cast<float>(i) + 0.5f;
  ParamBlock block{};
  block.Value = reinterpret_cast<uintptr_t>(source);
  float vector[4] = {};
  float matrix[16] = {};
  ReadParamVector(&block, vector);
  ReadParamMatrix(&block, matrix);
  EXPECT_EQ(std::memcmp(vector, source, sizeof(vector)), 0);
  EXPECT_EQ(std::memcmp(matrix, source, sizeof(matrix)), 0);
}

struct ParamTestSeen {
  uint16_t size;
  uint16_t type;
  void* destination;
};
ParamTestSeen g_paramTestSeen;

void ParamTestCallback(ParamBlock* block, void* destination) {
  // Captured during the call, which proves that size and type were set before the callback ran.
  g_paramTestSeen = {block->size, block->type, destination};
  std::memset(destination, 0x5A, block->size);
}

// With a callback, the block's size and type hold the reader's form and the
// value (here an address that must not be read) is left alone.
TEST(ParamBlockTest, ACallbackWritesTheDestinationInTheReadersForm) {
  struct Case {
    const char* name;
    void (*read)(ParamBlock*, void*);
    uint16_t size;
    uint16_t code;
  };
  // Captureless lambdas convert to plain function pointers, giving readers with different
  // destination types one signature.
  const Case cases[] = {
      {"byte", [](ParamBlock* b, void* d) { ReadParamByte(b, static_cast<uint8_t*>(d)); }, 1, 5},
      {"u16", [](ParamBlock* b, void* d) { ReadParamU16(b, static_cast<uint16_t*>(d)); }, 2, 7},
      {"int", [](ParamBlock* b, void* d) { ReadParamInt(b, static_cast<int32_t*>(d)); }, 4, 0},
      {"float", [](ParamBlock* b, void* d) { ReadParamFloat(b, static_cast<float*>(d)); }, 4, 1},
      {"channel", [](ParamBlock* b, void* d) { ReadParamChannel(b, static_cast<uint8_t*>(d)); }, 1, 5},
      {"word", [](ParamBlock* b, void* d) { ReadParamWord(b, static_cast<uint32_t*>(d)); }, 4, 2},
      {"vector", [](ParamBlock* b, void* d) { ReadParamVector(b, static_cast<float*>(d)); }, 16, 3},
      {"matrix", [](ParamBlock* b, void* d) { ReadParamMatrix(b, static_cast<float*>(d)); }, 64, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamBlock block{};
    // No row expects 99, so the size checks pass only if the reader overwrites it.
    block.size = 99;
    block.type = 1;
    block.Value = 0x10;  // not an address: reading it would fault
    block.callback = ParamTestCallback;
    // Must hold the largest form, the 64-byte matrix, because the callback fills block->size
    // bytes.
    alignas(16) uint8_t out[64] = {};
    g_paramTestSeen = {};
    c.read(&block, out);
    EXPECT_EQ(g_paramTestSeen.size, c.size);
    EXPECT_EQ(g_paramTestSeen.type, c.code);
    EXPECT_EQ(g_paramTestSeen.destination, out);
    EXPECT_EQ(block.size, c.size);
    EXPECT_EQ(block.type, c.code);
    EXPECT_EQ(out[0], 0x5A);
  }
}

}  // namespace
}  // namespace hxgl

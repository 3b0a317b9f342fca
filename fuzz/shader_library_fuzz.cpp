// An "LHSQ" shader library as the shader creators meet it: read from a
// memory blob, then every table the shaders walk: option groups through the
// six matchers, the pass table with its records, samplers and names, the
// accessory declarations with their options, the variant blocks. A refused
// library leaves no block behind.
//
// Input: the library image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/shader_file.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"

namespace {

// Requirements taken from the library's own first entries, so the scores
// run over values the file chose.
void MatchAll(const hxgl::CShaderFile& file) {
  hxgl::S_SHADER_OPTION0 r0{};
  hxgl::S_SHADER_OPTION1 r1{};
  hxgl::S_SHADER_OPTION2 r2{};
  hxgl::S_SHADER_OPTION3 r3{};
  hxgl::S_SHADER_OPTION4 r4{};
  hxgl::S_SHADER_OPTION5 r5{};
  void* records[6] = {&r0, &r1, &r2, &r3, &r4, &r5};
  for (uint32_t k = 0; k < 6; ++k) {
    const uint8_t* last = file.GroupEntry(k, file.GroupCount(k) - 1);
    if (last != nullptr) std::memcpy(records[k], last, hxgl::kLhsqGroupEntrySize[k]);
  }
  bool exact = false;
  (void)file.MatchOption0(&r0, &exact);
  (void)file.MatchOption1(&r1, &exact);
  (void)file.MatchOption2(&r2, &exact);
  (void)file.MatchOption3(&r3, &exact);
  (void)file.MatchOption4(&r4, &exact);
  (void)file.MatchOption5(&r5, &exact);
}

size_t WalkTables(const hxgl::CShaderFile& file) {
  size_t sum = std::strlen(file.GetName());
  for (uint32_t i = 0; i < file.GetPassEntryCount(); ++i) {
    hxgl::S_LHSQ_PASS_ENTRY pass;
    if (!file.GetPassEntry(i, &pass)) std::abort();
    hxgl::S_LHSQ_SAMPLER sampler;
    for (uint32_t s = 0; file.GetPassSampler(pass.recordOffset, s, &sampler); ++s) {
      const char* name = file.TextAt(sampler.nameOffset);
      if (name == nullptr) std::abort();  // checked when the file was read
      sum += std::strlen(name);
    }
  }
  for (uint32_t i = 0; i < file.Header().accessoryCount; ++i) {
    const hxgl::S_LHSQ_ACCESSORY_DECL* decl = file.AccessoryDecl(i);
    if (decl == nullptr) std::abort();
    sum += std::strlen(hxgl::AccessoryDeclName(decl));
    const hxgl::S_LHSQ_OPTION_PAIR* pair = hxgl::FindAccessoryOption("Mode", decl);
    if (pair != nullptr) sum += pair->value;
  }
  for (uint32_t i = 0; i < file.Header().variantCount && file.Header().variantSize != 0; ++i) {
    sum += file.VariantBlock(i)[file.Header().variantSize - 1];
  }
  return sum + file.GetPassIndex(0, 0, 0, 0, 0, 0) + file.GetTechniqueStride();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CShaderFile* file = hxgl::CShaderFile::CreateFromStream(&stream, &allocator, &allocator);
  if (file != nullptr) {
    MatchAll(*file);
    volatile size_t sink = WalkTables(*file);
    (void)sink;
    file->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the shader library left blocks behind\n");
    std::abort();
  }
  return 0;
}

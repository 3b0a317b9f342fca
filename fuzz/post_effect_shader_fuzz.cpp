// A "_SPQ" post-effect shader file as the post-effect system meets it: read
// from a memory blob, then every table the passes walk: records and their
// names, the widened usage masks, and the per-pass runtime slots, whose
// indices must stay inside their tables. A refused file leaves no block
// behind.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "tests/support/test_allocator.h"

namespace {

size_t NameLength(const hxgl::CPostEffectShader& shader, uint32_t offset) {
  const char* name = shader.Name(offset);
  return name == nullptr ? 0 : std::strlen(name);
}

size_t WalkTables(hxgl::CPostEffectShader* shader) {
  const hxgl::S_SPQ_HEADER& h = shader->Header();
  size_t sum = 0;
  for (uint32_t p = 0; p < h.paramCount; ++p) {
    hxgl::S_SPQ_PARAM param;
    if (!shader->GetParam(p, &param)) std::abort();
    if (uint64_t{param.valueOffset} + param.valueSize > shader->DefaultAreaSize()) std::abort();
    if (param.valueSize > 0) sum += shader->DefaultArea()[param.valueOffset + param.valueSize - 1];
    sum += NameLength(*shader, param.nameOffset) + NameLength(*shader, param.semanticOffset);
  }
  for (uint32_t x = 0; x < h.textureCount; ++x) {
    hxgl::S_SPQ_TEXTURE texture;
    if (!shader->GetTexture(x, &texture)) std::abort();
    hxgl::S_SPQ_TEXTURE_DESC desc;
    if (shader->GetTextureDesc(texture.descIndex, &desc)) sum += desc.width;
    sum += NameLength(*shader, texture.nameOffset);
  }
  for (uint32_t s = 0; s < h.samplerCount; ++s) {
    hxgl::S_SPQ_SAMPLER sampler;
    hxgl::S_SPQ_SAMPLER_STATE state;
    if (!shader->GetSampler(s, &sampler) || !shader->GetSamplerState(s, &state)) std::abort();
    if (state.textureIndex >= h.textureCount) std::abort();
    sum += NameLength(*shader, sampler.nameOffset);
  }
  for (uint32_t t = 0; t < h.techniqueCount; ++t) {
    hxgl::S_SPQ_USAGE_MASK mask;
    for (uint32_t p = 0; p < h.paramCount; ++p) {
      if (!shader->GetParamMask(t, p, &mask)) std::abort();
      sum += mask.bits[2];
    }
    for (uint32_t s = 0; s < h.samplerCount; ++s) {
      if (!shader->GetSamplerMask(t, s, &mask)) std::abort();
      sum += mask.bits[2];
    }
  }
  for (uint32_t r = 0; r < h.passCount; ++r) {
    hxgl::S_SPQ_PASS pass;
    if (!shader->GetPass(r, &pass)) std::abort();
    hxgl::S_SPQ_PASS_DESC desc;
    if (shader->GetPassDesc(pass.descIndex, &desc)) sum += NameLength(*shader, desc.functorNameOffset);
    hxgl::S_SPQ_RENDER_STATE state;
    if (shader->GetRenderState(r, &state)) sum += state.blendWord;
    const hxgl::S_PE_RUNTIME_PASS* runtime = shader->RuntimePass(r);
    if (runtime == nullptr) std::abort();
    for (uint32_t i = 0; i < runtime->paramCount; ++i) {
      if (runtime->params[i].paramIndex >= h.paramCount) std::abort();
    }
    for (uint32_t i = 0; i < runtime->samplerCount; ++i) {
      if (runtime->samplers[i].samplerIndex >= h.samplerCount) std::abort();
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CPostEffectShader* shader = hxgl::CPostEffectShader::Load(&stream, &allocator, nullptr);
  if (shader != nullptr) {
    volatile size_t sink = WalkTables(shader);
    (void)sink;
    shader->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the post-effect shader left blocks behind\n");
    std::abort();
  }
  return 0;
}

// A "_SPQ" post-effect shader file as the post-effect system meets it: read
// from a memory blob, then every table the passes walk: records and their
// names, the widened usage masks, and the per-pass runtime slots, whose
// indices must stay inside their tables. Then the same file loaded whole by
// a post-effect system over the recording device (functors, textures, the
// program section), given a parameter container and every technique run
// once, the game's sub-rectangle step among the functors. A refused file
// leaves no block behind.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "fuzz/support/fuzz_world.h"
#include "game/render/posteffect/post_effect_functor_set_vp.h"
#include "platform/testkit/window_script.h"
#include "tests/support/test_allocator.h"

namespace {

// A missing name counts as zero. Otherwise strlen reads up to the terminator, so a name that has
// none inside its table shows up as a read past the end.
size_t NameLength(const hxgl::CPostEffectShader& shader, uint32_t offset) {
  const char* name = shader.Name(offset);
  return name == nullptr ? 0 : std::strlen(name);
}

// Reads tables through the shader's own accessors and adds up what it finds, so that the reads
// have a result the caller can keep. A record below its header count must be readable, otherwise
// the run aborts. Descriptors and render states may be refused and are then left out of the sum.
size_t WalkTables(hxgl::CPostEffectShader* shader) {
  const hxgl::S_SPQ_HEADER& h = shader->Header();
  size_t sum = 0;
  for (uint32_t p = 0; p < h.paramCount; ++p) {
    hxgl::S_SPQ_PARAM param;
    if (!shader->GetParam(p, &param)) std::abort();
    // The sum is made in 64 bits because in 32 bits an offset of 0xFFFFFFF0 and a size of 0x20
    // would wrap to 0x10 and pass.
    if (uint64_t{param.valueOffset} + param.valueSize > shader->DefaultAreaSize()) std::abort();
    // Touches the last byte of the default value: offset 16 and size 4 read byte 19. An empty
    // value has no last byte, and with offset 0 the index would wrap below zero.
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
    // With a texture count of 0 no index passes, so a loaded file that has samplers must have a
    // texture too.
    if (state.textureIndex >= h.textureCount) std::abort();
    sum += NameLength(*shader, sampler.nameOffset);
  }
  for (uint32_t t = 0; t < h.techniqueCount; ++t) {
    // Masks are looked up by technique first, so 2 techniques with 3 parameters and 1 sampler give
    // 8 lookups.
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
    // Unlike the descriptor and the render state, the runtime pass must exist for every pass
    // record.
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

// A device over the recording back end with a 1280 x 720 scene target,
// made once.
struct PostEffectDevice {
  hxgl::CDX9GraphicsDevice* device = nullptr;
  hxgl::CDX9Texture* scene = nullptr;
};

// The static is filled on the first call and shared by all later inputs. It is made apart from the
// per-input allocators, so it does not enter their leak counts.
const PostEffectDevice& GetPostEffectDevice() {
  static const PostEffectDevice made = [] {
    fuzz::EnsureWorld();
    PostEffectDevice out;
    static pf::wnd::HWnd window = pf::testkit::MakeTestWindow("PostEffectFuzz", 640, 480);
    hxgl::S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window;
    param.reset.deviceWindow = window;
    param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing;
    out.device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
    const hxgl::S_DX9_GD_DISPLAY_MODE mode;
    // The reset has to succeed before the scene texture is made. Failure ends the process, since
    // no later input could run without the device.
    if (out.device == nullptr || !out.device->Reset(&mode, true)) {
      std::fprintf(stderr, "fuzz: no graphics device\n");
      std::abort();
    }
    out.scene = out.device->CreateSurfaceTexture(1280, 720, 1, 1, 0, 0);
    return out;
  }();
  return made;
}

void RunThroughSystem(const uint8_t* data, size_t size) {
  const PostEffectDevice& world = GetPostEffectDevice();
  TestAllocator allocator;
  {
    hxgl::CPostEffectTextureCreator* creator =
        hxgl::CPostEffectTextureCreator::Create(&allocator, world.device);
    creator->SetFixedSlot(0, world.scene, false);
    hxgl::CPostEffectSystem* system = hxgl::CPostEffectSystem::Create(&allocator, world.device);
    // The texture creator and the functor creator linked below go in before LoadEffect, so both
    // are in place while the file is loaded.
    system->SetTextureCreator(creator);
    // The game's sub-rectangle step reads its four values from the file.
    LinkSetVPFunctorCreator(system->CreatorChain());
    hxgl::CByteArrayInputStream stream;
    stream.Open(data, static_cast<uint32_t>(size));
    hxgl::CPostEffect* effect = system->LoadEffect(&stream);
    // The null test comes first, so a refused file never opens a scene, and EndScene is reached
    // only after a BeginScene that succeeded.
    if (effect != nullptr && world.device->BeginScene(0, {}, 1.0f, 0)) {
      // Taken after BeginScene, so whatever that call leaves on the stack belongs to the baseline.
      const uint32_t depth = world.device->GetTargetStackDepth();
      hxgl::CPostEffectParamContainer* container = hxgl::CPostEffectParamContainer::Create(
          &allocator, effect, hxgl::CPostEffect::ComputeContainerSize(effect));
      // At most four techniques run: a file with ten runs 0 to 3.
      for (uint32_t t = 0; t < effect->TechniqueCount() && t < 4; ++t) {
        (void)effect->Render(t, container, world.scene);
        // Render's result is ignored, so a technique that fails partway must also restore the
        // depth. Checking after each one stops at the first that does not.
        if (world.device->GetTargetStackDepth() != depth) {
          std::fprintf(stderr, "fuzz: a technique left the render-target stack unbalanced\n");
          std::abort();
        }
      }
      if (container != nullptr) container->Release();
      world.device->EndScene();
    }
    // Releases go in reverse order of creation: container, effect, system, then texture creator.
    if (effect != nullptr) effect->Release();
    system->Release();
    creator->Release();
  }
  // Counted after the inner scope closes, when the stream is gone as well.
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the post-effect system left blocks behind\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stream takes a 32-bit length; a size of 0x100000010 would be cut to 16.
  if (size > UINT32_MAX) return 0;
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CPostEffectShader* shader = hxgl::CPostEffectShader::Load(&stream, &allocator, nullptr);
  if (shader != nullptr) {
    // The volatile store keeps the walk from being optimised away. It must come before Release, as
    // the tables belong to the shader.
    volatile size_t sink = WalkTables(shader);
    (void)sink;
    shader->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the post-effect shader left blocks behind\n");
    std::abort();
  }
  // Runs even when the load above refused the file, with its own stream and allocator, so a leak
  // is reported for the stage that caused it.
  RunThroughSystem(data, size);
  return 0;
}

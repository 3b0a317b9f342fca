/*
 * Applies the graphics settings to textures and shaders. Texture contexts are loaded at the
 * configured detail level, and their sampler words are then rewritten for the filter setting; the
 * menu background pack sends its sub-files through the same path from memory. Separately,
 * SelectQualityTechnique moves a model to the shader option that the shadow and shader settings
 * call for.
 */
#include "game/app/texture_quality.h"

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_file.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "game/app/menu_background_cycle.h"
#include "game/data/archive/linkdata_container.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "pf/os/system.h"
#include "pf/gfx.h"

namespace {

// Sampler filter codes of the device layer.
constexpr uint16_t kCodePoint = 0;
constexpr uint16_t kCodeLinear = 1;
constexpr uint16_t kCodeAnisotropic = 2;
constexpr uint16_t kMipNone = 0;
constexpr uint16_t kMipLinear = 2;

// Magnify code in bits 0 to 3, minify in 4 to 7, mip from bit 8: linear, linear and mip linear
// give 1 + 0x10 + 0x200 = 0x211.
uint16_t Pack(uint16_t mag, uint16_t min, uint16_t mip) {
  return static_cast<uint16_t>(mag | (min << 4) | (mip << 8));
}

}  // namespace

uint16_t FilteredSamplerWord(uint16_t word, int32_t filter, uint32_t filterCaps) {
  uint16_t codes = 0;
  switch (filter) {
    // The two directions are decided apart, as a device may offer anisotropic filtering for one
    // alone: with minify support only, the codes are 1, 2 and 2, packed as 0x221.
    case 0: {
      const bool magAniso = (filterCaps & pf::gfx::kPtfilterCapsMagfAnisotropic) != 0;
      const bool minAniso = (filterCaps & pf::gfx::kPtfilterCapsMinfAnisotropic) != 0;
      codes = Pack(magAniso ? kCodeAnisotropic : kCodeLinear,
                   minAniso ? kCodeAnisotropic : kCodeLinear, kMipLinear);
      break;
    }
    case 1:
      codes = Pack(kCodeLinear, kCodeLinear, kMipLinear);
      break;
    case 2:
      codes = Pack(kCodeLinear, kCodeLinear, kMipNone);
      break;
    case 3:
      codes = Pack(kCodePoint, kCodePoint, kMipNone);
      break;
    // A setting outside 0 to 3 leaves the sampler as it was loaded.
    default:
      return word;
  }
  // The top four bits are carried over: 0x3211 under filter 2 becomes 0x3011.
  return static_cast<uint16_t>((word & 0xF000u) | codes);
}

void ApplyTextureFilterSetting(hxgl::CDX9TexContext* context) {
  if (context == nullptr) return;
  hxgl::S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
  if (node == nullptr || node->slots == nullptr) return;
  const int32_t filter = GetGameSettings().filter.load(std::memory_order_relaxed);
  const uint32_t caps = GetDeviceContext()->caps.textureFilterCaps;
  for (uint32_t i = 0; i < node->textureCount; ++i) {
    hxgl::S_DX9_GD_SAMPLER_DESC& sampler = node->slots[i].sampler;
    sampler.filter = FilteredSamplerWord(sampler.filter, filter, caps);
  }
}

hxgl::CDX9TexContext* CreateFilteredTexContext(hxgl::IInputStream* stream) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || stream == nullptr) return nullptr;
  hxgl::CDX9TexContext* context =
      device->LoadTexContext(stream, static_cast<uint32_t>(GetTextureDetailLevel()));
  // A failed load needs no check here, because the function ignores a null context and the null is
  // then returned.
  ApplyTextureFilterSetting(context);
  return context;
}

hxgl::CDX9TexContext* CreateFilteredTexContext(const void* data, uint32_t size) {
  // Data that cannot be measured as a texture container is turned away before it reaches the
  // device's loader.
  if (data == nullptr || !hxgl::MeasureTexContainer(data, size)) return nullptr;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  return CreateFilteredTexContext(&stream);
}

// Searches option group 0 for an entry that shares the material's two key words and has the wanted
// variant. False means that the model was left alone: the settings ask for no change, nothing
// matches, or the material already uses the match.
bool SelectQualityTechnique(const hxgl::CShader* material, hxgl::CShader* model) {
  if (material == nullptr || model == nullptr || material->library == nullptr) return false;
  const GameSettings& settings = GetGameSettings();
  uint32_t variant = 0;
  // The shadow setting is looked at first: when non-zero it asks for variant 0 whatever the shader
  // setting is. With shadow 0, shader 0 asks for variant 2 and other shader values change nothing.
  if (settings.shadow.load(std::memory_order_relaxed) != 0) {
    variant = 0;
  } else if (settings.shader.load(std::memory_order_relaxed) == 0) {
    variant = 2;
  } else {
    return false;
  }
  const hxgl::CShaderFile* library = material->library;
  const uint32_t current = material->optionIndices[0];
  const uint32_t count = library->GroupCount(0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = library->GroupEntry(0, i);
    if (entry == nullptr) continue;
    uint32_t words[12];
    // Copied out because the entry is a byte pointer, which promises no alignment for 32-bit
    // reads.
    std::memcpy(words, entry, sizeof words);
    if (words[kTechniqueKeyWordA] != material->group0[kTechniqueKeyWordA] ||
        words[kTechniqueKeyWordB] != material->group0[kTechniqueKeyWordB] ||
        words[kTechniqueVariantWord] != variant) {
      continue;
    }
    if (i == current) return false;
    model->SetOption0(i);
    return true;
  }
  return false;
}

// --------------------------------------------------- the menu background pack ---

bool LoadTexContextPack(const void* pack, uint32_t size, MenuBackgroundCycle* cycle) {
  if (cycle == nullptr) return false;
  // Comes before the pack is checked, so a null or empty pack also drops the old pictures, and the
  // load returns false.
  ReleaseMenuBackgroundCycle(cycle);
  if (pack == nullptr || size == 0) return false;
  // The full-quality pack is the large one: it goes to the platform heap so
  // the program heap keeps its room for the screens.
  const bool programHeap = GetGameSettings().texture.load() != 0;
  void* work = programHeap ? GetProgramHeap().heap.AllocAligned(size, 16) : pf::os::GlobalAlloc(size, false);
  if (work == nullptr) return false;
  std::memcpy(work, pack, size);
  constexpr uint32_t kOffsetAndSize = 0;
  LinkDataContainer container;
  bool ok = container.Attach(kOffsetAndSize, work, size) && container.GetSubFileCount() > 0;
  const uint32_t count = ok ? container.GetSubFileCount() : 0;
  // Sub-files beyond the cycle's capacity are ignored, which also keeps n inside the pictures
  // array.
  const uint32_t kept = count < kMenuBackgroundPictures ? count : kMenuBackgroundPictures;
  // The first sub-file that fails ends the loop, and with it the whole load; a partial set is
  // never published.
  for (uint32_t n = 0; ok && n < kept; ++n) {
    uint32_t offset = 0;
    uint32_t bytes = 0;
    ok = container.GetSubFileRange(n, &offset, &bytes);
    hxgl::CDX9TexContext* picture =
        ok ? CreateFilteredTexContext(static_cast<const uint8_t*>(work) + offset, bytes) : nullptr;
    ok = picture != nullptr;
    cycle->pictures[n] = picture;
  }
  // The container was attached to the work block, so it is released before that block is freed.
  container.Release();
  // Uses the choice made at allocation instead of reading the setting again, so the block returns
  // to the heap it came from even if the setting has changed.
  if (programHeap) {
    GetProgramHeap().heap.Free(work);
  } else {
    pf::os::GlobalFree(work);
  }
  if (!ok) {
    ReleaseMenuBackgroundCycle(cycle);
    return false;
  }
  // The pictures were filled while the count was 0 (the pump leaves an
  // empty cycle alone); the count is published under the pump's lock.
  LockRender();
  cycle->count = kept;
  UnlockRender();
  return true;
}

/*
 * Adds thirteen tinted, scaled copies of one texture into the pass's output, using the device's 2D
 * batch instead of the shader's passes. Execute finds the source by the id from Setup, pushes and
 * clears the output, then turns each table entry into a rectangle through GhostRect and draws it.
 * Push and pop, and Begin2D and End2D, must stay paired on each path.
 */
#include "engine/scene/posteffect/post_effect_lens_flare.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_functor_kinds.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

namespace {

constexpr uint32_t kBorder = 3;
constexpr uint32_t kAddSourceAlphaOne = 0x00114400;

// Unpacks from the top byte down: 0x80FF6060 gives a = 128, r = 255, g = 96, b = 96.
S_DX9_GD_COLOR FromArgb(uint32_t argb) {
  S_DX9_GD_COLOR color;
  color.a = static_cast<uint8_t>(argb >> 24);
  color.r = static_cast<uint8_t>(argb >> 16);
  color.g = static_cast<uint8_t>(argb >> 8);
  color.b = static_cast<uint8_t>(argb);
  return color;
}

}  // namespace

// A negative scale mirrors the ghost through the centre. Entries 6 to 11 repeat the first six
// scales negated, at about half the alpha.
const S_PE_LENS_GHOST CPostEffectFunctorRenderLensFlare::kGhostTable[kGhosts] = {
    {0.7f, 0xFFFF6060},   {0.4f, 0xFF60FF60},   {0.325f, 0xFF6060FF}, {0.25f, 0xFFFF6060},
    {0.13f, 0xFF60FF60},  {0.1f, 0xFF6060FF},   {-0.7f, 0x80FF6060},  {-0.4f, 0x8060FF60},
    {-0.325f, 0x806060FF}, {-0.25f, 0x80FF6060}, {-0.13f, 0x8060FF60}, {-0.1f, 0x806060FF},
    {-6.0f, 0x60FFA4A4},
};

void CPostEffectFunctorRenderLensFlare::Setup(const float (&args)[4]) {
  sourceId = RoundFunctorArgument(args[0]);
}

void CPostEffectFunctorRenderLensFlare::GhostRect(float scale, float width, float height,
                                                  float out[4]) {
  // For 1280 x 720, scale 0.4 gives x 384..896 and y 216..504; scale -0.4 gives the same rectangle
  // with its edges swapped.
  const float cx = width / 2.0f, cy = height / 2.0f;
  out[0] = cx - scale * cx;
  out[1] = cy - scale * cy;
  out[2] = cx + scale * cx;
  out[3] = cy + scale * cy;
}

bool CPostEffectFunctorRenderLensFlare::Execute(CPostEffectParamContainer*,
                                                CDX9GraphicsDevice* device,
                                                CPostEffectShader* shader) {
  if (device == nullptr) return false;
  CDX9Texture* source = FindTextureById(TextureList(), sourceId);
  CDX9Texture* target = DescribedOutputTexture(shader);
  if (source == nullptr || target == nullptr || target->LevelSurface(0) == nullptr) return false;

  CDX9Surface* surface = target->LevelSurface(0);
  bool pushed = false;
  // The clear waits for a successful push, as it would otherwise hit the targets bound before.
  if (device->InScene() && !device->ResetFailed() && device->SettleRefusedPush(device->PushColorTargets(1, &surface, true))) {
    pushed = true;
    device->Clear(kClearColorTargets, S_DX9_GD_COLOR{}, 0.0f, 0);
  }
  // Border addressing on U and V: ghosts larger than the screen fade out
  // instead of repeating. The rest of the word is the owner's.
  source->slot.sampler.address =
      static_cast<uint16_t>((source->slot.sampler.address & 0xF00u) | kBorder | kBorder << 4);
  if (!pushed) return false;

  bool started = device->Begin2D();
  if (started) {
    device->SetAlphaBlendEnable(0, true);
    device->SetBlendState(kAddSourceAlphaOne);
    device->SetAlphaTestCached(false);
    device->SetBatchMode(nullptr, kPostEffectTextureTimesColour);
    device->SetTexture(0, &source->slot);
    const float width = target->slot.width, height = target->slot.height;
    static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const S_PE_LENS_GHOST& ghost : kGhostTable) {
      float rect[4];
      GhostRect(ghost.scale, width, height, rect);
      device->DrawRectF(rect, kWhole, FromArgb(ghost.color), 0.0f);
    }
    device->End2D();
  }
  // Undoes the push even when Begin2D refused; the output is then left cleared and the result is
  // false.
  device->PopRenderTargets();
  return started;
}

}  // namespace hxgl

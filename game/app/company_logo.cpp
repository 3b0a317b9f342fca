/*
 * Shows one logo picture as a frame of its own. RunCompanyLogo allocates the frame, calls Setup,
 * hands it to RunFrame and frees it afterwards. Update advances the fade timer and state,
 * PrepareDraw turns them into the alpha of the black quad, and Draw queues picture and quad. The
 * end is signalled through resultCode, which both Update and IsDone write.
 */
#include "game/app/company_logo.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"
#include "game/ui/resource_slots.h"
#include "game/ui/ui_state.h"

namespace {

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;

}  // namespace

CCompanyLogo::~CCompanyLogo() { ReleasePicture(); }

void CCompanyLogo::ReleasePicture() { hxgl::HoldTexContext(&picture, nullptr); }

void CCompanyLogo::Setup(int32_t index) {
  ResetMessageState(false);
  logoIndex = index;
  phase = 0;
  resultCode.store(kFrameRunning);
  // Drops a picture kept from an earlier Setup before the pointer is overwritten.
  ReleasePicture();
  picture = LoadPictureTexture(index + kLogoPictureBase);
  if (picture == nullptr) return;
  fadeTimer = 0.0f;
  fadeState = kLogoFadingIn;
  PrimHeader header = WithShaderMode(fadeQuad.header, kPrimShaderModeUntextured);
  fadeQuad.header = WithScaleMode(header, 0);
  fadeQuad.texture = nullptr;
  fadeQuad.colour = ToLinearColor(0, 0, 0, 0);
  fadeQuad.x0 = 0.0f;
  fadeQuad.y0 = 0.0f;
  fadeQuad.x1 = kScreenWidth;
  fadeQuad.y1 = kScreenHeight;
}

void CCompanyLogo::Update() {
  const int32_t ticks = GetStepTicks();
  // The phase follows the fade as it stood before this frame's step.
  if (phase == 0 && fadeState == kLogoShown) {
    phase = 1;
  } else if (phase == 1 && fadeState == kLogoFadingOut) {
    phase = 2;
  } else if (phase == 2 && fadeState == kLogoBlack) {
    // Phase 4 is set in one call and acted on in the next, where the last branch stores result 1.
    phase = 4;
  } else if (phase != 0 && phase != 1 && phase != 2) {
    resultCode.store(1);
    return;
  }
  if (picture == nullptr) {
    // The fade never starts without a picture; the black screen still ends.
    blankTicks += ticks;
    // The phase stays 0 on this path, so this count is what ends the frame normally.
    if (blankTicks >= kLogoBlankTicks) resultCode.store(1);
    return;
  }
  fadeTimer += static_cast<float>(ticks);
  // At most one state change per call; ticks beyond the limit are dropped with the timer. At one
  // tick per call the changes come at calls 31, 152 and 183.
  switch (fadeState) {
    case kLogoFadingIn:
      if (fadeTimer > kLogoFadeTicks) {
        fadeState = kLogoShown;
        fadeTimer = 0.0f;
      }
      break;
    case kLogoShown:
      if (fadeTimer > kLogoShowTicks) {
        fadeState = kLogoFadingOut;
        fadeTimer = 0.0f;
      }
      break;
    case kLogoFadingOut:
      if (fadeTimer > kLogoFadeTicks) {
        fadeState = kLogoBlack;
        fadeTimer = 0.0f;
      }
      break;
    default:
      fadeTimer = 0.0f;
      break;
  }
}

void CCompanyLogo::PrepareDraw() {
  LayoutPictureTiles(tiles, picture);
  float alpha = 0.0f;
  switch (fadeState) {
    case kLogoBlack: alpha = 255.0f; break;
    // At timer 10 this gives 255 - 85 = 170, and the fade-out gives 85.
    case kLogoFadingIn: alpha = 255.0f - fadeTimer / kLogoFadeTicks * 255.0f; break;
    case kLogoFadingOut: alpha = fadeTimer / kLogoFadeTicks * 255.0f; break;
    default: alpha = 0.0f; break;
  }
  // The timer may pass 30 by a tick before the state moves on.
  if (alpha < 0.0f) alpha = 0.0f;
  if (alpha > 255.0f) alpha = 255.0f;
  // The cast truncates and is only defined for values that fit, so the clamps must come first.
  fadeQuad.colour.a = static_cast<uint8_t>(alpha);
}

bool CCompanyLogo::IsDone() {
  // Tested first so that a soft reset replaces a result Update has already stored.
  if (IsCombinationLatched(GetPadStateBlock())) {
    resultCode.store(kFrameSoftReset);
    return true;
  }
  return resultCode.load() != kFrameRunning;
}

void CCompanyLogo::Draw() {
  PushDrawEntry(&tiles[0], &tiles[kPictureTiles], kDrawLayerAll);
  PushDrawEntry(&fadeQuad, &fadeQuad + 1, kDrawLayerAll);
  Flush2DDrawList(kDrawLayerAll);
}

bool RunCompanyLogo(int32_t index) {
  CCompanyLogo* frame = NewOnProgramHeap<CCompanyLogo>();
  if (frame == nullptr) return false;
  frame->Setup(index);
  const int32_t result = RunFrame(GetGameSystem(), frame);
  frame->ReleasePicture();
  DeleteOnProgramHeap(frame);
  return result == 1;
}

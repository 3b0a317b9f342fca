/*
 * Turns decoded 24-bit movie frames into an opaque 32-bit texture for drawing. The player first
 * offers a media type to CheckMediaType, then SetMediaType sizes the texture and the source pitch,
 * and DoRenderSample fills the texture frame by frame. The texture, video size and pitch belong
 * together and are replaced together under the renderer's lock, which the copy also holds.
 * GetVideoTexExtent tells the drawing side how much of a larger texture the video covers.
 */
#include "game/app/video_texture_renderer.h"

#include <cstring>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "pf/gfx.h"

using pf::E_FAIL;
using pf::E_INVALIDARG;
using pf::E_POINTER;
using pf::E_UNEXPECTED;
using pf::HResult;
using pf::S_OK;
namespace movie = pf::movie;

namespace {
// Larger sides than any device makes; it keeps the power-of-two side in
// the texture slot's 16-bit size.
constexpr int64_t kMaxVideoSide = 32768;
}  // namespace

// Being noexcept, a null return makes the new expression yield null without running the
// constructor; the null check in Create depends on this.
void* CVideoTextureRenderer::operator new(size_t bytes) noexcept {
  return GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(bytes), 16);
}

void CVideoTextureRenderer::operator delete(void* block) {
  if (block != nullptr) GetProgramHeap().heap.Free(block);
}

CVideoTextureRenderer* CVideoTextureRenderer::Create() {
  CVideoTextureRenderer* renderer = new CVideoTextureRenderer();
  if (renderer == nullptr) return nullptr;
  if (!EnsureLock(&renderer->lock_)) {
    // Dropping the only reference runs the destructor, which accepts a missing lock and texture.
    renderer->Release();
    return nullptr;
  }
  return renderer;
}

CVideoTextureRenderer::~CVideoTextureRenderer() {
  if (texture_ != nullptr) texture_->Release();
  if (lock_ != nullptr) lock_->Release();
}

HResult CVideoTextureRenderer::Lock() {
  if (lock_ == nullptr) return E_POINTER;
  lock_->Enter();
  return S_OK;
}

HResult CVideoTextureRenderer::Unlock() {
  if (lock_ == nullptr) return E_POINTER;
  lock_->Leave();
  return S_OK;
}

HResult LockMovieRenderer(CVideoTextureRenderer* renderer) {
  return renderer == nullptr ? E_POINTER : renderer->Lock();
}

HResult UnlockMovieRenderer(CVideoTextureRenderer* renderer) {
  return renderer == nullptr ? E_POINTER : renderer->Unlock();
}

HResult CVideoTextureRenderer::CheckMediaType(const movie::MediaType* type) {
  if (type == nullptr) return E_POINTER;
  // The format is tested first, so a type with another format block gets E_INVALIDARG whatever its
  // major type is.
  if (!(type->formatType == movie::kFormatTypeVideoInfo)) return E_INVALIDARG;
  if (type->majorType == movie::kMediaTypeVideo && type->subtype == movie::kMediaSubtypeRgb24) {
    return S_OK;
  }
  return E_FAIL;
}

uint32_t MovieTextureSide(uint32_t side, bool pow2Only) {
  if (!pow2Only) return side;
  // Doubling from 2 gives 1024 for a side of 640 and leaves 512 as it is. The bound at 1 << 31
  // keeps the shift from wrapping to 0 and looping forever.
  uint32_t p = 2;
  while (p < side && p < (1u << 31)) p <<= 1;
  return p;
}

HResult CVideoTextureRenderer::SetMediaType(const movie::MediaType* type) {
  if (type == nullptr) return E_POINTER;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || device->GetD3DDevice() == nullptr) return E_FAIL;
  const movie::BitmapInfoHeader& bitmap = type->videoInfo.bitmap;
  const int64_t width = bitmap.width;
  // A negative height marks a top-down bitmap; only its size is used here. Widening before the
  // negation keeps the lowest 32-bit value from overflowing.
  const int64_t height = bitmap.height < 0 ? -int64_t{bitmap.height} : int64_t{bitmap.height};
  // A video of no pixels would make a texture of none; the type is refused.
  if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide) return E_FAIL;

  pf::gfx::Caps caps{};
  // When the capabilities cannot be read, the device counts as unrestricted and the video's own
  // size is used.
  const bool pow2Only = pf::Succeeded(device->GetD3DDevice()->GetDeviceCaps(&caps)) &&
                        (caps.textureCaps & pf::gfx::kPtextureCapsPow2) != 0;
  hxgl::CDX9Texture* texture =
      device->CreateTexture(MovieTextureSide(static_cast<uint32_t>(width), pow2Only),
                            MovieTextureSide(static_cast<uint32_t>(height), pow2Only),
                            hxgl::kTexFormatA8R8G8B8);
  if (texture == nullptr) return E_FAIL;

  // The new texture already exists here, so a failed creation leaves the old one in use and the
  // lock covers just the swap.
  Lock();
  if (texture_ != nullptr) texture_->Release();
  texture_ = texture;
  videoWidth_ = width;
  videoHeight_ = height;
  // A width of 638 needs 1914 bytes, which pads to a pitch of 1916.
  sourcePitch_ = MovieSourcePitch(width);
  Unlock();
  return S_OK;
}

void ConvertMovieRow(const uint8_t* source, uint32_t* target, int64_t width) {
  int64_t x = 0;
  // Four pixels are twelve source bytes: three little-endian words
  // b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
  for (; x + 4 <= width; x += 4, source += 12, target += 4) {
    // The copy through memcpy allows a source address that is not word-aligned. The loop condition
    // keeps all twelve bytes inside the row's pixels.
    uint32_t w[3];
    std::memcpy(w, source, sizeof(w));
    // Source bytes 10 20 30 (hex) become 0xFF302010: blue stays lowest and the alpha is forced
    // opaque.
    target[0] = 0xFF000000u | (w[0] & 0xFFFFFFu);
    target[1] = 0xFF000000u | (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
    target[2] = 0xFF000000u | (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
    target[3] = 0xFF000000u | (w[2] >> 8);
  }
  // Takes the zero to three pixels left over: a width of 638 leaves two after 159 steps of four.
  for (; x < width; ++x, source += 3, ++target) {
    *target = 0xFF000000u | uint32_t{source[2]} << 16 | uint32_t{source[1]} << 8 | source[0];
  }
}

HResult CVideoTextureRenderer::DoRenderSample(movie::CMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  if (Lock() != S_OK) return E_POINTER;
  if (texture_ == nullptr) {
    Unlock();
    return E_UNEXPECTED;
  }
  HResult result = E_FAIL;
  uint8_t* source = nullptr;
  // A sample shorter than the frame the media type promised would be read
  // past its end.
  const int64_t frameBytes = videoHeight_ * sourcePitch_;
  // For 640 by 480 the pitch is 1920, so at least 921,600 bytes must be present.
  if (sample->GetPointer(&source) == S_OK && source != nullptr &&
      sample->GetActualDataLength() >= frameBytes) {
    void* bits = nullptr;
    const int32_t pitch = texture_->Lock(&bits);
    if (bits != nullptr) {
      // The pitch is in bytes and a converted pixel takes four; a narrower row would let the copy
      // run into the next one.
      if (pitch >= videoWidth_ * 4) {
        uint8_t* target = static_cast<uint8_t*>(bits);
        for (int64_t row = 0; row < videoHeight_; ++row) {
          ConvertMovieRow(source, reinterpret_cast<uint32_t*>(target), videoWidth_);
          // The two sides advance by their own pitches, since source padding and texture row
          // length are unrelated. Texels beyond the video's size are not written.
          source += sourcePitch_;
          target += pitch;
        }
        result = S_OK;
      }
      // Reached for a refused pitch too, so a successful texture lock is paired with its unlock.
      texture_->Unlock();
    }
  }
  Unlock();
  return result;
}

void CVideoTextureRenderer::OnReceiveFirstSample(movie::CMediaSample* sample) {
  DoRenderSample(sample);
}

// A 640 by 480 video in a 1024 by 512 texture gives u 0.625 and v 0.9375. On false, both outputs
// are left untouched.
bool CVideoTextureRenderer::GetVideoTexExtent(float* u, float* v) const {
  if (texture_ == nullptr || texture_->slot.width == 0 || texture_->slot.height == 0) return false;
  *u = static_cast<float>(videoWidth_) / static_cast<float>(texture_->slot.width);
  *v = static_cast<float>(videoHeight_) / static_cast<float>(texture_->slot.height);
  return true;
}

#pragma once
// CVideoTextureRenderer: the movie player's video renderer. It accepts
// 24-bit RGB video only and copies every frame into a one-level engine
// texture that the movie window draws as a full-screen quad.
//
// Threads: the player calls the four media operations on its streaming
// thread (holding the base renderer lock); the drawing thread reads the
// texture inside DrawMovie. Both take the renderer's own lock
// (LockMovieRenderer) around every touch of the texture, always after the
// base lock when they take both, never the other way round.

#include <cstdint>

#include "pf/movie.h"

namespace hxgl {
class CDX9Texture;
class CDX9CriticalSection;
}  // namespace hxgl

// The class identifier the renderer is made with.
inline constexpr pf::movie::Guid kVideoTextureRendererClsid = {
    0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

class CVideoTextureRenderer : public pf::movie::CBaseVideoRenderer {
 public:
  // A renderer with one reference on the program heap, its lock made; null
  // when the heap has no room or no lock can be made.
  static CVideoTextureRenderer* Create();

  // S_OK for major type video, subtype RGB24 with a video-info format;
  // E_POINTER for null, E_INVALIDARG for another format block, else E_FAIL.
  pf::HResult CheckMediaType(const pf::movie::MediaType* type) override;
  // Takes the video size and makes the texture: the video size, or the
  // next powers of two (at least 2) on a device limited to them. E_FAIL
  // without a graphics device, for a video of no pixels or when the
  // texture cannot be made.
  pf::HResult SetMediaType(const pf::movie::MediaType* type) override;
  // Copies the frame into the texture. E_POINTER for null, E_UNEXPECTED
  // without a texture, E_FAIL when the sample is shorter than the frame
  // or the texture cannot be locked.
  pf::HResult DoRenderSample(pf::movie::CMediaSample* sample) override;
  // A paused stream's frame is copied the same way, so it shows at once.
  void OnReceiveFirstSample(pf::movie::CMediaSample* sample) override;

  // The renderer's own lock around the texture; E_POINTER without one.
  pf::HResult Lock();
  pf::HResult Unlock();

  // Hold the lock while using the texture.
  hxgl::CDX9Texture* GetTexture() const { return texture_; }
  int64_t GetVideoWidth() const { return videoWidth_; }
  int64_t GetVideoHeight() const { return videoHeight_; }
  int64_t GetSourcePitch() const { return sourcePitch_; }
  // The part of the texture the video covers: right u and bottom v
  // (video size / texture size); false without a texture.
  bool GetVideoTexExtent(float* u, float* v) const;

  // The renderer lives on the program heap; the last Release returns it.
  static void* operator new(size_t bytes) noexcept;
  static void operator delete(void* block);

 private:
  CVideoTextureRenderer() = default;
  ~CVideoTextureRenderer() override;

  hxgl::CDX9Texture* texture_ = nullptr;
  int64_t videoWidth_ = 0;
  int64_t videoHeight_ = 0;
  int64_t sourcePitch_ = 0;
  hxgl::CDX9CriticalSection* lock_ = nullptr;
};

// Enter and leave the renderer's lock; E_POINTER for a null renderer or
// one without a lock.
pf::HResult LockMovieRenderer(CVideoTextureRenderer* renderer);
pf::HResult UnlockMovieRenderer(CVideoTextureRenderer* renderer);

// Bytes of one source row: three per pixel, rounded down to a multiple of
// four after adding three (so the row's padding to four bytes).
inline int64_t MovieSourcePitch(int64_t width) { return (width * 3 + 3) & ~int64_t{3}; }
// The texture side for a video side: the side itself, or with `pow2Only`
// the smallest power of two not below it (at least 2).
uint32_t MovieTextureSide(uint32_t side, bool pow2Only);
// Converts `width` BGR24 pixels into 0xFF000000 | red << 16 | green << 8 |
// blue: four pixels a step, then the rest one by one.
void ConvertMovieRow(const uint8_t* source, uint32_t* target, int64_t width);

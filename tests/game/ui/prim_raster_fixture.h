#pragma once
// PrimRasterTest: a graphics device on the software raster with the 2D
// draw list created, solid textures, and a flush of the list into a fresh
// render target that is read back afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

// The A8R8G8B8 pixels of a render-target surface, row by row, read back
// through a system-memory copy.
inline std::vector<uint32_t> ReadSurfacePixels(hxgl::CDX9GraphicsDevice* device, hxgl::CDX9Surface* surface,
                                               uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels(size_t{width} * height, 0);
  pf::gfx::CDevice9* d3d = device->GetD3DDevice();
  pf::gfx::CSurface9* copy = nullptr;
  EXPECT_EQ(d3d->CreateOffscreenPlainSurface(width, height, pf::gfx::kFmtA8R8G8B8, pf::gfx::kPoolSystemMem, &copy),
            pf::S_OK);
  if (copy == nullptr) return pixels;
  pf::gfx::LockedRect locked;
  EXPECT_EQ(d3d->GetRenderTargetData(surface->d3d, copy), pf::S_OK);
  EXPECT_EQ(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly), pf::S_OK);
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(&pixels[size_t{y} * width], static_cast<const uint8_t*>(locked.bits) + y * locked.pitch, width * 4);
  }
  copy->UnlockRect();
  copy->Release();
  return pixels;
}

struct PrimPixel {
  uint8_t r, g, b, a;
};

class PrimRasterTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(Create2DDrawList());
    white_ = SolidTexture(0xFFFFFFFFu);
    ASSERT_NE(white_, nullptr);
  }
  void TearDown() override {
    DestroyDrawList();
    Set2DNativeCoordinates(false);
    for (hxgl::CDX9Texture* t : textures_) t->Release();
    GfxDeviceTest::TearDown();
  }

  hxgl::CDX9Texture* SolidTexture(uint32_t argb) {
    hxgl::CDX9Texture* t = device_->CreateTexture(4, 4, hxgl::kTexFormatA8R8G8B8);
    if (t == nullptr) return nullptr;
    void* bits = nullptr;
    const int32_t pitch = t->Lock(&bits);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &argb, 4);
    }
    t->Unlock();
    textures_.push_back(t);
    return t;
  }

  CPrimSprt Sprite(float x0, float y0, float x1, float y1, PrimColor colour) const {
    CPrimSprt s;
    s.texture = &white_->slot;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.colour = colour;
    return s;
  }

  // Flushes `layer` into a cleared render target of `width` x `height` and
  // reads it back; returns the number of entries the flush removed. With
  // `stencil` the target has a D24S8 depth-stencil surface of its size.
  int32_t FlushInto(uint32_t width, uint32_t height, int32_t layer = 0, bool stencil = false) {
    hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(width, height, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(target, nullptr);
    if (target == nullptr) return -1;
    hxgl::CDX9Surface* surface = target->LevelSurface(0);
    hxgl::CDX9Surface* depth = stencil ? device_->CreateDepthSurface(width, height, hxgl::kTexFormatD24S8, 0) : nullptr;
    EXPECT_EQ(depth != nullptr, stencil);
    int32_t removed = -1;
    EXPECT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    EXPECT_TRUE(device_->SetRenderTargets(&surface, depth, 1, hxgl::kClearColorTargets | (stencil ? hxgl::kClearStencil : 0),
                                          hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    device_->SetDefaultStates();
    if (beforeFlush_ != nullptr) beforeFlush_(device_);
    removed = Flush2DDrawList(layer);
    if (afterFlush_ != nullptr) afterFlush_(device_);
    device_->PopRenderTargets();
    device_->EndScene();
    width_ = width;
    pixels_ = ReadSurface(surface, width, height);
    if (depth != nullptr) depth->Release();
    target->Release();
    return removed;
  }

  std::vector<uint32_t> ReadSurface(hxgl::CDX9Surface* surface, uint32_t width, uint32_t height) {
    return ReadSurfacePixels(device_, surface, width, height);
  }

  static PrimPixel PixelOf(uint32_t v) {
    return PrimPixel{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                     static_cast<uint8_t>(v >> 24)};
  }

  PrimPixel At(uint32_t x, uint32_t y) const { return PixelOf(pixels_[size_t{y} * width_ + x]); }

  hxgl::CDX9Texture* white_ = nullptr;
  // Run inside the scene of FlushInto, right before and after the flush.
  std::function<void(hxgl::CDX9GraphicsDevice*)> beforeFlush_;
  std::function<void(hxgl::CDX9GraphicsDevice*)> afterFlush_;
  std::vector<hxgl::CDX9Texture*> textures_;
  std::vector<uint32_t> pixels_;
  uint32_t width_ = 0;
};

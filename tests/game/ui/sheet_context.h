#pragma once
// A sprite sheet's texture table for tests: a context of `count` slots,
// the first eight aimed at slots of its own, so a test can tell which
// texture a sheet entry took (or that it took none).

#include <cstdint>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "tests/support/test_allocator.h"

struct SheetContext {
  explicit SheetContext(uint32_t count) : context(hxgl::CDX9TexContext::Create(&allocator, count)) {
    for (uint32_t i = 0; i < count && i < 8; ++i) context->SetSlot(i, &slots[i]);
  }
  ~SheetContext() {
    if (context->DropRef() == 1) context->Destroy();
  }
  SheetContext(const SheetContext&) = delete;
  SheetContext& operator=(const SheetContext&) = delete;

  TestAllocator allocator;
  hxgl::S_DX9_GD_TEX_SLOT slots[8] = {};
  hxgl::CDX9TexContext* context;
};

#pragma once
// The dictionary's picture holder as a finished load leaves it (or as an
// earlier screen may have left it): both textures made from a heap of the
// test's own, the sheets empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

class PictureHolder {
 public:
  PictureHolder() {
    arena_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kArenaBytes));
    EXPECT_TRUE(heap_.InitOver(arena_, kArenaBytes));
    g_heap = &heap_;
    state_->textureHolders.loadTexture = [](int32_t) { return hxgl::CDX9TexContext::Create(g_heap, 1); };
  }
  ~PictureHolder() {
    ReleaseLinkTexSet25875();
    g_heap = nullptr;
    std::free(arena_);
  }
  void Make() {
    ASSERT_TRUE(CreateLinkTexSet25875());
    LoadLinkTexSet25875();
    const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_25875);
    ASSERT_TRUE(set->textureA != nullptr && set->textureB != nullptr);
  }

 private:
  static constexpr uint32_t kArenaBytes = 64 * 1024;
  static inline hxgl::CMemoryAllocator* g_heap = nullptr;
  uint8_t* arena_ = nullptr;
  hxgl::CMemoryAllocator heap_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
};

/*
 * Checks the texture context as a reference-counted table of slot pointers kept in a heap the
 * caller supplies, and the tests made on a container's first bytes. Each context test sets up a
 * small heap, creates contexts in it and ends by expecting a used block count of zero, so whatever
 * was created has to be destroyed first. The container tests use no heap: they hand raw bytes to
 * the header check and to the loader, and make no graphics device beforehand.
 */
#include "engine/gfx/dx9_tex_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/memory/memory_allocator.h"

namespace {

using hxgl::CDX9TexContext;

// A binned heap over a small arena, so leaks and double frees show up in
// the used block count.
struct SmallHeap {
  // std::aligned_alloc wants a size that is a multiple of the alignment; 16 * 1024 is 4 x 4096, so
  // a changed kBytes must stay a multiple of 4096.
  SmallHeap() : arena(static_cast<uint8_t*>(std::aligned_alloc(4096, kBytes))) {
    EXPECT_TRUE(heap.InitOver(arena, kBytes));
  }
  ~SmallHeap() { std::free(arena); }
  // The destructor frees arena, so a copy would free the same memory twice.
  SmallHeap(const SmallHeap&) = delete;
  SmallHeap& operator=(const SmallHeap&) = delete;
  static constexpr uint32_t kBytes = 16 * 1024;
  uint8_t* arena;
  hxgl::CMemoryAllocator heap;
};

TEST(TexContext, StartsWithOneReferenceAndEmptySlots) {
  SmallHeap h;
  CDX9TexContext* context = CDX9TexContext::Create(&h.heap, 5);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetRefCount(), 1);
  EXPECT_EQ(context->GetSlotCount(), 5u);
  EXPECT_FALSE(context->IsSafe());
  // Runs to index 5, one past the five slots, which must answer null like an empty slot.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(context->GetSlot(i), nullptr) << i;
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 1);
  context->Destroy();
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
}

TEST(TexContext, SlotsKeepWhatIsSetAndIgnoreIndicesPastTheCount) {
  SmallHeap h;
  CDX9TexContext* context = CDX9TexContext::Create(&h.heap, 3);
  ASSERT_NE(context, nullptr);
  // The test compares these addresses and never reads a slot through them, so plain aligned bytes
  // are enough.
  alignas(16) uint8_t fakeSlots[3][32];
  for (uint32_t i = 0; i < 3; ++i) {
    context->SetSlot(i, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(fakeSlots[i]));
  }
  context->SetSlot(3, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(fakeSlots[0]));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(context->GetSlot(i), reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(fakeSlots[i]));
  }
  EXPECT_EQ(context->GetSlot(3), nullptr);
  context->Destroy();
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
}

TEST(TexContext, DropRefReportsTheCountItHad) {
  SmallHeap h;
  CDX9TexContext* context = CDX9TexContext::Create(&h.heap, 1);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->AddRef(), 2);
  // DropRef answers the count before the decrement: 2 while 1 remains, then 1 while none remains.
  // It does not give the block back, which is why Destroy still follows.
  EXPECT_EQ(context->DropRef(), 2);
  EXPECT_EQ(context->GetRefCount(), 1);
  EXPECT_EQ(context->DropRef(), 1);
  context->Destroy();
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
}

TEST(TexContext, AHolderAdoptsTheCallersReferenceAndDropsTheOneItHad) {
  SmallHeap h;
  CDX9TexContext* held = nullptr;
  CDX9TexContext* first = CDX9TexContext::Create(&h.heap, 1);
  ASSERT_NE(first, nullptr);
  hxgl::AdoptTexContext(&held, first);
  EXPECT_EQ(held, first);
  EXPECT_EQ(first->GetRefCount(), 1);
  // Adopting the held context again with a reference of the caller's
  // leaves one reference.
  first->AddRef();
  // The count is 2 here; adopting drops the holder's old reference and keeps the caller's, leaving
  // 1.
  hxgl::AdoptTexContext(&held, first);
  EXPECT_EQ(held, first);
  EXPECT_EQ(first->GetRefCount(), 1);
  // A shared context loses the holder's reference only.
  first->AddRef();
  CDX9TexContext* second = CDX9TexContext::Create(&h.heap, 1);
  ASSERT_NE(second, nullptr);
  hxgl::AdoptTexContext(&held, second);
  EXPECT_EQ(held, second);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 1);
  // The holder has moved on to second, so this ends the test's own reference to first.
  first->Destroy();
  // The last reference goes with the context.
  hxgl::AdoptTexContext(&held, nullptr);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
}

TEST(TexContext, CreationFailsCleanly) {
  SmallHeap h;
  EXPECT_EQ(CDX9TexContext::Create(nullptr, 1), nullptr);
  EXPECT_EQ(CDX9TexContext::Create(&h.heap, CDX9TexContext::kMaxSlots + 1), nullptr);
  // More slots than the arena holds.
  EXPECT_EQ(CDX9TexContext::Create(&h.heap, SmallHeap::kBytes), nullptr);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 0);
}

TEST(TexContainerHeader, AcceptsTheSixVersionsWithACompleteHeader) {
  struct Case {
    const char* magicAndVersion;
    uint32_t size;
    bool header;
  };
  const Case cases[] = {
      {"GT1G0200", 20, true},  {"GT1G0300", 20, true},  {"GT1G0400", 20, true},
      {"GT1G0500", 28, true},  {"GT1G0600", 28, true},  {"GT1G1600", 28, true},
      {"GT1G0500", 20, false},  // the long header cut short
      {"GT1G0400", 19, false}, {"GT1G0700", 28, false}, {"GT2G0200", 28, false},
  };
  for (const Case& c : cases) {
    uint8_t bytes[28] = {};
    // Copies the eight characters without the terminator; the rest of the header stays zero, so
    // the result depends on magic, version and size alone.
    std::memcpy(bytes, c.magicAndVersion, 8);
    EXPECT_EQ(hxgl::IsTexContainerHeader(bytes, c.size), c.header) << c.magicAndVersion << " " << c.size;
  }
  EXPECT_FALSE(hxgl::IsTexContainerHeader(nullptr, 28));
}

TEST(TexContainerLoad, FailsWithoutAGraphicsDevice) {
  uint8_t bytes[28] = {};
  std::memcpy(bytes, "GT1G0400", 8);
  EXPECT_EQ(hxgl::LoadTexContextFromMemory(bytes, sizeof bytes), nullptr);
  EXPECT_EQ(hxgl::LoadTexContextFromMemory(nullptr, 0), nullptr);
}

}  // namespace

// The paged vertex buffers of a stage object on the recording device:
// BeginWrite locks only the write page's buffers, EndWrite unlocks them,
// draws that page and moves on (back to page 0 after the last), and a set
// that is disabled, locked, already writing or damaged is refused.

#include "game/stage/stage_dynamic_buffers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_vertex_stream.h"
#include "pf/gfx.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

class StageDynamicBuffersTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr int32_t kEntries = 2;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    for (hxgl::CDX9VertexStream* s : streams_) s->Release();
    GfxDeviceTest::TearDown();
  }

  // `pages` pages of two entries each; entry 1 of page 1 has no buffer.
  void MakeSet(int32_t pages) {
    entries_.assign(static_cast<size_t>(pages) * kEntries, StageDynamicBufferEntry{});
    for (int32_t p = 0; p < pages; ++p) {
      for (int32_t i = 0; i < kEntries; ++i) {
        if (p == 1 && i == 1) continue;
        hxgl::CDX9VertexStream* stream = device_->CreateVertexStream(nullptr, 64, 1);
        ASSERT_NE(stream, nullptr);
        streams_.push_back(stream);
        entries_[static_cast<size_t>(p) * kEntries + i].stream = stream;
      }
    }
    set_.enabled = 1;
    set_.entriesPerPage = kEntries;
    set_.lastPage = pages - 1;
    set_.entries = entries_.data();
  }

  // Whether the entry's buffer is locked now (an unlock of an unlocked
  // buffer fails; a locked one is locked again afterwards).
  static bool Locked(const StageDynamicBufferEntry* e) {
    if (e->stream == nullptr || e->stream->buffer == nullptr) return false;
    if (pf::Failed(e->stream->buffer->Unlock())) return false;
    void* again = nullptr;
    e->stream->buffer->Lock(0, 0, &again, 0);
    return true;
  }

  StageDynamicBuffers set_;
  std::vector<StageDynamicBufferEntry> entries_;
  std::vector<hxgl::CDX9VertexStream*> streams_;
};

TEST_F(StageDynamicBuffersTest, AWriteLocksTheWritePageAndItsEndDrawsItAndMovesOn) {
  MakeSet(3);
  set_.writePage = 1;
  ASSERT_TRUE(set_.BeginWrite());
  EXPECT_EQ(set_.writing, 1);
  const StageDynamicBufferEntry* withBuffer = set_.Entry(1, 0);
  EXPECT_EQ(withBuffer->data, withBuffer->stream->buffer->Data());
  EXPECT_TRUE(Locked(withBuffer));
  EXPECT_EQ(set_.Entry(1, 1)->data, nullptr) << "an entry without a buffer gets no bytes";
  for (int32_t page : {0, 2}) {
    for (int32_t i = 0; i < kEntries; ++i) {
      EXPECT_EQ(set_.Entry(page, i)->data, nullptr) << page;
      EXPECT_FALSE(Locked(set_.Entry(page, i))) << page;
    }
  }

  set_.lockWord = 1;  // the drawing side's word; the end of a write clears it
  ASSERT_TRUE(set_.EndWrite());
  EXPECT_EQ(set_.writing, 0);
  EXPECT_EQ(set_.drawPage, 1);
  EXPECT_EQ(set_.writePage, 2);
  EXPECT_EQ(set_.lockWord, 0);
  EXPECT_EQ(set_.Entry(1, 0)->data, nullptr);
  EXPECT_FALSE(Locked(set_.Entry(1, 0)));
}

TEST_F(StageDynamicBuffersTest, TheWritePageWrapsToZeroAfterTheLastPage) {
  struct Case {
    int32_t pages;
    int32_t writePage;
    int32_t next;
  } const cases[] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 0}, {2, 1, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    for (hxgl::CDX9VertexStream* s : streams_) s->Release();
    streams_.clear();
    set_ = StageDynamicBuffers{};
    MakeSet(c.pages);
    set_.writePage = c.writePage;
    ASSERT_TRUE(set_.BeginWrite()) << c.pages << "/" << c.writePage;
    ASSERT_TRUE(set_.EndWrite());
    EXPECT_EQ(set_.drawPage, c.writePage) << c.pages << "/" << c.writePage;
    EXPECT_EQ(set_.writePage, c.next) << c.pages << "/" << c.writePage;
    for (int32_t p = 0; p < c.pages; ++p) {
      for (int32_t i = 0; i < kEntries; ++i) EXPECT_FALSE(Locked(set_.Entry(p, i))) << "page " << p;
    }
  }
}

TEST_F(StageDynamicBuffersTest, WritesAreRefusedUnlessTheSetCanTakeThem) {
  MakeSet(3);
  set_.enabled = 0;
  EXPECT_FALSE(set_.BeginWrite()) << "disabled";
  EXPECT_FALSE(set_.EndWrite()) << "disabled";
  set_.enabled = 1;
  set_.lockWord = 1;
  EXPECT_FALSE(set_.BeginWrite()) << "locked";
  set_.lockWord = 0;
  EXPECT_FALSE(set_.EndWrite()) << "not writing";
  EXPECT_EQ(set_.drawPage, 0);
  EXPECT_EQ(set_.writePage, 0);

  ASSERT_TRUE(set_.BeginWrite());
  EXPECT_FALSE(set_.BeginWrite()) << "already writing: no second lock";
  ASSERT_TRUE(set_.EndWrite());
  EXPECT_FALSE(Locked(set_.Entry(0, 0))) << "locked once, unlocked once";

  // Page indices the entries do not cover are never followed.
  for (int32_t page : {-1, 3, 1 << 30}) {
    set_.writePage = page;
    EXPECT_FALSE(set_.BeginWrite()) << page;
    EXPECT_EQ(set_.writing, 0) << page;
  }
  // A write page damaged while writing ends the write without reading
  // past the entries; drawing stays where it was.
  set_.writePage = 2;
  ASSERT_TRUE(set_.BeginWrite());
  set_.writePage = 9;
  EXPECT_TRUE(set_.EndWrite());
  EXPECT_EQ(set_.writing, 0);
  EXPECT_EQ(set_.writePage, 0);
  EXPECT_EQ(set_.drawPage, 0);
  EXPECT_EQ(set_.Entry(0, kEntries), nullptr);
  EXPECT_EQ(set_.Entry(0, -1), nullptr);
  StageDynamicBuffers empty;
  empty.enabled = 1;
  EXPECT_FALSE(empty.BeginWrite()) << "no entries";
}

}  // namespace

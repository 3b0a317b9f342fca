// The render queue: the block indices, the arenas, the draw items, the
// captured overlay, the viewport and mode records; and the hand-over
// between two real threads.

#include "game/render/frame/render_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/model_frame_blocks.h"
#include "game/render/frame/render_frame_services.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/scoped_services.h"

namespace render_frame_test {
namespace {

// ------------------------------------------------------------ the indices

enum Op { kBegin, kEnd, kTry, kAcquire, kRelease, kResync, kRewind, kPeek };

struct Step {
  Op op;
  int result;  // -1: the call answers nothing
  uint32_t w, r, p;
  int32_t d;
  const char* busy;
  const char* note;
};

int Run(RenderQueue& q, Op op) {
  switch (op) {
    case kBegin: return q.BeginFrameBuffer() ? 1 : 0;
    case kEnd: q.EndFrameBuffer(); return -1;
    case kTry: return q.TryAcquirePicture() ? 1 : 0;
    case kAcquire: return q.AcquirePicture() ? 1 : 0;
    case kRelease: q.ReleasePicture(); return -1;
    case kResync: q.ResyncForWorker(); return -1;
    case kRewind: q.RewindWriter(); return -1;
    case kPeek: {
      uint32_t block = 0;
      return q.PeekNextFrameBuffer(&block) ? static_cast<int>(block) : -2;
    }
  }
  return -1;
}

void RunScript(RenderQueue& q, const std::vector<Step>& script) {
  for (size_t i = 0; i < script.size(); ++i) {
    const Step& s = script[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + s.note);
    EXPECT_EQ(Run(q, s.op), s.result);
    const RenderQueueIndices x = q.GetIndices();
    const std::string busy = {char('0' + x.busy[0]), char('0' + x.busy[1]), char('0' + x.busy[2])};
    EXPECT_EQ(x.write, s.w);
    EXPECT_EQ(x.read, s.r);
    EXPECT_EQ(x.latest, s.p);
    EXPECT_EQ(x.shown, s.d);
    EXPECT_EQ(busy, s.busy);
  }
}

class RenderQueueIndexTest : public ::testing::Test {
 protected:
  SystemArena system_;
  RenderQueue queue_;
};

TEST_F(RenderQueueIndexTest, ScriptedHandOverMovesTheIndicesAsTabled) {
  RunScript(queue_, {
      {kTry, 0, 2, 2, 2, -1, "000", "no picture before a frame"},
      {kBegin, 1, 0, 2, 2, -1, "100", "the first frame opens block 0"},
      {kTry, 0, 0, 2, 2, -1, "100", "P is still the empty block 2 = R"},
      {kEnd, -1, 0, 2, 0, -1, "000", "block 0 published"},
      {kTry, 1, 0, 0, 0, -1, "100", "the drawer takes block 0"},
      {kRelease, -1, 0, 0, 0, 0, "000", "shown"},
      {kBegin, 1, 1, 0, 0, 0, "010", ""},
      {kEnd, -1, 1, 0, 1, 0, "000", ""},
      {kBegin, 1, 2, 0, 1, 0, "001", ""},
      {kEnd, -1, 2, 0, 1, 0, "000", "block 0 is held: block 2 stays unpublished"},
      {kBegin, 1, 2, 0, 1, 0, "001", "next held: P = 1 and block 2 is rewritten"},
      {kBegin, 1, 2, 0, 1, 0, "001", "a second begin without an end keeps its block"},
      {kTry, 1, 2, 1, 1, 0, "011", "the drawer takes block 1"},
      {kTry, 1, 2, 1, 1, 0, "011", "polling again while holding"},
      {kEnd, -1, 2, 1, 1, 0, "010", "next (0) was shown last: not published"},
      {kRelease, -1, 2, 1, 1, 1, "000", ""},
      {kBegin, 1, 0, 1, 2, 1, "100", "block 0 free again: block 2 becomes P"},
      {kEnd, -1, 0, 1, 2, 1, "000", ""},
      {kTry, 1, 0, 2, 2, 1, "001", "the newest block, 2"},
      {kRelease, -1, 0, 2, 2, 2, "000", ""},
  });
}

// Taking the newer block on a second poll would leave the held one busy
// for good, and the writer would in time be refused for ever.
TEST_F(RenderQueueIndexTest, APollWhileHoldingAPictureKeepsIt) {
  RunScript(queue_, {
      {kBegin, 1, 0, 2, 2, -1, "100", ""},
      {kEnd, -1, 0, 2, 0, -1, "000", ""},
      {kTry, 1, 0, 0, 0, -1, "100", "block 0 held"},
      {kBegin, 1, 1, 0, 0, -1, "110", ""},
      {kEnd, -1, 1, 0, 1, -1, "100", "block 1 published while 0 is held"},
      {kTry, 1, 1, 0, 1, -1, "100", "still block 0"},
      {kRelease, -1, 1, 0, 1, 0, "000", ""},
      {kTry, 1, 1, 1, 1, 0, "010", "now block 1"},
  });
}

// A release while a frame is open and a picture held frees every block:
// the next begin opens block 0 as a new queue's first does, instead of
// answering true for a block it never opened.
TEST_F(RenderQueueIndexTest, AReleaseEndsTheOpenFrameAndTheHeldPicture) {
  ASSERT_TRUE(queue_.BeginFrameBuffer());
  queue_.EndFrameBuffer();
  ASSERT_TRUE(queue_.TryAcquirePicture());
  ASSERT_TRUE(queue_.BeginFrameBuffer());
  queue_.ReleaseAll();
  RenderQueueIndices x = queue_.GetIndices();
  EXPECT_EQ(x.frameOpen, 0);
  EXPECT_EQ(x.pictureReady, 0);
  EXPECT_EQ(x.write, 2u);
  EXPECT_EQ(x.read, 2u);
  EXPECT_EQ(x.latest, 2u);
  EXPECT_FALSE(queue_.TryAcquirePicture()) << "nothing published since";
  ASSERT_TRUE(queue_.BeginFrameBuffer());
  x = queue_.GetIndices();
  EXPECT_EQ(x.write, 0u);
  EXPECT_EQ(x.busy[0], 1);
  EXPECT_EQ(x.frameOpen, 1);
}

TEST_F(RenderQueueIndexTest, ResyncThenBeginAlwaysOpensTheNextBlock) {
  for (uint32_t frames = 0; frames < 6; ++frames) {
    RenderQueue q;
    for (uint32_t i = 0; i < frames; ++i) {
      ASSERT_TRUE(q.BeginFrameBuffer());
      q.EndFrameBuffer();
      if (q.TryAcquirePicture()) q.ReleasePicture();
    }
    const uint32_t w = q.GetIndices().write;
    q.ResyncForWorker();
    RenderQueueIndices x = q.GetIndices();
    EXPECT_EQ(x.latest, w);
    EXPECT_EQ(x.read, (w + 2) % 3);
    EXPECT_EQ(x.shown, static_cast<int32_t>((w + 2) % 3));
    ASSERT_TRUE(q.BeginFrameBuffer());
    EXPECT_EQ(q.GetIndices().write, (w + 1) % 3) << frames;
  }
}

// Taking the newest picture while holding another gives the held one back:
// kept, its block stayed busy for good and in time the writer was refused
// every block.
TEST_F(RenderQueueIndexTest, AcquiringOverAHeldPictureGivesTheHeldOneBack) {
  RunScript(queue_, {
      {kResync, -1, 2, 1, 2, 1, "000", ""},
      {kRewind, -1, 1, 1, 2, 1, "000", "W = R"},
      {kTry, 1, 1, 2, 2, 1, "001", ""},
      {kBegin, 1, 1, 2, 0, 1, "011", "rewrite of block 1"},
      {kEnd, -1, 1, 2, 0, 1, "001", ""},
      {kAcquire, 1, 1, 0, 0, 2, "100", "block 2 given back and shown, block 0 taken"},
      {kAcquire, 1, 1, 0, 0, 2, "100", "the newest is held already"},
      {kRewind, -1, 0, 0, 0, 2, "100", "R = W = 0"},
      {kBegin, 1, 1, 0, 0, 2, "110", "the writer still finds a block"},
      {kRelease, -1, 1, 0, 0, 0, "010", ""},
      {kRelease, -1, 1, 0, 0, 0, "010", "nothing held: the writer's block stays busy"},
      {kAcquire, 1, 1, 0, 0, 0, "110", "P = R: taken again"},
  });
}

// The block named in advance is the one the begin opens, and the drawer
// takes no picture from it meanwhile, even when it is the newest.
TEST_F(RenderQueueIndexTest, APeekedBlockIsKeptForTheNextBegin) {
  RunScript(queue_, {
      {kPeek, 0, 2, 2, 2, -1, "000", "the first begin opens block 0"},
      {kPeek, 0, 2, 2, 2, -1, "000", "asked again: the same"},
      {kBegin, 1, 0, 2, 2, -1, "100", ""},
      {kPeek, 0, 0, 2, 2, -1, "100", "while open: the open block"},
      {kBegin, 1, 0, 2, 2, -1, "100", "a second begin moves nothing"},
      {kEnd, -1, 0, 2, 0, -1, "000", ""},
      {kTry, 1, 0, 0, 0, -1, "100", ""},
      {kPeek, 1, 0, 0, 0, -1, "100", ""},
      {kRelease, -1, 0, 0, 0, 0, "000", ""},
      {kBegin, 1, 1, 0, 0, 0, "010", "the block peeked"},
      {kEnd, -1, 1, 0, 1, 0, "000", ""},
      {kPeek, 2, 1, 0, 1, 0, "000", ""},
      {kTry, 1, 1, 1, 1, 0, "010", "the drawer takes the newest, not the kept one"},
      {kBegin, 1, 2, 1, 1, 0, "011", ""},
      {kEnd, -1, 2, 1, 1, 0, "010", "block 0 was shown last: not published"},
      {kPeek, 2, 2, 1, 1, 0, "010", "next (0) shown last: block 2 is rewritten"},
      {kRelease, -1, 2, 1, 1, 1, "000", "block 0 free again"},
      {kBegin, 1, 2, 1, 1, 1, "001", "still the kept block 2, not 0"},
      {kEnd, -1, 2, 1, 2, 1, "000", ""},
      {kTry, 1, 2, 2, 2, 1, "001", ""},
      {kRelease, -1, 2, 2, 2, 2, "000", ""},
      {kResync, -1, 2, 1, 2, 1, "000", ""},
      {kPeek, 0, 2, 1, 2, 1, "000", ""},
      {kBegin, 1, 0, 1, 2, 1, "100", ""},
  });
}

// ------------------------------------------------------------- the arenas

TEST(FrameArenaTest, AlignsTheFillFirstAndKeepsItOnFailure) {
  alignas(16) static uint8_t memory[64];
  const struct {
    uint32_t capacity, used, size;
    int32_t offset;  // -1: null
    uint32_t usedAfter;
  } cases[] = {
      {64, 0, 16, 0, 16},    {64, 1, 16, 16, 32},  {64, 40, 16, 48, 64},
      {64, 40, 17, -1, 48},  // fails after the alignment: the aligned fill stays
      {64, 60, 1, -1, 64},   {64, 49, 0, 64, 64},
      {56, 50, 1, -1, 50},   // the aligned fill itself does not fit
      {0, 0, 1, -1, 0},      // an arena that could not be had
  };
  for (const auto& c : cases) {
    FrameArena arena{memory, c.used, c.capacity};
    void* p = arena.Alloc(c.size);
    if (c.offset < 0) {
      EXPECT_EQ(p, nullptr) << c.capacity << " " << c.used << " " << c.size;
    } else {
      EXPECT_EQ(p, memory + c.offset) << c.capacity << " " << c.used << " " << c.size;
    }
    EXPECT_EQ(arena.used, c.usedAfter) << c.capacity << " " << c.used << " " << c.size;
  }
}

// The engine reserves a model object's frame blocks from this arena; a
// block that does not fit must leave even the alignment step undone.
TEST(FrameArenaTest, ModelFrameBlocksComeFromItAlignedOrLeaveItAsItWas) {
  static_assert(hxgl::FrameArenaLike<FrameArena>);
  alignas(16) static uint8_t memory[256];
  const struct {
    uint32_t capacity, used;
    bool placed;
    uint32_t usedAfter;
    int32_t extraOffset;  // -1: none
  } cases[] = {
      {256, 0, true, 112, 64},   // root slot 64, then the 48-byte extra buffer
      {256, 8, true, 128, 80},   // both start on 16-byte boundaries
      {96, 8, true, 80, -1},     // the extra buffer does not fit
      {72, 8, false, 8, -1},     // the matrices do not fit: the fill stays unaligned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " " << c.used);
    FrameArena arena{memory, c.used, c.capacity};
    hxgl::CModelObject object;  // no model data: the root slot only
    EXPECT_EQ(hxgl::ArenaAllocInstanceBuffers(0, &arena, &object, true, true), c.placed);
    EXPECT_EQ(arena.used, c.usedAfter);
    if (c.placed) {
      EXPECT_EQ(reinterpret_cast<uint8_t*>(object.GetRootMatrix()), memory + ((c.used + 15) & ~15u));
    }
    if (c.extraOffset < 0) {
      EXPECT_EQ(object.stretchWeights, nullptr);
    } else {
      EXPECT_EQ(reinterpret_cast<uint8_t*>(object.stretchWeights), memory + c.extraOffset);
    }
  }
}

class RenderQueueHeapTest : public ::testing::Test {
 protected:
  ProgramHeapWorld world_;
};

TEST_F(RenderQueueHeapTest, InitAndAllocBuffersTakeTheArenasAndReleaseReturnsThem) {
  const uint32_t heapFree = ProgramHeapWorld::Heap().GetFreeBytes();
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(GetRenderQueue(), q);
  // Other threads reach it once published: it is set up by then.
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(q->GetScratchLarge(b).capacity, kScratchLargeBytes);
  EXPECT_TRUE(q->GetFrameAllocator()->IsSetUp());
  EXPECT_EQ(CreateRenderQueue(), q);
  q->Init();
  q->AllocBuffers();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    EXPECT_EQ(q->GetScratchLarge(b).capacity, kScratchLargeBytes);
    EXPECT_EQ(q->GetScratchSmall(b).capacity, kScratchSmallBytes);
    EXPECT_EQ(q->GetFrameMemory(b).capacity, kFrameMemoryBytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q->GetScratchLarge(b).base) % 16, 0u);
  }
  EXPECT_TRUE(q->GetFrameAllocator()->IsSetUp());
  void* block = q->GetFrameAllocator()->Alloc(88, kGameWorkTag);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(ProgramHeapWorld::Work()->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK) >=
                kRenderArenaBytes + 3 * kFrameMemoryBytes,
            true);

  q->FreeBuffers();
  q->ReleaseAll();
  EXPECT_FALSE(q->GetFrameAllocator()->IsSetUp());
  EXPECT_EQ(ProgramHeapWorld::Work()->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), 0u);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    EXPECT_EQ(q->GetScratchLarge(b).capacity, 0u);
    EXPECT_EQ(q->GetFrameMemory(b).capacity, 0u);
  }
  const RenderQueueIndices x = q->GetIndices();
  EXPECT_EQ(x.write + x.read + x.latest, 6u);
  DestroyRenderQueue();
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(ProgramHeapWorld::Heap().GetFreeBytes(), heapFree);
}

TEST_F(RenderQueueHeapTest, ArenasThatCannotBeHadHaveNoCapacity) {
  // Leave room for the queue and little more than one large scratch
  // arena, and none in the work allocator for frame memory. The queue is
  // set up as it is made, and again on its Init.
  void* hog = ProgramHeapWorld::Heap().AllocAligned(
      ProgramHeapWorld::Heap().GetFreeBytes() - 0x400000 - static_cast<uint32_t>(sizeof(RenderQueue)), 16);
  ASSERT_NE(hog, nullptr);
  void* workHog = ProgramHeapWorld::Work()->Alloc(ProgramHeapWorld::Work()->GetMaxFreeBlockSize() - 0x1000,
                                                  kGameWorkTag);
  ASSERT_NE(workHog, nullptr);
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  q->AllocBuffers();
  EXPECT_EQ(q->GetScratchLarge(0).capacity, kScratchLargeBytes);
  EXPECT_EQ(q->GetScratchLarge(1).capacity, 0u);
  EXPECT_EQ(q->GetScratchLarge(2).capacity, 0u);
  EXPECT_FALSE(q->GetFrameAllocator()->IsSetUp());
  ASSERT_TRUE(q->BeginFrameBuffer());
  EXPECT_EQ(q->GetWriteFrameMemory()->capacity, 0u);
  EXPECT_EQ(q->GetWriteFrameMemory()->Alloc(16), nullptr);
  q->EndFrameBuffer();
  DestroyRenderQueue();
  ProgramHeapWorld::Work()->Free(workHog);
  ProgramHeapWorld::Heap().Free(hog);
}

// Each opened frame stamps its frame memory anew, also when the writer
// rewrites its own block after dropping a frame, and the block knows its
// own memory: what model palettes need to tell last frame's from older.
static_assert(hxgl::StampedFrameArenaLike<FrameArena>, "model palettes keep history over the queue's memory");

TEST_F(RenderQueueHeapTest, EachOpenedFrameStampsItsFrameMemoryAnew) {
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  q->AllocBuffers();
  std::vector<uint32_t> stamps;
  for (int frame = 0; frame < 5; ++frame) {  // no drawer: blocks get rewritten
    ASSERT_TRUE(q->BeginFrameBuffer());
    FrameArena* memory = q->GetWriteFrameMemory();
    for (uint32_t seen : stamps) EXPECT_NE(memory->FrameStamp(), seen);
    stamps.push_back(memory->FrameStamp());
    void* p = memory->Alloc(64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(memory->Contains(p));
    EXPECT_TRUE(memory->Contains(memory->base + memory->capacity - 1));
    EXPECT_FALSE(memory->Contains(memory->base + memory->capacity));
    // What the palette history reads from the arena.
    const hxgl::S_FRAME_STAMP now = hxgl::FrameStampOf(memory, p);
    EXPECT_TRUE(now.counted);
    EXPECT_EQ(now.frame, memory->FrameStamp());
    EXPECT_TRUE(now.lastPaletteHere);
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      if (&q->GetFrameMemory(b) != memory) {
        EXPECT_FALSE(q->GetFrameMemory(b).Contains(p));
      }
    }
    q->EndFrameBuffer();
  }
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], stamps[i - 1] + 1);
  EXPECT_FALSE(FrameArena{}.Contains(stamps.data()));
  DestroyRenderQueue();
}

// ---------------------------------------------------------- the draw items

TEST_F(RenderQueueHeapTest, DrawItemsComeFromTheStagesKindAndStopAt1024) {
  FakeDrawItem::Tally() = {};
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  EXPECT_EQ(q->TakeDrawItem(), nullptr) << "no kind handed over yet";
  ASSERT_TRUE(q->SetDrawItemKind(FakeDrawItem::Kind()));
  EXPECT_EQ(FakeDrawItem::Tally().constructed, 3 * 1024);

  ASSERT_TRUE(q->BeginFrameBuffer());
  std::vector<FakeDrawItem*> items;
  for (int i = 0; i < 1024; ++i) {
    auto* item = static_cast<FakeDrawItem*>(q->TakeDrawItem());
    ASSERT_NE(item, nullptr) << i;
    ASSERT_EQ(item->magic, FakeDrawItem::kMagic);
    if (!items.empty()) {
      EXPECT_EQ(reinterpret_cast<uint8_t*>(item) - reinterpret_cast<uint8_t*>(items.back()),
                static_cast<ptrdiff_t>(sizeof(FakeDrawItem)));
    }
    items.push_back(item);
  }
  EXPECT_EQ(q->TakeDrawItem(), nullptr) << "the 1,025th item";
  EXPECT_EQ(q->GetDrawItemCount(q->GetWriteIndex()), 1024u);
  q->EndFrameBuffer();
  ASSERT_TRUE(q->BeginFrameBuffer());
  EXPECT_EQ(q->GetDrawItemCount(q->GetWriteIndex()), 0u);
  EXPECT_NE(q->TakeDrawItem(), items.front()) << "another block's items";
  q->EndFrameBuffer();

  q->ResetDrawItems();
  EXPECT_EQ(FakeDrawItem::Tally().reset, 3 * 1024);
  EXPECT_EQ(items.front()->resets, 1u);
  EXPECT_EQ(FakeDrawItem::Tally().destroyed, 0);
  DestroyRenderQueue();
  EXPECT_EQ(FakeDrawItem::Tally().destroyed, 3 * 1024);
}

TEST_F(RenderQueueHeapTest, UnusableDrawItemKindsAreRefused) {
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  DrawItemKind noSize = FakeDrawItem::Kind();
  noSize.size = 0;
  DrawItemKind oddAlignment = FakeDrawItem::Kind();
  oddAlignment.alignment = 12;
  DrawItemKind noReset = FakeDrawItem::Kind();
  noReset.reset = nullptr;
  DrawItemKind tooLarge = FakeDrawItem::Kind();
  tooLarge.size = 0x100000;  // 3 GiB of slots
  for (const DrawItemKind& kind : {noSize, oddAlignment, noReset, tooLarge}) {
    EXPECT_FALSE(q->SetDrawItemKind(kind));
    ASSERT_TRUE(q->BeginFrameBuffer());
    EXPECT_EQ(q->TakeDrawItem(), nullptr);
    q->EndFrameBuffer();
  }
}

// -------------------------------------------------------------- the overlay

class RenderQueueOverlayTest : public RenderQueueHeapTest {
 protected:
  void SetUp() override {
    services_->overlay = &source_;
    FakePrim::LiveClones() = 0;
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    queue_->AllocBuffers();
  }

  // Begins a frame, captures and publishes it, and takes it for drawing.
  void CaptureAndTake() {
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    queue_->CaptureOverlay();
    queue_->EndFrameBuffer();
    ASSERT_TRUE(queue_->TryAcquirePicture());
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  FakeOverlaySource source_;
  std::vector<std::string> log_;
  RenderQueue* queue_ = nullptr;
};

TEST_F(RenderQueueOverlayTest, CapturedPrimitivesAreClonesDrawnByLayerInOrder) {
  FakePrim first[2] = {FakePrim(1, &log_), FakePrim(2, &log_)};
  FakePrim second[1] = {FakePrim(3, &log_)};
  source_.Add(first, 2, 5);
  source_.Add(second, 1, 7);
  CaptureAndTake();
  EXPECT_EQ(log_, (std::vector<std::string>{"reset 1", "reset 2", "reset 3"}));
  EXPECT_EQ(source_.empties, 1);
  EXPECT_EQ(FakePrim::LiveClones(), 3);
  const uint32_t r = queue_->GetReadIndex();
  ASSERT_EQ(queue_->GetOverlayEntryCount(r), 2u);
  const FrameArena& memory = queue_->GetFrameMemory(r);
  const auto* copied = reinterpret_cast<const uint8_t*>(queue_->GetOverlayEntries(r)[0].first);
  EXPECT_TRUE(copied >= memory.base && copied < memory.base + memory.used) << "in frame memory";

  log_.clear();
  queue_->DrawOverlay(7, nullptr);
  queue_->DrawOverlay(5, nullptr);
  queue_->DrawOverlay(6, nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"draw clone 3", "draw clone 1", "draw clone 2"}));
  queue_->ReleasePicture();

  // The clones end when their block is written again, or freed.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FakePrim::LiveClones(), 3) << i;
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    queue_->EndFrameBuffer();
    ASSERT_TRUE(queue_->TryAcquirePicture());
    queue_->ReleasePicture();
  }
  EXPECT_EQ(FakePrim::LiveClones(), 0);
}

// What a retired texture waits for: every block holding copies taken
// before the mark emptied, or its copies dropped.
TEST_F(RenderQueueOverlayTest, CopiesTakenBeforeAMarkAreHeldUntilTheirBlockIsEmptied) {
  EXPECT_FALSE(queue_->HoldsOverlayCopiesFrom(queue_->MarkOverlayCopies())) << "no copies yet";
  FakePrim prims[1] = {FakePrim(1, &log_)};
  source_.Add(prims, 1, 0);
  CaptureAndTake();
  const uint32_t held = queue_->GetReadIndex();
  const uint32_t mark = queue_->MarkOverlayCopies();
  EXPECT_TRUE(queue_->HoldsOverlayCopiesFrom(mark));
  queue_->ReleasePicture();
  // Two more blocks, written without copies; the first block's copies stay
  // until it is written again.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    EXPECT_NE(queue_->GetWriteIndex(), held);
    EXPECT_TRUE(queue_->HoldsOverlayCopiesFrom(mark)) << i;
    queue_->EndFrameBuffer();
    if (queue_->TryAcquirePicture()) queue_->ReleasePicture();
  }
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  EXPECT_EQ(queue_->GetWriteIndex(), held);
  EXPECT_FALSE(queue_->HoldsOverlayCopiesFrom(mark));
  // Copies taken after the mark do not count.
  source_.Add(prims, 1, 0);
  queue_->CaptureOverlay();
  queue_->EndFrameBuffer();
  EXPECT_FALSE(queue_->HoldsOverlayCopiesFrom(mark));
  EXPECT_TRUE(queue_->HoldsOverlayCopiesFrom(queue_->MarkOverlayCopies()));
}

// A mark taken while no block is open: the next block opened may capture
// what the live list queued before it, so that block counts as holding.
TEST_F(RenderQueueOverlayTest, ABlockOpenedAfterAMarkCapturesWhatWasQueuedBeforeIt) {
  FakePrim prims[1] = {FakePrim(1, &log_)};
  source_.Add(prims, 1, 0);
  ASSERT_EQ(queue_->GetIndices().frameOpen, 0);
  const uint32_t mark = queue_->MarkOverlayCopies();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->CaptureOverlay();
  queue_->EndFrameBuffer();
  EXPECT_TRUE(queue_->HoldsOverlayCopiesFrom(mark)) << "the copy of the sprite queued before the mark";
}

TEST_F(RenderQueueOverlayTest, DroppingIdleCopiesKeepsThoseOfTheHeldPicture) {
  FakePrim prims[1] = {FakePrim(1, &log_)};
  source_.Add(prims, 1, 0);
  CaptureAndTake();
  const uint32_t held = queue_->GetReadIndex();
  queue_->ReleasePicture();
  source_.Add(prims, 1, 0);
  CaptureAndTake();
  EXPECT_EQ(FakePrim::LiveClones(), 2);
  queue_->DropIdleOverlayCopies();
  EXPECT_EQ(FakePrim::LiveClones(), 1);
  EXPECT_EQ(queue_->GetOverlayEntryCount(held), 0u);
  EXPECT_EQ(queue_->GetOverlayEntryCount(queue_->GetReadIndex()), 1u) << "the drawer's picture keeps its copies";
  const uint32_t mark = queue_->MarkOverlayCopies();
  EXPECT_TRUE(queue_->HoldsOverlayCopiesFrom(mark));
  queue_->ReleasePicture();
  queue_->DropIdleOverlayCopies();
  EXPECT_FALSE(queue_->HoldsOverlayCopiesFrom(mark));
  EXPECT_EQ(FakePrim::LiveClones(), 0);
}

TEST_F(RenderQueueOverlayTest, AnEndInsideAPrimitiveStopsEveryWalkAtThatPrimitive) {
  FakePrim prims[3] = {FakePrim(1, &log_), FakePrim(2, &log_), FakePrim(3, &log_)};
  // Ends four bytes into the second primitive: the walks take the first two
  // and never step past the array.
  source_.AddRange(&prims[0], reinterpret_cast<const uint8_t*>(&prims[1]) + 4, 2);
  CaptureAndTake();
  EXPECT_EQ(log_, (std::vector<std::string>{"reset 1", "reset 2"}));
  EXPECT_EQ(FakePrim::LiveClones(), 2);
  log_.clear();
  queue_->DrawOverlay(2, nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"draw clone 1", "draw clone 2"}));
  queue_->ReleasePicture();
  DestroyRenderQueue();
  queue_ = nullptr;
  EXPECT_EQ(FakePrim::LiveClones(), 0);
}

TEST_F(RenderQueueOverlayTest, AnOverlayLargerThanTheFrameMemoryIsSkippedAndTheListStillReset) {
  FakePrim prims[2] = {FakePrim(1, &log_), FakePrim(2, &log_)};
  source_.Add(prims, 2, 0);
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  FrameArena* memory = queue_->GetWriteFrameMemory();
  ASSERT_NE(memory->Alloc(memory->capacity - 2 * sizeof(FakePrim)), nullptr);
  queue_->CaptureOverlay();
  EXPECT_EQ(queue_->GetOverlayEntryCount(queue_->GetWriteIndex()), 0u);
  EXPECT_EQ(queue_->GetOverlayEntries(queue_->GetWriteIndex()), nullptr);
  EXPECT_EQ(FakePrim::LiveClones(), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"reset 1", "reset 2"}));
  EXPECT_EQ(source_.empties, 1);
  queue_->EndFrameBuffer();
}

TEST_F(RenderQueueOverlayTest, AnEmptyListGivesNoCopiesAndIsStillEmptied) {
  CaptureAndTake();
  EXPECT_EQ(queue_->GetOverlayEntryCount(queue_->GetReadIndex()), 0u);
  EXPECT_EQ(queue_->GetOverlayEntries(queue_->GetReadIndex()), nullptr);
  EXPECT_EQ(queue_->GetFrameMemory(queue_->GetReadIndex()).used, 0u);
  EXPECT_EQ(source_.empties, 1);
  queue_->DrawOverlay(0, nullptr);
  queue_->ReleasePicture();
}

// ------------------------------------------------ viewport and mode records

TEST_F(RenderQueueIndexTest, ViewportAndModeRecordsTravelWithTheirBlock) {
  ASSERT_TRUE(queue_.BeginFrameBuffer());
  queue_.AppendViewport(0, 10.9f, -3.7f, 640.5f, 480.99f, 0.0f, 1.0f);
  queue_.AppendViewport(5, 1, 1, 1, 1, 0, 1);  // no such view
  const ModeSnapshot snapshot{0x1000, 0x2, 1, 77};
  queue_.EndFrameBuffer(&snapshot);
  ASSERT_TRUE(queue_.BeginFrameBuffer());  // a newer block, nothing in it
  EXPECT_FALSE(queue_.TryAcquirePicture() && queue_.GetReadViewports().count == 0);
  const ViewportRequest& request = queue_.GetReadViewports();
  EXPECT_EQ(request.count, 1u);
  EXPECT_EQ(request.views[0].x, 10);
  EXPECT_EQ(request.views[0].y, -3);  // toward zero
  EXPECT_EQ(request.views[0].width, 640);
  EXPECT_EQ(request.views[0].height, 480);
  EXPECT_EQ(request.views[0].maxDepth, 1.0f);
  EXPECT_EQ(queue_.GetReadOneShot(), 1);
  EXPECT_EQ(queue_.GetReadModeSnapshot().flagsA, 0x1000u);
  EXPECT_EQ(queue_.GetReadModeSnapshot().sceneWord, 77u);
  EXPECT_FALSE(queue_.ApplyReadViewport(0, nullptr));
  queue_.ReleasePicture();
  queue_.EndFrameBuffer();
  ASSERT_TRUE(queue_.TryAcquirePicture());
  EXPECT_EQ(queue_.GetReadViewports().count, 0u) << "emptied when the block was begun";
  EXPECT_EQ(queue_.GetReadOneShot(), 0);
  queue_.ReleasePicture();
}

// ------------------------------------------------- the hand-over, threaded

// The stepping and drawing sides on two real threads for thousands of
// frames. Each frame writes its number into its block without the lock;
// the drawer checks that it never reads a block open for writing, never
// the same frame twice or an older one, and never one older than the
// newest published before it asked. No timing is involved: both sides
// yield between tries.
TEST(RenderQueueThreadsTest, DrawerTakesOnlyTheNewestPublishedBlockOnce) {
  constexpr uint32_t kFrames = 20000;
  SystemArena system;
  RenderQueue queue;
  queue.Init();
  uint32_t blockFrame[kRenderQueueBlocks] = {};  // written unlocked, as block data is
  std::atomic<uint8_t> writing[kRenderQueueBlocks] = {};
  std::atomic<uint32_t> published{0};
  std::atomic<bool> done{false};
  std::thread::id stepperId, drawerId;
  uint32_t refusals = 0;

  std::thread stepper([&] {
    stepperId = std::this_thread::get_id();
    // The stepper's own record of which frame each block holds; a frame is
    // published by its end or by the next begin.
    uint32_t frameIn[kRenderQueueBlocks] = {};
    auto notePublished = [&] {
      const uint32_t frame = frameIn[queue.GetIndices().latest];
      if (frame > published.load()) published.store(frame);
    };
    for (uint32_t frame = 1; frame <= kFrames; ++frame) {
      while (!queue.BeginFrameBuffer()) {
        ++refusals;
        std::this_thread::yield();
      }
      notePublished();
      const uint32_t w = queue.GetWriteIndex();
      writing[w].store(1);
      blockFrame[w] = frame;
      frameIn[w] = frame;
      writing[w].store(0);
      queue.EndFrameBuffer();
      notePublished();
    }
    done.store(true);
  });

  uint32_t drawn = 0;
  uint32_t lastFrame = 0;
  std::thread drawer([&] {
    drawerId = std::this_thread::get_id();
    for (;;) {
      const bool finished = done.load();
      const uint32_t newest = published.load();
      if (queue.TryAcquirePicture()) {
        const uint32_t r = queue.GetReadIndex();
        EXPECT_EQ(writing[r].load(), 0) << "block open for writing";
        const uint32_t frame = blockFrame[r];
        EXPECT_GT(frame, lastFrame) << "a frame drawn twice, or an older one";
        EXPECT_GE(frame, newest) << "not the newest published frame";
        lastFrame = frame;
        ++drawn;
        queue.ReleasePicture();
      } else if (finished) {
        break;
      } else {
        std::this_thread::yield();
      }
    }
  });
  stepper.join();
  drawer.join();
  EXPECT_NE(stepperId, drawerId);
  EXPECT_EQ(refusals, 0u) << "the writer is refused only when the drawer breaks turn";
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(lastFrame, published.load()) << "the last published frame is drawn";
}

}  // namespace
}  // namespace render_frame_test

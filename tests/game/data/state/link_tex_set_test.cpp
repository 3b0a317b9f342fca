/*
 * Tests the fixed table of texture holders, each with two pairs of a texture and a data area,
 * through creation, loading, partial release and full release. The fixture installs two fake file
 * functions as the sources, so the code under test calls back into an archive that counts its
 * calls and can refuse chosen file ids. Holders come from the singleton heap while textures come
 * from the archive's own heap, which lets tests check the two for leaks separately. The global
 * archive pointer must be set before a holder loads anything and stay valid until the holders are
 * released.
 */
#include "game/data/state/link_tex_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using hxgl::CDX9TexContext;

// A pretend archive: every file exists unless listed as missing; texture
// files become one-slot contexts on a binned heap whose block count shows
// leaks; data files are 100 bytes of the file id's low byte.
struct FakeArchive {
  // File ids in this set fail in both fakes: the texture loader returns null, and the reader
  // returns -1 without touching the destination.
  std::set<int32_t> missing;
  std::set<int32_t> oversized;
  // Both counters count attempts, not successes, because the fakes increment them before looking
  // at the missing list. An unchanged total therefore proves that the sources were not even
  // called.
  int32_t textureLoads = 0;
  int32_t dataReads = 0;
  uint8_t* arena = nullptr;
  hxgl::CMemoryAllocator heap;
};
// The sources are plain function pointers and cannot carry the fixture with them, so the fakes
// reach its archive through this pointer.
FakeArchive* g_archive = nullptr;

CDX9TexContext* FakeLoadTexture(int32_t fileId) {
  ++g_archive->textureLoads;
  if (g_archive->missing.count(fileId) != 0) return nullptr;
  // Each context takes one block of the archive heap, so the used block count equals the number of
  // live textures.
  return CDX9TexContext::Create(&g_archive->heap, 1);
}

int32_t FakeReadData(int32_t fileId, void* dest, uint32_t capacity) {
  ++g_archive->dataReads;
  if (g_archive->missing.count(fileId) != 0) return -1;
  if (g_archive->oversized.count(fileId) != 0) {
    std::memset(dest, 0xEE, capacity);  // what a reader stopped at the end leaves
    return -1;
  }
  // Only the first 100 bytes are written, so the rest of the area shows whether the holder zeroed
  // it. File 25869, for example, gives 100 bytes of 13, since 25869 is 101 * 256 + 13.
  std::memset(dest, fileId & 0xFF, 100);
  return 100;
}

class LinkTexSetTest : public SingletonHeapTest {
 protected:
  void SetUp() override {
    SingletonHeapTest::SetUp();
    // aligned_alloc wants a size that is a multiple of the alignment; 64 KiB is 16 times 4096.
    // Keep that true if the arena size changes.
    archive_.arena = static_cast<uint8_t*>(std::aligned_alloc(4096, kTextureArena));
    ASSERT_TRUE(archive_.heap.InitOver(archive_.arena, kTextureArena));
    g_archive = &archive_;
    services_->textureHolders = LinkTexSetSources{FakeLoadTexture, FakeReadData};
  }
  void TearDown() override {
    // Holders must go first: their textures live in the arena, so releasing them after the free
    // would touch dead memory. Absent holders are skipped by the release itself, so the loop can
    // cover the whole id range.
    for (int32_t id = 0; id < LINK_TEX_SET_COUNT; ++id) ReleaseLinkTexSet(id);
    g_archive = nullptr;
    std::free(archive_.arena);
  }
  int32_t LiveTextures() { return archive_.heap.GetUsedBlockCount(); }

  static bool IsZero(const uint8_t* area) {
    for (uint32_t i = 0; i < LinkTexSet::kDataBytes; ++i) {
      if (area[i] != 0) return false;
    }
    return true;
  }
  // A data area filled from file `fileId` (and zero past the file).
  static bool HoldsFile(const uint8_t* area, int32_t fileId) {
    // Bytes 0 and 99 are the ends of the file and byte 100 is the first one past it. A file id
    // whose low byte is 0 would look the same as an empty area, so avoid such ids in new cases.
    return area[0] == (fileId & 0xFF) && area[99] == (fileId & 0xFF) && area[100] == 0;
  }

  static constexpr uint32_t kTextureArena = 64 * 1024;
  FakeArchive archive_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

struct CreatorCase {
  const char* name;
  int32_t id;
  bool (*create)();
  // File ids, not holder ids. The row for 19 expects texture file 19 and data file 20 in the first
  // pair and nothing in the second.
  int32_t textureA, dataA, textureB, dataB;  // -1: the pair stays empty
};

const CreatorCase kCreators[] = {
    {"11", LINK_TEX_SET_11, CreateLinkTexSet11, 11, 12, 13, 14},
    {"27", LINK_TEX_SET_27, CreateLinkTexSet27, 27, 28, 29, 30},
    {"spare", LINK_TEX_SET_SPARE, CreateSpareLinkTexSet, -1, -1, -1, -1},
    {"19", LINK_TEX_SET_19, CreateLinkTexSet19, 19, 20, -1, -1},
    {"21", LINK_TEX_SET_21, CreateLinkTexSet21, 21, 22, -1, -1},
    {"23", LINK_TEX_SET_23, CreateLinkTexSet23, 23, 24, -1, -1},
    {"25", LINK_TEX_SET_25, CreateLinkTexSet25, 25, 26, -1, -1},
    {"31", LINK_TEX_SET_31, CreateLinkTexSet31, 31, 32, 33, 34},
    {"36", LINK_TEX_SET_36, CreateLinkTexSet36, 36, 37, -1, -1},
    {"25863", LINK_TEX_SET_25863, CreateLinkTexSet25863, -1, -1, 25863, 25864},
    {"25868", LINK_TEX_SET_25868, CreateLinkTexSet25868, 25868, 25869, 25870, 25871},
    // Made empty: its screens load it separately.
    {"25875", LINK_TEX_SET_25875, CreateLinkTexSet25875, -1, -1, -1, -1},
    {"25884", LINK_TEX_SET_25884, CreateLinkTexSet25884, 25884, 25885, -1, -1},
};

TEST_F(LinkTexSetTest, EachCreatorLoadsItsOwnPairs) {
  for (const CreatorCase& c : kCreators) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.create());
    const LinkTexSet* set = GetLinkTexSet(c.id);
    ASSERT_NE(set, nullptr);
    // Holders must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(set) % 16, 0u);
    EXPECT_EQ(set->textureA != nullptr, c.textureA >= 0);
    EXPECT_EQ(set->textureB != nullptr, c.textureB >= 0);
    EXPECT_TRUE(c.dataA >= 0 ? HoldsFile(set->dataA, c.dataA) : IsZero(set->dataA));
    EXPECT_TRUE(c.dataB >= 0 ? HoldsFile(set->dataB, c.dataB) : IsZero(set->dataB));
  }
}

TEST_F(LinkTexSetTest, CreatingTwiceKeepsTheFirstBlockAndLoadsNothingAgain) {
  ASSERT_TRUE(CreateLinkTexSet27());
  LinkTexSet* first = GetLinkTexSet(LINK_TEX_SET_27);
  CDX9TexContext* texture = first->textureA;
  const int32_t loads = archive_.textureLoads + archive_.dataReads;
  ASSERT_TRUE(CreateLinkTexSet27());
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_27), first);
  EXPECT_EQ(first->textureA, texture);
  EXPECT_EQ(archive_.textureLoads + archive_.dataReads, loads);
}

TEST_F(LinkTexSetTest, StartUpHolderWithoutItsFirstTextureKeepsBothDataAreasZero) {
  archive_.missing = {11};
  ASSERT_TRUE(CreateLinkTexSet11());
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->textureA, nullptr);
  EXPECT_NE(set->textureB, nullptr);
  // File 12 exists, and so does file 14 for the second pair, yet neither area is filled: in this
  // holder a missing first texture suppresses both data areas, while the second texture still
  // loads.
  EXPECT_TRUE(IsZero(set->dataA));
  EXPECT_TRUE(IsZero(set->dataB));
}

TEST_F(LinkTexSetTest, MissingOrOversizedFilesLeaveEmptyPairsInAnExistingHolder) {
  // Holder 27 uses files 27 to 30, so here the first texture, the first data file (too big) and
  // the second data file all fail, and only texture 29 arrives.
  archive_.missing = {27, 30};
  archive_.oversized = {28};
  ASSERT_TRUE(CreateLinkTexSet27());
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_27);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->textureA, nullptr);
  EXPECT_NE(set->textureB, nullptr);
  EXPECT_TRUE(IsZero(set->dataA));  // the reader's partial bytes are cleared
  EXPECT_TRUE(IsZero(set->dataB));
}

TEST_F(LinkTexSetTest, WithoutAttachedSourcesHoldersStayEmpty) {
  // Undoes the sources that SetUp installed; creation must still succeed.
  services_->textureHolders = {};
  ASSERT_TRUE(CreateLinkTexSet31());
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_31);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->textureA, nullptr);
  EXPECT_EQ(set->textureB, nullptr);
  EXPECT_TRUE(IsZero(set->dataA));
  EXPECT_TRUE(IsZero(set->dataB));
}

TEST_F(LinkTexSetTest, ReleaseDropsEveryTextureAndFreesTheBlock) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  ASSERT_TRUE(CreateLinkTexSet11());
  ASSERT_TRUE(CreateLinkTexSet25868());
  // Two textures from each of the two holders.
  EXPECT_EQ(LiveTextures(), 4);
  // A screen still holding a reference keeps its texture alive.
  CDX9TexContext* shared = GetLinkTexSet(LINK_TEX_SET_25868)->textureB;
  shared->AddRef();
  ReleaseLinkTexSet11();
  ReleaseLinkTexSet25868();
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_11), nullptr);
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_25868), nullptr);
  EXPECT_EQ(LiveTextures(), 1);
  // The count went from 2 to 1 when the holder let go of its reference. DropRef returns the count
  // before the drop, so a result of 1 means the last reference is gone, and the caller must then
  // call Destroy itself.
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_EQ(shared->DropRef(), 1);
  shared->Destroy();
  EXPECT_EQ(LiveTextures(), 0);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(LinkTexSetTest, ReleasingTheEntriesKeepsTheHolderItsDataAndSharedTextures) {
  ASSERT_TRUE(CreateLinkTexSet25868());
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_25868);
  CDX9TexContext* shared = set->textureA;
  shared->AddRef();
  ReleaseLinkTexSetEntries(LINK_TEX_SET_25868);
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_25868), set) << "the holder stays";
  EXPECT_EQ(set->textureA, nullptr);
  EXPECT_EQ(set->textureB, nullptr);
  EXPECT_TRUE(HoldsFile(set->dataA, 25869)) << "the data areas stay";
  EXPECT_TRUE(HoldsFile(set->dataB, 25871));
  EXPECT_EQ(LiveTextures(), 1) << "only the texture with another reference is alive";
  EXPECT_EQ(shared->DropRef(), 1);
  shared->Destroy();
  EXPECT_EQ(LiveTextures(), 0);
  // Emptied, the holder loads again; an absent holder is left alone.
  LoadLinkTexSet(LINK_TEX_SET_25868);
  EXPECT_NE(set->textureA, nullptr);
  ReleaseLinkTexSetEntries(LINK_TEX_SET_25884);
  // -1 and the count are the nearest ids outside the valid range on either side.
  ReleaseLinkTexSetEntries(-1);
  ReleaseLinkTexSetEntries(LINK_TEX_SET_COUNT);
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_25884), nullptr);
}

TEST_F(LinkTexSetTest, ReleasingOrLoadingAnAbsentHolderDoesNothing) {
  ReleaseLinkTexSet25884();
  ReleaseSpareLinkTexSet();
  LoadLinkTexSet19();
  ReleaseLinkTexSet(-1);
  ReleaseLinkTexSet(LINK_TEX_SET_COUNT);
  LoadLinkTexSet(LINK_TEX_SET_COUNT);
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_19), nullptr);
  EXPECT_EQ(GetLinkTexSet(-1), nullptr);
  EXPECT_FALSE(CreateLinkTexSet(LINK_TEX_SET_COUNT));
  // Neither source was called, so an absent holder is noticed before any file is requested.
  EXPECT_EQ(archive_.textureLoads + archive_.dataReads, 0);
}

struct LoadCase {
  const char* name;
  int32_t id;
  bool (*create)();
  void (*load)();
  int32_t textureA, dataA;
};

const LoadCase kLoads[] = {
    {"19", LINK_TEX_SET_19, CreateLinkTexSet19, LoadLinkTexSet19, 19, 20},
    {"21", LINK_TEX_SET_21, CreateLinkTexSet21, LoadLinkTexSet21, 21, 22},
    {"23", LINK_TEX_SET_23, CreateLinkTexSet23, LoadLinkTexSet23, 23, 24},
    {"25", LINK_TEX_SET_25, CreateLinkTexSet25, LoadLinkTexSet25, 25, 26},
    {"36", LINK_TEX_SET_36, CreateLinkTexSet36, LoadLinkTexSet36, 36, 37},
    {"25875", LINK_TEX_SET_25875, CreateLinkTexSet25875, LoadLinkTexSet25875, 25875, 25877},
};

TEST_F(LinkTexSetTest, LoadOperationsFillOnlyAHolderWithNoTexture) {
  for (const LoadCase& c : kLoads) {
    SCOPED_TRACE(c.name);
    // The creator's own texture file is missing, so the load finds it null.
    archive_.missing = {c.textureA};
    ASSERT_TRUE(c.create());
    archive_.missing.clear();
    c.load();
    LinkTexSet* set = GetLinkTexSet(c.id);
    ASSERT_NE(set->textureA, nullptr);
    EXPECT_TRUE(HoldsFile(set->dataA, c.dataA));
    CDX9TexContext* loaded = set->textureA;
    const int32_t loads = archive_.textureLoads;
    c.load();  // a texture is there: nothing is loaded again
    EXPECT_EQ(set->textureA, loaded);
    EXPECT_EQ(archive_.textureLoads, loads);
  }
  // The front end's holder loads its second pair as well.
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_25875);
  ASSERT_NE(set->textureB, nullptr);
  // This holder's data files are 25877 and 25878, so its numbering does not alternate texture and
  // data as the other rows do.
  EXPECT_TRUE(HoldsFile(set->dataB, 25878));
}

TEST_F(LinkTexSetTest, TheLoadOnlyHolderIsMadeByItsLoad) {
  // No creator is called first: this load makes the holder itself, unlike the load for 19, which
  // leaves an absent holder absent.
  LoadLinkTexSet25888();
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_25888);
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->textureA, nullptr);
  EXPECT_TRUE(HoldsFile(set->dataA, 25889));
  const int32_t loads = archive_.textureLoads;
  LoadLinkTexSet25888();
  EXPECT_EQ(archive_.textureLoads, loads);
  ReleaseLinkTexSet25888();
  EXPECT_EQ(LiveTextures(), 0);
}

TEST_F(LinkTexSetTest, AHeapTooSmallLeavesTheHolderAbsent) {
  // Room for one holder but not two.
  ShrinkHeap(static_cast<uint32_t>(sizeof(LinkTexSet)) + 256);
  EXPECT_TRUE(CreateLinkTexSet19());
  EXPECT_FALSE(CreateLinkTexSet21());
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_21), nullptr);
  // With no holder 21, both calls must do nothing. The load for 25888 then tries to make its own
  // holder and fails for lack of room.
  LoadLinkTexSet21();
  ReleaseLinkTexSet21();
  LoadLinkTexSet25888();
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_25888), nullptr);
  // Textures use the archive heap, which was not shrunk, so a texture loaded for a holder that
  // could not be made would show up in this count.
  EXPECT_EQ(LiveTextures(), 1);  // only holder 19's
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace

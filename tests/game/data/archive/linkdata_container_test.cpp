// LinkDataContainer: layouts of the six kinds over memory images, checks
// against the loaded length, release, and the loads through the archive.
//
// Sections: memory images (layouts, refused images, bad entries, release),
// archive loads (whole, offset table, sub-file reads).

#include "game/data/archive/linkdata_container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using datawriters::LinkDataContainerWriter;

// Three sub-files of 4, 8 and 2 bytes.
LinkDataContainerWriter ThreeSubFiles(uint32_t kind) {
  LinkDataContainerWriter writer(kind);
  // The high digit of a byte names its sub-file and the low digit its position, so a misplaced
  // read shows in the values.
  writer.Add({0x11, 0x12, 0x13, 0x14})
      .Add({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28})
      .Add({0x31, 0x32});
  return writer;
}

// Copies into a vector so that mismatches print as bytes. The pointer has to be readable for size
// bytes, so a null result must be ruled out before calling with a size above 0.
std::vector<uint8_t> CopyBytes(const void* at, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(at);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// --- Memory images: layouts ---------------------------------------------------

struct KindCase {
  uint32_t kind;
  uint32_t count;           // what GetCount answers
  // Word index where the entries begin: 1 behind a count word, 0 in kinds 2 and 5, which have
  // none.
  uint32_t firstEntryWord;
  // Two words are an offset and a size; one word is an offset alone.
  uint32_t entryWords;
  // Set for the big-endian kinds 3 to 5, whose words are reversed when read.
  bool swapped;
};

class ContainerKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(ContainerKindTest, HandsOutEverySubFileOfTheImage) {
  const KindCase& c = GetParam();
  LinkDataContainerWriter writer = ThreeSubFiles(c.kind);
  std::vector<uint8_t> image = writer.Build();

  LinkDataContainer record;
  // Attach borrows the image: it neither copies nor takes ownership, so the vector has to outlive
  // the use of the record.
  ASSERT_TRUE(record.Attach(c.kind, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_TRUE(record.IsLoaded());
  EXPECT_EQ(record.GetCount(), c.count);
  EXPECT_EQ(record.GetSubFileCount(), 3u);
  EXPECT_EQ(record.GetFirstEntryWord(), c.firstEntryWord);
  EXPECT_EQ(record.GetEntryWords(), c.entryWords);
  EXPECT_EQ(record.IsByteSwapped(), c.swapped);
  EXPECT_FALSE(record.OwnsBuffer());
  EXPECT_FALSE(record.IsTableOnly());
  EXPECT_EQ(record.GetFileId(), -1);

  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(record.GetSubFileOffset(n), writer.Offset(n));
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_TRUE(record.GetSubFileRange(n, &offset, &size));
    EXPECT_EQ(offset, writer.Offset(n));
    EXPECT_EQ(size, writer.Size(n));
    // The address itself is compared, which shows that the sub-file is handed out in place and not
    // as a copy.
    ASSERT_EQ(record.GetSubFile(n), image.data() + writer.Offset(n));
    EXPECT_EQ(CopyBytes(record.GetSubFile(n), size), CopyBytes(image.data() + offset, writer.Size(n)));
  }
  // The word after an entry's offset: a size, or the next entry's offset.
  if (c.entryWords == 2) {
    EXPECT_EQ(record.GetSubFileSize(1), 8u);
  } else {
    // In kinds 1 and 4 the offsets are 16, 20 and 28, so the raw word answers 28 while
    // GetSubFileRange above works out 28 - 20 = 8. Code that needs a length in these kinds has to
    // use the range.
    EXPECT_EQ(record.GetSubFileSize(1), writer.Offset(2));
  }
  // One past the last entry has no entry.
  EXPECT_EQ(record.GetSubFile(3), nullptr);
  EXPECT_EQ(record.GetSubFileOffset(3), 0u);
  EXPECT_EQ(record.GetSubFileSize(3), 0u);
}

// Kinds 2 and 5 answer 24 because their first word is the offset of sub-file 0, which equals the
// table size in bytes: three entries of 8. GetSubFileCount divides that down to 3.
INSTANTIATE_TEST_SUITE_P(AllKinds, ContainerKindTest,
                         testing::Values(KindCase{0, 3, 1, 2, false},
                                         KindCase{1, 3, 1, 1, false},
                                         KindCase{2, 24, 0, 2, false},
                                         KindCase{3, 3, 1, 2, true},
                                         KindCase{4, 3, 1, 1, true},
                                         KindCase{5, 24, 0, 2, true}),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           return "Kind" + std::to_string(info.param.kind);
                         });

TEST(LinkDataContainerTest, LittleAndBigEndianImagesGiveTheSameAnswers) {
  // Kind 0 with entries (28, 4), (32, 8), (40, 2), and the same stored
  // big-endian as kind 3.
  for (uint32_t kind : {0u, 3u}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> image = ThreeSubFiles(kind).Build();
    // 4 bytes of count, 24 of entries and 4 + 8 + 2 of data.
    ASSERT_EQ(image.size(), 42u);
    // The stored word is read in host order, so a big-endian 3 shows up as 0x03000000. This proves
    // the image really is swapped before the record is asked to hide it.
    const uint32_t firstWord = kind == 0 ? 3u : 0x03000000u;
    uint32_t stored = 0;
    std::memcpy(&stored, image.data(), 4);
    EXPECT_EQ(stored, firstWord);

    LinkDataContainer record;
    ASSERT_TRUE(record.Attach(kind, image.data(), 42));
    EXPECT_EQ(record.GetCount(), 3u);
    EXPECT_EQ(record.GetSubFile(1), image.data() + 32);
    EXPECT_EQ(record.GetSubFileSize(1), 8u);
    EXPECT_EQ(record.GetSubFileOffset(2), 40u);
    EXPECT_EQ(record.GetSubFileSize(2), 2u);
  }
}

TEST(LinkDataContainerTest, OffsetOnlyKindsRunTheLastSubFileToTheEnd) {
  for (uint32_t kind : {1u, 4u}) {
    SCOPED_TRACE(kind);
    LinkDataContainerWriter writer = ThreeSubFiles(kind);
    // The table ends at 16, so the sub-files land at 16, 32 and 48 and the image ends at 50. With
    // 6 more bytes it is 56 long, which makes the last range 56 - 48 = 8 although only 2 bytes
    // were added.
    writer.SetAlignment(16);
    std::vector<uint8_t> image = writer.Build();
    image.resize(image.size() + 6, 0xEE);  // trailing bytes belong to the last one

    LinkDataContainer record;
    ASSERT_TRUE(record.Attach(kind, image.data(), static_cast<uint32_t>(image.size())));
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_TRUE(record.GetSubFileRange(0, &offset, &size));
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(size, 16u);  // up to the next offset, padding included
    ASSERT_TRUE(record.GetSubFileRange(2, &offset, &size));
    EXPECT_EQ(offset, 48u);
    EXPECT_EQ(size, 8u);
  }
}

TEST(LinkDataContainerTest, FreshRecordHoldsNothing) {
  LinkDataContainer record;
  EXPECT_FALSE(record.IsLoaded());
  EXPECT_EQ(record.GetCount(), 0u);
  EXPECT_EQ(record.GetSubFileCount(), 0u);
  EXPECT_EQ(record.GetSubFile(0), nullptr);
  EXPECT_EQ(record.GetSubFileSize(0), 0u);
  EXPECT_EQ(record.GetFileId(), -1);
  EXPECT_EQ(record.GetAllocator(), nullptr);
  // With no file behind the record there is nothing to read, and null comes back without a buffer
  // being taken.
  EXPECT_EQ(record.ReadSubFile(0, nullptr, 0), nullptr);
  // Releasing an empty record has to be harmless, as owners may release without checking IsLoaded
  // first.
  record.Release();
  EXPECT_FALSE(record.IsLoaded());
}

// --- Memory images: refused images ------------------------------------------------

struct RefusedCase {
  const char* name;
  uint32_t kind;
  std::vector<uint8_t> image;
  // Kept apart from the image size so that a case can offer fewer bytes than the vector holds,
  // such as 19 of 20.
  uint32_t length;  // bytes passed to Attach
};

class ContainerRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ContainerRefusedTest, AttachLeavesTheRecordAsItWas) {
  const RefusedCase& c = GetParam();
  std::vector<uint8_t> good = ThreeSubFiles(0).Build();
  LinkDataContainer record;
  // A good image goes in first, so the checks below can tell a record left alone from one that was
  // cleared or half overwritten.
  ASSERT_TRUE(record.Attach(0, good.data(), static_cast<uint32_t>(good.size())));

  std::vector<uint8_t> image = c.image;
  // The case without bytes passes null with a length of 16, so the pointer is refused and not the
  // length.
  EXPECT_FALSE(record.Attach(c.kind, image.empty() ? nullptr : image.data(), c.length));
  EXPECT_EQ(record.GetBuffer(), good.data());
  EXPECT_EQ(record.GetLength(), good.size());
  EXPECT_EQ(record.GetSubFileCount(), 3u);
  // The kind has to survive too: a refused kind 3 or 5 image must not leave the record swapping
  // the words of the kind 0 image it still holds.
  EXPECT_FALSE(record.IsByteSwapped());
}

// Words are laid down in host order, so big-endian cases spell them reversed. 0x00000100 is stored
// as 00 01 00 00 and read back as 65,536 entries, and 0x0D000000 reads as 13, one past a 12-byte
// image.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  std::memcpy(out.data(), words.begin(), out.size());
  return out;
}

// The table size has to be worked out in more than 32 bits: a count of 0xFFFFFFFF asks for about
// 32 GiB of entries. Without a count word the first offset must be at least 8, since entry 0
// itself takes that much, so 4 is refused.
INSTANTIATE_TEST_SUITE_P(
    BadImages, ContainerRefusedTest,
    testing::Values(
        RefusedCase{"KindSix", 6, Words({1, 12, 0}), 12},
        RefusedCase{"NullBuffer", 0, {}, 16},
        RefusedCase{"Empty", 0, Words({0}), 0},
        RefusedCase{"ShorterThanTheCountWord", 1, Words({0}), 3},
        // count 2 needs 4 + 16 bytes
        RefusedCase{"TableOneByteShort", 0, Words({2, 20, 0, 20, 0}), 19},
        RefusedCase{"CountPastFourGiB", 0, Words({0xFFFFFFFF, 12, 0}), 12},
        RefusedCase{"BigEndianCountTooLarge", 3, Words({0x00000100, 0, 0}), 12},
        RefusedCase{"NoCountShorterThanOneEntry", 2, Words({8, 0}), 7},
        RefusedCase{"NoCountFirstOffsetInsideEntryZero", 2, Words({4, 0, 0}), 12},
        RefusedCase{"NoCountFirstOffsetPastTheEnd", 5, Words({0x0D000000, 0, 0}), 12}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// --- Memory images: bad entries -----------------------------------------------------

struct BadEntryCase {
  const char* name;
  uint32_t kind;
  uint32_t entry;
  uint32_t offset;
  // Left empty for kinds 1 and 4, whose entries have no size word to overwrite.
  std::optional<uint32_t> size;
};

class ContainerBadEntryTest : public testing::TestWithParam<BadEntryCase> {};

TEST_P(ContainerBadEntryTest, SubFileLeavingTheImageIsRefused) {
  const BadEntryCase& c = GetParam();
  LinkDataContainerWriter writer = ThreeSubFiles(c.kind);
  writer.SetOffset(c.entry, c.offset);
  if (c.size) writer.SetSize(c.entry, *c.size);
  std::vector<uint8_t> image = writer.Build();

  LinkDataContainer record;
  // Attach still succeeds, because it checks the table and not where the entries point. A bad
  // entry is refused when it is asked for, and the others stay usable.
  ASSERT_TRUE(record.Attach(c.kind, image.data(), static_cast<uint32_t>(image.size())));
  uint32_t offset = 0;
  uint32_t size = 0;
  EXPECT_FALSE(record.GetSubFileRange(c.entry, &offset, &size));
  EXPECT_EQ(record.GetSubFile(c.entry), nullptr);
  // The untouched entry 0 (or, when 0 is the bad one, entry 2) still works.
  const uint32_t good = c.entry == 0 ? 2 : 0;
  // Entry 1 would not serve as the good one throughout: in kind 4 a last offset of 100 also
  // becomes the end of sub-file 1 and spoils it.
  EXPECT_EQ(record.GetSubFile(good), image.data() + writer.Offset(good));
}

// An offset of 43 is refused even with size 0, as it lies outside the 42 bytes. 32 + 0xFFFFFFF0
// would wrap to 16 in 32 bits and seem to fit, so the check must not add that way. The kind 5
// image is 38 bytes long, and 30 + 13 = 43 leaves it.
INSTANTIATE_TEST_SUITE_P(
    BadEntries, ContainerBadEntryTest,
    testing::Values(
        // 42-byte image, sub-file 2 at 40 with 2 bytes
        BadEntryCase{"SizeOneBytePastTheEnd", 0, 2, 40, 3},
        BadEntryCase{"OffsetPastTheEnd", 0, 1, 43, 0},
        BadEntryCase{"SizeWrapsAroundFourGiB", 3, 1, 32, 0xFFFFFFF0},
        BadEntryCase{"NoCountSizePastTheEnd", 5, 1, 30, 13},
        // kinds 1 and 4: a sub-file ends at the next entry's offset
        BadEntryCase{"NextOffsetBelowThisOne", 1, 0, 30, std::nullopt},
        BadEntryCase{"LastOffsetPastTheEnd", 4, 2, 100, std::nullopt}),
    [](const testing::TestParamInfo<BadEntryCase>& info) { return info.param.name; });

TEST(LinkDataContainerTest, SizeWordsPastTheEndReadAsZero) {
  std::vector<uint8_t> image = ThreeSubFiles(0).SetSize(1, 11).Build();  // 32 + 11 > 42
  LinkDataContainer record;
  ASSERT_TRUE(record.Attach(0, image.data(), 42));
  EXPECT_EQ(record.GetSubFileSize(1), 0u);
  EXPECT_EQ(record.GetSubFileOffset(1), 32u);  // the offset itself lies inside

  // Kind 1: the word after the last offset is the first data word here,
  // 0x14131211, far past the 30-byte image.
  std::vector<uint8_t> offsets = ThreeSubFiles(1).Build();
  // Attaching over a borrowed image replaces it, and the new kind replaces the old one with it.
  ASSERT_TRUE(record.Attach(1, offsets.data(), static_cast<uint32_t>(offsets.size())));
  // So in an offset-only kind the raw size of the last entry says nothing about its length;
  // GetSubFileRange takes the end of the image for that one.
  EXPECT_EQ(record.GetSubFileSize(2), 0u);
}

TEST(LinkDataContainerTest, TruncatedImageKeepsOnlyTheSubFilesItHolds) {
  std::vector<uint8_t> image = ThreeSubFiles(0).Build();
  LinkDataContainer record;
  // Cut inside sub-file 1 (32..40): sub-file 0 is whole, 1 and 2 are not.
  ASSERT_TRUE(record.Attach(0, image.data(), 36));
  EXPECT_EQ(record.GetSubFile(0), image.data() + 28);
  EXPECT_EQ(record.GetSubFile(1), nullptr);
  EXPECT_EQ(record.GetSubFile(2), nullptr);
  // Cut inside the table: refused.
  LinkDataContainer other;
  // The table of three entries needs 4 + 24 = 28 bytes, so 27 is one too few.
  EXPECT_FALSE(other.Attach(0, image.data(), 27));
  EXPECT_FALSE(other.IsLoaded());
}

TEST(LinkDataContainerTest, NoCountKindIndexesOnlyTheEntriesBeforeTheFirstSubFile) {
  // Kind 2 with padding after its table: the padding is read as further
  // entries, which are refused when they point outside the image.
  LinkDataContainerWriter writer = ThreeSubFiles(2);
  writer.SetAlignment(64);
  std::vector<uint8_t> image = writer.Build();
  LinkDataContainer record;
  ASSERT_TRUE(record.Attach(2, image.data(), static_cast<uint32_t>(image.size())));
  // The table takes 24 bytes, but the first sub-file is aligned to 64. The first word is therefore
  // 64, and 64 / 8 = 8 entries are indexed, of which 3 to 7 are padding.
  EXPECT_EQ(record.GetCount(), 64u);
  EXPECT_EQ(record.GetSubFileCount(), 8u);
  EXPECT_NE(record.GetSubFile(2), nullptr);
  // Starting at 1 shows that the zero size below was written by the call.
  uint32_t offset = 1;
  uint32_t size = 1;
  ASSERT_TRUE(record.GetSubFileRange(5, &offset, &size));  // zero padding: empty at 0
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(record.GetSubFile(8), nullptr);
}

// --- Memory images: release -----------------------------------------------------------

TEST(LinkDataContainerTest, ReleaseLeavesABorrowedBufferAttached) {
  std::vector<uint8_t> image = ThreeSubFiles(4).Build();
  LinkDataContainer record;
  ASSERT_TRUE(record.Attach(4, image.data(), static_cast<uint32_t>(image.size())));
  // Only an owned buffer is dropped by Release. Here the image, its kind and its entries stay, and
  // freeing the memory remains the caller's business.
  record.Release();
  EXPECT_TRUE(record.IsLoaded());
  EXPECT_EQ(record.GetBuffer(), image.data());
  EXPECT_EQ(record.GetFileId(), -1);
  EXPECT_TRUE(record.IsByteSwapped());
  EXPECT_EQ(record.GetSubFileCount(), 3u);
  // Clear treats a borrowed buffer the same way, so neither call can be used to detach one.
  record.Clear();
  EXPECT_EQ(record.GetBuffer(), image.data());
}

// --- Archive loads -------------------------------------------------------------

constexpr int32_t kLittle = 10;      // kind 0, the three sub-files
constexpr int32_t kBig = 11;         // the same, kind 3
constexpr int32_t kContainerPacked = 12;      // kind 0 of larger sub-files, compressed
constexpr int32_t kTiny = 13;        // 2 bytes
constexpr int32_t kNoEntries = 14;   // count 0
constexpr int32_t kHugeCount = 15;   // count 0xFFFFFFFF
constexpr int32_t kBadEntries = 16;  // entry 1 past the file, entry 2 empty
constexpr int32_t kCut = 17;         // kind 0 cut inside sub-file 1
constexpr int32_t kNoFile = 20;      // never written

class ContainerArchiveTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, since the archive and file system calls below
    // belong to it.
    ArchiveFixture::SetUp();
    // Kept as a member so that a test can build the same image again and compare it with what was
    // read from the archive.
    packed_ = LinkDataContainerWriter(0)
                  .Add(MixedBytes(70000, 1))
                  .Add(MixedBytes(5000, 2))
                  .Add(MixedBytes(40000, 3))
                  .SetAlignment(16);
    std::vector<uint8_t> cut = ThreeSubFiles(0).Build();
    // 36 bytes hold the 28-byte table, sub-file 0 at 28 to 32 and half of sub-file 1 at 32 to 40.
    cut.resize(36);
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kLittle, ThreeSubFiles(0).Build())
        .AddStored(kBig, ThreeSubFiles(3).Build())
        .AddCompressed(kContainerPacked, packed_.Build(), 0x8000)
        .AddStored(kTiny, {3, 0})
        .AddStored(kNoEntries, LinkDataContainerWriter(0).Build())
        .AddStored(kHugeCount, ThreeSubFiles(0).SetCount(0xFFFFFFFF).Build())
        .AddStored(kBadEntries, ThreeSubFiles(0).SetOffset(1, 43).SetSize(2, 0).Build())
        .AddStored(kCut, cut);
    // The archive is written before the file system starts, so that the files are there when it
    // does.
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }

  hxgl::IMemoryAllocator* Allocator() const { return system_->GetAllocator(); }

  // Starts as an empty kind 0 writer and is filled in SetUp.
  LinkDataContainerWriter packed_{0};
};

TEST_F(ContainerArchiveTest, LoadKeepsTheWholeFileAndOwnsIt) {
  // Taken before any load, so the comparison after each Release catches a buffer that was not
  // given back.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  for (auto [id, kind] : {std::pair{kLittle, 0u}, std::pair{kBig, 3u}}) {
    SCOPED_TRACE(kind);
    LinkDataContainer record;
    ASSERT_TRUE(record.Load(id, kind));
    EXPECT_EQ(record.GetFileId(), id);
    EXPECT_TRUE(record.OwnsBuffer());
    EXPECT_FALSE(record.IsTableOnly());
    // A null allocator goes with a buffer from the program heap, which is where Release returns
    // it.
    EXPECT_EQ(record.GetAllocator(), nullptr);
    EXPECT_EQ(record.GetLength(), 42u);
    EXPECT_EQ(record.GetCount(), 3u);
    EXPECT_EQ(CopyBytes(record.GetSubFile(1), record.GetSubFileSize(1)),
              (std::vector<uint8_t>{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}));
    // Unlike with a borrowed image, releasing an owned buffer empties the record, byte order and
    // file id included.
    record.Release();
    EXPECT_FALSE(record.IsLoaded());
    EXPECT_FALSE(record.OwnsBuffer());
    EXPECT_FALSE(record.IsByteSwapped());
    EXPECT_EQ(record.GetFileId(), -1);
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  }
}

TEST_F(ContainerArchiveTest, OffsetTableReadsSubFilesOnDemand) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  LinkDataContainer record;
  ASSERT_TRUE(record.LoadOffsetTable(kLittle, nullptr));
  EXPECT_EQ(record.GetLength(), 28u);  // 3 x 8 + 4
  EXPECT_TRUE(record.IsTableOnly());
  EXPECT_TRUE(record.OwnsBuffer());
  EXPECT_EQ(record.GetFileId(), kLittle);
  EXPECT_EQ(record.GetSubFile(1), nullptr);  // not in memory
  // Sub-file 1 ends at 40, beyond the 28 bytes in memory, yet offset and size are answered. With a
  // table only, they are judged against the file and not against the loaded length.
  EXPECT_EQ(record.GetSubFileOffset(1), 32u);
  EXPECT_EQ(record.GetSubFileSize(1), 8u);

  // A null destination makes ReadSubFile take a buffer from the program heap, and size 0 asks for
  // the whole sub-file. The buffer then belongs to the caller, who frees it below; Release does
  // not know about it.
  void* own = record.ReadSubFile(1, nullptr, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 16, 0u);
  EXPECT_EQ(CopyBytes(own, 8), (std::vector<uint8_t>{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}));
  Heap().Free(own);

  // Into the caller's buffer, with a size of the caller's: nothing beyond.
  std::vector<uint8_t> out(8, 0xEE);
  ASSERT_EQ(record.ReadSubFile(2, out.data(), 0), out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x31, 0x32, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  // A caller's size replaces the one in the entry, so 3 of the 8 bytes are read and out[3] keeps
  // its fill.
  ASSERT_EQ(record.ReadSubFile(1, out.data(), 3), out.data());
  EXPECT_EQ(out[2], 0x23);
  EXPECT_EQ(out[3], 0xEE);

  record.Release();
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(ContainerArchiveTest, OffsetTableFromAnAllocatorGoesBackToIt) {
  hxgl::IMemoryAllocator* allocator = Allocator();
  ASSERT_NE(allocator, nullptr);
  const uint32_t usedBefore = allocator->GetUsedSize();
  const uint32_t heapBefore = Heap().GetFreeBytes();
  LinkDataContainer record;
  ASSERT_TRUE(record.LoadOffsetTable(kLittle, allocator));
  EXPECT_EQ(record.GetAllocator(), allocator);
  // The program heap is unchanged, which shows that the table came from the allocator passed in.
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
  void* table = const_cast<void*>(record.GetBuffer());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 16, 0u);
  // Checked before the tag is read on the next line.
  ASSERT_NE(allocator->GetBlockTag(table), nullptr);
  EXPECT_EQ(allocator->GetBlockTag(table)->kind, uint32_t{ALLOC_KIND_GAME_WORK});

  // Loading the whole file over it returns the table to the allocator and
  // forgets the allocator, so the program-heap buffer is freed where it
  // came from.
  ASSERT_TRUE(record.Load(kLittle, 0));
  EXPECT_EQ(record.GetAllocator(), nullptr);
  EXPECT_FALSE(record.IsTableOnly());
  // The table went back when Load replaced it, before any Release of the record.
  EXPECT_EQ(allocator->GetUsedSize(), usedBefore);
  ASSERT_NE(record.GetSubFile(2), nullptr);
  record.Release();
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
}

TEST_F(ContainerArchiveTest, CompressedContainerLoadsWholeOrByTable) {
  const std::vector<uint8_t> image = packed_.Build();
  LinkDataContainer whole;
  ASSERT_TRUE(whole.Load(kContainerPacked, 0));
  LinkDataContainer table;
  ASSERT_TRUE(table.LoadOffsetTable(kContainerPacked, nullptr));
  // Aligned to 16, the sub-files start at 32, 70,032 and 75,040. With blocks of 0x8000, the first
  // spans blocks 0 to 2, the second lies inside block 2 and the third runs from block 2 into block
  // 3, so reads by table both start within a block and cross block borders.
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const uint32_t size = packed_.Size(n);
    const std::vector<uint8_t> expected = CopyBytes(image.data() + packed_.Offset(n), size);
    EXPECT_EQ(CopyBytes(whole.GetSubFile(n), whole.GetSubFileSize(n)), expected);
    // The caller owns this buffer and frees it in each round.
    void* read = table.ReadSubFile(n, nullptr, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CopyBytes(read, size), expected);
    Heap().Free(read);
  }
  whole.Release();
  table.Release();
}

struct LoadFailureCase {
  const char* name;
  int32_t id;
  // The two loads have separate answers because they differ for a count of 0: the whole file is
  // accepted, but a table without entries is not.
  bool load;             // Load as kind 0 succeeds
  bool loadOffsetTable;  // LoadOffsetTable succeeds
};

// The archive fixture is not parameterised itself, so the parameter interface is added beside it.
class ContainerLoadFailureTest : public ContainerArchiveTest,
                                 public testing::WithParamInterface<LoadFailureCase> {};

TEST_P(ContainerLoadFailureTest, FailedLoadLeavesTheRecordAsItWas) {
  const LoadFailureCase& c = GetParam();
  for (bool byTable : {false, true}) {
    SCOPED_TRACE(byTable ? "LoadOffsetTable" : "Load");
    LinkDataContainer record;
    // The record starts with a big-endian file, while the load attempted next is little-endian. A
    // failure that had already changed the kind would show in IsByteSwapped.
    ASSERT_TRUE(record.Load(kBig, 3));
    const void* before = record.GetBuffer();
    // Measured while the first file is loaded, so after a failure equality means that its buffer
    // is still held and the attempt kept nothing.
    const uint32_t heapBefore = Heap().GetFreeBytes();
    const bool loaded = byTable ? record.LoadOffsetTable(c.id, nullptr) : record.Load(c.id, 0);
    EXPECT_EQ(loaded, byTable ? c.loadOffsetTable : c.load);
    // After a success the record holds the new file, so the old state is compared only for
    // failures.
    if (!loaded) {
      EXPECT_EQ(record.GetBuffer(), before);
      EXPECT_EQ(record.GetFileId(), kBig);
      EXPECT_TRUE(record.IsByteSwapped());
      EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
    }
    record.Release();
  }
}

// The cut file loads both ways because its table is complete; sub-files missing from it are
// refused later, when they are asked for.
INSTANTIATE_TEST_SUITE_P(
    Files, ContainerLoadFailureTest,
    testing::Values(LoadFailureCase{"NoFile", kNoFile, false, false},
                    LoadFailureCase{"IdPastTheIndex", kLinkDataFileCount, false, false},
                    LoadFailureCase{"NegativeId", -1, false, false},
                    LoadFailureCase{"ShorterThanACountWord", kTiny, false, false},
                    LoadFailureCase{"CountZero", kNoEntries, true, false},
                    LoadFailureCase{"CountPastTheFile", kHugeCount, false, false},
                    LoadFailureCase{"CutInsideTheData", kCut, true, true}),
    [](const testing::TestParamInfo<LoadFailureCase>& info) { return info.param.name; });

TEST_F(ContainerArchiveTest, LoadRefusesAKindAboveFive) {
  LinkDataContainer record;
  // Kinds run from 0 to 5, so the refusal comes from the kind and not from the file, which loads
  // as kind 0.
  EXPECT_FALSE(record.Load(kLittle, 6));
  EXPECT_FALSE(record.IsLoaded());
}

struct SubFileFailureCase {
  const char* name;
  int32_t id;
  uint32_t n;
  // 0 takes the size from the entry, and a larger value overrides it.
  uint32_t size;
};

class ContainerSubFileFailureTest : public ContainerArchiveTest,
                                    public testing::WithParamInterface<SubFileFailureCase> {};

TEST_P(ContainerSubFileFailureTest, ReadOutsideTheFileReturnsNullAndKeepsNoBuffer) {
  const SubFileFailureCase& c = GetParam();
  LinkDataContainer record;
  // The table load succeeds even with bad entries, so the failure has to come from ReadSubFile.
  ASSERT_TRUE(record.LoadOffsetTable(c.id, nullptr));
  const uint32_t heapBefore = Heap().GetFreeBytes();
  std::vector<uint8_t> out(64, 0xEE);
  EXPECT_EQ(record.ReadSubFile(c.n, nullptr, c.size), nullptr);
  // Tried with a buffer of the caller's as well, which has to stay untouched, since the range is
  // refused before anything is copied.
  EXPECT_EQ(record.ReadSubFile(c.n, out.data(), c.size), nullptr);
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE));
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
  record.Release();
}

// The limit is the length of the file and not the size in the entry: 3 bytes at offset 40 end at
// 43 in a 42-byte file. Sub-file 1 of the cut file would end at 40 of 36.
INSTANTIATE_TEST_SUITE_P(
    Entries, ContainerSubFileFailureTest,
    testing::Values(SubFileFailureCase{"OffsetPastTheFile", kBadEntries, 1, 0},
                    SubFileFailureCase{"EmptySubFile", kBadEntries, 2, 0},
                    SubFileFailureCase{"IndexPastTheCount", kLittle, 3, 0},
                    SubFileFailureCase{"CallerSizePastTheFile", kLittle, 2, 3},
                    SubFileFailureCase{"SubFileCutFromTheFile", kCut, 1, 0}),
    [](const testing::TestParamInfo<SubFileFailureCase>& info) { return info.param.name; });

TEST_F(ContainerArchiveTest, FailedReadFreesTheBufferItTook) {
  LinkDataContainer record;
  ASSERT_TRUE(record.LoadOffsetTable(kLittle, nullptr));
  const uint32_t heapBefore = Heap().GetFreeBytes();
  // Stopping the reader makes the read fail although the range is valid, so the path taken is the
  // one where a buffer was already allocated.
  GetBackReader(0).stop.store(1);
  EXPECT_EQ(record.ReadSubFile(0, nullptr, 0), nullptr);
  // Cleared again before the next read, which would otherwise fail the same way.
  GetBackReader(0).stop.store(0);
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
  // The same record reads normally afterwards, so a failed read does not spoil its table.
  void* read = record.ReadSubFile(0, nullptr, 0);
  ASSERT_NE(read, nullptr);
  Heap().Free(read);
  record.Release();
}

TEST_F(ContainerArchiveTest, AttachOverALoadedFileFreesItAndKeepsTheFileId) {
  const uint32_t heapBefore = Heap().GetFreeBytes();
  std::vector<uint8_t> image = ThreeSubFiles(5).Build();
  LinkDataContainer record;
  ASSERT_TRUE(record.Load(kLittle, 0));
  // The loaded buffer is freed here and the record changes over to borrowing the image.
  ASSERT_TRUE(record.Attach(5, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
  EXPECT_FALSE(record.OwnsBuffer());
  // The id still names the loaded file although the bytes now come from memory, so it cannot be
  // taken as proof of where the buffer came from.
  EXPECT_EQ(record.GetFileId(), kLittle);
  // Not owned: Release keeps the caller's buffer and only forgets the file.
  record.Release();
  EXPECT_EQ(record.GetBuffer(), image.data());
  EXPECT_EQ(record.GetFileId(), -1);
  EXPECT_EQ(Heap().GetFreeBytes(), heapBefore);
}

TEST_F(ContainerArchiveTest, AttachedRecordHasNoFileToReadFrom) {
  std::vector<uint8_t> image = ThreeSubFiles(0).Build();
  LinkDataContainer record;
  ASSERT_TRUE(record.Attach(0, image.data(), 42));
  // An image attached to a fresh record has file id -1, so an on-demand read fails even though
  // GetSubFile could hand out the same sub-file from memory.
  EXPECT_EQ(record.ReadSubFile(0, nullptr, 0), nullptr);
}

}  // namespace

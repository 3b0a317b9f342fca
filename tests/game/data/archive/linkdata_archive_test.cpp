// The archive pair: the index, reads by id, both compressed readers, the
// redirection of additional-content ids and the file threads.

#include "game/data/archive/linkdata_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "game/data/archive/file_threads.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "tests/game/data/archive/archive_fixture.h"

namespace {

using datawriters::LinkDataArchiveWriter;

// Builds an archive in memory, writes it as an index and data file, and checks what comes back
// through LoadLinkDataFile against the bytes that went in. A case changes its own copy of the
// writer first and then calls Start, which puts the pair on disk and starts the file system;
// entries changed after that would not reach the disk. Hooks in the archive services let cases
// count reads, hold them, report a quit or redirect ids. The read hooks capture nothing, so they
// share state with their tests through globals.
constexpr int32_t kSmall = 3;        // 100 stored bytes
constexpr int32_t kLarge = 4;        // 2.5 MiB stored
constexpr int32_t kPacked = 5;       // 300,000 bytes, compressed in 0x8000 blocks
constexpr int32_t kEmpty = 6;        // unpacked size 0
constexpr int32_t kBadBlock = 7;     // compressed, block 1 damaged
constexpr int32_t kLast = kLinkDataFileCount - 1;

class LinkDataArchiveTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    writer_ = BuiltFiles().writer;
  }

  // Every case starts from the same archive, which cases may add to: its
  // files are made and compressed once, and each case takes a copy of the
  // writer (the files themselves are only read).
  struct Files {
    Bytes small, large, packed;
    LinkDataArchiveWriter writer;
  };
  static const Files& BuiltFiles() {
    // Built on the first call and kept until the program ends, which keeps the fixture's
    // references into it valid.
    static const Files files = [] {
      Files f;
      f.small = MixedBytes(100, 3);
      f.large = MixedBytes(0x280000, 4);
      f.packed = MixedBytes(300000, 5);
      f.writer.AddStored(kSmall, f.small)
          .AddStored(kLarge, f.large)
          .AddCompressed(kPacked, f.packed, 0x8000)
          .AddRaw(kEmpty, {}, 0, false)
          .AddStored(kLast, f.small);
      Bytes bad = datawriters::BuildCompressedEntry(f.packed, 0x8000);
      // Changes one byte and keeps the entry's length, so its index entry still fits and the
      // failure has to come from unpacking.
      bad[bad.size() / 2] ^= 0x5A;
      f.writer.AddRaw(kBadBlock, bad, f.packed.size(), true);
      return f;
    }();
    return files;
  }

  void Start() {
    // The pair must be on disk before the file system starts, since starting reads the index and
    // fails without it.
    ASSERT_TRUE(WriteArchive(writer_));
    ASSERT_TRUE(InitFileSystem());
  }

  // Reads through LoadLinkDataFile into a new buffer and copies it out.
  bool Load(int32_t id, uint32_t offset, uint32_t size, Bytes* out) {
    void* buffer = LoadLinkDataFile(id, nullptr, offset, size);
    if (buffer == nullptr) return false;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    // The size of `out` decides how much is copied, so the caller must size it to the bytes it
    // expects; a larger one would read past the loaded block.
    out->assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + out->size());
    Heap().Free(buffer);
    return true;
  }

  LinkDataArchiveWriter writer_;
  const Bytes& small_ = BuiltFiles().small;
  const Bytes& large_ = BuiltFiles().large;
  const Bytes& packed_ = BuiltFiles().packed;
};

struct ReadCase {
  const char* what;
  int32_t id;
  uint32_t offset;
  uint32_t size;
  bool read;
  uint32_t from;   // first byte of the file expected
  // Doubles as the index of the first untouched marker in the 200-byte buffer.
  uint32_t count;  // bytes expected
};

// An offset at or past the end counts as 0, so offset 5000 with size 7 gives bytes 0 to 6. A size
// is cut to what remains: offset 90 with size 50 gives 10 bytes. The readable rows use ids holding
// the same 100 bytes, which lets one expected file serve them all.
const ReadCase kReadCases[] = {
    {"whole stored file", kSmall, 0, 0, true, 0, 100},
    {"offset 10, to the end", kSmall, 10, 0, true, 10, 90},
    {"offset 10, 20 bytes", kSmall, 10, 20, true, 10, 20},
    {"size beyond the end is cut", kSmall, 90, 50, true, 90, 10},
    {"offset at the end reads from the start", kSmall, 100, 0, true, 0, 100},
    {"offset past the end reads from the start", kSmall, 5000, 7, true, 0, 7},
    {"last id", kLast, 0, 0, true, 0, 100},
    {"first id past the index", kLinkDataFileCount, 0, 0, false, 0, 0},
    {"negative id", -1, 0, 0, false, 0, 0},
    {"large id", 0x7FFFFFFF, 0, 0, false, 0, 0},
    {"unpacked size 0", kEmpty, 0, 0, false, 0, 0},
    {"id never written", 1000, 0, 0, false, 0, 0},
};

TEST_F(LinkDataArchiveTest, ReadsByIdOffsetAndSize) {
  Start();
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    const Bytes& file = small_;
    // Into a caller's buffer: exactly the bytes read, nothing beyond.
    Bytes out(200, 0xEE);
    void* result = LoadLinkDataFile(c.id, out.data(), c.offset, c.size);
    EXPECT_EQ(result != nullptr, c.read);
    if (!c.read) continue;
    EXPECT_EQ(result, out.data());
    EXPECT_EQ(std::memcmp(out.data(), file.data() + c.from, c.count), 0);
    EXPECT_EQ(out[c.count], 0xEE);
    // Into a buffer of its own, which the caller frees.
    void* own = LoadLinkDataFile(c.id, nullptr, c.offset, c.size);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 16, 0u);
    EXPECT_EQ(std::memcmp(own, file.data() + c.from, c.count), 0);
    Heap().Free(own);
  }
}

TEST_F(LinkDataArchiveTest, OutOfRangeIdsNeverTouchTheDisk) {
  Start();
  // Starts from a closed data file, so a load that went to the disk would leave the reader open.
  CloseLinkDataFile();
  EXPECT_EQ(LoadLinkDataFile(kLinkDataFileCount, nullptr, 0, 0), nullptr);
  EXPECT_EQ(LoadLinkDataFile(kEmpty, nullptr, 0, 0), nullptr);
  EXPECT_FALSE(GetLinkDataFileTable()->reader.IsOpen());
  EXPECT_EQ(GetLinkDataFileTable()->reader.GetOpenCount(), 0u);
  EXPECT_EQ(GetLinkDataFileSize(kLinkDataFileCount), 0u);
  EXPECT_EQ(GetLinkDataFileSize(kEmpty), 0u);
  // The size reported is the unpacked one, not the bytes stored in the data file.
  EXPECT_EQ(GetLinkDataFileSize(kPacked), 300000u);
}

std::atomic<int32_t> g_pieces{0};

TEST_F(LinkDataArchiveTest, StoredFilesGoToDiskInMegabytePieces) {
  Start();
  g_pieces = 0;
  archiveServices_->fileReadAnnounce = [](int32_t delta) {
    // Counts starts only, since the end of each piece is announced too. The 2,621,440 bytes split
    // into two pieces of 1,048,576 and one of 524,288.
    if (delta > 0) ++g_pieces;
  };
  Bytes out(large_.size());
  ASSERT_TRUE(Load(kLarge, 0, 0, &out));
  EXPECT_EQ(out, large_);
  EXPECT_EQ(g_pieces.load(), 3) << "1 MiB, 1 MiB, 0.5 MiB";
}

TEST_F(LinkDataArchiveTest, StreamedAndInMemoryUnpackingAgree) {
  Start();
  Bytes streamed(packed_.size());
  ASSERT_TRUE(Load(kPacked, 0, 0, &streamed));
  EXPECT_EQ(streamed, packed_);

  // Built from the same bytes and block size as the archive's entry, so both ways of unpacking
  // work on equal input.
  const Bytes entry = datawriters::BuildCompressedEntry(packed_, 0x8000);
  Bytes inMemory(packed_.size());
  ASSERT_TRUE(InflateLinkDataEntry(entry.data(), static_cast<uint32_t>(entry.size()), inMemory.data(),
                                   static_cast<uint32_t>(inMemory.size())));
  EXPECT_EQ(inMemory, streamed);

  // Without the file threads the same read runs on the calling thread.
  StopFileThreads(&GetFileThreadBlock());
  Bytes inline_(packed_.size());
  ASSERT_TRUE(Load(kPacked, 0, 0, &inline_));
  EXPECT_EQ(inline_, packed_);
}

TEST_F(LinkDataArchiveTest, PartOfACompressedFileStaysInsideTheCallersBuffer) {
  Start();
  Bytes out(1000, 0xEE);
  // Bytes 70000 to 70899 lie in block 2, which starts at 65536, at 4464 bytes into it. That block
  // unpacks to 32768 bytes, far more than this buffer holds, so it cannot be unpacked straight
  // into it.
  ASSERT_EQ(LoadLinkDataFile(kPacked, out.data(), 70000, 900), out.data());
  EXPECT_EQ(std::memcmp(out.data(), packed_.data() + 70000, 900), 0);
  for (uint32_t i = 900; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  // The last 10 bytes come from the short final block: nine full blocks end at 294912, leaving
  // 5088 bytes for the tenth.
  Bytes tail(300000 - 299990);
  ASSERT_TRUE(Load(kPacked, 299990, 0, &tail));
  EXPECT_EQ(std::memcmp(tail.data(), packed_.data() + 299990, tail.size()), 0);
}

TEST_F(LinkDataArchiveTest, ABlockThatFailsToInflateFailsTheRead) {
  Start();
  const uint32_t freeBefore = Heap().GetFreeBytes();
  EXPECT_EQ(LoadLinkDataFile(kBadBlock, nullptr, 0, 0), nullptr);
  // The ten bytes wanted are near the start of the file, yet the damage halfway through the entry
  // must still fail the read.
  EXPECT_EQ(LoadLinkDataFile(kBadBlock, nullptr, 10, 10), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore) << "a failed read must free what it took";
  // The archive stays usable.
  Bytes out(packed_.size());
  ASSERT_TRUE(Load(kPacked, 0, 0, &out));
  EXPECT_EQ(out, packed_);
}

TEST_F(LinkDataArchiveTest, EntriesThatDoNotFitTheDataFileFail) {
  const LinkDataArchiveWriter::IndexEntry small = writer_.Entry(kSmall);
  // The fields are position, unpacked size, stored size and the compressed flag. The overrides
  // have to come before Start, which writes the index.
  writer_.OverrideEntry(10, {small.position, 100, 50, 0});                 // stored size below the size
  writer_.OverrideEntry(11, {1u << 30, 100, 100, 0});                      // position past the data file
  writer_.OverrideEntry(12, {small.position, 100, 100, 1});                // not a compressed entry
  writer_.OverrideEntry(13, {writer_.Entry(kPacked).position, 300000, 20, 1});  // stored size cut
  Start();
  for (int32_t id : {10, 11, 12, 13}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(LoadLinkDataFile(id, nullptr, 0, 0), nullptr);
  }
  Bytes out(100);
  // A good entry must still load after the four refusals.
  ASSERT_TRUE(Load(kSmall, 0, 0, &out));
}

std::thread::id g_callerThread;
std::atomic<int32_t> g_otherThreadReads{0};
std::atomic<bool> g_overlapSeen{false};
uint8_t* g_destination = nullptr;
uint8_t g_block0Last = 0;

// "FileReader" reads block 1 while the caller unpacks block 0: the read
// below holds "FileReader" until block 0 has landed in the output.
TEST_F(LinkDataArchiveTest, FileReaderReadsTheNextBlockWhileTheCallerInflates) {
  Start();
  const Bytes& data = packed_;
  Bytes out(data.size(), 0);
  g_callerThread = std::this_thread::get_id();
  g_otherThreadReads = 0;
  g_overlapSeen = false;
  g_destination = out.data();
  // Flipping every bit guarantees a value different from the real one, so a change of this byte
  // can only mean that block 0 was written.
  g_block0Last = data[0x8000 - 1] ^ 0xFF;
  out[0x8000 - 1] = g_block0Last;  // differs from the data until block 0 lands
  archiveServices_->fileReadAnnounce = [](int32_t delta) {
    // Skips the ends of reads and any read made on the calling thread, leaving the starts on the
    // file thread.
    if (delta < 0 || std::this_thread::get_id() == g_callerThread) return;
    // Only the second start is held; the first and the later ones pass at once.
    if (++g_otherThreadReads != 2) return;
    g_overlapSeen = WaitFor([] {
      // The last byte of block 0 is polled from the file thread while the caller unpacks. This
      // relies on a whole read unpacking into the caller's buffer as it goes; if all blocks were
      // read first, the byte would not change during the wait.
      return std::atomic_ref<uint8_t>(g_destination[0x8000 - 1]).load(std::memory_order_acquire) != g_block0Last;
    });
  };
  ASSERT_EQ(LoadLinkDataFile(kPacked, out.data(), 0, 0), out.data());
  EXPECT_EQ(out, data);
  EXPECT_GE(g_otherThreadReads.load(), 2) << "blocks are read on \"FileReader\"";
  EXPECT_TRUE(g_overlapSeen.load()) << "block 0 was not unpacked while block 1 was read";
}

std::atomic<bool> g_shutdownMayStart{false};

// Shutting the file system down while a streamed read runs must neither
// pull "FileReader" from under the read nor let it report stale bytes.
TEST_F(LinkDataArchiveTest, ShutdownWaitsForAStreamedReadInProgress) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Needed in each round, because the stopper shut the file system down in the one before.
    Start();
    Bytes out(packed_.size(), 0xEE);
    g_callerThread = std::this_thread::get_id();
    g_otherThreadReads = 0;
    g_shutdownMayStart = false;
    archiveServices_->fileReadAnnounce = [](int32_t delta) {
      if (delta < 0 || std::this_thread::get_id() == g_callerThread) return;
      // The entry has ten blocks, so at the third read on the file thread there is still work
      // ahead when the shutdown begins.
      if (++g_otherThreadReads != 3) return;
      g_shutdownMayStart = true;
      // Holds "FileReader" inside its read long enough for the shutdown to
      // reach the file threads while the read is still running.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    std::thread stopper([] {
      WaitFor([] { return g_shutdownMayStart.load(); });
      ShutdownFileSystem();
    });
    void* got = LoadLinkDataFile(kPacked, out.data(), 0, 0);
    // Joined before the hook is cleared, so that neither the read nor the shutdown is still
    // running when it changes.
    stopper.join();
    archiveServices_->fileReadAnnounce = nullptr;
    // Either outcome is allowed, since the shutdown may fail the read. What may not happen is a
    // success with wrong bytes, and the 0xEE fill makes blocks that were never written stand out.
    if (got != nullptr) {
      EXPECT_EQ(out, packed_) << "a read that succeeded returned wrong bytes";
    }
  }
}

TEST_F(LinkDataArchiveTest, StopOrQuitFailsEveryRead) {
  Start();
  Bytes out(100);
  // This uses flag 0 where the reader's own test uses flag 1; either one stops a read made on the
  // test's thread.
  GetBackReader(0).stop.store(1);
  EXPECT_EQ(LoadLinkDataFile(kSmall, out.data(), 0, 0), nullptr);
  GetBackReader(0).stop.store(0);
  archiveServices_->quitRequested = [] { return true; };
  EXPECT_EQ(LoadLinkDataFile(kSmall, out.data(), 0, 0), nullptr);
  archiveServices_->quitRequested = nullptr;
  // Works again at once: the stop and the quit are looked at for each read and leave no lasting
  // state.
  EXPECT_EQ(LoadLinkDataFile(kSmall, out.data(), 0, 0), out.data());
}

struct IndexCase {
  const char* what;
  void (*damage)(Bytes* index);
};

// Removing or adding 32 bytes leaves the length's remainder modulo 32 unchanged, so those rows
// need a check of the exact length and not just of whole entries.
const IndexCase kIndexCases[] = {
    {"empty index", [](Bytes* i) { i->clear(); }},
    {"short index", [](Bytes* i) { i->resize(i->size() - 32); }},
    {"truncated inside an entry", [](Bytes* i) { i->resize(i->size() - 5); }},
    {"index with trailing bytes", [](Bytes* i) { i->resize(i->size() + 32); }},
};

TEST_F(LinkDataArchiveTest, RefusesIndexesOfTheWrongLength) {
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.what);
    Bytes index = writer_.BuildIndex();
    c.damage(&index);
    // Written directly rather than through Start, which asserts that the file system comes up.
    ASSERT_TRUE(WriteGameFile("LINKDATA.IDX", index));
    EXPECT_FALSE(InitFileSystem());
    EXPECT_FALSE(AreFileThreadsRunning(&GetFileThreadBlock())) << "threads start only with an index";
    EXPECT_EQ(LoadLinkDataFile(kSmall, nullptr, 0, 0), nullptr);
  }
}

TEST_F(LinkDataArchiveTest, MissingIndexFailsStartUp) {
  // Start was not called, so no archive was written for this case.
  EXPECT_FALSE(InitFileSystem());
  EXPECT_EQ(GetLinkDataFileSize(kSmall), 0u);
}

TEST_F(LinkDataArchiveTest, ShutdownStopsTheFileThreadsAndClosesTheDataFile) {
  Start();
  EXPECT_TRUE(AreFileThreadsRunning(&GetFileThreadBlock()));
  Bytes out(100);
  ASSERT_TRUE(Load(kSmall, 0, 0, &out));
  EXPECT_TRUE(GetLinkDataFileTable()->reader.IsOpen());
  EXPECT_EQ(GetLinkDataFileSize(kSmall), small_.size());
  ShutdownFileSystem();
  EXPECT_FALSE(AreFileThreadsRunning(&GetFileThreadBlock()));
  EXPECT_FALSE(GetLinkDataFileTable()->reader.IsOpen());
  EXPECT_EQ(GetFileSystemLock(), nullptr);
  EXPECT_EQ(GetLinkDataFileSize(kSmall), 0u) << "the closed archive's index is forgotten";
  // A second start-up after shutdown works.
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(Load(kSmall, 0, 0, &out));
  EXPECT_EQ(out, small_);
}

TEST_F(LinkDataArchiveTest, ConcurrentReadersAreSerialised) {
  Start();
  std::atomic<int32_t> failures{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t round = 0; round < 5; ++round) {
        // Even-numbered threads begin with the packed file and odd ones with the small one, then
        // each alternates, so streamed and stored reads mix over the one shared reader.
        const int32_t id = (t + round) % 2 == 0 ? kPacked : kSmall;
        const Bytes& expect = id == kPacked ? packed_ : small_;
        Bytes out(expect.size());
        void* got = LoadLinkDataFile(id, out.data(), 0, 0);
        // Failures are only counted here and judged after the join; each thread has its own
        // buffer, so a mismatch points to reads disturbing each other.
        if (got == nullptr || out != expect) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// The redirect of additional-content ids, as a test double over files in
// the program's folder: "dlc<k>.bin" for content number k.
class FolderRedirect : public ILinkDataRedirect {
 public:
  // Looks before indexing, because indexing a map adds the missing key. Content that is not listed
  // gives 0, which leaves the id to the archive.
  uint8_t GetPackByte(uint32_t content) override { return packs.count(content) != 0 ? packs[content] : 0; }
  bool FormatPath(int32_t id, char* path) override {
    // The content number is the distance from the first id, so kFirstDlcFileId + 7 becomes
    // "./dlc7.bin".
    std::snprintf(path, kDlcPathChars, "./dlc%d.bin", id - kFirstDlcFileId);
    return true;
  }
  uint32_t GetFileSize(const char* path) override {
    // Counted so that the test can tell a cached size from one asked for again.
    ++sizeQueries;
    CFileReader reader;
    reader.SetPath(path, false);
    uint8_t probe = 0;
    // Setting a path opens nothing, so one byte is read to open the file before its size is taken.
    // A missing file fails that read and gives 0.
    return reader.Read(&probe, 0, 1) ? static_cast<uint32_t>(reader.GetFileSize()) : 0;
  }
  bool ReadFile(const char* path, void* destination, uint64_t position, uint64_t size) override {
    CFileReader reader;
    reader.SetPath(path, false);
    return reader.Read(destination, position, size);
  }
  std::map<uint32_t, uint8_t> packs;
  int32_t sizeQueries = 0;
};

TEST_F(LinkDataArchiveTest, RedirectedIdsAreReadFromTheirOwnFiles) {
  const int32_t dlcId = kFirstDlcFileId + 7;
  const int32_t archiveId = kFirstDlcFileId + 8;
  // Goes into the writer before Start so that the archive itself holds this id.
  writer_.AddStored(archiveId, small_);
  Start();
  FolderRedirect redirect;
  // A pack byte of 1 sends content 7 to its own file, while the 0 for content 8 keeps it in the
  // archive.
  redirect.packs[7] = 1;
  redirect.packs[8] = 0;
  archiveServices_->redirect = &redirect;

  // Missing file: size 0, asked again next time.
  EXPECT_EQ(GetLinkDataFileSize(dlcId), 0u);
  EXPECT_EQ(GetLinkDataFileSize(dlcId), 0u);
  // A size of 0 is not cached; otherwise a file that appears later, as dlc7.bin does below, would
  // stay unseen.
  EXPECT_EQ(redirect.sizeQueries, 2);
  EXPECT_EQ(LoadLinkDataFile(dlcId, nullptr, 0, 0), nullptr);

  const Bytes dlc = MixedBytes(500, 9);
  ASSERT_TRUE(WriteGameFile("dlc7.bin", dlc));
  EXPECT_EQ(GetLinkDataFileSize(dlcId), 500u);
  const int32_t queries = redirect.sizeQueries;
  EXPECT_EQ(GetLinkDataFileSize(dlcId), 500u);
  EXPECT_EQ(redirect.sizeQueries, queries) << "a known size is cached";
  EXPECT_EQ(CheckDlcFileSize(GetLinkDataFileTable(), dlcId), 500u);

  Bytes out(500);
  ASSERT_TRUE(Load(dlcId, 0, 0, &out));
  EXPECT_EQ(out, dlc);
  Bytes part(90);
  // Size 0 runs to the end here too: 500 - 410 leaves 90 bytes.
  ASSERT_TRUE(Load(dlcId, 410, 0, &part));
  EXPECT_EQ(std::memcmp(part.data(), dlc.data() + 410, 90), 0);

  // Pack byte 0: the archive serves the id, whatever sizes are cached.
  Bytes archived(100);
  // No dlc8.bin exists, so these bytes can only have come from the archive.
  ASSERT_TRUE(Load(archiveId, 0, 0, &archived));
  EXPECT_EQ(archived, small_);
  // Outside the range the redirect is never asked.
  ASSERT_TRUE(Load(kSmall, 0, 0, &archived));
}

}  // namespace

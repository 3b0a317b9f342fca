// The additional-content registry: bundle parsing and its checks, file bits
// and pack bytes, the loaders, the text block, redirection and the bundle
// check on the "CheckBundle" worker.

#include "game/data/dlc/dlc_registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/costume_table.h"
#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_managers_services.h"
#include "sound/managers/voice_manager.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/dlc_bundle_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/se_bank_writer.h"
#include "tools/data_writers/xl_table_writer.h"

using datawriters::DlcBundleWriter;

namespace {

// The bytes of a stage's row in the master data.
constexpr uint32_t kStageRowBytes = 66;

// A text table for language 0 whose row 0 holds `texts`.
std::vector<std::vector<uint8_t>> Texts(std::vector<std::string> texts) {
  // One kind per text keeps the column count equal to the cells of the single row. All the kinds
  // are 0.
  std::vector<uint8_t> kinds(texts.size(), 0);
  std::vector<datawriters::XLCell> row;
  for (const std::string& text : texts) row.emplace_back(text);
  datawriters::XLTableWriter table(kinds);
  table.AddRow(row);
  // The result is a list with one table, because items take their texts as a list of tables. Tests
  // that need a damaged text table cut element 0 of this list.
  return {table.Build()};
}

// Tests here work on two registries. Those that call Register fill registry_, which belongs to the
// fixture, while the bundle check, the path rule and the archive's redirection go through the
// process's registry from GetDlcRegistry. A test that touches the second one puts it back with
// InitDlcRegistry, since it outlives the test.
class DlcRegistryTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The process's registry reaches the archive and the sound managers as
    // the shell installs it.
    archiveServices_->redirect = GetDlcRedirect();
    soundServices_->isItemRegistered = IsServedDlcItemRegistered;
    registry_ = std::make_unique<DlcRegistry>();
    registry_->IdentifyItems();
    // The pack bytes must exist before a bundle is registered. Without them files are still marked
    // as owned, but nothing remembers which pack they came from.
    ASSERT_TRUE(registry_->AllocatePackBytes());
  }
  void TearDown() override {
    // This also runs after a test that has already freed the bytes or never created the text block
    // or costume table, so the three releases must accept having nothing to release.
    registry_->FreePackBytes();
    ReleaseDlcTextBlock();
    ReleaseCostumeTable();
  }

  // The start-up's bundle check on the process's registry, run to its
  // end; false when it did not start or finish.
  bool RunBundleCheck() {
    // The order matters: the registry is reset, then started, and the worker does nothing for it
    // until it is kicked. Progress stays at 0 up to the kick and reaches 1 at the end, so the wait
    // asks for full progress as well as an idle worker.
    InitDlcRegistry();
    if (!StartDlcRegistry()) return false;
    DlcRegistry& registry = GetDlcRegistry();
    registry.GetWorker().Kick();
    return WaitFor([&] { return IsCheckBundleIdle() && registry.GetProgress() == 1.0f; });
  }

  // Returns how many items were newly registered, not how many the bundle lists. Pack 0 stands for
  // the archive, and pack 1 for the first pack bundle in "RES".
  int32_t Register(const Bytes& bundle, uint8_t pack) {
    return registry_->RegisterBundle(bundle.data(), static_cast<uint32_t>(bundle.size()), pack);
  }

  std::unique_ptr<DlcRegistry> registry_;
  ScopedServices<&GetSoundManagersServices, &InstallSoundManagersServices> soundServices_;
};

// ------------------------------------------------------------ bundles ---

TEST_F(DlcRegistryTest, ItemOutsideTheTableIsSkippedAndTheNextOneRegistered) {
  // 9292 is still inside the table and 9293 is the first number past it. The bad item comes first,
  // so the test also shows that the loop goes on after a skipped item.
  const Bytes bundle = DlcBundleWriter().AddItem(9293, {1}).AddItem(9292, {2}).Build();
  EXPECT_EQ(Register(bundle, 0), 1);
  EXPECT_TRUE(registry_->IsItemRegistered(9292));
  EXPECT_FALSE(registry_->IsFileOwned(1));
  EXPECT_TRUE(registry_->IsFileOwned(2));
  // The word holds the item number in its low bits, the file count from bit 22 and two set bits at
  // the top. With one file, 9292 (0x244C) gives 0xC040244C.
  EXPECT_EQ(registry_->GetItemWord(9292), 9292u | 1u << 22 | 0xC0000000u);
}

TEST_F(DlcRegistryTest, FileNumbersPastTheRangeSetNothing) {
  // 44999 is the last valid file number. It stands between two invalid ones, so a rejected number
  // must not end the walk through the list, and 0xFFFFFFFF must not wrap round into the table.
  const Bytes bundle = DlcBundleWriter().AddItem(3, {45000, 44999, 0xFFFFFFFFu}).Build();
  EXPECT_EQ(Register(bundle, 1), 1);
  EXPECT_TRUE(registry_->IsFileOwned(44999));
  EXPECT_EQ(registry_->GetRawPackByte(44999), 1);
  EXPECT_FALSE(registry_->IsFileOwned(45000));
  // Each byte below the one that was set must still hold its unset value, 0xFF, so a write to a
  // wrong index shows up here.
  for (uint32_t k = 0; k < 44999; ++k) ASSERT_EQ(registry_->GetRawPackByte(k), 0xFF) << k;
  // The count bits keep the header's count, ignored numbers included.
  EXPECT_EQ(registry_->GetItemWord(3) >> 22 & 0xFF, 3u);
}

TEST_F(DlcRegistryTest, FirstRegistrationWins) {
  // Item 7 is first registered from pack 1. The second bundle names it again with an additional
  // file 11, beside the new item 8, so its call returns 1.
  EXPECT_EQ(Register(DlcBundleWriter().AddItem(7, {10}).Build(), 1), 1);
  EXPECT_EQ(Register(DlcBundleWriter().AddItem(7, {10, 11}).AddItem(8, {12}).Build(), 0), 1);
  EXPECT_EQ(registry_->GetRawPackByte(10), 1);
  // A duplicate item is dropped whole: file 11 is not marked although no other item claims it, and
  // file 10 keeps the pack of the first registration.
  EXPECT_FALSE(registry_->IsFileOwned(11));
  EXPECT_EQ(registry_->GetRawPackByte(12), 0);
}

// Malformed bundles and items: each registers nothing and is read only
// inside its bytes (the sanitizers catch a stray read).
struct BrokenCase {
  // The name also becomes the suffix of the generated test's name, so two cases must not end up
  // with the same one.
  const char* name;
  // A plain function pointer, so the lambdas of the table cannot capture anything. Each bundle is
  // built when its test runs.
  Bytes (*build)();
};

// The broken items use number 5 and, where they list files, file 1, because those are the two
// entries the test looks up afterwards. A new case has to keep to these numbers or its checks
// prove nothing.
Bytes GoodItem() { return DlcBundleWriter::Container({DlcBundleWriter::ItemHeader(5, {1})}); }

// Each entry breaks one thing. The counts are little-endian: {200, 0, 0, 0} promises 200 entries
// with no table behind it, and four 0xFF bytes give the largest 32-bit count, which overflows when
// multiplied by an entry size in 32 bits.
const BrokenCase kBrokenCases[] = {
    {"empty", [] { return Bytes{}; }},
    {"count without table", [] { return Bytes{200, 0, 0, 0}; }},
    {"huge count", [] { return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}; }},
    {"truncated", [] {
       Bytes bytes = DlcBundleWriter().AddItem(5, {1}).Build();
       // Losing a single byte is enough, since the item then no longer lies wholly inside the
       // bundle.
       bytes.resize(bytes.size() - 1);
       return bytes;
     }},
    {"item past the end", [] {
       datawriters::LinkDataContainerWriter writer(0);
       // The offset is 16 below 2^32. A bounds test that added a length of 16 or more to it in 32
       // bits would wrap to a small number and let the item through.
       writer.Add(GoodItem()).SetOffset(0, 0xFFFFFFF0u);
       return writer.Build();
     }},
    {"header shorter than its pairs", [] {
       Bytes header = DlcBundleWriter::ItemHeader(5, {1, 2});
       // Two files are announced, but the last four bytes of their entries are gone, so the count
       // must be checked against the header's real size before the entries are read.
       header.resize(header.size() - 4);
       return DlcBundleWriter().AddRawItem(DlcBundleWriter::Container({header})).Build();
     }},
    {"header without a count", [] {
       // The header has room for the item number alone, so even reading the count would run past
       // its end.
       return DlcBundleWriter().AddRawItem(DlcBundleWriter::Container({Bytes{5, 0, 0, 0}})).Build();
     }},
    {"more than 255 files", [] {
       // The count has eight bits in the item word. 256 shifted by 22 would be bit 30 and spill
       // into the two flag bits, so 255 files is the limit.
       return DlcBundleWriter().AddItem(5, std::vector<uint32_t>(256, 1)).Build();
     }},
    {"item without a header", [] { return DlcBundleWriter().AddRawItem(DlcBundleWriter::Container({})).Build(); }},
};

class DlcBrokenBundleTest : public DlcRegistryTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(DlcBrokenBundleTest, RegistersNothing) {
  const Bytes bundle = GetParam().build();
  // An empty vector may return any pointer from data(), so null is passed explicitly to cover the
  // call with no bytes at all.
  EXPECT_EQ(registry_->RegisterBundle(bundle.empty() ? nullptr : bundle.data(), uint32_t(bundle.size()), 0), 0);
  EXPECT_FALSE(registry_->IsItemRegistered(5));
  EXPECT_FALSE(registry_->IsFileOwned(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, DlcBrokenBundleTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "huge
                           // count" becomes "huge_count". The cast is needed because isalnum is
                           // undefined for negative char values.
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(DlcRegistryTest, MalformedItemDoesNotStopTheBundle) {
  Bytes shortHeader = DlcBundleWriter::ItemHeader(4, {1, 2});
  // Twelve bytes are too few for the two files this header announces, so item 4 fails while the
  // bundle around it stays well formed.
  shortHeader.resize(12);
  const Bytes bundle =
      DlcBundleWriter().AddRawItem(DlcBundleWriter::Container({shortHeader})).AddItem(6, {3}).Build();
  // The result counts item 6 alone. A bad item costs its own registration, not that of the items
  // after it.
  EXPECT_EQ(Register(bundle, 0), 1);
  EXPECT_FALSE(registry_->IsItemRegistered(4));
  EXPECT_TRUE(registry_->IsItemRegistered(6));
}

TEST_F(DlcRegistryTest, QuitStopsRegistration) {
  // Quit is already requested when the call starts, so even the first item must not be registered.
  archiveServices_->quitRequested = [] { return true; };
  EXPECT_EQ(Register(DlcBundleWriter().AddItem(5, {1}).Build(), 0), 0);
  EXPECT_FALSE(registry_->IsItemRegistered(5));
}

TEST_F(DlcRegistryTest, WithoutPackBytesFilesAreMarkedButNotRedirected) {
  registry_->FreePackBytes();
  // The bundle comes from pack 1, so the pack byte of 0 read below shows that the location was
  // lost and the file falls back to the archive.
  EXPECT_EQ(Register(DlcBundleWriter().AddItem(5, {1}).Build(), 1), 1);
  EXPECT_TRUE(registry_->IsFileOwned(1));
  EXPECT_EQ(registry_->GetPackByte(1), 0);
}

// ------------------------------------------------------------ loaders ---

TEST_F(DlcRegistryTest, CostumeItemsClearTheirFlag) {
  ASSERT_TRUE(AllocateCostumeTable());
  CostumeTable* table = GetCostumeTable();
  // The reset sets the flags to 0xFF and a costume loader writes 0, so the value tells whether the
  // loader ran for that position.
  ResetCostumeTable(table);
  // Loaders need a second container entry; the header alone loads nothing.
  const Bytes bundle = DlcBundleWriter()
                           .AddItem(265, {}, Texts({"x"}))
                           .AddItem(2685, {}, Texts({"x"}))
                           .AddItem(251, {})
                           .Build();
  // Items 265 and 251 lie in the same group, where the position is the item number less 242: 23
  // and 9. Item 251 has no second entry, so it counts as registered while its flag stays 0xFF.
  EXPECT_EQ(Register(bundle, 0), 3);
  EXPECT_EQ(table->flags[0][23], 0);
  EXPECT_EQ(table->flags[1][24], 0);
  EXPECT_EQ(table->flags[0][9], 0xFF);
  EXPECT_TRUE(registry_->IsItemRegistered(251));
}

// A load replaces what the items brought; reloading a bundle brings it back
// for its registered items only, each once per pass.
TEST_F(DlcRegistryTest, ReloadingABundleLoadsItsRegisteredItemsOnce) {
  ASSERT_TRUE(AllocateCostumeTable());
  CostumeTable* table = GetCostumeTable();
  ResetCostumeTable(table);
  const Bytes registered = DlcBundleWriter().AddItem(265, {}, Texts({"x"})).AddItem(251, {}).Build();
  const Bytes unregistered = DlcBundleWriter().AddItem(2685, {}, Texts({"x"})).Build();
  // The same item in a bundle that replaced the one it was registered from.
  const Bytes replaced = DlcBundleWriter().AddItem(265, {}, Texts({"y"})).Build();
  ASSERT_EQ(Register(registered, 0), 2);
  // Registration has already cleared the flag of item 265. Resetting the table plays the part of a
  // load, which throws that effect away.
  ResetCostumeTable(table);
  ASSERT_EQ(table->flags[0][23], 0xFF);

  // One mark for each item, shared by the calls of one pass. It is what keeps an item from being
  // loaded twice, so a new pass needs a zeroed array.
  std::vector<uint8_t> loaded(kDlcItemCount, 0);
  // The marks are still all zero here, so the refusal comes from the entry not matching. It must
  // not mark item 265 either, or the next call could not load it.
  EXPECT_EQ(registry_->ReloadBundleItems(replaced.data(), static_cast<uint32_t>(replaced.size()), loaded.data()), 0);
  EXPECT_EQ(table->flags[0][23], 0xFF) << "only the entry it was registered from";
  // The result is 2 because item 251 counts too, although it has nothing to load.
  EXPECT_EQ(registry_->ReloadBundleItems(registered.data(), static_cast<uint32_t>(registered.size()), loaded.data()), 2);
  EXPECT_EQ(table->flags[0][23], 0);
  // The same bundle gives 0 the second time, since both its items are now marked.
  EXPECT_EQ(registry_->ReloadBundleItems(registered.data(), static_cast<uint32_t>(registered.size()), loaded.data()), 0);
  EXPECT_EQ(
      registry_->ReloadBundleItems(unregistered.data(), static_cast<uint32_t>(unregistered.size()), loaded.data()), 0);
  EXPECT_EQ(table->flags[1][24], 0xFF) << "an item never registered stays out";
}

// The whole pass after a load: nothing before the bundle check has ended,
// then the same bundles the check read.
TEST_F(DlcRegistryTest, ApplyingToTheGameStateWaitsForTheCheckAndReadsItsBundles) {
  ASSERT_TRUE(AllocateCostumeTable());
  CostumeTable* table = GetCostumeTable();
  datawriters::LinkDataArchiveWriter writer;
  // One item comes from an archive bundle and the other from a pack bundle, so that applying has
  // to reach both sources.
  writer.AddStored(kDlcArchiveBundleFirst, DlcBundleWriter().AddItem(265, {}, Texts({"x"})).Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(WriteGameFile("RES/00001T.bin", DlcBundleWriter().AddItem(2685, {}, Texts({"x"})).Build()));
  ASSERT_TRUE(InitFileSystem());

  InitDlcRegistry();
  ResetCostumeTable(table);
  ApplyDlcToGameState();
  EXPECT_EQ(table->flags[0][23], 0xFF) << "nothing is known before the check";

  ASSERT_TRUE(RunBundleCheck());
  // The check itself runs the loaders. Without this reset the flags would already be 0 and the two
  // checks after ApplyDlcToGameState would prove nothing.
  ResetCostumeTable(table);
  ApplyDlcToGameState();
  EXPECT_EQ(table->flags[0][23], 0);
  EXPECT_EQ(table->flags[1][24], 0);

  // Shutdown followed by a fresh init leaves the process's registry empty for whichever test runs
  // next.
  ShutdownDlcRegistry();
  InitDlcRegistry();
}

TEST_F(DlcRegistryTest, TextsLandInTheirFields) {
  ASSERT_TRUE(CreateDlcTextBlock());
  const DlcTextBlock& block = *GetDlcTextBlock();
  // The stored text is cut at 17 characters, so "tail" must be missing from what is read back.
  const std::string full17 = "ABCDEFGHIJKLMNOPQ";
  // Items that bring records besides their texts need them whole.
  const std::vector<Bytes> modelPart = {Bytes{}, Bytes{}, DlcBundleWriter::Container({Bytes{0, 0}, Bytes{}, Bytes{}})};
  const std::vector<Bytes> stage = {DlcBundleWriter::RowTable(Bytes(kStageRowBytes, 0))};
  const std::vector<Bytes> appearance = {Bytes(16, 0), Bytes(26, 0)};
  const Bytes bundle = DlcBundleWriter()
                           .AddItem(6689, {}, Texts({full17 + "tail"}), modelPart)
                           .AddItem(6423, {}, Texts({"a", "b", "c"}))
                           .AddItem(6473, {}, Texts({"stage", "about"}), stage)
                           .AddItem(7551 + 264 + 140, {}, Texts({"half", "second"}), appearance)
                           .AddItem(6648, {}, Texts({"none"}))
                           .Build();
  // All five items register, including 6648, whose text has no destination checked here.
  EXPECT_EQ(Register(bundle, 0), 5);
  EXPECT_EQ(std::string(block.Get(15, 8)), full17);
  // The three columns of one row go to three neighbouring fields, 11 to 13, at the same slot.
  EXPECT_STREQ(block.Get(11, 78), "a");
  EXPECT_STREQ(block.Get(12, 78), "b");
  EXPECT_STREQ(block.Get(13, 78), "c");
  EXPECT_STREQ(GetDlcTableText(DLC_TEXT_STAGE_NAME, 120), "stage");
  EXPECT_STREQ(GetDlcTableText(DLC_TEXT_STAGE_TEXT, 120), "about");
  // Position 140 is slot 76 of the second half.
  EXPECT_STREQ(block.GetHalf(5, 76, false), "half");
  EXPECT_STREQ(block.GetHalf(6, 76, false), "second");
  EXPECT_TRUE(registry_->IsItemRegistered(6648));
}

TEST_F(DlcRegistryTest, BrokenTextTableStoresNothingButRegisters) {
  ASSERT_TRUE(CreateDlcTextBlock());
  std::vector<std::vector<uint8_t>> texts = Texts({"name"});
  // Ten bytes are not a whole table. The loader must give up on the texts without undoing the
  // registration or the marking of file 4.
  texts[0].resize(10);
  EXPECT_EQ(Register(DlcBundleWriter().AddItem(6689, {4}, texts).Build(), 0), 1);
  EXPECT_STREQ(GetDlcTextBlock()->Get(15, 8), "");
  EXPECT_TRUE(registry_->IsItemRegistered(6689));
  EXPECT_TRUE(registry_->IsFileOwned(4));
}

// --------------------------------------------------------- text block ---

TEST(DlcTextBlockTest, SlotsOutsideTheFieldsAreIgnored) {
  auto block = std::make_unique<DlcTextBlock>();
  struct Case {
    int32_t field;
    int32_t slot;
    bool stored;
  };
  // The cases sit on the edges: field 1 takes slots 140 to 179 and field 15 ends at slot 57.
  // Fields 0 and 16 lie outside the range, and field 5 is split into halves, so plain Set refuses
  // it.
  const Case cases[] = {{1, 139, false}, {1, 140, true}, {1, 179, true}, {1, 180, false}, {0, 140, false},
                        {16, 8, false},  {15, 57, true}, {15, 58, false}, {5, 68, false}};
  for (const Case& c : cases) {
    // A refused Set is silent, and reading the same place gives an empty string rather than null,
    // so callers can use the result directly.
    block->Set(c.field, c.slot, "t");
    EXPECT_STREQ(block->Get(c.field, c.slot), c.stored ? "t" : "") << c.field << "/" << c.slot;
  }
  // Halves: slot 68..199; the second half ends at position 263.
  block->SetHalf(5, 68, true, "first");
  block->SetHalf(5, 199, false, "last");
  block->SetHalf(5, 200, false, "past");
  EXPECT_STREQ(block->GetAt(5, 0), "first");
  EXPECT_STREQ(block->GetAt(5, 263), "last");
  EXPECT_STREQ(block->GetHalf(5, 200, false), "");
  block->Clear();
  EXPECT_STREQ(block->GetAt(5, 0), "");
}

TEST(DlcTextBlockTest, FullWidthTextIsTerminatedAndShorterTextOverwritesIt) {
  auto block = std::make_unique<DlcTextBlock>();
  // 205 characters fill this field completely, so the terminator needs a place of its own behind
  // them.
  const std::string wide(205, 'w');
  block->Set(13, 127, wide.c_str());
  EXPECT_EQ(std::string(block->Get(13, 127)), wide);
  block->Set(13, 127, "short");
  EXPECT_STREQ(block->Get(13, 127), "short");
  // Null counts as an empty text and clears what the slot held.
  block->Set(13, 127, nullptr);
  EXPECT_STREQ(block->Get(13, 127), "");
}

// -------------------------------------------------------- redirection ---

TEST_F(DlcRegistryTest, PathsFollowThePackByte) {
  // File 0 comes from the archive's pack 0 and file 12345 from pack 1. File 7 is left unregistered
  // to show the path used when no item owns the file.
  Register(DlcBundleWriter().AddItem(1, {0}).Build(), 0);
  Register(DlcBundleWriter().AddItem(2, {12345}).Build(), 1);
  struct Case {
    int32_t id;
    bool formatted;
    const char* path;
  };
  // Additional ids start at 30,607, so id 31,000 is content index 393. The range covers 45,000
  // ids, and the ids just below and just above it are refused.
  const Case cases[] = {
      {kFirstDlcFileId, true, "./data/_lang_specific/tw/dlc/data/00000.bin"},
      {kFirstDlcFileId + 12345, true, "./RES/D12345T.bin"},
      {kFirstDlcFileId + 7, true, "./data/dlc/data/00007.bin"},
      // The number in the name is the content index, not the id.
      {31000, true, "./data/dlc/data/00393.bin"},
      {kFirstDlcFileId + kDlcFileIdCount - 1, true, "./data/dlc/data/44999.bin"},
      {kFirstDlcFileId - 1, false, ""},
      {kFirstDlcFileId + 45000, false, ""},
  };
  for (const Case& c : cases) {
    char path[kDlcPathChars] = {};
    EXPECT_EQ(registry_->FormatPath(c.id, path), c.formatted) << c.id;
    if (c.formatted) {
      EXPECT_STREQ(path, c.path);
    }
  }
}

// The process's path rule follows the process's registry: id 30,707
// registered from a pack file is that pack's file.
TEST_F(DlcRegistryTest, TheProcesssPathRuleFollowsItsRegistry) {
  InitDlcRegistry();
  DlcRegistry& registry = GetDlcRegistry();
  // This is the process's registry, not registry_, so the pack bytes allocated by SetUp do not
  // serve it.
  ASSERT_TRUE(registry.AllocatePackBytes());
  const Bytes bundle = DlcBundleWriter().AddItem(3, {100}).Build();
  registry.RegisterBundle(bundle.data(), static_cast<uint32_t>(bundle.size()), kDlcPackFile);
  char path[kDlcPathChars] = {};
  EXPECT_TRUE(DlcFilePath(30707, path));
  EXPECT_STREQ(path, "./RES/D00100T.bin");
  EXPECT_FALSE(DlcFilePath(kFirstDlcFileId - 1, path));
  // The bytes are freed before the reset, so later tests find no redirection left over.
  registry.FreePackBytes();
  InitDlcRegistry();
}

// Each pass starts from a cleared location table: a content file whose
// bundle is gone is no longer taken from its old folder.
TEST_F(DlcRegistryTest, ARegistrationPassClearsTheLocationTableFirst) {
  // The archive holds no bundles and "RES" has no pack, so the pass below registers nothing and
  // whatever it changes comes from clearing.
  ASSERT_TRUE(WriteArchive(datawriters::LinkDataArchiveWriter()));
  ASSERT_TRUE(InitFileSystem());
  const Bytes bundle = DlcBundleWriter().AddItem(5, {30}).Build();
  Register(bundle, kDlcPackFile);
  ASSERT_EQ(registry_->GetRawPackByte(30), kDlcPackFile);
  RegisterAdditionalContent(registry_.get());
  EXPECT_EQ(registry_->GetRawPackByte(30), kDlcPackNone);
  // A null registry must be accepted without doing anything.
  RegisterAdditionalContent(nullptr);
}

// The whole start-up: archive bundles, a pack bundle in "RES", and reads
// of a registered pack file through the archive.
TEST_F(DlcRegistryTest, BundleCheckRegistersArchiveAndPackBundles) {
  const Bytes archiveBundle = DlcBundleWriter().AddItem(10, {20}).Build();
  // Item 10 is in both bundles with different files. The archive is read first, so its file 20
  // counts and file 21 of the pack stays unowned.
  const Bytes packBundle = DlcBundleWriter().AddItem(10, {21}).AddItem(11, {22}).Build();
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kDlcArchiveBundleFirst, archiveBundle).AddStored(kFirstDlcFileId + 20, Bytes{1, 2, 3});
  // 30,604 is missing: 30,605 is never tried.
  writer.AddStored(kDlcArchiveBundleLast, DlcBundleWriter().AddItem(12, {23}).Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(WriteGameFile("RES/00001T.bin", packBundle));
  ASSERT_TRUE(WriteGameFile("RES/D00022T.bin", Bytes{9, 8, 7, 6}));
  ASSERT_TRUE(InitFileSystem());

  InitDlcRegistry();
  ASSERT_TRUE(StartDlcRegistry());
  DlcRegistry& registry = GetDlcRegistry();
  // Starting only prepares the check. Progress must still be 0 here, because the worker has not
  // been kicked yet.
  EXPECT_EQ(registry.GetProgress(), 0.0f);
  registry.GetWorker().Kick();
  ASSERT_TRUE(WaitFor([&] { return IsCheckBundleIdle() && registry.GetProgress() == 1.0f; }));

  EXPECT_TRUE(registry.IsItemRegistered(10));
  EXPECT_TRUE(registry.IsItemRegistered(11));
  EXPECT_FALSE(registry.IsItemRegistered(12));
  EXPECT_EQ(registry.GetRawPackByte(20), 0);
  EXPECT_FALSE(registry.IsFileOwned(21));
  EXPECT_EQ(GetLinkDataPackByte(kFirstDlcFileId + 22), 1);

  Bytes fromArchive(3);
  EXPECT_NE(LoadLinkDataFile(kFirstDlcFileId + 20, fromArchive.data(), 0, 0), nullptr);
  EXPECT_EQ(fromArchive, (Bytes{1, 2, 3}));
  // The archive has no entry for this id. The size of 4 comes from the loose file
  // "RES/D00022T.bin", which shows that size queries are redirected as well as loads.
  EXPECT_EQ(GetLinkDataFileSize(kFirstDlcFileId + 22), 4u);
  Bytes fromPack(4);
  EXPECT_NE(LoadLinkDataFile(kFirstDlcFileId + 22, fromPack.data(), 0, 0), nullptr);
  EXPECT_EQ(fromPack, (Bytes{9, 8, 7, 6}));

  ShutdownDlcRegistry();
  EXPECT_EQ(GetLinkDataPackByte(kFirstDlcFileId + 22), 0) << "nothing is redirected after shutdown";
  // The reference stays usable after shutdown; only the bytes behind it are gone.
  EXPECT_EQ(registry.GetPackBytes(), nullptr);
  InitDlcRegistry();
}

// A pack bundle must be smaller than the 1 MiB work buffer: one of
// exactly 1,048,576 bytes is passed over, one a byte shorter is read.
TEST_F(DlcRegistryTest, PackBundleOfOneMebibyteIsNotRegistered) {
  Bytes tooLarge = DlcBundleWriter().AddItem(13, {24}).Build();
  // Zeros are appended behind a valid bundle, so the file size is the sole reason for refusing it.
  tooLarge.resize(kDlcBundleBufferBytes, 0);
  Bytes largest = DlcBundleWriter().AddItem(14, {25}).Build();
  largest.resize(kDlcBundleBufferBytes - 1, 0);
  ASSERT_TRUE(WriteArchive(datawriters::LinkDataArchiveWriter()));
  ASSERT_TRUE(WriteGameFile("RES/00002T.bin", tooLarge));
  // There is no pack 1 and pack 2 is refused, yet pack 3 must still be read. A gap ends the search
  // among the archive bundles but not among the packs.
  ASSERT_TRUE(WriteGameFile("RES/00003T.bin", largest));
  ASSERT_TRUE(InitFileSystem());

  ASSERT_TRUE(RunBundleCheck());
  DlcRegistry& registry = GetDlcRegistry();
  EXPECT_FALSE(registry.IsItemRegistered(13));
  EXPECT_TRUE(registry.IsItemRegistered(14));
  ShutdownDlcRegistry();
  InitDlcRegistry();
}

// After the bundles the sound managers take up the newest sound bank and
// the voice packs of registered items; while the registry runs they see
// which items are registered.
TEST_F(DlcRegistryTest, BundleCheckHandsTheSoundsToTheManagers) {
  // The sound-effect manager hands its banks to a sound device.
  struct SoundAllocator : TestAllocator {
    bool IsThreadSafe() override { return true; }
  } soundAllocator;
  pf::testkit::AudioCapture capture;
  hxgl::SoundDeviceCreateParam param;
  hxgl::CSoundDevice* device = hxgl::CreateSoundDevice(&param, &soundAllocator);
  ASSERT_NE(device, nullptr);
  datawriters::SeBankImage image;
  image.cues = {datawriters::SeCueImage{}};
  const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
  datawriters::LinkDataContainerWriter bank(0);
  // The header block goes in before the data block; the manager gets the bank as these two entries
  // in this order.
  bank.Add(datawriters::BuildSeBankFile("_HBW", blocks.header)).Add(datawriters::BuildSeBankFile("_DBW", blocks.data));
  datawriters::LinkDataContainerWriter pack(0);
  pack.Add(Bytes{5, 6, 7, 8});
  datawriters::LinkDataArchiveWriter writer;
  // The item lists content indexes, not ids, so the voice pack 73630 is written as 73630 - 30607 =
  // 43023.
  writer.AddStored(kDlcArchiveBundleFirst, DlcBundleWriter().AddItem(6649, {73630 - kFirstDlcFileId}).AddItem(6273, {}).Build())
      .AddStored(30426, bank.Build())
      .AddStored(73630, pack.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  // The managers must exist before the check runs, because it hands the sounds over at its end.
  ASSERT_TRUE(CreateBgmManager());
  ASSERT_TRUE(CreateSeManager());
  ASSERT_TRUE(CreateVoiceManager());

  ASSERT_TRUE(RunBundleCheck());

  EXPECT_EQ(GetSeManager()->GetBankId(6, 0), kSeBankNewestDlc);
  ASSERT_NE(GetVoiceManager()->GetPackTable(0), nullptr);
  EXPECT_EQ(GetVoiceManager()->GetPackTable(0)->GetSubFileCount(), 1u);
  EXPECT_EQ(GetVoiceManager()->GetPackTable(1), nullptr);
  EXPECT_TRUE(IsBgmTrackAvailable(700));
  EXPECT_FALSE(IsBgmTrackAvailable(701));

  ShutdownDlcRegistry();
  // Availability is asked of the registry each time, so the track disappears as soon as the
  // registry shuts down.
  EXPECT_FALSE(IsBgmTrackAvailable(700));
  InitDlcRegistry();
  // The managers go in the reverse order of their creation, and the device they used is released
  // last.
  DestroyVoiceManager();
  DestroySeManager();
  DestroyBgmManager();
  device->Release();
}

}  // namespace

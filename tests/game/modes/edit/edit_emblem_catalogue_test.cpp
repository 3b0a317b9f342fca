// The emblem catalogue: list captions by edit-data row, the import file
// names as the file list shows them, the lists' items, and the picture
// import run from start to its result (messages, stored pictures, the
// stored-picture cursor handed back).

#include "game/modes/edit/edit_emblem_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/modes/edit/edit_param_desc.h"
#include "pf/os/path.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/sample_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs each case over a private documents folder and drops the import state afterwards, so files,
// folder words and the hidden-folder switch set by one test do not reach the next.
class EmblemCatalogueTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    SetImportFolderWords("Maker", "Product");
    pf::os::SetDocumentsFolderHidden(false);
  }
  void TearDown() override {
    // The import state outlives a test body that does not free it itself, so it goes here, before
    // the base fixture takes its own data down.
    FreeImportState();
    SetImportFolderWords(nullptr, nullptr);
    pf::os::SetDocumentsFolderHidden(false);
    EditWorkFixture::TearDown();
  }
  // Ends in a slash, so callers append a file name directly: with "Import" it gives
  // <documents>/Maker/Product/Import/.
  std::string Folder(const char* leaf) const { return sandbox_.Documents() + "/Maker/Product/" + leaf + "/"; }
  // Creates the Import folder on demand. A test that does not call this has no import files, which
  // is how the no-files result is reached.
  void WriteImport(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories(Folder("Import"));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // is complete before an import looks for it.
    std::ofstream(Folder("Import") + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  pf::testkit::Sandbox sandbox_;
};

// ---------------------------------------------------------- captions and names

TEST_F(EmblemCatalogueTest, LinesShowTheirEditDataRow) {
  // The pick lists' lines are simple lines: their update sets the text
  // that the simple line's draw centres.
  CUiSimpleLineFlagShape shape;
  CUiSimpleLineFlagSymbolType flagKind;
  CUiSimpleLineFlagLogo logo;
  CUiSimpleLineSoldierSymbolType soldierKind;
  CUiSimpleLineSoldierShapeType soldierShape;
  CUiLineSoldierProtector armour;
  const struct {
    // A pointer to the shared base lets one loop drive six different line types. The row is a base
    // of the type plus the item: shape 6 is 300 + 6, soldier shape 5 is 236 + 5. Both symbol kinds
    // count from 210, and a logo of -1 has no row and shows nothing.
    CUiSimpleLineTmpl<int32_t>* line;
    int32_t item;
    const char* caption;
  } cases[] = {
      {&shape, 6, "R306"},       {&flagKind, 2, "R212"}, {&soldierKind, 3, "R213"}, {&soldierShape, 5, "R241"},
      {&armour, 59, "R359"},     {&logo, 159, "R459"},   {&logo, -1, ""},
  };
  for (const auto& c : cases) {
    c.line->item = c.item;
    c.line->Update();
    EXPECT_STREQ(c.line->text, c.caption) << c.item;
  }
}

TEST_F(EmblemCatalogueTest, EditDataTextOfANegativeRowIsRowZero) {
  EXPECT_STREQ(GetEditDataText(-1), "R0");
  EXPECT_STREQ(GetEditDataText(699), "R699");
  // Row 699 is the last one. Only the low side is clamped, so a row past the end gives an empty
  // text and not the last row's.
  EXPECT_STREQ(GetEditDataText(700), "") << "past the table";
  DestroyEditTable();
  EXPECT_STREQ(GetEditDataText(-1), "") << "no table";
  // Puts the table back, so the fixture's teardown starts from the same state as after the other
  // tests.
  ASSERT_TRUE(CreateEditTable());
}

TEST_F(EmblemCatalogueTest, ImportNamesAreCutTo40BytesOfWholeCharacters) {
  EXPECT_STREQ(GetImportLineName(0), "") << "no import state";
  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  const std::string long50(50, 'a');
  // 39 single bytes, then a double-byte character across the cut.
  const std::string across = std::string(39, 'b') + "\xA4\x41" + "c.bmp";
  // Fills the whole name field and leaves no room for a terminator, which is why it is copied with
  // memcpy: snprintf would cut the last byte to terminate it.
  const std::string unterminated(kImportNameBytes, 'z');
  std::snprintf(state->names[0], kImportNameBytes, "%s", "short.jpg");
  std::snprintf(state->names[1], kImportNameBytes, "%s", long50.c_str());
  std::snprintf(state->names[2], kImportNameBytes, "%s", across.c_str());
  std::memcpy(state->names[3], unterminated.data(), kImportNameBytes);
  state->fileCount = 4;
  EXPECT_STREQ(GetImportLineName(0), "short.jpg");
  EXPECT_EQ(std::string(GetImportLineName(1)), std::string(40, 'a'));
  // The double-byte character takes bytes 40 and 41. A plain cut at 40 would keep only its first
  // half, so the whole character is dropped and 39 bytes remain.
  EXPECT_EQ(std::string(GetImportLineName(2)), std::string(39, 'b'));
  EXPECT_EQ(std::string(GetImportLineName(3)), std::string(40, 'z'));
  EXPECT_STREQ(GetImportLineName(4), "") << "past the files found";
  EXPECT_STREQ(GetImportLineName(-1), "");
}

// ------------------------------------------------------------------- the lists

template <class Win>
int32_t ListCount(Win& list) {
  // The items are built only after the list is set up. Calling this twice on one list must give
  // the new count and not the sum, as the file list test relies on with 3 and then 25 files.
  list.SetUp();
  list.RebuildList();
  return list.Data()->count;
}

TEST_F(EmblemCatalogueTest, ListsHoldTheirItemsWithAllContentPresent) {
  DlcRegistry& dlc = GetDlcRegistry();
  dlc.Init();
  // Registers 2300 ids with no data behind them. The lists filter by which content is present, so
  // this lets them show their full counts.
  for (uint32_t id = 6700; id < 9000; ++id) dlc.RegisterDlcItem(0, id, nullptr, 0, DlcView{});
  CFlagShapeListWin shape;
  CFlagDesignListWin design;
  FlagEmblemLists::KindList kinds;
  FlagEmblemLists::SymbolList symbols;
  FlagEmblemLists::LogoList logos;
  FlagEmblemLists::StillList stills;
  FlagEmblemLists::DeviceList device;
  CSoldierProtectorListWin armour;
  CSoldierShapeTypeListWin soldierShape;
  SoldierEmblemLists::KindList soldierKinds;
  SoldierEmblemLists::LogoList soldierLogos;
  EXPECT_EQ(ListCount(shape), 7);
  EXPECT_EQ(ListCount(design), 22);
  EXPECT_EQ(ListCount(kinds), 4) << "a logo is present: all four kinds";
  EXPECT_EQ(ListCount(symbols), 120);
  EXPECT_EQ(ListCount(logos), 40);
  EXPECT_EQ(ListCount(stills), 20);
  EXPECT_EQ(ListCount(device), 0);
  EXPECT_EQ(ListCount(armour), 60);
  EXPECT_EQ(ListCount(soldierShape), 6);
  EXPECT_EQ(ListCount(soldierKinds), 4);
  EXPECT_EQ(ListCount(soldierLogos), 40);
  // The registry is shared by the process, so it is initialised again and the ids registered above
  // do not carry over into later tests.
  dlc.Init();
}

TEST_F(EmblemCatalogueTest, FileListShowsAtMostTwentyOfTheFilesFound) {
  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  FlagEmblemLists::FileList files;
  SoldierEmblemLists::FileList soldierFiles;
  state->fileCount = 3;
  EXPECT_EQ(ListCount(files), 3);
  state->fileCount = 25;
  EXPECT_EQ(ListCount(files), 20);
  EXPECT_EQ(ListCount(soldierFiles), 20);
}

// --------------------------------------------------------- the picture import

struct FakeImportOwner : IEmblemImportOwner {
  // Each callback except the cursor query appends a word to one log, so a test can compare the
  // exact order of what the run asked for as well as the fact that it asked.
  void OpenImportDeviceList() override { calls.push_back("device"); }
  void OpenImportFileList() override { calls.push_back("files"); }
  // The return value says whether a notice stays on screen. With false the run closes the lists
  // and ends within the same step; with true it waits for OnEmblemImportNoticeClosed.
  bool ShowImportResult(int32_t row) override {
    calls.push_back("message " + std::to_string(row));
    return noticeUp;
  }
  void CloseImportLists() override { calls.push_back("close"); }
  int32_t GetStillListCursor() override { return stillCursor; }
  // Logs the cursor first and the result second: "ended 7 ..." means that the value given by
  // GetStillListCursor came back unchanged.
  void OnImportEnded(int32_t cursor, int32_t result) override {
    calls.push_back("ended " + std::to_string(cursor) + " " + std::to_string(result));
  }
  std::vector<std::string> calls;
  int32_t stillCursor = 0;
  bool noticeUp = false;
};

using Calls = std::vector<std::string>;

TEST_F(EmblemCatalogueTest, FolderProblemsEndWithTheirMessageAndNoPictureStored) {
  const struct {
    bool hideDocuments;
    bool writeBroken;
    const char* message;
    int32_t result;
  } cases[] = {
      {true, false, "message 31", kImportResultFolderError},
      {false, false, "message 30", kImportResultNoFiles},
  };
  for (const auto& c : cases) {
    pf::os::SetDocumentsFolderHidden(c.hideDocuments);
    FakeImportOwner owner;
    owner.stillCursor = 7;
    EmblemImportRun run;
    ASSERT_TRUE(OpenFlagPictureImport(&run, &owner, 7));
    // Opening has already found the folder problem, so nothing is browsed, but the message is left
    // to the first step.
    EXPECT_FALSE(IsImportBrowsing());
    StepEmblemImport(&run, &owner, GetEmblemImportState());
    EXPECT_FALSE(run.importing);
    EXPECT_EQ(owner.calls, (Calls{"device", c.message, "close", "ended 7 " + std::to_string(c.result)}));
    pf::os::SetDocumentsFolderHidden(false);
  }
  EXPECT_FALSE(std::filesystem::exists(Folder("Savedata") + "ImportImageSave07.dat"));
}

TEST_F(EmblemCatalogueTest, RunEndsOnlyOnceTheResultNoticeHasClosed) {
  FakeImportOwner owner;
  owner.noticeUp = true;
  owner.stillCursor = 2;
  EmblemImportRun run;
  // A notice closing on a run that was not started must do nothing; the log checked below would
  // show any call made here.
  OnEmblemImportNoticeClosed(&run, &owner);
  ASSERT_TRUE(OpenFlagPictureImport(&run, &owner, 2));
  OnEmblemImportNoticeClosed(&run, &owner);
  EXPECT_EQ(owner.calls, (Calls{"device"})) << "no notice is up yet";
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  // A second step while the notice is up must not show the message again or end the run.
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  EXPECT_EQ(owner.calls, (Calls{"device", "message 30"}));
  EXPECT_TRUE(run.importing);
  OnEmblemImportNoticeClosed(&run, &owner);
  EXPECT_EQ(owner.calls, (Calls{"device", "message 30", "close", "ended 2 6"}));
  EXPECT_FALSE(run.importing);
}

TEST_F(EmblemCatalogueTest, CancelInTheFileListEndsWithoutAMessage) {
  // Ten filler bytes are no picture, but the names are enough for the files to be found and
  // listed; this test does not confirm either of them.
  WriteImport("a.bmp", Bytes(10, 1));
  WriteImport("b.jpg", Bytes(10, 2));
  FakeImportOwner owner;
  owner.stillCursor = 3;
  EmblemImportRun run;
  ASSERT_TRUE(OpenSoldierPictureImport(&run, &owner, 3));
  EXPECT_TRUE(IsImportBrowsing());
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  EXPECT_EQ(owner.calls, (Calls{"device", "files"})) << "the file list opens once";
  ImportState* state = GetEmblemImportState();
  MoveEmblemImportCursor(state, 1);
  EXPECT_EQ(state->currentIndex, 1u);
  // Two files were found, so the indexes are 0 and 1. A move to 2 is ignored and the choice stays
  // at 1; it does not wrap round or clamp.
  MoveEmblemImportCursor(state, 2);
  EXPECT_EQ(state->currentIndex, 1u) << "past the files found";
  StepEmblemImport(&run, &owner, state);
  CancelEmblemImport(state);
  // The step after the cancel is the one that closes the lists and reports the end to the owner.
  StepEmblemImport(&run, &owner, state);
  EXPECT_EQ(owner.calls, (Calls{"device", "files", "close", "ended 3 1"}));
  EXPECT_FALSE(run.importing);
  EXPECT_FALSE(IsImportBrowsing()) << "the ended run no longer browses";
}

TEST_F(EmblemCatalogueTest, ConfirmWithoutADecodablePictureSaysSo) {
  // The name passes for a bitmap but the bytes do not start with a bitmap header, so the file is
  // listed and fails only when it is decoded.
  WriteImport("broken.bmp", Bytes(100, 1));
  FakeImportOwner owner;
  EmblemImportRun run;
  ASSERT_TRUE(OpenFlagPictureImport(&run, &owner, 0));
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  DecideEmblemImport(GetEmblemImportState(), 0);
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  EXPECT_EQ(owner.calls, (Calls{"device", "files", "message 32", "close", "ended 0 2"}));
  EXPECT_FALSE(std::filesystem::exists(Folder("Savedata") + "ImportImageSave00.dat"));
}

TEST_F(EmblemCatalogueTest, ConfirmedPictureIsStoredInTheTargetSlot) {
  // The decoder draws the picture through the process's device.
  SystemArena system;
  pf::wnd::HWnd window = pf::testkit::MakeTestWindow("EmblemCatalogueTest", 320, 240);
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.focusWindow = window;
  param.reset.deviceWindow = window;
  hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
  ASSERT_NE(device, nullptr);
  const hxgl::S_DX9_GD_DISPLAY_MODE mode;
  ASSERT_TRUE(device->Reset(&mode, true));
  static uint8_t arena[kImportAllocatorBytes];
  hxgl::CMemoryAllocator allocator;
  ASSERT_TRUE(allocator.InitOver(arena, sizeof arena));
  // Asking for the state with this allocator before the import opens makes the later calls, which
  // pass none, work on the state created here.
  ASSERT_NE(GetImportState(&allocator), nullptr);
  WriteImport("a.bmp", MakeBmpFile(16, 16, 24, false));
  FakeImportOwner owner;
  owner.stillCursor = 12;
  EmblemImportRun run;
  EXPECT_FALSE(DrawImportPreview()) << "no import yet";
  ASSERT_TRUE(OpenFlagPictureImport(&run, &owner, 12));
  // The first file is decoded while the import opens, before any step has run.
  ASSERT_EQ(GetEmblemImportState()->hasPicture, 1);
  ASSERT_TRUE(device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  EXPECT_TRUE(DrawImportPreview()) << "browsing: the preview is drawn";
  device->EndScene();
  // The file shown is not read again while the choice stays.
  std::filesystem::remove(Folder("Import") + "a.bmp");
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  EXPECT_EQ(GetEmblemImportState()->hasPicture, 1);
  DecideEmblemImport(GetEmblemImportState(), 0);
  StepEmblemImport(&run, &owner, GetEmblemImportState());
  EXPECT_EQ(owner.calls, (Calls{"device", "files", "close", "ended 12 0"}));
  EXPECT_FALSE(IsImportBrowsing());
  // The stored size is fixed and does not depend on the 16 by 16 source. The target, 12, becomes
  // the two digits in the file name.
  EXPECT_EQ(std::filesystem::file_size(Folder("Savedata") + "ImportImageSave12.dat"), kImportPictureBytes);
  // The state must go while the allocator and its device still exist. The fixture's teardown would
  // free it only after the local allocator had been destroyed.
  FreeImportState();
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

TEST_F(EmblemCatalogueTest, TargetOutsideTheStoredPicturesStartsNothing) {
  FakeImportOwner owner;
  EmblemImportRun run;
  // Valid targets are 0 to 19, so -1 and 20 test both edges. A refused target leaves the owner
  // uncalled, without even the device list opening.
  for (int32_t target : {-1, 20, 159}) EXPECT_FALSE(OpenFlagPictureImport(&run, &owner, target)) << target;
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_FALSE(run.importing);
}

TEST_F(EmblemCatalogueTest, ResultRows) {
  const struct {
    int32_t result;
    int32_t row;
  } cases[] = {{kImportResultNone, -1},        {kImportResultSaved, -1},     {kImportResultCancelled, -1},
               {kImportResultNoPicture, 32},   {kImportResultFolderError, 31}, {kImportResultNoFiles, 30},
               {kImportResultSaveFailed, 31}};
  // A row of -1 means the run ends without a message. Folder errors and failed saves share row 31,
  // so only the result number tells them apart.
  for (const auto& c : cases) EXPECT_EQ(GetImportResultRow(c.result), c.row) << c.result;
}

}  // namespace

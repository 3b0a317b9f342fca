// The real start-up chain and shutdown, in process, over a generated
// archive: a whole run, and runs cut short at a step, each followed by the
// shutdown and by a second whole run that shows nothing was left behind.

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine_core_services.h"
#include "engine/core/engine_modules.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_prim_draw.h"
#include "game/actor/core/actor_services.h"
#include "game/app/achievements.h"
#include "game/app/bonus_table.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/game_settings.h"
#include "game/app/game_shutdown.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/input_maps.h"
#include "game/app/main_window.h"
#include "game/app/ranking_manager.h"
#include "game/app/startup_chain.h"
#include "game/app/tus_manager.h"
#include "game/app/ui_colour_tables.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/data/archive/archive_services.h"
#include "game/data/archive/quit_request.h"
#include "game/data/picture/picture_import.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_services.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_services.h"
#include "game/render/frame/render_frame_services.h"
#include "pf/input.h"
#include "pf/input/backend.h"
#include "pf/wnd.h"
#include "platform/testkit/input_script.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_pixel_shader.h"
#include "game/ui/ui_services.h"
#include "sound/managers/sound_managers_services.h"
#include "sound/managers/voice_manager.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tools/data_writers/edit_files_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

// Little-endian words first, first + 1, ...
std::vector<uint8_t> Words(uint32_t count, uint32_t first) {
  // The result holds count * 4 bytes. Each word goes out low byte first, as the shift runs 0, 8,
  // 16, 24: Words(2, 0x1000) gives 00 10 00 00 01 10 00 00. A count of 0 gives an empty vector.
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>((first + i) >> shift));
  }
  return bytes;
}

// Fixture for the tests below. It owns a sandbox with a generated archive and a GameSystem of its
// own, while the window context, the settings and the two step chains are process-wide. SetUp
// therefore brings those to a known state, and TearDown puts back the chains a test may have
// edited. Start-up itself is left to each test, so that a test can replace the archive, a setting
// or a chain step before it.
class StartupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files a test does not add come from the writer's own defaults, so this archive is enough for
    // a whole start-up; only the UI colours are given here.
    datawriters::MasterArchiveWriter master;
    // A UI colour table with a marked first colour.
    std::vector<uint8_t> uiColours(kUiColourCount * 4, 0);
    // Colours are stored low byte first, so this single byte makes colour 0 read back as 0x11.
    // RunWhole looks for that value to prove that the table was filled from the archive and not
    // merely allocated as zeros.
    uiColours[0] = 0x11;
    master.AddFile(kUiColourFileId, uiColours);
    WriteArchive(master);
    // The images are registered once per test, before the first validation. A shutdown ends the
    // validity but not the registration, which is why the tests repeat only
    // ValidateBuiltinTextTables between two runs.
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    InitSettingsDefaults(GetGameSettings());
    InitGameSystem(&system_);
    ClearStartupProblem();
    // The window the main window's creation would have made: the graphics
    // device is made on it.
    InitDeviceContext(GetDeviceContext());
    // The handle is stored after the context's initialisation, so that the initialisation cannot
    // overwrite it.
    GetDeviceContext()->window = pf::testkit::MakeTestWindow("StartupRunTest", 1280, 720);
    ASSERT_TRUE(GetDeviceContext()->window);
  }

  // Writes the index and the data file of the same build, which belong together. A test may call
  // this again after SetUp to replace the fixture's archive, but it has to do so before
  // StartFrameStepLoop, because the start-up steps read their tables from these files. A failed
  // ASSERT in here leaves this helper, not the test that called it.
  void WriteArchive(const datawriters::MasterArchiveWriter& master) {
    const datawriters::LinkDataArchiveWriter archive = master.Build();
    ASSERT_TRUE(sandbox_.WriteFile("data/LINKDATA.IDX", datawriters::ToString(archive.BuildIndex())));
    ASSERT_TRUE(sandbox_.WriteFile("data/LINKDATA0.BIN", datawriters::ToString(archive.BuildData())));
  }

  void TearDown() override {
    // The context, both chains and the failure records outlive the test, so they are reset
    // whatever the test did. Rebuilding the chains also drops steps that captured a local of the
    // test by reference, such as the one that takes the heap; run later, it would write to a
    // variable that no longer exists.
    InitDeviceContext(GetDeviceContext());
    GetStartupChain() = MakeStartupChain();
    GetShutdownChain() = MakeShutdownChain();
    ClearStartupProblem();
    ClearFailedChainStep();
  }

  // A whole run: everything the chain brings up is there, and the shutdown
  // takes it all down.
  void RunWhole() {
    // A shutdown destroys the window; a second run gets a new one (of a
    // class of its own: a class is registered once per test).
    if (!GetDeviceContext()->window) {
      // The first run of a test uses the window from SetUp, so this branch is reached when a
      // start-up and shutdown came before. Because the class name is fixed, it can serve one new
      // window per test: two calls of RunWhole fit, or one call after a run made by the test
      // itself.
      GetDeviceContext()->window = pf::testkit::MakeTestWindow("StartupRunTestAgain", 1280, 720);
    }
    // Whatever language a caller left, start-up selects the first table.
    system_.languageIndex = 7;
    // On failure the message shows the step that returned false and the problem text meant for the
    // user, which together tell where the chain stopped and why.
    ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep() << ": " << GetStartupProblem();
    // The 7 set before the run must be gone: a 0 here comes from start-up and not from the initial
    // state of the object.
    EXPECT_EQ(system_.languageIndex, 0);
    EXPECT_NE(hxgl::GetGlobalSystem(), nullptr);
    EXPECT_NE(hxgl::GetGraphicsDevice(), nullptr);
    EXPECT_NE(GetScreenRenderTextures(), nullptr);
    EXPECT_NE(Get2DShaderRecord(), nullptr);
    EXPECT_NE(GetItemPictureViewer(), nullptr);
    EXPECT_EQ(GetEngineModuleCount(0), 1);
    // Compared with the exact function and not just with null, because the services have a default
    // for this member which the shutdown has to bring back.
    EXPECT_EQ(GetEngineCoreServices().engineEvent, &OnEngineEvent);
    EXPECT_NE(system_.engineSetA.allocator, nullptr);
    EXPECT_NE(system_.engineSetB.allocator, nullptr);
    EXPECT_NE(GetGameStateRoot(), nullptr);
    EXPECT_NE(GetEditTable(), nullptr);
    EXPECT_NE(GetSaveManager(), nullptr);
    EXPECT_NE(GetRankingManager(), nullptr);
    EXPECT_NE(GetTusManager(), nullptr);
    EXPECT_NE(GetAchievementProgressBlock(), nullptr);
    EXPECT_NE(GetBonusTable(), nullptr);
    EXPECT_NE(GetBgmManager(), nullptr);
    EXPECT_NE(GetSeManager(), nullptr);
    EXPECT_NE(GetVoiceManager(), nullptr);
    // The first loading hands the sound managers to the frame step.
    ASSERT_NE(GetSoundManager(), nullptr);
    EXPECT_TRUE(GetSoundManager()->ready);
    // The worker comes up last and waits for the first screen's kick.
    EXPECT_NE(system_.frameStepWorker.GetThread(), nullptr);
    EXPECT_TRUE(system_.frameStepWorker.IsIdle());
    EXPECT_EQ(GetUiColour(0), 0x11u);
    // SetUp's default settings give one tick per frame at 60 frames per second. The vsync test
    // further down shows the other pairing, 2 ticks and 30 frames.
    EXPECT_EQ(GetCurrentTicksPerFrame(), 1);
    EXPECT_EQ(GetBaseFramesPerSecond(), 60);
    // The soft-reset button combination is watched from the end of start-up,
    // with the decide and cancel buttons as its masks and the bindings byte
    // after the enable byte cleared.
    ASSERT_NE(GetPadStateBlock(), nullptr);
    EXPECT_TRUE(IsCombinationEnabled(GetPadStateBlock()));
    EXPECT_EQ(GetPadStateBlock()->bindingsEnabled, 0);
    EXPECT_EQ(GetPadStateBlock()->buttonMaskA, 0x200000u);
    EXPECT_EQ(GetPadStateBlock()->buttonMaskB, 0x400000u);
    EXPECT_FALSE(IsQuitRequested());
    // The request has to come before the shutdown, while the query is installed. It also gives the
    // last quit check its meaning: the same query must turn from true to false once the shutdown
    // has run.
    system_.RequestQuit();
    EXPECT_TRUE(IsQuitRequested()) << "the archive readers see the main object's quit flag";

    // From here on the checks mirror those above, with each object expected to be gone. They read
    // the accessors after the shutdown, so an accessor has to return null for a missing object
    // rather than fail.
    ShutdownGame(&system_);
    EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
    EXPECT_EQ(hxgl::GetGraphicsDevice(), nullptr);
    EXPECT_EQ(GetScreenRenderTextures(), nullptr);
    EXPECT_EQ(Get2DShaderRecord(), nullptr);
    EXPECT_EQ(GetItemPictureViewer(), nullptr);
    EXPECT_EQ(GetEngineModuleCount(0), 0);
    EXPECT_NE(GetEngineCoreServices().engineEvent, &OnEngineEvent);
    // The allocator was checked while the program was up; here it is the block, which shows that
    // the memory of the set was given back.
    EXPECT_EQ(system_.engineSetA.block, nullptr);
    EXPECT_EQ(system_.engineSetB.block, nullptr);
    EXPECT_EQ(GetGameStateRoot(), nullptr);
    EXPECT_EQ(GetEditTable(), nullptr);
    EXPECT_EQ(GetSaveManager(), nullptr);
    EXPECT_EQ(GetRankingManager(), nullptr);
    EXPECT_EQ(GetTusManager(), nullptr);
    EXPECT_EQ(GetAchievementProgressBlock(), nullptr);
    EXPECT_EQ(GetBonusTable(), nullptr);
    EXPECT_EQ(GetBgmManager(), nullptr);
    EXPECT_EQ(GetSeManager(), nullptr);
    EXPECT_EQ(GetVoiceManager(), nullptr);
    EXPECT_EQ(system_.frameStepWorker.GetThread(), nullptr);
    EXPECT_EQ(GetUiColourTable(), nullptr);
    EXPECT_FALSE(IsBuiltinTextValid());
    EXPECT_FALSE(IsQuitRequested()) << "the shell's queries are removed";
    // Puts back what SetUp had prepared and the run used up: a fresh main object without the quit
    // request, and valid built-in texts, which the shutdown has just invalidated. The next
    // start-up in the same test then begins from the same state as the first.
    InitGameSystem(&system_);
    ASSERT_TRUE(ValidateBuiltinTextTables());
  }

  // Declared before system_, so it is built first and destroyed last: the main object never
  // outlives the sandbox whose files it was started from. The clock is the real one.
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  GameSystem system_;
};

TEST_F(StartupRunTest, AWholeRunComesUpAndGoesDownTwice) {
  // The first call proves that the chain works, the second that the shutdown left nothing behind
  // which would stop or change another start-up.
  RunWhole();
  RunWhole();
}

// A slot still holding its allocator when the memory goes (its release left
// out here) gives its block back first: the arenas end empty and the next
// start-up sets the slot up again.
TEST_F(StartupRunTest, TheMemoryReleaseReturnsASlotBlockStillHeld) {
  // The loop holds the steps by reference, so the edit lands in the process-wide chain that
  // ShutdownGame uses. The name has to match the chain's own step name exactly, because nothing is
  // replaced when no step has it.
  for (ChainStep& step : GetShutdownChain().globalManagers) {
    if (std::string(step.name) == "ReleaseProgramHeapLock") {
      // Stands in for the step and does only the part that releases the heap's lock; the slot
      // keeps its storage and allocator. It returns true, as a step that succeeded does.
      step.run = [](GameSystem&) {
        GetProgramHeap().heap.ReleaseLock();
        return true;
      };
    }
  }
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep() << ": " << GetStartupProblem();
  // Without a block in the slot before the shutdown, the null checks after it would pass without
  // having tested anything.
  ASSERT_NE(GetProgramHeap().slot.storage, nullptr);
  ShutdownGame(&system_);
  EXPECT_EQ(GetProgramHeap().slot.storage, nullptr);
  EXPECT_EQ(GetProgramHeap().slot.allocator, nullptr);
  // The arenas are released after the slot's block has gone back. Null pointers here show that the
  // memory release went through to its end even though a step before it had left the slot filled.
  EXPECT_EQ(GetHeapArenas().blockArena, nullptr);
  EXPECT_EQ(GetHeapArenas().workArena, nullptr);
  EXPECT_EQ(GetHeapArenas().systemArena, nullptr);
  // The edited step would still be in the chain, so the normal one is restored first. RunWhole
  // then tests an ordinary shutdown on top of the unusual one.
  GetShutdownChain() = MakeShutdownChain();
  InitGameSystem(&system_);
  ASSERT_TRUE(ValidateBuiltinTextTables());
  RunWhole();
}

// Every screen assumes the user interface's process-wide objects: start-up
// makes the whole set, the screen-sized render targets included, and the
// shutdown takes every one of them away again.
TEST_F(StartupRunTest, TheUiSystemObjectsLiveFromStartUpToShutdown) {
  // Pairs a printable name with a check that takes no arguments. The lambdas capture nothing and
  // so convert to plain function pointers, and the same table can be asked once while the program
  // is up and once after the shutdown.
  struct UiObject {
    const char* name;
    bool (*exists)();
  };
  const UiObject objects[] = {
      {"render targets", [] { return GetScreenRenderTextures() != nullptr; }},
      {"pixel shader record", [] { return Get2DShaderRecord() != nullptr; }},
      {"draw list", [] { return Is2DDrawListCreated(); }},
      {"text arena", [] { return GetTextArena() != nullptr; }},
      {"fade", [] { return GetScreenFade() != nullptr; }},
      {"guide bar", [] { return GetGuideBar() != nullptr; }},
      {"screen guide", [] { return GetScreenGuide() != nullptr; }},
      {"item picture viewer", [] { return GetItemPictureViewer() != nullptr; }},
      {"font system", [] { return GetFontSystem() != nullptr; }},
      {"texture slot table", [] { return GetTextureSlotTable() != nullptr; }},
  };
  // Round 0 runs on the window from SetUp. Round 1 finds it destroyed and creates one; with just
  // two rounds the class name below is registered a single time.
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (!GetDeviceContext()->window) {
      GetDeviceContext()->window = pf::testkit::MakeTestWindow("StartupRunTestUi", 1280, 720);
    }
    ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep() << ": " << GetStartupProblem();
    for (const UiObject& object : objects) EXPECT_TRUE(object.exists()) << object.name;
    // Having the set is not enough, so each entry is looked up by index and its level 0 surface
    // measured. Both pointers are asserted before use, since the following lines read through
    // them.
    for (int32_t entry = 0; entry < kScreenRenderTextureCount; ++entry) {
      const hxgl::CDX9Texture* texture = GetScreenRenderTexture(entry);
      ASSERT_NE(texture, nullptr) << "render target " << entry;
      const hxgl::CDX9Surface* surface = texture->LevelSurface(0);
      ASSERT_NE(surface, nullptr);
      // Width and height come from two different sources: the screen width and the render height.
      // The casts only bring the signed getters to the unsigned type of the surface fields.
      EXPECT_EQ(surface->width, static_cast<uint32_t>(GetScreenWidth())) << "render target " << entry;
      EXPECT_EQ(surface->height, static_cast<uint32_t>(GetRenderHeight())) << "render target " << entry;
    }

    ShutdownGame(&system_);
    for (const UiObject& object : objects) EXPECT_FALSE(object.exists()) << object.name;
    // The accessor by index must cope with the missing set as well: once the set is gone it
    // returns null instead of reading through it.
    EXPECT_EQ(GetScreenRenderTexture(0), nullptr);
    InitGameSystem(&system_);
    ASSERT_TRUE(ValidateBuiltinTextTables());
  }
}

// The import and picture-save folders are named by the maker and product
// words of built-in table B, which start-up hands to the picture import.
TEST_F(StartupRunTest, ThePictureFoldersCarryTheMakerAndProductWords) {
  // The words are process-wide. Clearing them first makes sure that the folders below can get them
  // only from this start-up, and clearing them again at the end leaves none for a later test.
  SetImportFolderWords(nullptr, nullptr);
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  char folder[260];
  // The caller supplies the last folder name and the buffer with its size. The result is drive,
  // maker word, product word and that name, each closed by a backslash, the last one included, so
  // a file name can be appended directly.
  ASSERT_TRUE(BuildImportFolder("Import", folder, sizeof(folder)));
  EXPECT_STREQ(folder, "U:\\Brenmarch\\Ashcrown\\Import\\");
  ASSERT_TRUE(BuildImportFolder("Savedata", folder, sizeof(folder)));
  EXPECT_STREQ(folder, "U:\\Brenmarch\\Ashcrown\\Savedata\\");
  ShutdownGame(&system_);
  SetImportFolderWords(nullptr, nullptr);
}

// Officer names reach the master data's officer-to-person map.
TEST_F(StartupRunTest, OfficerNamesGoThroughTheOfficerToPersonMap) {
  datawriters::MasterArchiveWriter master;
  // The numbers are the sizes of the nine text groups. The sixth needs room for the entries read
  // below, up to 612, hence 700; the others are not read here and get a single text each.
  master.AddFile(kTextTableFileId, LanguageContainer(NumberedLanguageEntry({1, 1, 1, 1, 1, 700, 1, 1, 1})));
  WriteArchive(master);
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  ASSERT_TRUE(AreTextTablesLoaded());
  // Both expected names lie at 512 plus the person: 100 gives entry 612, and -1, for no person,
  // gives entry 511. The officer number 5 appears in neither, which shows that the name went
  // through the map and not directly by officer.
  SetRootOfficerPerson(5, 100);
  EXPECT_STREQ(GetOfficerNameAlt(5), "M612");
  SetRootOfficerPerson(5, -1);
  EXPECT_STREQ(GetOfficerNameAlt(5), "M511");
  ShutdownGame(&system_);
}

TEST_F(StartupRunTest, ThirtyFramesPerSecondWhenVsyncIs2) {
  // Set before start-up, which derives the frame timing from it. SetUp restores the default
  // settings, so the value does not reach the next test.
  GetGameSettings().vsync.store(2);
  ASSERT_TRUE(StartFrameStepLoop(&system_));
  // Two ticks of a 60 per second clock make one frame, so 60 / 2 = 30 frames per second.
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  EXPECT_EQ(GetBaseFramesPerSecond(), 30);
  ShutdownGame(&system_);
}

// With a window, start-up takes the scripted pad and the keyboard and
// gives the maps their defaults where no file exists; a scripted key then
// reaches the engine's pad state, and shutdown releases the devices with
// the input interface.
TEST_F(StartupRunTest, ScriptedKeysReachThePadsOfARunningGame) {
  CDeviceLostResolver* context = GetDeviceContext();
  // The game's own window takes the place of the fixture's, so that it is
  // the one in front that the keyboard is acquired for.
  pf::wnd::DestroyWindow(context->window);
  // The context is brought back to its initial state after the old window is destroyed and before
  // the new one is made, so that no handle of the destroyed window stays in it.
  InitDeviceContext(context);
  ASSERT_TRUE(CreateMainWindow(pf::wnd::ModuleInstance(), context));
  // The script and its pad must exist before StartFrameStepLoop, because start-up looks for the
  // devices. The script is a local of the whole test and so stays alive until after the shutdown
  // that releases them.
  pf::testkit::InputScript script;
  pf::input::PadDesc pad;
  pad.productName = "ELECOM JC-U1512F/V series";
  pad.buttons = 12;
  pad.povs = 1;
  pad.axes = 6;
  script.AttachPad(pad);
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  ASSERT_NE(GetInputState(), nullptr);
  EXPECT_NE(GetInputState()->keyboard, nullptr);
  // The keyboard is held in a field of its own and is not counted: one attached pad gives a count
  // of 1, and that pad is device 0 for the first player.
  EXPECT_EQ(GetInputState()->deviceCount, 1);
  EXPECT_EQ(GetPadDeviceIndex(0), 0);
  // The sandbox has no map files, so these numbers are the built-in defaults chosen at start-up.
  EXPECT_EQ(GetInputMap(0)->entries[8].b.number, 2);  // layout 1
  EXPECT_EQ(GetInputMap(2)->count, 21);

  // The keyboard map's Return is word B bit 5 of the first pad.
  script.Key(script.KeyboardPolls() + 1, pf::input::kDikReturn, true);
  UpdateInput(GetPadStateBlock());
  // Word B is the upper half of the 32-bit state, so its bit 5 is bit 16 + 5 = 21, which is
  // 0x200000. This is the decide button that RunWhole finds in buttonMaskA. The second pad must
  // stay at 0.
  EXPECT_EQ(GetPadStateBlock()->pads[0].held, 0x200000u);
  EXPECT_EQ(GetPadStateBlock()->pads[1].held, 0u);

  ShutdownGame(&system_);
  // The input state and the context's pointer to the interface are separate references, and both
  // have to be cleared, or a later run would find a released device.
  EXPECT_EQ(GetInputState(), nullptr);
  EXPECT_EQ(context->input, nullptr);
  // The window's end asked the process's main object to quit and posted
  // the quit message; the next run in this process shows a screen from its
  // start-up on and must find neither.
  pf::wnd::Msg msg;
  // The body is empty because the call itself removes a message. The null window handle takes
  // messages of any window of this thread as well as those posted without one, such as the quit
  // message, and the loop ends when the queue is empty.
  while (pf::wnd::PeekMessage(&msg, pf::wnd::HWnd{}, 0, 0, pf::wnd::kPmRemove)) {
  }
  // There are two main objects here: the process's own, which the window's end told to quit, and
  // the fixture's, which this test started. Both are reset, because resetting system_ would not
  // clear the request in the other.
  InitGameSystem(GetGameSystem());
  InitGameSystem(&system_);
  ASSERT_TRUE(ValidateBuiltinTextTables());
}

// Runs one test per step name. It inherits the fixture, so each case has its own archive, window
// and main object, and the edited chain is restored after each.
class StartupCutTest : public StartupRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupCutTest, AShutdownAfterAFailedStepReleasesWhatCameUp) {
  const char* cut = GetParam();
  StartupChain& chain = GetStartupChain();
  bool found = false;
  // The step may sit in any of four lists, so they are searched in turn. Pointers to the lists and
  // references to the steps are used because the edit has to reach the process-wide chain and not
  // a copy.
  for (ChainSteps* steps : {&chain.frameStepLoop, &chain.subsystems, &chain.timeBase, &chain.initialData}) {
    for (ChainStep& step : *steps) {
      if (std::string(step.name) == cut) {
        // The cut step fails without doing its own work. At the shutdown, what earlier steps made
        // exists, while what this step and later ones would have made does not.
        step.run = [](GameSystem&) { return false; };
        found = true;
      }
    }
  }
  // A step that was renamed or removed fails here, instead of letting the test go on with an uncut
  // chain.
  ASSERT_TRUE(found);
  EXPECT_FALSE(StartFrameStepLoop(&system_));
  // The name shows that the chain stopped at this very step: the ones before it succeeded and none
  // after it replaced the record.
  EXPECT_STREQ(GetFailedChainStep(), cut);
  ShutdownGame(&system_);
  EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);

  // The failing step is still in the chain and would stop the next run at the same place. The main
  // object, the problem text and the built-in texts are put back too, so RunWhole starts as it
  // would after SetUp.
  GetStartupChain() = MakeStartupChain();
  InitGameSystem(&system_);
  ClearStartupProblem();
  ASSERT_TRUE(ValidateBuiltinTextTables());
  RunWhole();
}

// The names have to match the chain's step names. They also become the names of the test cases,
// which works because they consist of letters only, as the test library requires.
INSTANTIATE_TEST_SUITE_P(Steps, StartupCutTest,
                         ::testing::Values("InitProgramMemory", "StartGraphics", "InitProgramSubHeap",
                                           "InitFileSystem", "RunStartupTrophyFrame", "InitGameState",
                                           "LoadMasterData",
                                           "StartFrameStepWorker"),
                         [](const auto& info) { return std::string(info.param); });

// ------------------------------------------------------ the installed services

// One member of a library's services: whether it differs from the
// library's default, and the owner it waits for when production cannot
// fill it yet (null: production must have it).
struct ServiceMember {
  const char* name;
  // Worked out when the list is built. It is a snapshot and does not follow later changes to the
  // services.
  bool installed;
  const char* awaits;
};

// Compares the bytes, so one function serves function pointers, plain pointers and small structs
// alike; a struct differs as soon as one of its bytes does. The static_assert keeps out types with
// copy logic of their own, for which a byte comparison would say nothing about equality.
template <typename T>
bool Differs(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) != 0;
}

// Reads the services as they are at the moment of the call, so a caller has to build the list anew
// after each start-up or shutdown. The main object is a parameter because two of the members must
// point at its own frame rate meters.
std::vector<ServiceMember> ServiceMembers(const GameSystem& system) {
  const EngineCoreServices& core = GetEngineCoreServices();
  // A fresh value-initialised object carries the library's defaults, whether these are null or
  // something else. Comparing with it keeps the question to whether start-up changed the member.
  // The same pairing is used for each library below.
  const EngineCoreServices coreNone{};
  const ArchiveServices& archive = GetArchiveServices();
  const ArchiveServices archiveNone{};
  const TablesServices& tables = GetTablesServices();
  const TablesServices tablesNone{};
  const StateServices& state = GetStateServices();
  const StateServices stateNone{};
  const RealmServices& realm = GetRealmServices();
  const RealmServices realmNone{};
  const SaveServices& save = GetSaveServices();
  const SaveServices saveNone{};
  const SoundManagersServices& sound = GetSoundManagersServices();
  const SoundManagersServices soundNone{};
  const UiServices& ui = GetUiServices();
  const UiServices uiNone{};
  const GameModeServices& gameMode = GetGameModeServices();
  const GameModeServices gameModeNone{};
  const RenderFrameServices& renderFrame = GetRenderFrameServices();
  const RenderFrameServices renderFrameNone{};
  const ActorServices& actor = GetActorServices();
  const ActorServices actorNone{};
  // Most rows ask only whether the member differs from its default. Where the right value is known
  // here, as for the draw runs, the meters and the engine event, the row compares with it, which
  // also catches a wrong installation. The elements of the snapshot array get one row each, since
  // some are filled and others still wait. The last column decides which result the test expects.
  return {
      {"actor.actorDrawRuns", actor.actorDrawRuns == &InstallActorDrawRuns, nullptr},
      {"actor.stopLoopingSound", Differs(actor.stopLoopingSound, actorNone.stopLoopingSound), nullptr},
      {"actor.releaseLoopingSound", Differs(actor.releaseLoopingSound, actorNone.releaseLoopingSound), nullptr},
      {"actor.loadVoiceBank", Differs(actor.loadVoiceBank, actorNone.loadVoiceBank), nullptr},
      {"actor.releaseVoiceBank", Differs(actor.releaseVoiceBank, actorNone.releaseVoiceBank), nullptr},
      {"core.pads", Differs(core.pads, coreNone.pads), nullptr},
      {"core.openSystemMessage", Differs(core.openSystemMessage, coreNone.openSystemMessage), nullptr},
      {"core.vsyncSetting", Differs(core.vsyncSetting, coreNone.vsyncSetting), nullptr},
      {"core.textureSetting", Differs(core.textureSetting, coreNone.textureSetting), nullptr},
      {"core.firstMeter", core.firstMeter == &system.frameRateMeters[0], nullptr},
      {"core.secondMeter", core.secondMeter == &system.frameRateMeters[1], nullptr},
      {"core.engineEvent", core.engineEvent == &OnEngineEvent, nullptr},

      {"archive.quitRequested", Differs(archive.quitRequested, archiveNone.quitRequested), nullptr},
      {"archive.fileReadAnnounce", Differs(archive.fileReadAnnounce, archiveNone.fileReadAnnounce), nullptr},
      {"archive.redirect", Differs(archive.redirect, archiveNone.redirect), nullptr},

      {"tables.editOfficerName", Differs(tables.editOfficerName, tablesNone.editOfficerName), nullptr},
      {"tables.officerPerson", Differs(tables.officerPerson, tablesNone.officerPerson), nullptr},
      {"tables.userForceName", Differs(tables.userForceName, tablesNone.userForceName), "the realm"},
      {"tables.dlcText", Differs(tables.dlcText, tablesNone.dlcText), nullptr},
      {"tables.editOfficerModel", Differs(tables.editOfficerModel, tablesNone.editOfficerModel), nullptr},
      {"tables.characterModel", Differs(tables.characterModel, tablesNone.characterModel), nullptr},

      {"state.runningMode", Differs(state.runningMode, stateNone.runningMode), nullptr},
      {"state.soundSettings", Differs(state.soundSettings, stateNone.soundSettings), nullptr},
      {"state.progressText", Differs(state.progressText, stateNone.progressText), nullptr},
      {"state.textureHolders.readData", Differs(state.textureHolders.readData, stateNone.textureHolders.readData),
       nullptr},
      {"state.textureHolders.loadTexture",
       Differs(state.textureHolders.loadTexture, stateNone.textureHolders.loadTexture), nullptr},
      {"state.achievement", Differs(state.achievement, stateNone.achievement), nullptr},
      {"state.achievementActive", Differs(state.achievementActive, stateNone.achievementActive),
       nullptr},
      {"state.editWorkBlock", Differs(state.editWorkBlock, stateNone.editWorkBlock), nullptr},
      {"state.editScreenWorkBlock", Differs(state.editScreenWorkBlock, stateNone.editScreenWorkBlock), nullptr},
      {"state.editGroupReapply", Differs(state.editGroupReapply, stateNone.editGroupReapply),
       "the edit-mode shell"},
      {"state.battleData", Differs(state.battleData, stateNone.battleData), "the battle"},
      {"state.battleRequest", Differs(state.battleRequest, stateNone.battleRequest), "the battle data"},
      {"state.gameModeFlags", Differs(state.gameModeFlags, stateNone.gameModeFlags), nullptr},
      {"state.slotSettingCopy", Differs(state.slotSettingCopy, stateNone.slotSettingCopy), nullptr},
      {"state.battleUnitEquip", Differs(state.battleUnitEquip, stateNone.battleUnitEquip), "the battle data"},
      {"state.positionValue", Differs(state.positionValue, stateNone.positionValue), "the battle preparation"},
      {"state.noticeList", Differs(state.noticeList, stateNone.noticeList), "the battle HUD"},
      {"state.battleSnapshotParts[battle data]",
       Differs(state.battleSnapshotParts[BATTLE_SNAPSHOT_PART_BATTLE_DATA],
               stateNone.battleSnapshotParts[BATTLE_SNAPSHOT_PART_BATTLE_DATA]),
       "the battle data"},
      {"state.battleSnapshotParts[battle second]",
       Differs(state.battleSnapshotParts[BATTLE_SNAPSHOT_PART_BATTLE_SECOND],
               stateNone.battleSnapshotParts[BATTLE_SNAPSHOT_PART_BATTLE_SECOND]),
       "the battle data"},
      {"state.battleSnapshotParts[actor]",
       Differs(state.battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR],
               stateNone.battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR]),
       nullptr},
      {"state.battleSnapshotParts[stage]",
       Differs(state.battleSnapshotParts[BATTLE_SNAPSHOT_PART_STAGE],
               stateNone.battleSnapshotParts[BATTLE_SNAPSHOT_PART_STAGE]),
       "the stage"},
      {"state.realmData.listInfluenceOfficers",
       Differs(state.realmData.listInfluenceOfficers, stateNone.realmData.listInfluenceOfficers), nullptr},
      {"state.realmData.listOfficersLinkedTo",
       Differs(state.realmData.listOfficersLinkedTo, stateNone.realmData.listOfficersLinkedTo), nullptr},
      {"state.realmData.getOfficerStratagemBytes",
       Differs(state.realmData.getOfficerStratagemBytes, stateNone.realmData.getOfficerStratagemBytes),
       "the realm turn code"},
      {"state.realmData.getBaseLevel", Differs(state.realmData.getBaseLevel, stateNone.realmData.getBaseLevel),
       "the realm turn code"},
      {"state.realmData.getOfficerLook", Differs(state.realmData.getOfficerLook, stateNone.realmData.getOfficerLook),
       "the realm turn code"},
      {"state.weaponIdLookup", Differs(state.weaponIdLookup, stateNone.weaponIdLookup), "the realm"},
      {"state.initialResources", Differs(state.initialResources, stateNone.initialResources), nullptr},
      {"state.officerIdSort", Differs(state.officerIdSort, stateNone.officerIdSort), nullptr},
      {"state.infoMenu", Differs(state.infoMenu, stateNone.infoMenu), "the info menu"},
      {"state.bgmTrack", Differs(state.bgmTrack, stateNone.bgmTrack), nullptr},

      {"realm.triggerOfficerFetch", Differs(realm.triggerOfficerFetch, realmNone.triggerOfficerFetch), nullptr},
      {"realm.triggerArmyFetch", Differs(realm.triggerArmyFetch, realmNone.triggerArmyFetch), nullptr},
      {"realm.resolveActorCode", Differs(realm.resolveActorCode, realmNone.resolveActorCode), nullptr},

      {"save.shell", Differs(save.shell, saveNone.shell), nullptr},
      {"save.layer", Differs(save.layer, saveNone.layer), nullptr},
      {"save.officerPosition", Differs(save.officerPosition, saveNone.officerPosition), "the realm"},

      {"sound.isItemRegistered", Differs(sound.isItemRegistered, soundNone.isItemRegistered), nullptr},
      {"sound.optionVolume", Differs(sound.optionVolume, soundNone.optionVolume), nullptr},
      {"sound.gameModeFlags", Differs(sound.gameModeFlags, soundNone.gameModeFlags), nullptr},
      {"sound.setDlcProgress", Differs(sound.setDlcProgress, soundNone.setDlcProgress), nullptr},
      {"sound.markBgmHeard", Differs(sound.markBgmHeard, soundNone.markBgmHeard), nullptr},
      {"sound.editOfficerVoiceValue", Differs(sound.editOfficerVoiceValue, soundNone.editOfficerVoiceValue),
       nullptr},
      {"sound.battle.stageNumber", Differs(sound.battle.stageNumber, soundNone.battle.stageNumber), nullptr},
      {"sound.battle.inBattle", Differs(sound.battle.inBattle, soundNone.battle.inBattle), nullptr},
      {"sound.battle.cameraSlot", Differs(sound.battle.cameraSlot, soundNone.battle.cameraSlot), nullptr},
      {"sound.battle.cameraKind3Mode2", Differs(sound.battle.cameraKind3Mode2, soundNone.battle.cameraKind3Mode2),
       nullptr},
      {"sound.battle.actorPosition", Differs(sound.battle.actorPosition, soundNone.battle.actorPosition), nullptr},
      {"sound.battle.actorActionEvent", Differs(sound.battle.actorActionEvent, soundNone.battle.actorActionEvent),
       nullptr},
      {"sound.battle.editOfficerVoiceType",
       Differs(sound.battle.editOfficerVoiceType, soundNone.battle.editOfficerVoiceType), nullptr},
      {"sound.battle.stageDefaultMusic", Differs(sound.battle.stageDefaultMusic, soundNone.battle.stageDefaultMusic),
       nullptr},
      {"sound.battle.playerUnit", Differs(sound.battle.playerUnit, soundNone.battle.playerUnit),
       "the battle scene, while a battle runs"},
      {"sound.battle.unitVoiceInfo", Differs(sound.battle.unitVoiceInfo, soundNone.battle.unitVoiceInfo),
       "the battle scene, while a battle runs"},
      {"sound.battle.characterVoiceCue", Differs(sound.battle.characterVoiceCue, soundNone.battle.characterVoiceCue),
       "the character data's voice cue rows"},
      {"sound.battle.targetDistance", Differs(sound.battle.targetDistance, soundNone.battle.targetDistance),
       "the battle data's current target"},
      {"sound.battle.soundPointCount", Differs(sound.battle.soundPointCount, soundNone.battle.soundPointCount),
       nullptr},
      {"sound.battle.soundPoint", Differs(sound.battle.soundPoint, soundNone.battle.soundPoint), nullptr},
      {"sound.battle.nearestGroundFeature",
       Differs(sound.battle.nearestGroundFeature, soundNone.battle.nearestGroundFeature), nullptr},
      {"sound.battle.unitsNearPlayer", Differs(sound.battle.unitsNearPlayer, soundNone.battle.unitsNearPlayer),
       "the battle scene, while a battle runs"},
      {"sound.battle.stageModeValue", Differs(sound.battle.stageModeValue, soundNone.battle.stageModeValue),
       "the stage settings' mode records"},
      {"sound.battle.demoActorCode", Differs(sound.battle.demoActorCode, soundNone.battle.demoActorCode),
       "the event scenes"},

      {"ui.currentFocusSlot", Differs(ui.currentFocusSlot, uiNone.currentFocusSlot), nullptr},
      {"ui.playSystemSe", Differs(ui.playSystemSe, uiNone.playSystemSe), nullptr},
      {"ui.screenSize", Differs(ui.screenSize, uiNone.screenSize), nullptr},
      {"ui.currentMessageOwner", Differs(ui.currentMessageOwner, uiNone.currentMessageOwner), nullptr},
      {"ui.setCurrentMessageOwner", Differs(ui.setCurrentMessageOwner, uiNone.setCurrentMessageOwner), nullptr},
      {"ui.modelViewer", Differs(ui.modelViewer, uiNone.modelViewer), "the designers' model viewer"},
      {"ui.sceneCastOfficer", Differs(ui.sceneCastOfficer, uiNone.sceneCastOfficer), "the event scenes"},
      {"ui.officerPosition", Differs(ui.officerPosition, uiNone.officerPosition), nullptr},
      {"ui.requestHelpEntry", Differs(ui.requestHelpEntry, uiNone.requestHelpEntry), "the help window"},
      {"ui.showsTutorialPages", Differs(ui.showsTutorialPages, uiNone.showsTutorialPages),
       "the tutorial pages' window"},
      {"gameMode.battleResult", Differs(gameMode.battleResult, gameModeNone.battleResult), "the battle scene"},
      {"gameMode.collisionHitGroupAt", Differs(gameMode.collisionHitGroupAt, gameModeNone.collisionHitGroupAt),
       nullptr},
      {"renderFrame.overlay", Differs(renderFrame.overlay, renderFrameNone.overlay), nullptr},
      {"renderFrame.float16Targets", Differs(renderFrame.float16Targets, renderFrameNone.float16Targets), nullptr},
      {"renderFrame.postEffectLevel", Differs(renderFrame.postEffectLevel, renderFrameNone.postEffectLevel), nullptr},
      {"renderFrame.qualityValue", Differs(renderFrame.qualityValue, renderFrameNone.qualityValue), nullptr},
      {"renderFrame.renderSize", Differs(renderFrame.renderSize, renderFrameNone.renderSize), nullptr},
  };
}

// Start-up installs every member whose owner this program has; the members
// still waiting for an owner keep their defaults (when an owner arrives,
// its member moves from the waiting ones to the installed ones here).
// Shutdown puts every default back.
TEST_F(StartupRunTest, StartUpInstallsEveryServiceProductionHas) {
  // Nothing may be installed yet. Otherwise a member left over from an earlier test in the same
  // process would count as installed by this start-up.
  for (const ServiceMember& member : ServiceMembers(system_)) {
    EXPECT_FALSE(member.installed) << member.name << " before start-up";
  }
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  for (const ServiceMember& member : ServiceMembers(system_)) {
    // Both directions are checked. A member that should be there and is missing fails, and so does
    // one marked as waiting that has meanwhile been filled, which forces the table to be kept up
    // to date.
    if (member.awaits == nullptr) {
      EXPECT_TRUE(member.installed) << member.name;
    } else {
      EXPECT_FALSE(member.installed) << member.name << " was waiting for " << member.awaits;
    }
  }
  ShutdownGame(&system_);
  // The waiting members are included again; for them this shows that the shutdown put nothing of
  // its own in place of the default.
  for (const ServiceMember& member : ServiceMembers(system_)) {
    EXPECT_FALSE(member.installed) << member.name << " after shutdown";
  }
}

TEST_F(StartupRunTest, AMissingMasterFileIsAProblemForTheUser) {
  datawriters::MasterArchiveWriter master;
  // File 0 is left out of an otherwise complete archive, so the steps before the master data still
  // succeed and the chain gets as far as the load.
  master.Omit(0);
  const datawriters::LinkDataArchiveWriter archive = master.Build();
  ASSERT_TRUE(sandbox_.WriteFile("data/LINKDATA.IDX", datawriters::ToString(archive.BuildIndex())));
  ASSERT_TRUE(sandbox_.WriteFile("data/LINKDATA0.BIN", datawriters::ToString(archive.BuildData())));
  EXPECT_FALSE(StartFrameStepLoop(&system_));
  // The step and the text are checked separately: the step tells where the chain stopped, while
  // the text is what the user gets to see. Only a part of the text is compared, so its wording
  // around those words may change.
  EXPECT_STREQ(GetFailedChainStep(), "LoadMasterData");
  EXPECT_NE(GetStartupProblem().find("master data"), std::string::npos) << GetStartupProblem();
  // A failed start-up does not clean up after itself; the shutdown is still needed to release what
  // the earlier steps made.
  ShutdownGame(&system_);
}

// The edit table is reset from its files at start-up, with the body
// shape data of file 51.
TEST_F(StartupRunTest, TheEditTableComesUpFromItsFiles) {
  datawriters::MasterArchiveWriter master;
  // Adds the generated edit files to the default master files under their own ids, so the edit
  // table has known contents to be reset from.
  for (auto& [id, bytes] : datawriters::EditFilesWriter().BuildAll()) master.AddFile(id, bytes);
  WriteArchive(master);
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  const uint8_t c0 = datawriters::EditFilesWriter::PartByte(kEditPaletteFileId, 0);
  const uint8_t c1 = datawriters::EditFilesWriter::PartByte(kEditPaletteFileId, 1);
  const uint8_t c2 = datawriters::EditFilesWriter::PartByte(kEditPaletteFileId, 2);
  // The file's three bytes become the low, middle and high colour byte, and the top byte is set to
  // FF for opaque. Bytes 01 02 03, for example, would give 0xFF030201.
  EXPECT_EQ(GetEditPaletteColor(0, 0), 0xFF000000u | uint32_t{c2} << 16 | uint32_t{c1} << 8 | c0);
  // The generated text spells out its own place, table 12 and entry 3, so a mix-up of the two
  // indices would show in the result.
  EXPECT_STREQ(GetEditText(12, 3), "E12.3");
  ASSERT_NE(GetEditBodyShapeData(), nullptr);
  // 1.5 has an exact binary form, so comparing the floats for equality is sound here.
  EXPECT_EQ(GetEditBodyShapeData()->shape[11].rows[111][8], 1.5f);
  ShutdownGame(&system_);
}

// Every edit screen and rule reads the edit table: without room for it the
// start-up stops and tells the user why.
TEST_F(StartupRunTest, AHeapWithoutRoomForTheEditTableStopsStartUp) {
  // Lives outside the step that fills it, because the block has to be freed after the chain has
  // stopped.
  void* taken = nullptr;
  ChainSteps& steps = GetStartupChain().subsystems;
  const auto at = std::find_if(steps.begin(), steps.end(),
                               [](const ChainStep& step) { return std::string(step.name) == "CreateEditSystems"; });
  // Inserting before the end would put the step after the whole list and leave the heap free
  // during the edit step, so a missing name ends the test here.
  ASSERT_NE(at, steps.end());
  // Placed directly before the step under test: earlier steps still find the memory they need, and
  // the next one does not. The step writes through a reference to the local above, so it may run
  // only while this test is active.
  steps.insert(at, ChainStep{"TakeTheHeap", [&taken](GameSystem&) {
                               CBlockHeap& heap = GetProgramHeap().heap;
                               // Takes what is free except for 600000 bytes: with 10000000 bytes
                               // free it asks for 9400000. What is left is too little for the edit
                               // table. If the allocation itself failed, the chain would stop at
                               // this step, and the check of the step's name below would show it.
                               taken = heap.AllocAligned(heap.GetFreeBytes() - 600000, 16);
                               return taken != nullptr;
                             }});
  EXPECT_FALSE(StartFrameStepLoop(&system_));
  EXPECT_STREQ(GetFailedChainStep(), "CreateEditSystems");
  EXPECT_NE(GetStartupProblem().find("no memory for the edit table"), std::string::npos) << GetStartupProblem();
  // The failed creation must leave no half-made table behind for others to find.
  EXPECT_EQ(GetEditTable(), nullptr);
  // Given back before the shutdown, because the heap is taken down there and the block could not
  // be returned afterwards.
  GetProgramHeap().heap.Free(taken);
  ShutdownGame(&system_);
}

// One combination of colour files and the colours expected after start-up. The expected values are
// chosen at the edges of the blocks, where a wrong offset or a swapped sub-file would show.
struct ColourCase {
  const char* name;
  bool uiFile;              // file 9 present
  // A full block is 40 colours of 4 bytes, so 160 is complete, and 100 holds just 25 colours.
  uint32_t textSubFile1;    // bytes of sub-file 1 of file 10 (0: file 10 absent)
  uint32_t ui447;           // colour 447 after start-up
  // Colour 0 is the first of sub-file 1; 40 and 79 are the first and the last of sub-file 0.
  uint32_t text0, text40, text79;

  // Found by the test library through the argument type. It prints the case's name in place of the
  // raw bytes of the struct.
  friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class ColourTableTest : public StartupRunTest, public ::testing::WithParamInterface<ColourCase> {};

// Text colours 0..39 come from sub-file 1, 40..79 from sub-file 0.
TEST_P(ColourTableTest, TablesAreFilledFromTheirFilesOrStayZero) {
  const ColourCase& c = GetParam();
  datawriters::MasterArchiveWriter master;
  // Colour i holds 0x1000 + i, so each value tells its position: colour 447, the last one, is
  // 0x1000 + 447 = 0x11BF.
  if (c.uiFile) master.AddFile(kUiColourFileId, Words(kUiColourCount, 0x1000));
  if (c.textSubFile1 != 0) {
    datawriters::LinkDataContainerWriter colours(0);
    std::vector<uint8_t> second = Words(kTextColourBlock, 0xB000);
    // Cuts the block from its end. The full case asks for 160 bytes and leaves it as it was; the
    // short one keeps the first 100.
    second.resize(c.textSubFile1);
    // The order of the two calls gives the sub-file numbers. The 0xA000 block is added first and
    // becomes sub-file 0, for colours 40 to 79; the 0xB000 block becomes sub-file 1, for colours 0
    // to 39.
    colours.Add(Words(kTextColourBlock, 0xA000)).Add(second);
    master.AddFile(kTextColourFileId, colours.Build());
  }
  WriteArchive(master);
  ASSERT_TRUE(StartFrameStepLoop(&system_)) << GetFailedChainStep();
  EXPECT_EQ(GetUiColour(447), c.ui447);
  // In the short case this is 0 although the file does hold colour 0: a block that is too short is
  // not used even in part. The other block is judged by itself and is still filled.
  EXPECT_EQ(GetTextColour(0), c.text0);
  EXPECT_EQ(GetTextColour(40), c.text40);
  EXPECT_EQ(GetTextColour(79), c.text79);
  // One past the end is answered with a fallback and does not read beyond the table. The two
  // tables differ in it: opaque black for text colours, 0 for UI colours.
  EXPECT_EQ(GetTextColour(80), kOpaqueBlack);
  EXPECT_EQ(GetUiColour(448), 0u);

  // A second load keeps the tables as they are.
  const uint32_t* ui = GetUiColourTable();
  const uint32_t* text = GetTextColourTable();
  EXPECT_TRUE(LoadUiColourTable());
  EXPECT_TRUE(LoadTextColourTable());
  EXPECT_EQ(GetUiColourTable(), ui);
  EXPECT_EQ(GetTextColourTable(), text);
  EXPECT_EQ(GetUiColour(447), c.ui447);
  ShutdownGame(&system_);
  // With the table gone, a valid index gets the same fallback as one out of range. That differs
  // from a table whose file is absent, which exists and yields 0.
  EXPECT_EQ(GetTextColour(0), kOpaqueBlack);
}

// The cases are both files complete, a text block that is too short, and neither file present. In
// the last one start-up still succeeds, so the colour files are optional, unlike the master data.
INSTANTIATE_TEST_SUITE_P(
    Files, ColourTableTest,
    ::testing::Values(ColourCase{"BothFiles", true, 160, 0x1000 + 447, 0xB000, 0xA000, 0xA000 + 39},
                      ColourCase{"ShortSecondBlock", true, 100, 0x1000 + 447, 0, 0xA000, 0xA000 + 39},
                      ColourCase{"NoFiles", false, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

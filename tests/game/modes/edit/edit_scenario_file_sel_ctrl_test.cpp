// The scenario file list's controller: its command window's cursor, and
// the windows it puts in front for each command as the scenario file is
// read (the editor, the upload tags, the commands again), the editor's end
// and the exchange's start and end. The save manager runs over a scripted
// layer; no store is installed, so an exchange ends at its first steps.

#include "game/modes/edit/edit_scenario_file_sel_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app/mode_services.h"
#include "game/app/ranking_manager.h"
#include "game/app/tus_manager.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/realm/realm_data_upkeep.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/testkit/store_script.h"
#include "tests/game/data/save/save_manager_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_scenario_file_sel_ctrl_test {

std::vector<int32_t>* g_sounds = nullptr;
int32_t g_prepared = 0;

class EditScenarioFileSel : public SaveManagerFixture {
 protected:
  void SetUp() override {
    SaveManagerFixture::SetUp();
    ASSERT_TRUE(AllocateRealmWorkTables());
    ASSERT_NE(GetEditScenarioHeader(), nullptr);
    g_sounds = &sounds_;
    g_prepared = 0;
    ui_->playSystemSe = [](int32_t id, float) { g_sounds->push_back(id); };
    mode_->prepareNewEditScenario = [] {
      ++g_prepared;
      return true;
    };
    ctrl_ = std::make_unique<CEditScenarioFileSelCtrl>();
    SetWindowCallback(ctrl_.get(), &ended_, [](void* owner) { ++*static_cast<int32_t*>(owner); });
    ctrl_->SetUp();
    ctrl_->Open(1, 0, 0);
  }
  void TearDown() override {
    ctrl_->TearDown();
    ctrl_.reset();
    g_sounds = nullptr;
    SaveManagerFixture::TearDown();
  }

  // A stored scenario for the reads to find.
  std::vector<uint8_t> StoredScenario() {
    GetRealmCalendarBlock()->baseYear = 1190;
    EXPECT_TRUE(StartEditScenarioSave());
    EDIT_SCENARIO_FILE_ID state = EDIT_SCENARIO_FILE_RUNNING;
    for (int32_t i = 0; i < 16 && state == EDIT_SCENARIO_FILE_RUNNING; ++i) state = PollEditScenarioFile();
    EXPECT_EQ(state, EDIT_SCENARIO_FILE_DONE);
    return layer_.written;
  }
  void Command(int32_t command) {
    ctrl_->commands.cursor = command < 0 ? 0 : command;
    if (command < 0) {
      ctrl_->commands.OnCancel();
    } else {
      ctrl_->commands.OnDecide();
    }
  }
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) ctrl_->OnUpdate();
  }

  std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetModeServices, &InstallModeServices> mode_;
  std::unique_ptr<CEditScenarioFileSelCtrl> ctrl_;
  int32_t ended_ = 0;
};

TEST_F(EditScenarioFileSel, CommandCursorWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool down;
    bool fresh;
    int32_t to;
  };
  const Case cases[] = {
      {0, true, false, 1}, {3, true, false, 3}, {3, true, true, 0},
      {1, false, false, 0}, {0, false, false, 0}, {0, false, true, 3},
  };
  for (const Case& c : cases) {
    ctrl_->commands.cursor = c.from;
    if (c.down) {
      (void)ctrl_->commands.OnDown(c.fresh);
    } else {
      (void)ctrl_->commands.OnUp(c.fresh);
    }
    EXPECT_EQ(ctrl_->commands.cursor, c.to) << c.from << (c.down ? " down" : " up") << (c.fresh ? " fresh" : "");
  }
}

TEST_F(EditScenarioFileSel, EachCommandPutsItsWindowInFront) {
  const std::vector<uint8_t> file = StoredScenario();
  enum Front { COMMANDS, EDITOR, TAGS, NONE };
  struct Case {
    const char* what;
    int32_t command;
    int32_t result;  // of the read
    Front front;
    int32_t ended;
  };
  const Case cases[] = {
      {"cancel", -1, kSaveResultSuccess, NONE, 1},
      {"edit", EDIT_SCENARIO_COMMAND_EDIT, kSaveResultSuccess, EDITOR, 0},
      {"edit without a file", EDIT_SCENARIO_COMMAND_EDIT, 2, COMMANDS, 0},
      {"upload", EDIT_SCENARIO_COMMAND_UPLOAD, kSaveResultSuccess, TAGS, 0},
      {"upload of a broken file", EDIT_SCENARIO_COMMAND_UPLOAD, 4, COMMANDS, 0},
      {"download", EDIT_SCENARIO_COMMAND_DOWNLOAD, kSaveResultSuccess, TAGS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ended_ = 0;
    ctrl_->TearDown();
    ctrl_->SetUp();
    ctrl_->Open(1, 0, 0);
    GetRealmCalendarBlock()->baseYear = 200;
    layer_.result = c.result;
    layer_.readData = file;
    layer_.pollsBeforeDone = 2;
    Command(c.command);
    if (c.command == EDIT_SCENARIO_COMMAND_EDIT || c.command == EDIT_SCENARIO_COMMAND_UPLOAD) {
      EXPECT_EQ(ctrl_->inputChild, nullptr) << "no input while the file is read";
      Command(-1);
      EXPECT_EQ(ended_, 0) << "commands wait for the read";
      Frames(8);
    }
    const CUIWindow* front[] = {&ctrl_->commands, &ctrl_->editor, &ctrl_->tags, nullptr};
    EXPECT_EQ(ctrl_->inputChild, front[c.front]);
    EXPECT_EQ(ctrl_->editorOpen, c.front == EDITOR ? 1 : 0);
    EXPECT_EQ(ended_, c.ended);
    if (c.front == EDITOR) {
      EXPECT_EQ(GetRealmCalendarBlock()->baseYear, 1190) << "the realm was rebuilt from the file";
      EXPECT_EQ(ctrl_->editor.inputChild, &ctrl_->editor.menu);
    }
    if (c.front == TAGS) {
      EXPECT_EQ(ctrl_->tags.upload, c.command == EDIT_SCENARIO_COMMAND_UPLOAD ? 1 : 0);
    }
  }
}

TEST_F(EditScenarioFileSel, TheEditorsEndEndsTheFileList) {
  layer_.readData = StoredScenario();
  Command(EDIT_SCENARIO_COMMAND_EDIT);
  Frames(8);
  ASSERT_EQ(ctrl_->inputChild, &ctrl_->editor);
  ASSERT_TRUE(ctrl_->IsChild(&ctrl_->editor));
  // The quit question answered yes.
  ctrl_->editor.state.question = 1309;
  ctrl_->editor.OnMessageAnswer(2);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(ctrl_->editorOpen, 0);
  EXPECT_FALSE(ctrl_->IsChild(&ctrl_->editor));
  EXPECT_EQ(ctrl_->inputChild, nullptr);
  EXPECT_FALSE(ctrl_->editor.menu.IsShown());
  EXPECT_FALSE(ctrl_->editor.explanation.IsShown());
  EXPECT_FALSE(ctrl_->editor.map.IsShown());
}

// New prepares the realm, then the initial settings stand in front: their
// cancel gives the commands back, their decide opens the editor once the
// check passes (the minimum is 0 without the parameter file).
TEST_F(EditScenarioFileSel, NewOpensTheSettingsAndTheirDecideTheEditor) {
  struct Case {
    const char* what;
    bool decide;
  };
  const Case cases[] = {{"cancelled", false}, {"decided", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_prepared = 0;
    Command(EDIT_SCENARIO_COMMAND_NEW);
    EXPECT_EQ(g_prepared, 1);
    ASSERT_EQ(ctrl_->inputChild, &ctrl_->settingsWin);
    ctrl_->settingsWin.Settings()->cursorRow = kScenarioSettingsOkRow;
    if (c.decide) {
      ctrl_->settingsWin.OnDecide();
    } else {
      ctrl_->settingsWin.OnCancel();
    }
    EXPECT_EQ(ctrl_->settingsWin.hidden, 1);
    EXPECT_EQ(ctrl_->inputChild, c.decide ? static_cast<CUIWindow*>(&ctrl_->editor) : &ctrl_->commands);
    EXPECT_EQ(ctrl_->editorOpen, c.decide ? 1 : 0);
    EXPECT_EQ(ctrl_->settingsWin.Settings()->prepared, c.decide ? 1 : 0);
  }
}

TEST_F(EditScenarioFileSel, TagsStartTheExchangeOrGiveTheCommandsBack) {
  struct Case {
    const char* what;
    int32_t command;
    bool decide;
  };
  const Case cases[] = {
      {"download chosen", EDIT_SCENARIO_COMMAND_DOWNLOAD, true},
      {"download cancelled", EDIT_SCENARIO_COMMAND_DOWNLOAD, false},
      {"upload cancelled", EDIT_SCENARIO_COMMAND_UPLOAD, false},
      {"upload chosen", EDIT_SCENARIO_COMMAND_UPLOAD, true},
  };
  layer_.readData = StoredScenario();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command(c.command);
    Frames(8);
    ASSERT_EQ(ctrl_->inputChild, &ctrl_->tags);
    ctrl_->tagWords[0] = 2;
    ctrl_->tagWords[1] = 1;
    if (c.decide) {
      ctrl_->tags.OnDecide();
    } else {
      ctrl_->tags.OnCancel();
    }
    EXPECT_EQ(ctrl_->tags.hidden, 1);
    const EditExchangeMachine& machine = ctrl_->sel.exchange;
    EXPECT_EQ(machine.uploadRunning + machine.downloadRunning, c.decide ? 1 : 0);
    if (!c.decide) {
      EXPECT_EQ(ctrl_->inputChild, &ctrl_->commands);
      continue;
    }
    EXPECT_EQ(machine.tags[0], 2);
    EXPECT_EQ(machine.tags[1], 1);
    EXPECT_EQ(ctrl_->inputChild, nullptr) << "nothing takes input while the exchange runs";
    Command(EDIT_SCENARIO_COMMAND_DOWNLOAD);
    EXPECT_EQ(ctrl_->inputChild, nullptr) << "commands wait for the exchange";
    // Without the store the exchange gives up and ends.
    Frames(8);
    EXPECT_EQ(machine.uploadRunning + machine.downloadRunning, 0);
    EXPECT_EQ(ctrl_->inputChild, &ctrl_->commands);
  }
}

// The upload and the download keep their own tags: each opens on its
// initial tags (5, 4) at first and on what its window was left showing
// afterwards, whatever the other one chose meanwhile.
TEST_F(EditScenarioFileSel, UploadAndDownloadKeepTheirOwnTags) {
  struct Step {
    int32_t command;
    int32_t shownA, shownB;  // the tags the window opens on
    bool stepRight;          // tag A one up before the window is cancelled
  };
  const Step steps[] = {
      {EDIT_SCENARIO_COMMAND_UPLOAD, 5, 4, true},     // "any" steps back into the upload's cycle: 4
      {EDIT_SCENARIO_COMMAND_DOWNLOAD, 5, 4, true},   // a download wraps from "any" to 0
      {EDIT_SCENARIO_COMMAND_UPLOAD, 4, 4, false},
      {EDIT_SCENARIO_COMMAND_DOWNLOAD, 0, 4, false},
  };
  // An upload reads the stored scenario before its tags.
  layer_.readData = StoredScenario();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command * 100 + step.shownA * 10 + step.shownB);
    Command(step.command);
    Frames(8);
    ASSERT_EQ(ctrl_->inputChild, &ctrl_->tags);
    ASSERT_EQ(ctrl_->tags.tags, ctrl_->tagWords);
    EXPECT_EQ(ctrl_->tagWords[0], step.shownA);
    EXPECT_EQ(ctrl_->tagWords[1], step.shownB);
    if (step.stepRight) {
      EXPECT_TRUE(ctrl_->tags.OnRight(true));
    }
    ctrl_->tags.OnCancel();
    Frames(8);
    ASSERT_EQ(ctrl_->inputChild, &ctrl_->commands);
  }
}

TEST_F(EditScenarioFileSel, TheDownloadListRefusesADecideOutsideItsOffer) {
  ctrl_->OnScenarioDownloadListEvent(1, 0);
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeRefused});
  EXPECT_EQ(ctrl_->sel.exchange.chosenEntry, -1);
  EXPECT_EQ(ctrl_->waitShown, 0);
}

// The same list over a scripted store that holds one scenario of another
// player on the board of tags (1, 2), titled "Far"; the player's own
// scenario is titled "Own".
class EditScenarioFileSelStore : public EditScenarioFileSel {
 protected:
  void SetUp() override {
    script_.SetUser(0x1100000000000042ull);
    pf::store::SetBackendForTests(&script_);
    ASSERT_TRUE(pf::store::Init());
    // The managers live on the program heap, which the base fixture makes.
    EditScenarioFileSel::SetUp();
    ASSERT_TRUE(CreateStoreManagers());
    ASSERT_NE(GetTusManager(), nullptr);
    ASSERT_NE(GetRankingManager(), nullptr);
    EditScenarioHeader* header = GetEditScenarioHeader();
    SetTitle("Far");
    std::vector<uint8_t> file(kScenarioExchangeBufferBytes);
    ASSERT_TRUE(WriteScenarioExchangeFile(1, 2, file.data(), static_cast<uint32_t>(file.size())));
    std::vector<int32_t> details(kRankingDetails, 0);
    details[0] = 1;
    details[1] = 2;
    std::memcpy(reinterpret_cast<uint8_t*>(details.data()) + 8, header, 63);
    script_.SeedEntry("boads_TW_102", 0x1100000000000077ull, 1, details,
                      std::string(file.begin(), file.begin() + kScenarioExchangeFileBytes));
    SetTitle("Own");
  }
  void TearDown() override {
    ctrl_->TearDown();
    DestroyStoreManagers();
    EditScenarioFileSel::TearDown();
    pf::store::Shutdown();
    pf::store::SetBackendForTests(nullptr);
  }

  static void SetTitle(const char* title) {
    EditScenarioHeader* header = GetEditScenarioHeader();
    std::memset(header->title, 0, sizeof header->title);
    std::memcpy(header->title, title, std::strlen(title));
  }
  static std::string Title() { return reinterpret_cast<const char*>(GetEditScenarioHeader()->title); }
  // One frame of the list with the store's message pump.
  void StoreFrame() {
    ctrl_->OnUpdate();
    pf::store::RunCallbacks();
    if (CRankingManager* ranking = GetRankingManager()) ranking->Step();
  }
  // Download with tags (1, 2) until the list is offered, then its one
  // entry chosen.
  void ChooseOfferedScenario() {
    Command(EDIT_SCENARIO_COMMAND_DOWNLOAD);
    ASSERT_EQ(ctrl_->inputChild, &ctrl_->tags);
    ctrl_->tagWords[0] = 1;
    ctrl_->tagWords[1] = 2;
    ctrl_->tags.OnDecide();
    const EditExchangeMachine& machine = ctrl_->sel.exchange;
    for (int32_t i = 0; i < 400 && machine.downloadRunning != 0 && machine.downloadStep != 6; ++i) StoreFrame();
    ASSERT_EQ(machine.downloadStep, 6) << "the list is offered";
    ASSERT_EQ(ctrl_->listEntries, 1);
    ctrl_->OnScenarioDownloadListEvent(1, 0);
  }

  pf::testkit::StoreScript script_;
};

// The offered list is a window in front: the request's 100 lines, of
// which only the one entry received is taken; a decide on a line past it
// is refused and changes nothing, a decide on the entry starts the fetch
// and puts the window away.
TEST_F(EditScenarioFileSelStore, TheDownloadListWindowTakesOnlyTheReceivedEntry) {
  Command(EDIT_SCENARIO_COMMAND_DOWNLOAD);
  ctrl_->tagWords[0] = 1;
  ctrl_->tagWords[1] = 2;
  ctrl_->tags.OnDecide();
  const EditExchangeMachine& machine = ctrl_->sel.exchange;
  for (int32_t i = 0; i < 400 && machine.downloadRunning != 0 && machine.downloadStep != 6; ++i) StoreFrame();
  ASSERT_EQ(machine.downloadStep, 6);
  ASSERT_EQ(ctrl_->inputChild, &ctrl_->downloads);
  EXPECT_EQ(ctrl_->downloads.hidden, 0);
  ExchangeLineTexts texts{};
  EXPECT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_SCENARIO, ctrl_->downloads.listObject.lines[0].machine, 0, &texts));
  EXPECT_STREQ(texts.id, "00000077");
  EXPECT_STREQ(texts.name, "Far");

  ASSERT_TRUE(ctrl_->downloads.OnDown(false));
  ctrl_->downloads.eventHandler(ctrl_->downloads.eventTarget, 14);
  EXPECT_EQ(ctrl_->listLine, 1);
  sounds_.clear();
  ctrl_->downloads.eventHandler(ctrl_->downloads.eventTarget, 1);
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeRefused});
  EXPECT_EQ(machine.downloadStep, 6);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->downloads);

  ASSERT_TRUE(ctrl_->downloads.OnUp(false));
  ctrl_->downloads.eventHandler(ctrl_->downloads.eventTarget, 1);
  EXPECT_EQ(machine.downloadStep, 7);
  EXPECT_EQ(machine.chosenEntry, 0);
  EXPECT_EQ(ctrl_->waitShown, 1);
  EXPECT_EQ(ctrl_->downloads.hidden, 1);
  EXPECT_NE(ctrl_->inputChild, &ctrl_->downloads);
}

// A cancelled list leaves the commands with their own help, not the
// list's; a list still offered when the controller is torn down is put
// away with it.
TEST_F(EditScenarioFileSelStore, TheListsHelpAndWindowGoWithTheList) {
  static std::vector<int32_t>* helps = nullptr;
  std::vector<int32_t> seen;
  helps = &seen;
  struct Forget {
    ~Forget() { helps = nullptr; }
  } forget;
  ui_->setCurrentMessageOwner = [](int32_t id, bool) {
    if (helps != nullptr) helps->push_back(id);
  };
  const EditExchangeMachine& machine = ctrl_->sel.exchange;
  const auto offer = [&] {
    Command(EDIT_SCENARIO_COMMAND_DOWNLOAD);
    ctrl_->tagWords[0] = 1;
    ctrl_->tagWords[1] = 2;
    ctrl_->tags.OnDecide();
    for (int32_t i = 0; i < 400 && machine.downloadRunning != 0 && machine.downloadStep != 6; ++i) StoreFrame();
    ASSERT_EQ(machine.downloadStep, 6);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 3378);
  };
  offer();
  if (HasFatalFailure()) return;
  ctrl_->downloads.eventHandler(ctrl_->downloads.eventTarget, 2);
  for (int32_t i = 0; i < 8 && machine.downloadRunning != 0; ++i) StoreFrame();
  ASSERT_EQ(machine.downloadRunning, 0);
  ASSERT_EQ(ctrl_->inputChild, &ctrl_->commands);
  EXPECT_EQ(seen.back(), kHelpScenarioFiles) << "the commands' help again";

  offer();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ctrl_->downloads.IsShown());
  ctrl_->TearDown();
  EXPECT_FALSE(ctrl_->downloads.IsShown());
  EXPECT_EQ(ctrl_->downloads.hidden, 1);
}

// A list torn down while the fetched scenario is still on its way: the
// machine lets the transfer go, so the late answer lands nowhere and the
// scenario stays as it was.
TEST_F(EditScenarioFileSelStore, TearingDownMidFetchLetsTheTransferGo) {
  ChooseOfferedScenario();
  script_.SetLatency(4);
  StoreFrame();
  const EditExchangeMachine& machine = ctrl_->sel.exchange;
  ASSERT_EQ(machine.downloadStep, 8);
  ASSERT_TRUE(GetTusManager()->IsBusy()) << "the file is still on its way";

  ctrl_->TearDown();
  EXPECT_EQ(machine.downloadRunning, 0);
  EXPECT_EQ(machine.buffer, nullptr);
  EXPECT_FALSE(GetRankingManager()->IsDownloadStarted());
  for (int32_t i = 0; i < 8; ++i) pf::store::RunCallbacks();
  EXPECT_FALSE(GetTusManager()->IsBusy()) << "the late answer still ends the wait";
  EXPECT_EQ(Title(), "Own");

  ctrl_->SetUp();
  ctrl_->Open(1, 0, 0);
  Command(EDIT_SCENARIO_COMMAND_DOWNLOAD);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->tags) << "the commands are taken again";
}

// A fetched scenario is the live scenario only until the list moves on:
// the editor opens on it, so that it can be saved. (An exchange that ends
// without storing gives the commands back, as the tags test shows.)
TEST_F(EditScenarioFileSelStore, AFetchedScenarioOpensTheEditor) {
  ChooseOfferedScenario();
  const EditExchangeMachine& machine = ctrl_->sel.exchange;
  for (int32_t i = 0; i < 400 && machine.downloadRunning != 0; ++i) StoreFrame();
  ASSERT_EQ(machine.downloadRunning, 0);
  EXPECT_EQ(Title(), "Far");
  EXPECT_EQ(ctrl_->editorOpen, 1);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->editor);
  EXPECT_EQ(ctrl_->editor.inputChild, &ctrl_->editor.menu);
  EXPECT_EQ(ctrl_->listEntries, -1) << "the list is gone";
}

}  // namespace edit_scenario_file_sel_ctrl_test

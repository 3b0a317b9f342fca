// The officer editor's voice page over the real sound side: the page asks
// for its voice's bank, the sound-effect manager's update hands the switch
// over, the edit frame's drawing queues the load on background reader 0,
// and the samples play once the bank is in, never while a switch waits or
// loads.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_bushou_voice.h"
#include "game/modes/edit/edit_frame.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_services.h"
#include "sound/managers/se_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_voice_switch_test {

constexpr int32_t kSlot = 6;

// The sound-effect id of cue `cue` of voice `voice`'s bank.
int32_t SampleId(int32_t voice, int32_t cue) { return 868 + voice * 28 + cue; }

class EditVoiceSwitchTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    if (HasFatalFailure()) return;
    // The banks of voices 151 and 174 (banks 126 and 149).
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(30400 + 126, SoundBankFile(28));
    writer.AddStored(30400 + 149, SoundBankFile(28));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(StartBackReaders());
    ASSERT_TRUE(CreateSeManager());
    GetSeManager()->LoadInitialBanks();

    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateEditTable());
    ASSERT_TRUE(AllocSharedWork48());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    SetSelectedEditOfficer(kSlot);
    SetEditCurrent(EDIT_CURRENT_OFFICER, kSlot);
    EditOfficer::InitWithParts(GetEditTableOfficer(kSlot));
    Row()->model = 151;
    *GetModelViewerContext() = ModelViewerContext{};
    CommitEditRecord();
    BackupEditRecord();
    ctrl_.SetUp();
  }
  void TearDown() override {
    ctrl_.TearDown();
    *GetModelViewerContext() = ModelViewerContext{};
    DestroyPadStateBlock();
    FreeSharedWork48();
    DestroyEditTable();
    ReleaseGameState();
    ShutdownBackReaders();
    DestroySeManager();
    SoundDeviceFixture::TearDown();
  }

  static CharacterRecord* Row() { return GetEditOfficerRow(kSlot); }
  void FocusVoice() { ctrl_.window.buttons.SetFocus(&ctrl_.window.voiceButton, true); }
  // One frame of the sound side and of the edit frame's drawing.
  void Frame() {
    GetSeManager()->Update();
    frame_.Draw();
  }
  // Frames until the switch has loaded, the readers polled as the frame
  // loop does.
  bool FinishSwitch() {
    return WaitFor([this] {
      Frame();
      PollBackReaders();
      return !IsVoiceTypeBankBusy();
    });
  }
  // Moves the voice list's cursor onto `item`.
  void Browse(int32_t item) {
    UiListBase::SelectId(ctrl_.voiceList.Data(), item);
    ctrl_.OnVoiceListEvent(EDIT_PAGE_DOWN);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> uiServices_;
  CEditFrame frame_;
  CEditBushouAbilityCtrl ctrl_;
};

TEST_F(EditVoiceSwitchTest, TheSamplesWaitForTheBankOfTheVoiceChosen) {
  ctrl_.OpenAbilityPage();
  EXPECT_TRUE(IsVoiceTypeBankBusy()) << "the page asks for its voice's bank";
  FocusVoice();
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 2)), 0) << "not loaded yet";
  EXPECT_EQ(ctrl_.sample, 1) << "the sample index moves on all the same";

  ASSERT_TRUE(FinishSwitch());
  EXPECT_TRUE(FindVoiceTypeBank(151));
  ctrl_.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 3)), 1);

  // Browsing the list switches the bank; its samples wait for the load.
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_ABILITY_VOICE_LIST);
  Browse(25);
  ASSERT_EQ(Row()->model, 174);
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  ctrl_.OnVoiceListEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(174, 6)), 0);
  ASSERT_TRUE(FinishSwitch());
  ctrl_.OnVoiceListEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(174, 7)), 1);

  // Back to a voice whose bank is still loaded (a voice given up stays
  // until its storage is needed): no sample while the switch runs.
  Browse(2);
  ASSERT_EQ(Row()->model, 151);
  ASSERT_TRUE(FindVoiceTypeBank(151));
  ctrl_.OnVoiceListEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 8)), 0);
  ASSERT_TRUE(FinishSwitch());
  ctrl_.OnVoiceListEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 9)), 1);
}

// Without the frame's drawing the handed-over switch never reaches the
// reader: the bank stays out and the page stays silent.
TEST_F(EditVoiceSwitchTest, OnlyTheFramesDrawingQueuesTheLoad) {
  ctrl_.OpenAbilityPage();
  GetSeManager()->Update();
  for (int32_t frame = 0; frame < 3; ++frame) {
    PollBackReaders();
    GetSeManager()->Update();
  }
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  frame_.Draw();
  EXPECT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  ASSERT_TRUE(FinishSwitch());
  EXPECT_TRUE(FindVoiceTypeBank(151));
}

// The voice page on its own asks for the same bank, keeps its own
// sample index and plays once the bank is in.
TEST_F(EditVoiceSwitchTest, TheVoicePagePlaysItsOwnSamplesOnceTheBankIsIn) {
  CEditBushouVoiceCtrl page;
  page.SetUp();
  page.OpenVoicePage();
  EXPECT_TRUE(IsVoiceTypeBankBusy()) << "the page asks for its voice's bank";
  page.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 2)), 0) << "not loaded yet";
  ASSERT_TRUE(FinishSwitch());
  page.OnWindowEvent(EDIT_PAGE_EXTRA);
  EXPECT_EQ(CountSePlaying(SampleId(151, 3)), 1);
  EXPECT_EQ(ctrl_.sample, 0) << "the ability page's index is its own";

  // Browsing switches the bank; cancel asks for the first voice again.
  page.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_TRUE(page.listOpen);
  UiListBase::SelectId(page.voiceList.Data(), 25);
  page.OnVoiceListEvent(EDIT_PAGE_DOWN);
  ASSERT_EQ(Row()->model, 174);
  ASSERT_TRUE(FinishSwitch());
  EXPECT_TRUE(FindVoiceTypeBank(174));
  page.OnVoiceListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(Row()->model, 151);
  EXPECT_TRUE(IsVoiceTypeBankBusy()) << "the restored voice is asked for";
  ASSERT_TRUE(FinishSwitch());
  EXPECT_TRUE(FindVoiceTypeBank(151));
  page.CloseVoicePage();
  page.TearDown();
}

}  // namespace edit_voice_switch_test

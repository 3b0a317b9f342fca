#pragma once
// What the officer editor's page tests share: the edit work world with
// edit officer `Slot` selected and its record made, the pad of this frame,
// the UI sounds played, the model viewer idle, and an owner that counts
// the page's ends.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_pages {

inline std::vector<int32_t> g_sounds;

struct PageOwner {
  int32_t ended = 0;
  static void End(void* owner) { ++static_cast<PageOwner*>(owner)->ended; }
};

template <int32_t Slot>
class EditPageTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kSlot = Slot;

  void SetUp() override {
    EditWorkFixture::SetUp();
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetSelectedEditOfficer(kSlot);
    SetEditCurrent(EDIT_CURRENT_OFFICER, kSlot);
    EditOfficer::InitWithParts(Record());
    ViewerIdle();
  }
  void TearDown() override {
    ViewerIdle();
    DestroyPadStateBlock();
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  static CharacterRecord* Row() { return GetEditOfficerRow(kSlot); }
  // The model the last reload asked for is up: the viewer is idle again.
  static void ViewerIdle() { *GetModelViewerContext() = ModelViewerContext{}; }
  // One frame's keys: `fresh` pressed in this frame (and repeated), `held`
  // held besides.
  void Keys(uint32_t fresh, uint32_t held = 0) {
    pads_->pads[0].pressed = fresh;
    pads_->pads[0].repeat = fresh;
    pads_->pads[0].held = fresh | held;
  }
  // The UI sound `sound` was the only one played since the sounds were
  // cleared; -1: none was.
  static void ExpectSound(int32_t sound, const char* what) {
    if (sound >= 0) {
      EXPECT_EQ(g_sounds, std::vector<int32_t>{sound}) << what;
    } else {
      EXPECT_TRUE(g_sounds.empty()) << what;
    }
  }
  // The committed copy and the page backup taken, as the menu leaves them
  // when it opens a page.
  static void TakePageCopies() {
    CommitEditRecord();
    BackupEditRecord();
    ViewerIdle();
  }

  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  PageOwner owner_;
};

}  // namespace edit_pages

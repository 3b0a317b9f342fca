#include "game/realm/startup/dominy_load_frame.h"

#include <atomic>

#include "game/app/frame.h"
#include "game/data/state/realm_master_file.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kLoadReader = 0;
// A screen with this flag starts a realm without additional content.
constexpr uint32_t kFrameFlagNoAddOnKinds = 0x40;
// The flag as the frame that queued the job saw it: the job runs on the
// reader's thread, which must not read the shell's frames.
std::atomic<bool> g_skipAddOnKinds{false};

}  // namespace

void RealmInitJob() {
  // A missing or damaged file leaves every realm table as it was.
  (void)LoadRealmMasterData(g_skipAddOnKinds.load());
}

CDominyLoadFrame::CDominyLoadFrame(BackReadJob job) : job_(job != nullptr ? job : &RealmInitJob) {}

void CDominyLoadFrame::Finish() {
  resultCode.store(kDominyLoadFinished);
  CloseWindowRecord(&messageRecord, false);
  if (GetScreenFade() != nullptr) SetFadeOut(kDominyLoadFadeSeconds);
}

void CDominyLoadFrame::Update() {
  if (step == 0) {
    g_skipAddOnKinds.store(IsCurrentFrameFlag(kFrameFlagNoAddOnKinds));
    // A request the reader drops (every slot taken) leaves nothing to
    // wait for: the next step finds the job absent and ends.
    (void)RequestBackRead(kLoadReader, job_, nullptr, kDominyLoadReadPriority);
    step = 1;
    OpenWindowRecord(&messageRecord, kWindowKindTakesOwner, false);
    if (GetScreenFade() != nullptr) SetFadeIn(kDominyLoadFadeSeconds);
    return;
  }
  const uint32_t state = GetBackReadResult(kLoadReader, job_);
  if (state == kBackReadFree) {
    Finish();
    return;
  }
  if (state == kBackReadDone) {
    CancelBackRead(kLoadReader, job_);
    Finish();
  }
}

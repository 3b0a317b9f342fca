#include "game/modes/infomenu/info_menu_wait_job.h"

#include "game/data/archive/back_readers.h"

namespace {

constexpr int32_t kWaitReader = 0;
// Behind every job queued before it at the default priorities.
constexpr uint32_t kWaitPriority = kBackReadFreePriority - 1;

// Main thread only: queued and notified from the reader's poll.
int32_t* g_waitWord = nullptr;

}  // namespace

void EmptyCallback() {}

bool QueueInfoMenuWaitJob(int32_t* waitWord) {
  if (waitWord == nullptr) return false;
  if (!RequestBackRead(kWaitReader, &EmptyCallback, &InfoMenuWaitJobDone, kWaitPriority)) return false;
  if (g_waitWord != nullptr && g_waitWord != waitWord) *g_waitWord = 0;
  g_waitWord = waitWord;
  *waitWord = 1;
  return true;
}

void InfoMenuWaitJobDone(uint32_t state, uint32_t /*waited*/) {
  if (state != kBackReadDone && state != kBackReadAborted) return;
  CancelBackRead(kWaitReader, &EmptyCallback);
  if (g_waitWord != nullptr) *g_waitWord = 0;
  g_waitWord = nullptr;
}

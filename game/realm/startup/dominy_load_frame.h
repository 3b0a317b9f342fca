#pragma once
// CDominyLoadFrame: the realm mode's first screen, a plain loading screen.
// Its first step queues the realm initialisation job on background reader
// 0 and takes the message owner while it waits; it ends (result 1) once reader 0 no longer
// holds the job or reports it done, giving the owner back and fading out.
//
// Threads: stepped on the main thread; the job runs on reader 0's thread.

#include <cstdint>

#include "game/app/frame.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/window_open_record.h"

inline constexpr int32_t kDominyLoadFinished = 1;
inline constexpr uint32_t kDominyLoadReadPriority = 32;
inline constexpr float kDominyLoadFadeSeconds = 0.25f;

// The realm initialisation job: the realm master file read from the
// archive into the realm tables (LoadRealmMasterData), the weapon kinds of
// additional content with it unless the screen that queued the job had
// flag 0x40.
void RealmInitJob();

class CDominyLoadFrame : public CFrame {
 public:
  // `job` null: the production job, RealmInitJob.
  explicit CDominyLoadFrame(BackReadJob job = nullptr);

  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override {}
  void OnEnter() override { step = 0; }

  // 0 not started, 1 job queued.
  int32_t step = 0;
  // The screen's hold on the message owner while it waits.
  WindowOpenRecord messageRecord;

 private:
  void Finish();

  BackReadJob job_;
};

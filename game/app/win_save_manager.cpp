#include "game/app/win_save_manager.h"

// Sections: the worker, its life, the request, the jobs, the global manager.

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/input_maps.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/system_scramble.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/sound_manager.h"

namespace {

constexpr int32_t kSaveWorkerPriority = 3;
// The owners a screen's messages can have.
constexpr int32_t kMessageOwnerLimit = 511;
constexpr uint32_t kSaveWorkerStack = 0x8000;

// Result codes for the save manager (save_manager.h reads them).
constexpr int32_t kRequestNoFile = 2;
constexpr int32_t kRequestBroken = 4;
constexpr int32_t kRequestUnreadable = 5;
constexpr int32_t kRequestWriteFailed = 6;

CWINSaveManager* g_manager = nullptr;
// The manager whose worker runs: the worker body takes no argument, and
// only one request runs at a time.
std::atomic<CWINSaveManager*> g_jobOwner{nullptr};

void CWINSaveLoad() {
  if (CWINSaveManager* owner = g_jobOwner.load(std::memory_order_acquire)) owner->RunJob();
}

bool IsWriteOperation(int32_t operation) { return operation == 0 || operation == 4 || operation == 7; }
bool IsReadOperation(int32_t operation) { return operation == 1 || operation == 5 || operation == 8; }

void OnSaveListClosed(void* manager) { static_cast<CWINSaveManager*>(manager)->CloseSaveListWindow(); }

}  // namespace

// -------------------------------------------------------------- its life

CWINSaveManager::CWINSaveManager() {
  ResetPlatformSaveRequest(&request_);
  request_.kind = -1;
  request_.type = -1;
  request_.slotCount = 1;
  // The slot records were reset by the list's construction; the names
  // are cleared here.
  ClearSaveSlotNames(&slots_);
}

CWINSaveManager::~CWINSaveManager() {
  CloseSaveListWindow();
  StopWorker();
  GetProgramHeap().heap.Free(buffer_);
}

void CWINSaveManager::StopWorker() {
  if (worker_.GetThread() != nullptr) worker_.Stop();
  CWINSaveManager* self = this;
  g_jobOwner.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void CWINSaveManager::Start(PlatformSaveRequest* request) {
  // A request not reset yet still owns the worker and maybe the list: it
  // finishes first. The list's close clears what the list borrowed.
  CloseSaveListWindow();
  StopWorker();
  state_ = kSaveStateNone;
  job_.store(SAVE_JOB_NONE, std::memory_order_relaxed);
  result_ = -1;
  slot_ = -1;
  fileResult_.store(kSaveFileOk, std::memory_order_relaxed);
  filePresent_.store(false, std::memory_order_relaxed);
  g_jobOwner.store(this, std::memory_order_release);
  worker_.Start(&CWINSaveLoad, kSaveWorkerPriority, kSaveWorkerStack, "CWINSaveLoad");
  if (buffer_ == nullptr) {
    buffer_ = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(kSaveFileBufferBytes, 16));
  }
  ClearSaveSlotNames(&slots_);
  if (request != nullptr) {
    request->step = -1;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
  }
}

void CWINSaveManager::Reset(PlatformSaveRequest* request) {
  // A list still open leaves its screen first: the screen must not keep a
  // window whose request is gone.
  CloseSaveListWindow();
  ClearSaveSlotNames(&slots_);
  StopWorker();
  GetProgramHeap().heap.Free(buffer_);
  buffer_ = nullptr;
  state_ = kSaveStateNone;
  job_.store(SAVE_JOB_NONE, std::memory_order_relaxed);
  result_ = -1;
  slot_ = -1;
  if (request != nullptr) {
    request->step = -1;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
  }
}

// ------------------------------------------------------------ the request

void CWINSaveManager::SubmitSaveRequest(const PlatformSaveRequest& request) {
  request_ = request;
  const int32_t operation = request.kind;
  if (IsWriteOperation(operation)) {
    state_ = 0;
  } else if (IsReadOperation(operation)) {
    state_ = 2;
  } else if (operation == 2 || operation == 3) {
    state_ = 4;
  } else {
    // Nothing to do: ends at once instead of waiting for a reset.
    result_ = 1;
    state_ = kSaveStateEnded;
  }
}

bool CWINSaveManager::IsDone(PlatformSaveRequest* request) {
  if (request == nullptr) return true;
  // The game side writes its words after Start; the first step takes them.
  if (state_ == kSaveStateNone) SubmitSaveRequest(*request);
  const bool ended = StepSaveManager();
  request->step = state_;
  request->slot = slot_;
  request->direction = job_.load(std::memory_order_relaxed);
  if (ended) request->result = GetRequestResult();
  return ended;
}

bool CWINSaveManager::StepSaveManager() {
  switch (state_) {
    case 0:
    case 2:
      if (worker_.GetThread() == nullptr) {
        // No worker could be made: the job fails without touching a file.
        fileResult_.store(kSaveFileIoFailure, std::memory_order_release);
        filePresent_.store(state_ == 2, std::memory_order_release);
        job_.store(state_ == 0 ? SAVE_JOB_WRITE : SAVE_JOB_READ, std::memory_order_relaxed);
        result_ = 0;
        state_ = kSaveStateEnded;
        return true;
      }
      job_.store(state_ == 0 ? SAVE_JOB_WRITE : SAVE_JOB_READ, std::memory_order_release);
      worker_.Kick();
      ++state_;
      return false;
    case 1:
    case 3:
      if (!worker_.IsIdle()) return false;
      result_ = 0;
      state_ = kSaveStateEnded;
      return true;
    case 4:
      OpenSaveListWindow();
      return false;
    case 5:
      // The list lives on the screen it opened over; once that screen has
      // ended (soft reset, quit, its own end) no input can reach the list,
      // so it is left as the player would leave it.
      if (ListScreen() == nullptr) {
        slot_ = -1;
        CloseSaveListWindow();
      }
      return false;
    case 6:
      if (slot_ >= 0 && slot_ < kSaveSlotCount) {
        if (request_.type == 2) slot_ = -1;
        state_ = request_.kind == 2 ? 0 : 2;
        return false;
      }
      result_ = 1;
      state_ = kSaveStateEnded;
      return true;
    case kSaveStateEnded:
      return true;
    default:
      return false;
  }
}

bool CWINSaveManager::WaitForFileJob() {
  if (state_ >= 4 && state_ <= 6) return false;
  if ((state_ == 1 || state_ == 3) && worker_.GetThread() != nullptr) worker_.WaitIdle();
  return true;
}

void CWINSaveManager::OpenSaveListWindow() {
  const int32_t type = request_.type;
  list_.SetUpSaveLoadCtrl(type == 1 || type == 2);
  SetWindowCallback(&list_, this, &OnSaveListClosed);
  CFrame* frame = CurrentFrame();
  listFrame_ = frame;
  rememberedFocus_ = frame != nullptr ? frame->focusWindow : nullptr;
  ScanSaveSlots(type, &slots_);
  if (frame != nullptr) {
    frame->focusWindow = &list_;
    frame->AttachWindow(&list_);
    const bool hadOwner = frame->owned != 0;
    if (hadOwner) rememberedOwner_ = frame->messageOwnerId;
    frame->SetMessageOwner(kSaveLoadMessageOwner, hadOwner);
  }
  list_.mode = request_.kind == 2 ? kSaveLoadModeSave : kSaveLoadModeLoad;
  listOpen_ = true;
  state_ = 5;
  // A load list with nothing to load says so and closes once the notice
  // closes; with no screen to show the notice, inside this call.
  list_.Open(1, 0, 0);
}

void CWINSaveManager::CloseSaveListWindow() {
  if (!listOpen_) return;
  listOpen_ = false;
  list_.Open(0, 0, 0);
  list_.TearDown();
  // What was borrowed goes back only to the screen it came from; a screen
  // that has ended since keeps nothing of the list.
  if (CFrame* frame = ListScreen()) {
    frame->focusWindow = rememberedFocus_;
    frame->DetachWindow(&list_);
    if (rememberedOwner_ < 0 || rememberedOwner_ > kMessageOwnerLimit) {
      frame->owned = 0;
      frame->messageOwnerId = -1;
      CloseGuideBar();
    } else {
      frame->SetMessageOwner(rememberedOwner_, false);
    }
  }
  listFrame_ = nullptr;
  rememberedFocus_ = nullptr;
  rememberedOwner_ = -1;
  state_ = 6;
}

CFrame* CWINSaveManager::ListScreen() const {
  CFrame* frame = CurrentFrame();
  // A screen made at the address of the one that ended does not hold the
  // list: the attachment tells them apart.
  if (frame == nullptr || frame != listFrame_ || !frame->FindWindow(&list_)) return nullptr;
  return frame;
}

int32_t CWINSaveManager::GetRequestResult() const {
  if (result_ != 0) return kSaveResultNothingDone;
  const int32_t file = GetFileResult();
  const bool write = job_.load(std::memory_order_relaxed) == SAVE_JOB_WRITE;
  if (write) return file == kSaveFileOk ? kSaveResultSuccess : kRequestWriteFailed;
  if (file == kSaveFileChecksumMismatch) return kRequestBroken;
  if (file != kSaveFileOk) return kRequestUnreadable;
  return WasFilePresent() ? kSaveResultSuccess : kRequestNoFile;
}

// ----------------------------------------------------------------- the jobs

void CWINSaveManager::RunJob() {
  switch (job_.load(std::memory_order_acquire)) {
    case SAVE_JOB_READ: RunReadJob(); break;
    case SAVE_JOB_WRITE: RunWriteJob(); break;
    default: break;
  }
}

void CWINSaveManager::RunWriteJob() {
  const int32_t file = WriteSaveFile(request_.type, slot_, buffer_, request_.buffer, request_.size, request_.caption);
  fileResult_.store(file, std::memory_order_release);
  if (request_.type == 0) {
    for (int32_t pad = 0; pad < 2; ++pad) {
      SaveInputMap(pad);
      StoreInputMap(pad);
    }
    SaveRegistrySettings();
  }
}

void CWINSaveManager::RunReadJob() {
  bool present = false;
  int32_t file = ReadSaveFile(request_.type, slot_, buffer_, nullptr, request_.size, &present);
  if (file == kSaveFileOk && present) {
    // A system payload carries its own check: it must pass before the
    // request's payload is replaced.
    const uint8_t* loaded = buffer_ + kSaveFileHeaderBytes;
    if (request_.type == 0 && !VerifySystemBytes(loaded, request_.size)) {
      file = kSaveFileChecksumMismatch;
    } else if (request_.buffer != nullptr) {
      std::memcpy(request_.buffer, loaded, request_.size);
      if (request_.type == 0 && !VerifySystemPayload()) file = kSaveFileChecksumMismatch;
    } else if (request_.size > 0) {
      file = kSaveFileIoFailure;
    }
  }
  filePresent_.store(present, std::memory_order_release);
  fileResult_.store(file, std::memory_order_release);
  if (request_.type == 0) {
    for (int32_t pad = 0; pad < 2; ++pad) {
      LoadInputMap(pad);
      StoreInputMap(pad);
    }
    LoadRegistrySettings(false);
    // The loaded options' brightness takes effect once the payload reaches
    // the options (the save services' systemDataLoaded, on the polling
    // thread). The three option volumes reach the sound managers at the next frame
    // update, on the stepping thread that uses them.
    RequestVolumeSettings();
  }
}

// --------------------------------------------------------- the global manager

CWINSaveManager* CreateWinSaveManager() {
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<CWINSaveManager>();
  return g_manager;
}

void DestroyWinSaveManager() {
  if (g_manager == nullptr) return;
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

CWINSaveManager* GetWinSaveManager() { return g_manager; }

int32_t GetSaveResult() { return g_manager != nullptr ? g_manager->GetResult() : -1; }
int32_t GetSaveOperation() { return g_manager != nullptr ? g_manager->GetOperation() : -1; }

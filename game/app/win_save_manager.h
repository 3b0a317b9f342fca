#pragma once
// CWINSaveManager: the shell's save request layer. The save manager of the
// game data hands it a request (PlatformSaveRequest); it reads or writes
// the save file on its worker "CWINSaveLoad" and reports when the request
// has ended. One object lives from start-up to shutdown; its worker and
// its file buffer only from Start (StartSaveThread) to Reset
// (ResetSaveManager).
//
// Operations (the request's `kind`) and where a request starts:
//   0, 4, 7   write the file of the request's type at the slot word
//   1, 5, 8   read it
//   2, 3      the slot list, then write (2) or read (3) at the chosen
//             slot, or end as cancelled
//   6, > 8    end at once, cancelled, touching no file
// States: 0 kick a write, 1 wait for it, 2 kick a read, 3 wait for it,
// 4 open the list, 5 list open, 6 list closed, 7 ended.
//
// The result word keeps its meaning: -1 while the request runs, 0 after a
// file job, 1 after a cancel. What the file job found reaches the save
// manager as the request's result code:
//   0  written, or read and (type 0) checked and unscrambled
//   1  cancelled; no file touched
//   2  read, but there was no file
//   4  the file failed its checksum (or a system payload its own check)
//   5  the file could not be read or has the wrong length
//   6  the file could not be written; the old file is as it was
// The loaded payload is applied by the save manager on the main thread.
//
// The slot list (operations 2 and 3) is the manager's CSaveLoadCtrlWindow:
// state 4 scans the slot headers, makes the list the current screen's
// focus window (attached to the screen, message owner 17) and opens it;
// state 5 waits while the player chooses; the list's close (the player
// chose a slot, which it wrote into the slot word, or left) puts back the
// screen's focus window and message owner and moves to state 6, which
// goes on to the file job at the chosen slot or ends cancelled. A list
// whose screen is no longer current (it ended, or none was current at the
// opening) cannot be reached by the player: state 5 closes it as a leave,
// and the screen that is current then is left alone.
//
// Threads: Start, IsDone, Reset, the list and the slot word belong to the
// thread that steps the screen; the file job runs on the worker, which
// learns its job from the job word written before the kick. The kind-0
// extras (input maps, registry settings) run on the worker.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"
#include "game/app/save_file.h"
#include "game/data/save/save_request_layer.h"
#include "game/ui/save_load/save_load_ctrl_window.h"

class CFrame;

inline constexpr int32_t kSaveStateNone = -1;
inline constexpr int32_t kSaveStateEnded = 7;

enum SAVE_JOB_ID : int32_t {
  SAVE_JOB_NONE = -1,
  SAVE_JOB_READ = 0,
  SAVE_JOB_WRITE = 1,
};

class CWINSaveManager final : public ISaveRequestLayer {
 public:
  CWINSaveManager();
  ~CWINSaveManager() override;
  CWINSaveManager(const CWINSaveManager&) = delete;
  CWINSaveManager& operator=(const CWINSaveManager&) = delete;

  // ISaveRequestLayer.
  void Start(PlatformSaveRequest* request) override;  // StartSaveThread
  bool IsDone(PlatformSaveRequest* request) override;
  void Reset(PlatformSaveRequest* request) override;  // ResetSaveManager

  // Copies the request and sets the state from its operation.
  void SubmitSaveRequest(const PlatformSaveRequest& request);
  // One step of the state machine; true once the request has ended.
  bool StepSaveManager();
  // For a caller that must wait for the running request: waits until a
  // kicked file job has finished. False, at once, while the request waits
  // in the slot list (states 4 to 6), which only the user can end; true
  // otherwise (the request ends on its next steps).
  bool WaitForFileJob();
  // The list window's close callback: the list closed and torn down, the
  // screen's focus window and message owner put back, state 6 with the
  // slot word as the list left it. Nothing while the list is not open.
  void CloseSaveListWindow();

  int32_t GetState() const { return state_; }
  int32_t GetResult() const { return result_; }
  int32_t GetOperation() const { return request_.kind; }
  int32_t GetSlot() const { return slot_; }
  // The slot word a direct read or write of a slot kind goes to; the list
  // writes the chosen slot here before it closes.
  void SetSlot(int32_t slot) { slot_ = slot; }
  CSaveLoadCtrlWindow& GetListWindow() { return list_; }
  bool IsListOpen() const { return listOpen_; }
  // The last file job's result (save_file.h) and whether a read found a file.
  int32_t GetFileResult() const { return fileResult_.load(std::memory_order_acquire); }
  bool WasFilePresent() const { return filePresent_.load(std::memory_order_acquire); }
  // The result code for the save manager (table above); meaningful once ended.
  int32_t GetRequestResult() const;
  const SaveSlotTable& GetSlotTable() const { return slots_; }
  bool HasFileBuffer() const { return buffer_ != nullptr; }
  // The worker body: runs the job the job word names.
  void RunJob();

 private:
  void OpenSaveListWindow();
  // The screen the list opened over while it is still the current screen
  // and holds the list; else null.
  CFrame* ListScreen() const;
  void RunWriteJob();
  void RunReadJob();
  void StopWorker();

  PlatformSaveRequest request_{};
  int32_t state_ = kSaveStateNone;
  std::atomic<int32_t> job_{SAVE_JOB_NONE};
  int32_t result_ = -1;
  int32_t slot_ = -1;
  bool listOpen_ = false;
  CWorkerThread worker_;
  uint8_t* buffer_ = nullptr;
  std::atomic<int32_t> fileResult_{kSaveFileOk};
  std::atomic<bool> filePresent_{false};
  SaveSlotTable slots_{};
  // After the slot word and the table it writes and reads.
  CSaveLoadCtrlWindow list_{&slot_, &slots_};
  // The screen the list opened over (null: none was current), and its
  // focus window and message owner while the list is open.
  CFrame* listFrame_ = nullptr;
  CUIWindow* rememberedFocus_ = nullptr;
  int32_t rememberedOwner_ = -1;
};

// The one manager: made at start-up, installed as the save request layer
// by the shell, dropped at shutdown. Null when the program heap has no
// room.
CWINSaveManager* CreateWinSaveManager();
void DestroyWinSaveManager();
CWINSaveManager* GetWinSaveManager();
// The global manager's result and operation words; -1 without one.
int32_t GetSaveResult();
int32_t GetSaveOperation();

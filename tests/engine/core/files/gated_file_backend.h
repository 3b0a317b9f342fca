#pragma once
// GatedFileBackend: the pf file calls with a log of every read and write
// chunk, a gate that holds transfers mid-way until the test opens it, and
// drive types and failures the test can choose.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/files/pf_file_backend.h"
#include "pf/os/error.h"

class GatedFileBackend : public hxgl::CPfFileBackend {
 public:
  struct Chunk {
    std::string name;
    uint64_t offset;
    uint32_t bytes;
    bool write;
  };

  Handle Open(const char* name, uint32_t access, uint32_t share, pf::os::Disposition disposition) override {
    Handle handle = CPfFileBackend::Open(name, access, share, disposition);
    std::lock_guard<std::mutex> guard(mutex_);
    if (handle != nullptr) names_[handle] = name;
    return handle;
  }

  bool Close(Handle file) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      closeThreads_.push_back(std::this_thread::get_id());
      names_.erase(file);
    }
    return CPfFileBackend::Close(file);
  }

  bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) override {
    std::unique_lock<std::mutex> lock(mutex_);
    Enter(file, offset, bytes, false, &lock);
    if (failReads_) {
      pf::os::SetLastError(pf::os::kErrorAccessDenied);
      return false;
    }
    lock.unlock();
    return CPfFileBackend::ReadAt(file, offset, buffer, bytes, done);
  }

  bool WriteAt(Handle file, uint64_t offset, const void* buffer, uint32_t bytes, uint32_t* done) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      Enter(file, offset, bytes, true, &lock);
    }
    return CPfFileBackend::WriteAt(file, offset, buffer, bytes, done);
  }

  uint32_t GetDriveType(const char* root) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = driveTypes_.find(std::string(root, 1));
    return found != driveTypes_.end() ? found->second : CPfFileBackend::GetDriveType(root);
  }

  void SetDriveType(char letter, uint32_t type) {
    std::lock_guard<std::mutex> guard(mutex_);
    driveTypes_[std::string(1, letter)] = type;
  }
  void FailReads(bool fail) {
    std::lock_guard<std::mutex> guard(mutex_);
    failReads_ = fail;
  }
  void Hold() {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` transfers (reads and writes) have started; false
  // after 20 s.
  bool WaitForTransfers(uint32_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_ >= count; });
  }
  std::vector<Chunk> Chunks() {
    std::lock_guard<std::mutex> guard(mutex_);
    return chunks_;
  }
  std::vector<std::thread::id> CloseThreads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return closeThreads_;
  }

 private:
  // Logs the chunk, then waits at the gate.
  void Enter(Handle file, uint64_t offset, uint32_t bytes, bool write, std::unique_lock<std::mutex>* lock) {
    chunks_.push_back({names_[file], offset, bytes, write});
    ++entered_;
    changed_.notify_all();
    // Bounded: a test that forgets to open the gate fails instead of hanging.
    changed_.wait_for(*lock, std::chrono::seconds(20), [&] { return !held_; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool failReads_ = false;
  uint32_t entered_ = 0;
  std::map<Handle, std::string> names_;
  std::map<std::string, uint32_t> driveTypes_;
  std::vector<Chunk> chunks_;
  std::vector<std::thread::id> closeThreads_;
};

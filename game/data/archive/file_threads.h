#pragma once
// The archive's file threads: "FileReader" performs the disk reads of the
// streamed read of compressed entries while the caller inflates, and
// "FileWriter" is started and stopped beside it. No caller writes through
// the archive, so "FileWriter" is never given work: it is kept as an idle
// worker, and the streamed read waits for both to be idle as the archive
// always has.
//
// One caller at a time drives the block: the streamed read, which holds the
// file-system lock.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"

class CFileReader;

inline constexpr uint32_t kFileThreadHeaderBytes = 2048;
inline constexpr int32_t kFileThreadPriorityIndex = 2;
inline constexpr uint32_t kFileThreadStackBytes = 0x8000;

// What "FileReader" reads on its next round: `size` bytes at `position`
// of the reader's file into `destination`.
struct FileReadRequest {
  CFileReader* reader = nullptr;
  void* destination = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
  // Set by the worker when the read failed; cleared by the poster.
  std::atomic<uint8_t> error{0};
};

struct FileThreadBlock {
  // The streamed read's copy of an entry's first bytes.
  alignas(16) uint8_t header[kFileThreadHeaderBytes] = {};
  CWorkerThread reader;  // "FileReader"
  CWorkerThread writer;  // "FileWriter"
  FileReadRequest read;
};

// The process's block, built on first use.
FileThreadBlock& GetFileThreadBlock();

// Starts "FileReader" and "FileWriter" (priority index 2, stack 0x8000)
// and clears the read request. False when either could not be started;
// whatever did start is stopped again.
bool StartFileThreads(FileThreadBlock* block);

// Stops "FileWriter", then "FileReader". Nothing for workers not running.
void StopFileThreads(FileThreadBlock* block);

// "FileReader" runs on its own thread: the block's workers are started.
bool AreFileThreadsRunning(const FileThreadBlock* block);

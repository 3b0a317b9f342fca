/*
 * Runs two workers beside one request record in a block shared by the process. The poster must
 * fill the record before the reader's round begins, and the worker answers through its error flag.
 * Starting goes reader first, stopping writer first, and both clear the record.
 */
#include "game/data/archive/file_threads.h"

#include "game/data/archive/file_reader.h"

namespace {

void FileReaderWork() {
  FileReadRequest& request = GetFileThreadBlock().read;
  // A request without a reader counts as a failed read.
  const bool read = request.reader != nullptr &&
                    request.reader->Read(request.destination, request.position, request.size);
  // 0 is also the cleared value, so this flag alone cannot tell a finished read from a pending
  // one.
  request.error.store(read ? 0 : 1, std::memory_order_release);
}

// Never kicked: nothing in the program writes through the archive.
void FileWriterWork() {}

void ClearReadRequest(FileReadRequest* request) {
  request->reader = nullptr;
  request->destination = nullptr;
  request->size = 0;
  request->position = 0;
  request->error.store(0, std::memory_order_relaxed);
}

}  // namespace

FileThreadBlock& GetFileThreadBlock() {
  static FileThreadBlock block;
  return block;
}

bool StartFileThreads(FileThreadBlock* block) {
  if (block == nullptr) return false;
  if (AreFileThreadsRunning(block)) return true;
  ClearReadRequest(&block->read);
  if (!block->reader.Start(&FileReaderWork, kFileThreadPriorityIndex, kFileThreadStackBytes, "FileReader")) {
    return false;
  }
  if (!block->writer.Start(&FileWriterWork, kFileThreadPriorityIndex, kFileThreadStackBytes, "FileWriter")) {
    block->reader.Stop();
    return false;
  }
  return true;
}

void StopFileThreads(FileThreadBlock* block) {
  if (block == nullptr) return;
  if (block->writer.GetThread() != nullptr) block->writer.Stop();
  if (block->reader.GetThread() != nullptr) block->reader.Stop();
  // Cleared after the reader's stop, because its work function uses these fields.
  ClearReadRequest(&block->read);
}

bool AreFileThreadsRunning(const FileThreadBlock* block) {
  return block != nullptr && block->reader.GetThread() != nullptr && block->writer.GetThread() != nullptr;
}

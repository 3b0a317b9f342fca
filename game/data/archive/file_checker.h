#pragma once
// CFileChecker: whether a file exists and how large it is, asked of the
// engine's file device. It keeps a pointer to the caller's path, not a
// copy.

#include <cstdint>

class CFileChecker {
 public:
  CFileChecker() = default;
  // Slot 0: nothing to release.
  virtual ~CFileChecker() = default;
  // Slot 1: stores the pointer; the text must outlive the queries.
  virtual void SetPath(const char* path);
  // Slot 2: the file device finds the path.
  virtual bool Exists();
  // Slot 3: its size; 0 when the path is not found.
  virtual uint64_t GetSize();

  const char* GetPath() const { return path_; }

 protected:
  const char* path_ = nullptr;
};

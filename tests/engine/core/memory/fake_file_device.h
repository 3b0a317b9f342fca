/*
 * Gives the code under test a table of callbacks that allocate nothing and write to one
 * process-wide record. A test sets requiredSize or createResult first, runs the code, then reads
 * the sizes, paths and counts left behind. The record outlives each test, so Reset has to run
 * between them.
 */
#pragma once
// A stand-in file device for the system object's tests: records the calls
// the system object makes and fails on request.

#include <string>
#include <vector>

#include "engine/core/memory/file_device_hooks.h"

struct FakeFileDevice {
  static FakeFileDevice& Get() {
    static FakeFileDevice device;
    return device;
  }
  static const FileDeviceHooks* Hooks() {
    static const FileDeviceHooks hooks = {
        [](const FileDeviceConfig&) { return Get().requiredSize; },
        [](void* memory, uint32_t size, const FileDeviceConfig& config, hxgl::CFileDevice** out) {
          FakeFileDevice& d = Get();
          d.createdSize = size;
          d.createdFlags = config.flags;
          d.block = memory;
          // A requested failure leaves *out unwritten, although size, flags and block are already
          // recorded.
          if (d.createResult != 0) return d.createResult;
          *out = reinterpret_cast<hxgl::CFileDevice*>(memory);
          return 0;
        },
        [](hxgl::CFileDevice*) {
          ++Get().shutdowns;
          return 0;
        },
        [](hxgl::CFileDevice*) { ++Get().lockDeletes; },
        [](hxgl::CFileDevice*, const char* path) {
          Get().currentDirectories.emplace_back(path);
          return 0;
        },
    };
    return &hooks;
  }
  // Assigns over the same object, so references from Get stay valid.
  void Reset() { *this = FakeFileDevice{}; }

  uint32_t requiredSize = 1000;
  int32_t createResult = 0;
  uint32_t createdSize = 0;
  int32_t createdFlags = 0;
  void* block = nullptr;
  int shutdowns = 0;
  int lockDeletes = 0;
  std::vector<std::string> currentDirectories;
};

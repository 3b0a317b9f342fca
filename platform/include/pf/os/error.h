#pragma once
// Win32-numbered errors through a thread-local last-error word.

#include <cstdint>

namespace pf::os {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorBadArguments = 160;
inline constexpr uint32_t kErrorBadPathName = 161;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameExcedRange = 206;
inline constexpr uint32_t kErrorDirectory = 267;  // the name is not a folder
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorNotOwner = 288;

uint32_t GetLastError();
void SetLastError(uint32_t error);

// Maps an errno value to its Win32 number (ERROR_GEN_FAILURE 31 for the
// ones with no counterpart).
uint32_t Win32FromErrno(int err);

}  // namespace pf::os

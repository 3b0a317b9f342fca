#pragma once
// Whole-file reads with a size cap and whole-file writes that a reader never
// sees half done: the parts of pf that keep their own files (the registry,
// the local store) read and replace them through these. Native (UTF-8)
// paths. Not part of the interface.

#include <cstddef>
#include <string>
#include <string_view>

namespace pf::os::internal {

enum class ReadResult {
  kOk,
  kMissing,  // no such file (or folder)
  kFailed,   // there, but not readable as a file
};

// Reads at most `maxBytes` of the file into `bytes`; `*cut` (optional) tells
// whether the file was longer than that.
ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string* bytes,
                         bool* cut = nullptr);

// Writes `bytes` as `folder`/`name`: folders are created, the bytes go to a
// temporary file beside the target, reach the disk, and only then take the
// name. With `replace` an existing file is replaced; without, an existing
// name is left alone and the result is EEXIST. Returns 0 or an errno value;
// on failure nothing of the attempt is left behind.
int WriteWholeFile(const std::string& folder, const std::string& name, std::string_view bytes,
                   bool replace);

}  // namespace pf::os::internal

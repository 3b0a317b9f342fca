/*
 * Reads a regular file into a string up to a cap, and writes one by filling a temporary sibling,
 * flushing it and then giving it the target name. Both directions go on after partial transfers
 * and interrupted calls. The order of a write is what counts: bytes, fsync, close, name, and last
 * the folder's own fsync.
 */
#include "platform/os/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace pf::os::internal {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string* bytes,
                         bool* cut) {
  bytes->clear();
  if (cut) *cut = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOTDIR means that something along the path is a plain file, so the file asked for cannot
  // exist either.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kFailed;
  }
  char buffer[16384];
  ReadResult result = ReadResult::kOk;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = ReadResult::kFailed;
    if (n <= 0) break;
    // Cannot wrap, as the string never outgrows the cap. With a cap of 20000 the first 16384 bytes
    // leave room for 3616: a second read of 3616 fits and is not a cut, one of 3617 is.
    const size_t room = maxBytes - bytes->size();
    if (static_cast<size_t>(n) > room) {
      bytes->append(buffer, room);
      if (cut) *cut = true;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (result != ReadResult::kOk) bytes->clear();
  return result;
}

int WriteWholeFile(const std::string& folder, const std::string& name, std::string_view bytes,
                   bool replace) {
  if (folder.empty() || name.empty()) return ENOENT;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec.value();

  const std::string target = folder + "/" + name;
  std::string temp = target + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  // A write that returns 0 sets no errno, so EIO stands in when errno is zero.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) err = errno ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) {
    // link() takes the name only while it is free, in one step, so two
    // writers can never both believe they created the same file.
    const int moved = replace ? ::rename(temp.c_str(), target.c_str())
                              : ::link(temp.c_str(), target.c_str());
    if (moved != 0) err = errno;
  }
  // After link() the temporary name is a second name of the finished file; after a successful
  // rename() it is already gone.
  if (err != 0 || !replace) ::unlink(temp.c_str());
  if (err != 0) return err;
  // The new name itself reaches the disk with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace pf::os::internal

// Lock files and class sockets of the single-instance check.
//
//   1. The private runtime folder
//   2. Lock files (named mutexes)
//   3. Class sockets

#include "platform/wnd/instance_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "pf/pf.h"
#include "platform/os/ascii.h"

namespace pf::wnd::internal {

namespace {

// --- 1. The private runtime folder ---

bool SharingConfigured() {
  return !GetConfig().appName.empty() && !RuntimeFolder().empty() && RuntimeFolder()[0] == '/';
}

// The folder and its missing parents, then a check that the last one is a
// real folder of this user that nobody else may enter. A folder someone else
// made in a shared temporary folder is refused, so another user can neither
// hold our lock nor read our sockets' names from it.
bool PreparePrivateFolder(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Mutex names may hold any byte ("Global\\name"); the file name keeps the
// portable ones and, when it had to replace any, adds the name's hash so two
// names cannot meet in one file.
uint64_t Hash64(std::string_view text) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex64(uint64_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 15];
  return s;
}

std::string LockFileName(const char* name) {
  std::string file;
  bool replaced = false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
    file += safe ? c : '_';
    replaced |= !safe;
  }
  if (file.size() > 128) {
    file.resize(128);
    replaced = true;
  }
  if (file.empty() || file[0] == '.') {
    file.insert(0, "_");
    replaced = true;
  }
  if (replaced) file += "-" + Hex64(Hash64(name));
  return file + ".lock";
}

// --- 2. Lock files ---

std::mutex& LockTableMutex() {
  static std::mutex m;
  return m;
}

// Held lock files by mutex name. Never destroyed: mutexes may be closed by
// exit-time destructors.
std::map<std::string, int>& HeldLocks() {
  static auto* held = new std::map<std::string, int>();
  return *held;
}

// --- 3. Class sockets ---

// Abstract socket names have no folder, so the name carries the runtime
// folder (user, application, test sandbox) and the class, hashed to a fixed
// length. Class names compare without regard to ASCII case.
bool ClassAddress(const std::string& className, sockaddr_un* addr, socklen_t* length) {
  if (!SharingConfigured()) return false;
  std::string key = RuntimeFolder();
  key += '\n';
  for (char c : className) key += os::internal::AsciiLower(c);
  const std::string name = "pf-wnd-" + Hex64(Hash64(key));
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace.
  std::memcpy(addr->sun_path + 1, name.data(), name.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == geteuid();
}

// Connections a listener keeps waiting for their byte; older ones are
// dropped beyond this, so a flood cannot grow the list.
constexpr size_t kMaxPeers = 8;

}  // namespace

os::internal::NamedMutexClaim ClaimInstanceLock(const char* name) {
  using os::internal::NamedMutexClaim;
  if (!name || !*name || !SharingConfigured()) return NamedMutexClaim::kLocalOnly;
  std::lock_guard<std::mutex> lock(LockTableMutex());
  if (HeldLocks().count(name)) return NamedMutexClaim::kClaimed;
  const std::string& folder = RuntimeFolder();
  if (!PreparePrivateFolder(folder)) return NamedMutexClaim::kLocalOnly;
  const std::string path = folder + "/" + LockFileName(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return NamedMutexClaim::kLocalOnly;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? NamedMutexClaim::kHeldElsewhere : NamedMutexClaim::kLocalOnly;
  }
  HeldLocks()[name] = fd;
  return NamedMutexClaim::kClaimed;
}

void ReleaseInstanceLock(const char* name) {
  if (!name) return;
  std::lock_guard<std::mutex> lock(LockTableMutex());
  auto it = HeldLocks().find(name);
  if (it == HeldLocks().end()) return;
  // The file stays: removing it would let a third process lock a new file
  // of the same name while a second one still holds the old one open.
  close(it->second);
  HeldLocks().erase(it);
}

int ListenForClass(const std::string& className) {
  sockaddr_un addr;
  socklen_t length;
  if (!ClassAddress(className, &addr, &length)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

ConnectResult ConnectToClass(const std::string& className, int* fd) {
  *fd = -1;
  sockaddr_un addr;
  socklen_t length;
  if (!ClassAddress(className, &addr, &length)) return ConnectResult::kNone;
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return ConnectResult::kNone;
  if (connect(s, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
    // Any user may bind a name in the abstract namespace. A listener of
    // another user is no copy of ours; taking it for one would let that
    // user keep the program from starting.
    if (!PeerIsSameUser(s)) {
      close(s);
      return ConnectResult::kNone;
    }
    *fd = s;
    return ConnectResult::kConnected;
  }
  // A full backlog answers EAGAIN at once instead of blocking: the other
  // instance exists but is not reading now.
  const int err = errno;
  close(s);
  return err == EAGAIN ? ConnectResult::kBusy : ConnectResult::kNone;
}

bool SendFrontRequest(int fd) {
  if (fd < 0) return false;
  const uint8_t byte = kFrontRequest;
  return send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

uint32_t PollListener(int listenFd, std::vector<int>* peers) {
  if (listenFd < 0) return 0;
  for (size_t taken = 0; taken < kMaxPeers; ++taken) {
    const int peer = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer < 0) break;
    if (!PeerIsSameUser(peer)) {
      close(peer);
      continue;
    }
    if (peers->size() >= kMaxPeers) {
      close(peers->front());
      peers->erase(peers->begin());
    }
    peers->push_back(peer);
  }
  uint32_t requests = 0;
  for (size_t i = 0; i < peers->size();) {
    uint8_t bytes[16];
    const ssize_t n = recv((*peers)[i], bytes, sizeof(bytes), MSG_DONTWAIT);
    if (n > 0) {
      for (ssize_t k = 0; k < n; ++k) requests += bytes[k] == kFrontRequest ? 1u : 0u;
      ++i;  // more may follow; the peer's close ends it
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      ++i;
    } else {
      close((*peers)[i]);
      peers->erase(peers->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return requests;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace pf::wnd::internal

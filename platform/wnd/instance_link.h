#pragma once
// The cross-process part of the single-instance check: lock files for
// named mutexes and a local socket per window class. Not part of the
// platform's interface.
//
// Everything lives under pf::RuntimeFolder(), which must be a folder of the
// current user that nobody else can enter; without an application name
// nothing is shared and every call reports "not available".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/internal.h"

namespace pf::wnd::internal {

// The named-mutex hooks of pf_os: a lock file <runtime>/<name>.lock held
// with flock(LOCK_EX | LOCK_NB) for as long as the mutex lives here.
os::internal::NamedMutexClaim ClaimInstanceLock(const char* name);
void ReleaseInstanceLock(const char* name);

// Listens on the socket of a window class: the listening descriptor, or -1
// when there is no runtime folder or another process listens already.
int ListenForClass(const std::string& className);

enum class ConnectResult : uint8_t {
  kNone,       // nobody of this user listens for that class
  kConnected,  // *fd is a connected socket
  kBusy,       // somebody listens but takes no connection now
};
ConnectResult ConnectToClass(const std::string& className, int* fd);

// The one request there is: bring the window to the front.
inline constexpr uint8_t kFrontRequest = 0x01;
bool SendFrontRequest(int fd);

// One non-blocking pass over a listener: takes new connections (only from
// the same user), reads what the connected peers sent and forgets peers
// that are done. Returns the number of front requests that arrived.
uint32_t PollListener(int listenFd, std::vector<int>* peers);

void CloseDescriptor(int fd);

}  // namespace pf::wnd::internal

// The other instance for the single-instance test. Usage:
//
//   pf_wnd_instance_helper <app> hold  <mutex> <class>
//     creates the mutex and a window of the class, prints "mutex <error>"
//     and "ready", then pumps messages and prints "front" when another
//     instance asks it to come to the front; ends when its input closes
//     (or it is killed).
//   pf_wnd_instance_helper <app> probe <mutex> <class>
//     creates the mutex, prints "mutex <error>", looks for the class's
//     window and prints "found 0|1" and, when found, "front 0|1" for the
//     bring-to-front request; then ends.
//   pf_wnd_instance_helper <app> foreign <mutex> <class>
//     started as root: becomes the unprivileged user 65534, creates a
//     window of the class (which listens under the class's name) without
//     the mutex, prints "ready" and pumps until its input closes.
//
// The folders come from PF_HOME / PF_DATA, which the test's sandbox sets.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pf/os/error.h"
#include "pf/os/sync.h"
#include "pf/os/time.h"
#include "pf/pf.h"
#include "pf/wnd.h"
#include "platform/testkit/window_script.h"

namespace {

pf::wnd::LResult Proc(pf::wnd::HWnd w, uint32_t m, pf::wnd::WParam wp, pf::wnd::LParam lp) {
  return pf::wnd::DefWindowProc(w, m, wp, lp);
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

bool InputClosed() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char c;
  return read(0, &c, 1) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const char* mode = argv[2];
  pf::Init(pf::ConfigFromEnvironment(argv[1]));

  const bool foreign = std::strcmp(mode, "foreign") == 0;
  constexpr uid_t kOtherUser = 65534;
  if (foreign && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) return 5;

  pf::os::CMutex* mutex = nullptr;
  if (!foreign) {
    mutex = pf::os::CMutex::Create(false, argv[3]);
    char line[64];
    std::snprintf(line, sizeof(line), "mutex %u", mutex ? pf::os::GetLastError() : 0xFFFFFFFFu);
    Say(line);
  }

  if (std::strcmp(mode, "probe") == 0) {
    const pf::wnd::HWnd other = pf::wnd::FindWindow(argv[4]);
    Say(other ? "found 1" : "found 0");
    if (other) Say(pf::wnd::SetForeground(other) ? "front 1" : "front 0");
    if (mutex) mutex->Close();
    return 0;
  }

  pf::wnd::WindowClassDesc c;
  c.name = argv[4];
  c.proc = &Proc;
  if (!pf::wnd::RegisterClass(c)) return 3;
  pf::wnd::WindowDesc d;
  d.className = argv[4];
  d.style = pf::wnd::kWsVisible;
  if (!pf::wnd::CreateWindow(d)) return 4;
  Say("ready");

  pf::testkit::WindowScript script;
  bool told = false;
  // Bounded: a test that loses track of this process does not leave it
  // running for long.
  for (int i = 0; i < 30000 && !InputClosed(); ++i) {
    pf::wnd::Msg msg;
    if (pf::wnd::PeekMessage(&msg, pf::wnd::HWnd{}, 0, 0, pf::wnd::kPmRemove)) {
      pf::wnd::DispatchMessage(msg);
    }
    if (!told && script.FrontRequests() > 0) {
      Say("front");
      told = true;
    }
    pf::os::Sleep(2);
  }
  if (mutex) mutex->Close();
  return 0;
}

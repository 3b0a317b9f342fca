// The single-instance check across processes: the named mutex reports
// "already exists" (183) while another process holds it, a killed holder
// releases it, and a second instance's bring-to-front request reaches the
// first one's pump. The other process is pf_wnd_instance_helper.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pf/os/error.h"
#include "pf/os/sync.h"
#include "pf/pf.h"
#include "pf/wnd.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "platform/wnd/instance_link.h"

namespace {

using pf::os::CMutex;
using pf::testkit::Sandbox;

constexpr const char* kMutex = "PF_TEST_INSTANCE_MUTEX";
constexpr const char* kInstanceClass = "PF_TEST_INSTANCE_CLASS";
// Bounds the waits for the helper; nothing here measures time.
constexpr int kLineTimeoutMs = 20000;

// The helper process with a pipe to its input and one from its output.
class Helper {
 public:
  ~Helper() { Kill(); }

  bool Start(const char* mode) {
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) return false;
    const std::string app = pf::GetConfig().appName;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execl(PF_WND_INSTANCE_HELPER, PF_WND_INSTANCE_HELPER, app.c_str(), mode, kMutex, kInstanceClass,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    return pid_ > 0;
  }

  // The next line the helper prints; empty when it ends or goes quiet.
  std::string Line() {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, kLineTimeoutMs) <= 0) return std::string();
      char chunk[256];
      const ssize_t n = read(output_, chunk, sizeof(chunk));
      if (n <= 0) return std::string();
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Closing its input ends a holding helper normally.
  int Finish() {
    if (pid_ <= 0) return -1;
    CloseFds();
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Ends it the hard way: nothing of its own clean-up runs.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    CloseFds();
  }

 private:
  void CloseFds() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    input_ = output_ = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

class InstanceTest : public ::testing::Test {
 protected:
  Sandbox sandbox_{Sandbox::Options{.clock = pf::ClockMode::kReal}};
};

TEST_F(InstanceTest, SecondProcessSeesTheMutexWhileTheFirstHoldsIt) {
  CMutex* mine = CMutex::Create(false, kMutex);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(pf::os::GetLastError(), pf::os::kErrorSuccess);

  Helper probe;
  ASSERT_TRUE(probe.Start("probe"));
  EXPECT_EQ(probe.Line(), "mutex 183");
  EXPECT_EQ(probe.Line(), "found 0");  // this process has no window
  EXPECT_EQ(probe.Finish(), 0);

  // Once closed here, the name is free for the next process.
  mine->Close();
  Helper again;
  ASSERT_TRUE(again.Start("probe"));
  EXPECT_EQ(again.Line(), "mutex 0");
  EXPECT_EQ(again.Line(), "found 0");
  EXPECT_EQ(again.Finish(), 0);
}

TEST_F(InstanceTest, SecondInstanceFindsAndRaisesTheFirstThenTakesOverWhenItIsKilled) {
  Helper first;
  ASSERT_TRUE(first.Start("hold"));
  ASSERT_EQ(first.Line(), "mutex 0");
  ASSERT_EQ(first.Line(), "ready");

  // This process is the second instance.
  CMutex* second = CMutex::Create(true, kMutex);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pf::os::GetLastError(), pf::os::kErrorAlreadyExists);
  EXPECT_FALSE(second->Release());  // the initial-owner request did not apply
  second->Close();

  const pf::wnd::HWnd other = pf::wnd::FindWindow(kInstanceClass);
  ASSERT_TRUE(other);
  EXPECT_FALSE(pf::wnd::IsIconic(other));
  EXPECT_TRUE(pf::wnd::SetForeground(pf::wnd::GetLastActivePopup(other)));
  EXPECT_EQ(first.Line(), "front");

  // A crashed first instance leaves nothing behind that blocks a new one.
  first.Kill();
  CMutex* next = CMutex::Create(false, kMutex);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(pf::os::GetLastError(), pf::os::kErrorSuccess);
  EXPECT_FALSE(pf::wnd::FindWindow(kInstanceClass));
  next->Close();
}

// Names in the abstract socket namespace are open to every user: one bound
// by another user's process is not a running copy of the program, and
// must not make this one give up its start.
TEST_F(InstanceTest, AnotherUsersListenerIsNotARunningCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a process of another user needs root";
  Helper other;
  ASSERT_TRUE(other.Start("foreign"));
  ASSERT_EQ(other.Line(), "ready");
  EXPECT_FALSE(pf::wnd::FindWindow(kInstanceClass));
  other.Finish();
}

// Connections that never say anything must not pile up in the listening
// window: it keeps eight, letting the oldest go first.
TEST_F(InstanceTest, AListenerKeepsAtMostEightPeersDroppingTheOldest) {
  using namespace pf::wnd::internal;
  constexpr const char* kPeerClass = "PF_TEST_PEER_CLASS";
  const int listener = ListenForClass(kPeerClass);
  ASSERT_GE(listener, 0);
  std::vector<int> peers;
  std::vector<int> clients;
  // The listen backlog takes a few connections between two passes.
  while (clients.size() < 10) {
    for (int i = 0; i < 4 && clients.size() < 10; ++i) {
      int fd = -1;
      ASSERT_EQ(ConnectToClass(kPeerClass, &fd), ConnectResult::kConnected);
      clients.push_back(fd);
    }
    EXPECT_EQ(PollListener(listener, &peers), 0u);
  }
  EXPECT_EQ(peers.size(), 8u);
  char byte = 0;
  for (size_t i = 0; i < clients.size(); ++i) {
    // The two oldest see their connection end; the rest stay open.
    EXPECT_EQ(recv(clients[i], &byte, 1, MSG_DONTWAIT), i < 2 ? 0 : -1) << i;
  }
  EXPECT_TRUE(SendFrontRequest(clients.back()));
  EXPECT_EQ(PollListener(listener, &peers), 1u);

  for (int fd : clients) CloseDescriptor(fd);
  EXPECT_EQ(PollListener(listener, &peers), 0u);
  EXPECT_TRUE(peers.empty()) << "closed peers are forgotten";
  CloseDescriptor(listener);
}

TEST_F(InstanceTest, FirstInstanceServesEveryLaterOne) {
  // This process is the first: it holds the name and a window.
  CMutex* mine = CMutex::Create(false, kMutex);
  ASSERT_EQ(pf::os::GetLastError(), pf::os::kErrorSuccess);
  pf::wnd::WindowClassDesc c;
  c.name = kInstanceClass;
  c.proc = [](pf::wnd::HWnd w, uint32_t m, pf::wnd::WParam wp, pf::wnd::LParam lp) {
    return pf::wnd::DefWindowProc(w, m, wp, lp);
  };
  ASSERT_NE(pf::wnd::RegisterClass(c), 0);
  pf::wnd::WindowDesc d;
  d.className = kInstanceClass;
  d.style = pf::wnd::kWsVisible;
  const pf::wnd::HWnd window = pf::wnd::CreateWindow(d);
  ASSERT_TRUE(window);
  pf::testkit::WindowScript script;
  script.Minimize(1);
  pf::wnd::Msg m;
  while (pf::wnd::PeekMessage(&m, pf::wnd::HWnd{}, 0, 0, pf::wnd::kPmRemove)) {
  }
  ASSERT_TRUE(pf::wnd::IsIconic(window));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Helper later;
    ASSERT_TRUE(later.Start("probe"));
    EXPECT_EQ(later.Line(), "mutex 183");
    EXPECT_EQ(later.Line(), "found 1");
    EXPECT_EQ(later.Line(), "front 1");
    EXPECT_EQ(later.Finish(), 0);
    // The request is read by the pump; the byte is in the socket by now.
    const uint32_t before = script.FrontRequests();
    for (int pass = 0; pass < 100 && script.FrontRequests() == before; ++pass) {
      pf::wnd::PeekMessage(&m, pf::wnd::HWnd{}, 0, 0, pf::wnd::kPmRemove);
    }
    EXPECT_EQ(script.FrontRequests(), before + 1);
    EXPECT_FALSE(pf::wnd::IsIconic(window));
  }
  mine->Close();
}

}  // namespace

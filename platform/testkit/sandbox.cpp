#include "platform/testkit/sandbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pf/audio/backend.h"
#include "pf/input/backend.h"
#include "pf/os/system.h"
#include "pf/store/backend.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/recording_backend.h"
#include "platform/wnd/window_system.h"

namespace pf::testkit {

namespace {

constexpr const char* kTestAppName = "pftest";

void RestoreVariable(const char* name, bool had, const std::string& value) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

Sandbox::Sandbox() : Sandbox(Options{}) {}

Sandbox::Sandbox(const Options& options) {
  previous_ = GetConfig();
  if (const char* h = std::getenv("PF_HOME")) hadHome_ = true, previousHome_ = h;
  if (const char* d = std::getenv("PF_DATA")) hadData_ = true, previousData_ = d;

  std::string pattern = (std::filesystem::temp_directory_path() / "pf-sandbox-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();  // no temporary folder: nothing can run
  root_ = pattern;
  home_ = root_ + "/home";
  data_ = root_ + "/data";
  std::error_code ec;
  std::filesystem::create_directories(home_, ec);
  std::filesystem::create_directories(data_, ec);

  // Child processes started by a test see the same world.
  setenv("PF_HOME", home_.c_str(), 1);
  setenv("PF_DATA", data_.c_str(), 1);

  Config config;
  config.appName = kTestAppName;
  config.home = home_;
  config.data = data_;
  config.clock = options.clock;
  config.caseFold = options.caseFold;
  Init(config);
  // A test starts with no window, no store and the headless defaults, and
  // with strict mode on, so release-before-reset code really runs.
  wnd::internal::ResetForTests();
  store::ResetForTests();
  input::ResetForTests();
  gfx::internal::Recording().ResetForTests();
  audio::SetCaptureDevice(audio::CaptureDevice{});
  previousStrict_ = gfx::internal::StrictMode();
  gfx::internal::SetStrictMode(true);
}

Sandbox::~Sandbox() {
  // A sink that captured this test's output must not see the next one's.
  os::SetDebugSink(nullptr);
  // Windows and the store hold sockets and lock files in the sandbox.
  wnd::internal::ResetForTests();
  store::ResetForTests();
  input::ResetForTests();
  gfx::internal::Recording().ResetForTests();
  audio::SetCaptureDevice(audio::CaptureDevice{});
  gfx::internal::SetStrictMode(previousStrict_);
  Init(previous_);
  RestoreVariable("PF_HOME", hadHome_, previousHome_);
  RestoreVariable("PF_DATA", hadData_, previousData_);
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string Sandbox::Documents() const { return UserDataFolder() + "/Documents"; }

bool Sandbox::WriteFile(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path path = std::filesystem::path(root_) / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool Sandbox::ReadFile(std::string_view relative, std::string* bytes) const {
  std::ifstream in(std::filesystem::path(root_) / relative, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace pf::testkit

/*
 * Builds the program's configuration from environment variables and derives its folders from it,
 * all held in one shared State. ConfigFromEnvironment only reads variables, while Init stores a
 * Config, works out the folders and then resets the clock, paths and registry cache. The getters
 * return references into that State without a lock, so they give empty strings before Init, and a
 * later Init changes the strings behind references already handed out.
 */
#include "pf/pf.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "pf/reg.h"
#include "platform/os/immortal.h"
#include "platform/os/internal.h"

namespace pf {

namespace {

struct State {
  Config config;
  std::string dataFolder;
  std::string configFolder;
  std::string userDataFolder;
  std::string runtimeFolder;
};

State& GetState() {
  // Never destroyed: the program's statics may still ask for the folders in
  // their destructors, after pf's ordinary statics are gone.
  return os::internal::Immortal<State>();
}

// An unset variable and an empty one both come back as "", so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" survives, so the root never turns into an empty path: "/a//" gives "/a" and "//"
// gives "/".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG base folder: $VAR when absolute, else $HOME/<fallback>.
std::string XdgFolder(const char* var, const char* fallback) {
  std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return StripTrailingSlashes(v);
  std::string home = Env("HOME");
  if (home.empty()) home = "/tmp";
  return StripTrailingSlashes(home) + "/" + fallback;
}

}  // namespace

Config ConfigFromEnvironment(const char* appName) {
  Config c;
  c.appName = appName ? appName : "";
  c.home = StripTrailingSlashes(Env("PF_HOME"));
  c.data = StripTrailingSlashes(Env("PF_DATA"));
  c.video = Env("PF_VIDEO");
  c.audio = Env("PF_AUDIO");
  c.input = Env("PF_INPUT");
  c.store = Env("PF_STORE");
  c.movie = Env("PF_MOVIE");
  std::string clock = Env("PF_CLOCK");
  c.clock = clock == "fast" ? ClockMode::kFast : ClockMode::kReal;
  c.caseFold = Env("PF_CASEFOLD") == "1";
  std::string frames = Env("PF_FRAMES");
  int32_t n = 0;
  const char* end = frames.data() + frames.size();
  auto [ptr, ec] = std::from_chars(frames.data(), end, n);
  // The whole text must be a number that fits: "60" is taken, while "60x", "-1" or an overflowing
  // value leaves the default in c.frames.
  if (!frames.empty() && ec == std::errc() && ptr == end && n >= 0) c.frames = n;
  return c;
}

void Init(const Config& config) {
  State& s = GetState();
  s.config = config;
  const std::string& app = config.appName;
  s.dataFolder = config.data.empty() ? ExecutableFolder() : config.data;
  if (!config.home.empty()) {
    s.configFolder = config.home + "/config/" + app;
    s.userDataFolder = config.home + "/data/" + app;
    s.runtimeFolder = config.home + "/run/" + app;
  } else {
    s.configFolder = XdgFolder("XDG_CONFIG_HOME", ".config") + "/" + app;
    s.userDataFolder = XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + app;
    std::string run = Env("XDG_RUNTIME_DIR");
    // The uid keeps users apart in the shared /tmp: "game" under uid 1000 gives "/tmp/game-1000".
    s.runtimeFolder = (!run.empty() && run[0] == '/')
                          ? StripTrailingSlashes(run) + "/" + app
                          : "/tmp/" + app + "-" + std::to_string(getuid());
  }
  os::internal::ResetClock(config.clock);
  os::internal::ResetPaths();
  // Drops the cached sections, so the next registry call that needs them reads the file in the new
  // configFolder; open keys stay open.
  reg::ResetForTests();
}

const Config& GetConfig() { return GetState().config; }
const std::string& DataFolder() { return GetState().dataFolder; }
const std::string& ConfigFolder() { return GetState().configFolder; }
const std::string& UserDataFolder() { return GetState().userDataFolder; }
const std::string& RuntimeFolder() { return GetState().runtimeFolder; }

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  char* slash = std::strrchr(buf, '/');
  if (!slash) return ".";
  if (slash == buf) return "/";
  *slash = '\0';
  return buf;
}

}  // namespace pf

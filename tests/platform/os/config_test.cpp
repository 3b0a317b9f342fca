/*
 * Checks how environment variables become a Config, and how Init turns a Config into the folders
 * the program uses. The fixture saves the configuration and the variables, clears the variables
 * for the test and puts both back at the end. Within a test, Apply sets the environment first,
 * then a Config is read from it or filled by hand, and Init has to run before the folder functions
 * are asked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pf/pf.h"

namespace {

// Every variable the configuration reads; each test starts with all of them
// unset and gets the originals back afterwards.
const char* const kVariables[] = {
    "PF_HOME",  "PF_DATA",  "PF_VIDEO",        "PF_AUDIO",      "PF_INPUT",        "PF_STORE",
    "PF_MOVIE", "PF_CLOCK", "PF_CASEFOLD",     "PF_FRAMES",     "XDG_CONFIG_HOME", "XDG_DATA_HOME",
    "XDG_RUNTIME_DIR", "HOME",
};

using Env = std::vector<std::pair<const char*, const char*>>;

// The environment and the active Config belong to the whole process, so whatever a test leaves
// changed would reach the next one.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = pf::GetConfig();
    for (const char* name : kVariables) {
      const char* v = std::getenv(name);
      // The value is copied into a string, because the pointer from getenv need not survive the
      // unsetenv that follows.
      saved_.push_back({name, v != nullptr, v ? v : ""});
      unsetenv(name);
    }
  }

  void TearDown() override {
    for (const Saved& s : saved_) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
    // Comes after the loop: the folders depend on HOME and the XDG variables as well as on the
    // Config, so the old environment has to be back first.
    pf::Init(previous_);
  }

  // Clears everything first, so nothing from the previous row leaks into this one; an empty list
  // just unsets all. A name missing from kVariables would be neither cleared nor restored.
  static void Apply(const Env& env) {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : env) setenv(name, value, 1);
  }

 private:
  struct Saved {
    const char* name;
    // Tells an unset variable from one set to the empty text, which `value` alone cannot.
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
  pf::Config previous_;
};

// Compares field by field and goes on after a mismatch, so one run shows all that differ. A field
// added to Config goes unchecked until it is added here.
void ExpectSame(const pf::Config& got, const pf::Config& want) {
  EXPECT_EQ(got.appName, want.appName);
  EXPECT_EQ(got.home, want.home);
  EXPECT_EQ(got.data, want.data);
  EXPECT_EQ(got.video, want.video);
  EXPECT_EQ(got.audio, want.audio);
  EXPECT_EQ(got.input, want.input);
  EXPECT_EQ(got.store, want.store);
  EXPECT_EQ(got.movie, want.movie);
  EXPECT_EQ(got.clock, want.clock);
  EXPECT_EQ(got.caseFold, want.caseFold);
  EXPECT_EQ(got.frames, want.frames);
}

TEST_F(ConfigTest, FromEnvironment) {
  using pf::ClockMode;
  // What differs from a default Config (appName is always "app").
  using Edit = void (*)(pf::Config&);
  struct Case {
    const char* what;
    Env env;
    Edit expected;
  };
  // Values are matched exactly: "FAST" is not "fast" and gives the real clock, and "yes" does not
  // turn case folding on. For frames, 2147483647 is the largest 32-bit signed value and is
  // accepted; one more gives -1, as do a sign, a space, trailing junk and the empty text. Zero
  // stays a valid count.
  const Case cases[] = {
      {"nothing set", {}, [](pf::Config&) {}},
      {"folders lose trailing slashes",
       {{"PF_HOME", "/h/home//"}, {"PF_DATA", "/d/game/"}},
       [](pf::Config& c) { c.home = "/h/home", c.data = "/d/game"; }},
      {"backends",
       {{"PF_VIDEO", "gl"}, {"PF_AUDIO", "sdl"}, {"PF_INPUT", "script"}, {"PF_STORE", "local"},
        {"PF_MOVIE", "none"}},
       [](pf::Config& c) {
         c.video = "gl", c.audio = "sdl", c.input = "script", c.store = "local", c.movie = "none";
       }},
      {"fast clock", {{"PF_CLOCK", "fast"}}, [](pf::Config& c) { c.clock = ClockMode::kFast; }},
      {"real clock", {{"PF_CLOCK", "real"}}, [](pf::Config& c) { c.clock = ClockMode::kReal; }},
      {"unknown clock", {{"PF_CLOCK", "FAST"}}, [](pf::Config& c) { c.clock = ClockMode::kReal; }},
      {"case fold on", {{"PF_CASEFOLD", "1"}}, [](pf::Config& c) { c.caseFold = true; }},
      {"case fold other", {{"PF_CASEFOLD", "yes"}}, [](pf::Config& c) { c.caseFold = false; }},
      {"frames", {{"PF_FRAMES", "120"}}, [](pf::Config& c) { c.frames = 120; }},
      {"zero frames", {{"PF_FRAMES", "0"}}, [](pf::Config& c) { c.frames = 0; }},
      {"largest frames", {{"PF_FRAMES", "2147483647"}}, [](pf::Config& c) { c.frames = 2147483647; }},
      {"frames too large", {{"PF_FRAMES", "2147483648"}}, [](pf::Config& c) { c.frames = -1; }},
      {"negative frames", {{"PF_FRAMES", "-5"}}, [](pf::Config& c) { c.frames = -1; }},
      {"frames with junk", {{"PF_FRAMES", "12x"}}, [](pf::Config& c) { c.frames = -1; }},
      {"frames with space", {{"PF_FRAMES", " 12"}}, [](pf::Config& c) { c.frames = -1; }},
      {"empty frames", {{"PF_FRAMES", ""}}, [](pf::Config& c) { c.frames = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Apply(c.env);
    // Starts from the defaults, so a row names just the fields it expects to change.
    pf::Config want;
    want.appName = "app";
    c.expected(want);
    ExpectSame(pf::ConfigFromEnvironment("app"), want);
  }
  Apply({});
  // A null name is accepted and becomes the empty text.
  EXPECT_EQ(pf::ConfigFromEnvironment(nullptr).appName, "");
}

// The rows follow the order of precedence: a home in the Config beats the XDG variables, an
// absolute XDG folder beats HOME, and a relative one counts as unset. Trailing slashes go here
// too: "/xc/" gives "/xc/app".
TEST_F(ConfigTest, InitDerivesTheFolders) {
  const std::string uid = std::to_string(getuid());
  struct Case {
    const char* what;
    Env env;
    const char* home;  // Config::home
    const char* config;
    const char* userData;
    // Null stands for the fallback in /tmp, whose name ends in the user id and is known only at
    // run time: user 1000 gets /tmp/app-1000.
    const char* runtime;
  };
  const Case cases[] = {
      {"home given",
       {{"XDG_CONFIG_HOME", "/ignored"}, {"HOME", "/u"}},
       "/h",
       "/h/config/app",
       "/h/data/app",
       "/h/run/app"},
      {"XDG folders",
       {{"XDG_CONFIG_HOME", "/xc/"}, {"XDG_DATA_HOME", "/xd"}, {"XDG_RUNTIME_DIR", "/xr"}, {"HOME", "/u"}},
       "",
       "/xc/app",
       "/xd/app",
       "/xr/app"},
      {"no XDG: below HOME, runtime in /tmp",
       {{"HOME", "/u/"}},
       "",
       "/u/.config/app",
       "/u/.local/share/app",
       nullptr},
      {"relative XDG folders are ignored",
       {{"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_HOME", "rel"}, {"XDG_RUNTIME_DIR", "rel"}, {"HOME", "/u"}},
       "",
       "/u/.config/app",
       "/u/.local/share/app",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Apply(c.env);
    pf::Config config;
    config.appName = "app";
    config.home = c.home;
    // Set by hand in each row; no choice of home or XDG folders may change it.
    config.data = "/game";
    pf::Init(config);
    EXPECT_EQ(pf::ConfigFolder(), c.config);
    EXPECT_EQ(pf::UserDataFolder(), c.userData);
    EXPECT_EQ(pf::RuntimeFolder(), c.runtime ? std::string(c.runtime) : "/tmp/app-" + uid);
    EXPECT_EQ(pf::DataFolder(), "/game");
    // Init does not write a derived folder back: where home was empty, it stays empty.
    EXPECT_EQ(pf::GetConfig().home, c.home);
  }
}

TEST_F(ConfigTest, DataFolderDefaultsToTheExecutablesFolder) {
  // The link names the running binary, so the expected folder does not depend on the directory the
  // test is started from.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(pf::ExecutableFolder(), exe);

  Apply({{"PF_HOME", "/h"}});
  pf::Init(pf::ConfigFromEnvironment("app"));
  EXPECT_EQ(pf::DataFolder(), exe);
  EXPECT_EQ(pf::ConfigFolder(), "/h/config/app");

  Apply({{"PF_HOME", "/h"}, {"PF_DATA", "/elsewhere/"}});
  // A second Init replaces the folders of the first, and a given PF_DATA wins over the
  // executable's folder.
  pf::Init(pf::ConfigFromEnvironment("app"));
  EXPECT_EQ(pf::DataFolder(), "/elsewhere");
}

}  // namespace

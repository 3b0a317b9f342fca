/*
 * Checks that a sandbox gives a test its own home and data folders, environment variables,
 * configuration and registry, and takes them all away again when it goes out of scope. The tests
 * set up an outer state, open a sandbox in an inner block, look at the library from inside, and
 * then compare the outer state after the block. The library's configuration and the process
 * environment are shared by all of it, so sandboxes must end in reverse order of their creation,
 * which block scope ensures.
 */
#include "platform/testkit/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "pf/os/path.h"
#include "pf/pf.h"
#include "pf/reg.h"

namespace {

namespace fs = std::filesystem;

// Keeps an unset variable (nullopt) apart from one set to an empty string. The value is copied,
// because a later setenv may invalidate the pointer getenv returned.
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// The inverse of GetEnv: nullopt removes the variable instead of leaving it empty, so a saved
// state goes back exactly.
void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Puts the process's own configuration and variables back after each test,
// whatever the sandbox under test does.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = pf::GetConfig();
    home_ = GetEnv("PF_HOME");
    data_ = GetEnv("PF_DATA");
  }
  // Runs after the test body's own sandboxes are destroyed, so the saved values are written last
  // and win.
  void TearDown() override {
    SetEnv("PF_HOME", home_);
    SetEnv("PF_DATA", data_);
    pf::Init(config_);
  }

 private:
  pf::Config config_;
  std::optional<std::string> home_, data_;
};

TEST_F(SandboxTest, RestoresConfigurationAndEnvironment) {
  struct Case {
    const char* what;
    std::optional<std::string> home, data;
  };
  const Case cases[] = {
      {"variables unset", std::nullopt, std::nullopt},
      {"variables set", "/outer/env-home", "/outer/env-data"},
      {"only home set", "/outer/env-home", std::nullopt},
  };
  // The variables and the configuration hold different paths, so a sandbox that restored one from
  // the other would be caught.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEnv("PF_HOME", c.home);
    SetEnv("PF_DATA", c.data);
    pf::Config outer;
    outer.appName = "outer";
    outer.home = "/outer/home";
    outer.data = "/outer/data";
    outer.clock = pf::ClockMode::kFast;
    outer.frames = 7;
    pf::Init(outer);

    // Declared outside the block so that the path outlives the sandbox and its removal can be
    // checked.
    std::string root;
    {
      pf::testkit::Sandbox sandbox;
      root = sandbox.Root();
      EXPECT_TRUE(fs::is_directory(sandbox.Home()));
      EXPECT_TRUE(fs::is_directory(sandbox.Data()));
      // The added slash demands a real child folder: a root of /tmp/a must not accept /tmp/ab.
      EXPECT_TRUE(StartsWith(sandbox.Home(), root + "/"));
      EXPECT_TRUE(StartsWith(sandbox.Data(), root + "/"));
      EXPECT_EQ(GetEnv("PF_HOME"), sandbox.Home());
      EXPECT_EQ(GetEnv("PF_DATA"), sandbox.Data());
      EXPECT_EQ(pf::GetConfig().clock, pf::ClockMode::kManual);
      EXPECT_EQ(pf::GetConfig().frames, -1);
      // The files it leaves behind go with it.
      EXPECT_TRUE(sandbox.WriteFile("data/deep/folder/file.bin", "bytes"));
    }
    EXPECT_FALSE(fs::exists(root));
    // For a case with nullopt the variable has to be unset again; an empty string would fail.
    EXPECT_EQ(GetEnv("PF_HOME"), c.home);
    EXPECT_EQ(GetEnv("PF_DATA"), c.data);
    EXPECT_EQ(pf::GetConfig().appName, "outer");
    EXPECT_EQ(pf::GetConfig().clock, pf::ClockMode::kFast);
    EXPECT_EQ(pf::GetConfig().frames, 7);
    // The folders follow the restored configuration, not /outer/env-data from the variables.
    EXPECT_EQ(pf::DataFolder(), "/outer/data");
    EXPECT_EQ(pf::ConfigFolder(), "/outer/home/config/outer");
  }
}

TEST_F(SandboxTest, NestedSandboxesUnwindInOrder) {
  pf::testkit::Sandbox outer;
  {
    pf::testkit::Sandbox inner;
    EXPECT_NE(inner.Root(), outer.Root());
    EXPECT_EQ(pf::DataFolder(), inner.Data());
  }
  EXPECT_EQ(pf::DataFolder(), outer.Data());
  EXPECT_EQ(GetEnv("PF_HOME"), outer.Home());
  EXPECT_TRUE(fs::is_directory(outer.Root()));
}

TEST_F(SandboxTest, PerUserFoldersAndDrivesPointInside) {
  pf::testkit::Sandbox sandbox;
  EXPECT_EQ(pf::DataFolder(), sandbox.Data());
  EXPECT_TRUE(StartsWith(pf::ConfigFolder(), sandbox.Home() + "/"));
  EXPECT_TRUE(StartsWith(pf::UserDataFolder(), sandbox.Home() + "/"));
  EXPECT_TRUE(StartsWith(pf::RuntimeFolder(), sandbox.Home() + "/"));
  EXPECT_EQ(sandbox.Documents(), pf::UserDataFolder() + "/Documents");

  std::string native;
  // Drive G: stands for the data folder and U: for the documents folder; 0 is success.
  ASSERT_EQ(pf::os::NativePath("G:\\LINKDATA.IDX", &native), 0u);
  EXPECT_EQ(native, sandbox.Data() + "/LINKDATA.IDX");
  ASSERT_EQ(pf::os::NativePath("U:\\Maker\\Savedata\\save.dat", &native), 0u);
  EXPECT_EQ(native, sandbox.Documents() + "/Maker/Savedata/save.dat");
  char cwd[pf::os::kMaxPath];
  // The result is the length without the terminator: G, colon and backslash make 3.
  EXPECT_EQ(pf::os::GetCurrentDirectory(sizeof(cwd), cwd), 3u);
  EXPECT_STREQ(cwd, "G:\\");
}

TEST_F(SandboxTest, FilesRoundTripBelowTheRoot) {
  pf::testkit::Sandbox sandbox;
  // The explicit length keeps all four bytes; without it the string would stop at the NUL after
  // "a".
  std::string bytes("a\0b\xFF", 4);
  ASSERT_TRUE(sandbox.WriteFile("data/sub/x.bin", bytes));
  std::string back;
  ASSERT_TRUE(sandbox.ReadFile("data/sub/x.bin", &back));
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(fs::exists(sandbox.Data() + "/sub/x.bin"));
  EXPECT_FALSE(sandbox.ReadFile("data/missing.bin", &back));
}

TEST_F(SandboxTest, RegistryStartsEmptyInEachSandbox) {
  pf::reg::Key key = 0;
  {
    pf::testkit::Sandbox first;
    ASSERT_EQ(pf::reg::CreateKey(pf::reg::RootKey::kCurrentUser, "Software\\Test", &key), 0u);
    ASSERT_EQ(pf::reg::SetDword(key, "v", 1), 0u);
    // The key is closed while its sandbox still exists, and the registry file is looked for there
    // before the folder goes.
    pf::reg::CloseKey(key);
    EXPECT_TRUE(fs::exists(pf::ConfigFolder() + "/registry.ini"));
    EXPECT_TRUE(StartsWith(pf::ConfigFolder(), first.Home()));
  }
  pf::testkit::Sandbox second;
  // 2 is the Windows file-not-found code: the key written in the first sandbox is unknown here.
  EXPECT_EQ(pf::reg::OpenKey(pf::reg::RootKey::kCurrentUser, "Software\\Test", &key), 2u);
}

}  // namespace

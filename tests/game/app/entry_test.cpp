#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/game_data_check.h"
#include "game/data/tables/xls_binary.h"
#include "pf/reg.h"
#include "platform/testkit/sandbox.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/master_archive_writer.h"
#include "tools/data_writers/xl_table_writer.h"

extern char** environ;

namespace {

struct DataCase {
  const char* name;
  bool index;  // LINKDATA.IDX present
  bool bin;    // LINKDATA0.BIN present
  bool ok;
  std::vector<std::string> named;      // must appear in the message
  std::vector<std::string> notNamed;   // must not

  friend void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }
};

class GameDataCheckTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(GameDataCheckTest, NamesEveryMissingFileAndTheFolder) {
  const DataCase& c = GetParam();
  pf::testkit::Sandbox sandbox;
  if (c.index) {
    ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA.IDX", "x"));
  }
  if (c.bin) {
    ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA0.BIN", "x"));
  }

  std::string message;
  EXPECT_EQ(CheckGameDataFiles(&message), c.ok);
  if (c.ok) {
    EXPECT_TRUE(message.empty());
    return;
  }
  EXPECT_NE(message.find(sandbox.Data()), std::string::npos) << message;
  for (const std::string& s : c.named) EXPECT_NE(message.find(s), std::string::npos) << message;
  for (const std::string& s : c.notNamed) EXPECT_EQ(message.find(s), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameDataCheckTest,
    ::testing::Values(
        DataCase{"BothPresent", true, true, true, {}, {}},
        DataCase{"BothMissing", false, false, false,
                 {"\"LINKDATA.IDX\" and \"LINKDATA0.BIN\" are missing"}, {}},
        DataCase{"IndexMissing", false, true, false, {"file \"LINKDATA.IDX\" is missing"},
                 {"\"LINKDATA0.BIN\" is missing"}},
        DataCase{"BinMissing", true, false, false, {"file \"LINKDATA0.BIN\" is missing"},
                 {"\"LINKDATA.IDX\" is missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameDataCheck, AFolderNamedLikeTheIndexIsNotTheIndex) {
  pf::testkit::Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA.IDX/inside", "x"));
  ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA0.BIN", "x"));
  std::string message;
  EXPECT_FALSE(CheckGameDataFiles(&message));
  EXPECT_NE(message.find("\"LINKDATA.IDX\" is missing"), std::string::npos) << message;
}

// Starts the real program with the sandbox's environment, changed by
// `overrides` ("NAME=value"); its standard error goes to `errorFd` (-1:
// nowhere). Returns the process id, or -1.
pid_t StartProgram(const std::vector<std::string>& overrides, int errorFd) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& o : overrides) replaced |= o.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) environment.push_back(text);
  }
  environment.insert(environment.end(), overrides.begin(), overrides.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errorFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  char program[] = QD7RLM_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The exit status of a finished program; -1 when it did not exit by itself.
int WaitProgram(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program to its end; returns its exit status and what it wrote
// to standard error.
int RunProgram(std::string* errorOutput, const std::vector<std::string>& overrides = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = StartProgram(overrides, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return -1;
  }
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0) errorOutput->append(buffer, n);
  close(pipeFds[0]);
  return WaitProgram(pid);
}

TEST(Program, WithoutDataSaysWhatIsMissingAndExitsWithOne) {
  pf::testkit::Sandbox sandbox;  // exports PF_DATA and PF_HOME to the child
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput), 1);
  EXPECT_NE(errorOutput.find("\"LINKDATA.IDX\" and \"LINKDATA0.BIN\" are missing"),
            std::string::npos)
      << errorOutput;
  EXPECT_NE(errorOutput.find(sandbox.Data()), std::string::npos) << errorOutput;
}

TEST(Program, WithADamagedIndexNamesItAndTheFolderAndExitsWithOne) {
  pf::testkit::Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA.IDX", "x"));
  ASSERT_TRUE(sandbox.WriteFile("data/LINKDATA0.BIN", "x"));
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput), 1);
  EXPECT_NE(errorOutput.find("\"LINKDATA.IDX\""), std::string::npos) << errorOutput;
  EXPECT_NE(errorOutput.find(sandbox.Data()), std::string::npos) << errorOutput;
}

bool WriteArchive(pf::testkit::Sandbox& sandbox, const datawriters::LinkDataArchiveWriter& archive) {
  return sandbox.WriteFile("data/LINKDATA.IDX", datawriters::ToString(archive.BuildIndex())) &&
         sandbox.WriteFile("data/LINKDATA0.BIN", datawriters::ToString(archive.BuildData()));
}

// File 4: one language entry, a container of the nine text tables.
std::vector<uint8_t> TextTableFile() {
  datawriters::LinkDataContainerWriter tables(0);
  tables.SetAlignment(16);
  for (int32_t t = 0; t < 9; ++t) {
    datawriters::XLTableWriter table({XL_KIND_TEXT});
    for (int32_t r = 0; r < 4; ++r) table.AddRow({"t" + std::to_string(t) + "r" + std::to_string(r)});
    tables.Add(table.Build());
  }
  datawriters::LinkDataContainerWriter languages(0);
  languages.SetAlignment(16).Add(tables.Build());
  return languages.Build();
}

// The window is closed after 30 pump passes, which ends the main loop, or
// after none, which ends the start-up at its next quit check: both are
// ordinary ends. In windowed mode the close question is answered as a user
// would.
TEST(Program, WithACompleteArchiveStartsAndShutsDownCleanly) {
  for (const auto& [windowMode, frames] : std::vector<std::pair<uint32_t, std::string>>{
           {0u, "30"}, {1u, "30"}, {0u, "0"}, {1u, "0"}}) {
    SCOPED_TRACE("WindowMode " + std::to_string(windowMode) + ", PF_FRAMES " + frames);
    pf::testkit::Sandbox sandbox;
    pf::reg::Key key = 0;
    ASSERT_EQ(pf::reg::CreateKey(pf::reg::RootKey::kCurrentUser, "Software\\Brenmarch\\Ashcrown\\Graphic Setting",
                                 &key),
              0u);
    ASSERT_EQ(pf::reg::SetDword(key, "WindowMode", windowMode), 0u);
    pf::reg::CloseKey(key);
    datawriters::MasterArchiveWriter master;
    master.AddFile(4, TextTableFile());
    ASSERT_TRUE(WriteArchive(sandbox, master.Build()));
    std::string errorOutput;
    EXPECT_EQ(RunProgram(&errorOutput, {"PF_FRAMES=" + frames}), 0);
    EXPECT_TRUE(errorOutput.empty()) << errorOutput;
  }
}

TEST(Program, WithoutTheMasterDataSaysSoAndExitsWithOne) {
  pf::testkit::Sandbox sandbox;
  datawriters::MasterArchiveWriter master;
  master.Omit(0);
  ASSERT_TRUE(WriteArchive(sandbox, master.Build()));
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput), 1);
  EXPECT_NE(errorOutput.find("master data"), std::string::npos) << errorOutput;
  EXPECT_NE(errorOutput.find(sandbox.Data()), std::string::npos) << errorOutput;
}

// Ends a program left running by a failed test.
struct KillAtExit {
  pid_t pid;
  ~KillAtExit() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// True when process `pid` holds a lock on the file at `path`, as the
// kernel's lock table shows it (probing with a lock of our own could itself
// make the program see a running copy).
bool HoldsFileLock(pid_t pid, const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(info.st_ino);
  const std::string owner = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    const size_t at = line.find(inode);
    if (line.find("FLOCK") == std::string::npos || line.find(owner) == std::string::npos) continue;
    if (at != std::string::npos && (at + inode.size() == line.size() || line[at + inode.size()] == ' ')) return true;
  }
  return false;
}

// The second copy's game folder is empty: a copy that got as far as looking
// for its data would exit with 1, so 0 shows that it handed over to the
// running one first.
TEST(Program, ASecondCopyHandsOverToTheFirstAndAStartAfterACrashWorks) {
  pf::testkit::Sandbox sandbox;
  datawriters::MasterArchiveWriter master;
  master.AddFile(4, TextTableFile());
  ASSERT_TRUE(WriteArchive(sandbox, master.Build()));
  ASSERT_TRUE(sandbox.WriteFile("empty/placeholder", ""));
  const std::string emptyFolder = "PF_DATA=" + sandbox.Root() + "/empty";

  KillAtExit first{StartProgram({"PF_FRAMES=100000000"}, -1)};
  ASSERT_GT(first.pid, 0);
  // A second copy started before the first holds the guard would take the
  // guard itself and the first would hand over to it; wait for the guard.
  const std::string guard = sandbox.Home() + "/run/qd7rlm/QD7RLM_WIN_TC_MUTEX.lock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HoldsFileLock(first.pid, guard) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy ended before it held the guard";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(HoldsFileLock(first.pid, guard));
  std::string secondOutput;
  EXPECT_EQ(RunProgram(&secondOutput, {emptyFolder}), 0) << secondOutput;
  EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy ended";

  // A crash leaves no guard behind.
  kill(first.pid, SIGKILL);
  EXPECT_EQ(WaitProgram(first.pid), -1);
  first.pid = -1;
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput, {"PF_FRAMES=5"}), 0) << errorOutput;
  EXPECT_TRUE(errorOutput.empty()) << errorOutput;
}

}  // namespace

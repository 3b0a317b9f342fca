#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/game_data_check.h"
#include "platform/testkit/sandbox.h"
#include "tests/support/linkdata_archive_writer.h"
#include "tests/support/linkdata_container_writer.h"
#include "tests/support/master_archive_writer.h"
#include "game/data/tables/xls_binary.h"
#include "tests/support/xl_table_writer.h"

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

// Runs the real program with the sandbox's environment; returns its exit
// status and what it wrote to standard error.
int RunProgram(std::string* errorOutput) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char program[] = QD7RLM_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return -1;
  }
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0) errorOutput->append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

bool WriteArchive(pf::testkit::Sandbox& sandbox, const testsupport::LinkDataArchiveWriter& archive) {
  return sandbox.WriteFile("data/LINKDATA.IDX", testsupport::ToString(archive.BuildIndex())) &&
         sandbox.WriteFile("data/LINKDATA0.BIN", testsupport::ToString(archive.BuildData()));
}

// File 4: one language entry, a container of the nine text tables.
std::vector<uint8_t> TextTableFile() {
  testsupport::LinkDataContainerWriter tables(0);
  tables.SetAlignment(16);
  for (int32_t t = 0; t < 9; ++t) {
    testsupport::XLTableWriter table({XL_KIND_TEXT});
    for (int32_t r = 0; r < 4; ++r) table.AddRow({"t" + std::to_string(t) + "r" + std::to_string(r)});
    tables.Add(table.Build());
  }
  testsupport::LinkDataContainerWriter languages(0);
  languages.SetAlignment(16).Add(tables.Build());
  return languages.Build();
}

TEST(Program, WithACompleteArchiveStartsAndShutsDownCleanly) {
  pf::testkit::Sandbox sandbox;
  testsupport::MasterArchiveWriter master;
  master.AddFile(4, TextTableFile());
  ASSERT_TRUE(WriteArchive(sandbox, master.Build()));
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput), 0);
  EXPECT_TRUE(errorOutput.empty()) << errorOutput;
}

TEST(Program, WithoutTheMasterDataSaysSoAndExitsWithOne) {
  pf::testkit::Sandbox sandbox;
  testsupport::MasterArchiveWriter master;
  master.Omit(0);
  ASSERT_TRUE(WriteArchive(sandbox, master.Build()));
  std::string errorOutput;
  EXPECT_EQ(RunProgram(&errorOutput), 1);
  EXPECT_NE(errorOutput.find("master data"), std::string::npos) << errorOutput;
  EXPECT_NE(errorOutput.find(sandbox.Data()), std::string::npos) << errorOutput;
}

}  // namespace

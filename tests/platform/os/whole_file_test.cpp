// Whole-file reads with a cap and writes through a temporary file: a
// refused write leaves the old file and no temporary behind.

#include "platform/os/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testkit/sandbox.h"

namespace {

using pf::os::internal::ReadResult;
using pf::os::internal::ReadWholeFile;
using pf::os::internal::WriteWholeFile;
using pf::testkit::Sandbox;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

TEST(WholeFile, ReplaceOrKeepAndNoTemporaryLeft) {
  Sandbox sandbox;
  const std::string folder = sandbox.Root() + "/a/b";  // created on the way
  std::string bytes;

  ASSERT_EQ(WriteWholeFile(folder, "f", "one", false), 0);
  EXPECT_EQ(WriteWholeFile(folder, "f", "two", false), EEXIST);
  ASSERT_EQ(ReadWholeFile(folder + "/f", 100, &bytes), ReadResult::kOk);
  EXPECT_EQ(bytes, "one");
  ASSERT_EQ(WriteWholeFile(folder, "f", "three", true), 0);
  ASSERT_EQ(ReadWholeFile(folder + "/f", 100, &bytes), ReadResult::kOk);
  EXPECT_EQ(bytes, "three");
  // A name held by a folder cannot be replaced by a file.
  std::filesystem::create_directories(folder + "/d");
  EXPECT_NE(WriteWholeFile(folder, "d", "x", true), 0);
  EXPECT_EQ(Names(folder).size(), 2u) << "a temporary file was left behind";
}

TEST(WholeFile, ReadsAtMostTheCapAndTellsMissingFromUnreadable) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("f", "abcdef"));
  std::string bytes = "stale";
  bool cut = false;
  EXPECT_EQ(ReadWholeFile(sandbox.Root() + "/f", 4, &bytes, &cut), ReadResult::kOk);
  EXPECT_EQ(bytes, "abcd");
  EXPECT_TRUE(cut);
  EXPECT_EQ(ReadWholeFile(sandbox.Root() + "/f", 6, &bytes, &cut), ReadResult::kOk);
  EXPECT_FALSE(cut);
  EXPECT_EQ(ReadWholeFile(sandbox.Root() + "/none", 6, &bytes), ReadResult::kMissing);
  EXPECT_EQ(ReadWholeFile(sandbox.Root() + "/none/f", 6, &bytes), ReadResult::kMissing);
  EXPECT_EQ(ReadWholeFile(sandbox.Root(), 6, &bytes), ReadResult::kFailed);  // a folder
  EXPECT_TRUE(bytes.empty());
}

}  // namespace

#include "pf/reg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pf/pf.h"
#include "platform/testkit/sandbox.h"

namespace {

using namespace std::string_literals;
using pf::reg::CloseKey;
using pf::reg::CreateKey;
using pf::reg::Key;
using pf::reg::OpenKey;
using pf::reg::QueryDword;
using pf::reg::RootKey;
using pf::reg::SetDword;

constexpr RootKey kUser = RootKey::kCurrentUser;

class RegistryTest : public ::testing::Test {
 protected:
  std::string FilePath() const { return pf::ConfigFolder() + "/registry.ini"; }

  std::string FileText() const {
    std::ifstream in(FilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void PutFile(const std::string& bytes) const {
    std::filesystem::create_directories(pf::ConfigFolder());
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
    pf::reg::ResetForTests();
  }

  // Names of everything in the config folder, to catch stray temporary files.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pf::ConfigFolder(), ec)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  static uint32_t Write(const char* path, const char* name, uint32_t value) {
    Key key = 0;
    uint32_t err = CreateKey(kUser, path, &key);
    if (err != 0) return err;
    err = SetDword(key, name, value);
    CloseKey(key);
    return err;
  }

  // The value, or -1 when the key or value is missing.
  static int64_t Read(const char* path, const char* name) {
    Key key = 0;
    if (OpenKey(kUser, path, &key) != 0) return -1;
    uint32_t value = 0;
    uint32_t err = QueryDword(key, name, &value);
    CloseKey(key);
    return err == 0 ? int64_t{value} : -1;
  }

  pf::testkit::Sandbox sandbox_;
};

TEST_F(RegistryTest, ValuesSurviveRereadInTheDocumentedForm) {
  Key key = 0;
  ASSERT_EQ(CreateKey(kUser, "Software\\Maker\\Game\\Graphic Setting", &key), 0u);
  ASSERT_NE(key, 0u);
  EXPECT_EQ(SetDword(key, "Width", 0x500), 0u);
  EXPECT_EQ(SetDword(key, "Depth", 0xDEADBEEFu), 0u);
  EXPECT_EQ(SetDword(key, "Width", 0x3C0), 0u);  // rewritten in place
  ASSERT_EQ(Write("Software\\Maker\\Game\\Sound Setting", "Volume", 0), 0u);

  EXPECT_EQ(FileText(),
            "[Software\\Maker\\Game\\Graphic Setting]\n"
            "Width=dword:000003c0\n"
            "Depth=dword:deadbeef\n"
            "\n"
            "[Software\\Maker\\Game\\Sound Setting]\n"
            "Volume=dword:00000000\n");

  // The open key outlives the reread; the values come back from the file.
  pf::reg::ResetForTests();
  uint32_t value = 0;
  EXPECT_EQ(QueryDword(key, "Depth", &value), 0u);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(CloseKey(key), 0u);
  EXPECT_EQ(Read("Software\\Maker\\Game\\Graphic Setting", "Width"), 0x3C0);
  EXPECT_EQ(Read("Software\\Maker\\Game\\Sound Setting", "Volume"), 0);
}

TEST_F(RegistryTest, OpenFailsUntilTheFirstValueIsWritten) {
  const char* path = "Software\\Maker\\Game\\Graphic Setting";
  Key key = 99;
  EXPECT_EQ(OpenKey(kUser, path, &key), 2u);
  EXPECT_EQ(key, 0u);

  Key created = 0;
  ASSERT_EQ(CreateKey(kUser, path, &created), 0u);
  uint32_t value = 7;
  EXPECT_EQ(QueryDword(created, "Width", &value), 2u);
  EXPECT_EQ(value, 7u);
  // Creating alone writes nothing, so the key is still missing.
  EXPECT_EQ(OpenKey(kUser, path, &key), 2u);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));

  ASSERT_EQ(SetDword(created, "Width", 640), 0u);
  ASSERT_EQ(OpenKey(kUser, path, &key), 0u);
  EXPECT_NE(key, created);
  EXPECT_EQ(QueryDword(key, "Height", &value), 2u);
  EXPECT_EQ(QueryDword(key, "Width", &value), 0u);
  EXPECT_EQ(value, 640u);
  EXPECT_EQ(CloseKey(key), 0u);
  EXPECT_EQ(CloseKey(created), 0u);
}

TEST_F(RegistryTest, NamesCompareWithoutAsciiCaseButBig5StaysExact) {
  ASSERT_EQ(Write("Software\\Maker", "Width", 1), 0u);
  ASSERT_EQ(Write("SOFTWARE\\maker", "WIDTH", 2), 0u);
  EXPECT_EQ(Read("software\\MAKER", "width"), 2);
  // The first spelling stays in the file.
  EXPECT_EQ(FileText(), "[Software\\Maker]\nWidth=dword:00000002\n");

  // Big5 0xA441 and 0xA461 differ only in the ASCII case of the trail byte,
  // yet they are two different characters and so two different keys.
  ASSERT_EQ(Write("\xA4\x41", "v", 1), 0u);
  ASSERT_EQ(Write("\xA4\x61", "v", 2), 0u);
  pf::reg::ResetForTests();
  EXPECT_EQ(Read("\xA4\x41", "v"), 1);
  EXPECT_EQ(Read("\xA4\x61", "v"), 2);
  // Section names are UTF-8 in the file (U+4E59 and U+5140).
  EXPECT_NE(FileText().find("[\xE4\xB9\x99]\nv=dword:00000001\n"), std::string::npos);
  EXPECT_NE(FileText().find("[\xE5\x85\x80]\nv=dword:00000002\n"), std::string::npos);
  // Trail byte 0x5C is not a path separator and round-trips.
  ASSERT_EQ(Write("Software\\\xB3\x5C", "\xB3\x5C", 5), 0u);
  EXPECT_EQ(Read("Software\\\xB3\x5C", "\xB3\x5C"), 5);
}

TEST_F(RegistryTest, BadArgumentsAndKeysAreRefused) {
  Key good = 0;
  ASSERT_EQ(CreateKey(kUser, "Software\\Maker", &good), 0u);
  Key closed = 0;
  ASSERT_EQ(CreateKey(kUser, "Software\\Maker", &closed), 0u);
  ASSERT_EQ(CloseKey(closed), 0u);

  struct PathCase {
    const char* what;
    RootKey root;
    const char* path;
    bool nullOut;
    uint32_t expected;
  };
  const PathCase paths[] = {
      {"null out", kUser, "Software", true, 87},
      {"null path", kUser, nullptr, false, 87},
      {"empty path", kUser, "", false, 87},
      {"lone lead byte", kUser, "Software\\\xA4", false, 87},
      {"unmapped byte", kUser, "\xFF", false, 87},
      {"line break", kUser, "Soft\nware", false, 87},
      {"other root", static_cast<RootKey>(0x80000002u), "Software", false, 6},
  };
  for (const PathCase& c : paths) {
    SCOPED_TRACE(c.what);
    Key key = 5;
    EXPECT_EQ(CreateKey(c.root, c.path, c.nullOut ? nullptr : &key), c.expected);
    EXPECT_EQ(OpenKey(c.root, c.path, c.nullOut ? nullptr : &key), c.expected);
    if (!c.nullOut) {
      EXPECT_EQ(key, 0u);
    }
  }

  struct ValueCase {
    const char* what;
    Key key;
    const char* name;
    uint32_t expected;
  };
  const ValueCase values[] = {
      {"key zero", 0, "Width", 6},
      {"closed key", closed, "Width", 6},
      {"never opened", 0xFFFF0000u, "Width", 6},
      {"null name", good, nullptr, 87},
      {"empty name", good, "", 87},
      {"equals sign", good, "a=b", 87},
      {"leading bracket", good, "[Width", 87},
      {"tab", good, "Wid\tth", 87},
      {"lone lead byte", good, "\xA4", 87},
  };
  for (const ValueCase& c : values) {
    SCOPED_TRACE(c.what);
    uint32_t value = 0;
    EXPECT_EQ(SetDword(c.key, c.name, 1), c.expected);
    EXPECT_EQ(QueryDword(c.key, c.name, &value), c.expected);
  }
  EXPECT_EQ(QueryDword(good, "Width", nullptr), 87u);
  EXPECT_EQ(CloseKey(closed), 6u);
  EXPECT_EQ(CloseKey(0), 6u);
  EXPECT_EQ(CloseKey(good), 0u);
  // Nothing refused reached the file.
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

// A damaged file keeps its good lines; the next write leaves a clean file
// holding exactly those plus the new value.
TEST_F(RegistryTest, DamagedFilesKeepOnlyTheGoodLines) {
  struct Case {
    const char* what;
    std::string contents;
    // After reading: one probe of [K] v, -1 = missing.
    int64_t probe;
    // The whole file after writing [W] n = 1.
    const char* clean;
  };
  const char* kFresh = "[W]\nn=dword:00000001\n";
  const Case cases[] = {
      {"empty", "", -1, kFresh},
      {"binary", "\x00\x01\xFF\xFE[K\x00]\n\x7F=dword:\n"s, -1, kFresh},
      {"value before any section", "v=dword:00000003\n[K]\n", -1, "[K]\n\n[W]\nn=dword:00000001\n"},
      {"truncated last line", "[K]\nv=dword:0000000f\nw=dword:0000", 15,
       "[K]\nv=dword:0000000f\n\n[W]\nn=dword:00000001\n"},
      {"truncated header", "[K]\nv=dword:00000001\n[Oth", 1,
       "[K]\nv=dword:00000001\n\n[W]\nn=dword:00000001\n"},
      {"non-hex digit", "[K]\nv=dword:0000000g\n", -1, "[K]\n\n[W]\nn=dword:00000001\n"},
      {"nine digits", "[K]\nv=dword:000000001\n", -1, "[K]\n\n[W]\nn=dword:00000001\n"},
      {"other type", "[K]\nv=hex:01,00,00,00\nw=0000000f\n", -1, "[K]\n\n[W]\nn=dword:00000001\n"},
      {"no name", "[K]\n=dword:00000001\n", -1, "[K]\n\n[W]\nn=dword:00000001\n"},
      {"damaged header drops its values",
       "[K]\nv=dword:00000001\n[Bad\x01]\nw=dword:00000002\n[K]\nx=dword:00000003\n", 1,
       "[K]\nv=dword:00000001\nx=dword:00000003\n\n[W]\nn=dword:00000001\n"},
      {"invalid UTF-8 header", "[\xA4\x40]\nv=dword:00000001\n", -1, kFresh},
      {"CRLF and upper-case hex", "[K]\r\nv=dword:0000ABCD\r\n", 0xABCD,
       "[K]\nv=dword:0000abcd\n\n[W]\nn=dword:00000001\n"},
      {"repeats merge, last wins", "[K]\nv=dword:00000001\n[k]\nV=dword:00000002\n", 2,
       "[K]\nv=dword:00000002\n\n[W]\nn=dword:00000001\n"},
      {"blank lines", "\n\n[K]\n\n\nv=dword:00000004\n\n", 4,
       "[K]\nv=dword:00000004\n\n[W]\nn=dword:00000001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(c.contents);
    EXPECT_EQ(Read("K", "v"), c.probe);
    ASSERT_EQ(Write("W", "n", 1), 0u);
    EXPECT_EQ(FileText(), c.clean);
    std::filesystem::remove(FilePath());
  }
}

TEST_F(RegistryTest, HugeFilesAreReadWithoutHarm) {
  // One endless line, then a good section past the size the reader takes in.
  std::string huge(20u << 20, 'x');
  PutFile("[K]\nv=dword:00000009\n" + huge + "\n[Late]\nv=dword:00000001\n");
  EXPECT_EQ(Read("K", "v"), 9);
  EXPECT_EQ(Read("Late", "v"), -1);
  ASSERT_EQ(Write("K", "w", 2), 0u);
  EXPECT_EQ(FileText(), "[K]\nv=dword:00000009\nw=dword:00000002\n");
}

TEST_F(RegistryTest, WritesCreateTheFolderAndLeaveNoTemporaryFile) {
  ASSERT_FALSE(std::filesystem::exists(pf::ConfigFolder()));
  for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(Write("K", "v", i), 0u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.ini"});
  EXPECT_EQ(Read("K", "v"), 19);
}

TEST_F(RegistryTest, FailedWriteChangesNothing) {
  ASSERT_EQ(Write("K", "v", 1), 0u);
  // A folder where the file belongs makes the final rename fail.
  std::filesystem::remove(FilePath());
  std::filesystem::create_directory(FilePath());
  Key key = 0;
  ASSERT_EQ(CreateKey(kUser, "K", &key), 0u);
  EXPECT_NE(SetDword(key, "v", 2), 0u);     // existing value
  EXPECT_NE(SetDword(key, "w", 3), 0u);     // new value
  Key other = 0;
  ASSERT_EQ(CreateKey(kUser, "New", &other), 0u);
  EXPECT_NE(SetDword(other, "v", 4), 0u);   // new section
  uint32_t value = 0;
  EXPECT_EQ(QueryDword(key, "v", &value), 0u);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(QueryDword(key, "w", &value), 2u);
  EXPECT_EQ(OpenKey(kUser, "New", &other), 2u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.ini"});
  CloseKey(key);
}

TEST_F(RegistryTest, ConfigFolderBlockedByAFile) {
  std::filesystem::create_directories(std::filesystem::path(pf::ConfigFolder()).parent_path());
  std::ofstream(pf::ConfigFolder()) << "not a folder";
  EXPECT_EQ(Read("K", "v"), -1);
  EXPECT_NE(Write("K", "v", 1), 0u);
  EXPECT_EQ(Read("K", "v"), -1);
}

// Writers on many threads, each adding its own values and counting up its
// own counter, while a reader checks it never sees a wrong value. Every write
// rewrites the whole file, so a lost update shows as a missing value after
// the reread.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 8;
  // Every write fsyncs twice: keep the count modest so the test stays quick
  // on a loaded single-core machine.
  constexpr int kValues = 48;
  constexpr int kIncrements = 12;
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};

  std::thread reader([&] {
    char name[32];
    int round = 0;
    while (writing.load()) {
      std::snprintf(name, sizeof(name), "t%d_v%d", round % kThreads, round % kValues);
      int64_t v = Read("Software\\Many", name);
      if (v != -1 && v != (round % kThreads) * 1000 + round % kValues) ++failures;
      ++round;
      std::this_thread::yield();  // never starve the writers of the lock
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      Key key = 0;
      if (CreateKey(kUser, "Software\\Many", &key) != 0) {
        ++failures;
        return;
      }
      char name[32];
      std::snprintf(name, sizeof(name), "count%d", t);
      for (int i = 0; i < kValues; ++i) {
        char valueName[32];
        std::snprintf(valueName, sizeof(valueName), "t%d_v%d", t, i);
        if (SetDword(key, valueName, static_cast<uint32_t>(t * 1000 + i)) != 0) ++failures;
        if (i % (kValues / kIncrements) != 0) continue;
        uint32_t count = 0;
        QueryDword(key, name, &count);  // missing the first time
        if (SetDword(key, name, count + 1) != 0) ++failures;
      }
      CloseKey(key);
    });
  }
  for (std::thread& w : writers) w.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failures.load(), 0);

  pf::reg::ResetForTests();
  int missing = 0;
  for (int t = 0; t < kThreads; ++t) {
    char name[32];
    for (int i = 0; i < kValues; ++i) {
      std::snprintf(name, sizeof(name), "t%d_v%d", t, i);
      if (Read("Software\\Many", name) != t * 1000 + i) ++missing;
    }
    std::snprintf(name, sizeof(name), "count%d", t);
    EXPECT_EQ(Read("Software\\Many", name), kIncrements) << name;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.ini"});
}

}  // namespace

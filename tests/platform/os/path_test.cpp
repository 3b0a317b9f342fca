/*
 * Checks how pf::os turns engine paths into canonical drive paths and then into native UTF-8
 * paths, together with the current directory, drive types, full path names and the documents
 * folder. Names are Big5, where the second byte of a character can be 5C, the code of the
 * backslash, so many cases use the character A5 5C to catch code that splits by byte. The current
 * directory and the hidden flag are shared state outside the Sandbox object, and creating a new
 * Sandbox resets them.
 */
#include "pf/os/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pf/os/error.h"
#include "pf/os/file.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::testkit::Sandbox;
namespace os = pf::os;

// Follows links and returns false when nothing is there.
bool IsNativeFolder(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error_code overload reports a failure instead of throwing, and a folder that already exists
// is no error. A failed ASSERT leaves only this helper, not the test.
void MakeNativeFolder(const std::string& native) {
  std::error_code ec;
  std::filesystem::create_directories(native, ec);
  ASSERT_FALSE(ec) << native;
}

TEST(PathSeparators, SlashesStepByCharacterBackslashesByByte) {
  struct Case {
    const char* in;
    const char* slashes;
    const char* backslashes;
  };
  // ToSlashes has to step over whole characters, or it would turn the trail byte 5C into a slash.
  // The other direction can go byte by byte, because 2F is never a Big5 trail byte. A lone lead
  // byte at the end must not carry the scan past the terminator.
  const Case cases[] = {
      {"a\\b/c\\", "a/b/c/", "a\\b\\c\\"},
      {"\xA5\x5C\\x", "\xA5\x5C/x", "\xA5\x5C\\x"},  // U+529F keeps its trail byte
      {"\\\xA5\x5C\xA5\x5C", "/\xA5\x5C\xA5\x5C", "\\\xA5\x5C\xA5\x5C"},
      {"a\\\xA4", "a/\xA4", "a\\\xA4"},  // lead byte before the terminator
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char slashes[32];
    char backslashes[32];
    std::strcpy(slashes, c.in);
    // The second conversion starts from the slash form, not from the input, so each row is checked
    // there and back.
    std::strcpy(backslashes, c.slashes);
    os::ToSlashes(slashes);
    os::ToBackslashes(backslashes);
    EXPECT_STREQ(slashes, c.slashes);
    EXPECT_STREQ(backslashes, c.backslashes);
  }
}

TEST(PathCanonical, ResolvesAgainstTheVirtualCurrentDirectory) {
  Sandbox sandbox;
  // SetCurrentDirectory accepts only folders that exist, so those named in the table are made
  // first.
  MakeNativeFolder(sandbox.Documents() + "/save");
  MakeNativeFolder(sandbox.Data() + "/\xE5\x8A\x9F");  // U+529F, Big5 A5 5C

  struct Case {
    const char* current;  // null: the initial "G:\\"
    const char* in;
    uint32_t error;
    const char* out;
  };
  // "." is dropped and ".." removes the name before it: a, b, "..", c leaves G:\a\c. Climbing
  // above the root is an error, not a stop at the root. "\b" starts at the root of the current
  // drive. "U:x" continues from the current directory when that is on U:, whereas "G:x" then
  // starts at the root of G:.
  const Case cases[] = {
      {nullptr, ".\\a\\b", 0, "G:\\a\\b"},
      {nullptr, "./a/b", 0, "G:\\a\\b"},
      {nullptr, "g:/x//y\\\\z\\", 0, "G:\\x\\y\\z"},
      {nullptr, "G:\\a\\.\\b\\..\\c", 0, "G:\\a\\c"},
      {nullptr, "G:", 0, "G:\\"},
      {nullptr, "u:", 0, "U:\\"},
      {nullptr, "\\\\a", 0, "G:\\a"},
      {nullptr, "\xA5\x5C", 0, "G:\\\xA5\x5C"},
      {nullptr, "\xA5\x5C..\\x", 0, "G:\\\xA5\x5C..\\x"},  // ".." is part of the name
      {nullptr, "a\xA4", 0, "G:\\a\xA4"},
      {nullptr, "G:\\..", os::kErrorPathNotFound, nullptr},
      {nullptr, "a\\..\\..\\b", os::kErrorPathNotFound, nullptr},
      {nullptr, "Q:\\a", os::kErrorPathNotFound, nullptr},
      {nullptr, "c:a", os::kErrorPathNotFound, nullptr},
      {nullptr, "", os::kErrorInvalidParameter, nullptr},
      {"U:\\save", "a", 0, "U:\\save\\a"},
      {"U:\\save", "..\\b", 0, "U:\\b"},
      {"U:\\save", "\\b", 0, "U:\\b"},
      {"U:\\save", "U:x", 0, "U:\\save\\x"},
      {"U:\\save", "G:x", 0, "G:\\x"},
      {"U:\\save", "..\\..", os::kErrorPathNotFound, nullptr},
      {"G:\\\xA5\x5C", "x", 0, "G:\\\xA5\x5C\\x"},
      {"G:\\\xA5\x5C", "..", 0, "G:\\"},
  };
  for (const Case& c : cases) {
    // Set again for every row, since the current directory outlives a case and would leak into the
    // next one.
    ASSERT_TRUE(os::SetCurrentDirectory(c.current ? c.current : "G:\\")) << c.current;
    // Filled beforehand, so a success has to replace the text and not append to it.
    std::string out = "stale";
    EXPECT_EQ(os::CanonicalPath(c.in, &out), c.error) << c.in;
    if (c.out != nullptr) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(PathCanonical, LengthLimitCountsTheResolvedPath) {
  Sandbox sandbox;
  MakeNativeFolder(sandbox.Documents() + "/save");
  std::string out;

  // 3 + 1020 = 1023 characters, the longest path accepted; one more is refused.
  const std::string longest = "G:\\" + std::string(1020, 'a');
  EXPECT_EQ(os::CanonicalPath(longest, &out), 0u);
  EXPECT_EQ(out, longest);
  EXPECT_EQ(os::CanonicalPath(longest + "a", &out), os::kErrorInvalidParameter);
  // Folding can shorten an over-long input, but the input is refused first.
  EXPECT_EQ(os::CanonicalPath(longest + "\\..", &out), os::kErrorInvalidParameter);

  // Short input, too long once the current directory is put in front.
  ASSERT_TRUE(os::SetCurrentDirectory("U:\\save"));
  // "U:\save" and a separator take 8 characters, so 1016 more makes 1024, one too many, and 1015
  // makes exactly 1023.
  EXPECT_EQ(os::CanonicalPath(std::string(1016, 'a'), &out), os::kErrorInvalidParameter);
  EXPECT_EQ(os::CanonicalPath(std::string(1015, 'a'), &out), 0u);
  EXPECT_EQ(out.size(), 1023u);
}

TEST(PathNative, DrivesMapUnderTheSandboxAndNamesBecomeUtf8) {
  Sandbox sandbox;
  struct Case {
    const char* in;
    uint32_t error;
    std::string native;
  };
  // None of these files exists, so mapping alone must not need the target. A drive root maps to
  // the folder itself without a trailing slash. A byte that cannot be converted is a bad name,
  // which is a different error from an unknown drive.
  const Case cases[] = {
      {"G:\\a\\b.bin", 0, sandbox.Data() + "/a/b.bin"},
      {"G:\\", 0, sandbox.Data()},
      {"u:/Savedata/x.dat", 0, sandbox.Documents() + "/Savedata/x.dat"},
      {"G:\\\xA5\x5C\\\xA4\xA4.bin", 0, sandbox.Data() + "/\xE5\x8A\x9F/\xE4\xB8\xAD.bin"},
      {"G:\\\xFF", os::kErrorBadPathName, ""},
      {"Q:\\x", os::kErrorPathNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string native;
    EXPECT_EQ(os::NativePath(c.in, &native), c.error) << c.in;
    if (c.error == 0) {
      EXPECT_EQ(native, c.native) << c.in;
    }
  }
}

TEST(PathNative, Big5NameWithTrailByte5CRoundTripsThroughTheFileSystem) {
  Sandbox sandbox;
  // U+529F (A5 5C) as a folder, U+4E2D (A4 A4) as a file inside it.
  ASSERT_TRUE(os::CreateDirectory("G:\\\xA5\x5C"));
  os::CFile* file = os::CFile::Open("G:/\xA5\x5C/\xA4\xA4.bin", os::kGenericWrite, 0,
                                    os::Disposition::kCreateNew);
  ASSERT_NE(file, nullptr);
  uint32_t done = 0;
  EXPECT_TRUE(file->Write("ok", 2, &done));
  // The caller owns the pointer. Deleting it closes the file before the native read below.
  delete file;

  std::string bytes;
  ASSERT_TRUE(sandbox.ReadFile("data/\xE5\x8A\x9F/\xE4\xB8\xAD.bin", &bytes));
  EXPECT_EQ(bytes, "ok");

  os::FindData data;
  // A drive root lists no "." or "..", so the first entry is already the new folder, with its name
  // converted back to Big5.
  os::CFind* find = os::CFind::First("G:\\*", &data);
  ASSERT_NE(find, nullptr);
  EXPECT_STREQ(data.name, "\xA5\x5C");
  EXPECT_EQ(data.attributes & os::kAttributeDirectory, os::kAttributeDirectory);
  delete find;

  // The separator follows directly on the trail byte 5C; splitting by byte would cut the folder
  // name in two.
  find = os::CFind::First("G:\\\xA5\x5C\\*.bin", &data);
  ASSERT_NE(find, nullptr);
  EXPECT_STREQ(data.name, "\xA4\xA4.bin");
  EXPECT_EQ(data.size, 2u);
  delete find;
}

TEST(PathNative, CaseFoldFallbackFindsNamesOnlyWhenEnabled) {
  struct Case {
    bool fold;
    const char* request;
    const char* found;  // below the data folder; null: nothing opens
  };
  // For "G:\DUP\Abc" no exact name exists and both ABC and abc match without case. ABC wins
  // because 41 sorts before 61. Folding applies to folder names as well as to the file name.
  const Case cases[] = {
      {false, "G:\\LINKDATA.IDX", nullptr},
      {true, "G:\\LINKDATA.IDX", "linkdata.idx"},
      {true, "G:\\linkdata.idx", "linkdata.idx"},
      {true, "G:\\SUB\\FILE.BIN", "Sub/File.bin"},
      {true, "G:\\dup\\abc", "dup/abc"},   // an exact name wins
      {true, "G:\\DUP\\Abc", "dup/ABC"},   // else the first in byte order
      {true, "G:\\MISSING\\FILE.BIN", nullptr},
      // Big5 trail bytes are not letters: A4 41 (U+4E59) is not A4 61 (U+5140).
      {true, "G:\\\xA4\x41", nullptr},
  };
  for (const Case& c : cases) {
    Sandbox sandbox(Sandbox::Options{.caseFold = c.fold});
    ASSERT_TRUE(sandbox.WriteFile("data/linkdata.idx", "L"));
    ASSERT_TRUE(sandbox.WriteFile("data/Sub/File.bin", "F"));
    // These two need a host file system that tells case apart; otherwise they would be one file.
    ASSERT_TRUE(sandbox.WriteFile("data/dup/abc", "a"));
    ASSERT_TRUE(sandbox.WriteFile("data/dup/ABC", "A"));
    ASSERT_TRUE(sandbox.WriteFile("data/\xE5\x85\x80", "U"));  // U+5140

    std::string native;
    // Succeeds for every row, even where nothing matches, so only the open below shows whether a
    // file was found.
    ASSERT_EQ(os::NativePath(c.request, &native), 0u) << c.request;
    os::CFile* file = os::CFile::Open(c.request, os::kGenericRead, os::kShareRead,
                                      os::Disposition::kOpenExisting);
    if (c.found == nullptr) {
      EXPECT_EQ(file, nullptr) << c.request;
      // Deleting null does nothing, so this matters only when a file opened against expectation.
      delete file;
      continue;
    }
    EXPECT_EQ(native, sandbox.Data() + "/" + c.found) << c.request;
    ASSERT_NE(file, nullptr) << c.request;
    delete file;
  }
}

TEST(PathDrive, OnlyGameAndDocumentsDrivesAreFixed) {
  struct Case {
    const char* root;
    uint32_t type;
  };
  // A root is the letter in either case, a colon and at most one separator of either kind.
  // Anything longer, such as "G:\data", is not a root even on a known drive.
  const Case cases[] = {
      {"G:", os::kDriveFixed},       {"G:\\", os::kDriveFixed},      {"g:/", os::kDriveFixed},
      {"U:\\", os::kDriveFixed},     {"u:", os::kDriveFixed},        {"C:\\", os::kDriveNoRootDir},
      {"D:", os::kDriveNoRootDir},   {"G:\\data", os::kDriveNoRootDir}, {"", os::kDriveNoRootDir},
      {"\\\\server\\share\\", os::kDriveNoRootDir},
  };
  for (const Case& c : cases) EXPECT_EQ(os::GetDriveType(c.root), c.type) << c.root;
}

TEST(PathCurrentDirectory, SetChecksTheFolderAndGetReportsSizes) {
  Sandbox sandbox;
  MakeNativeFolder(sandbox.Documents() + "/save");
  ASSERT_TRUE(sandbox.WriteFile("data/file.bin", "x"));

  struct Refused {
    const char* path;
    uint32_t error;
  };
  // The last name missing and a parent missing give different errors, and a file is refused as not
  // being a folder.
  const Refused refused[] = {
      {"U:\\missing", os::kErrorFileNotFound},
      {"U:\\missing\\deeper", os::kErrorPathNotFound},
      {"G:\\file.bin", 267},  // ERROR_DIRECTORY
      {"Q:\\", os::kErrorPathNotFound},
  };
  for (const Refused& r : refused) {
    os::SetLastError(0);
    EXPECT_FALSE(os::SetCurrentDirectory(r.path)) << r.path;
    EXPECT_EQ(os::GetLastError(), r.error) << r.path;
  }

  char buffer[64];
  // On success the result is the length without the terminator.
  ASSERT_EQ(os::GetCurrentDirectory(sizeof(buffer), buffer), 3u);  // refusals left it alone
  EXPECT_STREQ(buffer, "G:\\");

  // The directory is stored in canonical form, so it reads back as U:\save.
  ASSERT_TRUE(os::SetCurrentDirectory("u:/save/"));
  const std::string expected = "U:\\save";
  EXPECT_EQ(os::GetCurrentDirectory(0, nullptr), expected.size() + 1);
  std::memset(buffer, '#', sizeof(buffer));
  // "U:\save" has 7 characters and needs 8 bytes. With 7 the call returns the needed 8 and leaves
  // the buffer alone, as the '#' shows; with 8 it returns the length 7. A result not below the
  // size passed in therefore means "too small".
  EXPECT_EQ(os::GetCurrentDirectory(static_cast<uint32_t>(expected.size()), buffer), expected.size() + 1);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(os::GetCurrentDirectory(static_cast<uint32_t>(expected.size() + 1), buffer), expected.size());
  EXPECT_STREQ(buffer, expected.c_str());

  // A new configuration starts over at the game folder.
  Sandbox next;
  EXPECT_EQ(os::GetCurrentDirectory(sizeof(buffer), buffer), 3u);
  EXPECT_STREQ(buffer, "G:\\");
}

TEST(PathFullPathName, ReturnsLengthOrNeededSizeAndTheFilePart) {
  Sandbox sandbox;
  struct Case {
    const char* in;
    uint32_t size;
    uint32_t result;
    const char* full;     // null: buffer untouched
    int filePart;         // offset into the buffer, -1 for none
  };
  // "G:\a\b.bin" is 10 characters long, so 11 bytes hold it and 10 do not. The trailing separator
  // of "sub\" is kept, unlike in CanonicalPath, and is what marks the path as having no file part.
  const Case cases[] = {
      {"a\\b.bin", 260, 10, "G:\\a\\b.bin", 5},
      {"a\\b.bin", 11, 10, "G:\\a\\b.bin", 5},
      {"a\\b.bin", 10, 11, nullptr, -1},  // one short: size needed, terminator included
      {"a\\b.bin", 0, 11, nullptr, -1},
      {"sub\\", 260, 7, "G:\\sub\\", -1},  // a folder has no file part
      {"G:\\", 260, 3, "G:\\", -1},
      {"x\\\xA5\x5C", 260, 7, "G:\\x\\\xA5\x5C", 5},  // 0x5C is no separator here
      {"G:\\..", 260, 0, nullptr, -1},
  };
  for (const Case& c : cases) {
    char buffer[260];
    std::memset(buffer, '#', sizeof(buffer));
    // Starts as a non-null pointer, so the rows without a file part prove that null was really
    // stored.
    char* filePart = buffer + 100;
    EXPECT_EQ(os::GetFullPathName(c.in, c.size, c.size ? buffer : nullptr, &filePart), c.result) << c.in;
    if (c.full == nullptr) {
      // The buffer must be untouched both when it is too small and when the path is refused. A
      // result of 0 marks the refusal.
      EXPECT_EQ(buffer[0], '#') << c.in;
      continue;
    }
    EXPECT_STREQ(buffer, c.full) << c.in;
    if (c.filePart < 0) {
      EXPECT_EQ(filePart, nullptr) << c.in;
    } else {
      EXPECT_EQ(filePart, buffer + c.filePart) << c.in;
    }
  }
  EXPECT_EQ(os::GetFullPathName("G:\\..", 260, nullptr, nullptr), 0u);
  EXPECT_EQ(os::GetLastError(), os::kErrorPathNotFound);
}

TEST(PathDocuments, MissingHiddenAndCreatedFolder) {
  Sandbox sandbox;
  char out[8] = {};

  // Without the create flag a missing folder is only reported, not made.
  EXPECT_FALSE(os::GetDocumentsFolder(out, sizeof(out), false));
  EXPECT_FALSE(IsNativeFolder(sandbox.Documents()));

  ASSERT_TRUE(os::GetDocumentsFolder(out, sizeof(out), true));
  EXPECT_STREQ(out, "U:\\");
  EXPECT_TRUE(IsNativeFolder(sandbox.Documents()));
  EXPECT_TRUE(os::GetDocumentsFolder(out, sizeof(out), false));
  // The three characters would fit, but not their terminator.
  EXPECT_FALSE(os::GetDocumentsFolder(out, 3, false));  // no room for "U:\\"

  os::SetDocumentsFolderHidden(true);
  // Hidden wins even over the create flag and over a folder that is there.
  EXPECT_FALSE(os::GetDocumentsFolder(out, sizeof(out), true));
  os::SetDocumentsFolderHidden(false);
  EXPECT_TRUE(os::GetDocumentsFolder(out, sizeof(out), false));

  // Hiding lasts until the next configuration.
  os::SetDocumentsFolderHidden(true);
  // A new sandbox starts without a documents folder, so the next call has to create it.
  Sandbox next;
  EXPECT_TRUE(os::GetDocumentsFolder(out, sizeof(out), true));
}

}  // namespace

/*
 * Checks the Win32-style file calls of pf::os against real files, from opening and transfers
 * through times, attributes, moves and folders to stdio streams and listings. A test makes a
 * Sandbox first, since G: paths resolve below its data folder and U: paths below its documents
 * folder. Setup and checks often bypass the API under test by using the Sandbox, chmod or lstat,
 * so a call's own report is compared with what is really on disk. Refusals are mostly held in case
 * tables that pair a call with the last error it must leave.
 */
#include "pf/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "pf/os/error.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::testkit::Sandbox;
namespace os = pf::os;
using os::Disposition;

constexpr uint32_t kReadWrite = os::kGenericRead | os::kGenericWrite;

// Takes ownership of the raw pointer that CFile::Open hands out, so the file closes with the
// unique_ptr. A failed open gives an empty pointer, and the last error can be read straight
// afterwards.
std::unique_ptr<os::CFile> Open(const char* path, uint32_t access, Disposition disposition) {
  return std::unique_ptr<os::CFile>(os::CFile::Open(path, access, os::kShareRead, disposition));
}

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// carries on.
void MakeReadOnly(const std::string& native) { ASSERT_EQ(chmod(native.c_str(), 0444), 0) << native; }

// lstat does not follow links, so a dangling link still counts as existing. A failure of any kind,
// including a missing parent folder, reads as "not there".
bool NativeExists(const std::string& native) {
  struct stat st;
  return lstat(native.c_str(), &st) == 0;
}

TEST(FileOpen, DispositionsOnExistingAndMissingFiles) {
  struct Case {
    Disposition disposition;
    // Whether f.bin, holding "hello", is put in place before the open.
    bool exists;
    bool opens;
    uint32_t error;        // last error afterwards, also on success
    const char* content;   // of the file afterwards; null: no file
  };
  // The dispositions run against both a missing and an existing file. For example, kCreateAlways
  // on "hello" opens, empties the file and still reports kErrorAlreadyExists, while kOpenAlways
  // reports the same error but keeps the content.
  const Case cases[] = {
      {Disposition::kCreateNew, false, true, 0, ""},
      {Disposition::kCreateNew, true, false, os::kErrorFileExists, "hello"},
      {Disposition::kCreateAlways, false, true, 0, ""},
      {Disposition::kCreateAlways, true, true, os::kErrorAlreadyExists, ""},
      {Disposition::kOpenExisting, false, false, os::kErrorFileNotFound, nullptr},
      {Disposition::kOpenExisting, true, true, 0, "hello"},
      {Disposition::kOpenAlways, false, true, 0, ""},
      {Disposition::kOpenAlways, true, true, os::kErrorAlreadyExists, "hello"},
      {Disposition::kTruncateExisting, false, false, os::kErrorFileNotFound, nullptr},
      {Disposition::kTruncateExisting, true, true, 0, ""},
  };
  for (const Case& c : cases) {
    // The index is the element's distance from the start of the array, which works only because
    // the loop binds by reference; a copied case would have an unrelated address.
    const int index = static_cast<int>(&c - cases);
    // A fresh sandbox for every case, because an open may create or truncate the file the next
    // case depends on.
    Sandbox sandbox;
    if (c.exists) {
      ASSERT_TRUE(sandbox.WriteFile("data/f.bin", "hello"));
    }
    // A value no case expects. Rows with error 0 therefore prove that a successful open clears the
    // last error, not merely that it leaves it alone.
    os::SetLastError(12345);
    auto file = Open("G:\\f.bin", kReadWrite, c.disposition);
    EXPECT_EQ(file != nullptr, c.opens) << "case " << index;
    EXPECT_EQ(os::GetLastError(), c.error) << "case " << index;
    // Closes the file before its content is read back by the native route.
    file.reset();
    std::string content;
    // ReadFile's result doubles as the existence check: "" in the table means an empty file that
    // exists, null means no file at all.
    EXPECT_EQ(sandbox.ReadFile("data/f.bin", &content), c.content != nullptr) << "case " << index;
    if (c.content != nullptr) {
      EXPECT_EQ(content, c.content) << "case " << index;
    }
  }
}

TEST(FileOpen, RefusalsNameTheReasonAndTouchNothing) {
  Sandbox sandbox;
  // Creates the folder G:\dir as a side effect; the folder rows below need it.
  ASSERT_TRUE(sandbox.WriteFile("data/dir/inside.bin", "x"));
  ASSERT_TRUE(sandbox.WriteFile("data/ro.bin", "keep"));
  ASSERT_TRUE(sandbox.WriteFile("data/f.bin", "keep"));
  MakeReadOnly(sandbox.Data() + "/ro.bin");

  struct Case {
    const char* path;
    uint32_t access;
    Disposition disposition;
    uint32_t error;
  };
  // A missing parent, a file used as a folder, an unknown drive and a climb above the root all
  // count as "path not found". Folders refuse to open whatever the access. Creating over ro.bin is
  // denied even with read access, because it would empty the file, and truncating without write
  // access is an invalid parameter.
  const Case cases[] = {
      {"G:\\missing\\f.bin", os::kGenericRead, Disposition::kOpenExisting, os::kErrorPathNotFound},
      {"G:\\missing\\f.bin", os::kGenericWrite, Disposition::kCreateAlways, os::kErrorPathNotFound},
      {"G:\\f.bin\\x", os::kGenericRead, Disposition::kOpenExisting, os::kErrorPathNotFound},
      {"G:\\dir", os::kGenericRead, Disposition::kOpenExisting, os::kErrorAccessDenied},
      {"G:\\dir", os::kGenericWrite, Disposition::kOpenAlways, os::kErrorAccessDenied},
      {"G:\\dir", kReadWrite, Disposition::kCreateAlways, os::kErrorAccessDenied},
      {"G:\\ro.bin", os::kGenericWrite, Disposition::kOpenExisting, os::kErrorAccessDenied},
      {"G:\\ro.bin", os::kGenericRead, Disposition::kCreateAlways, os::kErrorAccessDenied},
      {"G:\\f.bin", os::kGenericRead, Disposition::kTruncateExisting, os::kErrorInvalidParameter},
      {"G:\\f.bin", kReadWrite, static_cast<Disposition>(9), os::kErrorInvalidParameter},
      {"Q:\\f.bin", os::kGenericRead, Disposition::kOpenExisting, os::kErrorPathNotFound},
      {"G:\\..\\f.bin", os::kGenericRead, Disposition::kOpenExisting, os::kErrorPathNotFound},
      {nullptr, os::kGenericRead, Disposition::kOpenExisting, os::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    // Clears the error left by the previous row, which is often the same code and would hide a
    // call that sets nothing.
    os::SetLastError(0);
    EXPECT_EQ(Open(c.path, c.access, c.disposition), nullptr) << c.path;
    EXPECT_EQ(os::GetLastError(), c.error) << (c.path ? c.path : "(null)");
  }
  // The refused rows included dispositions that empty a file, so the content shows that the
  // refusal came before any truncation.
  std::string content;
  ASSERT_TRUE(sandbox.ReadFile("data/ro.bin", &content));
  EXPECT_EQ(content, "keep");
  ASSERT_TRUE(sandbox.ReadFile("data/f.bin", &content));
  EXPECT_EQ(content, "keep");
  // A refused kCreateAlways must not make the missing parent folder on its way.
  EXPECT_FALSE(NativeExists(sandbox.Data() + "/missing"));
  // Reading a read-only file is fine.
  EXPECT_NE(Open("G:\\ro.bin", os::kGenericRead, Disposition::kOpenExisting), nullptr);
}

TEST(FileOpen, DescriptorsAreClosedOnExec) {
  Sandbox sandbox;
  auto file = Open("G:\\f.bin", kReadWrite, Disposition::kCreateAlways);
  ASSERT_NE(file, nullptr);
  // Without this flag a program started through exec would inherit the descriptor and keep the
  // file open. The flag is one bit of the F_GETFD result, hence the mask.
  EXPECT_NE(fcntl(file->Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  // The kCreateAlways open above has already put the file on disk, so "rb" finds it. FOpen returns
  // an ordinary FILE* that the caller closes.
  FILE* f = os::FOpen("G:\\f.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
  std::fclose(f);
}

TEST(FileIo, SequentialTransfersAndTheFilePointer) {
  Sandbox sandbox;
  auto file = Open("U:\\..\\..\\..\\..\\f.bin", kReadWrite, Disposition::kCreateNew);
  EXPECT_EQ(file, nullptr);  // above the drive root
  file = Open("G:\\f.bin", kReadWrite, Disposition::kCreateNew);
  ASSERT_NE(file, nullptr);

  // 99 is a marker that no transfer here produces, so the checks prove that the count was written.
  uint32_t done = 99;
  ASSERT_TRUE(file->Write("0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  uint64_t position = 99;
  ASSERT_TRUE(file->Seek(0, os::SeekOrigin::kBegin, &position));
  EXPECT_EQ(position, 0u);

  char buffer[16] = {};
  ASSERT_TRUE(file->Read(buffer, 4, &done));
  EXPECT_EQ(std::string(buffer, done), "0123");
  // The read of 4 bytes left the pointer at 4, and 2 more makes 6.
  ASSERT_TRUE(file->Seek(2, os::SeekOrigin::kCurrent, &position));
  EXPECT_EQ(position, 6u);
  ASSERT_TRUE(file->Read(buffer, sizeof(buffer), &done));  // short at the end
  EXPECT_EQ(std::string(buffer, done), "6789");
  ASSERT_TRUE(file->Read(buffer, sizeof(buffer), &done));  // at the end: success, nothing
  EXPECT_EQ(done, 0u);

  // The file is 10 bytes long, so 3 back from the end is 7.
  ASSERT_TRUE(file->Seek(-3, os::SeekOrigin::kEnd, &position));
  EXPECT_EQ(position, 7u);
  // 7 - 8 would be -1. The refused seek has to leave the pointer at 7, because SetEndOfFile below
  // cuts the file there.
  EXPECT_FALSE(file->Seek(-8, os::SeekOrigin::kCurrent, &position));
  EXPECT_EQ(os::GetLastError(), os::kErrorNegativeSeek);

  // Cuts at the current pointer, not at a size passed in: 10 bytes become 7 and "789" is dropped.
  ASSERT_TRUE(file->SetEndOfFile());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size));
  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(file->Flush());
  // Closes the handle so that the native read below sees the finished file.
  file.reset();

  std::string content;
  ASSERT_TRUE(sandbox.ReadFile("data/f.bin", &content));
  EXPECT_EQ(content, "0123456");
}

TEST(FileIo, PositionedTransfersLeaveThePointerAndReadShortPastTheEnd) {
  Sandbox sandbox;
  auto file = Open("G:\\f.bin", kReadWrite, Disposition::kCreateNew);
  ASSERT_NE(file, nullptr);
  uint32_t done = 0;
  ASSERT_TRUE(file->Write("abcdef", 6, &done));
  // Puts the pointer at 2, a place none of the positioned transfers use, so that the last read can
  // tell whether one of them moved it. The position result is optional and may be null.
  ASSERT_TRUE(file->Seek(2, os::SeekOrigin::kBegin, nullptr));

  struct Case {
    uint64_t offset;
    uint32_t bytes;
    const char* expected;
  };
  // With 6 bytes in the file, reading 8 from offset 4 gives the 2 that are left. Starting at or
  // beyond the end is a success with a count of 0, not an error.
  const Case cases[] = {
      {0, 3, "abc"},
      {4, 8, "ef"},  // runs past the end: short count
      {6, 4, ""},    // at the end
      {100, 4, ""},  // beyond it
  };
  for (const Case& c : cases) {
    char buffer[8] = {};
    // Reset for each case, so a count left from the previous read cannot pass.
    done = 99;
    ASSERT_TRUE(file->ReadAt(c.offset, buffer, c.bytes, &done)) << c.offset;
    EXPECT_EQ(std::string(buffer, done), c.expected) << c.offset;
  }

  // The file ends at 6 and the write starts at 8, so bytes 6 and 7 read as zero and the size
  // becomes 10.
  ASSERT_TRUE(file->WriteAt(8, "XY", 2, &done));  // leaves a two-byte hole
  EXPECT_EQ(done, 2u);
  char rest[16] = {};
  ASSERT_TRUE(file->Read(rest, sizeof(rest), &done));  // still at 2
  // The explicit length of 8 is needed because a string built from the literal alone would stop at
  // the first zero byte, after "cdef". The read runs from 2 to 10.
  EXPECT_EQ(std::string(rest, done), std::string("cdef\0\0XY", 8));
}

TEST(FileIo, HandleWithoutWriteAccessRefusesChanges) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/f.bin", "abc"));
  auto file = Open("G:\\f.bin", os::kGenericRead, Disposition::kOpenExisting);
  ASSERT_NE(file, nullptr);
  uint32_t done = 99;
  EXPECT_FALSE(file->Write("x", 1, &done));
  EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
  // A refused write still sets the count, to 0, so a caller that ignores the result does not see
  // the old 99.
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(file->WriteAt(0, "x", 1, &done));
  EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
  EXPECT_FALSE(file->SetEndOfFile());
  EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
  // Checks on disk that none of the three refused calls changed the file.
  std::string content;
  ASSERT_TRUE(sandbox.ReadFile("data/f.bin", &content));
  EXPECT_EQ(content, "abc");
}

TEST(FileTimes, SetTimesReadBackExactlyAndZeroLeavesATimeAlone) {
  Sandbox sandbox;
  auto file = Open("G:\\f.bin", kReadWrite, Disposition::kCreateNew);
  ASSERT_NE(file, nullptr);

  // 2020-01-02 03:04:05.1234567 UTC and 1965-06-07 08:09:10 UTC (before
  // the Unix epoch, so the conversion must floor, not truncate).
  const os::FileTime modern = os::kFileTimeUnixEpoch + 1577934245ull * 10'000'000ull + 1'234'567ull;
  // A FileTime counts 10'000'000 units a second. The 5 extra units make the case tell rounding
  // modes apart: flooring gives -144172250 s plus 5 units, while truncating toward zero would give
  // -144172249 s and a negative remainder.
  const os::FileTime old = os::kFileTimeUnixEpoch - 144'172'250ull * 10'000'000ull + 5ull;
  struct Case {
    os::FileTime access;
    os::FileTime write;
    os::FileTime expectAccess;
    os::FileTime expectWrite;
  };
  // The rows share one file and build on each other, so their order matters. Row 2 changes only
  // the access time, and its write time is the one row 1 set. Row 3 leaves access at old and write
  // at modern, the state the listing check below expects.
  const Case cases[] = {
      {modern, old, modern, old},
      {old, 0, old, old},        // 0: write time untouched
      {0, modern, old, modern},  // 0: access time untouched
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(file->SetTimes(&c.access, &c.write));
    os::FileTime creation = 0, access = 0, write = 0;
    ASSERT_TRUE(file->Times(&creation, &access, &write));
    EXPECT_EQ(access, c.expectAccess);
    EXPECT_EQ(write, c.expectWrite);
    // SetTimes is given no creation time, so the test can only ask for a plausible one, later than
    // 1970.
    EXPECT_GT(creation, os::kFileTimeUnixEpoch);
  }

  // A listing reports the same times.
  os::FindData data;
  // A pattern without wildcards finds just the named file.
  std::unique_ptr<os::CFind> find(os::CFind::First("G:\\f.bin", &data));
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(data.lastWrite, modern);
  EXPECT_EQ(data.lastAccess, old);
}

TEST(FileAttributes, ReadOnlyBlocksDeleteUntilCleared) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/f.bin", "x"));
  ASSERT_TRUE(sandbox.WriteFile("data/dir/g.bin", "x"));

  // An ordinary file reports the archive bit and a folder does not.
  EXPECT_EQ(os::GetFileAttributes("G:\\f.bin"), os::kAttributeArchive);
  EXPECT_EQ(os::GetFileAttributes("G:\\dir"), os::kAttributeDirectory);

  // Only the read-only bit is passed, yet archive is still reported next to it afterwards.
  ASSERT_TRUE(os::SetFileAttributes("G:\\f.bin", os::kAttributeReadOnly));
  EXPECT_EQ(os::GetFileAttributes("G:\\f.bin"), os::kAttributeArchive | os::kAttributeReadOnly);
  // On POSIX systems removing a name depends on the folder's permissions and not on the file's
  // mode, so this refusal has to come from a deliberate check in DeleteFile.
  EXPECT_FALSE(os::DeleteFile("G:\\f.bin"));
  EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
  EXPECT_TRUE(NativeExists(sandbox.Data() + "/f.bin"));

  // kAttributeNormal carries no read-only bit, so setting it makes the file deletable again.
  ASSERT_TRUE(os::SetFileAttributes("G:\\f.bin", os::kAttributeNormal));
  EXPECT_EQ(os::GetFileAttributes("G:\\f.bin"), os::kAttributeArchive);
  EXPECT_TRUE(os::DeleteFile("G:\\f.bin"));
  EXPECT_FALSE(NativeExists(sandbox.Data() + "/f.bin"));

  struct Refused {
    const char* path;
    uint32_t error;
  };
  // The first row relies on f.bin having been deleted just above. A missing last name gives "file
  // not found", a missing parent "path not found".
  const Refused refused[] = {
      {"G:\\f.bin", os::kErrorFileNotFound},
      {"G:\\gone\\f.bin", os::kErrorPathNotFound},
      {"G:\\dir", os::kErrorAccessDenied},  // folders are not files
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(os::DeleteFile(r.path)) << r.path;
    EXPECT_EQ(os::GetLastError(), r.error) << r.path;
  }
  // Here failure is a special return value, with the reason in the last error.
  EXPECT_EQ(os::GetFileAttributes("G:\\gone\\f.bin"), os::kInvalidFileAttributes);
  EXPECT_EQ(os::GetLastError(), os::kErrorPathNotFound);
}

TEST(FileMove, ReplaceRulesAndMissingNames) {
  struct Case {
    const char* from;
    const char* to;
    bool replace;
    uint32_t error;  // 0: moves
  };
  // Native rename replaces an existing target without asking, so "already exists" and the denied
  // read-only target both depend on checks made before it.
  const Case cases[] = {
      {"G:\\a.bin", "G:\\new.bin", false, 0},
      {"G:\\a.bin", "G:\\b.bin", false, os::kErrorAlreadyExists},
      {"G:\\a.bin", "G:\\b.bin", true, 0},
      {"G:\\a.bin", "G:\\ro.bin", true, os::kErrorAccessDenied},
      {"G:\\a.bin", "U:\\a.bin", false, os::kErrorPathNotFound},  // no documents folder yet
      {"G:\\none.bin", "G:\\c.bin", false, os::kErrorFileNotFound},
  };
  // A successful move uses up a.bin, so each row starts from a new sandbox with all three files.
  for (const Case& c : cases) {
    Sandbox sandbox;
    ASSERT_TRUE(sandbox.WriteFile("data/a.bin", "A"));
    ASSERT_TRUE(sandbox.WriteFile("data/b.bin", "B"));
    ASSERT_TRUE(sandbox.WriteFile("data/ro.bin", "R"));
    MakeReadOnly(sandbox.Data() + "/ro.bin");

    os::SetLastError(0);
    EXPECT_EQ(os::MoveFile(c.from, c.to, c.replace), c.error == 0) << c.from << " -> " << c.to;
    if (c.error != 0) {
      EXPECT_EQ(os::GetLastError(), c.error) << c.from << " -> " << c.to;
      std::string content;
      EXPECT_TRUE(sandbox.ReadFile("data/a.bin", &content));  // source untouched
      continue;
    }
    std::string target;
    // NativePath returns an error code, 0 for success. The target is then read by its native name,
    // independent of the layer under test.
    ASSERT_EQ(os::NativePath(c.to, &target), 0u);
    EXPECT_FALSE(NativeExists(sandbox.Data() + "/a.bin"));
    std::FILE* f = std::fopen(target.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The byte must be the source's 'A'. In the replace case b.bin held "B", so mere existence
    // would prove nothing.
    EXPECT_EQ(std::fgetc(f), 'A');
    std::fclose(f);
  }
}

TEST(FileFolders, CreateAndRemoveReportWin32Errors) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/full/f.bin", "x"));

  // Must come before the table, whose first row expects the folder to exist.
  EXPECT_TRUE(os::CreateDirectory("G:\\new"));
  struct Case {
    bool create;
    const char* path;
    uint32_t error;
  };
  // For a removal, a missing last name is "file not found" and a missing parent "path not found".
  // Creating over a file reports the same error as creating over a folder, while removing a file
  // as if it were a folder has an error of its own.
  const Case cases[] = {
      {true, "G:\\new", os::kErrorAlreadyExists},
      {true, "G:\\full\\f.bin", os::kErrorAlreadyExists},
      {true, "G:\\gone\\new", os::kErrorPathNotFound},
      {false, "G:\\full", os::kErrorDirNotEmpty},
      {false, "G:\\full\\f.bin", os::kErrorDirectory},
      {false, "G:\\gone", os::kErrorFileNotFound},
      {false, "G:\\gone\\deeper", os::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    os::SetLastError(0);
    EXPECT_FALSE(c.create ? os::CreateDirectory(c.path) : os::RemoveDirectory(c.path)) << c.path;
    EXPECT_EQ(os::GetLastError(), c.error) << c.path;
  }
  // Succeeds only if the refused second creation left the folder in place and empty.
  EXPECT_TRUE(os::RemoveDirectory("G:\\new"));
  EXPECT_FALSE(NativeExists(sandbox.Data() + "/new"));
}

TEST(FileFolders, CreateDirectoryTreeMakesEveryMissingFolder) {
  Sandbox sandbox;
  // U: does not exist until the documents folder is made.
  EXPECT_EQ(os::CreateDirectoryTree("U:\\Maker\\Product\\Savedata"), os::kErrorPathNotFound);
  // Room enough for "U:\" and its terminator, 4 bytes.
  char documents[8];
  ASSERT_TRUE(os::GetDocumentsFolder(documents, sizeof(documents), true));

  // The same call as above now succeeds and makes all three levels. The error is the return value
  // here, not just the last error.
  EXPECT_EQ(os::CreateDirectoryTree("U:\\Maker\\Product\\Savedata"), 0u);
  struct stat st;
  ASSERT_EQ(stat((sandbox.Documents() + "/Maker/Product/Savedata").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Lower case drive, forward slashes and a trailing slash still name the same folder. An existing
  // last folder is reported, while existing parents, as in the next call, are simply passed
  // through.
  EXPECT_EQ(os::CreateDirectoryTree("u:/Maker/Product/Savedata/"), os::kErrorAlreadyExists);
  EXPECT_EQ(os::CreateDirectoryTree("U:\\Maker\\Product\\Import"), 0u);

  ASSERT_TRUE(sandbox.WriteFile("data/f.bin", "x"));
  // A file in the middle of the path blocks the way, whereas a file as the last name gives
  // kErrorFileExists, distinct from the code for an existing folder.
  EXPECT_EQ(os::CreateDirectoryTree("G:\\f.bin\\x"), os::kErrorPathNotFound);
  EXPECT_EQ(os::CreateDirectoryTree("G:\\f.bin"), os::kErrorFileExists);
  EXPECT_EQ(os::CreateDirectoryTree("G:\\.."), os::kErrorPathNotFound);
}

TEST(FileFOpen, OpensByEnginePath) {
  Sandbox sandbox;
  FILE* f = os::FOpen("G:\\inputmap1.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("map", f);
  std::fclose(f);
  std::string content;
  ASSERT_TRUE(sandbox.ReadFile("data/inputmap1.dat", &content));
  EXPECT_EQ(content, "map");

  // The table depends on this: both writing modes below must now be denied.
  MakeReadOnly(sandbox.Data() + "/inputmap1.dat");
  struct Case {
    const char* path;
    const char* mode;
    uint32_t error;
  };
  // "wb" would truncate and "r+b" would not, but both ask for write access and so both fail on the
  // read-only file.
  const Case cases[] = {
      {"G:\\missing.dat", "rb", os::kErrorFileNotFound},
      {"G:\\gone\\missing.dat", "wb", os::kErrorPathNotFound},
      {"G:\\inputmap1.dat", "wb", os::kErrorAccessDenied},
      {"G:\\inputmap1.dat", "r+b", os::kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    os::SetLastError(0);
    EXPECT_EQ(os::FOpen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(os::GetLastError(), c.error) << c.path << " " << c.mode;
  }
  // The refused "wb" must not have emptied the file.
  ASSERT_TRUE(sandbox.ReadFile("data/inputmap1.dat", &content));
  EXPECT_EQ(content, "map");
}

TEST(FileFind, ListsSortedByteWiseWithWildcards) {
  Sandbox sandbox;
  const char* files[] = {
      "b.bin", "A.BIN", "ab.bin", "c.txt", "noext",
      "\xE5\x8A\x9F.bin",  // U+529F: Big5 A5 5C
      "\xE4\xB9\x99",      // U+4E59: Big5 A4 41, a trail byte that reads as 'A'
      "caf\xC3\xA9.bin",   // no Big5 form: never listed
  };
  // The folder sub added next shows that a listing mixes folders in with files instead of grouping
  // them.
  for (const char* name : files) ASSERT_TRUE(sandbox.WriteFile(std::string("data/list/") + name, "12345"));
  ASSERT_TRUE(sandbox.WriteFile("data/list/sub/inner.bin", "x"));

  struct Case {
    const char* pattern;
    const char* names;  // '|'-joined in listing order; null: fails
    uint32_t error;
  };
  const Case cases[] = {
      {"G:\\list\\*.bin", "A.BIN|ab.bin|b.bin|\xA5\x5C.bin", 0},
      {"G:\\list\\*", ".|..|A.BIN|ab.bin|b.bin|c.txt|noext|sub|\xA4\x41|\xA5\x5C.bin", 0},
      {"G:\\list\\*.*", ".|..|A.BIN|ab.bin|b.bin|c.txt|noext|sub|\xA4\x41|\xA5\x5C.bin", 0},
      {"G:\\list\\?.BIN", "A.BIN|b.bin|\xA5\x5C.bin", 0},  // a double-byte character is one '?'
      {"G:\\list\\*a*", "A.BIN|ab.bin", 0},                 // not the trail byte of A4 41
      {"G:\\list\\*b*n", "A.BIN|ab.bin|b.bin|\xA5\x5C.bin", 0},
      {"G:\\list\\NOEXT", "noext", 0},
      {"list/s*", "sub", 0},
      {"G:\\*", "list", 0},  // a drive root has no "." and ".."
      {"G:\\list\\*.zip", nullptr, os::kErrorFileNotFound},
      {"G:\\list\\", nullptr, os::kErrorFileNotFound},
      {"G:\\missing\\*", nullptr, os::kErrorPathNotFound},
      {"Q:\\*", nullptr, os::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    os::SetLastError(0);
    os::FindData data;
    std::unique_ptr<os::CFind> find(os::CFind::First(c.pattern, &data));
    if (c.names == nullptr) {
      EXPECT_EQ(find, nullptr) << c.pattern;
      EXPECT_EQ(os::GetLastError(), c.error) << c.pattern;
      continue;
    }
    ASSERT_NE(find, nullptr) << c.pattern;
    // First has already delivered the first entry, so the joined string starts with it and Next
    // adds the others.
    std::string names = data.name;
    while (find->Next(&data)) names += std::string("|") + data.name;
    // The end of a listing is told from a failure by this error, and another Next still returns
    // false.
    EXPECT_EQ(os::GetLastError(), os::kErrorNoMoreFiles) << c.pattern;
    EXPECT_FALSE(find->Next(&data));
    EXPECT_EQ(names, c.names) << c.pattern;
  }
}

TEST(FileFind, EntriesCarryAttributesAndSizes) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.WriteFile("data/list/f.bin", "12345"));
  ASSERT_TRUE(sandbox.WriteFile("data/list/sub/inner.bin", "x"));
  // Gives f.bin a second attribute, so the listing has to combine bits.
  MakeReadOnly(sandbox.Data() + "/list/f.bin");

  os::FindData data;
  std::unique_ptr<os::CFind> find(os::CFind::First("G:\\list\\*", &data));
  ASSERT_NE(find, nullptr);
  struct Expected {
    const char* name;
    uint32_t attributes;
    uint64_t size;
  };
  // In listing order. Folders report size 0 whatever size the native file system gives them.
  const Expected expected[] = {
      {".", os::kAttributeDirectory, 0},
      {"..", os::kAttributeDirectory, 0},
      {"f.bin", os::kAttributeArchive | os::kAttributeReadOnly, 5},
      {"sub", os::kAttributeDirectory, 0},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Entry 0 came from First; calling Next for it as well would skip ".".
    if (i > 0) {
      ASSERT_TRUE(find->Next(&data));
    }
    EXPECT_STREQ(data.name, expected[i].name);
    EXPECT_EQ(data.attributes, expected[i].attributes) << expected[i].name;
    EXPECT_EQ(data.size, expected[i].size) << expected[i].name;
    EXPECT_GT(data.lastWrite, os::kFileTimeUnixEpoch) << expected[i].name;
  }
  // Nothing may follow the four expected entries.
  EXPECT_FALSE(find->Next(&data));
}

}  // namespace

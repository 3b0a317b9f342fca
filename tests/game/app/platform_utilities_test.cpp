// Platform utilities: the platform message shown in the current screen (or
// answered at once without one), resource paths, the file wrappers' codes
// and the lobby's role texts.

#include "game/app/platform_utilities.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/system_message_answer.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/frame_world.h"

namespace {

TEST(PlatformMessage, ShowsInTheScreenAndIsConfirmedWhenItCloses) {
  FrameWorld world;
  ScriptedFrame frame;
  SystemMessageAnswer* answer = GetSystemMessageAnswer();

  // No screen: closed and confirmed at once.
  *answer = SystemMessageAnswer{1, 0};
  // The answer starts as open and unanswered, so both checks below fail unless the call itself
  // writes the two fields.
  EXPECT_EQ(OpenFrameSystemMessage("no screen"), 0);
  EXPECT_EQ(answer->open, 0);
  EXPECT_EQ(answer->answeredFirst, 1);

  world.system->currentFrame.store(&frame);
  *answer = SystemMessageAnswer{1, 0};
  EXPECT_EQ(OpenFrameSystemMessage("saved"), 0);
  CFreeWin& window = frame.CurrentMessageWindow();
  EXPECT_STREQ(window.text, "saved");
  EXPECT_FALSE(window.IsHidden());
  // The closing time is counted in frames: twice the base rate, so two seconds at that rate.
  EXPECT_EQ(frame.GetAutoCloseTime(frame.GetCurrentMessageIndex()), GetBaseFramesPerSecond() * 2);
  // With a screen the answer stays open while the window shows; only the finish call below closes
  // and confirms it.
  EXPECT_EQ(answer->open, 1);
  EXPECT_EQ(FinishCurFrameMessage(), 0);
  EXPECT_EQ(answer->open, 0);
  EXPECT_EQ(answer->answeredFirst, 1);
  // The frame is declared after the world and so destroyed first; the world must let go of it
  // before the scope ends.
  world.system->currentFrame.store(nullptr);
  ClearSystemMessageAnswer();
}

TEST(PlatformPaths, ResourceFilesAreNumberedWithFiveDigitsOrMore) {
  struct Case {
    int32_t n;
    const char* path;
  };
  // Five digits is a minimum width, not a limit: 7 gains four zeros, while 123456 keeps all six
  // digits.
  const Case cases[] = {{7, "./RES/J00007.bin"}, {0, "./RES/J00000.bin"}, {123456, "./RES/J123456.bin"}};
  for (const Case& c : cases) {
    char out[260];
    ASSERT_TRUE(ResourceFilePath(c.n, out, sizeof(out)));
    EXPECT_STREQ(out, c.path);
  }
  // The path for 7 needs 17 bytes with its terminator. In 8 it fails and leaves an empty string,
  // not a cut-off path.
  char small[8];
  EXPECT_FALSE(ResourceFilePath(7, small, sizeof(small)));
  EXPECT_STREQ(small, "");
}

TEST(PlatformWrappers, ReportZeroOrTheirFailureCode) {
  pf::testkit::Sandbox sandbox;
  char documents[pf::os::kMaxPath];
  ASSERT_TRUE(pf::os::GetDocumentsFolder(documents, sizeof(documents), true));
  ASSERT_EQ(pf::os::CreateDirectoryTree("U:\\w"), 0u);
  std::FILE* file = pf::os::FOpen("U:\\w\\f.bin", "wb");
  ASSERT_NE(file, nullptr);
  // fputs writes no terminator, so the file holds exactly 5 bytes once fclose has flushed it.
  std::fputs("12345", file);
  std::fclose(file);

  pf::os::CFile* handle = nullptr;
  ASSERT_EQ(PlatformOpenFile("U:\\w\\f.bin", &handle), kPlatformFileOk);
  uint32_t size = 0;
  EXPECT_EQ(PlatformGetFileSize(handle, &size), kPlatformFileOk);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(PlatformCloseHandle(handle), kPlatformFileOk);
  // Closing a null handle counts as success, but asking for its size is a failure.
  EXPECT_EQ(PlatformCloseHandle(nullptr), kPlatformFileOk);
  EXPECT_EQ(PlatformGetFileSize(nullptr, &size), kPlatformFileFailed);
  EXPECT_EQ(PlatformDeleteFile("U:\\w\\f.bin"), kPlatformFileOk);
  EXPECT_EQ(PlatformDeleteFile("U:\\w\\f.bin"), kPlatformFileFailed);
  // The handle still holds its old, closed value here, so the null check proves that a failed open
  // overwrites it.
  EXPECT_EQ(PlatformOpenFile("U:\\w\\f.bin", &handle), kPlatformFileFailed);
  EXPECT_EQ(handle, nullptr);

  void* memory = nullptr;
  EXPECT_EQ(PlatformGlobalAlloc(64, &memory), kPlatformMemoryOk);
  EXPECT_NE(memory, nullptr);
  EXPECT_EQ(PlatformGlobalFree(memory), kPlatformMemoryOk);
  EXPECT_EQ(PlatformGlobalAlloc(64, nullptr), kPlatformMemoryFailed);
}

TEST(OnlineRoom, RoleTexts) {
  EXPECT_STREQ(GetOnlineRoomRoleText(0), "owner");
  EXPECT_STREQ(GetOnlineRoomRoleText(1), "guest");
  EXPECT_STREQ(GetOnlineRoomRoleText(2), "host");
  // The values just outside 0..2 give an empty string, not null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(GetOnlineRoomRoleText(3), "");
  EXPECT_STREQ(GetOnlineRoomRoleText(-1), "");
}

}  // namespace

// The realm event's face holder over an archive made by the project's
// writers: the faces built from the two files, their release, a second
// load, damaged files, and the face clock.

#include "game/event/realm/realm_event_faces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "engine/scene/face_data.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/face_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

Bytes FaceSet(int32_t expressions) {
  datawriters::Tod2File file;
  for (int32_t i = 0; i < expressions; ++i) file.expressions.push_back({13, {{static_cast<uint16_t>(i)}}});
  return datawriters::BuildTod2(file);
}

class RealmEventFacesTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_NE(PrepareRealmEventFaceHolder(&heap_), nullptr);
  }
  void TearDown() override {
    DropRealmEventFaceHolder();
    ShutdownFileSystem();
  }

  // Face sets 0 and 2 and a sub-file that is no face set at 1, and a
  // sequence file unless `withSequences` is false.
  void WriteFaces(bool withSequences = true) {
    datawriters::LinkDataContainerWriter faces(0);
    faces.Add(FaceSet(1)).Add(std::string_view("not a face set")).Add(FaceSet(2));
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kRealmEventFaceFile, faces.Build());
    datawriters::Pac0File sequences;
    sequences.channels[0] = {{1, 127, 10}};
    if (withSequences) archive.AddStored(kRealmEventFaceSequenceFile, datawriters::BuildPac0(sequences));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }

  TestAllocator heap_;
};

TEST_F(RealmEventFacesTest, TheFirstSceneBuildsEveryFaceSetByNumberAndTheSequences) {
  WriteFaces();
  RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  LoadRealmEventFacesAndMark(holder);
  EXPECT_EQ(holder->loaded, 1);
  ASSERT_NE(holder->faces[0], nullptr);
  EXPECT_EQ(holder->faces[0]->count, 1u);
  EXPECT_EQ(holder->faces[1], nullptr);
  ASSERT_NE(holder->faces[2], nullptr);
  EXPECT_EQ(holder->faces[2]->count, 2u);
  EXPECT_NE(holder->sequences, nullptr);
  EXPECT_GT(heap_.LiveBlocks(), 0);

  DropRealmEventFaces(holder);
  EXPECT_EQ(holder->loaded, 0);
  EXPECT_EQ(holder->faces[0], nullptr);
  EXPECT_EQ(holder->sequences, nullptr);
  EXPECT_EQ(heap_.LiveBlocks(), 0);
}

TEST_F(RealmEventFacesTest, ASecondLoadLetsTheFirstFacesGo) {
  WriteFaces();
  RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  EXPECT_EQ(LoadRealmEventFaces(holder), 2);
  const int32_t once = heap_.LiveBlocks();
  EXPECT_EQ(LoadRealmEventFaces(holder), 2);
  EXPECT_EQ(heap_.LiveBlocks(), once);
  // A new load of the realm events lets them go as well.
  PrepareRealmEventFaceHolder(&heap_);
  EXPECT_EQ(heap_.LiveBlocks(), 0);
}

TEST_F(RealmEventFacesTest, MissingFilesLeaveTheHolderWithoutFaces) {
  WriteFaces(false);
  RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  EXPECT_EQ(LoadRealmEventFaces(holder), 2);
  EXPECT_EQ(holder->sequences, nullptr);
  ShutdownFileSystem();
  ASSERT_TRUE(WriteArchive(datawriters::LinkDataArchiveWriter()));
  ASSERT_TRUE(InitFileSystem());
  EXPECT_EQ(LoadRealmEventFaces(holder), 0);
  EXPECT_EQ(heap_.LiveBlocks(), 0);
  EXPECT_EQ(LoadRealmEventFaces(nullptr), 0);
}

TEST_F(RealmEventFacesTest, TheClockRunsDownByHalfTheTicksAndStartsAgain) {
  RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  EXPECT_FLOAT_EQ(GetRealmEventFaceTime(), 0.0f);
  UpdateRealmEventFaces(holder, 1.0f);
  UpdateRealmEventFaces(holder, 1.0f);
  EXPECT_FLOAT_EQ(holder->timer, 148.0f);
  EXPECT_FLOAT_EQ(GetRealmEventFaceTime(), 2.0f / 30.0f);
  UpdateRealmEventFaces(holder, 148.0f);
  EXPECT_FLOAT_EQ(holder->timer, kRealmEventFaceClock);
  UpdateRealmEventFaces(holder, 1.0f);
  // A new load starts the clock afresh; without a holder the time is 0.
  EXPECT_EQ(PrepareRealmEventFaceHolder(&heap_), holder);
  EXPECT_FLOAT_EQ(holder->timer, kRealmEventFaceClock);
  DropRealmEventFaceHolder();
  EXPECT_FLOAT_EQ(GetRealmEventFaceTime(), 0.0f);
  UpdateRealmEventFaces(nullptr, 1.0f);
}

}  // namespace

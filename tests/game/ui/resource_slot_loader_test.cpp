// The per-frame resource-slot loader over a real archive on background
// reader 1: pictures land in their slots' textures in slot order, a changed
// id discards the read in flight, damaged or oversized files leave the slot
// not ready and are asked for again, and a stop of the readers forgets
// every request. The character hand-over runs without an archive.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

// Archive ids of the pictures (any valid resource ids).
constexpr int32_t kPictureA = 26674, kPictureB = 26675, kTruncated = 26676, kWrongSize = 26677,
                  kWrongMagic = 26678, kOversized = 26679, kMissing = 26680, kLargeFile = 26681;
// A file the process-wide table's staging block takes whole but whose read
// still runs when the readers are stopped.
constexpr uint32_t kLargeFileBytes = 512 * 1024;
constexpr uint32_t kStagingBytes = 4096;
// Pictures of LoadPictureTexture: 0 (and every fallback) and 46.
constexpr int32_t kFirstPicture = 26341, kPicture46 = 26388;

// One 4 x 4 texture of 4-byte texels, every byte `fill`, clamped in U and
// mirrored in V so the sampler's copy can be seen.
Bytes LoaderPicture(uint8_t fill, uint32_t log2 = 2) {
  datawriters::Gt1gTexture t;
  t.formatCode = 1;
  t.log2Width = t.log2Height = log2;
  t.levels = 1;
  t.addressU = 1;
  t.addressV = 2;
  t.data.assign(size_t{4} << (2 * log2), fill);
  return datawriters::Gt1gWriter("0500").Add(t).Build();
}

class ResourceSlotLoaderTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kPictureA, LoaderPicture(0x11));
    archive.AddStored(kPictureB, LoaderPicture(0x22));
    Bytes truncated = LoaderPicture(0x33);
    truncated.resize(30);
    archive.AddStored(kTruncated, truncated);
    archive.AddStored(kWrongSize, LoaderPicture(0x44, 3));
    Bytes magic = LoaderPicture(0x55);
    std::memcpy(magic.data(), "XT1G", 4);
    archive.AddStored(kWrongMagic, magic);
    archive.AddStored(kOversized, Bytes(kStagingBytes + 16, 0x66));
    archive.AddStored(kLargeFile, Bytes(kLargeFileBytes, 0x69));
    archive.AddStored(kFirstPicture, LoaderPicture(0x77));
    archive.AddStored(kPicture46, LoaderPicture(0x78));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    device_ = MakeRecordingTestDevice("ResourceSlotLoaderTest");
    ASSERT_NE(device_, nullptr);
    ClearTextureSlotTable(&table_);
    for (int32_t slot : {2, 3, 5}) {
      table_.slots[slot].texture = device_->CreateTexture(4, 4, 1);
      ASSERT_NE(table_.slots[slot].texture, nullptr);
    }
    table_.staging = staging_.data();
    table_.stagingCapacity = kStagingBytes;
  }
  void TearDown() override {
    // No read of this table may outlive it.
    ResetResourceSlots(&table_);
    ShutdownFileSystem();
    for (TextureSlot& slot : table_.slots) {
      if (slot.texture != nullptr) slot.texture->Release();
    }
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // One frame as the frame runner orders it.
  void Frame() {
    UpdateResourceSlots(&table_);
    PollBackReaders();
    std::this_thread::yield();
  }
  // Frames until `slot` is ready; false on time-out.
  bool FramesUntilReady(int32_t slot) {
    return WaitFor([&] {
      Frame();
      return table_.slots[slot].ready != 0;
    });
  }
  // Frames until `slot`'s read has ended `count` times (state 1 back to 0).
  bool FramesUntilReadsEnded(int32_t slot, int32_t count) {
    int32_t ended = 0;
    uint8_t last = table_.slots[slot].state;
    return WaitFor([&] {
      Frame();
      const uint8_t now = table_.slots[slot].state;
      if (last == 1 && now == 0) ++ended;
      last = now;
      return ended >= count;
    });
  }
  int32_t FirstByte(int32_t slot) {
    auto* d3d = static_cast<pf::gfx::CTexture9*>(table_.slots[slot].texture->slot.texture);
    pf::gfx::LockedRect locked;
    if (d3d->LockRect(0, &locked, nullptr, pf::gfx::kLockReadOnly) != pf::S_OK) return -1;
    const int32_t value = static_cast<const uint8_t*>(locked.bits)[0];
    d3d->UnlockRect(0);
    return value;
  }
  void ExpectLoaderIdle() {
    EXPECT_EQ(GetResourceLoaderState().loadingSlot, kNoLoadingSlot);
    EXPECT_EQ(GetResourceLoaderState().loadingId.load(), -1);
    EXPECT_EQ(GetResourceLoaderState().stagingPointer.load(), nullptr);
    EXPECT_EQ(table_.stagingUsed, 0u);
  }

  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> engineServices_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  TextureSlotTable table_{};
  std::vector<uint8_t> staging_ = std::vector<uint8_t>(kStagingBytes);
};

// Two slots asking in one frame: slot order decides, the second read starts
// only once the first has landed, and each texture gets its own picture with
// the container's sampler.
TEST_F(ResourceSlotLoaderTest, SlotsLoadOneAtATimeInSlotOrder) {
  SetResourceSlot(&table_, 5, kPictureB);
  SetResourceSlot(&table_, 2, kPictureA);
  Frame();
  EXPECT_EQ(GetResourceLoaderState().loadingSlot, 2);
  EXPECT_EQ(table_.slots[2].state, 1);
  EXPECT_EQ(table_.slots[5].state, 0);
  ASSERT_TRUE(FramesUntilReady(2));
  EXPECT_EQ(table_.slots[5].state, 0);  // starts in the frame after
  EXPECT_EQ(FirstByte(2), 0x11);
  const hxgl::S_DX9_GD_SAMPLER_DESC& sampler = table_.slots[2].texture->slot.sampler;
  EXPECT_EQ(sampler.address, 1 | 2 << 4);
  ASSERT_TRUE(FramesUntilReady(5));
  EXPECT_EQ(FirstByte(5), 0x22);
  ExpectLoaderIdle();

  // Asking again for what a slot holds keeps it ready and reads nothing.
  SetResourceSlot(&table_, 2, kPictureA);
  Frame();
  EXPECT_EQ(table_.slots[2].ready, 1);
  EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
}

// A changed id while the read is queued, or once it is done but not yet
// taken, discards that read: the slot ends with the new picture only.
TEST_F(ResourceSlotLoaderTest, ChangedIdDuringTheReadDiscardsIt) {
  for (bool waitForDone : {false, true}) {
    SCOPED_TRACE(waitForDone ? "changed once done" : "changed while queued");
    ResetResourceSlots(&table_);
    SetResourceSlot(&table_, 3, kPictureA);
    UpdateResourceSlots(&table_);
    ASSERT_TRUE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
    if (waitForDone) {
      ASSERT_TRUE(WaitFor([] {
        PollBackReaders();
        return GetBackReadResult(kResourceSlotReader, &ResourceSlotReadJob) == kBackReadDone;
      }));
    }
    SetResourceSlot(&table_, 3, kPictureB);
    UpdateResourceSlots(&table_);
    EXPECT_EQ(table_.slots[3].ready, 0);
    ASSERT_TRUE(FramesUntilReady(3));
    EXPECT_EQ(FirstByte(3), 0x22);
    EXPECT_TRUE(IsResourceSlotHolding(&table_, 3, kPictureB));
  }
}

// Damaged, short, mismatched, missing and oversized files: the slot is
// never ready, its state clears after each read, and it is asked for again.
TEST_F(ResourceSlotLoaderTest, BadFilesLeaveTheSlotNotReadyAndAreRetried) {
  struct Case {
    const char* name;
    int32_t id;
  };
  const Case cases[] = {
      {"truncated container", kTruncated},
      {"texture of another size", kWrongSize},
      {"wrong magic", kWrongMagic},
      {"larger than the staging block", kOversized},
      {"missing file", kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetResourceSlots(&table_);
    SetResourceSlot(&table_, 2, c.id);
    ASSERT_TRUE(FramesUntilReadsEnded(2, 2));
    EXPECT_EQ(table_.slots[2].ready, 0);
    EXPECT_EQ(table_.slots[2].resourceId, c.id);
  }
  // The oversized file was never read into the block.
  EXPECT_NE(staging_[0], 0x66);
  // A good picture still loads afterwards.
  SetResourceSlot(&table_, 2, kPictureA);
  ASSERT_TRUE(FramesUntilReady(2));
  EXPECT_EQ(FirstByte(2), 0x11);
}

// A picture that never loads does not hold back the slots after it: once
// its read has failed the next look starts past it, and it is asked for
// again after them. A slot without a texture has nothing read for it.
TEST_F(ResourceSlotLoaderTest, AFailingSlotDoesNotStarveTheSlotsAfterIt) {
  SetResourceSlot(&table_, 7, kPictureA);  // slot 7 has no texture
  Frame();
  EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
  EXPECT_EQ(table_.slots[7].state, 0);

  SetResourceSlot(&table_, 2, kTruncated);
  SetResourceSlot(&table_, 5, kPictureB);
  ASSERT_TRUE(FramesUntilReady(5));
  EXPECT_EQ(FirstByte(5), 0x22);
  ASSERT_TRUE(FramesUntilReadsEnded(2, 2));  // still asked for
  EXPECT_EQ(table_.slots[2].ready, 0);
  EXPECT_EQ(table_.slots[7].ready, 0);
}

// Once the failed slot asks for another picture, requests are served in
// slot order again: the look no longer starts past it.
TEST_F(ResourceSlotLoaderTest, AFailedSlotAskingAnewGivesSlotOrderBack) {
  SetResourceSlot(&table_, 2, kTruncated);
  ASSERT_TRUE(FramesUntilReadsEnded(2, 1));
  SetResourceSlot(&table_, 5, kPictureB);
  SetResourceSlot(&table_, 2, kPictureA);
  Frame();
  EXPECT_EQ(GetResourceLoaderState().loadingSlot, 2);
  EXPECT_EQ(table_.slots[5].state, 0);
  ASSERT_TRUE(FramesUntilReady(2));
  ASSERT_TRUE(FramesUntilReady(5));
}

// A picture loaded at once lands in the slot's texture before the call
// returns; whatever cannot be shown leaves the slot holding nothing, never a
// ready slot without its picture. The character id is left alone.
TEST_F(ResourceSlotLoaderTest, LoadResourceSlotNowCases) {
  struct Case {
    const char* name;
    int32_t slot;
    int32_t heldId;
    int32_t id;
    int32_t wantId;
    uint8_t wantReady;
    int32_t wantFirstByte;  // -2: not looked at
  };
  const Case cases[] = {
      {"good picture", 3, -1, kPictureB, kPictureB, 1, 0x22},
      {"replaces another picture", 3, kPictureA, kPictureB, kPictureB, 1, 0x22},
      {"held already: nothing read", 3, kPictureB, kPictureB, kPictureB, 0, 0x00},
      {"missing file", 3, kPictureA, kMissing, -1, 0, -2},
      {"truncated container", 3, kPictureA, kTruncated, -1, 0, -2},
      {"texture of another size", 3, kPictureA, kWrongSize, -1, 0, -2},
      {"slot without a texture", 7, kPictureA, kPictureB, -1, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetResourceSlots(&table_);
    if (table_.slots[3].texture != nullptr) {
      auto* d3d = static_cast<pf::gfx::CTexture9*>(table_.slots[3].texture->slot.texture);
      pf::gfx::LockedRect locked;
      ASSERT_EQ(d3d->LockRect(0, &locked, nullptr, 0), pf::S_OK);
      std::memset(locked.bits, 0, 4);
      d3d->UnlockRect(0);
    }
    TextureSlot& slot = table_.slots[c.slot];
    slot.resourceId = c.heldId;
    slot.characterId = 9;
    slot.state = 1;
    LoadResourceSlotNow(&table_, c.slot, c.id);
    EXPECT_EQ(slot.resourceId, c.wantId);
    EXPECT_EQ(slot.ready, c.wantReady);
    EXPECT_EQ(slot.characterId, 9);
    if (c.wantId != c.heldId) {
      EXPECT_EQ(slot.state, 0);
    }
    if (c.wantFirstByte != -2) {
      EXPECT_EQ(FirstByte(c.slot), c.wantFirstByte);
    }
    EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
  }
  // Slots outside the table and a missing table do nothing.
  LoadResourceSlotNow(&table_, kTextureSlotCount, kPictureA);
  LoadResourceSlotNow(&table_, -1, kPictureA);
  LoadResourceSlotNow(nullptr, 3, kPictureA);
}

// A picture loaded at once into the slot the loader is reading for stays:
// the read is discarded, and its end neither unreadies the slot nor
// overwrites the texture.
TEST_F(ResourceSlotLoaderTest, LoadNowDiscardsTheReadInFlightForTheSlot) {
  for (bool waitForDone : {false, true}) {
    SCOPED_TRACE(waitForDone ? "loaded once the read is done" : "loaded while it is queued");
    ResetResourceSlots(&table_);
    SetResourceSlot(&table_, 3, kPictureA);
    UpdateResourceSlots(&table_);
    ASSERT_TRUE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
    if (waitForDone) {
      ASSERT_TRUE(WaitFor([] {
        PollBackReaders();
        return GetBackReadResult(kResourceSlotReader, &ResourceSlotReadJob) == kBackReadDone;
      }));
    }
    LoadResourceSlotNow(&table_, 3, kPictureB);
    EXPECT_EQ(GetResourceLoaderState().loadingId.load(), -1);
    ASSERT_TRUE(WaitFor([&] {
      Frame();
      return !HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob);
    }));
    for (int32_t i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(table_.slots[3].ready, 1);
    EXPECT_TRUE(IsResourceSlotHolding(&table_, 3, kPictureB));
    EXPECT_EQ(FirstByte(3), 0x22);
    ExpectLoaderIdle();
  }
}

// Without the character-image renderer a character slot can never become
// ready: it is passed over, and the pictures after it still load.
TEST_F(ResourceSlotLoaderTest, WithoutACharacterRendererCharacterSlotsHoldNothingBack) {
  ASSERT_EQ(GetUiServices().characterImageContext(), nullptr);
  SetResourceSlotCharacter(&table_, 4, 3);
  SetResourceSlot(&table_, 5, kPictureB);
  ASSERT_TRUE(FramesUntilReady(5));
  EXPECT_EQ(FirstByte(5), 0x22);
  EXPECT_EQ(table_.slots[4].ready, 0);
  EXPECT_EQ(table_.characterHandOver, 0);
}

// Pictures outside the slot table: 46 and 47 share a file, numbers past the
// last fall back to picture 0, a picture whose file is missing gives null.
TEST_F(ResourceSlotLoaderTest, PictureTexturesAreContextsOfTheirOwn) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->createTexContext = [](const void* data, uint32_t size) { return hxgl::LoadTexContextFromMemory(data, size); };
  for (int32_t n : {46, 47, 201, -3}) {
    hxgl::CDX9TexContext* context = LoadPictureTexture(n);
    EXPECT_NE(context, nullptr) << n;
    hxgl::HoldTexContext(&context, nullptr);
  }
  EXPECT_EQ(LoadPictureTexture(5), nullptr);  // file 26,346 is not in the archive
}

// A stop of the readers while the loader's read is registered forgets every
// request of the process-wide table; the windows ask again.
TEST_F(ResourceSlotLoaderTest, AStopOfTheReadersForgetsEveryRequest) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  ASSERT_NE(table, nullptr);
  table->slots[6].resourceId = kPictureA;
  table->slots[6].texture = device_->CreateTexture(4, 4, 1);  // the table releases it
  table->slots[9].resourceId = kPictureB;
  table->slots[9].ready = 1;
  table->slots[12].characterId = 12;
  table->characterHandOver = 1;
  UpdateResourceSlots(table);
  ASSERT_TRUE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
  StopBackReaders();
  for (int32_t slot : {6, 9, 12}) {
    EXPECT_EQ(table->slots[slot].resourceId, -1);
    EXPECT_EQ(table->slots[slot].characterId, -1);
    EXPECT_EQ(table->slots[slot].state, 0);
    EXPECT_EQ(table->slots[slot].ready, 0);
  }
  EXPECT_EQ(table->characterHandOver, 0);
  EXPECT_EQ(GetResourceLoaderState().loadingId.load(), -1);
  FreeTextureSlotTableObject();
}

// A stop while the read runs on reader 1: the stop waits for it to end
// before the staging block is emptied, lifts the reader's busy and stop
// marks, and a later request still loads.
TEST_F(ResourceSlotLoaderTest, AStopWhileTheReadRunsWaitsForItAndReadsAgainAfterwards) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  ASSERT_NE(table, nullptr);
  table->slots[6].texture = device_->CreateTexture(4, 4, 1);  // the table releases it
  // A block of the test's own, large enough for the large file.
  std::vector<uint8_t> staging(kLargeFileBytes);
  uint8_t* const heapStaging = table->staging;
  const uint32_t heapCapacity = table->stagingCapacity;
  table->staging = staging.data();
  table->stagingCapacity = kLargeFileBytes;
  BackReader& reader = GetBackReader(kResourceSlotReader);
  for (int32_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    SetResourceSlot(table, 6, kLargeFile);
    UpdateResourceSlots(table);
    PollBackReaders();  // the read starts
    ASSERT_EQ(GetBackReadResult(kResourceSlotReader, &ResourceSlotReadJob), kBackReadRunning);
    ASSERT_NE(reader.busy.load(), 0);
    StopBackReaders();
    EXPECT_EQ(reader.busy.load(), 0);
    EXPECT_EQ(reader.stop.load(), 0);
    EXPECT_TRUE(reader.worker.IsIdle());
    EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
    EXPECT_EQ(table->slots[6].resourceId, -1);
    EXPECT_EQ(table->slots[6].state, 0);
    EXPECT_EQ(table->stagingUsed, 0u);
    EXPECT_EQ(GetResourceLoaderState().stagingPointer.load(), nullptr);
  }
  SetResourceSlot(table, 6, kPictureA);
  ASSERT_TRUE(WaitFor([&] {
    UpdateResourceSlots(table);
    PollBackReaders();
    std::this_thread::yield();
    return table->slots[6].ready != 0;
  }));
  table->staging = heapStaging;
  table->stagingCapacity = heapCapacity;
  FreeTextureSlotTableObject();
}

// ------------------------------------------------------- character hand-over ---

int32_t g_drawnCharacter = -1;
int32_t g_drawRequests = 0;
bool g_characterDone = false;
int32_t g_pendingCharacter = 77;

// The character-image renderer's context: its presence says a renderer is
// installed.
class CharacterRendererContext {
 public:
  CharacterRendererContext() : context_(hxgl::CDX9TexContext::Create(&allocator_, 1)) {}
  ~CharacterRendererContext() {
    if (context_ != nullptr && context_->DropRef() == 1) context_->Destroy();
  }
  hxgl::CDX9TexContext* Get() const { return context_; }

 private:
  TestAllocator allocator_;
  hxgl::CDX9TexContext* context_;
};

hxgl::CDX9TexContext* g_characterRenderer = nullptr;

// Installs the recording character-image renderer into `ui`.
void InstallRecordingCharacterRenderer(UiServices* ui, hxgl::CDX9TexContext* context) {
  g_drawnCharacter = -1;
  g_drawRequests = 0;
  g_characterDone = false;
  g_pendingCharacter = 77;
  g_characterRenderer = context;
  ui->characterImageContext = [] { return g_characterRenderer; };
  ui->drawCharacterImage = [](int32_t character) {
    g_drawnCharacter = character;
    ++g_drawRequests;
  };
  ui->characterImageDone = [] { return g_characterDone; };
  ui->setPendingCharacter = [](int32_t character) { g_pendingCharacter = character; };
}

class CharacterHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(renderer_.Get(), nullptr);
    InstallRecordingCharacterRenderer(ui_.operator->(), renderer_.Get());
    ClearTextureSlotTable(&table_);
  }
  void TearDown() override { ResetResourceSlots(&table_); }
  CharacterRendererContext renderer_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  TextureSlotTable table_{};
};

// Two frames per hand-over: the renderer is told, then its done byte is
// read; a renderer not yet done is told again two frames later.
TEST_F(CharacterHandOverTest, TheRendererIsToldThenItsAnswerRead) {
  SetResourceSlotCharacter(&table_, 4, 120);
  UpdateResourceSlots(&table_);
  EXPECT_EQ(g_drawnCharacter, 120);
  EXPECT_EQ(table_.characterHandOver, 1);
  UpdateResourceSlots(&table_);  // not done yet
  EXPECT_EQ(table_.slots[4].ready, 0);
  EXPECT_EQ(table_.characterHandOver, 0);
  EXPECT_EQ(g_pendingCharacter, 77);
  g_characterDone = true;
  UpdateResourceSlots(&table_);
  EXPECT_EQ(g_drawRequests, 2);
  UpdateResourceSlots(&table_);
  EXPECT_EQ(table_.slots[4].ready, 1);
  EXPECT_EQ(g_pendingCharacter, -1);

  // A ready character slot also clears a pending character later on.
  g_pendingCharacter = 5;
  UpdateResourceSlots(&table_);
  EXPECT_EQ(g_pendingCharacter, -1);
  EXPECT_EQ(g_drawRequests, 2);
}

// The renderer's answer belongs to the slot and character it was told: a
// slot whose character changed, or another character slot the look reaches
// first, is told anew instead of taking that answer.
TEST_F(CharacterHandOverTest, AnAnswerIsTakenOnlyByTheSlotAndCharacterTold) {
  struct Case {
    const char* name;
    int32_t toldSlot, toldCharacter, askSlot, askCharacter;
  };
  const Case cases[] = {
      {"character changed", 4, 120, 4, 121},
      {"an earlier slot asks", 5, 50, 4, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetResourceSlots(&table_);
    g_characterDone = false;
    SetResourceSlotCharacter(&table_, c.toldSlot, c.toldCharacter);
    UpdateResourceSlots(&table_);
    ASSERT_EQ(g_drawnCharacter, c.toldCharacter);
    SetResourceSlotCharacter(&table_, c.askSlot, c.askCharacter);
    g_characterDone = true;  // done with the character told
    UpdateResourceSlots(&table_);
    EXPECT_EQ(table_.slots[c.askSlot].ready, 0);
    EXPECT_EQ(g_drawnCharacter, c.askCharacter);
    UpdateResourceSlots(&table_);
    EXPECT_EQ(table_.slots[c.askSlot].ready, 1);
  }
}

// A missing table does nothing.
TEST_F(CharacterHandOverTest, NoTableDoesNothing) {
  UpdateResourceSlots(nullptr);
  UpdateResourceSlotsIfPresent();
  EXPECT_EQ(g_drawRequests, 0);
}

// A character slot before a picture slot in slot order holds the picture's
// read back until the character image is ready; then the read starts.
class CharacterBeforePictureTest : public ResourceSlotLoaderTest {
 protected:
  void SetUp() override {
    ResourceSlotLoaderTest::SetUp();
    ASSERT_NE(renderer_.Get(), nullptr);
    InstallRecordingCharacterRenderer(ui_.operator->(), renderer_.Get());
  }
  CharacterRendererContext renderer_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(CharacterBeforePictureTest, SlotOrderHoldsPicturesBehindACharacter) {
  SetResourceSlotCharacter(&table_, 4, 3);
  SetResourceSlot(&table_, 5, kPictureB);
  for (int32_t frame = 0; frame < 6; ++frame) {  // the renderer never done
    Frame();
    EXPECT_EQ(table_.slots[5].state, 0) << frame;
    EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob)) << frame;
  }
  EXPECT_EQ(g_drawnCharacter, 3);
  g_characterDone = true;
  ASSERT_TRUE(WaitFor([&] {
    Frame();
    return table_.slots[4].ready != 0 || HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob);
  }));
  EXPECT_EQ(table_.slots[4].ready, 1) << "the character first";
  EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
  ASSERT_TRUE(FramesUntilReady(5));
  EXPECT_EQ(FirstByte(5), 0x22);
}

}  // namespace

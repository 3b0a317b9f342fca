// The music streaming of the front end: stream sets, the section headers
// of music streams, the stream engine and the stream player, on the
// capture output driven about as fast as real time by a pump thread.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"
#include "pf/os/time.h"
#include "sound/front_end/sound_at_stream_engine.h"
#include "sound/front_end/sound_at_stream_player.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_music_sections.h"
#include "sound/front_end/sound_stream_player.h"
#include "sound/front_end/sound_streamset.h"
#include "tools/data_writers/music_file_writer.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A system object (threads and the default allocator), a sound device on the
// capture output and a pump that steps the library and renders one pass
// every 10 ms, as a game's frames and audio device would.
class MusicStreamTest : public ::testing::Test {
 protected:
  // The arena is zero-filled and owned by the fixture. The system is built inside it by the
  // constructor body, after sandbox_ and capture_ exist, because members are constructed in
  // declaration order.
  MusicStreamTest() : arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, arena_);
  }
  // The order matters. The pump uses device_ and capture_, so it is joined first; the device is
  // released while its system still exists; the arena, which holds the system, is freed last. The
  // loop drops references until the global pointer reads null, so extra references to the system
  // do not keep it alive past the arena.
  ~MusicStreamTest() override {
    StopPump();
    ReleaseAndClear(&device_);
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(arena_);
  }
  // The system made by the constructor is checked here because gtest's fatal assertions need a
  // function returning void. If one fails, the test body is skipped, but the destructor still runs
  // and must cope with a null device_.
  void SetUp() override {
    ASSERT_NE(system_, nullptr);
    hxgl::SoundDeviceCreateParam param;
    param.flags = 0x180000;
    param.channelCount = 2;
    param.groupCount = 1;
    device_ = hxgl::CreateSoundDevice(&param, hxgl::GetSystemAllocator());
    ASSERT_NE(device_, nullptr);
  }

  void StartPump() {
    // Set before the thread starts; otherwise the new thread could read false and leave its loop
    // at once.
    pumping_ = true;
    pump_ = std::thread([this] {
      while (pumping_.load()) {
        // Both calls run on the pump thread, so tests see their effects asynchronously and wait
        // for them with WaitFor rather than checking once.
        hxsl::ProcessFrame(device_->GetCore(), 0);
        capture_.RenderQuanta(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  // Can be called more than once or with no pump started: joinable() is false in both cases. One
  // test stops the pump itself and the destructor then calls this again.
  void StopPump() {
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
  }

  // A stream set over memory holding the whole container of `stream`.
  hxgl::CSoundStreamset* MemorySet(const Bytes& stream) {
    // Kept in a member because tests compare against it, corrupt copies of it and build sets over
    // its memory. A second MemorySet call in the same test replaces it, so anything still pointing
    // into the old image would dangle.
    image_ = datawriters::BuildStreamsetFile({stream});
    hxgl::CByteArrayInputStream input;
    input.Open(image_.data(), static_cast<uint32_t>(image_.size()));
    // With neither a name nor a memory pointer, the set takes its bytes from the local input
    // stream, which is gone once this returns. The caller owns the returned reference.
    return hxgl::CSoundStreamset::Create(nullptr, 0, device_, &input, nullptr, 0, nullptr);
  }

  // Polls every 2 ms on the test thread. The condition is tested before the deadline, so one that
  // became true during the last sleep still counts as success; false means it was still unmet
  // after the deadline.
  static bool WaitFor(const std::function<bool()>& done, int ms = 8000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A real clock is needed because the pump and WaitFor both sleep in real time and the tests wait
  // for pieces to play to their end.
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  pf::testkit::AudioCapture capture_;
  void* arena_;
  hxgl::CDX9System* system_ = nullptr;
  hxgl::CSoundDevice* device_ = nullptr;
  Bytes image_;
  // Atomic because the test thread clears it while the pump thread reads it.
  std::atomic<bool> pumping_{false};
  // Has to be joined before the members are destroyed: destroying a joinable std::thread
  // terminates the process.
  std::thread pump_;
};

// ------------------------------------------------------------- stream sets ---

TEST_F(MusicStreamTest, AStreamSetLoadsTheWholeContainerOrOnlyItsIndexAndRefusesBadHeaders) {
  const Bytes wav = datawriters::BuildToneWav(20);
  hxgl::CSoundStreamset* set = MemorySet(wav);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetRefCount(), 1);
  EXPECT_EQ(set->GetContentSize(), image_.size()) << "no name nor memory: the container is loaded whole";
  EXPECT_EQ(set->GetStreamCount(), 1u);
  const uint32_t offset = set->GetStreamOffset(0);
  EXPECT_EQ(std::memcmp(image_.data() + offset, wav.data(), 4), 0);
  EXPECT_TRUE(set->GetFile()->IsMemory());
  // An index past the last stream reads as offset 0 and not as an error, so a caller has to check
  // the result or the stream count.
  EXPECT_EQ(set->GetStreamOffset(1), 0u);
  // A use of its file holds the set.
  hxsl::StreamFileUse(set->GetFile());
  // The file belongs to the set, so a use of the file counts as a reference to the set: 1 becomes
  // 2, and Unuse brings it back to 1 so that the Release below reaches 0.
  EXPECT_EQ(set->GetRefCount(), 2);
  hxsl::StreamFileUnuse(set->GetFile());
  EXPECT_EQ(set->Release(), 0);

  // Over the caller's memory only the index part is copied.
  hxgl::CByteArrayInputStream input;
  input.Open(image_.data(), static_cast<uint32_t>(image_.size()));
  // This set refers to image_'s memory, so image_ must stay unchanged until the set is released.
  set = hxgl::CSoundStreamset::CreateOverMemory(image_.data(), &input, device_, static_cast<uint32_t>(image_.size()));
  ASSERT_NE(set, nullptr);
  // One stream gives 28 bytes here and two give 32 in the named-file test, so each stream adds a
  // four-byte offset to the index part. The file size below still covers the whole container.
  EXPECT_EQ(set->GetContentSize(), 28u);
  EXPECT_EQ(set->GetFile()->GetSize(), image_.size());
  set->Release();

  // Taken after both sets are gone, so the count at the end compares only what the refused
  // creations below leave behind.
  const uint32_t before = system_->GetAllocator()->GetUsedBlockCount();
  // Each case spoils a good container in one way, by one changed byte or by a cut, so a refusal
  // has a single cause. The cut at 20 bytes falls inside the 28-byte index part, the one at 40
  // behind it.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"wrong magic", [&] { Bytes b = image_; b[0] = 'X'; return b; }()},
      {"wrong version", [&] { Bytes b = image_; b[4] = '1'; return b; }()},
      {"short header", Bytes(image_.begin(), image_.begin() + 20)},
      {"short body", Bytes(image_.begin(), image_.begin() + 40)},
      {"index part below the header", [&] { Bytes b = image_; b[12] = 8; return b; }()},
  };
  for (const Case& c : cases) {
    hxgl::CByteArrayInputStream bad;
    bad.Open(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    // Only this case passes a memory pointer. Without a name or memory the container is loaded
    // whole, so the size of the index part matters in the form that loads that part alone.
    const void* memory = std::strcmp(c.name, "index part below the header") == 0 ? image_.data() : nullptr;
    EXPECT_EQ(hxgl::CSoundStreamset::Create(nullptr, 0, device_, &bad, memory, 100, nullptr), nullptr) << c.name;
  }
  EXPECT_EQ(system_->GetAllocator()->GetUsedBlockCount(), before) << "nothing stays allocated";
}

// A stream set named by its file keeps only the index part in memory and
// reads its streams through the engine's file device.
class NamedStreamsetTest : public ::testing::Test {
 protected:
  NamedStreamsetTest() : arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    // Unlike the zeroed configuration of MusicStreamTest, this one sets up a file device, which
    // the system needs to open a set by name.
    const FileDeviceConfig config{0x20002, 4, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    // Assigned after CopySystemParams has filled params and before CreateSystem reads them; the
    // other way round the entry points could be overwritten or come too late.
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    system_ = CreateSystem(&params, arena_);
  }
  ~NamedStreamsetTest() override {
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(arena_);
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* arena_;
  hxgl::CDX9System* system_ = nullptr;
};

TEST_F(NamedStreamsetTest, OnlyTheIndexPartIsLoadedAndTheStreamsStayInTheirFile) {
  ASSERT_NE(system_, nullptr);
  const Bytes image = datawriters::BuildStreamsetFile({datawriters::BuildToneWav(20), datawriters::BuildToneWav(10)});
  // The same file is opened below as G:\\music.bin, so the sandbox's data folder stands behind
  // that drive.
  ASSERT_TRUE(sandbox_.WriteFile("data/music.bin", std::string(image.begin(), image.end())));
  hxgl::IMemoryAllocator* allocator = system_->GetAllocator();
  const uint32_t before = allocator->GetUsedBlockCount();

  hxgl::CByteArrayInputStream input;
  input.Open(image.data(), static_cast<uint32_t>(image.size()));
  // Two sources are at work: the input stream supplies the header and offsets, while the name is
  // opened for later reads of the streams. No sound device is passed, as this test plays nothing.
  hxgl::CSoundStreamset* set =
      hxgl::CSoundStreamset::Create("G:\\music.bin", 0, nullptr, &input, nullptr, 0, allocator);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetContentSize(), 32u) << "the header and the two stream offsets";
  EXPECT_FALSE(set->GetFile()->IsMemory());
  EXPECT_EQ(set->GetFile()->GetSize(), image.size());
  const uint32_t second = set->GetStreamOffset(1);
  char magic[4] = {};
  uint32_t error = 0;
  // Offsets count from the start of the container, so the value from GetStreamOffset goes straight
  // into Read. Finding RIFF there shows that the second stream is reached on disk although only 32
  // bytes are in memory.
  ASSERT_EQ(set->GetFile()->Read(magic, 4, second, &error), hxsl::kStrFileOk);
  EXPECT_EQ(std::memcmp(magic, "RIFF", 4), 0);
  EXPECT_EQ(set->Release(), 0);
  EXPECT_EQ(allocator->GetUsedBlockCount(), before);

  // A file that cannot be opened frees the loaded part.
  input.Open(image.data(), static_cast<uint32_t>(image.size()));
  EXPECT_EQ(hxgl::CSoundStreamset::Create("G:\\missing.bin", 0, nullptr, &input, nullptr, 0, allocator), nullptr);
  EXPECT_EQ(allocator->GetUsedBlockCount(), before);
}

// ---------------------------------------------------------- section headers ---

TEST(MusicSectionHeaders, TheFixedPartDecidesRawAtspAtslOrRefused) {
  datawriters::AtspImage atsp;
  // A block lists its section, its segment, the next block and an alternative block. 0xFFFF means
  // no segment, so the block is silent, and -1 means no link.
  atsp.blocks = {{0, 0xFFFF, 1, -1}, {0, 0, -1, -1}};
  atsp.segments = {{Bytes(32, 1), 0, 100}};
  const Bytes good = datawriters::BuildAtspStream(atsp);
  datawriters::AtslImage atsl;
  atsl.sections = {{7, Bytes(16, 2), 48000, 480, 0, 0, 0, {}}};
  const Bytes list = datawriters::BuildAtslStream(atsl);
  // Apart from the three intact images, each case changes one byte of a good header. Byte 15 is
  // the top byte of the version. In the huge block count, 0x40 lands in the top byte of a
  // little-endian word, which gives at least 0x40000000, over a billion blocks.
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t kind;
  } cases[] = {
      {"atsp", good, hxgl::kSectionAtsp},
      {"atsl", list, hxgl::kSectionAtsl},
      {"riff", datawriters::BuildToneWav(10), hxgl::kSectionRaw},
      {"atsp version 2", [&] { Bytes b = good; b[15] = 2; return b; }(), hxgl::kSectionInvalid},
      {"atsp minor 2", [&] { Bytes b = good; b[13] = 2; return b; }(), hxgl::kSectionInvalid},
      {"fixed part 65", [&] { Bytes b = good; b[4] = 65; return b; }(), hxgl::kSectionInvalid},
      {"segment table past the size", [&] { Bytes b = good; b[24] = 9; return b; }(), hxgl::kSectionInvalid},
      {"block count huge", [&] { Bytes b = good; b[23] = 0x40; return b; }(), hxgl::kSectionInvalid},
      {"atsl version 3", [&] { Bytes b = list; b[15] = 3; return b; }(), hxgl::kSectionInvalid},
      {"section table past the size", [&] { Bytes b = list; b[20] = 200; return b; }(), hxgl::kSectionInvalid},
  };
  for (const Case& c : cases) {
    uint32_t total = 0;
    // The check receives no buffer length, so it has to judge from the fixed part alone. A stream
    // without a known header, such as a plain RIFF file, is raw and not invalid.
    EXPECT_EQ(hxgl::CheckSectionHeader(c.bytes.data(), &total), c.kind) << c.name;
  }
}

TEST(MusicSectionHeaders, LeadTimesAndTheExtraLeadFollowTheVersion) {
  datawriters::AtslImage atsl;
  atsl.sections = {{7, Bytes(16, 2), 48000, 480, 0, 0, 0, {}}};
  atsl.extraLeadTime = 250;
  atsl.leadTime = 0;
  // The image carries an extra lead of 250 even though this version is too old for it, so reading
  // 0 shows that the version decides and not the stored value.
  atsl.version = 0x01010000;
  Bytes bytes = datawriters::BuildAtslStream(atsl);
  hxgl::SectionHeaderView view;
  ASSERT_TRUE(view.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(view.LeadTime(), 1000u) << "0 reads as 1,000 ms";
  EXPECT_EQ(view.ExtraLeadTime(), 0u) << "before version 0x01020000 the field is not read";
  atsl.version = 0x01020000;
  atsl.leadTime = 400;
  bytes = datawriters::BuildAtslStream(atsl);
  // The assignment above replaced the image the view was attached to, so the view is attached
  // again before anything is read from it.
  ASSERT_TRUE(view.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(view.LeadTime(), 400u);
  EXPECT_EQ(view.ExtraLeadTime(), 250u);
  // The result is the section's place in the table, not its id: id 7 sits at index 0. An unknown
  // id gives -1, so 0 must not be taken for a failure.
  EXPECT_EQ(view.FindSection(7), 0);
  EXPECT_EQ(view.FindSection(8), -1);
  EXPECT_FALSE(view.Attach(bytes.data(), 63)) << "a header larger than the buffer";
}

// The cue choice with loops and leads straight from the file: the step to
// the next loop pass is one division, so a 1 ms loop against leads of four
// billion ms answers at once with the same result the stepping gave.
TEST(MusicSectionHeaders, AtslCueChoiceStepsWholeLoopsFromFileValues) {
  constexpr uint32_t kMax = 0xFFFFFFFF;
  // Both sections run at 1,000 samples per second, so a sample is a millisecond and the columns
  // can be compared directly. The last three columns matter only when the cue fires.
  const struct {
    const char* name;
    uint32_t currentLoop;  // samples at 1,000 per second: ms
    uint32_t nextLoop;
    uint32_t entryLeadIn;
    uint32_t extraLead;
    std::vector<datawriters::AtslCueImage> cues;
    // The position may lie beyond the loop: 4,100 in a 1,000 ms loop is 100 ms into a later pass.
    // The largest 32-bit values are here to exercise wrap-around. The first case expects an entry
    // of -4,294,967,295, which becomes 1 when cut to 32 bits.
    uint32_t pos;
    uint32_t lead;
    bool fires;
    int32_t entry;
    uint32_t end;
    uint32_t flags;
  } cases[] = {
      {"a 1 ms loop against the largest lead-in and lead", 1, 0, kMax, kMax, {{0, 0, 5, 0, 0, 0, 255}}, kMax, kMax,
       true, static_cast<int32_t>(static_cast<uint32_t>(-int64_t{kMax})), 5, 0},
      {"a delayed cue backs a 1 ms loop off by whole loops, then gives way to the window cue", 0, 1, 0, kMax,
       {{0x200, 0, 100, 0, 0, 0, 255}, {0x100, 0, 100, 7, 0, 0, 255}}, 50, 200, true, 7, 0, 1},
      {"end-of-loop cue: lead-in then the lead in whole 1,000 ms loops", 1000, 0, 2500, 1000,
       {{0, 0, 300, 0, 0, 0, 255}}, 4100, 200, true, -2500, 300, 0},
      {"the same cue too far ahead of the extra lead", 1000, 0, 2500, 100, {{0, 0, 300, 0, 0, 0, 255}}, 4100, 200,
       false, 0, 0, 0},
      {"delayed cue: the entry backs off two 1,000 ms loops", 0, 1000, 0, 100, {{0x200, 0, 100, 2000, 0, 0, 255}},
       50, 200, true, 650, 600, 1},
  };
  for (const auto& c : cases) {
    datawriters::AtslImage atsl;
    atsl.extraLeadTime = c.extraLead;
    // The transition names its target by place in the section table, not by id: 1 means the second
    // section, whose id is 2.
    datawriters::AtslSectionImage current{1, Bytes(16, 1), 1000, 5000, 0, c.currentLoop, 0, {{1, c.cues}}};
    datawriters::AtslSectionImage next{2, Bytes(16, 2), 1000, 5000, 0, c.nextLoop, c.entryLeadIn, {}};
    atsl.sections = {current, next};
    const Bytes bytes = datawriters::BuildAtslStream(atsl);
    hxgl::SectionHeaderView view;
    ASSERT_TRUE(view.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.name;
    hxgl::AtslSection from;
    hxgl::AtslSection to;
    hxgl::AtslTransition transition;
    ASSERT_TRUE(view.Section(0, &from) && view.Section(1, &to) && view.Transition(from, 0, &transition)) << c.name;
    // Restarted at 0 for every case, so a choice that draws on the seed does not depend on the
    // cases before it.
    uint32_t seed = 0;
    hxgl::AtslCueChoice choice;
    // A fatal check, because the fields of choice are read below only on the strength of this
    // result. A cue that does not fire leaves nothing further to compare.
    ASSERT_EQ(hxgl::ChooseAtslCue(view, from, to, transition, c.pos, c.lead, &seed, &choice), c.fires) << c.name;
    if (!c.fires) continue;
    EXPECT_EQ(choice.entry, c.entry) << c.name;
    EXPECT_EQ(choice.end, c.end) << c.name;
    EXPECT_EQ(choice.queueFlags, c.flags) << c.name;
  }
}

TEST(MusicSectionHeaders, NextBlockFollowsTheWantedSectionThroughAlternatives) {
  // 0 entry -> 1 (section 0) -> 2 (section 0) -> 1 ...; block 1 has the
  // alternative 3 (section 1, silent) whose next is 4 (section 1, sound).
  datawriters::AtspImage atsp;
  // Block 5 is broken on purpose: its next, 99, lies outside the six blocks and its alternative is
  // itself. A walk that trusted the file would read past the table or never end.
  atsp.blocks = {{0, 0xFFFF, 1, -1}, {0, 0, 2, 3}, {0, 1, 1, -1}, {1, 0xFFFF, 4, 5}, {1, 2, 4, -1},
                 {2, 0, 99, 5}};
  atsp.segments = {{Bytes(16, 1), 0, 100}, {Bytes(16, 2), 0, 100}, {Bytes(16, 3), 0, 100}};
  const Bytes bytes = datawriters::BuildAtspStream(atsp);
  hxgl::SectionHeaderView view;
  ASSERT_TRUE(view.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(view.NextBlock(0, 0), 1);
  EXPECT_EQ(view.NextBlock(1, 0), 2) << "in the wanted section: its own next";
  // Block 1 is in section 0, so its alternative 3 is tried. That block is in section 1 but has no
  // segment, so the walk passes through it to its next, block 4, which can be played.
  EXPECT_EQ(view.NextBlock(1, 1), 4) << "a silent alternative in the wanted section leads on";
  EXPECT_EQ(view.NextBlock(1, 7), 2) << "no alternative in the section: its own next";
  EXPECT_EQ(view.NextBlock(5, 2), -1) << "a link outside the table is none";
  EXPECT_EQ(view.NextBlock(5, 3), -1) << "an alternative chain that loops ends the walk";
  EXPECT_EQ(view.NextBlock(-1, 0), -1);
  EXPECT_FALSE(view.BlockHasSound(0));
  EXPECT_TRUE(view.BlockHasSound(4));
  EXPECT_EQ(view.LeadTime(), 1000u);
}

// ------------------------------------------------------------------- ramps ---

TEST(MusicRamps, CurvesStepsAndPausesFollowTheRecord) {
  // Each row is a curve number, an input and the expected output. Curve 3 squares its input (0.5
  // gives 0.25), curve 4 keeps both ends and the middle, and the unassigned number 9 returns the
  // input unchanged.
  struct Curve {
    int32_t curve;
    float x;
    float y;
  } curves[] = {{0, 0.25f, 0.25f}, {1, 0.25f, 0.25f}, {2, 1.0f / 3.0f, 0.5f}, {3, 0.5f, 0.25f}, {4, 0.5f, 0.5f},
                {4, 0.0f, 0.0f},   {4, 1.0f, 1.0f},   {9, 0.7f, 0.7f}};
  for (const Curve& c : curves) EXPECT_NEAR(hxgl::ApplyRampCurve(c.curve, c.x), c.y, 1e-5f) << c.curve;

  hxgl::Ramp ramp;
  // A ramp of 1,000 ms from 0 to 1 along curve 0. It starts out pending, with no start time, so
  // however late the tick is, it does not move until the caller clears pending and sets startTick.
  hxgl::StartRamp(1000, 0, ramp, 0.0f, 1.0f);
  EXPECT_EQ(ramp.output, 0.0f);
  EXPECT_FALSE(hxgl::StepRamp(5000, ramp)) << "pending: the caller stamps the start first";
  ramp.pending = 0;
  ramp.startTick = 100;
  // 350 - 100 = 250 ms of 1,000 gives 0.25. The return value tells whether the output was updated.
  EXPECT_TRUE(hxgl::StepRamp(350, ramp));
  EXPECT_FLOAT_EQ(ramp.output, 0.25f);
  // A pause turns the rest of the ramp into a new pending one: 600 - 100 = 500 ms are done, so it
  // will run from 0.5 over the remaining 500 ms. The caller stamps a new start on resuming, and
  // the paused time does not count.
  hxgl::PauseRamp(ramp, 600);  // half-way: from 0.5, 500 ms left
  EXPECT_FLOAT_EQ(ramp.from, 0.5f);
  EXPECT_EQ(ramp.duration, 500u);
  EXPECT_EQ(ramp.pending, 1);
  ramp.pending = 0;
  ramp.startTick = 1000;
  // 600 ms have passed of the 500 that were left, and the output stops at the target instead of
  // overshooting. The step that arrives still returns true and sets the duration to 0; later steps
  // return false.
  EXPECT_TRUE(hxgl::StepRamp(1600, ramp));
  EXPECT_FLOAT_EQ(ramp.output, 1.0f);
  EXPECT_EQ(ramp.duration, 0u);
  EXPECT_FALSE(hxgl::StepRamp(1700, ramp)) << "at rest";
  hxgl::StartRamp(0, 0, ramp, 0.3f, 0.8f);
  EXPECT_FLOAT_EQ(ramp.output, 0.8f) << "no duration: the target at once";
}

// -------------------------------------------------------------- the engine ---

TEST_F(MusicStreamTest, TheEngineRefusesBadCountsAndKeepsItsLeadTimeAbove100) {
  hxgl::ATStreamEngineSetup setup;
  setup.device = device_;
  setup.firstBufferSize = setup.otherBufferSize = 0x10000;
  // The count is left at 5 after this loop, so a valid 2 has to be set before the next check, or
  // the missing device would not be the only reason for refusal.
  for (const uint32_t n : {0u, 1u, 5u}) {
    setup.streamCount = n;
    EXPECT_EQ(hxgl::CreateATStreamEngine(setup, nullptr), nullptr) << n;
  }
  setup.streamCount = 2;
  setup.device = nullptr;
  EXPECT_EQ(hxgl::CreateATStreamEngine(setup, nullptr), nullptr);
  setup.device = device_;
  hxgl::CSoundATStreamEngine* engine = hxgl::CreateATStreamEngine(setup, nullptr);
  ASSERT_NE(engine, nullptr);
  // One reference is the fixture's and one the engine's, so the refused creations above left none
  // behind.
  EXPECT_EQ(device_->GetRefCount(), 2) << "the engine holds the device";
  EXPECT_EQ(engine->GetLeadTime(), 1000u);
  // A value below 100 is ignored, not raised to 100: the earlier 1,000 stays. 100 itself is
  // accepted.
  engine->SetLeadTime(99);
  EXPECT_EQ(engine->GetLeadTime(), 1000u);
  engine->SetLeadTime(100);
  EXPECT_EQ(engine->GetLeadTime(), 100u);
  EXPECT_TRUE(engine->IsIdle());
  EXPECT_TRUE(engine->HasFreeRequest());
  // Raw mode: a held slot refuses the queue calls.
  hxgl::CSoundStreamPlayer* held = engine->HoldSlot();
  ASSERT_NE(held, nullptr);
  // Key 1 was not queued in this test. The engine answers -1 while a slot is held and 0 once it is
  // given back, so the two results tell a refused call from a key without a position.
  EXPECT_EQ(engine->GetPosition(1), -1);
  engine->ReleaseHeldSlot(false, nullptr);
  EXPECT_EQ(engine->GetPosition(1), 0);
  EXPECT_EQ(engine->Release(), 0);
  EXPECT_EQ(device_->GetRefCount(), 1);
}

TEST_F(MusicStreamTest, TheEnginePlaysQueuedSegmentsOneAfterTheOtherAndRunsDry) {
  StartPump();
  const Bytes a = datawriters::BuildToneWav(300);
  const Bytes b = datawriters::BuildToneWav(300);
  Bytes stream = a;
  // Taken before the second file is appended, so it is the length of the first and the start of
  // the second. Adding base turns it into an offset within the container.
  const uint32_t bOffset = static_cast<uint32_t>(stream.size());
  stream.insert(stream.end(), b.begin(), b.end());
  hxgl::CSoundStreamset* set = MemorySet(stream);
  ASSERT_NE(set, nullptr);
  const uint32_t base = set->GetStreamOffset(0);
  hxgl::ATStreamEngineSetup setup;
  setup.device = device_;
  setup.firstBufferSize = setup.otherBufferSize = 0x10000;
  hxgl::CSoundATStreamEngine* engine = hxgl::CreateATStreamEngine(setup, nullptr);
  ASSERT_NE(engine, nullptr);
  // The range is given by file offset and byte count, followed by times in milliseconds. The
  // returned key is what IsQueued and GetPosition expect; 0 reports a refusal and is therefore not
  // a valid key.
  const uint32_t first = engine->QueueSegment(set->GetFile(), base, static_cast<uint32_t>(a.size()), 0, 300, 0, 1);
  const uint32_t second =
      engine->QueueSegment(set->GetFile(), base + bOffset, static_cast<uint32_t>(b.size()), 0, 300, 0, 2);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(second, first + 1) << "keys count up";
  EXPECT_EQ(engine->QueueSegment(set->GetFile(), image_.size(), 10, 0, 300, 0, 3), 0u) << "a range past the file";
  EXPECT_TRUE(engine->IsQueued(first));
  ASSERT_TRUE(WaitFor([&] { return (engine->GetSoundingStatus() & 1) != 0; })) << "the first segment sounds";
  ASSERT_TRUE(WaitFor([&] { return engine->GetPosition(first) > 0; }));
  // The second segment must still be queued when the first is gone, which shows that they end one
  // after the other and not together.
  ASSERT_TRUE(WaitFor([&] { return !engine->IsQueued(first); })) << "the first segment ends";
  EXPECT_TRUE(engine->IsQueued(second));
  ASSERT_TRUE(WaitFor([&] { return engine->IsIdle(); })) << "the second ends and the engine runs dry";
  EXPECT_GT(capture_.Master().size(), 0u);
  EXPECT_EQ(engine->Release(), 0);
  // Released after the engine, whose requests read from the set's file.
  set->Release();
}

TEST_F(MusicStreamTest, StopAllEndsPlayingAndWaitingSegments) {
  StartPump();
  const Bytes a = datawriters::BuildToneWav(2000);
  hxgl::CSoundStreamset* set = MemorySet(a);
  ASSERT_NE(set, nullptr);
  hxgl::ATStreamEngineSetup setup;
  setup.device = device_;
  setup.firstBufferSize = setup.otherBufferSize = 0x10000;
  hxgl::CSoundATStreamEngine* engine = hxgl::CreateATStreamEngine(setup, nullptr);
  ASSERT_NE(engine, nullptr);
  const uint32_t base = set->GetStreamOffset(0);
  const uint32_t first = engine->QueueSegment(set->GetFile(), base, static_cast<uint32_t>(a.size()), 0, 2000, 0, 1);
  engine->QueueSegment(set->GetFile(), base, static_cast<uint32_t>(a.size()), 0, 2000, 0, 2);
  // Waiting for a position beyond 100 makes sure that the first segment is really playing, so
  // StopAll meets one playing and one waiting segment.
  ASSERT_TRUE(WaitFor([&] { return engine->GetPosition(first) > 100; }));
  engine->StopAll();
  // Idle holds as soon as StopAll returns, but the streams fall silent and the requests come free
  // only later, which is why the next line waits.
  EXPECT_TRUE(engine->IsIdle());
  ASSERT_TRUE(WaitFor([&] { return engine->HasFreeRequest() && engine->GetSoundingStatus() == 0; }));
  EXPECT_EQ(engine->Release(), 0);
  set->Release();
}

// Released while two segments stream (the frames stopped): the shutdown
// stops the streams, releases the slot players with their readers and only
// then closes the request files, whether or not the streams went quiet.
TEST_F(MusicStreamTest, ReleasingTheEngineWhileSegmentsStreamEndsCleanly) {
  StartPump();
  const Bytes a = datawriters::BuildToneWav(3000);
  hxgl::CSoundStreamset* set = MemorySet(a);
  ASSERT_NE(set, nullptr);
  hxgl::ATStreamEngineSetup setup;
  setup.device = device_;
  setup.firstBufferSize = setup.otherBufferSize = 0x10000;
  hxgl::CSoundATStreamEngine* engine = hxgl::CreateATStreamEngine(setup, nullptr);
  ASSERT_NE(engine, nullptr);
  const uint32_t base = set->GetStreamOffset(0);
  const uint32_t first = engine->QueueSegment(set->GetFile(), base, static_cast<uint32_t>(a.size()), 0, 3000, 0, 1);
  engine->QueueSegment(set->GetFile(), base, static_cast<uint32_t>(a.size()), 0, 3000, 0, 2);
  ASSERT_TRUE(WaitFor([&] { return engine->GetPosition(first) > 100; }));
  // From here on no frame is processed and nothing is rendered, so the engine's release has to
  // finish without help from the pump.
  StopPump();
  EXPECT_EQ(engine->Release(), 0);
  EXPECT_EQ(set->Release(), 0) << "no request keeps the set";
}

// -------------------------------------------------------------- the player ---

class MusicPlayerTest : public MusicStreamTest {
 protected:
  void MakePlayer() {
    hxgl::ATStreamPlayerSetup setup;
    setup.device = device_;
    setup.firstBufferSize = setup.otherBufferSize = 0x10000;
    player_ = hxgl::CreateATStreamPlayer(setup);
    ASSERT_NE(player_, nullptr);
    EXPECT_EQ(player_->GetState(), hxgl::kPlayerIdle);
  }
  // The player goes first because it may still hold the set; only then can the set's count reach
  // 0. The pump may still be running here and is stopped by the base destructor, which also
  // releases the device. Tests that stop early leave null pointers, hence the checks.
  void TearDown() override {
    if (player_ != nullptr) {
      EXPECT_EQ(player_->Release(), 0);
    }
    if (set_ != nullptr) {
      EXPECT_EQ(set_->Release(), 0);
    }
  }
  hxgl::ATPlayCommand Command(float volume = 0.5f) {
    hxgl::ATPlayCommand command;
    command.flags = hxgl::kPlayCmdVolume;
    command.volume = volume;
    command.startByte = 3;
    return command;
  }

  hxgl::CSoundATStreamPlayer* player_ = nullptr;
  hxgl::CSoundStreamset* set_ = nullptr;
};

TEST_F(MusicPlayerTest, BadLevelsAndLongStopFadesAreRefused) {
  MakePlayer();
  set_ = MemorySet(datawriters::BuildToneWav(20));
  hxgl::ATPlayCommand command = Command();
  command.levelCount = 2;
  command.levels[0] = {6, 1.0f};
  // Play returns a signed byte, in which 251 reads as -5, so the expected value needs the same
  // cast. Channel 6 is refused by itself; channel 1 is valid, so the second refusal comes from the
  // repetition alone.
  EXPECT_EQ(player_->Play(set_, command, -1), static_cast<int8_t>(251));
  command.levels[0] = {1, 1.0f};
  command.levels[1] = {1, 0.5f};
  EXPECT_EQ(player_->Play(set_, command, -1), static_cast<int8_t>(251)) << "a channel twice";
  EXPECT_EQ(player_->GetStatus(), 0u) << "nothing was posted";
  // The longest fade accepted is 30,000 ms. A longer one is refused, not shortened.
  EXPECT_FALSE(player_->Stop(30001, 0));
  EXPECT_TRUE(player_->Stop(30000, 0));
}

TEST_F(MusicPlayerTest, ARawPiecePlaysOnABorrowedStreamAndEnds) {
  StartPump();
  MakePlayer();
  set_ = MemorySet(datawriters::BuildToneWav(400));
  ASSERT_EQ(player_->Play(set_, Command(), -1), 1);
  // Checked without waiting: the status counts a posted play at once, while the state may still be
  // idle until the command has been handled.
  EXPECT_NE(player_->GetStatus() & 3, 0u) << "a posted play reads as starting";
  // A new player is already idle, so waiting for the mode first keeps the next wait from
  // succeeding before the piece has begun.
  ASSERT_TRUE(WaitFor([&] { return player_->GetMode() == 0; })) << "no section header: raw";
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle && player_->GetStatus() == 0; }));
  EXPECT_EQ(set_->GetRefCount(), 1) << "the player let the set go";
}

TEST_F(MusicPlayerTest, AStopFadesTheRawPieceOutAndAPauseHoldsIt) {
  StartPump();
  MakePlayer();
  set_ = MemorySet(datawriters::BuildToneWav(5000));
  hxgl::ATPlayCommand command = Command();
  command.loop = -1;
  ASSERT_EQ(player_->Play(set_, command, -1), 1);
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerPlaying; }));
  player_->Pause();
  // Pause and Resume show in status bit 8 as soon as they return, with no wait for a frame.
  EXPECT_NE(player_->GetStatus() & 8, 0u);
  player_->Resume();
  EXPECT_EQ(player_->GetStatus() & 8, 0u);
  ASSERT_TRUE(player_->Stop(200, 0));
  // The limit of 4,000 ms is shorter than the 5,000 ms piece, so passing cannot come from the
  // piece reaching its own end.
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle; }, 4000))
      << "a looping piece ends with its stop";
}

TEST_F(MusicPlayerTest, AnAtspPieceFeedsItsSegmentsAndEndsWhenTheGraphDoes) {
  StartPump();
  MakePlayer();
  datawriters::AtspImage atsp;
  atsp.leadTime = 200;
  // The silent entry block leads to blocks 1 and 2, each with its own 250 ms segment. The next
  // link of -1 in block 2 ends the piece after about half a second of sound.
  atsp.blocks = {{0, 0xFFFF, 1, -1}, {0, 0, 2, -1}, {0, 1, -1, -1}};
  atsp.segments = {{datawriters::BuildToneWav(250), 0, 250}, {datawriters::BuildToneWav(250), 0, 250}};
  set_ = MemorySet(datawriters::BuildAtspStream(atsp));
  ASSERT_EQ(player_->Play(set_, Command(), 0), 1);
  ASSERT_TRUE(WaitFor([&] { return player_->GetMode() == 1; }));
  // The player hands the lead time from the stream's header to its engine, replacing the engine's
  // default of 1,000.
  EXPECT_EQ(player_->GetEngine()->GetLeadTime(), 200u) << "the header's lead time";
  EXPECT_EQ(player_->GetStatus() & 1, 1u);
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle; }));
  EXPECT_TRUE(player_->GetEngine()->IsIdle());
}

TEST_F(MusicPlayerTest, AnAtslPieceStartsInTheWantedSectionAndStopsWithItsFade) {
  StartPump();
  MakePlayer();
  datawriters::AtslImage atsl;
  atsl.leadTime = 150;
  datawriters::AtslSectionImage looped;
  looped.id = 5;
  looped.data = datawriters::BuildToneWav(300);
  // Lengths are in samples, 48 to the millisecond: 48 * 300 = 14,400. The loop spans the whole
  // section, so this piece does not end by itself and needs the Stop below.
  looped.length = 48 * 300;
  looped.loopStart = 0;
  looped.loopLength = 48 * 300;
  atsl.sections = {looped};
  set_ = MemorySet(datawriters::BuildAtslStream(atsl));
  ASSERT_EQ(player_->Play(set_, Command(), 5), 1);
  ASSERT_TRUE(WaitFor([&] { return player_->GetMode() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return (player_->GetEngine()->GetSoundingStatus() & 1) != 0; }));
  EXPECT_EQ(player_->GetEngine()->GetLeadTime(), 150u);
  ASSERT_TRUE(player_->Stop(300, 0));
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle; }));
  EXPECT_TRUE(player_->GetEngine()->IsIdle());
}

TEST_F(MusicPlayerTest, AWantedSectionOfAnAtslPieceIsQueuedAtItsWindowCueAndTakesOver) {
  StartPump();
  MakePlayer();
  datawriters::AtslImage atsl;
  atsl.leadTime = 100;
  datawriters::AtslSectionImage a;
  a.id = 1;
  a.data = datawriters::BuildToneWav(400);
  a.length = 48 * 400;
  a.loopLength = 48 * 400;
  // A window cue over the whole section, crossfading 50 ms into the next.
  a.transitions = {{1, {{0x1101, 0, 1000000, 0, 50, 50, 255}}}};
  datawriters::AtslSectionImage b = a;
  b.id = 2;
  // b was copied from a, so its transition has to be cleared. The copied loop stays and keeps b
  // playing until it is stopped.
  b.transitions = {};
  atsl.sections = {a, b};
  set_ = MemorySet(datawriters::BuildAtslStream(atsl));
  ASSERT_EQ(player_->Play(set_, Command(), 1), 1);
  hxgl::CSoundATStreamEngine* engine = player_->GetEngine();
  // The engine's keys count up from the first queued segment, so 1 and 2 here mean the first and
  // second segment queued. They only happen to equal the section ids.
  ASSERT_TRUE(WaitFor([&] { return engine->IsQueued(1) && (engine->GetSoundingStatus() & 1) != 0; }));
  EXPECT_FALSE(engine->IsQueued(2)) << "the wanted section plays; nothing else is queued";
  player_->SetSection(2);
  ASSERT_TRUE(WaitFor([&] { return engine->IsQueued(2); })) << "the window cue queues the wanted section";
  ASSERT_TRUE(WaitFor([&] { return !engine->IsQueued(1); })) << "the old section ends after the crossfade";
  EXPECT_EQ(player_->GetState(), hxgl::kPlayerPlaying);
  ASSERT_TRUE(player_->Stop(0, 0));
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle; }));
}

TEST_F(MusicPlayerTest, AnAtspSectionChangeReroutesThroughASilentAlternative) {
  StartPump();
  MakePlayer();
  // Entry -> 1 (section 0, loops on itself); block 1's alternative 2 is a
  // silent block of section 1 leading to 3 (section 1, sound), which ends.
  datawriters::AtspImage atsp;
  atsp.leadTime = 100;
  atsp.blocks = {{0, 0xFFFF, 1, -1}, {0, 0, 1, 2}, {1, 0xFFFF, 3, -1}, {1, 1, -1, -1}};
  atsp.segments = {{datawriters::BuildToneWav(300), 0, 300}, {datawriters::BuildToneWav(300), 0, 300}};
  set_ = MemorySet(datawriters::BuildAtspStream(atsp));
  ASSERT_EQ(player_->Play(set_, Command(), 0), 1);
  ASSERT_TRUE(WaitFor([&] { return player_->GetMode() == 1 && player_->GetEngine()->IsQueued(1); }));
  // Longer than the 300 ms segment, so the player can still be playing only if block 1 was fed
  // again through its link to itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(player_->GetState(), hxgl::kPlayerPlaying) << "section 0 loops on its block";
  player_->SetSection(1);
  // With section 1 wanted, the way leads from block 1 through the silent block 2 to block 3, whose
  // next is -1.
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == hxgl::kPlayerIdle; }))
      << "section 1's block has no next, so the piece ends";
}

TEST_F(MusicPlayerTest, AnInvalidSectionHeaderEndsThePieceAtOnce) {
  // No pump is started, so the invalid piece has to be dropped without any processed frame or
  // rendered sound.
  MakePlayer();
  datawriters::AtspImage atsp;
  atsp.version = 0x02000000;
  atsp.blocks = {{0, 0xFFFF, -1, -1}};
  set_ = MemorySet(datawriters::BuildAtspStream(atsp));
  // Play still returns 1 because the stream set itself is valid; the section header is judged
  // after the command has been posted. The failure shows in the status and in the mode, which
  // stays at -1.
  ASSERT_EQ(player_->Play(set_, Command(), 0), 1);
  ASSERT_TRUE(WaitFor([&] { return player_->GetStatus() == 0 && player_->GetState() == hxgl::kPlayerIdle; }));
  EXPECT_EQ(player_->GetMode(), -1);
}

}  // namespace

// What a save costs the frame that starts it: serialising the realm save
// (the largest payload) and the system save's scramble, and the reverse
// on load.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_types.h"
#include "game/data/save/system_scramble.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

// The game state lives for the whole program on an arena of its own.
bool StartGameState() {
  alignas(16) static uint8_t arena[kArenaBytes];
  // Runs once, on the first call, and the result is kept, so a failed start is not tried again.
  // The game state is only set up if the heap took the arena, which is static because both outlive
  // any single benchmark.
  static const bool started = GetProgramHeap().heap.Init(arena, kArenaBytes) && InitGameState();
  return started;
}

// Runs one direction, chosen by mode, over a buffer of exactly the type's save size. A failed
// payload returns before the byte count is set.
void PayloadRoundTrip(benchmark::State& state, int32_t mode) {
  const int32_t type = static_cast<int32_t>(state.range(0));
  if (!StartGameState()) {
    state.SkipWithError("no game state");
    return;
  }
  std::vector<uint8_t> buffer(GetSaveSize(type));
  for (auto _ : state) {
    // A new archive each pass, so that serialising starts at the front of the buffer again.
    CArchive archive;
    archive.Open(buffer.data(), static_cast<uint32_t>(buffer.size()), mode);
    if (!SerializePayload(archive, type)) {
      state.SkipWithError("payload failed");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

void BM_WritePayload(benchmark::State& state) { PayloadRoundTrip(state, ARCHIVE_MODE_WRITE); }
BENCHMARK(BM_WritePayload)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_ReadPayload(benchmark::State& state) {
  // A written payload carries the stamp the read accepts.
  const int32_t type = static_cast<int32_t>(state.range(0));
  if (!StartGameState()) {
    state.SkipWithError("no game state");
    return;
  }
  // Filled once outside the timing; the timed passes then all read these same bytes.
  std::vector<uint8_t> buffer(GetSaveSize(type));
  CArchive writer;
  writer.Open(buffer.data(), static_cast<uint32_t>(buffer.size()), ARCHIVE_MODE_WRITE);
  if (!SerializePayload(writer, type)) {
    state.SkipWithError("payload failed");
    return;
  }
  for (auto _ : state) {
    CArchive archive;
    archive.Open(buffer.data(), static_cast<uint32_t>(buffer.size()), ARCHIVE_MODE_READ);
    if (!SerializePayload(archive, type)) {
      state.SkipWithError("payload failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ReadPayload)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_ScrambleSystemSave(benchmark::State& state) {
  std::vector<uint8_t> buffer(GetSaveSize(0));
  // A fixed pattern in place of a real save, so no game state is needed. As 7 is odd, 256
  // successive bytes take every value once: index 37 gives 259, stored as 3.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    // Both calls work in place, so each pass scrambles what the previous unscramble left in the
    // buffer.
    ScrambleSystemBytes(buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (!UnscrambleSystemBytes(buffer.data(), static_cast<uint32_t>(buffer.size()))) {
      state.SkipWithError("check failed");
      return;
    }
  }
  // Counted twice, since a pass goes over the buffer once in each direction.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ScrambleSystemSave)->Unit(benchmark::kMicrosecond);

}  // namespace

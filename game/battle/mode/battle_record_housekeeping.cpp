#include "game/battle/mode/battle_record_housekeeping.h"

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr uint32_t kHeapGlobalAlignment = 16;

void FreeOnProgramHeap(void* pointer) { GetProgramHeap().heap.Free(pointer); }

BufferRelease OrProgramHeap(BufferRelease release) { return release != nullptr ? release : &FreeOnProgramHeap; }

}  // namespace

// ------------------------------------------------------- owned buffer fields

void ReleaseOwnedBuffer(OwnedBuffer* field, BufferRelease release) {
  if (field == nullptr || field->owned == 0 || field->pointer == nullptr) return;
  OrProgramHeap(release)(field->pointer);
  field->pointer = nullptr;
}

void ReleaseOwnedBuffers(OwnedBuffer* fields, int32_t count, BufferRelease release) {
  if (fields == nullptr) return;
  for (int32_t i = count - 1; i >= 0; --i) ReleaseOwnedBuffer(&fields[i], release);
}

void ClearContainerHeaders(ContainerHeader* headers, int32_t count) {
  if (headers == nullptr) return;
  for (int32_t i = 0; i < count; ++i) headers[i] = ContainerHeader{};
}

void ReleaseHandleRecord(HandleRecord* record) {
  if (record == nullptr) return;
  if (record->pointer != nullptr) OrProgramHeap(record->release)(record->pointer);
  *record = HandleRecord{};
}

// --------------------------------------------------------------- heap globals

bool CreateHeapGlobal(void** global, uint32_t bytes) {
  if (global == nullptr) return false;
  if (*global != nullptr) return true;
  // The free-bytes test is the heap's own, under its lock: the loading
  // threads allocate on the same heap, so a count read here could be stale
  // or torn. A request the heap cannot hold leaves it as it was.
  *global = GetProgramHeap().heap.AllocAligned(bytes, kHeapGlobalAlignment);
  return *global != nullptr;
}

void ReleaseHeapGlobal(void** global) {
  if (global == nullptr || *global == nullptr) return;
  FreeOnProgramHeap(*global);
  *global = nullptr;
}

// ------------------------------------------------------- game-mode questions

bool IsGameModeFlag2() { return TestGameModeFlags(0x2u, 0); }
bool IsGameModeFlag1024B() { return TestGameModeFlags(0, 0x400u); }
bool IsBattleTimeHeld() { return TestGameModeFlags(0x180000u, 0x1000u); }

bool IsBattleType12(bool check) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  if (check && IsGameModeFlag1024B()) return false;
  return IsBattleType12(setup);
}

void StepSceneTimer(int32_t* timer, uint32_t step) {
  if (timer == nullptr || IsBattleTimeHeld()) return;
  const int64_t after = static_cast<int64_t>(*timer) - static_cast<int64_t>(step);
  *timer = after < 0 ? 0 : static_cast<int32_t>(after);
}

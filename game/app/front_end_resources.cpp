#include "game/app/front_end_resources.h"

#include <atomic>

#include "engine/core/memory/program_heap.h"
#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/quit_request.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/texture_pack.h"

namespace {

std::atomic<uint8_t> g_titleReady{0};
std::atomic<uint8_t> g_mainMenuReady{0};
std::atomic<uint8_t> g_optionReady{0};
// The pack file of whichever screen loaded last; one screen runs at a time.
std::atomic<void*> g_fileBuffer{nullptr};
std::atomic<uint32_t> g_fileSize{0};

constexpr int32_t kReader = 0;
// The options screen's second ending: back to the main menu.
constexpr int32_t kOptionFrameLeft = 2;

void FreeFileBuffer() {
  if (void* buffer = g_fileBuffer.exchange(nullptr)) GetProgramHeap().heap.Free(buffer);
  g_fileSize.store(0);
}

// Reads archive file `id` into the file buffer in place of the one there;
// false when the file is empty or unreadable.
bool ReadFileBuffer(int32_t id) {
  const uint32_t size = GetLinkDataFileSize(id);
  if (size == 0) return false;
  FreeFileBuffer();
  void* buffer = LoadLinkDataFile(id, nullptr, 0, 0);
  if (buffer == nullptr) return false;
  g_fileBuffer.store(buffer);
  g_fileSize.store(size);
  return true;
}

// Reads the pack file of the setting into the front-end pack; true when
// the pack holds its pictures.
bool LoadPackFile(const int32_t (&files)[2]) {
  const int32_t id = files[GetGameSettings().texture.load(std::memory_order_relaxed) == 0 ? 0 : 1];
  if (!ReadFileBuffer(id)) return false;
  TexturePack* pack = GetFrontTexturePack();
  pack->flags |= kTexturePackInUse;
  if (!LoadTexturePack(g_fileBuffer.load(), g_fileSize.load(), pack)) return false;
  pack->flags |= kTexturePackVisible | kTexturePackLoaded;
  return true;
}

bool IsReady(CFrame* frame, void (*job)(), const std::atomic<uint8_t>& flag, int32_t failure = kFrameQuit) {
  const uint32_t state = GetBackReadResult(kReader, job);
  if (state == kBackReadQueued || state == kBackReadRunning) return false;
  // Done, or no longer held: a request the reader refused (all slots taken)
  // or dropped (a stop) never sets the flag, and the screen must not wait
  // on it for good.
  if (state == kBackReadDone) CancelBackRead(kReader, job);
  const bool ready = flag.load() != 0;
  if (!ready && frame != nullptr) frame->resultCode.store(failure);
  return ready;
}

void Release(std::atomic<uint8_t>* flag) {
  if (CountBusyReaders() != 0 || GetBackReader(0).busy.load() != 0 || GetBackReader(1).busy.load() != 0) {
    StopAndAwaitBackReaders();
  }
  TexturePack* pack = GetFrontTexturePack();
  if ((pack->flags & kTexturePackInUse) != 0) {
    pack->flags &= static_cast<uint8_t>(~(kTexturePackVisible | kTexturePackLoaded));
    ReleaseTexturePack(pack);
  }
  FreeFileBuffer();
  flag->store(0);
}

}  // namespace

void LoadTitleResources() {
  g_titleReady.store(0);
  if (!LoadPackFile(kTitlePackFiles)) return;
  const SheetSpriteRecord* sheets = CreateFrontSpriteSheets();
  // The prompt is drawn from the second sheet: a pack without it is no
  // title to show.
  if (sheets == nullptr || sheets->sheets[1].textures == nullptr) return;
  if (!IsQuitRequested()) g_titleReady.store(1);
}

void LoadMainMenuResources() {
  g_mainMenuReady.store(0);
  if (!LoadPackFile(kMainMenuPackFiles)) return;
  if (!IsQuitRequested()) g_mainMenuReady.store(1);
}

bool IsTitleResourceReady(CFrame* frame) { return IsReady(frame, &LoadTitleResources, g_titleReady); }
bool IsMainMenuResourceReady(CFrame* frame) { return IsReady(frame, &LoadMainMenuResources, g_mainMenuReady); }
bool IsTitleResourceFlagSet() { return g_titleReady.load() != 0; }
bool IsMainMenuResourceFlagSet() { return g_mainMenuReady.load() != 0; }

void ReleaseTitleResources() {
  // After the readers have stopped: the job is no longer filling the sheets.
  Release(&g_titleReady);
  ReleaseFrontSpriteSheets();
}
void ReleaseMainMenuResources() { Release(&g_mainMenuReady); }

// ------------------------------------------------------ the options screen ---

void LoadOptionResources() {
  g_optionReady.store(0);
  // The option windows' sprites; without them the windows draw nothing, and
  // the screen still works.
  (void)CreateLinkTexSet23();
  if (!ReadFileBuffer(kOptionPictureFile)) return;
  if (!IsQuitRequested()) g_optionReady.store(1);
}

bool IsOptionResourceReady(CFrame* frame) {
  return IsReady(frame, &LoadOptionResources, g_optionReady, kOptionFrameLeft);
}
bool IsOptionResourceFlagSet() { return g_optionReady.load() != 0; }
void ReleaseOptionResources() {
  Release(&g_optionReady);
  ReleaseLinkTexSet23();
}

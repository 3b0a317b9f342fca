// Sections: the state block, folders and scan, stepping, picture files.
#include "game/data/picture/picture_import.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/picture/decoder.h"
#include "pf/os/file.h"
#include "pf/os/path.h"

namespace {

// The one import state of the process. GetImportState makes it in the program heap and
// FreeImportState clears it, so a non-null value means that its block is still allocated.
ImportState* g_importState = nullptr;

// The maker and product words of the folder names. Set once at start-up,
// before any thread that imports pictures exists.
char g_makerWord[64] = "";
char g_productWord[64] = "";

// N is deduced from the array, so the limit follows the buffer: a 64-byte word keeps at most 63
// characters and its terminator.
template <size_t N>
void CopyWord(char (&out)[N], const char* word) {
  std::snprintf(out, N, "%s", word == nullptr ? "" : word);
}

// Takes the picture buffer on first use; true when the state has one.
bool EnsurePicture(ImportState* state) {
  // The buffer is kept once taken, so later calls just report it. A state built with a null
  // allocator never gets one here.
  if (state->picture == nullptr && state->allocator != nullptr) {
    state->picture = static_cast<uint8_t*>(state->allocator->Alloc(kImportPictureBytes, kGameWorkTag));
  }
  return state->picture != nullptr;
}

}  // namespace

// ------------------------------------------------------- the state block ---

hxgl::CSafeMemoryAllocator* CreateImportAllocator() {
  // A local static, so the record is constructed on the first call and each call returns the same
  // address.
  static hxgl::CSafeMemoryAllocator allocator;
  return &allocator;
}

namespace {
// The program-heap block under the import allocator, or null.
void* g_importBlock = nullptr;
// Recorded together with g_importBlock once InitOver has succeeded, so a release detaches only an
// allocator that was set up over that block.
hxgl::CSafeMemoryAllocator* g_importAllocator = nullptr;
}  // namespace

bool CreateImageImportBuffer(hxgl::CSafeMemoryAllocator* allocator) {
  // The old state and arena must go before the allocator is set up again, since the old picture
  // buffer was taken from that arena.
  ReleaseImageImportBuffer();
  if (allocator == nullptr) return false;
  void* arena = GetProgramHeap().heap.AllocObject(kImportAllocatorBytes);
  if (arena == nullptr) return false;
  // Nothing has been recorded in the globals at this point, so a failed set-up has to give the
  // arena back itself.
  if (!allocator->InitOver(arena, kImportAllocatorBytes)) {
    GetProgramHeap().heap.Free(arena);
    return false;
  }
  // Recorded before the state is built. If the state then finds no room, the arena still has an
  // owner and the next ReleaseImageImportBuffer returns it.
  g_importBlock = arena;
  g_importAllocator = allocator;
  return GetImportState(allocator) != nullptr;
}

void ReleaseImageImportBuffer() {
  // The order matters: freeing the state hands its picture back to the import allocator, which
  // must still be attached, and the arena can go only after the allocator has let go of it. With
  // nothing allocated, each step does nothing, so repeated calls do no harm.
  FreeImportState();
  if (g_importAllocator != nullptr) g_importAllocator->Detach();
  if (g_importBlock != nullptr) GetProgramHeap().heap.Free(g_importBlock);
  g_importBlock = nullptr;
  g_importAllocator = nullptr;
}

ImportState* GetImportState(hxgl::IMemoryAllocator* allocator) {
  if (g_importState != nullptr) return g_importState;
  // The path and name lists alone take 2 x 2,048 x 256 = 1,048,576 bytes. The state comes from the
  // program heap and not from the import allocator, which serves the decoders and the picture.
  void* block = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(sizeof(ImportState)), 16);
  if (block == nullptr) return nullptr;
  // Zeroing leaves the textures and the picture null, the counts 0 and the flags clear; the lines
  // below set just the fields that start otherwise.
  std::memset(block, 0, sizeof(ImportState));
  ImportState* state = static_cast<ImportState*>(block);
  state->allocator = allocator;
  state->state = kImportStateSetUp;
  state->previousState = kImportStateSetUp;
  state->result = kImportResultNone;
  g_importState = state;
  return state;
}

ImportState* FindImportState() { return g_importState; }

void FreeImportState() {
  ImportState* state = g_importState;
  if (state == nullptr) return;
  hxgl::HoldTexContext(&state->previewTexture, nullptr);
  ReleaseAndClear(&state->convertedTexture);
  // The picture goes back to the allocator stored in the state, the state block itself to the
  // program heap; the two must not be mixed up.
  if (state->picture != nullptr && state->allocator != nullptr) state->allocator->Free(state->picture);
  GetProgramHeap().heap.Free(state);
  g_importState = nullptr;
}

bool AllocImportPicture(ImportState* state) {
  if (state == nullptr) return false;
  // The state and result change even when the buffer cannot be had, so the return value is what
  // tells whether there is one.
  state->state = kImportStateFinished;
  state->previousState = kImportStateFinished;
  state->result = kImportResultNone;
  return EnsurePicture(state);
}

// ---------------------------------------------------- folders and scan ---

void SetImportFolderWords(const char* maker, const char* product) {
  CopyWord(g_makerWord, maker);
  CopyWord(g_productWord, product);
}

bool BuildImportFolder(const char* leaf, char* out, uint32_t size) {
  if (leaf == nullptr || out == nullptr) return false;
  char documents[pf::os::kMaxPath];
  if (!pf::os::GetDocumentsFolder(documents, sizeof(documents), true)) return false;
  // The documents folder ends in its separator already.
  const int n = std::snprintf(out, size, "%s%s\\%s\\%s\\", documents, g_makerWord, g_productWord, leaf);
  // snprintf returns the length the whole path needs, so n equal to size already means that the
  // last character was cut off.
  if (n < 0 || static_cast<uint32_t>(n) >= size) return false;
  // A path that already exists as a directory is accepted without trying to create it.
  const uint32_t attributes = pf::os::GetFileAttributes(out);
  if (attributes != pf::os::kInvalidFileAttributes && (attributes & pf::os::kAttributeDirectory) != 0) return true;
  const uint32_t made = pf::os::CreateDirectoryTree(out);
  // Both 0 and 183 from CreateDirectoryTree count as success.
  return made == 0 || made == 183;
}

// Appends from fileCount on and does not clear the list itself, so the caller must zero the count
// first, as ResetImportState does. A full list ends the scan early and still returns true.
bool ScanImportFolder(ImportState* state) {
  if (state == nullptr) return false;
  char folder[pf::os::kMaxPath];
  if (!BuildImportFolder("Import", folder, sizeof(folder))) return false;
  // The folder has at most kMaxPath - 1 characters, so the three of the pattern and the terminator
  // fit in the 4 extra bytes.
  char pattern[pf::os::kMaxPath + 4];
  std::snprintf(pattern, sizeof(pattern), "%s*.*", folder);
  pf::os::FindData data;
  std::unique_ptr<pf::os::CFind> find(pf::os::CFind::First(pattern, &data));
  // An empty folder lists nothing at all, which is no error.
  if (find == nullptr) return pf::os::GetFileAttributes(folder) != pf::os::kInvalidFileAttributes;
  do {
    // In a do-while loop continue jumps to the condition, so a skipped entry still moves on to the
    // next one.
    if ((data.attributes & pf::os::kAttributeDirectory) != 0) continue;
    if (!IsImportExtension(data.name)) continue;
    if (state->fileCount >= kImportMaxFiles) break;
    char* path = state->paths[state->fileCount];
    // The entry counts only once fileCount goes up, so a rejected path is overwritten by the next
    // file. With a folder of 40 characters, a name of 215 just fits (255 and the terminator) and
    // one of 216 is skipped.
    const int n = std::snprintf(path, kImportNameBytes, "%s%s", folder, data.name);
    // A path that does not fit would name another file.
    if (n < 0 || static_cast<uint32_t>(n) >= kImportNameBytes) continue;
    const size_t nameLength = std::strlen(data.name);  // shorter than the path, so it fits
    std::memcpy(state->names[state->fileCount], data.name, nameLength + 1);
    ++state->fileCount;
  } while (find->Next(&data));
  return true;
}

// ------------------------------------------------------------ stepping ---

void ResetImportState(ImportState* state, int32_t slot) {
  if (state == nullptr) return;
  state->previousState = kImportStateFinished;
  state->result = kImportResultNone;
  state->spare = 0;
  state->confirm = 0;
  state->cancel = 0;
  state->stepped = 0;
  state->slot = slot;
  ReleaseAndClear(&state->convertedTexture);
  state->hasPicture = 0;
  state->state = kImportStateChoosing;
  // Must be 0 before the scan, which appends to the list.
  state->fileCount = 0;
  state->currentIndex = 0;
  state->convertedWidth = 0;
  state->convertedHeight = 0;
  if (!ScanImportFolder(state)) {
    state->state = kImportStateFinished;
    state->result = kImportResultFolderError;
    return;
  }
  if (state->fileCount == 0) {
    state->state = kImportStateFinished;
    state->result = kImportResultNoFiles;
    return;
  }
  // The result is ignored on purpose of the flow: a first file that cannot be decoded leaves the
  // state choosing, with hasPicture 0, so another file can still be picked.
  DecodeCurrentImportFile(state);
  state->state = kImportStateChoosing;
}

bool DecodeCurrentImportFile(ImportState* state) {
  if (state == nullptr) return false;
  // The old picture is dropped before anything can fail, so each false return below leaves a null
  // texture, hasPicture 0 and a size of 0 x 0.
  ReleaseAndClear(&state->convertedTexture);
  state->hasPicture = 0;
  state->convertedWidth = 0;
  state->convertedHeight = 0;
  // Also covers an empty list, where index 0 is not below a count of 0.
  if (state->currentIndex >= state->fileCount) return false;
  // The holder is destroyed on every way out of the function, so the decoder got from it is used
  // only within this call.
  std::unique_ptr<CDecoder> holder(new (std::nothrow) CDecoder(state->allocator));
  if (holder == nullptr) return false;
  CDecoderBase* decoder = GetDecoderFor(holder.get(), state->paths[state->currentIndex]);
  if (decoder == nullptr || decoder->Allocate() != 0) return false;
  int32_t w = 0;
  int32_t h = 0;
  // The decoded picture goes into the converted texture; the state's picture buffer is not filled
  // until the choice is confirmed.
  state->convertedTexture = decoder->Decode(state->paths[state->currentIndex], &w, &h);
  decoder->Release();
  if (state->convertedTexture == nullptr) return false;
  state->hasPicture = 1;
  state->convertedWidth = w;
  state->convertedHeight = h;
  return true;
}

void ApplyImportStep(ImportState* state) {
  if (state == nullptr) return;
  // Cancel is tested first, so it wins when both flags are set. Neither flag is cleared here;
  // ResetImportState does that.
  if (state->cancel != 0) {
    state->state = kImportStateFinished;
    state->result = kImportResultCancelled;
    return;
  }
  if (state->confirm == 0) {
    // With neither flag set the current file is decoded again on each step, which is how a changed
    // currentIndex reaches the preview.
    DecodeCurrentImportFile(state);
    return;
  }
  state->state = kImportStateFinished;
  if (state->convertedTexture == nullptr) {
    state->result = kImportResultNoPicture;
    return;
  }
  // The buffer must exist before the texture is read back into it, and the short-circuit keeps
  // that order. Either failure is reported as a failed save.
  if (!EnsurePicture(state) || !ReadTexturePixels(state->convertedTexture, state->picture)) {
    state->result = kImportResultSaveFailed;
    return;
  }
  state->result = SaveImportImage(state, state->slot) ? kImportResultSaved : kImportResultSaveFailed;
}

void ImportStep(ImportState* state) {
  if (state == nullptr) return;
  // previousState follows the state only after the first step and while the result is outside
  // 0..6. After a reset, step one leaves it at 0 and step two, with result -1, copies 1. If step
  // two also saves, result 0 makes step three leave that 1 in place.
  if (state->stepped == 0 || (state->result >= 0 && state->result <= 6)) {
    state->stepped = 1;
  } else {
    state->previousState = state->state;
  }
  // Only the choosing state acts, so once finished, further steps change no result until a reset.
  if (state->state == kImportStateChoosing) ApplyImportStep(state);
}

bool BuildImportTexture(const ImportState* state, int32_t screenWidth, int32_t screenHeight) {
  if (state == nullptr || state->state < 1 || state->state > 4 || state->fileCount == 0 ||
      state->convertedTexture == nullptr) {
    return false;
  }
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || !device->InScene()) return false;
  // A 2D pass is opened, and later ended, only when the caller is not in screen space already; a
  // pass of the caller's must stay open.
  const bool ownPass = !device->InScreenSpace();
  if (ownPass && !device->Begin2D()) return false;
  // Stage 0: texture times the (white) vertex colour.
  constexpr uint32_t kTextureTimesColour = 3;
  device->SetBatchMode(nullptr, kTextureTimesColour);
  device->SetTexture(0, &state->convertedTexture->slot);
  const float width = static_cast<float>(screenWidth);
  const float height = static_cast<float>(screenHeight);
  const float left = width * 733.0f / 1280.0f;
  const float top = height * 187.0f / 720.0f;
  // The side comes from the width for both directions, so the preview stays square at any aspect
  // ratio. On 1920 x 1080 left is 1099.5, top 280.5 and side 511.5, giving a rectangle from
  // (1099.5, 280.5) to (1611, 792).
  const float side = width * 341.0f / 1280.0f;
  const float rect[4] = {left, top, left + side, top + side};
  static constexpr float kWholeTexture[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  device->DrawRectF(rect, kWholeTexture, hxgl::S_DX9_GD_COLOR{255, 255, 255, 255}, 0.0f);
  if (ownPass) device->End2D();
  return true;
}

// -------------------------------------------------------- picture files ---

namespace {

bool BuildPictureFilePath(int32_t slot, char* out, uint32_t size) {
  // The range keeps the number at two digits: slot 7 gives ImportImageSave07.dat. Building the
  // folder creates it when missing, for a load as well as a save.
  if (slot < 0 || slot > 99) return false;
  char folder[pf::os::kMaxPath];
  if (!BuildImportFolder("Savedata", folder, sizeof(folder))) return false;
  const int n = std::snprintf(out, size, "%sImportImageSave%02d.dat", folder, static_cast<int>(slot));
  return n > 0 && static_cast<uint32_t>(n) < size;
}

bool WriteAll(const char* path, const uint8_t* bytes, uint32_t size) {
  std::unique_ptr<pf::os::CFile> file(
      pf::os::CFile::Open(path, pf::os::kGenericWrite, 0, pf::os::Disposition::kCreateAlways));
  if (file == nullptr) return false;
  uint32_t done = 0;
  // A short write counts as failure even when Write reports success. The file object is destroyed
  // on return, before SaveImportImage moves the file.
  return file->Write(bytes, size, &done) && done == size && file->Flush();
}

}  // namespace

bool SaveImportImage(ImportState* state, int32_t slot) {
  if (state == nullptr) return false;
  // Cleared first, so every failure below leaves the flag at 0.
  state->saved = 0;
  if (state->picture == nullptr) return false;
  char path[pf::os::kMaxPath];
  if (!BuildPictureFilePath(slot, path, sizeof(path))) return false;
  char temporary[pf::os::kMaxPath + 8];
  std::snprintf(temporary, sizeof(temporary), "%s.tmp", path);
  // The old picture stays whole until the new one is complete.
  if (!WriteAll(temporary, state->picture, kImportPictureBytes)) {
    pf::os::DeleteFile(temporary);
    return false;
  }
  // A read-only target would make the replacing move fail, so its attributes are reset first.
  const uint32_t attributes = pf::os::GetFileAttributes(path);
  if (attributes != pf::os::kInvalidFileAttributes && (attributes & pf::os::kAttributeReadOnly) != 0) {
    pf::os::SetFileAttributes(path, pf::os::kAttributeNormal);
  }
  if (!pf::os::MoveFile(temporary, path, true)) {
    // The old picture file is still in place here; only the temporary one is removed.
    pf::os::DeleteFile(temporary);
    return false;
  }
  state->saved = 1;
  return true;
}

int32_t LoadImportImage(const ImportState* state, int32_t slot, uint8_t* destination) {
  if (state == nullptr || destination == nullptr) return -1;
  char path[pf::os::kMaxPath];
  if (!BuildPictureFilePath(slot, path, sizeof(path))) return -1;
  // The file is read into a buffer of its own first, so a failed read leaves the destination as it
  // was.
  void* buffer = GetProgramHeap().heap.AllocAligned(kImportPictureBytes, 16);
  if (buffer == nullptr) return -1;
  const int32_t read = ReadWholeFile(path, buffer, kImportPictureBytes);
  if (read >= 0) {
    std::memcpy(destination, buffer, static_cast<uint32_t>(read));
    // A file of 100 bytes gives those 100 and zeros for the rest; an empty one gives a picture of
    // zeros and returns 0, which is not an error.
    std::memset(destination + read, 0, kImportPictureBytes - static_cast<uint32_t>(read));
  }
  GetProgramHeap().heap.Free(buffer);
  return read;
}

#pragma once
// Picture import of the banner designer: the import state, the scan of the
// import folder below the documents folder, decoding the chosen file into a
// 256 x 256 picture, and the numbered picture files in the save folder.
//
// Sections: the state block, folders and scan, stepping, picture files.
//
// The file being shown is drawn, fitted, into the converted texture the
// designer previews (hasPicture set); without a graphics device nothing can
// be shown. Confirming reads that texture back into the picture buffer and
// saves it.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/safe_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/picture/import_picture.h"

inline constexpr uint32_t kImportMaxFiles = 2048;
inline constexpr uint32_t kImportNameBytes = 256;
// The picture-import allocator's block.
inline constexpr uint32_t kImportAllocatorBytes = 0xa00000;

enum : uint32_t {
  kImportStateFinished = 0,
  kImportStateChoosing = 1,
  kImportStateSetUp = 5,
};

enum : int32_t {
  kImportResultNone = -1,
  kImportResultSaved = 0,
  kImportResultCancelled = 1,
  kImportResultNoPicture = 2,
  kImportResultFolderError = 4,
  kImportResultNoFiles = 6,
  // The picture was confirmed but its file could not be written.
  kImportResultSaveFailed = 7,
};

struct ImportState {
  hxgl::IMemoryAllocator* allocator;  // decoders and the picture buffer
  uint32_t state;
  uint32_t previousState;
  int32_t result;
  uint32_t spare;
  uint8_t* picture;  // kImportPictureBytes from the allocator
  hxgl::CDX9TexContext* previewTexture;
  int32_t convertedWidth;
  int32_t convertedHeight;
  int32_t slot;
  uint8_t saved;
  uint8_t confirm;
  uint8_t cancel;
  uint8_t stepped;
  char paths[kImportMaxFiles][kImportNameBytes];
  char names[kImportMaxFiles][kImportNameBytes];
  uint32_t currentIndex;
  hxgl::CDX9Texture* convertedTexture;  // the fitted picture, 256 x 256
  uint32_t fileCount;
  // Set while the converted texture holds the current file's picture.
  uint8_t hasPicture;
};

// ------------------------------------------------------- the state block ---

// The picture-import allocator: one process-wide binned heap, serialised
// by the system allocator lock, over a block of the program heap.
// CreateImportAllocator returns its record (not set up until the buffer
// exists). CreateImageImportBuffer first tears down any earlier buffer,
// then takes kImportAllocatorBytes + 32 bytes from the program heap, sets
// the allocator up over the 16-aligned arena inside and builds the import
// state with it; false when the heap has no room. ReleaseImageImportBuffer
// frees the state with its textures and picture, detaches the allocator
// and returns the block.
hxgl::CSafeMemoryAllocator* CreateImportAllocator();
bool CreateImageImportBuffer(hxgl::CSafeMemoryAllocator* allocator);
void ReleaseImageImportBuffer();

// The state, built on first use from the program heap (null when it has no
// room) with `allocator` and reset to state 5. Later calls return it as it
// is, whatever allocator they pass.
ImportState* GetImportState(hxgl::IMemoryAllocator* allocator);
// The state when it exists; never makes one (the lists that only count
// the pictures found read it through this).
ImportState* FindImportState();
// Releases the textures and the picture buffer and frees the block.
void FreeImportState();
// Takes the picture buffer from the allocator (state 0, previous 0, result
// -1); true when the state has one.
bool AllocImportPicture(ImportState* state);

// ---------------------------------------------------- folders and scan ---

// The maker and product words of both folders' names, copied (truncated to
// 63 bytes; null is empty). They are the program's own texts (built-in
// settings texts 17 and 41), which the shell sets once at start-up; until
// then both are empty.
void SetImportFolderWords(const char* maker, const char* product);
// "U:\<maker>\<product>\<leaf>\" into `out`, the folder created when
// missing. False without a documents folder, when the folder cannot be
// made or the path does not fit.
bool BuildImportFolder(const char* leaf, char* out, uint32_t size);
// Lists the picture files of the import folder into paths and names (at
// most 2,048). False when the folder cannot be built or listed.
bool ScanImportFolder(ImportState* state);

// ------------------------------------------------------------ stepping ---

void ResetImportState(ImportState* state, int32_t slot);
// Decodes the current file into the picture buffer; true when it holds a
// picture afterwards.
bool DecodeCurrentImportFile(ImportState* state);
void ApplyImportStep(ImportState* state);
void ImportStep(ImportState* state);
// Draws the converted texture as the designer's square preview on the
// screen of screenWidth x screenHeight: left edge at 733/1,280 of the
// width, top edge at 187/720 of the height, side 341/1,280 of the width,
// the whole texture, while the state is 1..4 and there are files. Queued
// on the device's 2D batch when the caller is in screen space, else drawn
// in a 2D pass of its own; needs a scene. True when it was queued.
bool BuildImportTexture(const ImportState* state, int32_t screenWidth, int32_t screenHeight);

// -------------------------------------------------------- picture files ---

// Writes the picture buffer as picture file `slot` of the save folder,
// through a temporary file renamed over the old one. The saved flag is set
// only when the whole file was written.
bool SaveImportImage(ImportState* state, int32_t slot);
// Reads picture file `slot` of the save folder into `destination`
// (kImportPictureBytes), zeros after a short file. The bytes read, or -1
// (destination untouched) when there is no file, it is larger than a
// picture or cannot be read.
int32_t LoadImportImage(const ImportState* state, int32_t slot, uint8_t* destination);

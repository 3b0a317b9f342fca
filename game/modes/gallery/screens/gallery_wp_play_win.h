#pragma once
// CGalleryWpPlayWin: the gallery's full-screen wallpaper viewer. The
// picture is read whole into the viewer's own buffer by the process-wide
// background file load on reader 0 while the window opens, made a texture
// once the read has finished and faded in over 12 ticks; cancel returns to
// the wallpaper list. The viewer never frees its buffer or its texture
// while its read may still write into the buffer.
//
// A picture that cannot be shown (larger than the buffer, missing, or a
// failed read or decode) leaves the screen black and lets cancel go back.
//
// Threads: the thread that steps the gallery screen (the main thread: the
// viewer polls the background readers); the read runs on reader 0.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// The file whose size the buffer takes: the first full-screen wallpaper.
inline constexpr int32_t kGalleryWallpaperPictureBase = 28295;
inline constexpr int32_t kGalleryWallpaperFadeTicks = 12;
inline constexpr int32_t kGalleryWallpaperGuideRow = 193;

// The archive file of wallpaper w's full-screen picture; the first
// picture for an id outside 0..999.
int32_t GetGalleryWallpaperPicture(int32_t wallpaper);
// The picture's alpha after `counter` ticks of the fade (0..12): 0 at the
// start, slowly at first, 255 from 12 on.
uint8_t GalleryWallpaperFadeAlpha(int32_t counter);

// Where the viewer's read stands.
enum GALLERY_WP_READ_ID : int32_t {
  GALLERY_WP_READ_NONE = 0,     // nothing asked for
  GALLERY_WP_READ_WAITING = 1,  // the reader still holds another load: queued once it is gone
  GALLERY_WP_READ_QUEUED = 2,   // our load is at the reader
  GALLERY_WP_READ_FAILED = 3,   // nothing to show
};

class CGalleryWpPlayWin : public CPartWindow {
 public:
  CGalleryWpPlayWin() = default;
  // Waits for its read, then lets go of the texture and the buffer.
  ~CGalleryWpPlayWin() override;
  CGalleryWpPlayWin(const CGalleryWpPlayWin&) = delete;
  CGalleryWpPlayWin& operator=(const CGalleryWpPlayWin&) = delete;

  // Slot 13 (the owner links the window): the buffer, as large as the
  // first full-screen picture, from the program heap; kept when it exists.
  void OnOpen() override;
  // Slot 6: while loaded (or when nothing can be shown), cancel plays UI
  // sound 5 and calls the end callback with its owner.
  bool Input() override;
  // Slot 15: at rest, the fade runs once loaded; else the read is queued
  // or polled, and a finished one becomes the texture.
  void AfterUpdate() override;
  // Slot 16: the 15 tiles from the texture with the fade's alpha.
  void Prepare() override;
  // Slot 17: the tiles onto the 2D draw list.
  void QueueContents() override;

  uint8_t* buffer = nullptr;
  uint32_t bufferBytes = 0;
  hxgl::CDX9TexContext* texture = nullptr;
  int32_t fadeCounter = 0;
  uint8_t loaded = 0;
  CPrimSprt tiles[kTiledBackgroundTiles];
  // The picture asked for, its size and where its read stands.
  int32_t pictureId = kGalleryWallpaperPictureBase;
  uint32_t pictureBytes = 0;
  GALLERY_WP_READ_ID read = GALLERY_WP_READ_NONE;
};

// Starts showing wallpaper w: its picture's read is asked for (a load the
// reader still holds is left alone and ours queued after it), the screen
// guide hidden and the window opening over 12 frames unless it is.
void OpenGalleryWallpaperView(int32_t wallpaper, CGalleryWpPlayWin* window);
// Waits for the read, gives the guide back, drops the texture and starts
// the 8-frame closing unless it is closing.
void CloseGalleryWallpaperView(CGalleryWpPlayWin* window);

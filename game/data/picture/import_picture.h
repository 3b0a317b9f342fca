#pragma once
// The picture of the banner designer's import: a 256 x 256 picture of 4
// bytes a pixel (blue, green, red, alpha), top row first, exactly as it is
// stored in a picture file; and the helpers every decoder shares: reading a
// whole file, fitting decoded pixels into a 256 x 256 render-target texture
// by one textured draw on the graphics device, and reading that texture
// back.

#include <cstdint>

namespace hxgl {
class CDX9Texture;
}  // namespace hxgl

inline constexpr uint32_t kImportPictureSide = 256;
inline constexpr uint32_t kImportPictureBytes = kImportPictureSide * kImportPictureSide * 4;  // 0x40000
static_assert(kImportPictureBytes == 262144);
// The largest side a decoder accepts.
inline constexpr int32_t kImportMaxSide = 1024;

// Reads the file at `path` (engine path) into `buffer`. The number of bytes
// read, or -1 when the file cannot be opened, is larger than `capacity` or
// cannot be read. The file is closed in every case.
int32_t ReadWholeFile(const char* path, void* buffer, uint32_t capacity);

// The size a w x h picture gets inside the picture: larger pictures are
// shrunk to 256 on their longer side keeping the aspect ratio, smaller ones
// keep their size. A side never shrinks below 1 pixel.
void FitImportSize(int32_t w, int32_t h, int32_t* outWidth, int32_t* outHeight);

// Draws `pixels` (h rows of w pixels, 4 * w bytes apart, top row first)
// into a new 256 x 256 A8R8G8B8 render-target texture of the process-wide
// device: cleared to 0, then the picture at its top-left corner at its
// fitted size (FitImportSize), sampled linearly. The fitted size goes to
// outWidth and outHeight where they are not null. Null (and nothing kept)
// for null pixels, w or h outside 1..1,024, without a device, inside an
// open scene, or when a texture cannot be made.
hxgl::CDX9Texture* ConvertImportPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t* outWidth,
                                       int32_t* outHeight);

// Copies the pixels of a 256 x 256 A8R8G8B8 render-target texture into
// `destination` (kImportPictureBytes, top row first) through a
// system-memory surface of the process-wide device. False, with the
// destination untouched, without a device, for a texture that is not such
// a target or when the read-back fails.
bool ReadTexturePixels(const hxgl::CDX9Texture* texture, uint8_t* destination);

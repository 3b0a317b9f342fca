// Sections: buffers, the library's error exit, decoding.
#include "game/data/picture/jpg_decoder.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "engine/core/memory/alloc_tag.h"
#include "game/data/picture/import_picture.h"
#include "pf/os/file.h"

// ------------------------------------------------------------- buffers ---

int32_t CJpgDecoder::Allocate() {
  if (pixels_ != nullptr) return 0;
  if (allocator_ == nullptr) return -1;
  pixels_ = static_cast<uint8_t*>(allocator_->Alloc(kPixelBytes, kGameWorkTag));
  return pixels_ == nullptr ? -1 : 0;
}

int32_t CJpgDecoder::Release() {
  if (pixels_ != nullptr) allocator_->Free(pixels_);
  pixels_ = nullptr;
  return 0;
}

// ------------------------------------------------ the library's error exit ---

namespace {

// The library's default error exit ends the process; this one jumps back
// into DecodeJpeg, which then reports failure. Nothing with a destructor
// lives between the setjmp and the library calls, so the jump skips none.
struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf back;
};

void JpegErrorExit(j_common_ptr info) {
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(manager->back, 1);
}

// Warnings (a truncated stream among them) are not failures for the
// library, but a picture with a missing part is not worth importing.
void JpegEmitMessage(j_common_ptr info, int level) {
  if (level < 0) JpegErrorExit(info);
}

// Plain C-style so that the setjmp frame holds only trivial objects.
bool DecodeJpeg(FILE* file, uint8_t* pixels, int32_t* width, int32_t* height) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  errors.base.emit_message = JpegEmitMessage;
  if (setjmp(errors.back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (info.image_width < 1 || info.image_height < 1 || info.image_width > static_cast<uint32_t>(kImportMaxSide) ||
      info.image_height > static_cast<uint32_t>(kImportMaxSide)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = 1;
  // Greyscale and CMYK sources are converted too, so every scanline holds
  // three bytes a pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || info.output_width != info.image_width ||
      info.output_height != info.image_height) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const uint32_t w = info.output_width;
  // The scanline lands in the row's own last three quarters and is spread
  // forwards into four bytes a pixel, so no second buffer is needed.
  while (info.output_scanline < info.output_height) {
    uint8_t* row = pixels + info.output_scanline * w * 4u;
    uint8_t* rgb = row + w;
    JSAMPROW rows[1] = {rgb};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t r = rgb[x * 3u];
      const uint8_t g = rgb[x * 3u + 1u];
      const uint8_t b = rgb[x * 3u + 2u];
      row[x * 4u] = b;
      row[x * 4u + 1u] = g;
      row[x * 4u + 2u] = r;
      row[x * 4u + 3u] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(info.output_height);
  return true;
}

}  // namespace

// ------------------------------------------------------------ decoding ---

bool CJpgDecoder::DecodePixels(const char* path) {
  width_ = 0;
  height_ = 0;
  if (pixels_ == nullptr || path == nullptr) return false;
  FILE* file = pf::os::FOpen(path, "rb");
  if (file == nullptr) return false;
  int32_t w = 0;
  int32_t h = 0;
  const bool ok = DecodeJpeg(file, pixels_, &w, &h);
  std::fclose(file);
  if (!ok) return false;
  width_ = w;
  height_ = h;
  return true;
}

hxgl::CDX9Texture* CJpgDecoder::Decode(const char* path, int32_t* width, int32_t* height) {
  if (!DecodePixels(path)) return nullptr;
  return ConvertImportPixels(pixels_, width_, height_, width, height);
}

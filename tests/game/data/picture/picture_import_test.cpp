// Sections: fixture and file makers, extensions and scan, BMP decoding,
// JPEG decoding, the import flow and picture files.
#include "game/data/picture/picture_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/data/picture/decoder.h"
#include "pf/os/path.h"
#include "pf/wnd.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/sample_bytes.h"
#include "tools/data_writers/le_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using datawriters::PutLe;

// ------------------------------------------------ fixture and file makers ---

// The colour of pixel (x, y) counted from the top row, in blue, green, red.
uint8_t Channel(int32_t x, int32_t y, int c) { return static_cast<uint8_t>(x * 7 + y * 13 + c * 50); }

// An uncompressed BMP; the pixel of palette index i in 8-bit files is
// (i, i + 1, i + 2).
Bytes MakeBmp(int32_t w, int32_t h, uint32_t bits, bool topDown) {
  // Bytes outside the pixels, such as row padding, keep what MakeBmpFile gave them; only the
  // palette and the pixels are filled in here.
  const uint32_t pitch = BmpRowPitch(w, bits);
  const uint32_t offset = BmpPixelOffset(bits);
  Bytes b = MakeBmpFile(w, h, bits, topDown);
  if (bits == 8) {
    for (uint32_t i = 0; i < 256; ++i) {
      // The palette starts at byte 54, after the 14-byte file header and the 40-byte info header,
      // with four bytes an entry. The sums wrap, so index 255 has green 0 and red 1.
      b[54 + i * 4] = static_cast<uint8_t>(i);
      b[55 + i * 4] = static_cast<uint8_t>(i + 1);
      b[56 + i * 4] = static_cast<uint8_t>(i + 2);
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    // Bottom-up files store the last row first. With 21 rows, row 2 from the top is row 18 in the
    // file.
    const int32_t fileRow = topDown ? y : h - 1 - y;
    uint8_t* row = b.data() + offset + static_cast<uint32_t>(fileRow) * pitch;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 8) {
        // The index equals the blue channel, so blue matches the deeper files while green and red
        // follow the palette.
        row[x] = Channel(x, y, 0);
      } else {
        const uint32_t n = bits / 8;
        for (uint32_t c = 0; c < 3; ++c) row[static_cast<uint32_t>(x) * n + c] = Channel(x, y, static_cast<int>(c));
        // Alpha 0x80 differs from the 255 that files without alpha get, so a decoder that
        // overwrote it would be noticed.
        if (n == 4) row[static_cast<uint32_t>(x) * 4 + 3] = 0x80;
      }
    }
  }
  return b;
}

// A JPEG made with libjpeg's compressor, of `components` 1 (grey) or 3;
// every sample is `value`, or ramp(x, y) when a ramp is given.
bool WriteJpeg(const std::string& native, uint32_t w, uint32_t h, int components, uint8_t value,
               uint8_t (*ramp)(uint32_t x, uint32_t y) = nullptr) {
  FILE* file = std::fopen(native.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler must be in place before the compressor is created. libjpeg's standard
  // handler ends the process on a fatal error, so false is returned only when the file cannot be
  // opened.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  // jpeg_set_defaults derives its settings from the input colour space, so this comes before it.
  // The quality comes after it, or the defaults would replace it.
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(w * static_cast<uint32_t>(components), value);
  while (info.next_scanline < h) {
    // One row buffer serves the whole picture. Without a ramp it keeps the constant value it was
    // filled with; with one it is rewritten for each row.
    if (ramp != nullptr) {
      for (uint32_t i = 0; i < row.size(); ++i) {
        // Dividing by the component count turns the sample index into a column: with three
        // components, samples 6 to 8 belong to pixel 2. The three get the same value, so the
        // picture is grey.
        row[i] = ramp(i / static_cast<uint32_t>(components), info.next_scanline);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The file is closed after jpeg_finish_compress, which still writes the buffered rest and the
  // end marker.
  std::fclose(file);
  return true;
}

// The fixture replaces two memory sources with its own arenas: the program heap and the allocator
// that holds the import state and the decoders' buffers. Files go to a sandbox documents folder,
// and a small window carries the graphics device the decoders draw with.
class PictureImportTest : public ::testing::Test {
 protected:
  // Room for the 10 MiB import buffer besides the state and the picture.
  static constexpr uint32_t kHeapBytes = 16u << 20;

  PictureImportTest() : heapArena_(std::calloc(1, kHeapBytes)), importArena_(std::calloc(1, kImportAllocatorBytes)) {}
  ~PictureImportTest() override {
    // The state is freed while the arena below it still exists. Clean-up sits in the destructor,
    // so the process-wide settings are put back even when SetUp or the test stopped halfway.
    FreeImportState();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    SetImportFolderWords(nullptr, nullptr);
    pf::os::SetDocumentsFolderHidden(false);
    std::free(importArena_);
    // No later test may find the heap over freed memory.
    GetProgramHeap().heap.Init(nullptr, 0);
    std::free(heapArena_);
  }

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(heapArena_, kHeapBytes, true));
    ASSERT_TRUE(allocator_.InitOver(importArena_, kImportAllocatorBytes));
    // The state is placed in the import allocator, so the arena must have been set up by the line
    // before.
    state_ = GetImportState(&allocator_);
    ASSERT_NE(state_, nullptr);
    SetImportFolderWords("Maker", "Product");
    // The decoders draw into a render target of the process-wide device.
    window_ = pf::testkit::MakeTestWindow("PictureImportTest", 320, 240);
    hxgl::S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window_;
    param.reset.deviceWindow = window_;
    // The device needs the window for both focus and output, and the Reset below sets its display
    // mode before a test draws anything.
    device_ = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
    ASSERT_NE(device_, nullptr);
    const hxgl::S_DX9_GD_DISPLAY_MODE mode;
    ASSERT_TRUE(device_->Reset(&mode, true));
  }

  // The picture a decode drew, read back (the texture is released).
  Bytes ReadBack(hxgl::CDX9Texture* texture) const {
    // The 0xCC filling makes bytes that are not written stand out from the zeros expected outside
    // the fitted picture.
    Bytes picture(kImportPictureBytes, 0xCC);
    EXPECT_NE(texture, nullptr);
    // A function that returns a value cannot use ASSERT, so a missing texture is reported and the
    // filler returned. The caller's checks then fail instead of reading through null.
    if (texture == nullptr) return picture;
    EXPECT_TRUE(ReadTexturePixels(texture, picture.data()));
    texture->Release();
    return picture;
  }

  // The same folder has two spellings: this one is for the test's own file access, while
  // ImportPath gives the U: path that the code under test expects.
  std::string Folder(const char* leaf) const { return sandbox_.Documents() + "/Maker/Product/" + leaf + "/"; }
  void WriteImport(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories(Folder("Import"));
    // Writing an existing name replaces the file, which lets the loops below reuse one name for
    // case after case.
    std::ofstream(Folder("Import") + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ImportPath(const std::string& name) const { return "U:\\Maker\\Product\\Import\\" + name; }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  pf::wnd::HWnd window_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  void* heapArena_;
  void* importArena_;
  hxgl::CMemoryAllocator allocator_;
  ImportState* state_ = nullptr;
};

// ---------------------------------------------------- extensions and scan ---

TEST(PictureImportNames, DecoderFollowsExactExtension) {
  struct Case {
    const char* path;
    int kind;  // 0 none, 1 JPEG, 2 BMP
  };
  // Extensions match when wholly lower case or wholly upper case; "Jpg" and "Bmp" are refused.
  // Only the last extension counts, so "d.bmp.txt" is no picture.
  const Case cases[] = {{"photo.JPEG", 1}, {"a.jpg", 1}, {"x.JPE", 1}, {"a.bmp", 2}, {"b.BMP", 2},
                        {"photo.Jpg", 0},  {"p.png", 0}, {"nodot", 0}, {"d.bmp.txt", 0}, {"x.Bmp", 0}};
  // No allocator is needed, because the test compares which decoder is picked and never decodes.
  CDecoder holder(nullptr);
  for (const Case& c : cases) {
    CDecoderBase* d = GetDecoderFor(&holder, c.path);
    CDecoderBase* want = c.kind == 1 ? static_cast<CDecoderBase*>(&holder.Jpg())
                         : c.kind == 2 ? static_cast<CDecoderBase*>(&holder.Bmp())
                                       : nullptr;
    EXPECT_EQ(d, want) << c.path;
  }
}

TEST_F(PictureImportTest, ScanListsOnlyPictureFilesNotFolders) {
  // A single byte of content is enough: the scan goes by name and leaves it to the decoder to find
  // out whether the file is a picture.
  for (const char* name : {"photo.JPEG", "a.bmp", "photo.Jpg", "photo.png", "nodot"}) WriteImport(name, Bytes{1});
  std::filesystem::create_directories(Folder("Import") + "dir.bmp");
  ASSERT_TRUE(ScanImportFolder(state_));
  ASSERT_EQ(state_->fileCount, 2u);
  // The list is in name order. "photo.JPEG" was written first and still comes second.
  EXPECT_STREQ(state_->names[0], "a.bmp");
  EXPECT_STREQ(state_->names[1], "photo.JPEG");
  EXPECT_EQ(std::string(state_->paths[1]), ImportPath("photo.JPEG"));
}

TEST_F(PictureImportTest, ScanStopsAt2048Files) {
  std::filesystem::create_directories(Folder("Import"));
  // 2049 files are one more than the list holds. The four-digit numbers make name order equal
  // number order, so f2048.bmp is the one left out.
  for (int i = 0; i < 2049; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "f%04d.bmp", i);
    std::ofstream(Folder("Import") + name).put('x');
  }
  ASSERT_TRUE(ScanImportFolder(state_));
  EXPECT_EQ(state_->fileCount, 2048u);
  EXPECT_STREQ(state_->names[2047], "f2047.bmp");
}

TEST_F(PictureImportTest, ResetReportsFolderErrorAndEmptyFolder) {
  pf::os::SetDocumentsFolderHidden(true);
  // With the documents folder hidden the import cannot start, so the state goes back to 0 and the
  // result tells why.
  ResetImportState(state_, 3);
  EXPECT_EQ(state_->state, 0u);
  EXPECT_EQ(state_->result, kImportResultFolderError);
  pf::os::SetDocumentsFolderHidden(false);
  // The same state is reset again without being recreated. This time the missing folder is made
  // and the result is that it holds no files.
  ResetImportState(state_, 3);
  EXPECT_EQ(state_->result, kImportResultNoFiles);
  EXPECT_TRUE(std::filesystem::is_directory(Folder("Import")));
}

// ---------------------------------------------------------- BMP decoding ---

TEST_F(PictureImportTest, BmpTopDownEqualsBottomUpForEveryDepth) {
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  for (uint32_t bits : {8u, 24u, 32u}) {
    WriteImport("up.bmp", MakeBmp(37, 21, bits, false));
    WriteImport("down.bmp", MakeBmp(37, 21, bits, true));
    ASSERT_TRUE(decoder.DecodePixels(ImportPath("up.bmp").c_str())) << bits;
    // Rows are widened to a multiple of 4 pixels, so 37 becomes 40. The height is left alone.
    ASSERT_EQ(decoder.PixelWidth(), 40);
    ASSERT_EQ(decoder.PixelHeight(), 21);
    // The pixels are copied because the next decode writes into the same buffer.
    const Bytes up(decoder.Pixels(), decoder.Pixels() + 40 * 21 * 4);
    ASSERT_TRUE(decoder.DecodePixels(ImportPath("down.bmp").c_str())) << bits;
    EXPECT_EQ(Bytes(decoder.Pixels(), decoder.Pixels() + 40 * 21 * 4), up) << bits;
    // Pixel (5, 2) from the top: its colour, alpha 255 (or the file's own).
    const uint8_t* px = up.data() + (2 * 40 + 5) * 4;
    // This is 5 * 7 + 2 * 13 = 61. Green is then 62 through the palette of the 8-bit file and 111
    // in the deeper ones.
    const uint8_t base = Channel(5, 2, 0);
    EXPECT_EQ(px[0], base) << bits;
    EXPECT_EQ(px[1], bits == 8 ? static_cast<uint8_t>(base + 1) : Channel(5, 2, 1)) << bits;
    EXPECT_EQ(px[3], bits == 32 ? 0x80 : 0xFF) << bits;
  }
}

TEST_F(PictureImportTest, Bmp101WideGives104PixelRowsWithClearedEnds) {
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  // First fill the pixel area everywhere, so stale bytes would show.
  Bytes wide = MakeBmp(104, 10, 32, true);
  // A 32-bit file has no palette, so its pixels start right behind the headers at byte 54.
  for (size_t i = 54; i < wide.size(); ++i) wide[i] = 0xEE;
  WriteImport("wide.bmp", wide);
  ASSERT_TRUE(decoder.DecodePixels(ImportPath("wide.bmp").c_str()));
  WriteImport("odd.bmp", MakeBmp(101, 10, 24, false));
  ASSERT_TRUE(decoder.DecodePixels(ImportPath("odd.bmp").c_str()));
  EXPECT_EQ(decoder.PixelWidth(), 104);
  for (int y = 0; y < 10; ++y) {
    const uint8_t* row = decoder.Pixels() + y * 104 * 4;
    // The last real pixel of a row is x = 100. The three after it, bytes 404 to 415, come from the
    // widening and must be cleared in each row.
    EXPECT_EQ(row[100 * 4], Channel(100, y, 0));
    for (int i = 101 * 4; i < 104 * 4; ++i) ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
  }
}

TEST_F(PictureImportTest, BmpFitsIntoThePicture) {
  struct Case {
    int32_t w, h, wantW, wantH;
  };
  // The longer side is brought down to 256 and smaller pictures are not enlarged. 100 x 300 gives
  // 100 * 256 / 300 = 85, rounded down. 1 x 1024 is first widened to 4 pixels, and a quarter of
  // that is 1.
  const Case cases[] = {{100, 300, 85, 256}, {200, 100, 200, 100}, {1024, 512, 256, 128}, {1, 1024, 1, 256}};
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  for (const Case& c : cases) {
    WriteImport("p.bmp", MakeBmp(c.w, c.h, 24, false));
    int32_t w = 0;
    int32_t h = 0;
    const Bytes picture = ReadBack(decoder.Decode(ImportPath("p.bmp").c_str(), &w, &h));
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    // Inside, opaque (a width that is no multiple of 4 brings the decoder's
    // cleared row ends in); outside the fitted area everything is zero.
    if (c.w % 4 == 0) {
      EXPECT_EQ(picture[3], 0xFF) << c.w << "x" << c.h;
    }
    // None of the cases fills both directions, so the last pixel of the 256 x 256 picture always
    // lies outside the fitted area.
    EXPECT_EQ(picture[(255u * 256u + 255u) * 4u + 3], 0) << c.w << "x" << c.h;
    // This is the first pixel of the row right below the fitted area, where a draw one row too
    // tall would show.
    if (c.wantH < 256) {
      EXPECT_EQ(picture[(static_cast<uint32_t>(c.wantH) * 256u) * 4u + 3], 0);
    }
  }
}

TEST_F(PictureImportTest, BadBmpGivesNoPicture) {
  struct Case {
    const char* what;
    size_t at;  // 0: none
    uint32_t value;
    uint32_t width;  // 2 or 4 bytes, 0: none
    size_t keep;  // bytes kept, 0: all
  };
  const Bytes good = MakeBmp(20, 10, 24, false);
  // The offsets are those of the BMP headers: 14 info size, 18 width, 22 height, 26 planes, 28
  // bits, 30 compression. 0xFFFFFBFF is -1025 as a signed height, a top-down picture one row over
  // the limit of 1024.
  const Case cases[] = {
      {"signature", 0, 0x4D43, 2, 0},  {"info size", 14, 12, 4, 0},      {"compression", 30, 1, 4, 0},
      {"planes", 26, 2, 2, 0},         {"16 bits", 28, 16, 2, 0},        {"width 0", 18, 0, 4, 0},
      {"width 1025", 18, 1025, 4, 0},  {"height 0", 22, 0, 4, 0},        {"height -1025", 22, 0xFFFFFBFFu, 4, 0},
      {"short rows", 0, 0, 0, good.size() - 5},  {"header only", 0, 0, 0, 54}, {"ten bytes", 0, 0, 0, 10},
      {"empty", 0, 0, 0, 1}};
  // One decoder takes all the cases in turn, so a failed decode must leave it ready for the next
  // file.
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  for (const Case& c : cases) {
    Bytes b = good;
    PutLe(&b, c.at, c.value, c.width);
    // Zero means that the whole file is kept, so the case named "empty" keeps one byte instead.
    if (c.keep != 0) b.resize(c.keep);
    WriteImport("bad.bmp", b);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(decoder.Decode(ImportPath("bad.bmp").c_str(), &w, &h), nullptr) << c.what;
  }
  // Callers that do not need the fitted size may pass null for both results.
  EXPECT_EQ(decoder.Decode(ImportPath("missing.bmp").c_str(), nullptr, nullptr), nullptr);
  std::vector<uint8_t> untouched(kImportPictureBytes, 0xCC);
  // On failure the target must stay as it was, so a caller's earlier picture survives a bad file.
  EXPECT_EQ(decoder.DecodeInto(ImportPath("missing.bmp").c_str(), untouched.data()), -1);
  EXPECT_EQ(untouched[0], 0xCC);
}

// --------------------------------------------------------- JPEG decoding ---

TEST_F(PictureImportTest, Jpeg1024x512BecomesTopLeft256x128) {
  std::filesystem::create_directories(Folder("Import"));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "big.jpg", 1024, 512, 3, 200));
  CJpgDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  int32_t w = 0;
  int32_t h = 0;
  const Bytes picture = ReadBack(decoder.Decode(ImportPath("big.jpg").c_str(), &w, &h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint8_t* px = picture.data() + (y * 256 + x) * 4;
      if (x < 256 && y < 128) {
        // The colour may be off by 2 because JPEG is lossy. Alpha is added by the decoder and must
        // be exact.
        ASSERT_NEAR(px[2], 200, 2) << x << "," << y;
        ASSERT_EQ(px[3], 255);
      } else {
        ASSERT_EQ(px[0] | px[1] | px[2] | px[3], 0) << x << "," << y;
      }
    }
  }
}

TEST_F(PictureImportTest, GreyJpegDecodesToGreyRgb) {
  std::filesystem::create_directories(Folder("Import"));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "grey.jpeg", 64, 48, 1, 90));
  CJpgDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  // This looks at the decoder's own pixels before any fitting. The width is a multiple of 4, so
  // they lie row after row without cleared ends.
  ASSERT_TRUE(decoder.DecodePixels(ImportPath("grey.jpeg").c_str()));
  ASSERT_EQ(decoder.Width(), 64);
  ASSERT_EQ(decoder.Height(), 48);
  for (uint32_t i = 0; i < 64u * 48u; ++i) {
    const uint8_t* px = decoder.Pixels() + i * 4;
    ASSERT_NEAR(px[0], 90, 2) << i;
    ASSERT_EQ(px[0], px[1]);
    ASSERT_EQ(px[1], px[2]);
    ASSERT_EQ(px[3], 255);
  }
}

TEST_F(PictureImportTest, BadJpegGivesNoPicture) {
  std::filesystem::create_directories(Folder("Import"));
  // This file is a valid JPEG, refused for its dimensions alone.
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "huge.jpg", 2000, 1000, 3, 10));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "ok.jpg", 64, 64, 3, 10));
  std::string whole;
  {
    std::ifstream in(Folder("Import") + "ok.jpg", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const Bytes bytes(whole.begin(), whole.end());
  WriteImport("short.jpg", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
  // Twenty bytes cover the 2-byte start marker and the 18-byte JFIF segment that libjpeg writes
  // first, so the file looks like a JPEG but describes no picture.
  WriteImport("header.jpg", Bytes(bytes.begin(), bytes.begin() + 20));
  WriteImport("junk.jpg", Bytes(500, 0x5A));
  WriteImport("empty.jpg", Bytes{});
  CJpgDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  for (const char* name : {"huge.jpg", "short.jpg", "header.jpg", "junk.jpg", "empty.jpg", "missing.jpg"}) {
    EXPECT_EQ(decoder.Decode(ImportPath(name).c_str(), nullptr, nullptr), nullptr) << name;
  }
  // The decoder is still sound after the failures.
  std::vector<uint8_t> picture(kImportPictureBytes);
  EXPECT_EQ(decoder.DecodeInto(ImportPath("ok.jpg").c_str(), picture.data()), 0);
}

// A smooth ramp: fitting by a linear draw and by box averages agree on it.
uint8_t PictureRamp(uint32_t x, uint32_t y) { return static_cast<uint8_t>(20 + x / 4 + y / 4); }

// The average of the source pixels under fitted pixel (tx, ty), channel c,
// for w x h pixels fitted to tw x th.
double BoxAverage(const uint8_t* pixels, int32_t w, int32_t h, int32_t tw, int32_t th, int32_t tx, int32_t ty,
                  int c) {
  // The source range of a fitted pixel runs up to where the next one starts. For 640 fitted to
  // 256, pixel 1 covers columns 2 to 4. The range is at least one pixel wide, which also keeps the
  // division below from being by zero.
  const int32_t x0 = tx * w / tw, x1 = std::max((tx + 1) * w / tw, x0 + 1);
  const int32_t y0 = ty * h / th, y1 = std::max((ty + 1) * h / th, y0 + 1);
  double sum = 0;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) sum += pixels[(y * w + x) * 4 + c];
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

// A 640 x 480 JPEG and a bottom-up 600 x 300 BMP of a ramp come out as the
// box average of their pixels, within 1.
TEST_F(PictureImportTest, FittedPicturesAreTheBoxAverageOfTheirPixels) {
  std::filesystem::create_directories(Folder("Import"));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "ramp.jpg", 640, 480, 3, 0, &PictureRamp));
  Bytes bmp = MakeBmpFile(600, 300, 24, false);
  for (uint32_t y = 0; y < 300; ++y) {
    // The file is bottom-up, so the top row of the ramp goes into the last row, 299.
    uint8_t* row = bmp.data() + BmpPixelOffset(24) + (299 - y) * BmpRowPitch(600, 24);
    for (uint32_t x = 0; x < 600; ++x) {
      // Each channel is shifted by a further 10, so swapped channels could not pass the
      // comparison.
      for (uint32_t c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<uint8_t>(PictureRamp(x, y) + 10 * c);
    }
  }
  WriteImport("ramp.bmp", bmp);

  struct Case {
    const char* name;
    int32_t tw, th;
  };
  for (const Case& c : {Case{"ramp.jpg", 256, 192}, Case{"ramp.bmp", 256, 128}}) {
    // One decoder at a time: the import allocator holds one decoder's buffers.
    const bool isJpg = c.name[5] == 'j';
    // Both decoders are constructed, but only the chosen one calls Allocate, and both give up
    // their memory at the end of each round.
    CJpgDecoder jpg(&allocator_);
    CBmpDecoder bmpDecoder(&allocator_);
    CDecoderBase* decoder = isJpg ? static_cast<CDecoderBase*>(&jpg) : &bmpDecoder;
    ASSERT_EQ(decoder->Allocate(), 0) << c.name;
    Bytes picture(kImportPictureBytes, 0xCC);
    ASSERT_EQ(decoder->DecodeInto(ImportPath(c.name).c_str(), picture.data()), 0) << c.name;
    // The decoder still holds the pixels it drew from.
    const uint8_t* pixels = isJpg ? jpg.Pixels() : bmpDecoder.Pixels();
    const int32_t w = isJpg ? jpg.Width() : bmpDecoder.PixelWidth();
    const int32_t h = isJpg ? jpg.Height() : bmpDecoder.PixelHeight();
    // The sample points keep one pixel away from the edges of the fitted area, where a linear draw
    // may mix in what lies outside.
    for (int32_t ty : {1, 37, c.th / 2, c.th - 2}) {
      for (int32_t tx : {1, 50, 129, c.tw - 2}) {
        for (int ch = 0; ch < 4; ++ch) {
          const double want = BoxAverage(pixels, w, h, c.tw, c.th, tx, ty, ch);
          ASSERT_NEAR(picture[(static_cast<uint32_t>(ty) * 256u + static_cast<uint32_t>(tx)) * 4u + ch], want, 1.0)
              << c.name << " at " << tx << "," << ty << " channel " << ch;
        }
      }
    }
    EXPECT_EQ(picture[(static_cast<uint32_t>(c.th) * 256u + 3u) * 4u + 3], 0) << c.name;
  }
}

TEST_F(PictureImportTest, WithoutADeviceOrInsideAnOpenSceneNothingIsFitted) {
  const Bytes pixels(16 * 16 * 4, 0x7F);
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  // The fitting draws in a scene of its own, so it must refuse while another is open. The same
  // call succeeds once that scene has ended, which shows that the pixels were not the reason.
  EXPECT_EQ(ConvertImportPixels(pixels.data(), 16, 16, nullptr, nullptr), nullptr);
  device_->EndScene();
  hxgl::CDX9Texture* fitted = ConvertImportPixels(pixels.data(), 16, 16, nullptr, nullptr);
  EXPECT_NE(fitted, nullptr);
  if (fitted != nullptr) fitted->Release();
  // A side of 0 and a side over 1024 are refused before anything is drawn.
  EXPECT_EQ(ConvertImportPixels(pixels.data(), 0, 16, nullptr, nullptr), nullptr);
  EXPECT_EQ(ConvertImportPixels(pixels.data(), 16, 1025, nullptr, nullptr), nullptr);

  device_->Release();
  device_ = nullptr;
  WriteImport("a.bmp", MakeBmp(8, 8, 24, false));
  // The file itself is good and is found, but without a device it cannot become a texture. The
  // reset must cope with that, and confirming then reports that there is no picture.
  ResetImportState(state_, 0);
  EXPECT_EQ(state_->hasPicture, 0);
  EXPECT_EQ(state_->convertedTexture, nullptr);
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->result, kImportResultNoPicture);
}

// ------------------------------------------- the import flow and picture files ---

TEST_F(PictureImportTest, ConfirmSavesThePictureAndLoadReadsIt) {
  WriteImport("a.bmp", MakeBmp(30, 20, 24, false));
  ResetImportState(state_, 4);
  ASSERT_EQ(state_->state, 1u);
  ASSERT_EQ(state_->hasPicture, 1);
  // The 30-pixel rows were widened to 32, and the picture is small enough to keep that size.
  EXPECT_EQ(state_->convertedWidth, 32);
  Bytes shown(kImportPictureBytes);
  // The shown picture is read before confirming, so that the saved file can be compared with what
  // the player saw.
  ASSERT_TRUE(ReadTexturePixels(state_->convertedTexture, shown.data()));
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->state, 0u);
  EXPECT_EQ(state_->result, kImportResultSaved);
  EXPECT_EQ(state_->saved, 1);
  // Slot 4 gives the "04" in the name. The file holds the whole picture area and not just the 32 x
  // 20 pixels in use.
  EXPECT_EQ(std::filesystem::file_size(Folder("Savedata") + "ImportImageSave04.dat"), kImportPictureBytes);
  std::vector<uint8_t> loaded(kImportPictureBytes, 0xCC);
  EXPECT_EQ(LoadImportImage(state_, 4, loaded.data()), static_cast<int32_t>(kImportPictureBytes));
  EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), shown);
}

TEST_F(PictureImportTest, CancelAndUndecodableConfirm) {
  WriteImport("broken.bmp", Bytes(100, 1));
  ResetImportState(state_, 0);
  // A file that cannot be decoded is still listed, since the scan judges by name, so the flow
  // opens with no picture to show.
  ASSERT_EQ(state_->state, 1u);
  EXPECT_EQ(state_->hasPicture, 0);
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->result, kImportResultNoPicture);
  // The reset clears the earlier result, so the cancel below starts afresh.
  ResetImportState(state_, 0);
  // With both flags set in the same step, cancel wins over confirm.
  state_->cancel = 1;
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->result, kImportResultCancelled);
  EXPECT_FALSE(std::filesystem::exists(Folder("Savedata") + "ImportImageSave00.dat"));
}

TEST_F(PictureImportTest, FailedSaveIsReported) {
  WriteImport("a.bmp", MakeBmp(8, 8, 24, false));
  // A file where the save folder should be.
  std::ofstream(sandbox_.Documents() + "/Maker/Product/Savedata").put('x');
  ResetImportState(state_, 1);
  ASSERT_EQ(state_->hasPicture, 1);
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->result, kImportResultSaveFailed);
  EXPECT_EQ(state_->saved, 0);
}

TEST_F(PictureImportTest, LoadClearsAfterShortFileAndRefusesLongOne) {
  std::filesystem::create_directories(Folder("Savedata"));
  std::ofstream(Folder("Savedata") + "ImportImageSave02.dat", std::ios::binary).write("\x7f\x7f\x7f\x7f", 4);
  std::vector<uint8_t> loaded(kImportPictureBytes, 0xCC);
  // The result is the number of bytes read. A short file is accepted and the rest of the buffer is
  // zeroed, so none of the 0xCC filling may remain.
  ASSERT_EQ(LoadImportImage(state_, 2, loaded.data()), 4);
  EXPECT_EQ(loaded[3], 0x7f);
  for (size_t i = 4; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], 0) << i;
  std::ofstream(Folder("Savedata") + "ImportImageSave03.dat", std::ios::binary)
      << std::string(kImportPictureBytes + 1, 'x');
  std::fill(loaded.begin(), loaded.end(), 0xCC);
  // One byte too many makes the file invalid, and it is refused before the caller's buffer is
  // touched.
  EXPECT_EQ(LoadImportImage(state_, 3, loaded.data()), -1);
  EXPECT_EQ(loaded[0], 0xCC);
  // Slot 9 has no file, which gives the same -1 as a refused one.
  EXPECT_EQ(LoadImportImage(state_, 9, loaded.data()), -1);
}

}  // namespace

// ------------------------------------------------------ the buffer ---

TEST_F(PictureImportTest, ImportBufferComesFromTheProgramHeapAndGoesBack) {
  // The fixture's state lives in its own arena and has to go first, so that the state fetched
  // later is built from the allocator under test.
  FreeImportState();
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  hxgl::CSafeMemoryAllocator* allocator = CreateImportAllocator();
  // A second call returns the existing allocator instead of making another.
  EXPECT_EQ(CreateImportAllocator(), allocator);
  ASSERT_TRUE(CreateImageImportBuffer(allocator));
  // The heap must have given up at least the buffer and 32 bytes more. The sum is on the left
  // because a subtraction of unsigned values could wrap.
  EXPECT_LE(GetProgramHeap().heap.GetFreeBytes() + kImportAllocatorBytes + 32, freeBefore);
  // With no allocator passed, the state comes from the import allocator created above.
  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->allocator, allocator);
  EXPECT_EQ(state->state, kImportStateSetUp);
  // The picture is not freed on its own. Releasing the buffer takes back the state and the picture
  // with it, and the exact comparison of free bytes below would show a leak.
  EXPECT_TRUE(AllocImportPicture(state));
  ReleaseImageImportBuffer();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
  EXPECT_EQ(allocator->GetHeapSize(), 0u);  // detached
}

// Sections: fixture and file makers, extensions and scan, BMP decoding,
// JPEG decoding, the import flow and picture files.
#include "game/data/picture/picture_import.h"

#include <gtest/gtest.h>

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
  const uint32_t pitch = BmpRowPitch(w, bits);
  const uint32_t offset = BmpPixelOffset(bits);
  Bytes b = MakeBmpFile(w, h, bits, topDown);
  if (bits == 8) {
    for (uint32_t i = 0; i < 256; ++i) {
      b[54 + i * 4] = static_cast<uint8_t>(i);
      b[55 + i * 4] = static_cast<uint8_t>(i + 1);
      b[56 + i * 4] = static_cast<uint8_t>(i + 2);
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    const int32_t fileRow = topDown ? y : h - 1 - y;
    uint8_t* row = b.data() + offset + static_cast<uint32_t>(fileRow) * pitch;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 8) {
        row[x] = Channel(x, y, 0);
      } else {
        const uint32_t n = bits / 8;
        for (uint32_t c = 0; c < 3; ++c) row[static_cast<uint32_t>(x) * n + c] = Channel(x, y, static_cast<int>(c));
        if (n == 4) row[static_cast<uint32_t>(x) * 4 + 3] = 0x80;
      }
    }
  }
  return b;
}

// A JPEG made with libjpeg's compressor, of `components` 1 (grey) or 3.
bool WriteJpeg(const std::string& native, uint32_t w, uint32_t h, int components, uint8_t value) {
  FILE* file = std::fopen(native.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(w * static_cast<uint32_t>(components), value);
  while (info.next_scanline < h) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
  return true;
}

class PictureImportTest : public ::testing::Test {
 protected:
  // Room for the 10 MiB import buffer besides the state and the picture.
  static constexpr uint32_t kHeapBytes = 16u << 20;

  PictureImportTest() : heapArena_(std::calloc(1, kHeapBytes)), importArena_(std::calloc(1, kImportAllocatorBytes)) {}
  ~PictureImportTest() override {
    FreeImportState();
    SetImportFolderWords(nullptr, nullptr);
    pf::os::SetDocumentsFolderHidden(false);
    std::free(importArena_);
    std::free(heapArena_);
  }

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(heapArena_, kHeapBytes, true));
    ASSERT_TRUE(allocator_.InitOver(importArena_, kImportAllocatorBytes));
    state_ = GetImportState(&allocator_);
    ASSERT_NE(state_, nullptr);
    SetImportFolderWords("Maker", "Product");
  }

  std::string Folder(const char* leaf) const { return sandbox_.Documents() + "/Maker/Product/" + leaf + "/"; }
  void WriteImport(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories(Folder("Import"));
    std::ofstream(Folder("Import") + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ImportPath(const std::string& name) const { return "U:\\Maker\\Product\\Import\\" + name; }

  pf::testkit::Sandbox sandbox_;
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
  const Case cases[] = {{"photo.JPEG", 1}, {"a.jpg", 1}, {"x.JPE", 1}, {"a.bmp", 2}, {"b.BMP", 2},
                        {"photo.Jpg", 0},  {"p.png", 0}, {"nodot", 0}, {"d.bmp.txt", 0}, {"x.Bmp", 0}};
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
  for (const char* name : {"photo.JPEG", "a.bmp", "photo.Jpg", "photo.png", "nodot"}) WriteImport(name, Bytes{1});
  std::filesystem::create_directories(Folder("Import") + "dir.bmp");
  ASSERT_TRUE(ScanImportFolder(state_));
  ASSERT_EQ(state_->fileCount, 2u);
  EXPECT_STREQ(state_->names[0], "a.bmp");
  EXPECT_STREQ(state_->names[1], "photo.JPEG");
  EXPECT_EQ(std::string(state_->paths[1]), ImportPath("photo.JPEG"));
}

TEST_F(PictureImportTest, ScanStopsAt2048Files) {
  std::filesystem::create_directories(Folder("Import"));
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
  ResetImportState(state_, 3);
  EXPECT_EQ(state_->state, 0u);
  EXPECT_EQ(state_->result, kImportResultFolderError);
  pf::os::SetDocumentsFolderHidden(false);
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
    ASSERT_EQ(decoder.PixelWidth(), 40);
    ASSERT_EQ(decoder.PixelHeight(), 21);
    const Bytes up(decoder.Pixels(), decoder.Pixels() + 40 * 21 * 4);
    ASSERT_TRUE(decoder.DecodePixels(ImportPath("down.bmp").c_str())) << bits;
    EXPECT_EQ(Bytes(decoder.Pixels(), decoder.Pixels() + 40 * 21 * 4), up) << bits;
    // Pixel (5, 2) from the top: its colour, alpha 255 (or the file's own).
    const uint8_t* px = up.data() + (2 * 40 + 5) * 4;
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
  for (size_t i = 54; i < wide.size(); ++i) wide[i] = 0xEE;
  WriteImport("wide.bmp", wide);
  ASSERT_TRUE(decoder.DecodePixels(ImportPath("wide.bmp").c_str()));
  WriteImport("odd.bmp", MakeBmp(101, 10, 24, false));
  ASSERT_TRUE(decoder.DecodePixels(ImportPath("odd.bmp").c_str()));
  EXPECT_EQ(decoder.PixelWidth(), 104);
  for (int y = 0; y < 10; ++y) {
    const uint8_t* row = decoder.Pixels() + y * 104 * 4;
    EXPECT_EQ(row[100 * 4], Channel(100, y, 0));
    for (int i = 101 * 4; i < 104 * 4; ++i) ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
  }
}

TEST_F(PictureImportTest, BmpFitsIntoThePicture) {
  struct Case {
    int32_t w, h, wantW, wantH;
  };
  const Case cases[] = {{100, 300, 85, 256}, {200, 100, 200, 100}, {1024, 512, 256, 128}, {1, 1024, 1, 256}};
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  std::vector<uint8_t> picture(kImportPictureBytes, 0xCC);
  for (const Case& c : cases) {
    WriteImport("p.bmp", MakeBmp(c.w, c.h, 32, false));
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(decoder.Decode(ImportPath("p.bmp").c_str(), picture.data(), &w, &h)) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
    // Outside the fitted area everything is zero.
    EXPECT_EQ(picture[(255u * 256u + 255u) * 4u], 0);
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
  const Case cases[] = {
      {"signature", 0, 0x4D43, 2, 0},  {"info size", 14, 12, 4, 0},      {"compression", 30, 1, 4, 0},
      {"planes", 26, 2, 2, 0},         {"16 bits", 28, 16, 2, 0},        {"width 0", 18, 0, 4, 0},
      {"width 1025", 18, 1025, 4, 0},  {"height 0", 22, 0, 4, 0},        {"height -1025", 22, 0xFFFFFBFFu, 4, 0},
      {"short rows", 0, 0, 0, good.size() - 5},  {"header only", 0, 0, 0, 54}, {"ten bytes", 0, 0, 0, 10},
      {"empty", 0, 0, 0, 1}};
  CBmpDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  std::vector<uint8_t> picture(kImportPictureBytes);
  for (const Case& c : cases) {
    Bytes b = good;
    PutLe(&b, c.at, c.value, c.width);
    if (c.keep != 0) b.resize(c.keep);
    WriteImport("bad.bmp", b);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_FALSE(decoder.Decode(ImportPath("bad.bmp").c_str(), picture.data(), &w, &h)) << c.what;
  }
  EXPECT_FALSE(decoder.Decode(ImportPath("missing.bmp").c_str(), picture.data(), nullptr, nullptr));
}

// --------------------------------------------------------- JPEG decoding ---

TEST_F(PictureImportTest, Jpeg1024x512BecomesTopLeft256x128) {
  std::filesystem::create_directories(Folder("Import"));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "big.jpg", 1024, 512, 3, 200));
  CJpgDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  std::vector<uint8_t> picture(kImportPictureBytes, 0xCC);
  int32_t w = 0;
  int32_t h = 0;
  ASSERT_TRUE(decoder.Decode(ImportPath("big.jpg").c_str(), picture.data(), &w, &h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint8_t* px = picture.data() + (y * 256 + x) * 4;
      if (x < 256 && y < 128) {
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
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "huge.jpg", 2000, 1000, 3, 10));
  ASSERT_TRUE(WriteJpeg(Folder("Import") + "ok.jpg", 64, 64, 3, 10));
  std::string whole;
  {
    std::ifstream in(Folder("Import") + "ok.jpg", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const Bytes bytes(whole.begin(), whole.end());
  WriteImport("short.jpg", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
  WriteImport("header.jpg", Bytes(bytes.begin(), bytes.begin() + 20));
  WriteImport("junk.jpg", Bytes(500, 0x5A));
  WriteImport("empty.jpg", Bytes{});
  CJpgDecoder decoder(&allocator_);
  ASSERT_EQ(decoder.Allocate(), 0);
  std::vector<uint8_t> picture(kImportPictureBytes);
  for (const char* name : {"huge.jpg", "short.jpg", "header.jpg", "junk.jpg", "empty.jpg", "missing.jpg"}) {
    EXPECT_FALSE(decoder.Decode(ImportPath(name).c_str(), picture.data(), nullptr, nullptr)) << name;
  }
  // The decoder is still sound after the failures.
  EXPECT_TRUE(decoder.Decode(ImportPath("ok.jpg").c_str(), picture.data(), nullptr, nullptr));
}

// ------------------------------------------- the import flow and picture files ---

TEST_F(PictureImportTest, ConfirmSavesThePictureAndLoadReadsIt) {
  WriteImport("a.bmp", MakeBmp(30, 20, 24, false));
  ResetImportState(state_, 4);
  ASSERT_EQ(state_->state, 1u);
  ASSERT_EQ(state_->hasPicture, 1);
  EXPECT_EQ(state_->convertedWidth, 32);
  const Bytes shown(state_->picture, state_->picture + kImportPictureBytes);
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->state, 0u);
  EXPECT_EQ(state_->result, kImportResultSaved);
  EXPECT_EQ(state_->saved, 1);
  EXPECT_EQ(std::filesystem::file_size(Folder("Savedata") + "ImportImageSave04.dat"), kImportPictureBytes);
  std::vector<uint8_t> loaded(kImportPictureBytes, 0xCC);
  EXPECT_EQ(LoadImportImage(state_, 4, loaded.data()), static_cast<int32_t>(kImportPictureBytes));
  EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), shown);
}

TEST_F(PictureImportTest, CancelAndUndecodableConfirm) {
  WriteImport("broken.bmp", Bytes(100, 1));
  ResetImportState(state_, 0);
  ASSERT_EQ(state_->state, 1u);
  EXPECT_EQ(state_->hasPicture, 0);
  state_->confirm = 1;
  ImportStep(state_);
  EXPECT_EQ(state_->result, kImportResultNoPicture);
  ResetImportState(state_, 0);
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
  ASSERT_EQ(LoadImportImage(state_, 2, loaded.data()), 4);
  EXPECT_EQ(loaded[3], 0x7f);
  for (size_t i = 4; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], 0) << i;
  std::ofstream(Folder("Savedata") + "ImportImageSave03.dat", std::ios::binary)
      << std::string(kImportPictureBytes + 1, 'x');
  std::fill(loaded.begin(), loaded.end(), 0xCC);
  EXPECT_EQ(LoadImportImage(state_, 3, loaded.data()), -1);
  EXPECT_EQ(loaded[0], 0xCC);
  EXPECT_EQ(LoadImportImage(state_, 9, loaded.data()), -1);
}

}  // namespace

// ------------------------------------------- the device and the buffer ---

namespace picture_device {

pf::wnd::LResult WindowProc(pf::wnd::HWnd window, uint32_t message, pf::wnd::WParam wParam,
                            pf::wnd::LParam lParam) {
  return pf::wnd::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace picture_device

// With a graphics device the file shown also becomes a 256 x 256 texture
// holding the fitted picture.
TEST_F(PictureImportTest, ShownFileBecomesATextureOnTheDevice) {
  void* systemArena = std::calloc(1, kSystemArenaSize);
  SystemParams params;
  FileDeviceConfig noDevice{};
  CopySystemParams(&params, &noDevice);
  ASSERT_NE(CreateSystem(&params, systemArena), nullptr);
  pf::wnd::WindowClassDesc c;
  c.name = "PictureImportTest";
  c.proc = &picture_device::WindowProc;
  c.instance = pf::wnd::ModuleInstance();
  ASSERT_NE(pf::wnd::RegisterClass(c), 0);
  pf::wnd::WindowDesc w;
  w.className = "PictureImportTest";
  w.width = 320;
  w.height = 240;
  w.instance = pf::wnd::ModuleInstance();
  const pf::wnd::HWnd window = pf::wnd::CreateWindow(w);
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.focusWindow = window;
  param.reset.deviceWindow = window;
  hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
  ASSERT_NE(device, nullptr);
  const hxgl::S_DX9_GD_DISPLAY_MODE mode;
  ASSERT_TRUE(device->Reset(&mode, true));

  WriteImport("a.bmp", MakeBmp(64, 32, 32, false));
  ResetImportState(state_, 0);
  ASSERT_EQ(state_->hasPicture, 1);
  ASSERT_NE(state_->convertedTexture, nullptr);
  void* bits = nullptr;
  const int32_t pitch = state_->convertedTexture->Lock(&bits);
  ASSERT_NE(bits, nullptr);
  for (uint32_t row : {0u, 31u, 255u}) {
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(bits) + row * static_cast<uint32_t>(pitch),
                          state_->picture + row * 1024u, 1024), 0) << row;
  }
  state_->convertedTexture->Unlock();

  FreeImportState();
  device->Release();
  while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
  std::free(systemArena);
}

TEST_F(PictureImportTest, ImportBufferComesFromTheProgramHeapAndGoesBack) {
  FreeImportState();
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  hxgl::CSafeMemoryAllocator* allocator = CreateImportAllocator();
  EXPECT_EQ(CreateImportAllocator(), allocator);
  ASSERT_TRUE(CreateImageImportBuffer(allocator));
  EXPECT_LE(GetProgramHeap().heap.GetFreeBytes() + kImportAllocatorBytes + 32, freeBefore);
  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->allocator, allocator);
  EXPECT_EQ(state->state, kImportStateSetUp);
  EXPECT_TRUE(AllocImportPicture(state));
  ReleaseImageImportBuffer();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
  EXPECT_EQ(allocator->GetHeapSize(), 0u);  // detached
}

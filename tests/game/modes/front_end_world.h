#pragma once
// FrontEndWorld: the front-end screens over an archive of the project's own
// writers: the title's and the main menu's pack files (their pictures made
// into contexts of the test's own), the options' picture file, the
// background readers running, and a frame world on the archive's heap.
// `without` leaves a pack file out. The main menu's packs hold one picture;
// the title's hold the background and its two sprite sheets, or only the
// background without `titleSheets`.

#include <gtest/gtest.h>

#include <optional>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/front_end_resources.h"
#include "game/ui/texture_pack.h"
#include "game/ui/ui_services.h"
#include "platform/testkit/clock.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/texture_pack_writer.h"

class FrontEndWorld : public ArchiveFixture {
 protected:
  void SetUpWorld(int32_t without = -1, bool titleSheets = true) {
    ArchiveFixture::SetUp();
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    allocator() = &allocator_;
    ui_->createTexContext = [](const void*, uint32_t) -> hxgl::CDX9TexContext* {
      return hxgl::CDX9TexContext::Create(allocator(), 15);
    };
    datawriters::LinkDataArchiveWriter archive;
    for (int32_t id : {kTitlePackFiles[0], kTitlePackFiles[1], kMainMenuPackFiles[0], kMainMenuPackFiles[1]}) {
      if (id == without) continue;
      const bool title = id == kTitlePackFiles[0] || id == kTitlePackFiles[1];
      archive.AddStored(id, title && titleSheets ? datawriters::WriteTexturePack({{1, 2, 3, 4}, {5}, {6}})
                                                 : datawriters::WriteTexturePack({{1, 2, 3, 4}}));
    }
    archive.AddStored(kOptionPictureFile, {1, 2, 3});
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    world_.emplace(FrameWorld::Heap::kCallers);
  }
  void TearDown() override {
    ReleaseTitleResources();
    ReleaseMainMenuResources();
    ReleaseOptionResources();
    ShutdownBackReaders();
    world_.reset();
    SetFrameRate(1);
  }

  static TestAllocator*& allocator() {
    static TestAllocator* current = nullptr;
    return current;
  }

  TestAllocator allocator_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::optional<FrameWorld> world_;
};

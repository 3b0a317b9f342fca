// The settings file (registry.ini in the configuration folder) as start-up
// meets it: read into the graphics and sound settings, display values
// included, then written back as the settings windows write it; a damaged
// file keeps its good lines.
//
// Input: the file.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "game/app/game_settings.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/pf.h"
#include "pf/reg.h"

namespace {

// The key path is built from the built-in maker and product words.
bool LoadBuiltinTexts() {
  RegisterBuiltinTextImages();
  return ValidateBuiltinTextTables();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool texts = LoadBuiltinTexts();
  if (!texts) return 0;
  std::error_code error;
  std::filesystem::create_directories(pf::ConfigFolder(), error);
  {
    std::ofstream file(pf::ConfigFolder() + "/registry.ini", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) return 0;
  }
  pf::reg::ResetForTests();
  InitSettingsDefaults(GetGameSettings());
  LoadRegistrySettings(true);
  SaveRegistrySettings();
  return 0;
}

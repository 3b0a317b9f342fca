/*
 * Looks up the archive's index and first data file by their attributes alone, without opening
 * them, and turns the absent ones into a single message for the user.
 */
#include "game/app/game_data_check.h"

#include "game/data/archive/linkdata_archive.h"

#include "pf/os/file.h"
#include "pf/pf.h"

namespace {

// A directory of that name counts as absent, and so does a path whose attributes cannot be read.
bool IsFileOnGameDrive(const char* name) {
  std::string path = std::string("G:\\") + name;
  uint32_t attributes = pf::os::GetFileAttributes(path.c_str());
  return attributes != pf::os::kInvalidFileAttributes &&
         (attributes & pf::os::kAttributeDirectory) == 0;
}

}  // namespace

bool CheckGameDataFiles(std::string* message) {
  std::string missing;
  int missingCount = 0;
  for (const char* name : {kLinkDataIndexName, kLinkDataFirstDataName}) {
    if (IsFileOnGameDrive(name)) continue;
    // The count is tested before it is raised, so the joiner goes in only ahead of a second name.
    if (missingCount++ > 0) missing += " and ";
    missing += '"';
    missing += name;
    missing += '"';
  }
  // On success the caller's message keeps whatever it held.
  if (missingCount == 0) return true;

  const std::string& folder = pf::DataFolder();
  *message = "qd7rlm: cannot start: the game data file";
  *message += missingCount > 1 ? "s " : " ";
  *message += missing;
  *message += missingCount > 1 ? " are missing.\n" : " is missing.\n";
  // Appended piece by piece: GCC 12 at -O1 takes a chain of temporaries
  // added together for a copy past a string's end (-Warray-bounds).
  for (const char* piece : {"Folder searched: ", folder.c_str(), "\nPut \"", kLinkDataIndexName,
                            "\" and \"", kLinkDataFirstDataName,
                            "\" in that folder, or set PF_DATA to the folder that holds them.\n"}) {
    *message += piece;
  }
  return false;
}

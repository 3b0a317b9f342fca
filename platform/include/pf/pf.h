#pragma once
// Start-up configuration of the platform layer.
//
// main() builds a Config (normally from the environment), calls pf::Init and
// only then enters WinMain. Every group reads its settings from GetConfig();
// nothing in pf reads the environment after Init. The test kit's Sandbox
// swaps the configuration in and out around each test.

#include <cstdint>
#include <string>

namespace pf {

enum class ClockMode : uint8_t {
  kReal,    // monotonic host time
  kFast,    // Sleep(n > 0) returns at once and moves the clock forward by n
  kManual,  // only AdvanceClock moves time
};

struct Config {
  // Project identifier: names the per-user folders (config, data, run).
  std::string appName;
  // PF_HOME: root of every per-user file. Empty: the XDG folders.
  std::string home;
  // PF_DATA: the game folder, drive G:. Empty: the executable's folder.
  std::string data;
  // Backend names of the device groups (PF_VIDEO, PF_AUDIO, PF_INPUT,
  // PF_STORE, PF_MOVIE); empty selects the headless default.
  std::string video, audio, input, store, movie;
  ClockMode clock = ClockMode::kReal;   // PF_CLOCK
  bool caseFold = false;                // PF_CASEFOLD=1
  int32_t frames = -1;                  // PF_FRAMES; -1 = unset
};

// Reads the PF_* variables of the environment into a Config.
Config ConfigFromEnvironment(const char* appName);

// Installs the configuration: resolves the game folder and the per-user
// roots, resets the virtual current directory to "G:\\" and sets the clock
// mode. May be called again (tests do); not while other pf threads run.
void Init(const Config& config);

const Config& GetConfig();

// Native folders derived from the configuration (UTF-8, no trailing '/').
const std::string& DataFolder();      // drive G:
const std::string& ConfigFolder();    // <home>/config/<app> or XDG config
const std::string& UserDataFolder();  // <home>/data/<app> or XDG data
const std::string& RuntimeFolder();   // <home>/run/<app> or XDG runtime

// The folder holding the running executable (UTF-8).
std::string ExecutableFolder();

}  // namespace pf

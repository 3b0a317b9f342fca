#pragma once
// A throw-away world for one test: a temporary home (PF_HOME) and game
// folder (PF_DATA), pf configured to use them, a manual clock by default,
// no window, no pads, no running store, a clean graphics recorder with the
// device's strict mode on, and everything put back and deleted at the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "pf/pf.h"

namespace pf::testkit {

class Sandbox {
 public:
  struct Options {
    ClockMode clock = ClockMode::kManual;
    bool caseFold = false;
  };

  Sandbox();
  explicit Sandbox(const Options& options);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Native (UTF-8) folders of the sandbox.
  const std::string& Root() const { return root_; }
  const std::string& Home() const { return home_; }
  const std::string& Data() const { return data_; }
  // Where drive U: lives.
  std::string Documents() const;

  // Writes a file below the sandbox root (parents created); `relative` is a
  // native path such as "data/LINKDATA.IDX". False when it cannot.
  bool WriteFile(std::string_view relative, std::string_view bytes) const;
  // Reads a whole file below the root; false when missing.
  bool ReadFile(std::string_view relative, std::string* bytes) const;

 private:
  Config previous_;
  std::string previousHome_, previousData_;
  bool hadHome_ = false, hadData_ = false;
  bool previousStrict_ = false;
  std::string root_, home_, data_;
};

}  // namespace pf::testkit

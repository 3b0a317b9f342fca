#pragma once
// The calls a recording test double heard, by name, in order.

#include <string>
#include <vector>

struct CallLog {
  void Log(const std::string& call) { calls.push_back(call); }
  bool Called(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

  std::vector<std::string> calls;
};

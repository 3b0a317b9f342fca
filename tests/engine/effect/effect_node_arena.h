#pragma once
// Effect nodes for the node tests: writer nodes laid one after another in
// aligned memory with their self-relative links patched, as a particle set
// block would hold them.

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/data_writers/xf1g_node_writer.h"

namespace hxgl::test {

class NodeArena {
 public:
  explicit NodeArena(const std::vector<datawriters::Xf1gNode>& nodes) {
    size_t size = 0;
    for (const auto& node : nodes) {
      at_.push_back(size);
      size += (node.bytes.size() + 15) / 16 * 16;
    }
    storage_.resize(size / 16 + 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
      std::memcpy(Bytes() + at_[i], nodes[i].bytes.data(), nodes[i].bytes.size());
      for (const auto& link : nodes[i].links) {
        const int64_t from = static_cast<int64_t>(at_[i] + link.at);
        const int32_t value = static_cast<int32_t>(static_cast<int64_t>(at_[link.target] + link.offset) - from);
        std::memcpy(Bytes() + from, &value, 4);
      }
    }
  }
  uint8_t* Node(size_t i) { return Bytes() + at_[i]; }
  template <typename T>
  T* As(size_t i) {
    return reinterpret_cast<T*>(Node(i));
  }

 private:
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  std::vector<__uint128_t> storage_;
  std::vector<size_t> at_;
};

}  // namespace hxgl::test

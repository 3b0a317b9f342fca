#pragma once
// A side set-up block as the battle copies it from one side's set-up to
// another: six 64-byte blocks, a 120-byte block, a word and two 192-byte
// blocks, in that order. The blocks' readers give them their roles.

#include <cstdint>

inline constexpr int32_t kSideSetupSmallBlocks = 6;
inline constexpr int32_t kSideSetupSmallBlockBytes = 64;
inline constexpr int32_t kSideSetupMiddleBytes = 120;
inline constexpr int32_t kSideSetupLargeBlocks = 2;
inline constexpr int32_t kSideSetupLargeBlockBytes = 192;

struct SideSetupBlock {
  uint8_t smallBlocks[kSideSetupSmallBlocks][kSideSetupSmallBlockBytes];
  uint8_t middle[kSideSetupMiddleBytes];
  int32_t word;
  uint8_t largeBlocks[kSideSetupLargeBlocks][kSideSetupLargeBlockBytes];
};

// `target` becomes a copy of `source`, part by part in the order above.
// False, nothing copied, for a null source or target; a block copied onto
// itself stays as it is.
bool CopySideSetup(const SideSetupBlock* source, SideSetupBlock* target);

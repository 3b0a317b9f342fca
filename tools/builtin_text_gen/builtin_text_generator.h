#pragma once
// builtin_text_gen: turns the list of built-in texts
// (game/data/tables/builtin_texts.txt, UTF-8) into the C++ source that holds
// the two built-in XL text table images
// (game/data/tables/builtin_text_images.cpp).
//
// Regenerate after editing the list, from the repository root:
//
//   build/<dir>/tools/builtin_text_gen/builtin_text_gen
//       game/data/tables/builtin_texts.txt
//       game/data/tables/builtin_text_images.cpp
//
// (one command line: the program, the list, the output; <dir> is any build
// folder, e.g. build/release after `make run`)
//
// and commit both files; a test fails while the two disagree. The list's
// own header describes its line format.
//
// The output depends on nothing but the list's contents (not on paths, time
// or the machine), so regenerating an unchanged list gives the same bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace builtin_text_gen {

inline constexpr uint32_t kTableARows = 50;
inline constexpr uint32_t kTableBRows = 200;

// Every row of both tables, as code page 950 bytes without terminator; rows
// the list leaves out are empty.
struct BuiltinTextList {
  std::vector<std::string> tableA = std::vector<std::string>(kTableARows);
  std::vector<std::string> tableB = std::vector<std::string>(kTableBRows);
};

// Reads the UTF-8 list. False on the first bad line, with `error` naming
// the line ("line 12: ..."); `out` then holds the rows read before it.
bool ParseBuiltinTextList(std::string_view utf8, BuiltinTextList* out, std::string* error);

// The XL image of one text table: one kind-0 column, 4-byte rows from offset
// 20, then each row's text followed by four zero bytes, in row order.
// Empty when the image would not fit the header's 16-bit row count.
std::vector<uint8_t> BuildBuiltinTextImage(const std::vector<std::string>& rows);

// The whole generated source file.
std::string WriteBuiltinTextImagesSource(const BuiltinTextList& list);

// Parse and write in one step: false with `error` when the list is bad.
bool GenerateBuiltinTextImagesSource(std::string_view utf8, std::string* source,
                                     std::string* error);

}  // namespace builtin_text_gen

// Sections: reading the list, building an image, writing the source.

#include "tools/builtin_text_gen/builtin_text_generator.h"

#include <cstring>

#include "pf/os/codepage.h"

namespace builtin_text_gen {

namespace {

constexpr uint32_t kDataOffset = 20;  // 16-byte header + one kind padded to 4
constexpr uint32_t kRowSize = 4;      // the one text cell
constexpr uint32_t kTextPadding = 4;  // terminator and three more zero bytes

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the token before the next blank and the blanks after it.
std::string_view TakeToken(std::string_view* rest) {
  // Callers pass a line already trimmed, so a token starts at once; a leading blank would give an
  // empty token. From "A 12  Hello world" the first call returns "A", the second "12", and the
  // rest is "Hello world" with its inner blank kept.
  size_t end = 0;
  while (end < rest->size() && !IsBlank((*rest)[end])) ++end;
  const std::string_view token = rest->substr(0, end);
  rest->remove_prefix(end);
  while (!rest->empty() && IsBlank(rest->front())) rest->remove_prefix(1);
  return token;
}

// Returns false in all cases, so a caller can record the error and leave in one statement.
bool Fail(std::string* error, uint32_t line, const std::string& message) {
  *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

// Resolves the backslash sequences; false on an unknown one or a raw
// control character (a raw NUL would cut the text short in the table).
bool Unescape(std::string_view text, std::string* out, std::string* message) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // for control characters below 0x20; the cast keeps them at 0x80 and up.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      *message = "control character in the text (write \\n or \\t)";
      return false;
    }
    if (c != '\\') {
      out->push_back(static_cast<char>(c));
      continue;
    }
    // Tested before the index moves on, so the read of the next character stays inside the text.
    if (i + 1 == text.size()) {
      *message = "the text ends in a lone backslash (write \\\\)";
      return false;
    }
    // Stepping the index here consumes the escaped character too. Two backslashes and an n
    // therefore give one backslash and a plain n, not a line feed.
    const char next = text[++i];
    if (next == 'n') {
      out->push_back('\n');
    } else if (next == 't') {
      out->push_back('\t');
    } else if (next == '\\') {
      out->push_back('\\');
    } else {
      // Appended, not added: GCC 12 at -O1 takes a chain of temporaries
      // added together for a copy past a string's end (-Warray-bounds).
      *message = "unknown sequence \\";
      message->push_back(next);
      *message += " in the text";
      return false;
    }
  }
  return true;
}

// ----------------------------------------------------- building an image ---

void PutU16(std::vector<uint8_t>* image, size_t at, uint32_t value) {
  (*image)[at] = static_cast<uint8_t>(value);
  (*image)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Low half first, so 20 is stored as 14 00 00 00. The image must already have its full size, since
// the writes do not grow it.
void PutU32(std::vector<uint8_t>* image, size_t at, uint32_t value) {
  PutU16(image, at, value & 0xFFFF);
  PutU16(image, at + 2, value >> 16);
}

// ---------------------------------------------------- writing the source ---

void AppendImage(std::string* out, const char* table, const std::vector<std::string>& rows) {
  const std::vector<uint8_t> image = BuildBuiltinTextImage(rows);
  const std::string name = std::string("kBuiltinText") + table;
  // Row numbers that hold a text, for the generated comment; an empty string at the end means that
  // no row has one.
  std::string filled;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].empty()) continue;
    filled += filled.empty() ? "" : ", ";
    filled += std::to_string(row);
  }
  *out += "// Table " + std::string(table) + ": " + std::to_string(rows.size()) + " rows, " +
          std::to_string(image.size()) + " bytes; rows with a text: " +
          (filled.empty() ? std::string("none") : filled) + ".\n";
  *out += "alignas(4) constexpr uint8_t " + name + "[] =";
  static const char kHex[] = "0123456789abcdef";
  // Each byte becomes a two-digit hex escape. A hex escape in C++ runs on over any hex digits
  // behind it, so a byte written as a plain character such as "a" would be swallowed by the escape
  // before it. Literals of 16 bytes per line are joined by the compiler, and the last line closes
  // at the final byte even when shorter.
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) *out += "\n    \"";
    *out += "\\x";
    *out += kHex[image[i] >> 4];
    *out += kHex[image[i] & 15];
    if (i % 16 == 15 || i + 1 == image.size()) *out += "\"";
  }
  *out += ";\n";
  *out += "constexpr uint32_t " + name + "Size = " + std::to_string(image.size()) + ";\n";
  *out += "static_assert(sizeof(" + name + ") == " + name +
          "Size + 1, \"the literal adds one terminator\");\n\n";
}

}  // namespace

// ------------------------------------------------------- reading the list ---

bool ParseBuiltinTextList(std::string_view utf8, BuiltinTextList* out, std::string* error) {
  *out = BuiltinTextList{};
  // One flag per row, set once its text is stored, so that a second entry for a row is an error
  // instead of a silent overwrite.
  std::vector<bool> seenA(kTableARows), seenB(kTableBRows);
  uint32_t lineNumber = 0;
  while (!utf8.empty()) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the list.
    ++lineNumber;
    const size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    // The last line may lack a line feed: find then gives npos, substr takes all that is left, and
    // the whole remainder is removed, which ends the loop.
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    // Must go before the blanks are trimmed: a carriage return is no blank here, so it would
    // shield blanks before it and then be refused by Unescape as a control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    // Only a # that opens the line makes a comment; one inside a text is kept.
    if (line.empty() || line.front() == '#') continue;

    // Taking the table and the row off the front leaves exactly the text in the line, without
    // blanks around it.
    const std::string_view table = TakeToken(&line);
    const std::string_view rowToken = TakeToken(&line);
    std::vector<std::string>* rows = nullptr;
    std::vector<bool>* seen = nullptr;
    if (table == "A") {
      rows = &out->tableA;
      seen = &seenA;
    } else if (table == "B") {
      rows = &out->tableB;
      seen = &seenB;
    } else {
      return Fail(error, lineNumber, "unknown table \"" + std::string(table) + "\" (A or B)");
    }
    // Nine digits keep the number well inside 32 bits before the range test.
    if (rowToken.empty() || rowToken.size() > 9 ||
        rowToken.find_first_not_of("0123456789") != std::string_view::npos) {
      return Fail(error, lineNumber, "row \"" + std::string(rowToken) + "\" is not a number");
    }
    uint32_t row = 0;
    // Only digits get here, so leading zeros are harmless: "007" is row 7. Rows may be listed in
    // any order.
    for (char digit : rowToken) row = row * 10 + static_cast<uint32_t>(digit - '0');
    // Rows count from 0, so table A with its 50 rows takes 0 to 49 and refuses 50.
    if (row >= rows->size()) {
      return Fail(error, lineNumber,
                  "row " + std::to_string(row) + " is past table " + std::string(table) +
                      "'s " + std::to_string(rows->size()) + " rows");
    }
    if ((*seen)[row]) {
      return Fail(error, lineNumber,
                  "row " + std::to_string(row) + " of table " + std::string(table) +
                      " is listed twice");
    }
    if (line.empty()) {
      return Fail(error, lineNumber, "no text (leave an empty row out of the list)");
    }
    std::string unescaped, message;
    // Has to run on the UTF-8 text, before the conversion: in code page 950 the second byte of a
    // character can be 0x5C, the backslash, and would be taken for the start of a sequence.
    if (!Unescape(line, &unescaped, &message)) return Fail(error, lineNumber, message);
    std::string cp950;
    if (!pf::os::Utf8ToCp950(unescaped, &cp950)) {
      return Fail(error, lineNumber,
                  "the text is not UTF-8 or has a character that code page 950 lacks");
    }
    (*seen)[row] = true;
    (*rows)[row] = std::move(cp950);
  }
  // A list with no entries is valid too and leaves every row empty.
  return true;
}

// Sizes the whole image first, then fills in the header, the row cells and the texts. For the rows
// "AB" and "" the size is 20 + 2 * 4 + (2 + 4) + (0 + 4) = 38 bytes.
std::vector<uint8_t> BuildBuiltinTextImage(const std::vector<std::string>& rows) {
  if (rows.size() > 0xFFFF) return {};
  const uint32_t rowCount = static_cast<uint32_t>(rows.size());
  // Summed in 64 bits so that the total cannot wrap before it is compared with the 32-bit limit,
  // which the text offsets need.
  uint64_t size = uint64_t{kDataOffset} + uint64_t{rowCount} * kRowSize;
  for (const std::string& text : rows) size += text.size() + kTextPadding;
  if (size > 0xFFFFFFFFu) return {};

  // The zero fill already supplies the bytes behind each text, so the loop below copies only the
  // text itself.
  std::vector<uint8_t> image(static_cast<size_t>(size), 0);
  PutU16(&image, 0, 0x4C58);  // "XL"
  PutU16(&image, 2, 19);
  // The length field is 16 bits; a longer image keeps its real size elsewhere.
  PutU16(&image, 4, size > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(size));
  PutU16(&image, 6, 1);
  PutU16(&image, 8, rowCount);
  PutU16(&image, 10, kRowSize);
  PutU32(&image, 12, kDataOffset);
  image[16] = 0;  // kind 0: text
  // Fills the gap between the single kind byte and the first row at kDataOffset.
  image[17] = image[18] = image[19] = 0xFF;

  // Text offsets count from the first row, so the first text sits right
  // after the rows.
  uint32_t textOffset = rowCount * kRowSize;
  for (uint32_t row = 0; row < rowCount; ++row) {
    PutU32(&image, kDataOffset + row * kRowSize, textOffset);
    const std::string& text = rows[row];
    if (!text.empty()) std::memcpy(&image[kDataOffset + textOffset], text.data(), text.size());
    // An empty row still takes its four zero bytes, so its cell points at an empty string and not
    // at the text of the next row.
    textOffset += static_cast<uint32_t>(text.size()) + kTextPadding;
  }
  return image;
}

std::string WriteBuiltinTextImagesSource(const BuiltinTextList& list) {
  std::string out =
      "// The two built-in text table images, registered at start-up.\n"
      "//\n"
      "// Generated by tools/builtin_text_gen from game/data/tables/builtin_texts.txt:\n"
      "// edit the list, not this file, then regenerate from the repository root\n"
      "//\n"
      "//   build/<dir>/tools/builtin_text_gen/builtin_text_gen\n"
      "//       game/data/tables/builtin_texts.txt\n"
      "//       game/data/tables/builtin_text_images.cpp\n"
      "//\n"
      "// (one command line: the program, the list, the output).\n"
      "//\n"
      "// Sections: table A, table B, registration.\n"
      "\n"
      "#include \"game/data/tables/builtin_text_images.h\"\n"
      "\n"
      "#include <cstdint>\n"
      "\n"
      "#include \"game/data/tables/builtin_text_tables.h\"\n"
      "\n"
      "namespace {\n"
      "\n";
  // The letters end up in the array and size names that the registration code below spells out, so
  // both places must change together.
  AppendImage(&out, "A", list.tableA);
  AppendImage(&out, "B", list.tableB);
  out +=
      "}  // namespace\n"
      "\n"
      "void RegisterBuiltinTextImages() {\n"
      "  SetBuiltinTextImages(0, BuiltinTextImage{kBuiltinTextA, kBuiltinTextASize},\n"
      "                       BuiltinTextImage{kBuiltinTextB, kBuiltinTextBSize});\n"
      "}\n";
  return out;
}

bool GenerateBuiltinTextImagesSource(std::string_view utf8, std::string* source,
                                     std::string* error) {
  BuiltinTextList list;
  // The source string is assigned only after the whole list has parsed; on failure it keeps its
  // old value.
  if (!ParseBuiltinTextList(utf8, &list, error)) return false;
  *source = WriteBuiltinTextImagesSource(list);
  return true;
}

}  // namespace builtin_text_gen

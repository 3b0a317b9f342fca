// A battle message row (outside text) with three parameters put in, one of
// them a person's name that is itself outside text (an edit officer's name
// of any length): each parameter's text stays inside its 24 bytes and ends
// on a whole character, and the message stays inside its buffer.
//
// Input: three parts: the row, the name (a zero is appended to each), and
// six words: the three kinds and the three values.

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "game/battle/hud/battle_message_tags.h"
#include "game/data/tables/tables_services.h"
#include "pf/os/codepage.h"

namespace {

std::string g_name;

// The text ends inside the tag buffer, nothing past the buffer moved, and
// no lead byte of a character stands alone at the end when it came from a
// character that was cut.
void CheckTag(uint32_t value, int32_t kind) {
  char buffer[kMessageTagBytes + 8];
  std::memset(buffer, '\x7f', sizeof buffer);
  buffer[0] = '\0';
  ExpandMessageTag(value, kind, buffer);
  const void* end = std::memchr(buffer, '\0', kMessageTagBytes);
  if (end == nullptr) __builtin_trap();
  for (size_t i = kMessageTagBytes; i < sizeof buffer; ++i) {
    if (buffer[i] != '\x7f') __builtin_trap();
  }
  const size_t length = static_cast<const char*>(end) - buffer;
  if (length < g_name.size() && kind == kTagPerson) {
    // A cut name: the kept part is a prefix that ends between characters.
    if (g_name.compare(0, length, buffer, length) != 0) __builtin_trap();
    size_t at = 0;
    while (at < length) at += pf::os::IsTextLeadByte(static_cast<uint8_t>(buffer[at])) && at + 1 < g_name.size() ? 2 : 1;
    if (at != length) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TablesServices services = [] {
    TablesServices s;
    s.editOfficerName = [](int32_t) { return g_name.c_str(); };
    return s;
  }();
  InstallTablesServices(&services);
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  if (parts.size() < 3) return 0;
  const std::string row(parts[0].View());
  g_name.assign(parts[1].View());
  g_name.resize(std::strlen(g_name.c_str()));
  int32_t kinds[3];
  int32_t values[3];
  for (size_t i = 0; i < 3; ++i) {
    // Kinds the callers give: 0..9 and 10 for none.
    kinds[i] = static_cast<int32_t>(fuzz::Word(parts[2], 4 * i) % 11);
    values[i] = static_cast<int32_t>(fuzz::Word(parts[2], 12 + 4 * i));
  }
  CheckTag(1020, kTagPerson);
  for (size_t i = 0; i < 3; ++i) {
    if (kinds[i] < kTagNone) CheckTag(static_cast<uint16_t>(values[i]), kinds[i]);
  }
  for (const uint32_t bytes : {1u, 24u, 160u}) {
    std::string out(bytes + 8, '\x7f');
    ExpandMessageTags(row.c_str(), kinds, values, out.data(), bytes);
    if (std::memchr(out.data(), '\0', bytes) == nullptr) __builtin_trap();
    for (uint32_t i = bytes; i < out.size(); ++i) {
      if (out[i] != '\x7f') __builtin_trap();
    }
  }
  InstallTablesServices(nullptr);
  return 0;
}

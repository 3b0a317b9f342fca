// Current-user registry over <config folder>/registry.ini.
//
//   1. State: the cached file and the open keys
//   2. Names: CP950 to UTF-8, validity, comparison
//   3. Reading the file (damage-tolerant)
//   4. Writing the file (temporary file, flush, rename)
//   5. The calls

#include "pf/reg.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pf/os/codepage.h"
#include "pf/os/error.h"
#include "pf/pf.h"
#include "platform/os/ascii.h"
#include "platform/os/immortal.h"
#include "platform/os/whole_file.h"

namespace pf::reg {

namespace {

// ---------------------------------------------------------------------------
// 1. State

constexpr const char* kFileName = "registry.ini";
// The real file holds a few dozen lines. Past this much the rest of the file
// is ignored rather than read into memory.
constexpr size_t kMaxFileBytes = size_t{16} << 20;
// Longer names are refused on write and dropped as damage on read.
constexpr size_t kMaxNameBytes = 1024;

struct Value {
  std::string name;  // UTF-8, spelled as first written
  uint32_t data;
};

struct Section {
  std::string name;  // UTF-8 key path, spelled as first written
  std::vector<Value> values;
};

struct State {
  std::mutex mutex;
  bool loaded = false;
  std::vector<Section> sections;       // file order
  std::unordered_map<Key, std::string> keys;  // open key -> UTF-8 path
  Key nextKey = 1;
};

State& GetState() {
  // Never destroyed: game statics may still read or save settings in their
  // destructors, after every ordinary static of pf is gone.
  return os::internal::Immortal<State>();
}

// ---------------------------------------------------------------------------
// 2. Names

// Names are compared in UTF-8, never in CP950: a Big5 trail byte may be an
// ASCII letter, and folding it would make two different characters equal.
using os::internal::EqualsAsciiFold;

// Non-empty, bounded, well-formed UTF-8 without control characters (a
// control character could break the line structure of the file).
bool IsCleanUtf8(std::string_view s) {
  if (s.empty() || s.size() > kMaxNameBytes) return false;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07u;
    } else {
      return false;
    }
    if (len > s.size() - i) return false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t t = static_cast<uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

bool IsKeyName(std::string_view utf8) { return IsCleanUtf8(utf8); }

// '=' ends the name in the file; a leading '[' would read as a section.
bool IsValueName(std::string_view utf8) {
  return IsCleanUtf8(utf8) && utf8.find('=') == std::string_view::npos && utf8[0] != '[';
}

bool ToUtf8(const char* cp950, std::string* utf8) {
  std::string_view in(cp950);
  if (!os::internal::HasHighByte(in)) {
    utf8->assign(in);
    return true;
  }
  return os::Cp950ToUtf8(in, utf8);
}

Section* FindSection(std::vector<Section>& sections, std::string_view name) {
  for (Section& section : sections) {
    if (EqualsAsciiFold(section.name, name)) return &section;
  }
  return nullptr;
}

Value* FindValue(Section& section, std::string_view name) {
  for (Value& value : section.values) {
    if (EqualsAsciiFold(value.name, name)) return &value;
  }
  return nullptr;
}

std::string FilePath() { return ConfigFolder() + "/" + kFileName; }

// ---------------------------------------------------------------------------
// 3. Reading

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "dword:" and exactly eight hex digits.
bool ParseDword(std::string_view text, uint32_t* out) {
  constexpr std::string_view kPrefix = "dword:";
  if (text.size() != kPrefix.size() + 8 || text.substr(0, kPrefix.size()) != kPrefix) return false;
  uint32_t v = 0;
  for (char c : text.substr(kPrefix.size())) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

void SetValue(Section& section, std::string_view name, uint32_t data) {
  if (Value* v = FindValue(section, name)) {
    v->data = data;
  } else {
    section.values.push_back(Value{std::string(name), data});
  }
}

// Every line is a section header, a value, or damage that is dropped. A
// damaged header also drops the values below it, so they are never filed
// under the previous key. Repeated sections merge; a repeated value keeps
// its last line.
void Parse(std::string_view text, std::vector<Section>* sections) {
  Section* current = nullptr;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;

    if (line[0] == '[') {
      current = nullptr;
      if (line.size() < 2 || line.back() != ']') continue;
      std::string_view name = line.substr(1, line.size() - 2);
      if (!IsKeyName(name)) continue;
      current = FindSection(*sections, name);
      if (current == nullptr) {
        sections->push_back(Section{std::string(name), {}});
        current = &sections->back();
      }
      continue;
    }

    size_t eq = line.find('=');
    uint32_t data = 0;
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string_view name = line.substr(0, eq);
    if (!IsValueName(name) || !ParseDword(line.substr(eq + 1), &data)) continue;
    SetValue(*current, name, data);
  }
}

// The file's bytes, at most kMaxFileBytes of them, cut back to the last
// whole line when the file is longer. False when there is no file.
bool ReadCapped(const std::string& path, std::string* text) {
  bool cut = false;
  if (os::internal::ReadWholeFile(path, kMaxFileBytes, text, &cut) != os::internal::ReadResult::kOk) {
    return false;
  }
  if (cut) text->resize(text->rfind('\n') + 1);  // npos + 1 == 0
  return true;
}

void EnsureLoaded(State& s) {
  if (s.loaded) return;
  s.loaded = true;
  s.sections.clear();
  if (ConfigFolder().empty()) return;
  std::string text;
  if (ReadCapped(FilePath(), &text)) Parse(text, &s.sections);
}

// ---------------------------------------------------------------------------
// 4. Writing

std::string Serialize(const std::vector<Section>& sections) {
  std::string out;
  char line[32];
  for (const Section& section : sections) {
    if (!out.empty()) out += '\n';
    out += '[';
    out += section.name;
    out += "]\n";
    for (const Value& value : section.values) {
      std::snprintf(line, sizeof(line), "=dword:%08x\n", value.data);
      out += value.name;
      out += line;
    }
  }
  return out;
}

// A reader (this process after a crash, or another one) sees either the old
// file or the new one, never a half-written file: the bytes go to a
// temporary file beside it, reach the disk, and only then replace it.
uint32_t Save(const State& s) {
  const std::string& folder = ConfigFolder();
  if (folder.empty()) return os::kErrorPathNotFound;
  const int err = os::internal::WriteWholeFile(folder, kFileName, Serialize(s.sections), true);
  return err == 0 ? kErrorSuccess : os::Win32FromErrno(err);
}

// ---------------------------------------------------------------------------
// 5. The calls

uint32_t Open(RootKey root, const char* path, Key* out, bool create) {
  if (out == nullptr) return kErrorInvalidParameter;
  *out = 0;
  if (path == nullptr) return kErrorInvalidParameter;
  if (root != RootKey::kCurrentUser) return kErrorInvalidHandle;
  std::string name;
  if (!ToUtf8(path, &name) || !IsKeyName(name)) return kErrorInvalidParameter;

  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  EnsureLoaded(s);
  if (!create && FindSection(s.sections, name) == nullptr) return kErrorFileNotFound;
  Key key = s.nextKey;
  while (key == 0 || s.keys.count(key) != 0) ++key;
  s.nextKey = key + 1;
  s.keys.emplace(key, std::move(name));
  *out = key;
  return kErrorSuccess;
}

}  // namespace

uint32_t OpenKey(RootKey root, const char* path, Key* out) { return Open(root, path, out, false); }

uint32_t CreateKey(RootKey root, const char* path, Key* out) { return Open(root, path, out, true); }

uint32_t QueryDword(Key key, const char* name, uint32_t* value) {
  if (name == nullptr || value == nullptr) return kErrorInvalidParameter;
  std::string valueName;
  if (!ToUtf8(name, &valueName) || !IsValueName(valueName)) return kErrorInvalidParameter;

  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.keys.find(key);
  if (it == s.keys.end()) return kErrorInvalidHandle;
  EnsureLoaded(s);
  Section* section = FindSection(s.sections, it->second);
  Value* v = section ? FindValue(*section, valueName) : nullptr;
  if (v == nullptr) return kErrorFileNotFound;
  *value = v->data;
  return kErrorSuccess;
}

uint32_t SetDword(Key key, const char* name, uint32_t value) {
  if (name == nullptr) return kErrorInvalidParameter;
  std::string valueName;
  if (!ToUtf8(name, &valueName) || !IsValueName(valueName)) return kErrorInvalidParameter;

  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.keys.find(key);
  if (it == s.keys.end()) return kErrorInvalidHandle;
  EnsureLoaded(s);

  // Applied to the cache first, undone if the file cannot be written, so the
  // cache never holds what the file does not.
  Section* section = FindSection(s.sections, it->second);
  bool newSection = section == nullptr;
  if (newSection) {
    s.sections.push_back(Section{it->second, {}});
    section = &s.sections.back();
  }
  Value* v = FindValue(*section, valueName);
  bool newValue = v == nullptr;
  uint32_t old = newValue ? 0 : v->data;
  if (newValue) {
    section->values.push_back(Value{std::move(valueName), value});
  } else {
    v->data = value;
  }

  uint32_t err = Save(s);
  if (err != kErrorSuccess) {
    if (newSection) {
      s.sections.pop_back();
    } else if (newValue) {
      section->values.pop_back();
    } else {
      v->data = old;
    }
  }
  return err;
}

uint32_t CloseKey(Key key) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.keys.erase(key) != 0 ? kErrorSuccess : kErrorInvalidHandle;
}

void ResetForTests() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loaded = false;
  s.sections.clear();
}

}  // namespace pf::reg

/*
 * Keeps registry keys and values in one text file and finds them without regard to ASCII case.
 * Each read parses the whole file into a map and keeps nothing afterwards. Writes and deletions go
 * through Modify, which takes the lock, loads the file, changes the map and saves it whole. Save
 * replaces the file by a rename, so readers, which take no lock, open either the old or the new
 * one.
 */
#include "platform/registry_values.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/special_folders.h"

namespace {

// IsInteger tells which of Integer and Text holds the data.
struct TRegValue {
  std::string Name;
  bool IsInteger = false;
  int32_t Integer = 0;
  std::string Text;
};

struct TRegKey {
  std::string Path;  // as first written: "HKEY_CURRENT_USER\Software\..."
  std::vector<TRegValue> Values;
};

using TRegistry = std::map<std::string, TRegKey>;  // by lower-case path

// Folds ASCII letters only; other bytes, those of UTF-8 letters among them, must match exactly.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    // Becomes an empty path in FullPath, which the callers report as failure.
    default: return nullptr;
  }
}

// "ROOT\a\b" with single separators and none at the ends; "" for a bad root.
std::string FullPath(HKEY root, std::string_view key) {
  const char* r = RootName(root);
  if (!r) return std::string();
  std::string path = r;
  std::string part;
  // Skipping empty parts merges separators: "\Software//App\" under HKEY_CURRENT_USER gives
  // "HKEY_CURRENT_USER\Software\App".
  auto flush = [&] {
    if (!part.empty()) path += "\\" + part;
    part.clear();
  };
  // Line breaks are left out because a key's header must fit on one line of the file.
  for (char c : key) {
    if (c == '\\' || c == '/') flush();
    else if (c != '\n' && c != '\r') part += c;
  }
  flush();
  return path;
}

// Escapes line breaks as well, so a value stays on one line for Load: C:\a is written as "C:\\a",
// and Unquote turns it back.
std::string Quote(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') r += '\\';
    if (c == '\n') { r += "\\n"; continue; }
    if (c == '\r') { r += "\\r"; continue; }
    r += c;
  }
  return r + "\"";
}

// Reads a quoted text at s[i] (at the opening quote); i moves past it.
bool Unquote(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') { ++i; return true; }
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      // Only n and r have a meaning of their own; any other escaped character stands for itself.
      out += n == 'n' ? '\n' : (n == 'r' ? '\r' : n);
    } else {
      out += c;
    }
  }
  // No closing quote: Load then skips the line.
  return false;
}

// A file that cannot be opened gives an empty registry. Lines that fit neither a key header nor a
// value are skipped, so the next Save does not write them back.
TRegistry Load() {
  TRegistry reg;
  std::ifstream in(RegistryFileName(), std::ios::binary);
  std::string line;
  TRegKey* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string path = line.substr(1, line.size() - 2);
      TRegKey& k = reg[Lower(path)];
      if (k.Path.empty()) k.Path = path;
      // Stays valid while more keys are added, as a std::map does not move its elements.
      current = &k;
      continue;
    }
    if (!current || line.empty() || line[0] != '"') continue;
    size_t i = 0;
    TRegValue v;
    if (!Unquote(line, i, v.Name) || i >= line.size() || line[i] != '=') continue;
    ++i;
    if (line.compare(i, 6, "dword:") == 0) {
      unsigned long u = std::strtoul(line.c_str() + i + 6, nullptr, 16);
      v.IsInteger = true;
      // The hex digits are the number's 32 bits: -1 is saved as dword:ffffffff and reads back as
      // -1.
      v.Integer = static_cast<int32_t>(static_cast<uint32_t>(u));
    } else if (!Unquote(line, i, v.Text)) {
      continue;
    }
    std::string lname = Lower(v.Name);
    bool replaced = false;
    // A name repeated within a key keeps its first position but takes the later value.
    for (auto& old : current->Values)
      if (Lower(old.Name) == lname) { old = v; replaced = true; }
    if (!replaced) current->Values.push_back(v);
  }
  return reg;
}

bool Save(const TRegistry& reg) {
  std::string name = RegistryFileName();
  std::ostringstream out;
  out << "Windows Registry Editor Version 5.00\n";
  for (const auto& kv : reg) {
    out << "\n[" << kv.second.Path << "]\n";
    for (const auto& v : kv.second.Values) {
      out << Quote(v.Name) << '=';
      if (v.IsInteger) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<uint32_t>(v.Integer));
        out << buf << '\n';
      } else {
        out << Quote(v.Text) << '\n';
      }
    }
  }
  // Written beside the target, because a rename cannot cross file systems.
  std::string tmp = name + ".tmp" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << out.str();
    // Flushed before the check, so that a failed write, for instance on a full disk, shows while
    // the old file is still in place.
    f.flush();
    if (!f) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), name.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Holds the file's lock for a read-modify-write.
class TRegLock {
public:
  TRegLock() {
    std::string name = RegistryFileName();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
    // The lock has a file of its own: Save replaces the registry file, and a lock on that would
    // stay with the replaced one.
    FFd = ::open((name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) ::flock(FFd, LOCK_EX);
  }
  ~TRegLock() {
    // Closing the descriptor releases the lock.
    if (FFd >= 0) ::close(FFd);
  }
  bool Ok() const { return FFd >= 0; }

private:
  int FFd = -1;
};

// The result points into reg and is valid only while reg lives unchanged.
const TRegValue* FindValue(const TRegistry& reg, const std::string& path, std::string_view name) {
  auto it = reg.find(Lower(path));
  if (it == reg.end()) return nullptr;
  std::string lname = Lower(name);
  for (const auto& v : it->second.Values)
    if (Lower(v.Name) == lname) return &v;
  return nullptr;
}

// Serves three cases: deleteValue removes a value and fails when the key or value is absent; a
// null value only creates the key; otherwise the value is stored, with its key created if needed.
bool Modify(HKEY root, std::string_view key, std::string_view name, const TRegValue* value,
            bool deleteValue) {
  std::string path = FullPath(root, key);
  if (path.empty()) return false;
  TRegLock lock;
  if (!lock.Ok()) return false;
  // Loaded only once the lock is held, or a change saved by another process in between would be
  // lost.
  TRegistry reg = Load();
  std::string lpath = Lower(path);
  if (deleteValue) {
    auto it = reg.find(lpath);
    if (it == reg.end()) return false;
    auto& vals = it->second.Values;
    std::string lname = Lower(name);
    size_t before = vals.size();
    // The key itself stays even when its last value goes, so RegKeyExists still finds it.
    std::erase_if(vals, [&](const TRegValue& v) { return Lower(v.Name) == lname; });
    if (vals.size() == before) return false;
    return Save(reg);
  }
  TRegKey& k = reg[lpath];
  if (k.Path.empty()) k.Path = path;
  if (value) {
    std::string lname = Lower(name);
    bool replaced = false;
    for (auto& v : k.Values)
      if (Lower(v.Name) == lname) {
        // Takes over the new spelling of the name too, whereas a key keeps its first spelling.
        v = *value;
        replaced = true;
      }
    if (!replaced) k.Values.push_back(*value);
  }
  return Save(reg);
}

}  // namespace

std::string RegistryFileName() { return XdgConfigHome() + "/Quillfen/registry.reg"; }

bool RegKeyExists(HKEY root, std::string_view key) {
  std::string path = FullPath(root, key);
  if (path.empty()) return false;
  TRegistry reg = Load();
  // The closing backslash limits the prefix test to whole names: "app\" matches "app\view" but not
  // "apple".
  std::string lpath = Lower(path) + "\\";
  for (const auto& kv : reg)  // a key exists when it or a subkey was written
    if (kv.first == lpath.substr(0, lpath.size() - 1) || kv.first.compare(0, lpath.size(), lpath) == 0)
      return true;
  return false;
}

bool RegValueExists(HKEY root, std::string_view key, std::string_view name) {
  std::string path = FullPath(root, key);
  return !path.empty() && FindValue(Load(), path, name) != nullptr;
}

bool RegReadString(HKEY root, std::string_view key, std::string_view name, std::string& value) {
  std::string path = FullPath(root, key);
  if (path.empty()) return false;
  TRegistry reg = Load();
  const TRegValue* v = FindValue(reg, path, name);
  // Nothing is converted: a value of the other type counts as missing, and the caller's variable
  // stays unchanged.
  if (!v || v->IsInteger) return false;
  value = v->Text;
  return true;
}

bool RegReadInteger(HKEY root, std::string_view key, std::string_view name, int32_t& value) {
  std::string path = FullPath(root, key);
  if (path.empty()) return false;
  TRegistry reg = Load();
  const TRegValue* v = FindValue(reg, path, name);
  if (!v || !v->IsInteger) return false;
  value = v->Integer;
  return true;
}

// An existing key keeps its values.
bool RegCreateKey(HKEY root, std::string_view key) { return Modify(root, key, {}, nullptr, false); }

bool RegWriteString(HKEY root, std::string_view key, std::string_view name, std::string_view value) {
  TRegValue v;
  v.Name = std::string(name);
  v.Text = std::string(value);
  return Modify(root, key, name, &v, false);
}

bool RegWriteInteger(HKEY root, std::string_view key, std::string_view name, int32_t value) {
  TRegValue v;
  v.Name = std::string(name);
  v.IsInteger = true;
  v.Integer = value;
  return Modify(root, key, name, &v, false);
}

bool RegDeleteValue(HKEY root, std::string_view key, std::string_view name) {
  return Modify(root, key, name, nullptr, true);
}

// Build-time check of the language tables: texts are found by line position,
// so line N of every table must carry the number N ("NNNN,"). The US table is
// single-byte text without a byte-order mark; the others are UTF-16LE with
// FF FE. The Korean table's first line is a comment. Lines end in CR LF.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static bool CheckTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool single = path.find("_US") != std::string::npos;
  const bool korean = path.find("_KR") != std::string::npos;
  std::u16string text;
  if (single) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
      std::fprintf(stderr, "%s: the single-byte table must not start with a byte-order mark\n", path.c_str());
      return false;
    }
    for (unsigned char c : bytes) text += static_cast<char16_t>(c);
  } else {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE || bytes.size() % 2 != 0) {
      std::fprintf(stderr, "%s: not UTF-16LE with the byte-order mark FF FE\n", path.c_str());
      return false;
    }
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || text[i] == u'\r') {
      if (text[i] != u'\r' || i + 1 >= text.size() || text[i + 1] != u'\n') {
        std::fprintf(stderr, "%s: line %zu does not end in CR LF\n", path.c_str(), lines.size() + 1);
        return false;
      }
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  bool ok = !lines.empty();
  for (size_t n = 1; n <= lines.size(); ++n) {
    if (korean && n == 1) continue;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04zu,", n);
    const std::u16string& line = lines[n - 1];
    bool match = line.size() >= 5;
    for (size_t k = 0; match && k < 5; ++k) match = line[k] == static_cast<char16_t>(expected[k]);
    if (!match) {
      std::fprintf(stderr, "%s: line %zu does not carry the number %04zu\n", path.c_str(), n, n);
      ok = false;
    }
  }
  return ok;
}

int main(int argc, char** argv) {
  bool ok = argc > 1;
  for (int i = 1; i < argc; ++i) ok = CheckTable(argv[i]) && ok;
  return ok ? 0 : 1;
}

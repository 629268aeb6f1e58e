#include "tools/tool_commands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "editor/doc_codecs.h"

namespace {

constexpr const char* LzhUsage = "lzh pack|unpack IN OUT [MAX_BYTES]";

bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

// Packs or unpacks a file with the documents' LZHUF codec (type 2).
int CmdLzh(const TToolArgs& args) {
  if (args.size() < 3 || args.size() > 4 || (args[0] != "pack" && args[0] != "unpack")) return ToolUsage(LzhUsage);
  std::vector<uint8_t> in;
  if (!ReadAll(args[1], in)) {
    std::fprintf(stderr, "error: cannot read %s\n", args[1].c_str());
    return 1;
  }
  std::vector<uint8_t> out;
  try {
    if (args[0] == "pack") {
      out = LzhPack(in.data(), in.size());
    } else {
      const long long limit = args.size() == 4 ? std::stoll(args[3]) : INT32_MAX;
      out = LzhUnpack(in.data(), in.size(), static_cast<int32_t>(std::min<long long>(limit, INT32_MAX)));
    }
  } catch (const std::invalid_argument&) {
    return ToolUsage(LzhUsage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  if (!WriteAll(args[2], out)) {
    std::fprintf(stderr, "error: cannot write %s\n", args[2].c_str());
    return 1;
  }
  std::printf("in: %zu\nout: %zu\n", in.size(), out.size());
  return 0;
}

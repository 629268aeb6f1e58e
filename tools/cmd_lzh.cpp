/*
 * Holds the whole input and output in memory and writes OUT only after the codec has returned, so
 * a codec error leaves OUT untouched.
 */
#include "tools/tool_commands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "editor/doc_codecs.h"
#include "tools/tool_files.h"

namespace {

constexpr const char* LzhUsage = "lzh pack|unpack IN OUT [MAX_BYTES]";

}  // namespace

// Packs or unpacks a file with the documents' LZHUF codec (type 2).
int CmdLzh(const TToolArgs& args) {
  if (args.size() < 3 || args.size() > 4 || (args[0] != "pack" && args[0] != "unpack")) return ToolUsage(LzhUsage);
  std::vector<uint8_t> in;
  if (!ReadToolFile(args[1], in)) return 1;
  std::vector<uint8_t> out;
  try {
    if (args[0] == "pack") {
      out = LzhPack(in.data(), in.size());
    } else {
      // The limit is capped to fit int32_t: 3000000000 becomes 2147483647. Text that isn't a
      // number throws invalid_argument and shows the usage; a number beyond long long throws
      // out_of_range and ends in the general handler below.
      const long long limit = args.size() == 4 ? std::stoll(args[3]) : INT32_MAX;
      out = LzhUnpack(in.data(), in.size(), static_cast<int32_t>(std::min<long long>(limit, INT32_MAX)));
    }
  } catch (const std::invalid_argument&) {
    return ToolUsage(LzhUsage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  if (!WriteToolFile(args[2], out)) return 1;
  std::printf("in: %zu\nout: %zu\n", in.size(), out.size());
  return 0;
}

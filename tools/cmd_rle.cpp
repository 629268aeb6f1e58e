/*
 * Loads a whole file into memory, runs it through the run-length codec in the chosen direction and
 * writes the result. The output is written only once the codec has succeeded, so damaged input or
 * an exceeded limit ends with code 1 before OUT is touched.
 */
#include "tools/tool_commands.h"

#include <cstdio>
#include <vector>

#include "editor/doc_codecs.h"
#include "tools/tool_files.h"

namespace {

constexpr const char* RleUsage = "rle pack|unpack IN OUT [MAX_BYTES]";

}  // namespace

// Packs or unpacks a file with the documents' run-length codec (type 1).
int CmdRle(const TToolArgs& args) {
  if (args.size() < 3 || args.size() > 4 || (args[0] != "pack" && args[0] != "unpack")) return ToolUsage(RleUsage);
  std::vector<uint8_t> in;
  if (!ReadToolFile(args[1], in)) return 1;
  std::vector<uint8_t> out;
  if (args[0] == "pack") {
    if (in.size() > 0x7FF00000u) {
      std::fprintf(stderr, "error: input too large\n");
      return 1;
    }
    out = RlePack(in.data(), in.size());
  } else {
    // Without MAX_BYTES the unpacked size is capped at 1 << 30, that is 1,073,741,824 bytes.
    size_t limit = size_t{1} << 30;
    try {
      if (args.size() == 4) limit = std::stoull(args[3]);
    } catch (const std::exception&) {
      return ToolUsage(RleUsage);
    }
    if (!RleUnpack(in.data(), in.size(), limit, out)) {
      std::fprintf(stderr, "error: damaged run-length data or more than %zu bytes\n", limit);
      return 1;
    }
  }
  if (!WriteToolFile(args[2], out)) return 1;
  std::printf("in: %zu\nout: %zu\n", in.size(), out.size());
  return 0;
}

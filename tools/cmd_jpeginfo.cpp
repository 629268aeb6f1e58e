/*
 * Reads one JPEG's header into a TJpegTInfo and prints it field by field in a fixed order. A file
 * that can't be read produces one message on stderr, nothing on stdout and exit code 1.
 */
#include "tools/tool_commands.h"

#include <cstdio>

#include "imaging/jpeg_info.h"

// Prints what the header reader finds in a JPEG, one "key: value" line each.
int CmdJpegInfo(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("jpeginfo FILE");
  TJpegTInfo info;
  if (!ReadJpegInfo(args[0], info, 1)) {
    std::fprintf(stderr, "jpeginfo: %s: not a readable JPEG\n", args[0].c_str());
    return 1;
  }
  // The two printers keep the key format the same throughout; num takes long long, so integer
  // fields of different widths share one %lld.
  const auto line = [](const char* key, const std::string& value) { std::printf("%s: %s\n", key, value.c_str()); };
  const auto num = [](const char* key, long long value) { std::printf("%s: %lld\n", key, value); };
  num("file size", info.FileSize);
  num("width", info.Width);
  num("height", info.Height);
  num("components", info.ColorInfo.Components);
  num("colour code", info.ColorInfo.Code);
  line("colour name", info.ColorInfo.Name);
  num("icc size", info.ColorInfo.IccSize);
  num("orientation", info.Orientation);
  line("orientation found", info.OrientFound ? "yes" : "no");
  num("orientation position", info.OrientPos);
  // A missing date still prints its key with an empty value, so the set of lines stays the same
  // for every picture.
  line("date", info.DateFound ? JpegFormatDateTime(info.Date) : "");
  line("make", info.Make);
  line("model", info.Model);
  line("software", info.Software);
  line("resolution", info.Resolution);
  line("f-number", info.FNumber);
  line("exposure", info.Exposure);
  // An unset reference is a zero char, which would put a NUL byte into the output, so '-' is
  // printed instead.
  std::printf("gps: %c %.6f %c %.6f\n", info.Gps.LatRef ? info.Gps.LatRef : '-', info.Gps.Latitude,
              info.Gps.LonRef ? info.Gps.LonRef : '-', info.Gps.Longitude);
  line("thumbnail found", info.ThumbFound ? "yes" : "no");
  num("thumbnail offset", info.ThumbPos);
  num("thumbnail length", info.ThumbSize);
  num("thumbnail width", info.ThumbWidth);
  num("thumbnail height", info.ThumbHeight);
  line("pseudo rgba", info.PseudoRGBA ? "yes" : "no");
  return 0;
}

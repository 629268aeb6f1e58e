// Feeds the template value parsers, the "::" splitter, the product-row
// lookup and the URL decoder with one text; checks the counts they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_geometry.h"
#include "document/template_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  unsigned sink = 0;

  TFPoly poly{};
  ParseGenPts(text, poly);
  if (poly.Count < 0 || poly.Count > MaxFPolyPoints) std::abort();
  // Comparing X with itself reads the stored point and adds 1, or 0 when X is NaN.
  for (int32_t i = 0; i < poly.Count; ++i) sink += unsigned(poly.Points[i].X == poly.Points[i].X);
  // The polygon is reused as ParseGenPts left it, so the count check after this covers parsing
  // into a record that is already filled.
  ParsePointList(text, poly);
  if (poly.Count < 0 || poly.Count > MaxFPolyPoints) std::abort();
  RemoveDupFPolyPoints(poly, 0.001f);
  TFQuad box;
  PolyRotatedBox(poly, box, NormAngle(ParseNumber(text)));
  // The condition is written as a negated range so that NaN aborts as well: NaN fails both
  // comparisons, while testing for < 0 or >= 360 would let it pass. 0 is allowed, 360 is not.
  if (!(NormAngle(ParseNumber(text)) >= 0 && NormAngle(ParseNumber(text)) < 360)) std::abort();

  TPxTextInfo info{};
  ParseTextInfo(text, info);
  if (info.Text.Len > PxMaxWStr || info.FontName.Len > 40) std::abort();
  TPxLineInfo line{};
  ParseOutLine(text, line);
  TFPoint pt;
  ParseFPoint(text, pt);
  sink += ParseHexColor(text) + ParseShapeName(text) + ParseLockName(text) + ParseUnitName(text);
  sink += DragKindOf(text);

  TTokens t = SplitTokens(text);
  // Even an empty text must give one token, hence the lower bound of 1.
  if (t.Count < 1 || t.Count > MaxTokens) std::abort();
  for (int32_t i = 0; i < t.Count; ++i) sink += unsigned(t.Tokens[i].size());

  std::vector<std::string> lines;
  size_t start = 0;
  // i runs up to text.size() itself, so the last line is stored without needing a newline: "a\nb"
  // gives "a" and "b". The size is tested before text[i] is read.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  std::string code, opt;
  int32_t value = 0;
  if (FindTemplateRow(lines, lines.empty() ? "" : lines[0], code, value, opt))
    if (opt.size() > 40 || code.size() > 80) std::abort();
  std::vector<std::string> out;
  // The first byte picks a number from 0 to 69; an empty input uses 0 because it has no data[0] to
  // read.
  ExtractSession(lines, size ? uint8_t(data[0] % 70) : uint8_t(0), out);

  std::string decoded, err;
  // Decoding may only shrink the text, as when the three characters %41 become one; the length is
  // checked only when the decoder reports success.
  if (DecodeUrlText(text, decoded, &err) && decoded.size() > text.size()) std::abort();
  std::string name = UrlFileName(text);
  if (name == ".." || name.find('/') != std::string::npos) std::abort();
  // The mask makes the result 0 for every input while the sum still appears in the code as used.
  return int(sink & 0);
}

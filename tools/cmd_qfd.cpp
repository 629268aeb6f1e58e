/*
 * Runs the qfd subcommands: info, make-sample and roundtrip are done here, the rest are handed on
 * without the subcommand word. A document and its pictures are kept apart, in a TPxDocRec and a
 * TObjFileDB, and both go into each load or save. Damage is not part of what a load returns: it is
 * asked for afterwards through QfdLastLoadDamage, so ToolQfdDamaged must be called after the load
 * in question and before the next one.
 */
#include "tools/tool_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "document/doc_ops.h"
#include "editor/qfd_file.h"
#include "imaging/jpeg_codec.h"

namespace {

constexpr const char* QfdUsage =
    "qfd info FILE | qfd make-sample OUT [--pages 1..3] [--rle] [--preview WxH] | qfd roundtrip IN OUT | qfd render FILE OUT [--page N | --all] [--dpi D] "
    "[--small] [--dump PREFIX] | qfd view FILE OUT.png [--page N] [--size WxH] [--zoom P] [--select OBJ] | "
    "qfd thumb FILE OUT.png [--page N] [--max N] | qfd check FILE | qfd objects FILE";

// Keeps the thumbnails a load delivers and hands them to the next save.
class TToolStrip final : public IQfdThumbs {
public:
  // Keyed by page index, so pages may arrive in any order and a repeated index replaces the
  // earlier picture.
  std::map<int32_t, TBitmap32> Thumbs;
  bool GetPageBitmap(int32_t index, TBitmap32& bmp) override {
    auto it = Thumbs.find(index);
    // A page without a thumbnail answers false and leaves bmp as it was.
    if (it == Thumbs.end()) return false;
    bmp = it->second;
    return true;
  }
  void AddPage(int32_t index, const std::string&, const TBitmap32& thumb, TFPoint, TPxPageAttr) override {
    Thumbs[index] = thumb;
  }
};

TQfdEnv ToolEnv() {
  TQfdEnv env;
  env.Message = [](int32_t no, const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "message %d: [%s] %s\n", no, caption.c_str(), text.c_str());
  };
  return env;
}

struct TDocFree {
  void operator()(TPxDocRec* d) const { delete d; }
};
using TDocPtr = std::unique_ptr<TPxDocRec, TDocFree>;

// ---- info: walks the blocks without loading the document ----------------------

int32_t I32(TStream& s) { return s.ReadI32(); }

// Goes over the file twice. The first pass prints each block's offset as it reads, so a broken
// file still shows how far it made sense; the second is a real load and tells what survives. An
// error in the first pass is printed but does not stop the second, which alone decides the exit
// code for a current-version file.
int Info(const std::string& fileName) {
  TMemoryStream s;
  try {
    s.LoadFromFile(fileName);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  if (s.Size() < 4) {
    std::fprintf(stderr, "error: not a document file\n");
    return 1;
  }
  TDocVersionRec row;
  const bool known = FindDocVersionMagic(s.Memory(), row);
  std::string magic(reinterpret_cast<const char*>(s.Memory()), 4);
  // Bytes outside printable ASCII become dots, so a foreign file's first four bytes cannot upset
  // the terminal.
  for (char& c : magic)
    if (c < 0x20 || c > 0x7E) c = '.';
  std::printf("magic: %s\n", magic.c_str());
  std::printf("version: %s\n", known ? std::string(ShortStrBytes(row.VersionText)).c_str() : "unknown");
  // The block walk below fits only the current layout. A known older version stops here with exit
  // code 0, an unknown magic with 1.
  if (!known || !row.Current) {
    std::printf("trailer: %s\n", HasQfdTrailer(s) ? "yes" : "no");
    return known ? 0 : 1;
  }
  try {
    TQfdHeader h;
    s.ReadBuffer(&h, sizeof h);
    // The header is stored with its bits inverted, so no field may be used before this call.
    InvertQfdHeader(h);
    std::printf("page count: %d\npicture count: %d\ncompression: %u\nproduct type: %u\n", h.PageCount,
                h.PictureCount, h.Compression, h.Info[0]);
    auto block = [&](const char* what) { std::printf("block: %s at %lld", what, static_cast<long long>(s.Position())); };
    auto skip = [&](int32_t n) {
      // A negative length would move backwards and a long one past the end. Throwing ends the walk
      // at the catch below.
      if (n < 0 || n > s.Remaining()) throw EQfdFormatError("length beyond the file");
      s.Seek(n, soCurrent);
    };
    block("settings");
    // Declarators in one declaration are evaluated left to right, so the tag is read before the
    // length. The same calls written as arguments of one function would have no fixed order.
    int32_t tag = I32(s), n = I32(s);
    std::printf(" tag=%08X length=%d\n", static_cast<uint32_t>(tag), n);
    skip(n);
    block("preview");
    tag = I32(s);
    // This value is not printed, but it must be read to keep the fields after it in step.
    I32(s);
    const int32_t w = I32(s), hh = I32(s);
    n = I32(s);
    std::printf(" tag=%08X size=%dx%d length=%d\n", static_cast<uint32_t>(tag), w, hh, n);
    skip(n);
    // A page count above PxMaxPages walks no pages at all, rather than the first PxMaxPages of
    // them.
    for (int32_t i = 0; i < h.PageCount && h.PageCount <= PxMaxPages; ++i) {
      block("page");
      tag = I32(s);
      if (tag != QfdTagPage) {
        std::printf(" tag=%08X: not a page block\n", static_cast<uint32_t>(tag));
        break;
      }
      const int32_t index = I32(s), tw = I32(s), th = I32(s);
      // A page holds two parts, each behind its own length: k bytes of thumbnail, then p bytes of
      // page data.
      const int32_t k = I32(s);
      skip(k);
      const int32_t p = I32(s);
      std::printf(" tag=%08X index=%d thumb=%dx%d thumb_length=%d length=%d\n", static_cast<uint32_t>(tag), index, tw,
                  th, k, p);
      skip(p);
    }
    while (s.Remaining() >= 4) {
      const int64_t at = s.Position();
      if (I32(s) != QfdTagImage) {
        s.SetPosition(at);
        break;
      }
      // The tag was only peeked at. ReadPictureBlock starts from the tag, and the offset printed
      // by block() has to be the block's start.
      s.SetPosition(at);
      TQfdPicture pic;
      block("picture");
      ReadPictureBlock(s, pic);
      std::printf(" id=%d name=%s kind=%u mask=%zu picture=%zu\n", pic.ID, pic.Name.c_str(), pic.Kind, pic.Mask.size(),
                  pic.Picture.size());
    }
    std::printf("trailer: %s\n", HasQfdTrailer(s) ? "yes" : "no");
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
  }
  // What the reader keeps of it.
  TDocPtr doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  uint8_t productType = 0;
  TQfdEnv quiet;
  // Messages are dropped here because the result of the load is printed below.
  quiet.Message = [](int32_t, const std::string&, const std::string&) {};
  const bool whole = LoadQfdFile(fileName, *doc, store, 0, productType, nullptr, nullptr, nullptr, quiet);
  int32_t count = 0, bytes = 0;
  store.GetTotals(count, bytes);
  std::printf("read: pages %d, pictures %d\n", doc->PageCount, count);
  const bool damaged = ToolQfdDamaged(fileName);
  if (damaged) {
    const TQfdDamage d = QfdLastLoadDamage();
    std::printf("damaged: yes (lost pages %d, lost pictures %d%s)\n", d.LostPages, d.LostPictures,
                d.Cut ? ", cut short" : "");
  }
  return whole && !damaged ? 0 : 1;
}

// ---- make-sample ------------------------------------------------------------------

TBitmap32 Gradient(int32_t w, int32_t h, uint32_t tint) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Red runs from 0 at the left edge to 255 at the right: with w = 160, x = 80 gives 80 * 255
      // / 159 = 128. The max keeps a picture one pixel wide from dividing by zero.
      const uint32_t r = static_cast<uint32_t>(x * 255 / std::max(1, w - 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / std::max(1, h - 1));
      // The low byte of tint flips bits of red, the next byte those of green, and the third is the
      // blue of the whole picture. With 0x204060 the top left pixel is red 0x60, green 0x40, blue
      // 0x20.
      b.Pixel(x, y) = 0xFF000000u | ((r ^ (tint & 0xFF)) << 16) | ((g ^ ((tint >> 8) & 0xFF)) << 8) | (tint >> 16 & 0xFF);
    }
  return b;
}

// Needs pages in 1..3, since kinds has three entries; CmdQfd lets no other number through.
int MakeSample(const std::string& out, int32_t pages, uint8_t compression, int32_t previewW, int32_t previewH) {
  TDocPtr doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  TToolStrip strip;
  doc->PageCount = pages;
  SetShortStrText(doc->Title, "sample.qfd");
  const TPxPageAttr kinds[3] = {ppaCoverDouble, ppaPageDouble, ppaPageDouble};
  for (int32_t i = 0; i < pages; ++i) {
    TMemoryStream jpeg;
    // Multiplying the tint by the page number gives each photo its own colours, so a mixed-up
    // picture shows at once.
    if (!EncodeJpeg(Gradient(160, 120, 0x204060u * static_cast<uint32_t>(i + 1)), jpeg, 90)) return 1;
    store.AddEncodedBytes(-1, "photo" + std::to_string(i + 1) + ".jpg", fmtJpg, jpeg.TakeBytes(), {});
  }
  for (int32_t i = 0; i < pages; ++i) {
    TPxPageRec& p = doc->Pages[i];
    p.Attr = kinds[i];
    SetShortStrText(p.Name, i == 0 ? "Cover" : "Page " + std::to_string(i));
    p.Dim.Unit = unmm;
    p.Dim.Width = 400.0f;
    p.Dim.Height = 200.0f;
    p.ObjCount = 3;
    for (int32_t o = 0; o < p.ObjCount; ++o) p.Objs[o].Visible = 1;
    TPxObjRec& shape = p.Objs[0];
    shape.Attr = paPoly1;
    shape.PtUnit = unmm;
    shape.Color = 0x0000A0FF;
    shape.PtsCnt = 4;
    shape.Pts[0] = {10, 10};
    shape.Pts[1] = {190, 10};
    shape.Pts[2] = {190, 190};
    shape.Pts[3] = {10, 190};
    TPxObjRec& text = p.Objs[1];
    text.Attr = paText;
    text.PtUnit = unmm;
    // The text mixes Latin and Hangul, so it does not fit in ASCII; page 0 reads "Summer 2020 여름".
    text.TextInfo.Text = StrToPxWStr(std::string("Summer ") + std::to_string(2020 + i) + " 여름");
    SetShortStrBytes(text.TextInfo.FontName, "Arial");
    text.TextInfo.FontHeight = 12.0f;
    TPxObjRec& frame = p.Objs[2];
    frame.Attr = paImgS;
    frame.PtUnit = unmm;
    // PiPMax is the highest slot index and not a count, so 0 means one slot.
    frame.PiPMax = 0;
    // Page i shows picture i + 1, which relies on the loop above adding one photo per page in page
    // order.
    frame.PiPs[0].ImgID = i + 1;
    frame.PiPs[0].PtUnit = unmm;
    // The quad is 180 by 135 mm, the same 4:3 shape as the 160 by 120 photo, so the picture is not
    // stretched. The window equals the picture's quad, so nothing is cropped.
    frame.PiPs[0].ImgQuad = {{{210, 20}, {390, 20}, {390, 155}, {210, 155}}};
    frame.PiPs[0].WinQuad = frame.PiPs[0].ImgQuad;
    // 80 by 40 keeps the 2:1 shape of the 400 by 200 mm page.
    strip.Thumbs[i] = Gradient(80, 40, 0x102030u * static_cast<uint32_t>(i + 1));
  }
  const TBitmap32 preview = Gradient(previewW, previewH, 0x808080u);
  if (!SaveQfdFile(out, *doc, store, true, nullptr, compression, &strip, &preview, ToolEnv())) {
    std::fprintf(stderr, "error: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written: %s\npages: %d\npictures: %d\n", out.c_str(), pages, pages);
  return 0;
}

// Writes nothing unless the input loaded whole, so a damaged document is never saved again as if
// it were complete. The strip and preview filled by the load are passed to the save.
int RoundTrip(const std::string& in, const std::string& out) {
  TDocPtr doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  TToolStrip strip;
  TBitmap32 preview;
  uint8_t productType = 0;
  const TQfdEnv env = ToolEnv();
  const bool ok = LoadQfdFile(in, *doc, store, 0, productType, nullptr, &strip, &preview, env);
  // Asked before ok is looked at, so a damaged file gets the detailed line and the general message
  // is left for other failures.
  if (ToolQfdDamaged(in)) return 1;
  if (!ok) {
    std::fprintf(stderr, "error: %s did not load completely\n", in.c_str());
    return 1;
  }
  TMemoryStream head;
  head.LoadFromFile(in);
  uint8_t compression = qcLzh;
  if (head.Size() >= static_cast<int64_t>(sizeof(TQfdHeader))) {
    // The load does not hand back the compression, so its byte is taken from the raw file and
    // inverted as in the header: a stored 0xFE means 1. Values above qcLzh fall back to qcLzh.
    compression = static_cast<uint8_t>(~head.Memory()[offsetof(TQfdHeader, Compression)]);
    if (compression > qcLzh) compression = qcLzh;
  }
  if (!SaveQfdFile(out, *doc, store, true, nullptr, compression, &strip, &preview, env)) {
    std::fprintf(stderr, "error: cannot write %s\n", out.c_str());
    return 1;
  }
  int32_t count = 0, bytes = 0;
  store.GetTotals(count, bytes);
  std::printf("pages: %d\npictures: %d\ncompression: %u\n", doc->PageCount, count, compression);
  return 0;
}

}  // namespace

// Reports on the latest load, whichever file that was; the file argument only labels the message.
// It prints nothing when there is no damage.
bool ToolQfdDamaged(const std::string& file) {
  const TQfdDamage d = QfdLastLoadDamage();
  if (!d.Any()) return false;
  std::fprintf(stderr, "damaged: %s:%s%s lost pages %d, lost pictures %d\n", file.c_str(),
               d.Cut ? " cut short or without its trailer;" : "", d.Skipped ? " damaged blocks stepped past;" : "",
               d.LostPages, d.LostPictures);
  return true;
}

// Declared outside the unnamed namespace because other source files define them.
int QfdRender(const TToolArgs& args);
int QfdView(const TToolArgs& args);
int QfdThumb(const TToolArgs& args);
int QfdCheck(const TToolArgs& args);
int QfdObjects(const TToolArgs& args);

int CmdQfd(const TToolArgs& args) {
  if (!args.empty() && args[0] == "view") return QfdView(TToolArgs(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "render") return QfdRender(TToolArgs(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "thumb") return QfdThumb(TToolArgs(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "check") return QfdCheck(TToolArgs(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "objects") return QfdObjects(TToolArgs(args.begin() + 1, args.end()));
  if (args.size() == 2 && args[0] == "info") return Info(args[1]);
  if (args.size() >= 2 && args[0] == "make-sample") {
    int32_t pages = 3;
    uint8_t compression = qcLzh;
    int32_t previewW = 300, previewH = 150;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--rle") {
        compression = qcRle;
      } else if (args[i] == "--preview" && i + 1 < args.size()) {
        int w = 0, h = 0;
        char tail = 0;
        // The extra %c catches trailing text: "300x150" fills two fields and passes, "300x150px"
        // fills three and is refused.
        if (std::sscanf(args[++i].c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 300 || h > 300)
          return ToolUsage(QfdUsage);
        previewW = w;
        previewH = h;
      } else if (args[i] == "--pages" && i + 1 < args.size() && args[i + 1].size() == 1 &&
                 args[i + 1][0] >= '1' && args[i + 1][0] <= '3') {
        // The test above admits a single digit only, so "10" ends in the usage text and the
        // subtraction gives 1 to 3.
        pages = args[++i][0] - '0';
      } else {
        return ToolUsage(QfdUsage);
      }
    }
    return MakeSample(args[1], pages, compression, previewW, previewH);
  }
  if (args.size() == 3 && args[0] == "roundtrip") return RoundTrip(args[1], args[2]);
  return ToolUsage(QfdUsage);
}

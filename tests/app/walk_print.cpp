/*
 * Decides whether a step altered the photos or frames a page prints, and compares a page rendered
 * from its saved file with the same page rendered by the editor from memory. The comparison passes
 * over pages whose pictures are held reduced, renders the editor's side, saves the document, loads
 * it into a second record with a picture store of its own and renders that at full-size decoding.
 * Both bitmaps are then averaged over 8 x 8 blocks, and what differs by more than the limit
 * becomes a failure text. The JPEG scale and the correction mode are globals, so they are changed
 * just around the second render and put back after it.
 */
#include "tests/app/walk_print.h"

#include "app/editor/window.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/page_view.h"
#include "document/picture_io.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/page_render.h"
#include "editor/qfd_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace walk {

namespace {

// The mean of each 8 x 8 block of one channel; a cut block is averaged
// over what it holds.
constexpr int32_t Block = 8;
// The limit itself still passes: a mean difference of 8 is accepted, 9 is counted.
constexpr int32_t Within = 8;  // levels

// X and Y stay -1 until a block differs by at least one level. Over goes up once for each channel
// beyond the limit, so a block that is off in blue, green and red adds 3.
struct TBlockDifference {
  int32_t Worst = 0, X = -1, Y = -1, Channel = 0, Over = 0;
};

// Reads b at the coordinates of a, so the two must have the same size; CheckPrintedPage compares
// the sizes first.
TBlockDifference CompareBlocks(const TBitmap32& a, const TBitmap32& b) {
  TBlockDifference d;
  for (int32_t by = 0; by < a.Height(); by += Block)
    for (int32_t bx = 0; bx < a.Width(); bx += Block) {
      int64_t sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0}, n = 0;
      for (int32_t y = by; y < std::min(a.Height(), by + Block); ++y)
        for (int32_t x = bx; x < std::min(a.Width(), bx + Block); ++x, ++n)
          for (int c = 0; c < 3; ++c) {
            sa[c] += (a.Pixel(x, y) >> (8 * c)) & 255;
            sb[c] += (b.Pixel(x, y) >> (8 * c)) & 255;
          }
      for (int c = 0; c < 3; ++c) {
        // Whole levels, remainder dropped: in a full block of 64 pixels, sums 576 apart give 9 and
        // count, sums 575 apart give 8 and pass. n is at least 1, because a block starts inside
        // the bitmap.
        const int32_t diff = int32_t(std::llabs(sa[c] - sb[c]) / n);
        if (diff > Within) ++d.Over;
        // The whole struct is replaced, so the running count has to be handed on in its last
        // member.
        if (diff > d.Worst) d = {diff, bx, by, c, d.Over};
      }
    }
  return d;
}

bool SameEfts(const TPxEfts& a, const TPxEfts& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether a picture of the page is held in memory at a reduced size: after
// page images, reduced decoding is on and large photos decode smaller, so
// the editor's own render of such a page is legitimately softer.
bool HoldsReducedPicture(const TPxPageRec& page, const TObjFileDB& store) {
  if (PxJpegScale == 0) return false;
  for (int32_t o = 0; o < PageObjCount(page); ++o)
    for (int32_t k = 0; k <= ObjPiPMax(page.Objs[o]); ++k) {
      const TObjFileItem* item = store.Item(page.Objs[o].PiPs[k].ImgID);
      if (!item) continue;
      std::vector<uint8_t> bytes;
      try {
        bytes = item->Frame.Bytes();
      } catch (const EReadError&) {
        // A picture whose bytes cannot be read is passed over here and does not end the search.
        continue;
      }
      TBytesViewStream stream(bytes.data(), bytes.size());
      if (SniffPictureStream(stream) == fmtJpg && JpegScaleInForce(stream) != 0) return true;
    }
  return false;
}

}  // namespace

// Objects are matched by index, so those past the old count are taken as added. A slot that lost
// its picture (ImgID -1 afterwards) is no change.
bool ChangesThePrint(const TPxPageRec& before, const TPxPageRec& after) {
  const int32_t was = PageObjCount(before), now = PageObjCount(after);
  for (int32_t o = was; o < now; ++o)
    if (after.Objs[o].Attr == paImgM || after.Objs[o].Include_Imgs) return true;
  for (int32_t o = 0; o < std::min(was, now); ++o) {
    const TPxObjRec &a = before.Objs[o], &b = after.Objs[o];
    for (int32_t k = 0; k <= std::min(ObjPiPMax(a), ObjPiPMax(b)); ++k)
      if (b.PiPs[k].ImgID != -1 && (a.PiPs[k].ImgID != b.PiPs[k].ImgID || !SameEfts(a.PiPs[k].Efts, b.PiPs[k].Efts)))
        return true;
  }
  return false;
}

std::vector<std::string> CheckPrintedPage(int32_t page, const std::filesystem::path& dir, int64_t& checks) {
  std::vector<std::string> out;
  TObjViewer& ov = *Form_Editor->OV;
  // These early returns leave checks as it was: a page that was not compared is not counted.
  if (page < 0 || page >= DocPageCount(*PxDoc) || !ov.FileDB) return out;
  if (HoldsReducedPicture(PxDoc->Pages[page], *ov.FileDB)) return out;
  ++checks;
  TBitmap32 shown;
  ov.RenderPage(page, nullptr, 216, shown, "");

  const std::string file = (dir / "printed.qfd").string();
  if (!SaveQfdFile(file, *PxDoc, *ov.FileDB, true, nullptr, 2, nullptr, nullptr)) {
    out.push_back("invariant 11: the design could not be saved for its page images");
    return out;
  }
  // A second document record for the file (the records are too large for the stack).
  static TPxDocRec* loaded = static_cast<TPxDocRec*>(::operator new(sizeof(TPxDocRec)));
  // operator new gives raw memory, and later calls reuse the record, so the part before Pages is
  // cleared ahead of each load.
  std::memset(static_cast<void*>(loaded), 0, offsetof(TPxDocRec, Pages));
  TObjFileDB store(nullptr);
  uint8_t product = 0;
  if (!LoadQfdFile(file, *loaded, store, 0, product, nullptr, nullptr, nullptr) || page >= DocPageCount(*loaded)) {
    out.push_back("invariant 11: the saved design does not load again");
    return out;
  }
  // As the page images are made: pictures decoded at full size from the
  // file's store, with the correction library.
  TBitmap32 printed;
  const int32_t scale = PxJpegScale, mode = PxAutoCorrectMode;
  JpegScaleOff();
  PxAutoCorrectMode = 0;
  {
    TPageRenderer renderer = ov.MakeRenderer();
    renderer.Settings.FileDB = &store;
    renderer.Settings.Decoded = nullptr;
    renderer.RenderPageAtDpi(printed, nullptr, "", 216, loaded->Pages[page], PxView);
  }
  PxJpegScale = scale;
  PxAutoCorrectMode = mode;
  // The record outlives this call but store does not, so the page bitmaps are released here.
  for (int32_t p = 0; p < DocPageCount(*loaded); ++p) ReleasePageBitmaps(loaded->Pages[p], 0);

  ++checks;
  if (printed.Width() != shown.Width() || printed.Height() != shown.Height()) {
    out.push_back("invariant 11: page " + std::to_string(page) + " from the saved file is " +
                  std::to_string(printed.Width()) + " x " + std::to_string(printed.Height()) + ", in the editor " +
                  std::to_string(shown.Width()) + " x " + std::to_string(shown.Height()));
    return out;
  }
  const TBlockDifference d = CompareBlocks(printed, shown);
  if (d.Over > 0) {
    static const char* const channels[3] = {"blue", "green", "red"};
    out.push_back("invariant 11: page " + std::to_string(page) + " from the saved file is not the page in the editor: " +
                  std::to_string(d.Over) + " blocks of 8 x 8 differ by more than " + std::to_string(Within) +
                  " levels, the most " + std::to_string(d.Worst) + " in " + channels[d.Channel] + " at (" +
                  std::to_string(d.X) + ", " + std::to_string(d.Y) + ")");
  }
  return out;
}

}  // namespace walk

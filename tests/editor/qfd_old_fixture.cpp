/*
 * Builds byte images of old QFD documents in memory, so that tests have input for each old layout
 * without stored sample files. BuildOldFile writes the head, then the settings and preview blocks,
 * then one record per page and per picture; it calls BuildOldPage for the page bytes, which in
 * turn hands each object to EarlyObject or LaterObject. Records start as zeroed buffers and fields
 * are poked in at fixed offsets, so whatever is not written reads as zero. PhotoShapeAndFrame
 * supplies a ready description to feed into BuildOldFile.
 */
#include "tests/editor/qfd_old_fixture.h"

#include "document/doc_records.h"
#include "editor/doc_codecs.h"

#include <cstring>

namespace oldqfd {

namespace {

using Bytes = std::vector<uint8_t>;

// The poke helpers copy through memcpy because many offsets are unaligned, such as 998 or 385.
// They write host byte order, which gives the little-endian file layout on a little-endian
// machine, and they do no bounds check.
void I32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void U32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void F32(Bytes& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); }
// Writes a length byte followed by the characters, so a field takes n + 1 bytes. Longer input is
// cut to n; for shorter input the rest of the field keeps its previous bytes. n must not exceed
// 255, or the length byte would wrap.
void Str(Bytes& b, size_t at, const std::string& s, size_t n) {
  const size_t len = s.size() < n ? s.size() : n;
  b[at] = static_cast<uint8_t>(len);
  std::memcpy(b.data() + at + 1, s.data(), len);
}
void Pts4(Bytes& b, size_t at, const TPt (&q)[4]) {
  for (int i = 0; i < 4; ++i) {
    F32(b, at + 8 * i, q[i].X);
    F32(b, at + 8 * i + 4, q[i].Y);
  }
}

// Byte geometry of one unpacked page: a head of Head bytes, then fixed-size object records of
// ObjSize, each ending in an array of SlotSize slots. The object count fills the last four bytes
// of the head, so ObjCountAt is Head - 4 in every row.
struct TPageGeo {
  size_t Size, Head, ObjSize, SlotSize, ObjCountAt;
  int Objs, Slots;
};

TPageGeo Geo(TOldVer v) {
  switch (v) {
    case ov06: return {417064, 88, 8176, 100, 84, 51, 61};
    // The numbers must agree with each other: 88 + 50 * 10168 = 508488 for the page, and 1080 + 71
    // * 128 = 10168 for the object, where 1080 is the offset of its first slot.
    case ov10: return {508488, 88, 10168, 128, 84, 50, 71};
    case ov22: return {621692, 92, 12432, 132, 88, 50, 71};
    case ov24: return {621756, 156, 12432, 132, 152, 50, 71};
    case ov26a: return {635952, 152, 12716, 136, 148, 50, 71};
    case ov26b: return {635940, 140, 12716, 136, 136, 50, 71};
    case ov30: return {1907588, 188, 12716, 136, 184, 150, 71};
    default: return {1907588, 188, 12716, 136, 184, 150, 71};  // pages these versions do not convert
  }
}

// Writes one object in the v0.6 or v1.0 layout. The offsets in the code are those of v1.0, and d
// shifts them back for v0.6.
void EarlyObject(Bytes& b, size_t at, bool v06, const TObjDesc& o, size_t slotSize) {
  const size_t d = v06 ? 4 : 0;  // fields after Attr sit 4 bytes earlier in v0.6
  Str(b, at, "Tag", 32);
  Str(b, at + 33, o.Name, 32);
  Str(b, at + 66, "hint", 32);
  b[at + 99] = o.Attr;
  I32(b, at + (v06 ? 100 : 104), o.Layer);
  b[at + (v06 ? 104 : 108)] = 1;  // selected
  b[at + (v06 ? 105 : 109)] = 2;  // lock
  b[at + (v06 ? 106 : 110)] = o.PtUnit;
  F32(b, at + 112 - d, o.CtrlPt.X);
  F32(b, at + 116 - d, o.CtrlPt.Y);
  F32(b, at + 120 - d, o.Angle);
  U32(b, at + 124 - d, o.Color);
  // The points array runs from 132 to the byte at 932, which leaves room for (932 - 132) / 8 = 100
  // points. A longer list would overwrite the fields behind it.
  I32(b, at + 128 - d, static_cast<int32_t>(o.Pts.size()));
  for (size_t i = 0; i < o.Pts.size(); ++i) {
    F32(b, at + 132 - d + 8 * i, o.Pts[i].X);
    F32(b, at + 136 - d + 8 * i, o.Pts[i].Y);
  }
  b[at + 932 - d] = 1;  // line shown
  Str(b, at + 944 - d, o.FontName, 40);
  F32(b, at + 988 - d, o.FontHeight);
  // The length byte plus 83 characters end at 1076, exactly where PiPMax begins, so the limit
  // cannot grow.
  Str(b, at + 992 - d, o.Text, 83);
  I32(b, at + 1076 - d, o.PiPMax);
  for (size_t i = 0; i < o.Slots.size(); ++i) {
    const size_t s = at + 1080 - d + i * slotSize;
    const TSlotDesc& p = o.Slots[i];
    I32(b, s, p.ImgID);
    F32(b, s + 16, 100.0f);
    b[s + 20] = o.PtUnit;
    Pts4(b, s + 24, p.Img);
    Pts4(b, s + 56, p.Win);
    I32(b, s + 88, p.Value29);
    b[s + 92] = p.AutoRetouch;
    // A v0.6 slot is 100 bytes long. The curve alone would reach offset 118 and spill into the
    // next slot, so these fields exist from v1.0 on.
    if (!v06) {
      b[s + 93] = p.ColorMode;
      const int32_t curve[6] = {0, 0, 100, 140, 255, 255};
      std::memcpy(b.data() + s + 94, curve, 24);
      b[s + 118] = static_cast<uint8_t>(p.BalanceR);
      b[s + 119] = static_cast<uint8_t>(p.BalanceG);
      b[s + 120] = static_cast<uint8_t>(p.BalanceB);
    }
  }
}

// Writes one object in the layouts after v1.0. The larger text block moves the slots to 3060, and
// inside a slot several fields trade places with the early layout: AutoRetouch now comes before
// Value29, and the balance bytes run B, G, R instead of R, G, B.
void LaterObject(Bytes& b, size_t at, const TObjDesc& o, size_t slotSize) {
  Str(b, at, "Tag", 32);
  Str(b, at + 33, o.Name, 32);
  Str(b, at + 66, "hint", 32);
  b[at + 99] = o.Attr;
  b[at + 100] = 1;  // visible
  I32(b, at + 104, o.Layer);
  b[at + 108] = 1;
  b[at + 109] = 2;
  b[at + 110] = o.PtUnit;  // no Include_Imgs in these layouts
  F32(b, at + 112, o.CtrlPt.X);
  F32(b, at + 116, o.CtrlPt.Y);
  F32(b, at + 120, o.Angle);
  U32(b, at + 124, o.Color);
  I32(b, at + 128, static_cast<int32_t>(o.Pts.size()));
  for (size_t i = 0; i < o.Pts.size(); ++i) {
    F32(b, at + 132 + 8 * i, o.Pts[i].X);
    F32(b, at + 136 + 8 * i, o.Pts[i].Y);
  }
  b[at + 932] = 1;
  // Text block: version, font name, height, styles, align, scale, spacing, text.
  I32(b, at + 944, 2);
  Str(b, at + 948, o.FontName, 40);
  F32(b, at + 992, o.FontHeight);
  b[at + 996] = 1;  // bold
  b[at + 997] = 2;  // centred
  F32(b, at + 998, 90.0f);
  F32(b, at + 1002, 110.0f);
  // The length is one byte and counts characters, not bytes, so the text must stay within 255
  // characters.
  b[at + 1006] = static_cast<uint8_t>(o.Text.size());
  // Each character takes two bytes. The high byte stays zero from the cleared buffer, which makes
  // plain ASCII text valid UTF-16LE.
  for (size_t i = 0; i < o.Text.size(); ++i) b[at + 1008 + 2 * i] = static_cast<uint8_t>(o.Text[i]);
  I32(b, at + 3056, o.PiPMax);
  for (size_t i = 0; i < o.Slots.size(); ++i) {
    const size_t s = at + 3060 + i * slotSize;
    const TSlotDesc& p = o.Slots[i];
    I32(b, s, p.ImgID);
    F32(b, s + 8, p.Dim.X);
    F32(b, s + 12, p.Dim.Y);
    F32(b, s + 16, 100.0f);
    b[s + 20] = o.PtUnit;
    Pts4(b, s + 24, p.Img);
    Pts4(b, s + 56, p.Win);
    b[s + 88] = p.AutoRetouch;
    b[s + 89] = p.ColorMode;
    const int32_t curve[6] = {0, 0, 128, 128, 255, 255};
    std::memcpy(b.data() + s + 90, curve, 24);
    b[s + 114] = static_cast<uint8_t>(p.BalanceB);
    b[s + 115] = static_cast<uint8_t>(p.BalanceG);
    b[s + 116] = static_cast<uint8_t>(p.BalanceR);
    I32(b, s + 117, p.Value29);
    b[s + 122] = p.Sharpen;
    if (slotSize == 136) U32(b, s + 128, 0xDEADBEEF);  // a stale bitmap reference
  }
}

// Any code other than 1 or 2 stores the bytes unchanged.
Bytes Pack(const Bytes& raw, uint8_t compression) {
  if (compression == 1) return RlePack(raw.data(), raw.size());
  if (compression == 2) return LzhPack(raw.data(), raw.size());
  return raw;
}

void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
void AppendI32(Bytes& out, int32_t v) {
  Bytes b(4);
  I32(b, 0, v);
  Append(out, b);
}

// Makes an uncompressed 32-bit bitmap whose pixels all hold the same byte. The whole buffer is
// filled first and the 54 header bytes are cleared afterwards, so unset header fields are zero. A
// 4 x 3 image gives 54 + 48 = 102 bytes.
Bytes Bmp32(int32_t w, int32_t h, uint8_t fill) {
  Bytes b(54 + static_cast<size_t>(w * h * 4), fill);
  std::memset(b.data(), 0, 54);
  b[0] = 'B', b[1] = 'M';
  U32(b, 2, static_cast<uint32_t>(b.size()));
  U32(b, 10, 54);
  U32(b, 14, 40);
  I32(b, 18, w);
  I32(b, 22, h);
  b[26] = 1;
  b[28] = 32;
  return b;
}

}  // namespace

// Returns one page unpacked and at its full fixed size, however few objects it holds. The caller
// must not pass more objects than the page has records for, since the writes are unchecked.
Bytes BuildOldPage(TOldVer v, const TPageDesc& p) {
  const TPageGeo g = Geo(v);
  Bytes b(g.Size, 0);
  Str(b, 0, p.Tag, 32);
  const bool early = v == ov06 || v == ov10;
  if (early) {
    Str(b, 33, p.Name, 32);
  } else {
    // The Kind byte pushes the name one byte further than in the early layouts.
    b[33] = p.Kind;
    Str(b, 34, p.Name, 32);
  }
  if (v == ov30) {
    F32(b, 120, p.Width);  // the current head: Dim at +116
    F32(b, 124, p.Height);
    F32(b, 128, p.Dpi);
    b[116] = p.Unit;
    F32(b, 136, p.MarginLeft);
    U32(b, 164, p.BackColor1);
  } else {
    b[68] = p.Unit;
    F32(b, 72, p.Width);
    F32(b, 76, p.Height);
    if (!early) F32(b, 80, p.Dpi);
    if (v == ov26a) U32(b, 84, p.BackColor1);
    if (v == ov26b) {
      b[84] = 3;  // margins in mm
      F32(b, 88, p.MarginLeft);
      b[112] = 2;  // background style
      U32(b, 116, p.BackColor1);
    }
  }
  // A non-negative ObjCount replaces the real number of objects, so a test can store a count that
  // disagrees with the records written. A negative value means the real number.
  I32(b, g.ObjCountAt, p.ObjCount >= 0 ? p.ObjCount : static_cast<int32_t>(p.Objs.size()));
  for (size_t i = 0; i < p.Objs.size(); ++i) {
    const size_t at = g.Head + i * g.ObjSize;
    if (early) {
      EarlyObject(b, at, v == ov06, p.Objs[i], g.SlotSize);
    } else {
      LaterObject(b, at, p.Objs[i], g.SlotSize);
    }
  }
  return b;
}

Bytes BuildOldFile(const TDocDesc& d) {
  // Indexed directly by the version, so the order must follow the enumerators. Entries 10 and 11
  // are the same, so the magic alone does not tell those two versions apart.
  static const char* const magics[] = {"QFD\r", "QFDE", "QFD1", "QFD2", "QFD3", "QFD4", "QFD5",
                                       "QFD6", "QFD7", "QFD8", "QFD9", "QFD9", "QFDx"};
  // Offsets within the file head. InvFrom and InvTo bound, both inclusive, the range stored
  // complemented. Zero in Product or Vendor means the head has no such field.
  struct THead {
    size_t Size, InvFrom, InvTo, Pages, Pictures, Compression, Product, Vendor;
  };
  THead h{};
  switch (d.Ver) {
    case ov06: h = {559, 174, 558, 161, 165, 173, 0, 0}; break;
    case ov08: h = {178, 161, 177, 165, 169, 177, 0, 0}; break;
    case ov10: h = {279, 161, 278, 165, 169, 278, 177, 0}; break;
    case ov12:
    case ov14:
    case ov16: h = {327, 209, 278, 213, 217, 326, 225, 0}; break;
    case ov18:
    case ov20: h = {1486, 209, 278, 213, 217, 1485, 225, 246}; break;
    default: h = {1828, 209, 1827, 213, 217, 1827, 225, 588}; break;
  }
  const bool current = h.Size == 1828;
  Bytes head(h.Size, 0);
  std::memcpy(head.data(), magics[d.Ver], 4);
  I32(head, h.Pages, static_cast<int32_t>(d.Pages.size()));
  I32(head, h.Pictures, static_cast<int32_t>(d.Pictures.size()));
  head[h.Compression] = d.Compression;
  if (h.Product) {
    head[h.Product] = d.ProductType;
    Str(head, h.Product + 1, d.ProductNo, 10);
    // The 1828-byte head gets no product size or unit here; those fields are left zero.
    if (!current) {
      I32(head, h.Product + 12, d.ProductWidth);
      I32(head, h.Product + 16, d.ProductHeight);
      head[h.Product + 20] = d.ProductUnit;
    }
  }
  if (h.Vendor) Str(head, h.Vendor, d.Vendor, 104);
  // Settings: 385 bytes up to v1.8, 389 from v2.0 on (SettingsRev at +385).
  const bool oldSettings = d.Ver <= ov18;
  Bytes settings(oldSettings ? 385 : 389, 0);
  Str(settings, 0, d.Designer, 48);
  if (!oldSettings) I32(settings, 385, 9);
  // v0.6 keeps its settings inside the head, at 174 to 558, instead of in a block of their own.
  // The copy has to come before the loop below, because that range is the one it complements.
  if (d.Ver == ov06) std::memcpy(head.data() + 174, settings.data(), 385);
  // Runs after all head fields are set. What it covers varies: in v0.8 the counts and the
  // compression byte (161 to 177) are complemented, while in v1.2 the compression byte at 326 lies
  // outside the range and stays plain.
  for (size_t i = h.InvFrom; i <= h.InvTo; ++i) head[i] = static_cast<uint8_t>(~head[i]);

  Bytes out = head;
  if (d.Ver != ov06) {
    const Bytes packed = Pack(settings, d.Compression);
    AppendI32(out, 0x03000000);
    AppendI32(out, static_cast<int32_t>(packed.size()));
    Append(out, packed);
    const Bytes preview = Bmp32(4, 3, 0x7F);
    AppendI32(out, 0x04000000);
    // The block length also counts the three integers that follow: 102 + 12 = 114. Unlike
    // settings, thumbnails and pages, the preview is never packed.
    AppendI32(out, static_cast<int32_t>(preview.size() + 12));
    AppendI32(out, 4);
    AppendI32(out, 3);
    AppendI32(out, static_cast<int32_t>(preview.size()));
    Append(out, preview);
  }
  for (size_t i = 0; i < d.Pages.size(); ++i) {
    AppendI32(out, 0x00100000);
    AppendI32(out, static_cast<int32_t>(i));
    // The fill value is the page number counted from one, so thumbnails of neighbouring pages
    // differ.
    const Bytes thumb = Pack(Bmp32(2, 2, static_cast<uint8_t>(i + 1)), d.Compression);
    AppendI32(out, 2);
    AppendI32(out, 2);
    AppendI32(out, static_cast<int32_t>(thumb.size()));
    Append(out, thumb);
    const Bytes page = Pack(BuildOldPage(d.Ver, d.Pages[i]), d.Compression);
    AppendI32(out, static_cast<int32_t>(page.size()));
    Append(out, page);
  }
  for (const TPictureDesc& p : d.Pictures) {
    AppendI32(out, 0x00200000);
    AppendI32(out, p.ID);
    Bytes name(256, 0);
    Str(name, 0, p.Name, 255);
    Append(out, name);
    out.push_back(0);
    // Mask first, then picture, each with its size in front; an empty mask becomes a bare zero
    // size. Neither is packed, whatever the compression code.
    for (const Bytes* block : {&p.Mask, &p.Picture}) {
      Bytes b = *block;
      // From v0.8 on, the first 300 bytes are complemented, but a block shorter than that stays as
      // it is: 299 bytes are stored plain. The work is done on a copy because the description is
      // const.
      if (d.Ver != ov06 && b.size() >= 300)
        for (size_t i = 0; i < 300; ++i) b[i] = static_cast<uint8_t>(~b[i]);
      AppendI32(out, static_cast<int32_t>(b.size()));
      Append(out, b);
    }
  }
  if (d.Trailer) {
    for (int i = 0; i < 128; ++i) out.push_back(static_cast<uint8_t>(i));
    const std::string end = "QFD Document Format Ver 2.2, 2010.10.03 End ";
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

// Describes a one-page document with a photo, a plain polygon and a photo frame. Slot ImgID values
// 0 and 1 match the IDs of the two pictures at the end, and each CtrlPt is the centre of its
// outline, as in (0.5 + 2.5) / 2 = 1.5.
TDocDesc PhotoShapeAndFrame(TOldVer ver, const std::vector<uint8_t>& photo, const std::vector<uint8_t>& framePic) {
  // Uses the same rectangle for image and window, so the picture fills its window exactly. Corners
  // go round from left-top through right-top and right-bottom to left-bottom.
  const auto quadSlot = [](int32_t id, float l, float t, float r, float b) {
    TSlotDesc s;
    s.ImgID = id;
    s.Img[0] = s.Win[0] = {l, t};
    s.Img[1] = s.Win[1] = {r, t};
    s.Img[2] = s.Win[2] = {r, b};
    s.Img[3] = s.Win[3] = {l, b};
    return s;
  };
  TPageDesc p;
  p.Unit = unInch;
  p.Dpi = 300;
  TObjDesc picture;
  picture.Attr = paImgS;
  picture.Pts = {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2}, {0.5f, 2}};
  picture.CtrlPt = {1.5f, 1.25f};
  picture.Slots = {quadSlot(0, 0.5f, 0.5f, 2.5f, 2)};
  TObjDesc shape;
  shape.Attr = paPoly1;
  shape.Color = 0x0000FF00;
  shape.Pts = {{3, 0.5f}, {4, 0.5f}, {4, 1.5f}, {3, 1.5f}};
  shape.CtrlPt = {3.5f, 1};
  shape.Slots = {TSlotDesc{}};
  TObjDesc frame;
  frame.Attr = paImgM;
  frame.Pts = {{3, 2}, {5.5f, 2}, {5.5f, 3.8f}, {3, 3.8f}};
  frame.CtrlPt = {4.25f, 2.9f};
  frame.PiPMax = 1;
  // The first slot holds the frame picture over the whole object. The second has ImgID -1,
  // matching no picture in the document, and its window lies inside the frame.
  frame.Slots = {quadSlot(1, 3, 2, 5.5f, 3.8f), quadSlot(-1, 3.2f, 2.2f, 4.2f, 3.6f)};
  p.Objs = {picture, shape, frame};
  TDocDesc d;
  d.Ver = ver;
  d.Pages = {p};
  d.Pictures = {{0, "photo.jpg", {}, photo}, {1, "frame.jpg", {}, framePic}};
  return d;
}

}  // namespace oldqfd

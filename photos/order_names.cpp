// Option-coded order file names: the 74-character prefix, its reading and
// writing, and the order-item operations that derive one name from another.
#include <algorithm>
#include <cmath>

#include "foundation/file_format.h"
#include "foundation/text_routines.h"
#include "photos/dsp_effect.h"
#include "photos/name_text.h"

using namespace xTypes_Photo;
using namespace NameText;

namespace {

// Packs print options into fixed character positions at the head of a photo's file name and reads
// them back from the same positions. EncodeOrderName and DecodeOrderName must agree on each
// position, counted without the five-character sequence ("0001_"). GetOrderName cuts back-print
// text, folder and sequence, and runs ConvertForeignName first, so other labs' names reach the
// same decoder. Changes go one of two ways: Reencode decodes, alters and rebuilds the name, while
// count, pass mark and colour changes overwrite characters in place, at positions five higher
// because the sequence is still there.
constexpr int32_t PrefixLen = 74;

// The index in this table is the TBorderStyle value: encoding indexes by the enum and decoding
// casts the found index back, so the order must follow the enum. FitCodes is tied to TFullStyle in
// the same way.
const char* const BorderCodes[] = {"BY", "BZ", "BN"};
const char* const FitCodes[] = {"FI", "FP", "FN"};
const char* const HexDigits = "0123456789ABCDEF";

// Fills six digits from the right, four bits at a time, so 255 gives "0000FF". Negative values
// become 0 and larger ones FFFFFF, which keeps the field at six characters.
std::string Hex6(int32_t v) {
  uint32_t u = static_cast<uint32_t>(std::clamp(v, 0, 0xFFFFFF));
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, u >>= 4) s[static_cast<size_t>(i)] = HexDigits[u & 15];
  return s;
}

// Stores a 0 to 1 ratio as ten-thousandths: 0.5 gives 5000, written as "05000". NaN and infinity
// become the middle, since clamping does not remove a NaN and converting one to an integer is
// undefined.
int32_t CenterDigits(double c) {
  if (!std::isfinite(c)) c = 0.5;
  return static_cast<int32_t>(std::nearbyint(std::clamp(c, 0.0, 1.0) * 10000.0));
}

// A dot before the last slash belongs to a folder name, so such a path comes back unchanged.
std::string RemoveExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

// Keeps the closing slash, so a file name can be appended directly; a path without a folder gives
// "".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Back-print text cut off, folder kept.
std::string CutBackPrint(const std::string& name) {
  // Upper keeps the length, so a position found in the folded copy also holds in s. Both markers
  // must be present; with only one, the text is taken as part of the name.
  std::string s = Trim(name);
  std::string u = Upper(s);
  int64_t p1 = Pos("BACKPRN1:", u);
  if (p1 > 0 && Pos("BACKPRN2:", u) > 0) s = Trim(Copy(s, 1, p1 - 1));
  return s;
}

bool HexField(const std::string& text, int32_t& value) { return HexToInt(TrimRight(text), value); }

// The comparison ignores case; -1 means no code matched, which the decoder turns into a failed
// read.
int32_t IndexOf(const char* const* codes, int32_t n, const std::string& text) {
  for (int32_t i = 0; i < n; ++i)
    if (SameText(codes[i], text)) return i;
  return -1;
}

bool IsPictureFormat(TFormat f) { return File_FormatInfo(f).Kind == fkPicture; }

// The name behind the sequence prefix, split as the change operations read it.
struct TOrderParts {
  std::string Folder, Name, Sequence, Rest;
};

// The first five characters are taken as the sequence without checking that they are digits. The
// parts are filled in even when the result is false, but they describe an order name only when it
// is true.
bool SplitOrderPath(const std::string& path, TOrderParts& p) {
  p.Folder = FolderOf(path);
  p.Name = TDSP_Effect::StripBackPrintText(path);
  p.Sequence = Copy(p.Name, 1, 5);
  p.Rest = CopyFrom(p.Name, 6);
  return TDSP_Effect::HasOptionPrefix(p.Rest);
}

// Shared body of the changes that rebuild the whole name: decode, let the callback alter the
// options, encode again. newPath is written only on success. Any back-print text is already gone
// from p.Name and does not return in the new path.
template <typename F>
bool Reencode(const std::string& path, std::string& newPath, F change) {
  TOrderParts p;
  if (!SplitOrderPath(path, p)) return false;
  DSP::TEditOptions o;
  if (!TDSP_Effect::DecodeOrderName(p.Rest, o)) return false;
  change(o);
  // The photo name keeps its own case (OrgName is upper case).
  std::string composed = TDSP_Effect::EncodeOrderName(o, o.PassMark ? 1 : 0, CopyFrom(p.Rest, PrefixLen + 1));
  // EncodeOrderName drops a recognised extension from the photo name, so the one belonging to the
  // format is added here.
  newPath = p.Folder + p.Sequence + composed + File_FormatInfo(o.Format).Ext;
  return true;
}

// Used after a size, fit or border change. The name then carries "D010X05000Y05000", the same
// values ConvertForeignName writes for a new order.
void ResetPlacement(DSP::TEditOptions& o) {
  o.DPI = 10;
  o.Center = TRatio{0.5, 0.5};
}

// Overwrites characters from a 1-based position and never changes the length; characters that
// would fall outside the text are dropped. Positions after the patched field therefore stay valid.
std::string Patch(const std::string& s, int64_t pos, const std::string& text) {
  std::string r = s;
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t at = pos + static_cast<int64_t>(i);
    if (at >= 1 && at <= static_cast<int64_t>(r.size())) r[static_cast<size_t>(at - 1)] = text[i];
  }
  return r;
}

}  // namespace

std::string TDSP_Effect::EncodeOrderName(TFormat format, uint8_t printStyle, int32_t paperSize, TUnit unit,
                                         TPaperMaterial paper, TBorderStyle borderStyle, int32_t borderColor,
                                         int32_t borderWidth, TFullStyle fullStyle, int32_t dpi,
                                         const TRatio& center, TRetouchType retouchType, TPhoto_Date dateType,
                                         const TCMYD_Halvora& cmyd, int32_t count, uint8_t countTag,
                                         const std::string& orgName) {
  std::string s;
  s.reserve(PrefixLen + orgName.size());
  if (format == fmtQFD) s += "Print";
  else if (format == fmtEtc) s += "Other";
  else if (IsPictureFormat(format)) s += printStyle == 2 ? "PhotP" : (printStyle == 3 ? "PhotS" : "Photo");
  // The size code has to fill positions 6 to 13, because the decoder expects the unit letter at 14
  // and the paper code from 15.
  s += GetSizeFileCode(paperSize);
  s += UnitLetter(unit);
  s += PaperMaterialCode(paper);
  s += RetouchLetter(retouchType);
  s += DateCode(dateType);
  if (borderStyle <= bsBorderNo) s += BorderCodes[borderStyle];
  s += "BC" + Hex6(borderColor);
  // Every number is kept inside its field: a widened field moves the later
  // positions and the name no longer reads back.
  s += "BW" + ZeroPad(std::clamp(borderWidth, 0, 999), 3);
  if (fullStyle <= fsNoResize) s += FitCodes[fullStyle];
  s += "D" + ZeroPad(std::clamp(dpi, 0, 999), 3);
  s += "X" + ZeroPad(CenterDigits(center.X), 5);
  s += "Y" + ZeroPad(CenterDigits(center.Y), 5);
  s += "C" + SignedHex2(cmyd.C) + "M" + SignedHex2(cmyd.M) + "Y" + SignedHex2(cmyd.Y) + "D" + SignedHex2(cmyd.D);
  if (countTag == 0) s += "CNT";
  else if (countTag == 1) s += "CNS";
  s += ZeroPad(std::clamp(count, 0, 9999), 4);
  s += "-";

  std::string name = orgName;
  // Removes what an earlier encoding left, so that prefixes do not pile up: "0001_" plus a full
  // prefix plus "IMG.jpg" is reduced to "IMG". The sequence has to go before the prefix test,
  // whose positions are counted without it.
  if (File_Format(name, false) != fmtEtc) name = RemoveExtension(name);
  if (HasSequencePrefix(name)) name = CopyFrom(name, 6);
  if (static_cast<int64_t>(name.size()) > PrefixLen && (IsRGBPrefix(name) || IsCMYDPrefix(name)))
    name = CopyFrom(name, PrefixLen + 1);
  return s + name;
}

// Passes the options on unchanged; the pass mark is not taken from o here but must come in as
// countTag, 1 for "CNS" and 0 for "CNT".
std::string TDSP_Effect::EncodeOrderName(const DSP::TEditOptions& o, uint8_t countTag, const std::string& orgName) {
  return EncodeOrderName(o.Format, o.PrintStyle, o.PaperSize, o.Unit, o.Paper, o.BorderStyle, o.BorderColor,
                         o.BorderWidth, o.FullStyle, o.DPI, o.Center, o.RetouchType, o.DateType, o.CMYD, o.Count,
                         countTag, orgName);
}

// Fields are stored in o as they are read, so a false result can leave o partly filled. Some
// callers ignore the result and use whatever was reached, or the default. At least one character
// must follow the dash, and names beginning with "Other" are refused.
bool TDSP_Effect::DecodeOrderName(const std::string& name, DSP::TEditOptions& o) {
  const std::string u = Upper(name);
  if (static_cast<int64_t>(u.size()) < PrefixLen + 1 || At(u, PrefixLen) != '-') return false;

  std::string kind = Copy(u, 1, 5);
  if (kind == "PHOTO" || kind == "PRINT") o.PrintStyle = 1;
  else if (kind == "PHOTP") o.PrintStyle = 2;
  else if (kind == "PHOTS") o.PrintStyle = 3;
  else return false;

  o.Format = File_Format(name, false);
  o.PaperSize = static_cast<TPaper_Size>(SizeIdOfFileCode(Copy(u, 6, 8)));

  switch (At(u, 14)) {
    case 'I': o.Unit = unInch; break;
    case 'M': o.Unit = unmm; break;
    default: return false;
  }

  // An underscore at 18 marks the four-character paper code followed by retouch and date. The
  // older words "REFLEX_" and "RECEPT_" have a letter there and fill all seven positions 15 to 21,
  // so the fields from 22 on stay in place in both forms.
  if (At(u, 18) == '_') {
    static const char* const papers[] = {"GLO_", "MAT_", "RUS_", "CAN_", "FLX_", "COG_", "COM_", "CON_", "????"};
    int32_t p = IndexOf(papers, 9, Copy(u, 15, 4));
    if (p < 0) return false;
    // The list index becomes the enum value, so the order of papers, and of letters below, must
    // match the enums.
    o.Paper = static_cast<TPaperMaterial>(p);
    static const std::string letters = "SPRANLMBCDEFGHIJK";
    size_t r = letters.find(At(u, 19));
    if (At(u, 19) == '\0' || r == std::string::npos) return false;
    o.RetouchType = static_cast<TRetouchType>(r);
    o.DateType = Copy(u, 20, 2) == "D_" ? dtDateOn : dtDateOff;
  } else {
    static const char* const words[] = {"REFLEX_", "RECEPT_", "???????"};
    static const TPaperMaterial wordPaper[] = {pGlossy, pMatt, pDnCare};
    int32_t p = IndexOf(words, 3, Copy(u, 15, 7));
    if (p < 0) return false;
    o.Paper = wordPaper[p];
    // The older words leave no room for retouch or date: retouch gets a fixed value and DateType
    // keeps what the caller had in it.
    o.RetouchType = rtSharpen;
  }

  int32_t b = IndexOf(BorderCodes, 3, Copy(u, 22, 2));
  if (b < 0) return false;
  o.BorderStyle = static_cast<TBorderStyle>(b);

  if (Copy(u, 24, 2) != "BC") return false;
  int32_t color = 0;
  if (!HexField(Copy(u, 26, 6), color)) return false;
  o.BorderColor = color;

  if (Copy(u, 32, 2) != "BW") return false;
  o.BorderWidth = ParseInt(Copy(u, 34, 3));

  int32_t f = IndexOf(FitCodes, 3, Copy(u, 37, 2));
  if (f < 0) return false;
  o.FullStyle = static_cast<TFullStyle>(f);

  if (At(u, 39) != 'D') return false;
  o.DPI = ParseInt(Copy(u, 40, 3));

  if (At(u, 43) != 'X') return false;
  // The reverse of CenterDigits: "05000" reads as 0.5.
  o.Center.X = ParseInt(FillDigitGaps(Copy(u, 44, 5))) / 10000.0;
  if (At(u, 49) != 'Y') return false;
  o.Center.Y = ParseInt(FillDigitGaps(Copy(u, 50, 5))) / 10000.0;

  // The letters at 55 onward tell the two colour forms apart. Values in the R/G/B form are not
  // carried over; the correction starts from an empty TCMYD_Halvora.
  if (IsRGBPrefix(u)) {
    o.CMYD = TCMYD_Halvora{};
  } else if (IsCMYDPrefix(u)) {
    int32_t v[4];
    // The two-digit values start at 56, 59, 62 and 65, each after its letter. The casts to int8_t
    // below restore the sign: "F6" is 246 and becomes -10.
    for (int i = 0; i < 4; ++i)
      if (!HexField(Copy(u, 56 + 3 * i, 2), v[i])) return false;
    o.CMYD.C = static_cast<int8_t>(v[0]);
    o.CMYD.M = static_cast<int8_t>(v[1]);
    o.CMYD.Y = static_cast<int8_t>(v[2]);
    o.CMYD.D = static_cast<int8_t>(v[3]);
  } else {
    return false;
  }

  std::string tag = Copy(u, 67, 3);
  o.PassMark = tag == "CNS";
  if (tag != "CNT" && tag != "CNS") return false;
  o.Count = ParseInt(Copy(u, 70, 4));
  o.OrgName = CopyFrom(u, PrefixLen + 1);
  return true;
}

namespace {
struct TMarker {
  int32_t Pos;
  char Letter;
};
// Fixed letters shared by both colour forms, at positions without the sequence. A change to the
// prefix layout has to be made here too, or encoded names are no longer recognised.
const TMarker CommonMarkers[] = {{22, 'B'}, {24, 'B'}, {25, 'C'}, {32, 'B'}, {33, 'W'}, {37, 'F'},
                                 {39, 'D'}, {43, 'X'}, {49, 'Y'}, {67, 'C'}, {74, '-'}};
bool MarkersAt(const std::string& name, std::initializer_list<TMarker> own) {
  // At gives '\0' beyond the end, so a name that is too short fails here without a length check.
  for (const TMarker& m : CommonMarkers)
    if (UpChar(At(name, m.Pos)) != m.Letter) return false;
  for (const TMarker& m : own)
    if (UpChar(At(name, m.Pos)) != m.Letter) return false;
  return true;
}
}  // namespace

bool TDSP_Effect::IsCMYDPrefix(const std::string& name) {
  return MarkersAt(name, {{55, 'C'}, {58, 'M'}, {61, 'Y'}, {64, 'D'}});
}

// The older form has three digits after each letter, R at 55, G at 59 and B at 63, and so fills
// the same twelve characters as C/M/Y/D.
bool TDSP_Effect::IsRGBPrefix(const std::string& name) { return MarkersAt(name, {{55, 'R'}, {59, 'G'}, {63, 'B'}}); }

// Expects the sequence to be removed already. Only the marker letters and the length are tested,
// not the field values, so DecodeOrderName can still refuse a name accepted here.
bool TDSP_Effect::HasOptionPrefix(const std::string& name) {
  std::string n = name;
  TFormat f = File_Format(n, false);
  if (f != fmtPDF && f != fmtQFD && f != fmtEtc) n = RemoveExtension(n);
  return static_cast<int64_t>(n.size()) > PrefixLen && (IsCMYDPrefix(n) || IsRGBPrefix(n));
}

// Resets o first, so nothing from an earlier name survives a failed read.
bool TDSP_Effect::GetEditOptions(const std::string& fileName, DSP::TEditOptions& o) {
  o = DSP::TEditOptions{};
  return DecodeOrderName(GetOrderName(fileName, 0), o);
}

// Builds the caption from words separated by spaces, with the count joined to the last one, as in
// "무테 페이퍼풀1장". A paper without a word is left out, and a name that cannot be decoded gives "".
std::string TDSP_Effect::GetOptionsText(const std::string& fileName) {
  DSP::TEditOptions o;
  if (!GetEditOptions(fileName, o)) return "";
  std::string s = GetSizeFileCode(o.PaperSize);
  auto word = [&s](const char* w) { s += " "; s += w; };
  switch (o.Paper) {
    case pGlossy: word("유광"); break;
    case pMatt: word("무광"); break;
    case pCoatGlo: word("유광코팅"); break;
    case pCoatMat: word("무광코팅"); break;
    case pCoatNon: word("코팅안함"); break;
    default: break;
  }
  word(o.BorderStyle == bsBorderNo ? "무테" : "유테");
  if (o.FullStyle == fsImage) word("이미지풀");
  else if (o.FullStyle == fsPaper) word("페이퍼풀");
  return s + std::to_string(o.Count) + "장";
}

// Reads the stored name directly, without the conversion of foreign names. The count sits at 70 in
// the prefix, hence 75 with the sequence; count is 0 when the result is false.
bool TDSP_Effect::GetOrderCount(const std::string& fileName, int32_t& count) {
  count = 0;
  std::string name = StripBackPrintText(fileName);
  if (!HasOptionPrefix(CopyFrom(name, 6))) return false;
  count = ParseInt(Copy(name, 75, 4));
  return true;
}

// The back-print text is cut before the slash is looked for, so a slash inside that text is not
// taken for a folder.
std::string TDSP_Effect::StripBackPrintText(const std::string& name) {
  std::string s = CutBackPrint(name);
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Mode 0 gives the prefix with the photo name, any other mode the photo name alone. The folder is
// kept in full because the conversion recognises some labs by their folders. A name without an
// option prefix is returned with its sequence still on it.
std::string TDSP_Effect::GetOrderName(const std::string& fileName, int32_t mode) {
  if (fileName.empty()) return "";
  std::string full = CutBackPrint(fileName);
  std::string bare = StripBackPrintText(fileName);
  if (bare.empty()) return "";
  std::string candidate = ConvertForeignName(0, bare, full);
  if (candidate.size() < 6) return candidate;
  std::string rest = HasSequencePrefix(candidate) ? CopyFrom(candidate, 6) : candidate;
  if (HasOptionPrefix(rest)) return mode == 0 ? rest : CopyFrom(rest, PrefixLen + 1);
  return candidate;
}

// nullopt means there is no option prefix. The decoder's result is ignored, so a prefix that fails
// before the retouch letter gives the default retouch.
std::optional<TRetouchType> TDSP_Effect::GetOrderRetouch(const std::string& fileName) {
  TOrderParts p;
  DSP::TEditOptions o;
  if (!SplitOrderPath(fileName, p)) return std::nullopt;
  DecodeOrderName(p.Rest, o);
  return o.RetouchType;
}

int32_t TDSP_Effect::GetOrderSize(const std::string& fileName) {
  TOrderParts p;
  DSP::TEditOptions o;
  if (!SplitOrderPath(fileName, p)) return 0;
  DecodeOrderName(p.Rest, o);
  return o.PaperSize;
}

// Unlike GetOrderSize, this goes through GetOrderName and so also finds the size of a convertible
// partner name; without one it returns the default size of TEditOptions rather than 0.
int32_t TDSP_Effect::SizeIdOfOrderName(const std::string& fileName) {
  DSP::TEditOptions o;
  DecodeOrderName(GetOrderName(fileName, 0), o);
  return o.PaperSize;
}

// Position 74 of the full name is the third letter of "CNT" or "CNS", at 69 without the sequence.
bool TDSP_Effect::IsPassMarked(const std::string& fileName) {
  TOrderParts p;
  return SplitOrderPath(fileName, p) && UpChar(At(p.Name, 74)) == 'S';
}

bool TDSP_Effect::ChangeOrderSize(const std::string& path, std::string& newPath, int32_t size) {
  return Reencode(path, newPath, [size](DSP::TEditOptions& o) {
    o.PaperSize = static_cast<TPaper_Size>(size);
    ResetPlacement(o);
  });
}

bool TDSP_Effect::ChangeOrderRetouch(const std::string& path, std::string& newPath, TRetouchType retouch) {
  return Reencode(path, newPath, [retouch](DSP::TEditOptions& o) { o.RetouchType = retouch; });
}

bool TDSP_Effect::ChangeOrderDate(const std::string& path, std::string& newPath, TPhoto_Date date) {
  return Reencode(path, newPath, [date](DSP::TEditOptions& o) { o.DateType = date; });
}

bool TDSP_Effect::ChangeOrderFit(const std::string& path, std::string& newPath, TFullStyle fit) {
  return Reencode(path, newPath, [fit](DSP::TEditOptions& o) {
    o.FullStyle = fit;
    ResetPlacement(o);
  });
}

bool TDSP_Effect::ChangeOrderBorder(const std::string& path, std::string& newPath, TBorderStyle style, int32_t color,
                                    int32_t width) {
  return Reencode(path, newPath, [=](DSP::TEditOptions& o) {
    o.BorderStyle = style;
    o.BorderColor = color;
    o.BorderWidth = width;
    ResetPlacement(o);
  });
}

// Patches four digits, so 12 becomes "0012" at 75 to 78. Nothing is decoded, so this also works on
// "Other" names, and the case and extension stay as they were.
bool TDSP_Effect::ChangeOrderCount(const std::string& path, std::string& newPath, int32_t count) {
  TOrderParts p;
  if (!SplitOrderPath(path, p)) return false;
  newPath = p.Folder + Patch(p.Name, 75, ZeroPad(std::clamp(count, 0, 9999), 4));
  return true;
}

// Switching the mark on and off again does not always restore the name: a count of "0010" comes
// back as "0011".
bool TDSP_Effect::TogglePassMark(const std::string& path, std::string& newPath) {
  TOrderParts p;
  if (!SplitOrderPath(path, p)) return false;
  std::string name = p.Name;
  if (UpChar(At(name, 74)) != 'S') {
    name = Patch(name, 74, "S");
  } else {
    name = Patch(name, 74, "T");
    // A cleared pass mark never leaves a count ending in 0.
    if (At(name, 78) == '0') name = Patch(name, 78, "1");
  }
  newPath = p.Folder + name;
  return true;
}

bool TDSP_Effect::ChangeOrderCMYD(const std::string& path, std::string& newPath, uint32_t cmyd) {
  TOrderParts p;
  if (!SplitOrderPath(path, p)) return false;
  TCMYD_Halvora v = UnpackCMYD(cmyd);
  std::string name = p.Name;
  // Only the digit pairs are replaced; the letters at 60, 63, 66 and 69 stay.
  if (IsCMYDPrefix(p.Rest)) {
    name = Patch(name, 61, SignedHex2(v.C));
    name = Patch(name, 64, SignedHex2(v.M));
    name = Patch(name, 67, SignedHex2(v.Y));
    name = Patch(name, 70, SignedHex2(v.D));
  } else {
    // The older R/G/B form becomes a whole C/M/Y/D field of the same length.
    name = Patch(name, 60, "C" + SignedHex2(v.C) + "M" + SignedHex2(v.M) + "Y" + SignedHex2(v.Y) + "D" +
                               SignedHex2(v.D));
  }
  newPath = p.Folder + name;
  return true;
}

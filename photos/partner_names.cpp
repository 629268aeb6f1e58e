// Partner lab naming: the splitter, the template matcher, the path reader of
// the lab's order-folder layouts, and the conversion of names and of whole
// order folders into option-prefixed names.
#include "photos/partner_names.h"

#include <sys/stat.h>

#include <dirent.h>

#include "foundation/charset.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"
#include "photos/dsp_effect.h"
#include "photos/name_text.h"
#include "photos/print_sizes.h"

using namespace xTypes_Photo;
using namespace NameText;

namespace {

// Recognises the naming of partner labs and turns it into the option-prefixed form that the order
// code reads. ConvertForeignName tries the order-folder layouts, then one name template, then old
// paper words, and returns an unmatched name unchanged. PrepareOrderFolder runs it over a folder's
// pictures, renames those whose name changes, and reads order number and date from the last one.
// Both share the FPreparing fields, which fix for the whole run whether the folder was already
// converted; outside a run HoldsConvertedName answers from a cache checked against the folder's
// time.
const std::string Empty;

// The first MaxChars characters, never splitting a UTF-8 sequence.
std::string CutChars(const std::string& s, size_t maxChars) {
  size_t chars = 0, i = 0;
  while (i < s.size()) {
    // Tested before a character is consumed, so the cut falls on the start of the next one.
    if (chars == maxChars) return s.substr(0, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: a Hangul syllable starting with 0xED has 14 in its
    // upper four bits and takes three bytes. A stray continuation byte counts as one character.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    size_t j = i + 1;
    // A broken sequence counts its lead byte alone.
    while (j < s.size() && j < i + len && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    i = j;
    ++chars;
  }
  return s;
}

// A text shorter than the word compares unequal, so it needs no length check.
bool StartsWith(const std::string& s, std::string_view word) { return s.compare(0, word.size(), word) == 0; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The 15-character order field: characters 1-6, "-", 10-15.
std::string OrderOf15(const std::string& f) { return Copy(f, 1, 6) + "-" + Copy(f, 10, 6); }

// Six (or five, given a leading zero) characters and a 15-character field.
bool TwoFieldOrder(const std::string& a, const std::string& b, std::string& orderNo) {
  std::string first;
  if (a.size() == 6) first = a;
  else if (a.size() == 5) first = "0" + a;
  else return false;
  if (b.size() != 15) return false;
  // "12345" with a second field beginning "678901" gives "012345-678901"; the last nine characters
  // of that field are not used.
  orderNo = first + "-" + Copy(b, 1, 6);
  return true;
}

// Size words: table A; B adds 8x12 and 12x18, C adds 3x4.
enum TSizeTable { stA, stB, stC };

// Words must match exactly, including the small x, so "4X6" is not found. size is left untouched
// when the result is false.
bool SizeOfWord(const std::string& word, TSizeTable table, TPaper_Size& size) {
  struct TRow {
    const char* Word;
    TPaper_Size Size;
  };
  static const TRow rows[] = {{"3x5", ps03x05}, {"4x4", ps04x04},   {"4x6", ps04x06},   {"4x7", ps04x07},
                              {"5x5", ps05x05}, {"5x7", ps05x07},   {"6x8", ps06x08},   {"8x10", ps08x10},
                              {"10x15", ps10x15}, {"11x14", ps11x14}, {"12x17", ps12x17}, {"D4", psD04}};
  for (const TRow& r : rows)
    if (word == r.Word) {
      size = r.Size;
      return true;
    }
  if (table == stB && word == "8x12") { size = ps08x12; return true; }
  if (table == stB && word == "12x18") { size = ps12x18; return true; }
  if (table == stC && word == "3x4") { size = ps03x04; return true; }
  return false;
}

// A copies number of a name: digits before the first '.', not 0.
bool CopiesField(const std::string& field) {
  // "2.jpg" passes through its "2"; "0.jpg" and text that is no number do not. The number itself
  // is not handed back.
  int64_t dot = Pos(".", field);
  std::string number = dot > 0 ? Copy(field, 1, dot - 1) : field;
  return ParseIntDef(number, 0) != 0;
}

// A folder that cannot be read gives -1, which the cache compares like any other time. Nanoseconds
// are kept so that two changes within one second can still differ.
int64_t DirTimeNs(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

void TSplitFields::Clear() {
  Count = 0;
  for (std::string& f : Fields) f.clear();
}

// Fields beyond MaxFields are dropped silently, so Count stops there. Each field is also shortened
// to MaxChars characters.
void TSplitFields::Add(const std::string& field) {
  if (Count >= MaxFields) return;
  Fields[static_cast<size_t>(Count++)] = CutChars(field, MaxChars);
}

// Numbered from 1. A missing field gives a reference to the file-level Empty, which outlives the
// call, so callers can test a field's size without checking Count first.
const std::string& TSplitFields::operator[](int32_t index) const {
  return index >= 1 && index <= Count ? Fields[static_cast<size_t>(index - 1)] : Empty;
}

// Empty fields between separators are kept but one after the last separator is not: "a__b" gives
// three fields, "a_" one and "" none.
void SplitByChar(const std::string& text, char separator, TSplitFields& fields) {
  fields.Clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == separator) {
      fields.Add(text.substr(start, i - start));
      start = i + 1;
    }
  if (start < text.size()) fields.Add(text.substr(start));
}

// In the template n stands for a digit, c for a letter, and '-', '_' and '.' for themselves,
// closing a field. Matching stops when either side runs out and still returns true, so a text that
// breaks off early is accepted and the caller has to check the field count.
bool MatchTemplate(const std::string& text, const std::string& tmpl, TSplitFields& fields) {
  fields.Clear();
  std::string current;
  size_t t = 0, x = 0;
  while (t < tmpl.size() && x < text.size()) {
    char c = tmpl[t];
    char ch = text[x];
    if (c == 'n' || c == 'c') {
      if (c == 'n' ? !IsDigit(ch) : !IsLetter(ch)) return false;
      current += ch;
      ++x;
      ++t;
    } else if (c == '-' || c == '_' || c == '.') {
      if (ch != c) return false;
      fields.Add(current);
      current.clear();
      ++x;
      ++t;
    } else if (c == '*') {
      // The first character is taken whatever it is, so '*' never stands for nothing; after that
      // it runs up to the next '_' or '.'.
      current += text[x++];
      while (x < text.size() && text[x] != '_' && text[x] != '.') current += text[x++];
      fields.Add(current);
      current.clear();
      if (x < text.size()) {
        ++x;     // the separator
        t += 2;  // and the template character standing for it
      } else {
        ++t;
      }
    } else {
      ++t;
    }
  }
  // The last field has no separator after it, so it is added here.
  if (!current.empty()) fields.Add(current);
  return true;
}

// Looks for the name that numbering from 1 gives the first converted picture. A folder that cannot
// be opened counts as not converted.
bool FolderHoldsConvertedName(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d))
    if (std::string_view(e->d_name).substr(0, 10) == "0001_Photo") {
      found = true;
      break;
    }
  ::closedir(d);
  return found;
}

// Tries the layouts in a fixed order and the first branch that applies decides. Some branches
// leave fullStyle and retouchType alone, so the caller must fill them beforehand. Outputs can have
// changed even when the result is false and must not be used then.
bool ParsePartnerOrderPath(const std::string& rawPath, std::string& orderNo, std::string& labCode,
                           TPaper_Size& paperSize, int32_t& count, TFullStyle& fullStyle, TBorderStyle& borderStyle,
                           TPaperMaterial& paper, TRetouchType& retouchType,
                           const THoldsConvertedName& holdsConverted) {
  labCode = "HA";
  // Comparisons with the Korean folder words are made on UTF-8 text.
  const std::string path = IsValidUtf8(rawPath) ? rawPath : Cp949ToUtf8(rawPath);
  if (Pos(".JPG", Upper(path)) == 0) return false;
  const std::string file = Trim(NthFolderName(path, 0));
  // Characters 5 to 10 of "0001_Photo..." show a name that is already converted; refusing it
  // prevents a second conversion.
  for (const char* done : {"_Photo", "_PhotP", "_PhotS", "_Print", "_Other"})
    if (Copy(file, 5, 6) == done) return false;
  const std::string f1 = NthFolderName(path, 1), f2 = NthFolderName(path, 2), f3 = NthFolderName(path, 3);

  TSplitFields ff;
  SplitByChar(file, '_', ff);

  // Coded order folders.
  int64_t underscore = Pos("_", f1);
  // Pos counts from 1, so "HAIM" or "HAIB" must be followed by exactly thirteen more characters
  // before the first underscore.
  bool coded = ((StartsWith(f1, "HAIM") || StartsWith(f1, "HAIB")) && underscore == 18) ||
               (StartsWith(f1, "QZB") && underscore == 16) || (StartsWith(f1, "ZEKA") && underscore == 17);
  if (coded) {
    // The folder is asked for by its raw path, since that is its spelling on disk; path may have
    // been converted to UTF-8.
    if (holdsConverted && holdsConverted(FolderOfPath(rawPath))) return false;
    if (ff.Count != 6) return false;
    // An "IND" file is settled here only if its second field has 15 characters. Otherwise, and for
    // other files of a coded folder, control goes on to the layouts below.
    if (ff[3] == "IND") {
      if (!SizeOfWord(ff[4], stA, paperSize)) return false;
      paper = pGlossy;
      borderStyle = bsBorderNo;
      fullStyle = fsPaper;
      retouchType = rtNone;
      count = 1;
      if (ff[2].size() == 15) {
        orderNo = OrderOf15(ff[2]);
        return true;
      }
    }
  }

  const bool idPrint = StartsWith(f1, "증명인화"), shuffle = StartsWith(f1, "셔플포토");
  const bool crystal = StartsWith(f2, "크리스탈"), mini = StartsWith(f3, "미니인화");
  const bool morendia = StartsWith(f3, "모렌디아"), rubens = StartsWith(f2, "루벤하임");
  bool gate = idPrint || shuffle || crystal || mini || morendia;
  for (const char* code : {"HAIM", "HAIB", "ZEKA", "QZB", "WQJ"}) gate = gate || StartsWith(f3, code);
  if (!gate) return false;
  // A lab code in f3 opens the gate but is not enough: f2 must then begin with one of the two
  // paper words or with "루벤하임".
  if (!(idPrint || shuffle || crystal || mini || morendia || StartsWith(f2, "유광") || StartsWith(f2, "무광") ||
        rubens))
    return false;

  TSplitFields d1;
  SplitByChar(f1, '_', d1);
  if (idPrint) {
    if (ff.Count != 6 && ff.Count != 7) return false;
    // Field 5 is preferred over field 2. This layout needs an order number and rejects the file
    // without one, while several others accept it with an empty number.
    if (ff[5].size() == 15) orderNo = OrderOf15(ff[5]);
    else if (ff[2].size() == 15) orderNo = OrderOf15(ff[2]);
    else return false;
    paper = pGlossy;
    borderStyle = bsBorderNo;
    paperSize = ps05x07;
  } else if (shuffle) {
    TPaper_Size size;
    if (d1.Count != 2 || !SizeOfWord(d1[2], stA, size)) return false;
    if (ff.Count != 6 && ff.Count != 7) return false;
    // File names containing "편집포토" or "월력" carry the order field second instead of fifth.
    const std::string& f = Pos("편집포토", file) > 0 || Pos("월력", file) > 0 ? ff[2] : ff[5];
    orderNo = f.size() == 15 ? OrderOf15(f) : std::string();
    paper = pMatt;
    borderStyle = bsBorderNo;
    paperSize = size;
  } else if (morendia) {
    TPaper_Size size;
    if (Pos("_", f2) > 0 || !SizeOfWord(f2, stB, size)) return false;
    if (ff.Count != 7 || !TwoFieldOrder(ff[1], ff[2], orderNo)) return false;
    TSplitFields d3;
    SplitByChar(f3, '_', d3);
    // The second part of f3 selects the paper, as in "모렌디아_MATTE"; a missing or different word
    // falls back to glossy.
    std::string kind = Upper(Trim(d3[2]));
    if (crystal) paper = pFlex;
    else if (d3.Count == 2 && Pos("MATTE", kind) > 0) paper = pMatt;
    else if (d3.Count == 2 && Pos("FLEX", kind) > 0) paper = pFlex;
    else paper = pGlossy;
    borderStyle = bsBorderNo;
    paperSize = size;
  } else if (crystal) {
    TPaper_Size size;
    if (d1.Count != 4 || !SizeOfWord(d1[2], stB, size)) return false;
    if (ff.Count != 6 || !TwoFieldOrder(ff[1], ff[2], orderNo)) return false;
    paper = pFlex;
    borderStyle = d1[1] == "유테" ? bsBorderYes : bsBorderNo;
    paperSize = size;
  } else if (mini) {
    // f1 holds border, size, fit and retouch. "유테_3x4_페이퍼풀_보정안함" gives a border, ps03x04, fsPaper
    // and rtNone; both spellings of the size mean the same paper.
    if (d1.Count != 4 || (d1[2] != "3x4" && d1[2] != "4x3")) return false;
    if (ff.Count != 6 || !TwoFieldOrder(ff[1], ff[2], orderNo)) return false;
    paper = f2 == "유광" ? pGlossy : pMatt;
    borderStyle = d1[1] == "유테" ? bsBorderYes : bsBorderNo;
    paperSize = ps03x04;
    fullStyle = d1[3] == "페이퍼풀" ? fsPaper : fsImage;
    retouchType = d1[4] == "보정안함" ? rtNone : rtPerfect;
  } else if (!rubens && f1 == "지갑사진") {
    if (ff.Count != 6) return false;
    orderNo = ff[5].size() == 15 ? OrderOf15(ff[5]) : std::string();
    paper = StartsWith(f2, "유광") ? pGlossy : pMatt;
    borderStyle = bsBorderNo;
    paperSize = ps04x06;
    fullStyle = fsPaper;
    retouchType = rtNone;
  } else if (!rubens) {
    TPaper_Size size;
    if (d1.Count != 4 || !SizeOfWord(d1[2], stC, size)) return false;
    // The copies number is the last field, sixth or seventh. It only has to be a number other than
    // 0; count is set to 1 further down.
    if ((ff.Count != 6 && ff.Count != 7) || !CopiesField(ff[ff.Count])) return false;
    std::string f;
    // With six fields the fifth is used, unless only the second has the 15 characters of an order
    // field; with seven fields it is the sixth.
    if (ff.Count == 6) f = ff[5].size() != 15 && ff[2].size() == 15 ? ff[2] : ff[5];
    else f = ff[6];
    orderNo = f.size() == 15 ? OrderOf15(f) : std::string();
    paper = StartsWith(f2, "유광") ? pGlossy : pMatt;
    borderStyle = bsBorderNo;
    paperSize = size;
    fullStyle = fsPaper;
    retouchType = d1[4] == "보정안함" ? rtNone : rtPerfect;
  } else {
    // The paper is named in f2, as in "루벤하임_CANVAS", and has to be known before the size, because
    // "12x18" stands for three different sizes depending on it.
    TSplitFields d2;
    SplitByChar(f2, '_', d2);
    if (d2.Count != 2) return false;
    std::string kind = Upper(d2[2]);
    TPaperMaterial material;
    if (kind == "CANVAS") material = pCanvas;
    else if (kind == "FLEX") material = pFlex;
    else if (kind == "MATTE") material = pMatt;
    else return false;
    TPaper_Size size;
    if (f1 == "4x6") size = ps04x06;
    else if (f1 == "8x12") size = ps08x12;
    else if (f1 == "12x18") size = material == pCanvas ? ps12x18c : material == pFlex ? ps12x18f : ps12x18;
    else return false;
    if (ff.Count != 5 || !CopiesField(ff[5])) return false;
    orderNo = ff[4].size() == 15 ? OrderOf15(ff[4]) : std::string();
    paper = material;
    borderStyle = bsBorderNo;
    paperSize = size;
    fullStyle = fsPaper;
    retouchType = rtNone;
  }
  count = 1;
  return true;
}

bool TDSP_Effect::HoldsConvertedName(const std::string& folder) {
  // During a run the answer stays as it was at the start. The first rename may create
  // "0001_Photo...", and reading the disk again would then stop the conversion of the remaining
  // pictures. The comparison is exact, so both folders must be spelled alike.
  if (!FPreparingFolder.empty() && folder == FPreparingFolder) return FPreparingConverted;
  // Cached per folder; a rename in it changes the folder's time and so
  // clears the fact.
  int64_t time = DirTimeNs(folder);
  auto it = FConvertedFolders.find(folder);
  if (it != FConvertedFolders.end() && it->second.first == time) return it->second.second;
  // Keeps the cache bounded by dropping everything; the entries are simply read again when needed.
  if (FConvertedFolders.size() > 256) FConvertedFolders.clear();
  // The time was taken before this listing, so a change made while it runs leaves an older time in
  // the cache and the next call lists the folder again.
  bool holds = FolderHoldsConvertedName(folder);
  FConvertedFolders[folder] = {time, holds};
  return holds;
}

// index becomes the sequence only for the folder layouts; the template takes its number from the
// name. In the last case a seven-character paper word at 20 is replaced by the seven characters
// "Glo_SN_", so the later fields keep their positions.
std::string TDSP_Effect::ConvertForeignName(int32_t index, const std::string& name, const std::string& fullPath) {
  // 1. The partner lab's order-folder layouts.
  std::string orderNo, labCode;
  // These values stand for whatever the matched layout does not set, such as fit and retouch for
  // "증명인화".
  TPaper_Size size = psNone;
  int32_t count = 0;
  TFullStyle fit = fsImage;
  TBorderStyle border = bsBorderYes;
  TPaperMaterial paper = pGlossy;
  TRetouchType retouch = rtSharpen;
  if (ParsePartnerOrderPath(fullPath, orderNo, labCode, size, count, fit, border, paper, retouch,
                            [this](const std::string& folder) { return HoldsConvertedName(folder); })) {
    std::string s = ZeroPad(index, 4) + "_Photo" + GetSizeFileCode(size) + "I" + PaperMaterialCode(paper) +
                    RetouchLetter(retouch) + "N_";
    if (border == bsBorderYes) s += "BYBCFFFFFFBW" + ZeroPad(BorderWidth, 3);
    else if (border == bsBorderNo) s += "BNBCFFFFFFBW" + ZeroPad(BorderWidth, 3);
    s += fit == fsImage ? "FI" : fit == fsPaper ? "FP" : "FN";
    // The text follows the layout of EncodeOrderName, with the sequence in front, and has to
    // change together with it. The picture's own name is not kept: "_f" and the extension follow
    // the order number.
    s += "D010X05000Y05000C00M00Y00D00CNT" + ZeroPad(count, 4) + "-OrderID" + labCode + orderNo + "_f";
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) s += name.substr(dot);
    return s;
  }

  // 2. The name template of a second lab.
  TSplitFields f;
  // The count of 7 rejects names that broke off early. For "12345678-123456789_4X6_IMN_002_5.jpg"
  // the fields give size 4X6, fit image, glossy paper, no border, count "0002" and sequence
  // "0005".
  if (MatchTemplate(Upper(name), "nnnnnnnn-nnnnnnnnn_*_ccc_nnn_*.ccc", f) && f.Count == 7 && f[4].size() == 3 &&
      (f[4][0] == 'I' || f[4][0] == 'P') && (f[4][1] == 'M' || f[4][1] == 'U') &&
      (f[4][2] == 'N' || f[4][2] == 'Y') && f[5].size() == 3) {
    static const struct {
      const char* Word;
      TPaper_Size Size;
    } sizes[] = {{"4X3.5", ps03x04}, {"4X6", ps04x06},   {"3X5", ps03x05},   {"3.5X5", ps03x05},
                 {"5X7", ps05x07},   {"6X8", ps06x08},   {"8X10", ps08x10},  {"10X14", ps10x14},
                 {"11X14", ps11x14}, {"12X17", ps12x17}};
    // An unknown size word keeps 4x6. The words are written with a capital X because the name was
    // folded to upper case before matching.
    TPaper_Size s3 = ps04x06;
    for (const auto& row : sizes)
      if (f[3] == row.Word) s3 = row.Size;
    const std::string& kind = f[4];
    return ZeroPad(ParseIntDef(f[6], 1), 4) + "_Photo" + GetSizeFileCode(s3) + "I" +
           (kind[1] == 'M' ? "Glo_" : "Mat_") + "SN_" + (kind[2] == 'Y' ? "BY" : "BN") + "BCFFFFFFBW" +
           ZeroPad(BorderWidth, 3) + (kind[0] == 'I' ? "FI" : "FP") + "D010X05000Y05000C00M00Y00D00CNT0" + f[5] +
           "-OrderID" + name;
  }

  // 3. Old option-prefixed names with a paper word that no longer exists.
  if (name.size() >= 81 && (SameAt(name, 20, "Reflex_") || SameAt(name, 20, "Recept_")))
    return name.substr(0, 19) + "Glo_SN_" + name.substr(26);
  // An unchanged name is how PrepareOrderFolder sees that there is nothing to rename.
  return name;
}

void TDSP_Effect::PrepareOrderFolder(const std::string& folderIn, std::string& orderNo, std::string& orderDate) {
  orderNo.clear();
  orderDate.clear();
  std::string folder = folderIn;
  if (!folder.empty() && folder.back() != '/') folder += '/';

  std::vector<std::string> names;
  // The names are collected before the first rename, so renaming cannot disturb the listing.
  // Formats other than JPEG and PNG are neither renamed nor numbered.
  for (const TListedFile& f : ListFolder(folder, "*.*")) {
    TFormat fmt = File_Format(f.Name, false);
    if (fmt == fmtJpg || fmt == fmtPNG) names.push_back(f.Name);
  }

  // Whether the folder was converted before is decided once, before the
  // first rename of this run gives a file the converted name.
  FPreparingConverted = FolderHoldsConvertedName(folder);
  // A non-empty value makes HoldsConvertedName return the stored answer, so that answer is set
  // first.
  FPreparingFolder = folder;
  std::string current;
  int32_t index = 0;
  for (const std::string& listed : names) {
    // Counts each listed picture, including those that keep their name, so the sequence is the
    // place in the listing.
    ++index;
    std::string bare = StripBackPrintText(listed);
    std::string result = ConvertForeignName(index, bare, folder + bare);
    // Kept even when the name is unchanged or the rename fails; after the loop it is the last
    // picture's name, from which the order data is read.
    current = result;
    if (result == bare) continue;
    // The listed name is the one on disk (a back-print text included).
    if (RenameFileTo(folder + listed, folder + result))
      DoDspDbg("Renamed " + listed + " -> " + result);
    else
      DoDspDbg("Rename failed: " + listed + " -> " + result);
  }
  // Ends the override; otherwise later questions about this folder would still get the answer from
  // before the renames.
  FPreparingFolder.clear();

  std::string last = current.empty() ? std::string() : GetOrderName(folder + current, 0);
  // The closing slash is removed so that the search below finds the folder's own name and not an
  // empty one.
  std::string own = folder.substr(0, folder.size() - 1);
  size_t slash = own.rfind('/');
  if (slash != std::string::npos) own = own.substr(slash + 1);
  ReadOrderMarkers(last, own, orderNo, orderDate);
}

// Positions count from the start of the option prefix, so the sequence must already be off and the
// dash at 74 opens the marker. Copy shortens at the end of the text, so a short name gives partial
// or empty values.
void ReadOrderMarkers(const std::string& orderName, const std::string& folderName, std::string& orderNo,
                      std::string& orderDate) {
  orderNo.clear();
  orderDate.clear();
  const std::string& n = orderName;
  std::string u = Upper(n);
  // The ten characters of the marker fill 74 to 83, so the number starts at 84 and the date at 93.
  // The other two labs place them differently, and all three return without looking at the folder.
  if (SameAt(u, 74, "-ORDERIDSU")) {
    orderNo = Copy(n, 84, 6);
    orderDate = Copy(n, 93, 8);
    return;
  }
  if (SameAt(u, 74, "-ORDERIDPE")) {
    orderNo = Copy(n, 86, 6);
    orderDate = Copy(n, 93, 8);
    return;
  }
  if (SameAt(u, 74, "-ORDERIDBR")) {
    orderNo = Copy(n, 84, 6);
    orderDate = Copy(n, 91, 8);
    return;
  }
  // The general marker does not return, so a folder name of the right form below replaces both
  // values.
  if (SameAt(u, 74, "-ORDERID")) {
    orderNo = "g" + Copy(n, 90, 5);
    orderDate = Copy(n, 82, 8);
  }
  std::string own = Copy(folderName, 1, 100);
  // Underscores at five fixed places identify the folder form: the first eight characters are the
  // date and 17 to 22 the order number. In any other folder the values stay as they are.
  if (own.size() >= 39 && At(own, 15) == '_' && At(own, 23) == '_' && At(own, 29) == '_' && At(own, 37) == '_' &&
      At(own, 39) == '_') {
    orderDate = Copy(own, 1, 8);
    orderNo = Copy(own, 17, 6);
  }
}

/*
 * Holds the provider table and the one global host parameter block, and turns stored codes into
 * display names. The block is built on first access, and the name lookups depend only on their
 * arguments and constant tables.
 */
#include "foundation/host_params.h"

#include <iterator>

// Deployment data: one row per provider code, stored with 4 and 5 swapped.
const TProviderInfo ProviderTable[ProviderCount] = {
    {0, u"NO", u"No provider"},
    {1, u"PA", u"Partner A"},
    {2, u"PB", u"Partner B"},
    {3, u"PC", u"Partner C"},
    {5, u"PE", u"Partner E"},
    {4, u"PD", u"Partner D"},
    {6, u"PF", u"Partner F"},
    {7, u"PG", u"Partner G"},
    {8, u"PH", u"Partner H"},
    {9, u"PI", u"Partner I"},
    {10, u"PJ", u"Partner J"},
    {11, u"PK", u"Partner K"},
    {12, u"PL", u"Partner L"},
    {13, u"PM", u"Partner M"},
    {14, u"PN", u"Partner N"},
    {15, u"PO", u"Partner O"},
    {16, u"PP", u"Partner P"},
    {17, u"QF", u"Quillfen"},
};

namespace {
TSystemEnv* GSystemEnv = nullptr;  // created on first use, lives for the run
}

TSystemEnv& SystemEnv() {
  if (!GSystemEnv) GSystemEnv = new TSystemEnv();
  return *GSystemEnv;
}

// Assigns defaults into the existing object, so references already taken from SystemEnv stay valid
// and see the reset values.
void InitSystemEnv() { SystemEnv() = TSystemEnv(); }

std::u16string ProviderIdText(uint8_t code) {
  // Searches by Code because a row's index need not equal it: index 4 holds code 5, so indexing
  // with 4 would give "PE" instead of "PD".
  for (const TProviderInfo& row : ProviderTable)
    if (row.Code == code) return row.Id;
  return {};
}

std::string ProductKindName(uint8_t kind, const std::string& unchanged) {
  static const char* const names[] = {
      "Photo",  "PhotoL",       "PhotoP",       "PhotoS",         "Photo3D", "Canvas",
      "IDPhoto", "Shuffle",     "Fancy",        "Sticker",        "Album",   "Album_Auto",
      "Album_Design", "Album_Agency", "Album_OneClick", "Frame", "Calendar", "Skip"};
  // The top bit is dropped before the lookup, so 0x88 and 8 both give "Fancy". Results from 18 to
  // 127 have no name and return the fallback.
  unsigned k = kind & 0x7F;
  return k < std::size(names) ? names[k] : unchanged;
}

std::string WindowStyleName(uint8_t style, const std::string& unchanged) {
  switch (style) {
    case 0: return "PopUp";
    case 1: return "Embed";
    default: return unchanged;
  }
}

std::string OutputFormatName(uint8_t kind, const std::string& unchanged) {
  switch (kind) {
    case 0: return "Qfd";
    case 1: return "Jpg";
    case 2: return "All";
    default: return unchanged;
  }
}

std::string OrderMethodName(uint8_t method, const std::string& unchanged) {
  switch (method) {
    case 0: return "new";
    case 1: return "cart";
    case 2: return "remake";
    default: return unchanged;
  }
}

// Design documents and layout templates of the bundled shop: QFD documents
// made by the project's own document writer, with photo frames laid out in
// a grid (designs: a cover and inner pages; layouts: one page with N frames).
#pragma once
#include <string>

struct TShopDocumentPlan {
  std::string Title;
  int Pages = 1;   // pages of a design; layouts have one
  int Photos = 0;  // photo frames on each page (layouts)
  float PageWidthMm = 420, PageHeightMm = 297;  // inner pages of a design; its cover is 12 x 6 mm larger
};

// Writes the document through a file in folder and returns its bytes.
bool MakeShopDocument(const TShopDocumentPlan& plan, const std::string& folder, std::string& bytes,
                      std::string& error);

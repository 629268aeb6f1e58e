// Design documents and layout templates of the bundled shop. They are QFD
// documents made by the project's own document writer; until that writer
// exists in the tree, MakeShopDocument reports that it cannot make them and
// the shop answers 404 for those addresses.
#pragma once
#include <string>

struct TShopDocumentSpec {
  std::string Title;
  int Pages = 1;   // pages of a design; layouts have one
  int Photos = 0;  // photo frames on each page (layouts)
};

bool MakeShopDocument(const TShopDocumentSpec& spec, std::string& bytes, std::string& error);

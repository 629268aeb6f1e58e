#include "server/shop_designs.h"

bool MakeShopDocument(const TShopDocumentSpec& spec, std::string& bytes, std::string& error) {
  (void)spec;
  bytes.clear();
  error = "the document writer is not part of the build yet";
  return false;
}

// Readers of the document file versions before the current one.
#include "editor/qfd_file_internal.h"

#include <cstring>

void ConvertOldPage(TDocVersion /*version*/, const std::vector<uint8_t>& /*raw*/, TPxPageRec& page) {
  std::memset(static_cast<void*>(&page), 0, sizeof page);
}

bool LoadOldQfdFile(TDocVersion /*version*/, const std::string& /*fileName*/, TPxDocRec& /*doc*/,
                    TObjFileDB& /*store*/, int /*mode*/, uint8_t& productType, IQfdProgress* /*progress*/,
                    IQfdThumbs* /*previews*/, TBitmap32* /*previewBmp*/, const TQfdEnv& env) {
  // Older layouts are not read yet: refused like an unknown document.
  productType = PxProductUnknown;
  QfdMessage(env, 534);
  return false;
}

// The process-wide table of decoded pictures that picture slots refer to.
// A slot's Bmp and Msk hold 32-bit handles into it (0 = none), so that page
// records stay byte images: copies share handles, files and snapshots hold 0.
// Handles are never reused, so a stale handle finds nothing. The table may
// be used from any thread (pages render on several at once, each into the
// slots of a record of its own).
#pragma once
#include "document/doc_records.h"

#include <cstddef>
#include <memory>

class TBitmap32;

// Takes the picture into the table; 0 for nullptr.
TPxBitmapHandle PxAddBitmap(std::shared_ptr<TBitmap32> bmp);
// nullptr for 0 or a handle that is not (or no longer) in the table.
TBitmap32* PxBitmap(TPxBitmapHandle handle);
// Drops the table's picture; unknown handles are ignored.
void PxFreeBitmap(TPxBitmapHandle handle);
size_t PxBitmapCount();

inline TBitmap32* PiPBmp(const TPxPiPRec& pip) { return PxBitmap(pip.Bmp); }
inline TBitmap32* PiPMsk(const TPxPiPRec& pip) { return PxBitmap(pip.Msk); }
// Frees the slot's current picture (or mask) and stores the new one.
void SetPiPBmp(TPxPiPRec& pip, std::shared_ptr<TBitmap32> bmp);
void SetPiPMsk(TPxPiPRec& pip, std::shared_ptr<TBitmap32> msk);

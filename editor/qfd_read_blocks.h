// The QFD block readers: each reads one block of the file at the stream's
// position. The readers of the current and the older versions build on them.
#pragma once
#include "document/picture_store.h"
#include "editor/qfd_format.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the header (inverting back) and the settings block of a current
// file at the stream's position; Info receives the 363 bytes of header
// bytes 400..762, settings the 389 bytes of header bytes 0..388.
bool ReadQfdInfoCur(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                    int32_t& pictureCount, const TQfdEnv& env = {});

// Block readers at the stream's position; damaged or oversized data raises
// EQfdFormatError.
// Settings: returns the unpacked block (389 bytes expected); a wrong tag
// gives False with only the tag read.
bool ReadSettingsBlock(TStream& s, uint8_t compression, std::vector<uint8_t>& settings);
// A wrong tag gives False and steps over the block by its stored length.
bool ReadDocPreview(TStream& s, TBitmap32& bmp, bool& loaded);
// Thumbnail: loaded tells whether bmp was replaced.
void ReadThumbBlock(TStream& s, uint8_t compression, TBitmap32& bmp, bool& loaded);
// The page block of a file of the given version. A wrong tag gives False,
// the page zeroed and the block stepped over by its stored lengths. A
// current run-length page that does not unpack to one page exactly shows
// text 537 through env (when given) and is taken as far as it goes.
bool ReadPageBlock(TDocVersion version, TStream& s, TPxPageRec& page, uint8_t compression, TBitmap32& thumb,
                   bool& thumbLoaded, const TQfdEnv* env = nullptr);

struct TQfdPicture {
  int32_t ID = 0;
  std::string Name;
  uint8_t Kind = 0;
  std::vector<uint8_t> Mask;
  std::vector<uint8_t> Picture;
};
// -1 for a wrong tag (only the tag read, or nothing when fewer than 4 bytes
// are left); else the stored id. invertHeads: the blocks' first 300 bytes
// are stored inverted.
int32_t ReadPictureBlock(TStream& s, TQfdPicture& pic, bool invertHeads = true);

// Frees the cached pictures of the whole document and clears the store.
void ResetDocForLoad(TPxDocRec& doc, TObjFileDB& store);

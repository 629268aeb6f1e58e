// Colour management of 32-bit bitmaps over Little CMS 2: input conversions
// of decoded photos to sRGB (the profile table, embedded profiles, inverted
// CMYK) and the output conversion of finished pages into a printer profile.
// The table's profiles are made in memory by this unit (see the .cpp); the
// library folder only receives copies for callers that name a profile file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"

// Indices into the profile table.
enum TCmsProfileIndex : int32_t {
  cmsIdxSRGB = 0,
  cmsIdxAdobeRGB = 1,
  cmsIdxAppleRGB = 2,
  cmsIdxColorMatchRGB = 3,
  cmsIdxCmykSwop = 4,
  cmsIdxCmykMicroSoft = 5,
};
constexpr int32_t CmsProfileCount = 6;

// File names of the table's profiles in the library folder, by index.
const char* CmsProfileFileName(int32_t index);
// The profile's description text ("Adobe RGB (1998)" ...).
const char* CmsProfileDescription(int32_t index);

// Binds the colour library unless already bound (each table profile is made
// on its first use) and places the profile files in folder (ending in '/')
// whenever a file's size differs from the profile's. Empty folder: binds
// only. False when the library cannot be bound; a file that cannot be
// written does not fail it.
bool WriteCmsFiles(const std::string& folder);
// The same, with the files placed by a worker; CmsWaitForFiles (and every
// conversion that names a profile file) waits for it.
bool WriteCmsFilesLater(const std::string& folder);
void CmsWaitForFiles();
// How many table profiles are made in memory now.
int32_t CmsProfilesMade();
bool CmsLoaded();
// Closes the profiles and the cached transforms.
void FreeCms();

// sRGB -> the profile stored in profileFile, intent 1..4 (perceptual,
// relative colorimetric, saturation, absolute colorimetric) with black-point
// compensation. False, bitmap untouched, when unbound, intent is not 1..4,
// the name is blank, or the profile cannot be used.
bool CmsConvertToProfile(TBitmap32& bmp, uint8_t intent, const std::string& profileFile);
// Profile index -> sRGB in place (32-bit bitmaps; alpha is never changed).
void CmsProfileToSrgb(TBitmap32& bmp, int32_t index);
// Pixels holding inverted CMYK (0 = full ink) from profile 4 (SWOP; any
// value but 5) or 5 -> sRGB BGRA. The result is opaque.
void CmsCmykToSrgb(TBitmap32& bmp, int32_t which);
// The ICC profile in bytes -> sRGB. Unchanged when the profile is not an
// RGB profile or cannot be opened.
void CmsEmbeddedToSrgb(TBitmap32& bmp, const uint8_t* profile, size_t size);

// Inverted CMYK -> BGRA without profiles (R = C'K'/255 ...), opaque; used
// when colour management is off or unavailable.
void CmykToBgraNaive(TBitmap32& bmp);

// The bytes of a table profile as they are written to the library folder
// (empty when unbound).
std::vector<uint8_t> CmsProfileBytes(int32_t index);

// Tests: makes the next binding fail as if the library were missing.
void CmsSetUnavailableForTest(bool unavailable);

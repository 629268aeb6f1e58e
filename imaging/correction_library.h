// The photo-correction library, bound at run time. The program carries it
// as the resource (LIBRARY, libpcs.so), built with it from correction/;
// until it is written out and loaded the layer reports "not loaded", and
// every correction returns False and leaves the picture untouched.
#pragma once
#include <cstdint>
#include <string>

// Image descriptor handed to the library. The address fields are
// pointer-sized here (a 32-bit build of the library took 32-bit fields).
struct TPCImageDesc {
  int32_t Width;
  int32_t Height;
  int32_t BytesPerRow;    // distance between two scan lines
  int32_t BytesPerPixel;  // 3
  uint8_t* Blue;          // first pixel of the buffer (the bottom scan line)
  uint8_t* Green;
  uint8_t* Red;
};

// C calling convention, 19 arguments (see PerfectlyClearBitmap).
using TPerfectlyClearComprehensive = int32_t (*)(TPCImageDesc* image, int32_t, int32_t, int32_t, int32_t,
                                                 int32_t, int32_t* strength, int32_t, int32_t, int32_t, float,
                                                 int32_t, int32_t, int32_t, int32_t, float, int32_t, int32_t,
                                                 int32_t);
using TReleasePCLibComprehensive = void (*)();

// Loads a library file: it must be a regular file that neither its group
// nor others may write. True when both entry points are bound.
bool LoadPerfectlyClear(const std::string& libraryFile);
// Writes the program's own library into folder (with its trailing '/') as
// libpcs.so, replacing whatever lies there, and loads it; the file loaded
// must hold exactly the program's bytes (the folder is the user's). False
// when there is no such resource or the file cannot be written or loaded.
bool InstallPerfectlyClear(const std::string& folder);
bool PerfectlyClearLoaded();
// Calls the release entry point, frees the library, clears the loaded flag.
void UnloadPerfectlyClear();
// The bound entry point, or null when not loaded.
TPerfectlyClearComprehensive PerfectlyClearEntry();
// Tests put stand-in entry points in place of a library (null clears).
void SetPerfectlyClearEntriesForTest(TPerfectlyClearComprehensive correct, TReleasePCLibComprehensive release);

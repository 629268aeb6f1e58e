// Runs a stream reader (picture, size or header) on a file: the file is opened for reading, shared,
// and a file that cannot be opened or read gives false like a bad picture.
#pragma once
#include <string>

#include "foundation/streams.h"

template <class TLoad>
bool ReadPictureFile(const std::string& fileName, TLoad load) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return load(file);
  } catch (const EStreamError&) {
    return false;
  }
}

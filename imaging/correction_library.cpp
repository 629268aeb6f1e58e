#include "imaging/correction_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {
void* Handle = nullptr;
bool Loaded = false;
TPerfectlyClearComprehensive Correct = nullptr;
TReleasePCLibComprehensive Release = nullptr;
}  // namespace

bool LoadPerfectlyClear(const std::string& libraryFile) {
  if (Loaded) return true;
  struct stat st {};
  // A library that someone else can replace would run their code.
  if (stat(libraryFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return false;
  void* h = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  auto correct = reinterpret_cast<TPerfectlyClearComprehensive>(dlsym(h, "_PerfectlyClearComprehensive"));
  auto release = reinterpret_cast<TReleasePCLibComprehensive>(dlsym(h, "ReleasePCLibComprehensive"));
  if (!correct || !release) {
    dlclose(h);
    return false;
  }
  Handle = h;
  Correct = correct;
  Release = release;
  Loaded = true;
  return true;
}

bool PerfectlyClearLoaded() { return Loaded; }

TPerfectlyClearComprehensive PerfectlyClearEntry() { return Loaded ? Correct : nullptr; }

void UnloadPerfectlyClear() {
  if (!Loaded) return;
  if (Release) Release();
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  Correct = nullptr;
  Release = nullptr;
  Loaded = false;
}

void SetPerfectlyClearEntriesForTest(TPerfectlyClearComprehensive correct, TReleasePCLibComprehensive release) {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  Correct = correct;
  Release = release;
  Loaded = correct != nullptr;
}

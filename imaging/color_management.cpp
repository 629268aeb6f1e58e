/*
 * Converts 32-bit bitmaps between colour profiles with Little CMS, building the table profiles
 * itself and keeping them and the transforms in one process-wide state. WriteCmsFiles or
 * WriteCmsFilesLater has to bind first; until then the profile-based conversions leave the bitmap
 * alone. A conversion takes its transform from the state, or builds it from a lazily made table
 * profile or from profile bytes, and then runs it over the pixels in place. FreeCms releases all
 * of this and returns to the unbound state, after which binding can start again. CmykToBgraNaive
 * needs none of it.
 */
#include "imaging/color_management.h"

#include <lcms2.h>

#include "foundation/save_temp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// The table's profiles are made here with Little CMS rather than shipped:
// the three RGB spaces from their published primaries, white points and
// gammas; the two CMYK ones as LUT profiles over a simple ink model (a
// print-like one with dot gain, paper white and a black floor for SWOP, the
// plain complement formula for the MicroSoft one). Both are good enough to
// show CMYK photos with plausible colours; neither claims press accuracy.

namespace {

constexpr std::array<const char*, CmsProfileCount> kFileNames = {
    "Profile_RGB_sRGB.icc",          "Profile_RGB_AdobeRGB1998.icc",
    "Profile_RGB_AppleRGB.icc",      "Profile_RGB_ColorMatchRGB.icc",
    "Profile_CMYK_Adobe_Swop.icc",   "Profile_CMYK_MicroSoft.icm",
};
constexpr std::array<const char*, CmsProfileCount> kDescriptions = {
    "sRGB IEC61966-2.1",  "Adobe RGB (1998)",          "Apple RGB",
    "ColorMatch RGB",     "U.S. Web Coated (SWOP) v2", "CMYK MicroSoft",
};

// Both layouts take four bytes a pixel, which is what lets a transform write over its own input.
// The reversed CMYK layout reads 0 as full ink.
constexpr cmsUInt32Number kBgra8 = TYPE_BGRA_8;
constexpr cmsUInt32Number kCmyk8Rev = TYPE_CMYK_8_REV;
constexpr size_t kCacheSize = 4;

struct TCachedTransform {
  std::vector<uint8_t> Key;  // profile bytes, plus the intent byte for outputs
  cmsHTRANSFORM Transform = nullptr;
};

// Owns every handle in it. InputTransforms and Profiles are filled on demand, and a null entry
// means not made yet or failed, so the next use tries again.
struct TCmsState {
  bool Loaded = false;
  bool Unavailable = false;  // test switch
  std::array<cmsHPROFILE, CmsProfileCount> Profiles{};
  std::array<cmsHTRANSFORM, CmsProfileCount> InputTransforms{};  // index -> sRGB
  std::vector<TCachedTransform> Embedded;  // most recent first
  std::vector<TCachedTransform> Outputs;
};

// Never destroyed: the profiles and transforms live until FreeCms or the end
// of the process, and no exit-time destructor may drop them unreleased.
TCmsState& State() {
  static TCmsState& state = *new TCmsState;
  return state;
}

// cmsWriteTag stores its own copy of the text, so each cmsMLU is freed right after it is written.
void SetDescription(cmsHPROFILE h, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
  cmsWriteTag(h, cmsSigCopyrightTag, copyright);
  cmsMLUfree(copyright);
}

cmsHPROFILE MakeRgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, double gamma,
                           const char* description) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  if (!curve) return nullptr;
  // One curve serves all three channels. The profile keeps copies, so the curve can be freed once
  // the profile is created.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (h) SetDescription(h, description);
  return h;
}

// ---- CMYK ink model ----

struct TInkModel {
  bool PrintLike;  // dot gain, paper white and black floor
  cmsHTRANSFORM RgbToLab;
  cmsHTRANSFORM LabToRgb;
};

constexpr double kDotGain = 1.45;
constexpr double kPaper[3] = {0.96, 0.95, 0.92};
constexpr double kFloor = 0.06;

// Ink amounts run from 0 to 1. Dot gain darkens the middle: 0.5 becomes 1 - 0.5^1.45, about 0.63,
// while 0 and 1 stay put. In the print-like model no ink gives the paper colour and full black
// gives kFloor in each channel.
void InkToRgb(const TInkModel& m, const double ink[4], double rgb[3]) {
  double c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = std::clamp(ink[i], 0.0, 1.0);
    if (m.PrintLike) c[i] = 1.0 - std::pow(1.0 - c[i], kDotGain);
  }
  for (int i = 0; i < 3; ++i) {
    const double v = (1.0 - c[i]) * (1.0 - c[3]);
    rgb[i] = m.PrintLike ? kFloor + (kPaper[i] - kFloor) * v : v;
  }
}

// Undoes InkToRgb step by step in reverse order, moving the shared darkness into black. In the
// plain model (0.5, 0.25, 0.25) gives k = 0.5 and inks 0, 0.5, 0.5, and InkToRgb returns the same
// colour from them. Colours brighter than the paper or darker than the floor are clamped, so they
// do not survive the round trip.
void RgbToInk(const TInkModel& m, const double rgbIn[3], double ink[4]) {
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    double v = std::clamp(rgbIn[i], 0.0, 1.0);
    if (m.PrintLike) v = std::clamp((v - kFloor) / (kPaper[i] - kFloor), 0.0, 1.0);
    rgb[i] = v;
  }
  const double k = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
  // Pure black has k = 1, where the division would be 0 / 0; the colour inks are then 0.
  for (int i = 0; i < 3; ++i) ink[i] = k >= 1.0 ? 0.0 : (1.0 - rgb[i] - k) / (1.0 - k);
  ink[3] = k;
  if (m.PrintLike)
    for (int i = 0; i < 4; ++i) ink[i] = 1.0 - std::pow(1.0 - std::clamp(ink[i], 0.0, 1.0), 1.0 / kDotGain);
}

// Called once per grid node with 16-bit ink values, 65535 being full ink. Returning TRUE lets the
// sampling go on.
cmsInt32Number CmykToLabSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const auto& m = *static_cast<const TInkModel*>(cargo);
  double ink[4], rgb[3];
  for (int i = 0; i < 4; ++i) ink[i] = in[i] / 65535.0;
  InkToRgb(m, ink, rgb);
  cmsCIELab lab;
  cmsDoTransform(m.RgbToLab, rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return TRUE;
}

cmsInt32Number LabToCmykSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const auto& m = *static_cast<const TInkModel*>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  double rgb[3], ink[4];
  cmsDoTransform(m.LabToRgb, &lab, rgb, 1);
  RgbToInk(m, rgb, ink);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<cmsUInt16Number>(std::lround(std::clamp(ink[i], 0.0, 1.0) * 65535.0));
  return TRUE;
}

// Builds identity curves, the sampled table and identity curves again, and stores them under tag.
// The model is used only while the table is sampled, so it need not outlive the call.
bool AddLut(cmsHPROFILE h, cmsTagSignature tag, cmsUInt32Number inCh, cmsUInt32Number outCh,
            cmsUInt32Number grid, cmsSAMPLER16 sampler, TInkModel* model) {
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, inCh, outCh);
  if (!lut) return false;
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, grid, inCh, outCh, nullptr);
  bool ok = clut && cmsStageSampleCLut16bit(clut, sampler, model, 0) &&
            cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, inCh, nullptr)) &&
            cmsPipelineInsertStage(lut, cmsAT_END, clut);
  // Once inserted, the stage belongs to the pipeline. This test stands before the last insertion,
  // so the stage is freed here only while it is still outside; a later failure leaves it to
  // cmsPipelineFree.
  if (!ok && clut) cmsStageFree(clut);
  ok = ok && cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, outCh, nullptr)) &&
       cmsWriteTag(h, tag, lut);
  cmsPipelineFree(lut);
  return ok;
}

// The two sRGB/Lab transforms serve only the samplers and are deleted before returning; the
// finished profile holds the sampled tables. The caller owns the result, which is null on any
// failure.
cmsHPROFILE MakeCmykProfile(bool printLike, const char* description) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  TInkModel model{printLike, nullptr, nullptr};
  if (srgb && lab) {
    model.RgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    model.LabToRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  }
  cmsHPROFILE h = nullptr;
  if (model.RgbToLab && model.LabToRgb) {
    h = cmsCreateProfilePlaceholder(nullptr);
    if (h) {
      cmsSetProfileVersion(h, 4.3);
      cmsSetDeviceClass(h, cmsSigOutputClass);
      cmsSetColorSpace(h, cmsSigCmykData);
      cmsSetPCS(h, cmsSigLabData);
      cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
      SetDescription(h, description);
      // The grids are 11 points on each of four inks (14641 nodes) and 17 on each of three Lab
      // axes (4913 nodes). More points raise the cost with the fourth and third power.
      const bool ok = cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
                      AddLut(h, cmsSigAToB0Tag, 4, 3, 11, CmykToLabSampler, &model) &&
                      AddLut(h, cmsSigBToA0Tag, 3, 4, 17, LabToCmykSampler, &model);
      if (!ok) {
        cmsCloseProfile(h);
        h = nullptr;
      }
    }
  }
  if (model.RgbToLab) cmsDeleteTransform(model.RgbToLab);
  if (model.LabToRgb) cmsDeleteTransform(model.LabToRgb);
  if (srgb) cmsCloseProfile(srgb);
  if (lab) cmsCloseProfile(lab);
  return h;
}

// Makes a new handle on each call and leaves State alone, so the file worker can use it beside the
// shared profiles. The caller closes the handle.
cmsHPROFILE MakeTableProfile(int32_t index) {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyY d50{0.3457, 0.3585, 1.0};
  switch (index) {
    case cmsIdxSRGB:
      return cmsCreate_sRGBProfile();
    case cmsIdxAdobeRGB:
      return MakeRgbProfile(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256.0,
                            kDescriptions[index]);
    case cmsIdxAppleRGB:
      return MakeRgbProfile(d65, {{0.625, 0.34, 1}, {0.28, 0.595, 1}, {0.155, 0.07, 1}}, 1.8,
                            kDescriptions[index]);
    case cmsIdxColorMatchRGB:
      return MakeRgbProfile(d50, {{0.63, 0.34, 1}, {0.295, 0.605, 1}, {0.15, 0.075, 1}}, 1.8,
                            kDescriptions[index]);
    case cmsIdxCmykSwop:
      return MakeCmykProfile(true, kDescriptions[index]);
    case cmsIdxCmykMicroSoft:
      return MakeCmykProfile(false, kDescriptions[index]);
    default:
      return nullptr;
  }
}

// The first call, without a buffer, only asks for the size. A null handle or a failed save gives
// an empty vector.
std::vector<uint8_t> SaveProfile(cmsHPROFILE h) {
  cmsUInt32Number size = 0;
  if (!h || !cmsSaveProfileToMem(h, nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(h, bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

void ClearCache(std::vector<TCachedTransform>& cache) {
  for (auto& c : cache)
    if (c.Transform) cmsDeleteTransform(c.Transform);
  cache.clear();
}

// Finds or builds the transform for key; build() makes a new one (may fail).
template <typename Build>
cmsHTRANSFORM CachedTransform(std::vector<TCachedTransform>& cache, std::vector<uint8_t> key, Build build) {
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].Key == key) {
      // Moves the hit to the front and keeps the order of the others: with i = 2, A B C D becomes
      // C A B D. The last entry is thus the least recently used and the one to evict.
      if (i != 0) std::rotate(cache.begin(), cache.begin() + i, cache.begin() + i + 1);
      return cache[0].Transform;
    }
  }
  cmsHTRANSFORM t = build();
  if (!t) return nullptr;
  if (cache.size() >= kCacheSize) {
    cmsDeleteTransform(cache.back().Transform);
    cache.pop_back();
  }
  cache.insert(cache.begin(), TCachedTransform{std::move(key), t});
  return t;
}

// 32-bit bitmaps are one gap-free block, so one call covers every row.
void TransformInPlace(cmsHTRANSFORM t, TBitmap32& bmp) {
  if (!t || bmp.Empty() || bmp.PixelFormat() != pf32bit) return;
  const size_t pixels = static_cast<size_t>(bmp.Width()) * static_cast<size_t>(bmp.Height());
  uint8_t* bits = bmp.Bits();
  // cmsDoTransform takes a 32-bit pixel count.
  constexpr size_t kChunk = size_t(1) << 24;
  // A bitmap of 5000 x 4000 pixels runs as 16777216 pixels and then the remaining 3222784.
  for (size_t done = 0; done < pixels; done += kChunk) {
    const size_t n = std::min(kChunk, pixels - done);
    cmsDoTransform(t, bits + done * 4, bits + done * 4, static_cast<cmsUInt32Number>(n));
  }
}

void SetOpaque(TBitmap32& bmp) {
  if (bmp.PixelFormat() != pf32bit) return;
  const size_t pixels = static_cast<size_t>(bmp.Width()) * static_cast<size_t>(bmp.Height());
  uint8_t* p = bmp.Bits();
  for (size_t i = 0; i < pixels; ++i) p[i * 4 + 3] = 255;
}

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Only the size is compared, so a file of equal length is left as it is whatever it holds. A
// missing file sets ec and is written.
void PlaceFile(const std::filesystem::path& target, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(target, ec);
  if (!ec && size == bytes.size()) return;
  WriteFileReplacing(target.string(), bytes);
}

// Profiles are made on first use: a decode that needs only sRGB (or none)
// makes nothing, and the CMYK tables are sampled only for CMYK photos.
std::mutex& ProfileLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

// The index must already be within the table. The lock is held while the profile is made, so two
// threads asking for the same one do not both build it. MakeTableProfile must not call back here,
// since the mutex is not recursive.
cmsHPROFILE Profile(int32_t index) {
  TCmsState& s = State();
  std::lock_guard<std::mutex> lock(ProfileLock());
  if (!s.Profiles[index]) s.Profiles[index] = MakeTableProfile(index);
  return s.Profiles[index];
}

bool Bind() {
  TCmsState& s = State();
  if (s.Loaded) return true;
  if (s.Unavailable) return false;
  s.Loaded = true;
  return true;
}

// The copies in the library folder are made with profiles of their own on a
// worker, so the first decode does not wait for them; the process joins it
// before it ends.
struct TFileWriter {
  std::thread Thread;
  ~TFileWriter() { Join(); }
  void Join() {
    if (Thread.joinable()) Thread.join();
  }
};

TFileWriter& Writer() {
  static TFileWriter writer;
  return writer;
}

// A folder that cannot be created is not reported, and a profile that cannot be made is skipped so
// the others still get placed.
void PlaceProfileFiles(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int32_t i = 0; i < CmsProfileCount; ++i) {
    cmsHPROFILE h = MakeTableProfile(i);
    if (!h) continue;
    PlaceFile(std::filesystem::path(folder) / kFileNames[i], SaveProfile(h));
    cmsCloseProfile(h);
  }
}

}  // namespace

const char* CmsProfileFileName(int32_t index) {
  return index >= 0 && index < CmsProfileCount ? kFileNames[index] : "";
}

const char* CmsProfileDescription(int32_t index) {
  return index >= 0 && index < CmsProfileCount ? kDescriptions[index] : "";
}

bool WriteCmsFiles(const std::string& folder) {
  if (CmsLoaded()) return true;
  if (!Bind()) return false;
  if (!folder.empty()) {
    // A worker from an earlier binding may still be writing, as FreeCms does not wait for it.
    CmsWaitForFiles();
    PlaceProfileFiles(folder);
  }
  return true;
}

// Returns as soon as the thread is started. When already bound it returns before looking at
// folder, so files are placed only by the call that binds.
bool WriteCmsFilesLater(const std::string& folder) {
  if (CmsLoaded()) return true;
  if (!Bind()) return false;
  if (!folder.empty()) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined first.
    CmsWaitForFiles();
    Writer().Thread = std::thread(PlaceProfileFiles, folder);
  }
  return true;
}

void CmsWaitForFiles() { Writer().Join(); }

int32_t CmsProfilesMade() {
  std::lock_guard<std::mutex> lock(ProfileLock());
  int32_t n = 0;
  for (cmsHPROFILE p : State().Profiles) n += p != nullptr;
  return n;
}

bool CmsLoaded() { return State().Loaded; }

// Handles are set to null as they are released, so a second call finds nothing to free and a new
// binding builds everything afresh.
void FreeCms() {
  TCmsState& s = State();
  for (auto& t : s.InputTransforms) {
    if (t) cmsDeleteTransform(t);
    t = nullptr;
  }
  ClearCache(s.Embedded);
  ClearCache(s.Outputs);
  std::lock_guard<std::mutex> lock(ProfileLock());
  for (auto& p : s.Profiles) {
    if (p) cmsCloseProfile(p);
    p = nullptr;
  }
  s.Loaded = false;
}

void CmsSetUnavailableForTest(bool unavailable) { State().Unavailable = unavailable; }

std::vector<uint8_t> CmsProfileBytes(int32_t index) {
  if (!CmsLoaded() || index < 0 || index >= CmsProfileCount) return {};
  return SaveProfile(Profile(index));
}

// The transform is obtained before the bitmap is touched, so each failure leaves the pixels and
// the pixel format as they were.
bool CmsConvertToProfile(TBitmap32& bmp, uint8_t intent, const std::string& profileFile) {
  if (!CmsLoaded() || intent < 1 || intent > 4) return false;
  CmsWaitForFiles();  // the name may be one of the library folder's copies
  const auto first = profileFile.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const auto last = profileFile.find_last_not_of(" \t\r\n");
  const std::string name = profileFile.substr(first, last - first + 1);
  std::vector<uint8_t> key;
  if (!ReadWholeFile(name, key) || key.empty()) return false;
  const std::vector<uint8_t> profileBytes = key;
  // The key is the file's content plus the intent: one profile with two intents takes two entries,
  // and a file rewritten under the same name gets a new transform. The copy above is needed
  // because key is moved into the cache call while build still reads the bytes.
  key.push_back(intent);
  static constexpr cmsUInt32Number kIntents[4] = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
                                                  INTENT_SATURATION, INTENT_ABSOLUTE_COLORIMETRIC};
  cmsHTRANSFORM t = CachedTransform(State().Outputs, std::move(key), [&]() -> cmsHTRANSFORM {
    cmsHPROFILE out = cmsOpenProfileFromMem(profileBytes.data(), static_cast<cmsUInt32Number>(profileBytes.size()));
    if (!out) return nullptr;
    cmsHTRANSFORM made = cmsCreateTransform(Profile(cmsIdxSRGB), kBgra8, out, kBgra8,
                                            kIntents[intent - 1], cmsFLAGS_BLACKPOINTCOMPENSATION);
    // The transform does not need its profiles once created, so the opened one is closed whether
    // or not creation succeeded.
    cmsCloseProfile(out);
    return made;
  });
  if (!t) return false;
  bmp.SetPixelFormat(pf32bit);
  TransformInPlace(t, bmp);
  return true;
}

// The transform is built once per index and kept until FreeCms. If it cannot be made,
// TransformInPlace ignores the null and the pixels stay as they are.
void CmsProfileToSrgb(TBitmap32& bmp, int32_t index) {
  TCmsState& s = State();
  // sRGB to sRGB is the identity; skip the round through the library.
  if (!s.Loaded || index <= cmsIdxSRGB || index >= CmsProfileCount) return;
  if (index >= cmsIdxCmykSwop) return;  // CMYK pixels go through CmsCmykToSrgb
  if (!s.InputTransforms[index])
    s.InputTransforms[index] = cmsCreateTransform(Profile(index), kBgra8, Profile(cmsIdxSRGB), kBgra8,
                                                  INTENT_PERCEPTUAL, 0);
  TransformInPlace(s.InputTransforms[index], bmp);
}

void CmsCmykToSrgb(TBitmap32& bmp, int32_t which) {
  TCmsState& s = State();
  if (!s.Loaded || bmp.PixelFormat() != pf32bit) return;
  const int32_t index = which == cmsIdxCmykMicroSoft ? cmsIdxCmykMicroSoft : cmsIdxCmykSwop;
  if (!s.InputTransforms[index])
    s.InputTransforms[index] = cmsCreateTransform(Profile(index), kCmyk8Rev, Profile(cmsIdxSRGB), kBgra8,
                                                  INTENT_PERCEPTUAL, 0);
  // Without a transform the pixels are still CMYK, and SetOpaque would overwrite their K byte.
  if (!s.InputTransforms[index]) return;
  TransformInPlace(s.InputTransforms[index], bmp);
  // The fourth byte still holds the inverted K; the picture is opaque.
  SetOpaque(bmp);
}

void CmsEmbeddedToSrgb(TBitmap32& bmp, const uint8_t* profile, size_t size) {
  TCmsState& s = State();
  // The upper limit keeps the size within the 32-bit count that Little CMS takes.
  if (!s.Loaded || !profile || size == 0 || size > 0x7FFFFFFF || bmp.PixelFormat() != pf32bit) return;
  std::vector<uint8_t> key(profile, profile + size);
  // The profile bytes alone are the key, since the intent here is always perceptual. A profile
  // that is not RGB yields null, which TransformInPlace ignores.
  cmsHTRANSFORM t = CachedTransform(s.Embedded, std::move(key), [&]() -> cmsHTRANSFORM {
    cmsHPROFILE in = cmsOpenProfileFromMem(profile, static_cast<cmsUInt32Number>(size));
    if (!in) return nullptr;
    cmsHTRANSFORM made = nullptr;
    if (cmsGetColorSpace(in) == cmsSigRgbData)
      made = cmsCreateTransform(in, kBgra8, Profile(cmsIdxSRGB), kBgra8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(in);
    return made;
  });
  TransformInPlace(t, bmp);
}

void CmykToBgraNaive(TBitmap32& bmp) {
  if (bmp.PixelFormat() != pf32bit) return;
  const size_t pixels = static_cast<size_t>(bmp.Width()) * static_cast<size_t>(bmp.Height());
  uint8_t* p = bmp.Bits();
  for (size_t i = 0; i < pixels; ++i, p += 4) {
    // Inverted storage: each byte is 255 - ink, so the complement product
    // needs no inversion.
    const uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = static_cast<uint8_t>((y * k + 127) / 255);  // blue from yellow
    p[1] = static_cast<uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<uint8_t>((c * k + 127) / 255);  // red from cyan
    p[3] = 255;
  }
}

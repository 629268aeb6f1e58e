// The print-order engine: the non-visual component every photo browser owns.
// It carries the option-coded file names of order prints, the operations on
// single order items and their print layout; picture loading, thumbnails and
// previews are added by the units beside it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "document/meta_tags.h"
#include "foundation/geometry.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32.h"
#include "imaging/jpeg_info.h"
#include "photos/folder_listing.h"
#include "photos/img_db.h"
#include "photos/photo_types.h"
#include "photos/print_sizes.h"
#include "platform/component.h"

namespace DSP {

// The decoded option prefix of one order file.
struct TEditOptions {
  TFormat Format = fmtJpg;
  uint8_t PrintStyle = 0;
  xTypes_Photo::TPaper_Size PaperSize = xTypes_Photo::psNone;
  TUnit Unit = unPix;
  xTypes_Photo::TPaperMaterial Paper = xTypes_Photo::pGlossy;
  xTypes_Photo::TBorderStyle BorderStyle = xTypes_Photo::bsBorderYes;
  int32_t BorderColor = 0;
  int32_t BorderWidth = 0;
  xTypes_Photo::TFullStyle FullStyle = xTypes_Photo::fsImage;
  int32_t DPI = 0;
  xTypes_Photo::TRatio Center{0, 0};
  TRetouchType RetouchType = rtSharpen;
  xTypes_Photo::TPhoto_Date DateType = xTypes_Photo::dtDateOn;
  xTypes_Photo::TCMYD_Halvora CMYD;
  int32_t Count = 0;
  bool PassMark = false;
  std::string OrgName;
};

}  // namespace DSP

// An order number of at most seven characters.
using TOrderID = std::string;

// A picture given by file (Kind 0) or by bitmap (Kind 1, not owned).
struct TInput {
  uint8_t Kind = 0;
  const TBitmap32* Bitmap = nullptr;
  std::string FileName;
};

using TOnDSPDbg = std::function<void(TComponent* Sender, const std::string& Info)>;

// The result of LayoutPrint, in paper pixels.
struct TPrintLayout {
  int32_t Dpi = 0;
  TRect PaperRect, InnerRect, PictureRect, CutRect;
};

class TStream;

class TDSP_Effect : public TComponent {
 public:
  explicit TDSP_Effect(TComponent* AOwner);
  ~TDSP_Effect() override;

  int32_t BorderWidth = 3;
  TJpegTOrient JpegOrient = jtoAuto;
  bool JpegThumbnail = false;
  int32_t WhiteBalance = 0;
  TOnDSPDbg OnDspDbg;

  void DoDspDbg(const std::string& info);
  static TInput MakeInput(uint8_t kind, const TBitmap32* bitmap, const std::string& fileName);

  // --- option prefix (order_names.cpp)
  static std::string EncodeOrderName(TFormat format, uint8_t printStyle, int32_t paperSize, TUnit unit,
                                     xTypes_Photo::TPaperMaterial paper, xTypes_Photo::TBorderStyle borderStyle,
                                     int32_t borderColor, int32_t borderWidth, xTypes_Photo::TFullStyle fullStyle,
                                     int32_t dpi, const xTypes_Photo::TRatio& center, TRetouchType retouchType,
                                     xTypes_Photo::TPhoto_Date dateType, const xTypes_Photo::TCMYD_Halvora& cmyd,
                                     int32_t count, uint8_t countTag, const std::string& orgName);
  static std::string EncodeOrderName(const DSP::TEditOptions& o, uint8_t countTag, const std::string& orgName);
  // Fields decoded before a failing step keep their values; the others are
  // left as passed in.
  static bool DecodeOrderName(const std::string& name, DSP::TEditOptions& o);
  static bool IsCMYDPrefix(const std::string& name);
  static bool IsRGBPrefix(const std::string& name);
  static bool HasOptionPrefix(const std::string& name);
  // Clears the record; the parse's result.
  bool GetEditOptions(const std::string& fileName, DSP::TEditOptions& o);
  std::string GetOptionsText(const std::string& fileName);  // "" without a valid prefix
  static bool GetOrderCount(const std::string& fileName, int32_t& count);

  // --- order items (order_names.cpp)
  static std::string StripBackPrintText(const std::string& name);
  std::string GetOrderName(const std::string& fileName, int32_t mode);
  // Empty when the name carries no option prefix.
  static std::optional<TRetouchType> GetOrderRetouch(const std::string& fileName);
  static int32_t GetOrderSize(const std::string& fileName);  // 0 without a prefix
  int32_t SizeIdOfOrderName(const std::string& fileName);
  static bool IsPassMarked(const std::string& fileName);
  static bool ChangeOrderSize(const std::string& path, std::string& newPath, int32_t size);
  static bool ChangeOrderRetouch(const std::string& path, std::string& newPath, TRetouchType retouch);
  static bool ChangeOrderDate(const std::string& path, std::string& newPath, xTypes_Photo::TPhoto_Date date);
  static bool ChangeOrderFit(const std::string& path, std::string& newPath, xTypes_Photo::TFullStyle fit);
  static bool ChangeOrderBorder(const std::string& path, std::string& newPath, xTypes_Photo::TBorderStyle style,
                                int32_t color, int32_t width);
  static bool ChangeOrderCount(const std::string& path, std::string& newPath, int32_t count);
  static bool TogglePassMark(const std::string& path, std::string& newPath);
  static bool ChangeOrderCMYD(const std::string& path, std::string& newPath, uint32_t cmyd);

  // Rebuilds a name written in a partner lab's convention into the
  // option-prefixed form; other names come back unchanged.
  virtual std::string ConvertForeignName(int32_t index, const std::string& name, const std::string& fullPath);
  // Renames every JPEG and PNG of a partner order folder into its converted
  // name (numbered from 1 in listing order, never replacing a file) and
  // reads the order number and date; both "" when nothing gives them.
  void PrepareOrderFolder(const std::string& folder, std::string& orderNo, std::string& orderDate);

  // --- picture loading and folder scan (picture_loading.cpp)
  // listed, when given, takes the listing's facts of each entry added, in
  // the table's order; folderFiles the count of the folder's plain files of
  // the formats, whatever the mode, filters and table size.
  void ScanFolder(const std::string& folder, TBrowserMode mode, int32_t size, xTypes_Photo::TPaperMaterial paper,
                  xTypes_Photo::TPrintStyle style, TFormats formats, int64_t& totalBytes, TImgDB& db,
                  std::vector<TListedFile>* listed = nullptr, int32_t* folderFiles = nullptr);
  void AddScanEntry(const std::string& folder, const TListedFile& file, int64_t& totalBytes, TImgDB& db);
  // AddScanEntry in two steps: the listing's facts (false when the table is
  // full), then the EXIF date, which only reads the file (any thread;
  // DefaultPhotoDate when it has none).
  bool AddScanFacts(const std::string& folder, const TListedFile& file, int64_t& totalBytes, TImgDB& db);
  static TDateTime ReadScanDate(const std::string& path);
  static TDateTime ReadScanDate(TStream& file);
  // Size: in the wanted thumbnail size for resizeMode 1, out the picture's
  // upright pixel size. False for a missing file, one under 100 bytes, or a
  // picture its loader cannot read (thumb and size are then unchanged).
  bool MakeThumbnail(const std::string& fileName, TBitmap32& thumb, TRetouchType retouch, int32_t thumbSize,
                     uint8_t resizeMode, TPoint& size, TImgDBEntry& entry, xTypes_Photo::TThumbStyle style);
  bool MakeThumbnailFromBitmap(const TBitmap32& source, TBitmap32& thumb, TRetouchType retouch, int32_t thumbSize,
                               uint8_t resizeMode, TPoint& size, TImgDBEntry& entry);
  // False when the JPEG could not be decoded.
  bool Thumbnail_Quick(const std::string& fileName, TBitmap32& bitmap, int32_t thumbSize, int32_t longSide);
  // The square thumbnail of a JPEG: scaled so that the shorter side is Size,
  // the middle Size x Size kept.
  bool SquareJpegThumb(const std::string& fileName, TBitmap32& bitmap, int32_t size);
  // The pixel size of the picture as the decoder gives it with this
  // engine's JpegOrient: JPEG and MPO sides swapped for EXIF orientations 5-8.
  bool UprightImageSize(const std::string& fileName, TPoint& size) const;
  static int32_t SizeForPixels(TPoint size);
  static uint8_t OrientationOf(TPoint size);
  static void RetouchThumbnail(TBitmap32& bmp, TRetouchType retouch);
  // A missing file gives False without drawing; a file without a readable
  // preview draws "Doc Error".
  static bool LoadQfdPreview(const std::string& fileName, TBitmap32& bmp);
  static bool LoadShellIcon(const std::string& fileName, TBitmap32& bmp);
  static bool LoadIconPowerPoint(const std::string& fileName, TBitmap32& bmp);
  static bool LoadIconExcel(const std::string& fileName, TBitmap32& bmp);
  static bool LoadIconHwp(const std::string& fileName, TBitmap32& bmp);
  static bool LoadIconInDesign(const std::string& fileName, TBitmap32& bmp);
  static bool LoadIconZip(const std::string& fileName, TBitmap32& bmp);

  // --- geometry (print_layout.cpp)
  static TPoint CenterOffset(TPoint outer, TPoint inner);
  static TRect OffsetRectBy(TPoint offset, const TRect& r);
  static bool IsSizeReachable(int32_t size, TPoint picture, int32_t dpi);
  static int32_t ResolutionClass(int32_t size, TPoint picture);  // 0 good, 1 normal, 2 bad
  static int32_t LargestPrintSize(int32_t size, TPoint picture);
  static bool CropToSizeAspect(int32_t size, TPoint picture, TPoint& offset, TPoint& crop);
  static TPoint FitAspect(TPoint area, TPoint shape);
  static void AspectPair(double a, double& inverse, double& same);
  // Dpi and the rectangles are left as they were for a picture that needs no
  // resize (fsNoResize and large enough); an empty picture gives empty
  // rectangles.
  static void LayoutPrint(TPoint picture, int32_t paperLongPx, int32_t size, int32_t printDpi,
                          xTypes_Photo::TBorderStyle borderStyle, int32_t borderWidth,
                          xTypes_Photo::TFullStyle fit, TPrintLayout& out);

  // --- print preview (print_preview.cpp)
  // Draws how the photo comes out on its paper into a Side x Side picture.
  // A picture of area 0 draws nothing and writes no output.
  void RenderPreview(const TInput& input, TBitmap32& preview, TRetouchType retouch, xTypes_Photo::TPhoto_Date date,
                     int32_t side, int32_t size, xTypes_Photo::TBorderStyle borderStyle, int32_t borderWidth,
                     TColor borderColor, xTypes_Photo::TFullStyle fit, const xTypes_Photo::TRatio& center,
                     int32_t& dpi, TImgDBEntry& entry, int16_t& cursor, TRect& cutRect, TRect& innerRect,
                     uint32_t baseCMYD, uint32_t itemCMYD, TColor background, TMetaTagRec& stamps, bool outline);
  // The date and a blank near the bottom-right corner of Area, white over a
  // black shadow; nothing when the font height rounds to 0.
  static void DrawDateStamp(TBitmap32& bitmap, const TRect& area, const std::string& text);

 private:
  bool HoldsConvertedName(const std::string& folder);
  // Folder -> (folder time, holds a "0001_Photo" name).
  std::unordered_map<std::string, std::pair<int64_t, bool>> FConvertedFolders;
  // The last scaled JPEG decode of this engine, given again for the same
  // file (unchanged), orientation and DCT scale: two thumbnail sizes of one
  // photo decode it once.
  struct TDecodeMemo {
    std::string File;
    int64_t Size = -1, Inode = -1, TimeNs = -1;
    int32_t Orientation = -1, Scale = -1;
    bool Ok = false;
    TBitmap32 Picture;
  };
  TDecodeMemo FDecodeMemo;
  bool DecodeJpegScaled(const std::string& fileName, int32_t orientation, int32_t scale, TBitmap32& out);
  std::string FPreparingFolder;
  bool FPreparingConverted = false;
};

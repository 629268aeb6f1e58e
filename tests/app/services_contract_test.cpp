// The services of the lower layers as the application and the photo tools
// call them. CallForms is compiled, never run: a changed signature breaks the
// build here. The tests below hold the rules those callers rely on.
#include "document/doc_ops.h"
#include "document/doc_records.h"
#include "document/doc_units.h"
#include "document/meta_tags.h"
#include "document/obj_geometry.h"
#include "document/photo_filters.h"
#include "document/picture_io.h"
#include "document/picture_store.h"
#include "document/template_values.h"
#include "document/text_objects.h"
#include "foundation/date_time.h"
#include "foundation/debug_log.h"
#include "foundation/embedded_fonts.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/geometry.h"
#include "foundation/host_params.h"
#include "foundation/http_transfer.h"
#include "foundation/language_texts.h"
#include "foundation/stored_strings.h"
#include "foundation/sys_info.h"
#include "foundation/text_fitting.h"
#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/touch_input.h"
#include "foundation/url_routines.h"
#include "foundation/window_helpers.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/correction_library.h"
#include "imaging/gif_reader.h"
#include "imaging/heif_decoder.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_date_text.h"
#include "imaging/jpeg_info.h"
#include "imaging/picture_reader.h"
#include "imaging/png_reader.h"
#include "imaging/psd_reader.h"
#include "imaging/raw_picture.h"
#include "imaging/resample.h"
#include "imaging/snapshot_shade.h"
#include "imaging/tiff_reader.h"
#include "imaging/tone_effects.h"
#include "imaging/webp_decoder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Arguments are picked for their types alone: form is a null pointer and one name serves as both
// source and target, so the body is no example of valid use. Results overwrite one another in ok,
// s and n, and the casts to void keep locals that are read nowhere else from raising warnings.
[[maybe_unused]] void CallForms(const std::string& name, TBitmap32& bmp, TControl* control, TCanvas& canvas,
                                TPxPageRec& page) {
  // Some services take a bitmap by pointer and others by reference; b and bmp give both forms for
  // the same object.
  TBitmap32* b = &bmp;
  const TRect r{0, 0, 9, 9};
  std::string s;
  bool ok = false;
  // Needs its starting value, because the first statement below passes n to EnsureRangeInt before
  // anything else has been assigned to it.
  int32_t n = 0;

  // Numbers, texts, URLs and names.
  n = ParseInt(name) + ParseIntDef(name, -1) + EnsureRangeInt(n, 0, 9);
  // Chaining with && also checks the return types: a service that stopped giving something
  // convertible to bool would fail to compile here. The + chains do the same for texts and
  // numbers.
  ok = InRangeInt(n, 2, 500) && InRangeSingle(1.5f, 0, 2) && IsNumberChar(1, 'x') && IsAsciiText(name) &&
       IsUrl(name);
  const float f = EnsureRangeSingle(1.5f, 0, 1);
  s = BoolToText(ok) + IfThenStr(ok, "a", "b") + ZeroPad(n, 4) + FillDigitGaps(name) + UnitLetter(unCm);
  s = UrlBasePath(name) + UrlToFileName(name, true) + UrlToSafeFileName(name) + UrlFileName(name);
  ok = DecodeUrlText(name, s);
  TbpTokens tokens;
  ok = SplitBpTokens(name, tokens, "::");
  s = JoinBpTokens(tokens);
  TLenStr<514> field{};
  StrToLenStr(name, field, 510);
  s = LenStrToStr(field);
  n = DragKindOf("Img") + InchToPoints(f);
  const float points = PointsToInch(12);
  (void)points;

  // Files and folders.
  s = File_StripExt(name) + File_ChangeExt(name, "jpg") + FolderOfPath(name) + NthFolderName(name, 1) +
      GetSpecialFolder(4);
  const TFormat format = File_Format(name, true);
  const TFormatInfo formatInfo = File_FormatInfo(format);
  (void)formatInfo;
  TFileInfo fileInfo;
  ok = File_GetInfo(name, fileInfo) && File_IsExistsFormat(name, FormatBit(fmtJpg)) && File_Size(name) > 0;
  ok = EnsureDir(name) && ClearReadOnly(name) && CopyFileTo(name, name, true) && MoveFileTo(name, name, true) &&
       RenameFileTo(name, name) && RemoveFile(name, 0) && IsFileLocked(name) && IsOnDesktop(name) &&
       CreateDesktopShortcut(name, "Brevano");

  // Dates, timers, logs, languages.
  const TDateTime date = NoDateValue;
  s = DateText(".", date) + DateTimeText("-", date) + ShortDateText("", date) + TimeText("", date) + NowStampText();
  const double number = DateTimeToNumber(date);
  (void)number;
  THiResTimer timer;
  const float ms = HiResTimer(timer, 1);
  (void)ms;
  TLogViewer viewer;
  DebugLogOpen(name, &viewer);
  DebugLogSetViewer(&viewer);
  DebugLog(name);
  DebugLogList(name, &viewer);
  n = GetLanguage();
  const std::u16string text = LangText(251);
  (void)text;

  // The system record, the host block and the environment report.
  s = SysInfo.DataFolder + SysInfo.CommonFolder + SysInfo.RegistryPath;
  ok = SysInfo.ProtectedMode;
  TAppVersion version;
  ReadAppVersion(name, version);
  s = version.BuildText;
  n = version.Build + GetAppInstanceCount() + GetColorDepth() + GetOSCode() + GetIEVersionCode();
  s = GetComputerNameText() + GetCPUName() + GetHostIP() + GetMemoryText();
  const std::u16string exe = GetExeNameW();
  (void)exe;
  ok = SetBrowserEmulation(name, 6);
  OSCodeName(13, s);
  // Binding to a plain reference requires SystemEnv to return a modifiable object that outlives
  // the call; a temporary or a const reference would not compile. The assignments below then check
  // that each field accepts its type.
  TSystemEnv& env = SystemEnv();
  env.ProviderCode = 0;
  env.WebParam.ProviderName = name;
  env.WebParam.IEHandle = nullptr;
  env.WebParam.ActiveXHandle = nullptr;
  env.WebParam.ProductKind = 12;
  env.WebParam.WindowStyle = 0;
  s = ProductKindName(12) + WindowStyleName(0) + OutputFormatName(0) + OrderMethodName(0);
  const std::u16string provider = ProviderIdText(0);
  (void)provider;

  // Geometry.
  TPoint p = MakeSize(1, 2);
  p = MakePointRound(1.5f, 2.5f);
  p = MakeSizeRound(1.5f, 2.5f);
  p = PointFromSingles(1, 2);
  p = RoundFSize(FSize(1, 2));
  p = RectSizeIncl(r);
  const TFPoint fp = PointToFPoint(p);
  TRect q = MakeRectRound(0, 0, 1, 1);
  q = NormalizeRect(q);
  q = OffsetRectBy(q, p, true);
  q = FitAspectRect(p, p, 0);
  ok = PtInRectIncl(p, r) && PtInCorners(p, p, p) && RectContainsRect(r, q) &&
       FRectContainsFRect(FRect(0, 0, 1, 1), FRect(0, 0, fp.X, fp.Y));
  TFPoly poly{};
  MulFPoly(poly, 5);
  const TCurvePoints curve = MakeCurvePoints({0, 0}, {116, 137}, {255, 255});

  // Text fitting and controls.
  DrawTextEllipsis(canvas, p, 100, name, 2);
  s = FitLabelText(TFont{}, 100, name);
  ok = IsCursorOverControl(control) && IsParentFormActive(control);

  // Picture files.
  TPoint size;
  ok = GetImageFileSize(name, size) && LoadImageFile(name, bmp, -1);
  TJpegTInfo info;
  ok = ReadJpegInfo(name, info, 0) && info.DateFound && info.Date > 0 && !info.Model.empty();
  n = LoadJpegExifThumbFile(name, info, bmp, jtoAuto);
  ok = LoadJpegFile(bmp, name, jtoAuto, 3) && LoadJpegFileScaled(bmp, name, 160, 0) &&
       LoadJpegFileSquareThumb(bmp, name, 160);
  ok = SaveJpegFile(b, name, 95) && TranscodeJpegFile(name, name, 1);
  s = GetJpegDateText(name, 1);
  TMemoryStream stream;
  n = LoadPngEx(bmp, stream, nullptr, nullptr) + LoadPngExFile(bmp, name, nullptr, nullptr);
  ok = LoadGifFile(bmp, name) && LoadHeifFile(bmp, name) && LoadPsdFile(bmp, name) && LoadRawFile(bmp, name) &&
       LoadTiffFile(bmp, name) && LoadWebPFile(bmp, name);

  // Bitmaps.
  std::unique_ptr<TBitmap32> owned;
  // A unique_ptr cannot be copied and is passed here without std::move, so these services and
  // FreeBitmap have to take the caller's pointer itself. Calls that only work on a bitmap get
  // owned.get(), and ownership stays with this variable.
  NewBitmap32(owned, 10, 10);
  NewBitmap32Default(owned);
  NewBitmap32Filled(owned, 10, 10, 0xFFFFFFFFu);
  SetBitmap32Size(b, 10, 10);
  ResetBitmap32(b, 10, 10, 0);
  SetBitmapAlpha(b, 255);
  FillRect32(b, r, 0xFF000000u);
  CropBitmap(b, r, owned.get());
  DrawBitmapAlpha(b, 0, 0, owned.get(), 128);
  FreeBitmap(owned);
  const uint32_t swapped = SwapRB(0x00112233u);
  (void)swapped;
  // Source and destination are the same bitmap only to satisfy the signature; this tells nothing
  // about whether resampling in place works.
  ResampleBitmap(b, b, 10, 10, rkLanczos3);
  ResampleBitmapFit(b, b, 160, rkBilinear);
  ResampleToHeight(b, b, 100);
  RotateBitmap(b, 1);
  SharpenBitmap(b, 1);
  ok = AutoCorrect(b, 0);
  ApplyRetouch(b, rtPerfect);
  ApplyRetouchPreset(b, 1);
  ApplyRgbCurve(b, curve);
  ColorBalanceRect(b, r, 0, 0, 0);
  HighlightRect(b, r);
  MixColorRect(b, r, 0x808080);
  DrawDottedRect(b, r, 0);
  UnloadPerfectlyClear();

  // Document model and its pictures.
  BlendBitmapAt(bmp, p, bmp, 0, 0);
  BmpFlip(b, 1);
  BmpGrayscale(b);
  BmpPremultiply(b, 0);
  BmpSepia(b);
  BmpSharpen(b, 1);
  BmpShrinkSmooth(bmp, bmp, 1000);
  BmpToneCurve(b, {0, 0}, {128, 128}, {255, 255});
  ok = SaveBitmapAs(b, fmtJpg, name, 1, 100);
  JpegScaleOff();
  JpegScaleOn();
  TPxWStr objText{};
  std::vector<std::u16string> lines;
  LinesToObjText(lines, objText);
  ObjTextToLines(objText, lines, u"");
  const TFPoint pagePixels = PageSizeInPixels(page);
  (void)pagePixels;
  RepairPage(page);
  TPxAttr attr = paPoly1;
  SetLetterShape(attr, poly);
  TMetaTagRec stamps;
  ok = InitMetaTag(stamps) && ReadMetaTag(name, stamps);
  DrawMetaTags(canvas, r, stamps);
  TDragInfo drag;
  SetDragInfo(drag, "Img", 100);
  drag.Source = control;
  drag.Text = name;
  drag.Items.push_back(name);
  drag.Picture = std::make_shared<TBitmap32>(10, 10);

  // Windows and processes.
  TForm* form = nullptr;
  PlaceFormOverEditor(control, form, 1);
  ShowModalOnTop(form);
  BringEditorToFront(control);
  TControl* host = control;
  DockProgressDialog(host, form, 1, false);
  TForm* dimmer = nullptr;
  ShowDimmer(dimmer, control);
  FreeDimmer(dimmer);
  TSnapshotShade shade;
  ShowSnapshotShade(shade, control);
  FreeSnapshotShade(shade);
  DragFormByCaption(form);
  AddToFormList(form);
  p = LimitToMonitor(control, p);
  q = GetMonitorRect(control);
  TWindowStateRec windowState;
  ApplyWindowState(form, windowState, 2);
  SetBusyMode(control, 1, false);
  TControl* top = LogWindowChain(control, 0);
  (void)top;
  ok = KillProcessByName(name);

  // Fonts and touch.
  std::vector<std::string> faces;
  InstallEmbeddedFonts(3, name, faces, nullptr);
  AddInstalledFontNames(faces);
  ok = IsFontInstalled(name);
  TComp7z comp;
  ok = comp.LoadDLL() && comp.ExtractAll(name, name);
  TGestureNotify notify;
  p = GetGestureNotifyPoint(notify);
  p = PointAbsDelta(p, p);
  PointInc(p, p);

  // HTTP.
  THTTP http;
  http.URL_Request = name;
  http.XferType = xtFile;
  http.Result_File = name;
  // The handler must be assignable from a lambda taking the transfer and its progress record;
  // adding the three fields checks that they exist and can be summed.
  http.XferStatus = [](THTTP*, const THTTPProgressInfo& st) { (void)(st.BytesDone + st.BytesTotal + st.Status); };
  http.SetActive(true);
  http.SetActive(false);
  s = http.MemStream();
  http.Abort();
  std::vector<std::string> answer;
  ok = http.PostForm(name, {"id=a"}, answer);
  (void)ok;
}

// The new extension comes without its dot and may hold dots of its own: only ".jpeg" is cut from
// "a.b.jpeg", then "." and "LongLeg.jpg" are added. Callers can therefore use it to add a suffix
// to the name as well.
TEST(ServicesContract, FileChangeExtCutsAtTheLastDotOfThePath) {
  EXPECT_EQ(File_ChangeExt("/photos/trip/a.b.jpeg", "LongLeg.jpg"), "/photos/trip/a.b.LongLeg.jpg");
  EXPECT_EQ(File_ChangeExt("/photos/v1.2/name", "jpg"), "/photos/v1.jpg");  // the folder's tail goes
  // With no dot anywhere in the path nothing is cut, and the extension is simply appended.
  EXPECT_EQ(File_ChangeExt("name", "png"), "name.png");
}

TEST(ServicesContract, ParseIntDefNeverThrows) {
  // Spaces around the number, one leading sign and a "$" for hexadecimal are accepted: "$1F" is 1
  // * 16 + 15 = 31. A sign or "$" without digits, a second sign, trailing letters and the empty
  // text give the default, as does 99999999999, which is above the int32_t maximum of 2147483647.
  struct {
    const char* text;
    int32_t want;
  } cases[] = {{"42", 42}, {" +7 ", 7}, {"-3", -3}, {"$1F", 31},   {"", -1},   {"-", -1},   {"$", -1},
               {"$G1", -1}, {"1-2", -1}, {"12a", -1}, {"99999999999", -1}, {"+", -1}, {"--1", -1}};
  for (const auto& c : cases) {
    // No case expects 0, so a call that left got unassigned could not pass by chance.
    int32_t got = 0;
    EXPECT_NO_THROW(got = ParseIntDef(c.text, -1)) << c.text;
    EXPECT_EQ(got, c.want) << c.text;
    // ParseInt has no default to fall back on, so the same texts, bad ones included, are only
    // required not to throw; its value is not checked here.
    EXPECT_NO_THROW(ParseInt(c.text)) << c.text;
  }
}

// An existing target makes the move fail. The contents of both files are compared too, because the
// false result alone would not show that neither the source nor the target was touched.
TEST(ServicesContract, MoveFileToNeverOverwrites) {
  testsupport::TempDir dir;
  const std::string src = (dir / "a.jpg").string(), dst = (dir / "b.jpg").string();
  testsupport::WriteFileBytes(src, "source");
  testsupport::WriteFileBytes(dst, "target");
  EXPECT_FALSE(MoveFileTo(src, dst, true));
  EXPECT_EQ(testsupport::ReadFileBytes(src), "source");
  EXPECT_EQ(testsupport::ReadFileBytes(dst), "target");

  const std::string free = (dir / "c.jpg").string();
  // The same source moves once the target name is free, which shows that the refusal above came
  // from the existing target.
  EXPECT_TRUE(MoveFileTo(src, free, true));
  EXPECT_FALSE(std::filesystem::exists(src));
  EXPECT_EQ(testsupport::ReadFileBytes(free), "source");
  EXPECT_FALSE(MoveFileTo(src, (dir / "d.jpg").string(), false));  // the source is gone
}

// In all three cases the height of 50 is the limit, so the result fills it from 0 to 50 and is
// centred across the width.
TEST(ServicesContract, FitAspectRectRoundsHalvesToEven) {
  // Centre 50.5 and 51.5 with half sides of 25: edges at .5 go to the even neighbour.
  EXPECT_EQ(FitAspectRect({101, 50}, {1, 1}, 0), (TRect{26, 0, 76, 50}));
  // Here 51.5 - 25 = 26.5 goes down to 26 and 76.5 down to 76, while the width of 101 has 25.5 and
  // 75.5 going up to the same edges. Rounding halves up would give 27 and 77 instead.
  EXPECT_EQ(FitAspectRect({103, 50}, {1, 1}, 0), (TRect{26, 0, 76, 50}));
  // At 4:3 a height of 50 gives a width of 66.67, so the edges are 50 - 33.33 = 16.67 and 83.33,
  // which round to 17 and 83 with no half involved.
  EXPECT_EQ(FitAspectRect({100, 50}, {4, 3}, 0), (TRect{17, 0, 83, 50}));
}

TEST(ServicesContract, ResampleToHeightCopiesAtTheSameHeight) {
  // The destination starts at another size, so the dimensions checked below can only come from the
  // call.
  TBitmap32 src(7, 5), dst(2, 2);
  // Each of the 35 pixels gets its own value, since two could match only with columns a multiple
  // of 11 apart and there are 7. A shifted or swapped pixel therefore shows. The largest sum, 6 *
  // 37 + 4 * 11 = 266, stays clear of the alpha byte.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) src.Pixel(x, y) = 0xFF000000u | uint32_t(x * 37 + y * 11);
  ResampleToHeight(&src, &dst, 5);
  // The size checks are ASSERTs because the loop below reads dst at the source's coordinates,
  // which must exist there.
  ASSERT_EQ(dst.Width(), 7);
  ASSERT_EQ(dst.Height(), 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(dst.Pixel(x, y), src.Pixel(x, y));
  // The width follows the height in proportion, 7 * 10 / 5 = 14, and a destination already in use
  // is resized again.
  ResampleToHeight(&src, &dst, 10);
  EXPECT_EQ(dst.Width(), 14);
  EXPECT_EQ(dst.Height(), 10);
}

TEST(ServicesContract, FailuresComeBackAsResults) {
  std::string res = "kept";
  // The first text ends before the second hex digit and the next one has two characters that are
  // not hex digits. Nesting the macros checks with one call that the failure is a false result and
  // not an exception.
  EXPECT_NO_THROW(EXPECT_FALSE(DecodeUrlText("a%4", res)));
  EXPECT_NO_THROW(EXPECT_FALSE(DecodeUrlText("a%zz", res)));
  EXPECT_EQ(GetJpegDateText("/nonexistent/photo.jpg", 1), "");

  // Callers cap the 514-byte fields at 510 characters: the length word never
  // claims more than the field keeps.
  TLenStr<514> field{};
  // The 600 characters exceed the cap of 510, so the text must be cut and the stored length must
  // be that of the cut text.
  StrToLenStr(std::string(600, 'x'), field, 510);
  EXPECT_EQ(LenStrLength(field), 510);
  EXPECT_EQ(LenStrToStr(field), std::string(510, 'x'));
}

// The value is pinned both as a date and as text, so a changed constant fails here, and so does a
// DateText that no longer puts the year first or pads the month to two digits.
TEST(ServicesContract, NoDateValueIsTheTwentiethOfFebruary1970) {
  EXPECT_EQ(NoDateValue, MakeDate(1970, 2, 20));
  EXPECT_EQ(DateText(".", NoDateValue), "1970.02.20");
}

}  // namespace

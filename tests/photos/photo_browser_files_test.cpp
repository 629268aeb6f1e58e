// The browser's file operations on temporary folders: delete to the trash,
// the lossless turn, order-mode renames, colour steps and sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/language_texts.h"
#include "foundation/text_routines.h"
#include "imaging/jpeg_codec.h"
#include "imaging/resample.h"
#include "photos/dsp_effect.h"
#include "photos/exif_popup.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/print_options_window.h"
#include "photos/print_sizes.h"
#include "platform/application.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_support.h"

using namespace VCL_PhotoBrowser;
using namespace xTypes_Photo;
namespace fs = std::filesystem;

namespace {

// The value depends on x / 8 and y / 8, so every 8 by 8 square is one flat colour, the block size
// JPEG itself works in. The mask wraps sums past 255. For seed 1, the pixel (8,0) in channel 1
// gives 37 + 0 + 60 + 50 = 147. Another seed shifts the whole pattern, so tests can tell photos
// apart by their bytes.
std::string Jpeg(int w, int h, int seed) {
  return jpegfixture::EncodeJpeg(w, h, 3, [seed](int x, int y, int c) {
    return static_cast<uint8_t>(((x / 8) * 37 + (y / 8) * 11 + c * 60 + seed * 50) & 0xFF);
  });
}

// A browser on a temporary folder; entries are put in by hand.
struct Files {
  // Order matters here: dir is built from home, and since members are destroyed in reverse, the
  // browser goes before the temporary folder it works on.
  testsupport::TTempHome home;
  fs::path dir = home / "photos";
  TPhoto_Browser b{nullptr};
  Files() {
    InitializeLanguageTexts();
    fs::create_directories(dir);
    b.SetBounds(0, 0, 400, 300);
    b.SetCMYD_Active(false);
    b.SetThumbSize(80);
    b.SetFilter_Size(psAll);
    b.RequestDirectory(dir.string());
  }
  // Entries count from 1, so the number returned is the index the browser's own calls expect. With
  // empty bytes no file is written and the entry exists in the list alone. FileSize, PaperSize,
  // Copies, CMYD and PixelSize are not filled from the name or the file; a test that depends on
  // them sets them itself afterwards.
  int32_t Add(const std::string& name, const std::string& bytes, TFormat format = fmtJpg, bool selected = false) {
    if (!bytes.empty()) testsupport::WriteFileBytes(dir / name, bytes);
    TImgDB& db = b.ImgDB();
    const int32_t n = ++db.Count;
    TImgDBEntry& e = db.Items[static_cast<size_t>(n)];
    StrToLenStr(name, e.Path);
    StrToLenStr(name, e.SourceName);
    e.Format = format;
    e.Selected = selected;
    e.ImageId = n;
    // The red value marks which entry a picture was made for: entry 3 gets 90, entry 5 gets 150.
    // It stays unique up to entry 8, after which the cast to a byte wraps.
    TBitmap32 cell = testsupport::Flat(80, 100, testsupport::Px(uint8_t(n * 30), 0, 0, 255));
    b.Images()->PutBitmap(n, cell);
    return n;
  }
  std::string Name(int32_t i) const { return LenStrToStr(b.ImgDB().Items[static_cast<size_t>(i)].Path); }
};

// Only copies, retouch, org and cmyd vary; size, paper, border and the rest are fixed. Two calls
// with the same four arguments therefore give the same name, which is how a test can predict the
// name a rename will aim for.
std::string OrderName(int32_t copies, TRetouchType retouch, const std::string& org, uint32_t cmyd = 0) {
  const TCMYD_Halvora c = UnpackCMYD(cmyd);
  return "0001_" + TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0xFFFFFF, 3, fsImage,
                                                300, TRatio{}, retouch, dtDateOff, c, copies, 0, org) + ".jpg";
}

}  // namespace

TEST(PhotoBrowserFiles, DeleteAsksCountsAndTrashes) {
  Files t;
  testsupport::TDialogAnswers answers;
  t.Add("only.gif", "GIF89a", fmtGIF, true);
  t.b.DeleteSelectedConfirm();  // GIF is not a counted kind: no question
  EXPECT_TRUE(answers.Shown().empty());

  // All but p1 are selected, so three JPEGs are to be counted: p0, p2 and p3.
  for (int i = 0; i < 4; ++i) t.Add("p" + std::to_string(i) + ".jpg", Jpeg(16, 16, i), fmtJpg, i != 1);
  // The answer has to be queued before the call, because the question is asked and answered inside
  // DeleteSelectedConfirm.
  answers.Queue(IDYES);
  t.b.DeleteSelectedConfirm();
  ASSERT_EQ(answers.Shown().size(), 1u);
  // The count is 3, not 4: the selected GIF is left out of the number although it is deleted with
  // the others.
  EXPECT_NE(answers.Shown()[0].Text.find("3"), std::string::npos);
  EXPECT_EQ(answers.Shown()[0].Text.find("##"), std::string::npos);
  EXPECT_EQ(answers.Shown()[0].Text, "\xec\x84\xa0\xed\x83\x9d\xeb\x90\x9c 3\xea\xb0\x9c\xec\x9d\x98 \xed\x8c\x8c\xec\x9d\xbc"
                                     "\xec\x9d\x84 \xec\x82\xad\xec\xa0\x9c\xed\x95\x98\xec\x8b\x9c\xea\xb2\xa0\xec\x8a\xb5"
                                     "\xeb\x8b\x88\xea\xb9\x8c ? ");
  // Every selected file goes (the GIF too, uncounted); the photos are in the trash.
  EXPECT_EQ(t.b.GetFileCount(), 1);
  // The list closes up after a delete. p1.jpg was added as entry 3, behind the GIF and p0, and is
  // now entry 1.
  EXPECT_EQ(t.Name(1), "p1.jpg");
  EXPECT_FALSE(fs::exists(t.dir / "p0.jpg"));
  // The trash is looked for below the temporary home, so the test checks a move and not just a
  // disappearance.
  EXPECT_TRUE(fs::exists(t.home / ".local/share/Trash/files/p0.jpg"));
  EXPECT_TRUE(fs::exists(t.dir / "p1.jpg"));
}

TEST(PhotoBrowserFiles, UndeletableFilesEndTheLoopAndAreReported) {
  Files t;
  // Every delete fails.
  t.b.DeleteFileFn = [](const std::string&) { return false; };
  // Both entries are selected and both deletes fail, so a loop that ran until no selected file was
  // left in the folder would not end.
  t.Add("a.jpg", Jpeg(16, 16, 1), fmtJpg, true);
  t.Add("b.jpg", Jpeg(16, 16, 2), fmtJpg, true);
  testsupport::TDialogAnswers answers;
  // Answers are used in the order of the dialogs: Yes for the question, then OK for the report of
  // what could not be deleted.
  answers.Queue(IDYES).Queue(IDOK);
  t.b.DeleteSelectedConfirm();
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_NE(answers.Shown()[1].Text.find("2"), std::string::npos);
  EXPECT_EQ(t.b.GetFileCount(), 2);
  // The files keep their entries but lose their selection.
  EXPECT_EQ(t.b.SelectedCount(), 0);
  EXPECT_TRUE(fs::exists(t.dir / "a.jpg"));
}

TEST(PhotoBrowserFiles, TurnIsLosslessAndSafe) {
  Files t;
  const std::string photo = Jpeg(640, 480, 3);
  t.Add("a.jpg", photo);
  // A neighbour whose name differs from a.jpg by a single leading character; its bytes are
  // compared after the turn to show that it was not used or overwritten on the way.
  t.Add("_a.jpg", "neighbour");
  // The two bytes FF D8 are a JPEG start marker, so the file looks like a JPEG at first and fails
  // further in.
  t.Add("bad.jpg", "\xFF\xD8 broken");
  t.Add("ro.jpg", photo);
  // Mode 0444 takes away write permission from everyone, owner included.
  fs::permissions(t.dir / "ro.jpg", fs::perms(0444));
  std::vector<std::string> hints;
  t.b.OnHintInfo = [&](TComponent*, const std::string& title, const std::string&) { hints.push_back(title); };

  std::string out;
  ASSERT_TRUE(t.b.RotateEntry(1, out));
  EXPECT_EQ(out, t.b.Directory() + "a.jpg");
  TBitmap32 turned, expected;
  ASSERT_TRUE(LoadJpegFile(turned, out, jtoAuto, 0));
  // The expected picture is decoded from the bytes in memory, since a.jpg on disk has already been
  // replaced by the turned one.
  TMemoryStream src{std::string_view(photo)};
  ASSERT_TRUE(DecodeJpeg(expected, src, jtoNormal, 0));
  // Here the decoded pixels are turned, while RotateEntry turned the file. 640 by 480 must become
  // 480 by 640 either way, and the colours must agree.
  RotateBitmap(&expected, 1);
  ASSERT_EQ(turned.Width(), 480);
  ASSERT_EQ(turned.Height(), 640);
  // The mask drops the alpha byte, so the comparison is about colour alone.
  EXPECT_EQ(turned.Pixel(100, 300) & 0xFFFFFF, expected.Pixel(100, 300) & 0xFFFFFF);
  EXPECT_EQ(testsupport::ReadFileBytes(t.dir / "_a.jpg"), "neighbour");

  EXPECT_FALSE(t.b.RotateEntry(3, out));
  EXPECT_EQ(testsupport::ReadFileBytes(t.dir / "bad.jpg"), "\xFF\xD8 broken");
  EXPECT_FALSE(t.b.RotateEntry(4, out));
  EXPECT_EQ(testsupport::ReadFileBytes(t.dir / "ro.jpg"), photo);
  // Hints are gathered over all three RotateEntry calls, one success and two refusals, and
  // together they give exactly one.
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], LangTextUtf8(312));
  // Whatever the turns wrote on the way must be gone again: beside the four photos only
  // quillfen.qfc may be in the folder.
  for (const auto& f : fs::directory_iterator(t.dir)) {
    const std::string n = f.path().filename().string();
    EXPECT_TRUE(n == "a.jpg" || n == "_a.jpg" || n == "bad.jpg" || n == "ro.jpg" || n == "quillfen.qfc") << n;
  }
}

TEST(PhotoBrowserFiles, OrderRenamesKeepLimitsAndNeverReplace) {
  Files t;
  t.b.SetBrowserMode(bmOrder);
  const std::string photo = Jpeg(32, 32, 1);
  t.Add(OrderName(9999, rtRedEye, "top"), photo, fmtJpg, true);
  t.Add(OrderName(0, rtSharpen, "low", PackCMYD(98, 0, -99, 5)), photo, fmtJpg, true);
  t.Add(OrderName(3, rtNone, "other"), photo);
  // Add does not read the name, so the entry's fields are set by hand to agree with what the name
  // encodes.
  t.b.ImgDB().Items[1].Copies = 9999;
  t.b.ImgDB().Items[2].Copies = 0;
  t.b.ImgDB().Items[2].CMYD = PackCMYD(98, 0, -99, 5);

  // Both selected entries step together. Entry 1 stays at 9999 on the way up, then falls to 9997.
  // Entry 2 goes from 0 to 1, back to 0, and stays at 0 on the second step down.
  t.b.StepCopiesSelected(true);
  t.b.StepCopiesSelected(false);
  t.b.StepCopiesSelected(false);
  // The unary plus passes a promoted int by value, so gtest neither binds a reference to the
  // member nor prints a small integer type as a character.
  EXPECT_EQ(+t.b.ImgDB().Items[1].Copies, 9997);
  t.b.StepCopiesSelected(true);
  t.b.StepCopiesSelected(true);
  t.b.StepCopiesSelected(true);
  EXPECT_EQ(+t.b.ImgDB().Items[1].Copies, 9999);
  // Three steps up from 0 give 3. Had the count gone below zero before, to -1, it would be 2 here.
  EXPECT_EQ(+t.b.ImgDB().Items[2].Copies, 3);
  // The count is also read back from the name, because in order mode the name and the entry must
  // change together, and the file on disk must follow.
  int32_t copies = 0;
  ASSERT_TRUE(TDSP_Effect::GetOrderCount(t.Name(1), copies));
  EXPECT_EQ(copies, 9999);
  EXPECT_TRUE(fs::exists(t.b.EntryFileName(1)));

  // C 98 + 3 stays, the other channels move (Y within its range).
  t.b.ImgDB().Items[1].Selected = 0;
  t.b.AdjustCMYDSelected(PackCMYD(3, 3, -1, 3));
  const TCMYD_Halvora v = UnpackCMYD(t.b.ImgDB().Items[2].CMYD);
  // Each channel is judged by itself: C would become 101 and keeps 98, Y would become -100 and
  // keeps -99, while M goes from 0 to 3 and D from 5 to 8.
  EXPECT_EQ(v.C, 98);
  EXPECT_EQ(v.M, 3);
  EXPECT_EQ(v.Y, -99);
  EXPECT_EQ(v.D, 8);

  // Red-eye survives the retouch cycle (renamed onto itself).
  std::string out;
  const std::string before = t.Name(1);
  // The call reports success although the name comes out the same, so a rename onto itself does
  // not count as a clash.
  EXPECT_TRUE(t.b.CycleRetouchEntry(1, out));
  EXPECT_EQ(t.Name(1), before);
  EXPECT_EQ(TDSP_Effect::GetOrderRetouch(t.b.EntryFileName(1)).value_or(rtNone), rtRedEye);

  // A rename onto an existing name changes neither file.
  const std::string target = OrderName(7, rtNone, "other");
  // This is the name entry 3 would get with 7 copies, so the file blocks the rename that follows.
  testsupport::WriteFileBytes(t.dir / target, "already here");
  // The path is kept from before the attempt, to check afterwards that both the file and the entry
  // still go by it.
  const std::string old = t.b.EntryFileName(3);
  EXPECT_FALSE(t.b.SetCopiesEntry(3, 7, out));
  EXPECT_EQ(testsupport::ReadFileBytes(t.dir / target), "already here");
  EXPECT_EQ(testsupport::ReadFileBytes(old), photo);
  EXPECT_EQ(t.b.EntryFileName(3), old);
}

TEST(PhotoBrowserFiles, SortTablesAndDeleteAfterSort) {
  Files t;
  struct Row {
    const char* name;
    int32_t size, paper;
  } rows[] = {{"b.jpg", 30, ps05x07}, {"a.jpg", 10, psA4}, {"C.jpg", 30, ps04x05}, {"c.jpg", 20, psD03},
              {"a.jpg", 40, ps04x06}};
  // The entries have no files, which lets the list hold a.jpg twice. Name and size together still
  // tell every row apart.
  for (const Row& r : rows) {
    const int32_t i = t.Add(r.name, "");
    t.b.ImgDB().Items[static_cast<size_t>(i)].FileSize = r.size;
    t.b.ImgDB().Items[static_cast<size_t>(i)].PaperSize = static_cast<uint16_t>(r.paper);
  }
  auto order = [&] {
    std::string s;
    for (int32_t i = 1; i <= t.b.GetFileCount(); ++i)
      s += t.Name(i) + ":" + std::to_string(t.b.ImgDB().Items[static_cast<size_t>(i)].FileSize) + " ";
    return s;
  };
  // The cases run on one list, each starting from the order the last one left. In the first,
  // b.jpg:30 starts ahead of C.jpg:30, and exchanging b with c.jpg:20 carries it behind C, so an
  // order-preserving sort would give another result.
  struct {
    TSortItem item;
    TSortStyle style;
    const char* expect;
  } cases[] = {
      // Equal keys stay where the exchange rule leaves them.
      {siSizeFile, ss_Asc, "a.jpg:10 c.jpg:20 C.jpg:30 b.jpg:30 a.jpg:40 "},
      {siSizeFile, ss_Des, "a.jpg:40 b.jpg:30 C.jpg:30 c.jpg:20 a.jpg:10 "},
      // Print-size rank: D3 1, 4x6 4, 5x7 7, A4 12, unlisted 21.
      {siSizePrint, ss_Asc, "c.jpg:20 a.jpg:40 b.jpg:30 a.jpg:10 C.jpg:30 "},
  };
  for (const auto& c : cases) {
    t.b.SortEntries(c.item, c.style);
    EXPECT_EQ(order(), c.expect) << int(c.item) << int(c.style);
    // After a sort ImageId equals the position again, so the pictures have to be moved along with
    // the entries; renumbering alone would show the wrong ones.
    for (int32_t i = 1; i <= t.b.GetFileCount(); ++i) EXPECT_EQ(+t.b.ImgDB().Items[static_cast<size_t>(i)].ImageId, i);
  }
  // Names: collated; equal names side by side, ties broken by bytes.
  t.b.SortEntries(siNameNormal, ss_Asc);
  const std::string byName = order();
  // One piece such as "a.jpg:10 " is nine characters long, so the second a.jpg must begin exactly
  // nine further on. The test holds whichever of the two comes first.
  EXPECT_EQ(byName.find("a.jpg:", byName.find("a.jpg:") + 1), byName.find("a.jpg:") + 9) << byName;
  EXPECT_LT(byName.find("b.jpg"), byName.find("c.jpg")) << byName;

  // The pictures followed their entries: deleting after the sort shows the
  // right ones (each entry's picture carries its original position).
  auto pictureOf = [&](int32_t i) {
    TBitmap32 pic;
    t.b.Images()->GetBitmap(t.b.ImgDB().Items[static_cast<size_t>(i)].ImageId, pic);
    return pic.Pixel(1, 1);
  };
  // Neither key is enough alone: a.jpg occurs twice and so does size 30. The result counts from 1
  // like the entries, and 0 means no row matched.
  auto originalOf = [&](int32_t i) {
    const TImgDBEntry& e = t.b.ImgDB().Items[static_cast<size_t>(i)];
    for (int32_t k = 0; k < 5; ++k)
      if (rows[k].size == e.FileSize && rows[k].name == LenStrToStr(e.Path)) return k + 1;
    return 0;
  };
  t.b.SortEntries(siSizeFile, ss_Des);
  // Removing from the middle shifts the later entries and their pictures. a.jpg:40 stays first and
  // was added fifth, so its picture must still have red 150.
  t.b.RemoveEntry(2);
  for (int32_t i = 1; i <= t.b.GetFileCount(); ++i)
    EXPECT_EQ(pictureOf(i), testsupport::Px(uint8_t(originalOf(i) * 30), 0, 0, 255)) << i;
}

TEST(PhotoBrowserFiles, PrintOptionsWindowFillsAppliesAndCancels) {
  Files t;
  t.b.SetBrowserMode(bmOrder);
  auto name = [](xTypes_Photo::TFullStyle fit, xTypes_Photo::TBorderStyle border, TRetouchType retouch, uint32_t cmyd, int32_t copies) {
    return "0001_" + TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps05x07, unInch, pGlossy, border, 0x00FF00, 4, fit, 300,
                                                  TRatio{}, retouch, dtDateOff, UnpackCMYD(cmyd), copies, 0, "top") +
           ".jpg";
  };
  const std::string photo = Jpeg(48, 32, 2);
  const int32_t i = t.Add(name(fsNoResize, bsBorderYes, rtCurve, PackCMYD(5, -2, 0, 1), 3), photo);
  t.b.ImgDB().Items[static_cast<size_t>(i)].Copies = 3;
  t.b.ImgDB().Items[static_cast<size_t>(i)].PixelSize = TPoint{48, 32};
  int changed = 0;
  t.b.OnPrintsNoChg = [&](TComponent*) { ++changed; };
  std::vector<std::string> trace;
  t.b.OnDebugInfo = [&](TComponent*, const std::string& s) { trace.push_back(s); };
  // The same window object serves both rounds below, so the second one also shows that nothing is
  // left over from the first.
  TForm_Trim* f = t.b.FormTrim();
  ASSERT_NE(f, nullptr);

  // The window is filled from the name, then Apply writes 5 copies.
  Application.PostCall(nullptr, [&] {
    EXPECT_EQ(f->Se_PrintsNo->Value(), 3);
    EXPECT_EQ(f->VB->FileName(), t.b.EntryFileName(i));
    auto* size = dynamic_cast<TBtnXP*>(f->FindComponent("BtnXP_Photo05x07"));
    // A failed ASSERT leaves just this posted function, before the Apply click further down.
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->Checked());
    EXPECT_TRUE(f->BtnXP_NoResize->Checked());
    EXPECT_FALSE(f->BtnXP_ImageFull->Checked());
    EXPECT_FALSE(f->BtnXP_Border_Yes->Visible());  // no border choice without resizing
    EXPECT_FALSE(f->BtnXP_ExifDate->Checked());
    EXPECT_EQ(f->CB_Retouch->ItemIndex(), 2);
    EXPECT_EQ(f->SE_CMYD_C->Value(), 5);
    EXPECT_EQ(f->SE_CMYD_M->Value(), -2);
    EXPECT_EQ(f->SE_CMYD_D->Value(), 1);
    EXPECT_NE(f->Lbl_Info1->Caption().find("48x32"), std::string::npos) << f->Lbl_Info1->Caption();
    EXPECT_NE(f->Caption().find(GetSizeDisplayName(ps05x07)), std::string::npos) << f->Caption();
    f->Se_PrintsNo->SetValue(5);
    f->Btn_ApplyBtnClick();
  });
  t.b.TrimWindow(i);
  int32_t copies = 0;
  ASSERT_TRUE(TDSP_Effect::GetOrderCount(t.Name(i), copies)) << t.Name(i);
  EXPECT_EQ(copies, 5);
  // Apply changes the name and not the picture: the renamed file has the same bytes.
  EXPECT_EQ(testsupport::ReadFileBytes(t.b.EntryFileName(i)), photo);
  EXPECT_EQ(+t.b.ImgDB().Items[static_cast<size_t>(i)].Copies, 5);
  EXPECT_EQ(changed, 1);

  // Reused for a fitted photo: the border choice is back; Cancel keeps the name.
  const std::string fitted = name(fsPaper, bsBorderNo, rtNone, 0, 2);
  // The file is written here under its finished name, so Add gets empty bytes and just lists it.
  testsupport::WriteFileBytes(t.dir / fitted, photo);
  const int32_t j = t.Add(fitted, "");
  t.b.ImgDB().Items[static_cast<size_t>(j)].Copies = 2;
  Application.PostCall(nullptr, [&] {
    EXPECT_TRUE(f->BtnXP_Border_No->Visible());
    EXPECT_TRUE(f->BtnXP_Border_No->Checked());
    EXPECT_FALSE(f->ColorPicker->Visible());
    EXPECT_TRUE(f->BtnXP_PaperFull->Checked());
    EXPECT_EQ(f->CB_Retouch->ItemIndex(), 0);
    // The 9 is typed in to show that Cancel drops it: the name keeps its 2 copies and no further
    // change is reported.
    f->Se_PrintsNo->SetValue(9);
    f->Btn_CancelBtnClick();
  });
  t.b.TrimWindow(j);
  EXPECT_EQ(t.Name(j), fitted);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& s) { return s.ends_with("Canceled"); }));
  // Leaving by Cancel must also release the browser's busy state.
  EXPECT_EQ(t.b.Operation().Busy, osIdle);
}

TEST(PhotoBrowserFiles, ExifPopUpListsTheFileAndItsExifData) {
  Files t;
  jpegfixture::TExifWriter exif;
  // In the EXIF standard 0x0110 in the first directory is the camera model, and 36867 in the EXIF
  // directory is the date the photo was taken.
  exif.Ascii(jpegfixture::TExifWriter::dIfd0, 0x0110, "EOS 5D");
  exif.Ascii(jpegfixture::TExifWriter::dExif, 36867, "2026:05:03 14:22:10");
  const std::string photo = jpegfixture::InsertAfterSoi(Jpeg(40, 24, 3), {exif.App1()});
  const int32_t withExif = t.Add("dated.jpg", photo);
  // Add leaves size and dimensions unset, so they are given here; the text below is expected to
  // show them as 3k and 40x24.
  t.b.ImgDB().Items[static_cast<size_t>(withExif)].FileSize = 3000;
  t.b.ImgDB().Items[static_cast<size_t>(withExif)].PixelSize = TPoint{40, 24};
  const int32_t plain = t.Add("plain.jpg", Jpeg(8, 8, 1));
  const int32_t png = t.Add("pic.png", "\x89PNG", fmtPNG);
  TForm_Exif* f = t.b.FormExif();
  ASSERT_NE(f, nullptr);

  std::string shown;
  TPoint at;
  // Text and position are read while the window is open, and then it is closed. The function is
  // posted before ShowExifInfo, so that it runs during that call.
  auto grab = [&] {
    shown = f->RTF->Text();
    at = {f->Left(), f->Top()};
    f->Close();
  };
  Application.PostCall(nullptr, grab);
  t.b.ShowExifInfo(TPoint{120, 90}, withExif);
  EXPECT_EQ(at, (TPoint{120, 90}));
  for (const std::string& part : {std::string("dated.jpg"), std::string("3k"), std::string("40x24"),
                                  std::string("2026:05:03 14:22:10"), std::string("EOS 5D")})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
  // The label is looked for here as well, so that its absence for the plain photo below means
  // something.
  EXPECT_NE(shown.find(Trim(LangTextUtf8(316)) + ":"), std::string::npos);

  // No EXIF: neither date nor model; the file lines stay.
  Application.PostCall(nullptr, grab);
  t.b.ShowExifInfo(TPoint{0, 0}, plain);
  EXPECT_NE(shown.find("plain.jpg"), std::string::npos);
  EXPECT_EQ(shown.find(Trim(LangTextUtf8(316)) + ":"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(Trim(LangTextUtf8(317)) + ":"), std::string::npos) << shown;

  // Only JPEG entries open it.
  shown = "untouched";
  t.b.ShowExifInfo(TPoint{0, 0}, png);
  EXPECT_EQ(shown, "untouched");
  EXPECT_FALSE(f->Visible());
}

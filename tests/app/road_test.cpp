// The whole road against the bundled shop, with the program's own editor
// window: start-up on the login page, login, home, Download of a design,
// photos dropped into its frames (one from the file manager, three dragged
// from the photo browser), FileSave with the save check at N and at Y (page pictures 1,000 pixels
// wide, the QFD in the Order folder), then a second Download, the order
// button, the shop's order page and its FileUpload link: the shop holds the
// QFD byte for byte. The password reaches neither log. With
// BREVANO_ROAD_SHOTS set (scripts/road-screenshots.sh) the editor and the
// result page are grabbed into that folder.
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "document/page_view.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "photos/drag_drop_comp.h"
#include "photos/photo_browser.h"
#include "platform/std_controls.h"
#include "platform/shell_open.h"
#include "platform/web_view.h"
#include "tests/app/drop_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::DropFromFileManager;
using appfixture::PumpUntil;

void Grab(TControl& c, const char* name) {
  const char* dir = std::getenv("BREVANO_ROAD_SHOTS");
  if (!dir || !*dir) return;
  const TControl::TGrabbedPicture g = c.GrabPicture();
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_RGB32);
  EXPECT_TRUE(img.copy().save(QString::fromStdString(std::string(dir) + "/" + name), "PNG")) << name;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
  return out;
}

TPoint ViewCentre(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TEST(Road, LoginDownloadSaveOrderAndUpload) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop, true));
  std::vector<std::string> opened;
  SetShellOpenRecorder([&](const std::string& folder) { opened.push_back(folder); });
  const std::string logFile = appfixture::ProgramLogFile();
  const auto log = [&] { return testsupport::ReadFileBytes(logFile); };

  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->SetBounds(0, 0, 1400, 900);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->StartupDone() && log().find("[App] Web:Navi.Complete:") != std::string::npos; },
                        60000));
  ASSERT_NE(Form_Editor, nullptr);
  TForm_Editor& editor = *Form_Editor;
  const auto at = [&](const std::string& url, int timeoutMs = 30000) {
    return PumpUntil([&] { return form->Web->LocationURL() == url && !form->Web->Busy() && !form->CommandBusy(); },
                     timeoutMs);
  };
  const auto click = [&](const std::string& id) { form->Web->RunScript("document.getElementById('" + id + "').click()"); };

  // Start-up ends on the login page; id and password typed into it log in.
  EXPECT_EQ(form->Web->LocationURL().rfind(shop.Base + "/login.html", 0), 0u) << form->Web->LocationURL();
  form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='se cret';"
                       "document.getElementById('login').click()");
  const std::string home = shop.Base + "/home.html?id=kim&pw=se%20cret";
  ASSERT_TRUE(at(home)) << form->Web->LocationURL();

  const auto download = [&] {
    click("download-album01");
    EXPECT_TRUE(PumpUntil([&] { return form->ActivePage() == 1 && !form->CommandBusy(); }));
    const std::string design = PathWSs.Editor + "album01.qfd";
    EXPECT_TRUE(fs::exists(design));
    // The editor window's design opening fills the page editor.
    EXPECT_FALSE(editor.IsDocEmpty());
    EXPECT_GT(editor.OV->CountPages(0), 1);
    editor.OVChange(0);
  };
  download();
  const int32_t pages = editor.OV->CountPages(0);
  ASSERT_GE(pages, 1);
  EXPECT_EQ(editor.Lbl_Page_Info->Caption(), "1 / " + std::to_string(pages));

  // Photos made here go into the frames of a page with four: one dropped from
  // the file manager onto the first frame, three dragged from the photo
  // browser (its folder chosen in the shell tree) onto the page fill the rest.
  const fs::path photos = dir / "photos";
  fs::create_directories(photos);
  std::vector<std::string> photoFiles;
  for (int i = 0; i < 4; ++i) {
    const TBitmap32 bmp = testsupport::Noise(320, 240, 11 + i);
    photoFiles.push_back((photos / (std::string(1, char('a' + i)) + ".jpg")).string());
    ASSERT_TRUE(SaveJpegFile(&bmp, photoFiles.back(), 90));
  }
  const fs::path browsed = photos / "browsed";
  fs::create_directories(browsed);
  for (int i = 1; i < 4; ++i) fs::rename(photoFiles[i], browsed / fs::path(photoFiles[i]).filename());
  const int32_t framed = 4;
  ASSERT_GT(pages, framed);
  const auto dropPhotos = [&] {
    editor.OV->GoToPage(framed, true, nullptr, nullptr, 0);
    editor.OVChange(framed);
    int32_t frames = 0, filled = 0;
    editor.OV->CountFrames(framed, frames, filled);
    ASSERT_EQ(frames, 4);
    ASSERT_EQ(filled, 0);
    int32_t first = -1;
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[framed]) && first < 0; ++o)
      if (PxDoc->Pages[framed].Objs[o].Include_Imgs) first = o;
    DropFromFileManager(editor.OV->Widget(), photoFiles[0],
                        ViewCentre(ObjPolyViewRect(PxView, PxDoc->Pages[framed], first)));
    // The drop is handled after the file manager has been answered.
    EXPECT_TRUE(PumpUntil([&] {
      editor.OV->CountFrames(framed, frames, filled);
      return filled == 1;
    })) << "the file manager's photo is in a frame";
    EXPECT_NE(PxDoc->Pages[framed].Objs[first].PiPs[0].ImgID, -1) << "it is in the frame under the drop point";

    editor.ShellTreeHistory(browsed.string());
    ASSERT_TRUE(PumpUntil([&] {
      return editor.BrowserAll->GetFileCount() == 3 && editor.BrowserAll->Busy() == VCL_PhotoBrowser::osIdle;
    }));
    editor.BrowserAll->SelectAll();
    editor.BrowserAllStartDrag();
    ASSERT_NE(editor.DragDropComp, nullptr);
    ASSERT_TRUE(editor.DragDropComp->Info.Active);
    TDragForm* drag = editor.DragDropComp->Info.Form;
    const TPoint onPage = editor.OV->ClientToScreen(ViewCentre(TRect{
        static_cast<int32_t>(PxView.PageRect.Left), static_cast<int32_t>(PxView.PageRect.Top),
        static_cast<int32_t>(PxView.PageRect.Right), static_cast<int32_t>(PxView.PageRect.Bottom)}));
    drag->TrackMove(onPage, ssLeft);
    drag->TrackUp(onPage);
    editor.OV->CountFrames(framed, frames, filled);
    EXPECT_EQ(filled, 4) << "the browser's three photos fill the other frames";
  };
  dropPhotos();
  // The page editor renders what was placed on its next turn of the event loop.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  Grab(*form, "editor.png");

  // FileSave: the save check at N leaves no picture and no temporary file.
  const fs::path out = dir / "out";
  fs::create_directories(out);
  struct {
    const char* check;
    const char* name;
    const char* word;
  } saves[] = {{"N", "first", "edit::order::N"}, {"Y", "second", "edit::order::Y"}};
  for (const auto& s : saves) {
    ASSERT_EQ(HttpFetch(shop.Base + std::string("/_shop/set?savecheck=") + s.check).Status, 200);
    form->ShowPage(0);
    form->NavigateWebURL(home);
    ASSERT_TRUE(at(home));
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK, (out / (std::string(s.name) + ".jpg")).string(), 1);
    opened.clear();
    click("save");
    const std::string message = shop.Base + "/message.html?id=kim&pw=se%20cret&msg=" + s.word;
    // Every page is rendered at 216 dpi on the way.
    ASSERT_TRUE(at(message, 90000)) << s.check << " " << form->Web->LocationURL();
    const bool saved = std::string(s.check) == "Y";
    int written = 0;
    for (const auto& f : FilesIn(out)) {
      if (f.filename().string().rfind(s.name, 0) != 0) continue;
      ++written;
      TBitmap32 b;
      ASSERT_TRUE(LoadImageFile(f.string(), b, 0)) << f;
      EXPECT_EQ(b.Width(), 1000) << f;
      EXPECT_EQ(testsupport::ReadFileBytes(f).substr(0, 2), "\xFF\xD8") << f;
    }
    EXPECT_EQ(written, saved ? pages : 0) << s.check;
    EXPECT_TRUE(FilesIn(PathWSs.Temp).empty()) << s.check;
    EXPECT_TRUE(fs::exists(PathWSs.Order + "album01_" + s.name + ".qfd")) << s.check;
    EXPECT_EQ(opened, saved ? std::vector<std::string>{out.string()} : std::vector<std::string>{}) << s.check;
    // A completed save empties the editor, its page strip with it.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const TBitmap32* left = nullptr;
    EXPECT_EQ(editor.Previews->GetPageBitmap(1, left), !saved) << s.check;
  }

  // A second Download, the order button, the shop's order page and its upload.
  form->NavigateWebURL(home);
  ASSERT_TRUE(at(home));
  download();
  dropPhotos();
  {
    // The other pages' frames are empty: the order question is answered Yes.
    testsupport::TDialogAnswers answers;
    answers.Queue(IDYES);
    editor.Btn_Menu_OrderBtnClick();
  }
  ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL().find("/order.html") != std::string::npos &&
                                     !form->Web->Busy() && !form->CommandBusy(); }))
      << form->Web->LocationURL();
  EXPECT_EQ(form->ActivePage(), 0);
  for (const auto& f : FilesIn(PathWSs.Order)) fs::remove(f);
  click("upload");
  ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL().find("edit::upload::") != std::string::npos &&
                                     !form->Web->Busy() && !form->CommandBusy(); }, 60000))
      << form->Web->LocationURL();
  EXPECT_NE(form->Web->LocationURL().find("msg=edit::upload::Y"), std::string::npos) << form->Web->LocationURL();
  Grab(*form, "result.png");
  const std::vector<fs::path> qfds = FilesIn(PathWSs.Order);
  ASSERT_EQ(qfds.size(), 1u);
  bool stored = false;
  for (const auto& f : FilesIn(dir / "shop/uploads"))
    stored |= testsupport::ReadFileBytes(f) == testsupport::ReadFileBytes(qfds[0]);
  EXPECT_TRUE(stored) << "the shop holds the QFD byte for byte";
  bool fields = false;
  for (const auto& line : shop.LogLines())
    fields |= line.find("kim") != std::string::npos && line.find("album01") != std::string::npos &&
              line.find("filename") != std::string::npos;
  EXPECT_TRUE(fields);

  // The upload reset the design, and so does Home answered Yes: from then on
  // FileSave shows the empty-design box and sends no result, FileUpload
  // shows it and reports failure, and neither writes or sends anything.
  const auto emptyDesignRefused = [&](const char* when) {
    const size_t uploads = FilesIn(dir / "shop/uploads").size(), orders = FilesIn(PathWSs.Order).size();
    const size_t written = FilesIn(out).size();
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK).Queue(IDOK);
    form->ShowPage(0);
    form->NavigateWebURL(home);
    ASSERT_TRUE(at(home)) << when;
    click("save");
    ASSERT_TRUE(PumpUntil([&] { return answers.Shown().size() == 1 && !form->CommandBusy(); })) << when;
    EXPECT_EQ(answers.Shown()[0].Text, "빈 문서입니다.") << when;
    EXPECT_EQ(answers.Shown()[0].Caption, "오류") << when;
    form->ShowPage(0);
    click("upload");
    ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL().find("edit::upload::") != std::string::npos &&
                                       !form->Web->Busy() && !form->CommandBusy(); }, 60000))
        << when;
    EXPECT_NE(form->Web->LocationURL().find("msg=edit::upload::N"), std::string::npos) << when;
    ASSERT_EQ(answers.Shown().size(), 2u) << when;
    EXPECT_EQ(answers.Shown()[1].Text, "빈 문서입니다.") << when;
    EXPECT_EQ(FilesIn(dir / "shop/uploads").size(), uploads) << when;
    EXPECT_EQ(FilesIn(PathWSs.Order).size(), orders) << when;
    EXPECT_EQ(FilesIn(out).size(), written) << when;
  };
  emptyDesignRefused("after the upload");
  form->NavigateWebURL(home);
  ASSERT_TRUE(at(home));
  download();
  {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDYES);
    form->MenuClick(tiHome);
    ASSERT_TRUE(PumpUntil([&] {
      return form->ActivePage() == 0 && form->Web->LocationURL().find("/home.html") != std::string::npos &&
             !form->Web->Busy();
    })) << form->Web->LocationURL();
  }
  EXPECT_TRUE(editor.IsDocEmpty());
  emptyDesignRefused("after Home");

  for (const auto& line : shop.LogLines()) {
    EXPECT_EQ(line.find("se cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("se%20cret"), std::string::npos) << line;
  }
  EXPECT_EQ(log().find("se%20cret"), std::string::npos);
  EXPECT_EQ(log().find("se cret"), std::string::npos);

  form.reset();
  SetShellOpenRecorder({});
  FinalizeDebugLog();
}

}  // namespace

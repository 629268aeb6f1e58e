// The editor window's saving as page pictures and upload (the names, the
// address split and the rendering run in render_files.cpp).
#include "app/editor/render.h"

#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "app/shop/upload_client.h"
#include "controls/progress_osx.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/save_temp.h"
#include "foundation/window_helpers.h"
#include "platform/message_box.h"

namespace {

TProgressOSX* HostBar() { return Form_Brevano ? Form_Brevano->ProgOSX : nullptr; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An empty design is neither saved nor sent: the box the edit menu shows.
bool RefuseEmptyDesign(TObjViewer& viewer) {
  if (!viewer.IsDocEmpty()) return false;
  MessageBox(nullptr, "빈 문서입니다.", "오류", MB_OK | MB_ICONERROR);
  return true;
}

std::string NameWithoutExt(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void TForm_Editor::SaveAsImages(TRender& render) {
  render.Done = false;
  render.Failed.clear();
  render.QFDPath.clear();
  render.ImagePath.clear();
  render.Pairs.clear();
  if (RefuseEmptyDesign(*OV)) return;
  std::string name = DefaultSaveName(Now());
  int32_t filter = 1;
  TFormat format = fmtJpg;
  for (;;) {
    if (!SaveFileDialogFilter(this, SaveImagesFilter, name, filter, "jpg")) return;
    // The chosen filter sets the type, never a ".png" elsewhere in the path.
    format = SaveFilterFormat(filter);
    render.ImagePath = FolderOf(name) + NameWithoutExt(name) + SaveFormatExt(format);
    // The page files never replace the customer's own: a name whose page
    // files are there already is asked for again before anything is written.
    const std::string taken = TakenPagePath(render.ImagePath, OV->CountPages(0));
    if (taken.empty()) break;
    MessageBox(this, "같은 이름의 파일이 이미 있습니다.\n" + taken + "\n다른 이름으로 저장해 주세요.", "오류",
               MB_OK | MB_ICONERROR);
  }
  render.QFDPath = RenderQfdPath(PathWSs.Order, Server_Info.QFD.DesignName, name);
  RenderPagesToFiles(render, 1000, render, HostBar(), nullptr, format);
}

bool TForm_Editor::RenderPagesToFiles(const TRender& in, int32_t widthLimit, TRender& out, TProgressOSX* bar,
                                      std::vector<std::string>* names, TFormat format) {
  TForm* dimmer = nullptr;
  ShowDimmer(dimmer, this);
  TViewerPages pages(*OV, Previews, nullptr);
  const bool done = ::RenderPagesToFiles(pages, PathWSs.Temp, in, format, widthLimit, out, bar, names);
  FreeDimmer(dimmer);
  return done;
}

uint8_t TForm_Editor::UploadDesign(const std::string& url) {
  if (RefuseEmptyDesign(*OV)) return 0;
  std::string host;
  std::vector<std::string> fields;
  if (!SplitUploadUrl(url, host, fields)) {
    DebugLog("[Err] Upload:URL without \"/?\": " + MaskPasswordInUrl(url));
    return 0;
  }
  TForm* dimmer = nullptr;
  ShowDimmer(dimmer, this);
  TProgressOSX* bar = HostBar();
  TProgressOSX::BeginProgress(bar, 100, "");
  TProgressOSX::StepProgress(bar, 0, "파일 저장...");
  const std::string qfd = UploadQfdPath(PathWSs.Order, Server_Info.QFD.DesignName, Now());
  const bool saved = OV->SaveToFile(qfd, Previews, 2, nullptr, true);
  const int saveError = saved ? 0 : LastSaveError();
  DebugLog("[App] Render:Save:QFD:" + qfd);
  bool ok = false;
  if (saved && Form_Brevano) {
    TProgressOSX::StepProgress(bar, 0, "파일 업로드...");
    ok = VCL_WebXfer::WebXferUploadFile(Form_Brevano->WebXfer, host, qfd, fields);
  }
  TProgressOSX::EndProgress(bar);
  FreeDimmer(dimmer);
  // The shop hears the result from the main window; the customer hears why here.
  if (!saved) {
    const std::string why = SaveErrorText(saveError);
    MessageBox(this, "주문 파일을 저장하지 못했습니다.\n" + qfd + (why.empty() ? "" : "\n" + why), "오류",
               MB_OK | MB_ICONERROR);
  } else if (!ok && Form_Brevano) {
    MessageBox(this, "주문 파일을 보내지 못했습니다.\n" + qfd, "오류", MB_OK | MB_ICONERROR);
  }
  return ok ? 1 : 0;
}

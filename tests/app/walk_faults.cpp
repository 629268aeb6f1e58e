#include "tests/app/walk_faults.h"

#include "app/editor/window.h"
#include "app/shop/server_link.h"
#include "document/doc_ops.h"
#include "editor/obj_viewer.h"
#include "foundation/fault_hook.h"
#include "foundation/save_temp.h"
#include "platform/message_box.h"

#include <fstream>
#include <iterator>
#include <map>

namespace walk {

namespace fs = std::filesystem;

namespace {

// What the last fault step saw before it ran and what it promised.
struct TFaultStep {
  bool Active = false;
  std::string Name;
  int32_t PageCount = 0;
  std::vector<TPageCopy> Pages;
  std::vector<fs::path> Folders;                 // the folders its files go to
  std::map<std::string, std::string> FilesBefore;  // path: bytes
  std::string Told;                              // the start of the box the customer must see
  std::string Failure;                           // a page-image run's own account of its failure
  size_t ShownBefore = 0;
  bool Failed = false;       // the editor reported the failure
  int32_t FaultsBefore = 0;
};

TFaultStep Last;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Remember(TFaultStep& s, const std::string& name, std::vector<fs::path> folders) {
  s = TFaultStep{};
  s.Active = true;
  s.Name = name;
  s.PageCount = DocPageCount(*PxDoc);
  for (int32_t p = 0; p < s.PageCount; ++p) s.Pages.push_back(CopyOfPage(PxDoc->Pages[p]));
  s.Folders = std::move(folders);
  std::error_code ec;
  for (const fs::path& folder : s.Folders) {
    fs::create_directories(folder, ec);
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.is_regular_file()) s.FilesBefore[e.path().string()] = Bytes(e.path());
  }
  s.ShownBefore = DialogTestHook::Shown().size();
  s.FaultsBefore = 0;
}

TFaultRule RandomRule(std::mt19937& rng, const std::string& folder) {
  static const TFaultKind kinds[] = {fkNoSpace, fkNoPermission, fkIoError, fkReadOnly};
  TFaultRule rule;
  rule.Op = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? foRename : foWrite;
  rule.Kind = kinds[std::uniform_int_distribution<int>(0, 3)(rng)];
  rule.Match = folder;
  return rule;
}

const char* KindName(TFaultKind k) {
  switch (k) {
    case fkNoSpace: return "no space";
    case fkNoPermission: return "no permission";
    case fkIoError: return "an I/O error";
    default: return "a read-only folder";
  }
}

// A save attempt empties the undo ring, a failed one too: the step counts as
// a save, and the design saved now (on a sound disk) must load as it is in
// memory, which shows the failure lost nothing.
void SaveAfterwards(TStepRecord& r, const fs::path& dir) {
  r.Kind = TStepKind::Saved;
  r.SavedFile = (dir / "after-fault.qfd").string();
  Form_Editor->OV->SaveToFile(r.SavedFile, Form_Editor->Previews, 2, nullptr, true);
}

}  // namespace

std::vector<TFaultAction> FaultActions(const fs::path& dir, std::mt19937& rng) {
  std::vector<TFaultAction> actions;
  // The order file of an upload: saved before anything is sent.
  actions.push_back({"upload onto a failing disk", 2, [&rng, dir](TStepRecord& r) {
                       if (!Form_Editor || Form_Editor->IsDocEmpty()) return false;
                       const TFaultRule rule = RandomRule(rng, PathWSs.Order);
                       r.Name = std::string("upload with ") + KindName(rule.Kind) + " on the order file's " +
                                (rule.Op == foRename ? "rename" : "write");
                       Remember(Last, r.Name, {PathWSs.Order});
                       Last.Told = "주문 파일을 저장하지 못했습니다.\n" + PathWSs.Order;
                       SetFaults({rule});
                       Last.Failed = Form_Editor->UploadDesign("http://127.0.0.1:1/upload/?id=walk&pw=walk") == 0;
                       Last.FaultsBefore = FaultsMet();
                       ClearFaults();
                       SaveAfterwards(r, dir);
                       return true;
                     }});
  // Page images whose files cannot be written in the temporary folder: the
  // run says which file and why, and moves nothing to the target.
  actions.push_back({"page images onto a failing disk", 1, [&rng, dir](TStepRecord& r) {
                       if (!Form_Editor || Form_Editor->IsDocEmpty()) return false;
                       const fs::path out = dir / "images";
                       const TFaultRule rule = RandomRule(rng, PathWSs.Temp);
                       r.Name = std::string("page images with ") + KindName(rule.Kind) + " on the pages' " +
                                (rule.Op == foRename ? "rename" : "write");
                       Remember(Last, r.Name, {PathWSs.Temp, out});
                       DialogTestHook::Clear();
                       DialogTestHook::QueueAnswer(IDOK, (out / "walk.jpg").string(), 1);
                       Last.ShownBefore = 0;
                       SetFaults({rule});
                       TRender render;
                       Form_Editor->SaveAsImages(render);
                       Last.FaultsBefore = FaultsMet();
                       ClearFaults();
                       Last.Failed = !render.Done;
                       Last.Failure = render.Failed;
                       for (const std::string& pair : render.Pairs) Last.Failure += "\nunexpected pair " + pair;
                       SaveAfterwards(r, dir);
                       return true;
                     }});
  return actions;
}

std::vector<std::string> CheckFaultPromise() {
  std::vector<std::string> out;
  if (!Last.Active) return out;
  Last.Active = false;
  const std::string step = Last.Name + ": ";
  if (Last.FaultsBefore == 0) out.push_back("invariant 10: " + step + "no write met the fault");
  if (!Last.Failed) out.push_back("invariant 10: " + step + "the editor reported success");
  // Told: the upload's box naming the file, or the page-image run's account
  // (the main window shows it) with the file and the reason.
  if (!Last.Told.empty()) {
    bool told = false;
    const auto& shown = DialogTestHook::Shown();
    for (size_t i = Last.ShownBefore; i < shown.size(); ++i) told |= shown[i].Text.rfind(Last.Told, 0) == 0;
    if (!told) out.push_back("invariant 10: " + step + "the customer was not told");
  } else if (Last.Failure.find('\n') == std::string::npos) {
    out.push_back("invariant 10: " + step + "the failure gives no file and reason: \"" + Last.Failure + "\"");
  } else if (Last.Failure.find("unexpected pair") != std::string::npos) {
    out.push_back("invariant 10: " + step + Last.Failure);
  }
  // The design in memory is what it was.
  if (DocPageCount(*PxDoc) != Last.PageCount) {
    out.push_back("invariant 10: " + step + "the design has " + std::to_string(DocPageCount(*PxDoc)) +
                  " pages, before " + std::to_string(Last.PageCount));
  } else {
    for (int32_t p = 0; p < Last.PageCount; ++p) {
      const std::string d = PageDifference(*Last.Pages[size_t(p)], PxDoc->Pages[p]);
      if (!d.empty()) out.push_back("invariant 10: " + step + "page " + std::to_string(p) + " changed: " + d);
    }
  }
  // Each file is the old one; nothing new, cut or temporary is left.
  std::error_code ec;
  for (const fs::path& folder : Last.Folders)
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string path = e.path().string();
      const auto before = Last.FilesBefore.find(path);
      if (IsSaveTempName(e.path().filename().string()))
        out.push_back("invariant 10: " + step + "a temporary is left: " + path);
      else if (before == Last.FilesBefore.end())
        out.push_back("invariant 10: " + step + "a file was left by the failed step: " + path);
      else if (Bytes(e.path()) != before->second)
        out.push_back("invariant 10: " + step + "an old file was changed: " + path);
    }
  for (const auto& [path, bytes] : Last.FilesBefore)
    if (!fs::exists(path, ec)) out.push_back("invariant 10: " + step + "an old file is gone: " + path);
  Last.Pages.clear();
  return out;
}

}  // namespace walk

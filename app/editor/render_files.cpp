#include "app/editor/render.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/progress_osx.h"
#include "document/obj_geometry.h"
#include "document/picture_io.h"
#include "foundation/debug_log.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/save_temp.h"
#include "foundation/url_routines.h"
#include "imaging/bitmap32_ops.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

const char* const SaveImagesFilter =
    "JPEG Image File (*.jpg)|*.jpg|Portable Network Graphics (*.png)|*.png|Bitmaps (*.bmp)|*.bmp";

namespace {

namespace fs = std::filesystem;

std::string WithoutExt(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// At most max bytes, not cutting a UTF-8 sequence.
std::string CutUtf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// A file name of at most 255 bytes: the design part gives way first.
std::string QfdName(const std::string& designPart, const std::string& tail) {
  const size_t room = tail.size() + 5 >= 255 ? 0 : 255 - tail.size() - 5;  // "_" + tail + ".qfd"
  return CutUtf8(designPart, room) + "_" + CutUtf8(tail, 255 - 5) + ".qfd";
}

}  // namespace

std::string DefaultSaveName(TDateTime now) { return "bv" + ShortDateText("", now) + "_" + TimeText("", now); }

TFormat SaveFilterFormat(int32_t filterIndex) {
  switch (filterIndex) {
    case 1: return fmtJpg;
    case 3: return fmtBmp;
    default: return fmtPNG;
  }
}

std::string SaveFormatExt(TFormat format) {
  if (format == fmtJpg) return ".jpg";
  if (format == fmtBmp) return ".bmp";
  return ".png";
}

std::string DesignFilePart(const std::string& designName) {
  std::string part = FileNamePart(designName);
  const size_t dot = part.rfind('.');
  if (dot != std::string::npos && dot > 0) part = part.substr(0, dot);
  return SafeFileName(part);
}

std::string RenderQfdPath(const std::string& orderFolder, const std::string& designName, const std::string& chosenName) {
  return orderFolder + QfdName(DesignFilePart(designName), WithoutExt(FileNamePart(chosenName)));
}

std::string UploadQfdPath(const std::string& orderFolder, const std::string& designName, TDateTime now) {
  return orderFolder + QfdName(DesignFilePart(designName), ShortDateText("", now) + "_" + TimeText("", now));
}

std::string TempPagePath(const std::string& tempFolder, int32_t page) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", page);
  return tempFolder + buf + ".bin";
}

int32_t RemoveLeftPageFiles(const std::string& tempFolder) {
  int32_t removed = RemoveStaleSaveTemps(tempFolder);
  std::error_code ec;
  for (auto it = fs::directory_iterator(tempFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Page numbers have at least three digits.
    const size_t digits = name.size() >= 4 ? name.size() - 4 : 0;
    if (digits < 3 || name.compare(digits, 4, ".bin") != 0 ||
        name.find_first_not_of("0123456789") != digits || !it->is_regular_file(ec))
      continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

std::string FinalPagePath(const std::string& imagePath, int32_t page) {
  const std::string base = WithoutExt(imagePath);
  char buf[16];
  std::snprintf(buf, sizeof buf, "_%02d", page + 1);
  return base + buf + imagePath.substr(base.size());
}

std::string TakenPagePath(const std::string& imagePath, int32_t pages) {
  std::error_code ec;
  for (int32_t i = 0; i < pages; ++i)
    if (const std::string final = FinalPagePath(imagePath, i); fs::exists(fs::symlink_status(final, ec))) return final;
  return {};
}

bool SplitUploadUrl(const std::string& url, std::string& host, std::vector<std::string>& fields) {
  host.clear();
  fields.clear();
  std::string rest = url;
  std::string scheme;
  const size_t sep = rest.find("://");
  if (sep != std::string::npos) {
    scheme = rest.substr(0, sep + 3);
    rest.erase(0, sep + 3);
  }
  const size_t q = rest.find("/?");
  if (q == std::string::npos) return false;
  host = rest.substr(0, q + 1);
  // TLS stays TLS: the upload client takes the scheme from the host part.
  if (scheme == "https://") host = scheme + host;
  rest.erase(0, q + 2);
  const size_t up = rest.find("&upload");
  if (up != std::string::npos) rest.erase(up);
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t amp = rest.find('&', start);
    const std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!part.empty()) fields.push_back(part);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return !host.empty();
}

// Each page's reduction and picture file are made on a kept thread while the
// next pages render; their results are taken in page order. A source that
// gives its pages' renders to other threads has them run on kept threads,
// up to PagesStarted at a time; else the pages render here and at most
// PagesInFlight results wait at a time.
namespace {

struct TPageOut {
  TBitmap32 Small;
  bool Ready = false, Rendered = false, Ok = false;
  int Error = 0;  // the write's errno
};

std::string FailureText(const std::string& file, const std::string& why) {
  return why.empty() ? file : file + "\n" + why;
}

size_t Cores() { return AllowedCores(); }
size_t PagesInFlight() { return std::clamp<size_t>(Cores(), 1, 4); }
size_t PagesAside() { return std::max<size_t>(1, Cores() - 1); }
size_t PagesStarted() { return 2 * PagesAside(); }

}  // namespace

bool RenderPagesToFiles(TPageSource& source, const std::string& tempFolder, const TRender& in, TFormat format,
                        int32_t widthLimit, TRender& out, TProgressOSX* bar, std::vector<std::string>* names,
                        const TPageWriter& writer) {
  const TRender given = in;  // in and out may be one record
  out.Done = false;
  out.Failed.clear();
  out.Pairs.clear();
  out.QFDPath = given.QFDPath;
  out.ImagePath = given.ImagePath;
  if (names) names->clear();
  TProgressOSX::StepProgress(bar, 0, "랜더링 준비중...");
  // The design file is written beside the first pages' pictures and renders
  // when the source can hand its writing out, else first.
  std::function<bool()> writing = source.SaveQfdAside(given.QFDPath);
  if (!writing && !source.SaveQfd(given.QFDPath)) {
    DebugLog("[App] Render:Save:Error");
    out.Failed = FailureText(given.QFDPath, SaveErrorText(LastSaveError()));
    return false;
  }
  const auto saved = [&] {
    DebugLog("[App] Render:Save:QFD:" + given.QFDPath);
    DebugLog("[App] Render:Save:Img:" + given.ImagePath);
  };
  if (!writing) saved();
  source.BeginRender();
  const int32_t n = source.PageCount();
  TProgressOSX::BeginProgress(bar, n, "렌더링...");
  std::vector<std::string> pairs, started;
  bool done = n > 0;
  std::vector<std::unique_ptr<TPageOut>> outs;
  std::mutex lock;
  std::condition_variable ready;
  int32_t taken = 0;  // pages whose results were taken
  std::atomic<int32_t> unrendered{n};  // pages whose renders have not ended
  const bool ownWriter = !writer;
  std::function<void(TBitmap32&)> first = n > 0 ? source.PageRender(0) : nullptr;
  const bool aside = bool(first);
  // Until the writing has ended the run touches nothing it reads: the page
  // editor stays where it is and no progress step lets messages through.
  bool written = true, writingAside = false;
  int writeError = 0;
  KeptThreads::TGroup saver;
  const auto write = [&] {
    written = writing();
    if (!written) writeError = LastSaveError();
  };
  if (writing) writingAside = aside && saver.Start(write);
  if (writing && !writingAside) write();
  const auto endWriting = [&] {
    if (!writing) return;
    if (writingAside) saver.Wait();
    writing = nullptr;
    source.SavedAside(written);
    if (written) {
      saved();
    } else {
      DebugLog("[App] Render:Save:Error");
      if (out.Failed.empty()) out.Failed = FailureText(given.QFDPath, SaveErrorText(writeError));
      done = false;
    }
  };
  if (!writingAside) endWriting();
  {
    KeptThreads::TGroup workers;
    const auto step = [&](int32_t i) {
      TProgressOSX::StepProgress(bar, i + 1, "렌더링 페이지#" + std::to_string(i + 1) + "/" + std::to_string(n));
      DebugLog("[App] Render:Save:Page #" + std::to_string(i + 1) + "/" + std::to_string(n));
    };
    // The next page on a kept thread: rendered there when render is given,
    // then reduced and (by the default writer) written.
    const auto start = [&](std::shared_ptr<TBitmap32> page, std::function<void(TBitmap32&)> render) {
      const std::string temp = TempPagePath(tempFolder, int32_t(outs.size()));
      // A stale file of an earlier run never stands for this page.
      std::error_code ec;
      fs::remove(temp, ec);
      started.push_back(temp);
      outs.push_back(std::make_unique<TPageOut>());
      TPageOut* o = outs.back().get();
      auto finish = [&, page, render, o, temp] {
        if (render) {
          try {
            render(*page);
          } catch (const std::exception& e) {
            DebugLog(std::string("[Err] Render:Page:") + e.what());
            page->FreeImage();
          }
        }
        // The reductions of the last pages split over the cores the others have left.
        const KeptThreads::TSplitHere split(--unrendered < int32_t(Cores() / 2));
        const bool rendered = !page->Empty();
        TBitmap32 small;
        bool ok = rendered;
        int error = 0;
        if (rendered) {
          BmpShrinkSmooth(*page, small, widthLimit);
          page->FreeImage();
          SetBitmapAlpha(&small, 255);
          if (ownWriter) {
            ok = SaveBitmapAs(&small, format, temp, 1, 100);
            if (!ok) error = LastSaveError();
            small.FreeImage();
          }
        }
        std::lock_guard<std::mutex> g(lock);
        o->Small = std::move(small);
        o->Rendered = rendered;
        o->Ok = ok;
        o->Error = error;
        o->Ready = true;
        ready.notify_all();
      };
      page.reset();
      if (!workers.Start(finish)) finish();
    };
    // Page taken's result: its file written (by the writer given, here), checked and paired.
    const auto take = [&]() -> bool {
      const int32_t i = taken++;
      TPageOut& o = *outs[size_t(i)];
      {
        std::unique_lock<std::mutex> l(lock);
        ready.wait(l, [&] { return o.Ready; });
      }
      const std::string temp = TempPagePath(tempFolder, i), final = FinalPagePath(given.ImagePath, i);
      if (!o.Rendered) {
        if (out.Failed.empty()) out.Failed = FailureText(final, "페이지를 그리지 못했습니다.");
        return false;
      }
      if (aside) source.PageRendered(i);
      if (writer) {
        o.Ok = writer(o.Small, format, temp);
        if (!o.Ok) o.Error = LastSaveError();
      }
      o.Small.FreeImage();
      if (names) names->push_back(final);
      if (!o.Ok || File_Size(temp) <= 0) {
        DebugLog("[App] Render:Save:Error");
        if (out.Failed.empty()) out.Failed = FailureText(temp, SaveErrorText(o.Error ? o.Error : EIO));
        return false;
      }
      pairs.push_back(temp + "::" + final);
      return true;
    };
    if (aside) {
      // The run comes to each page once it is at most PagesAside ahead of
      // the first result not taken, with the renders of up to PagesStarted
      // pages under way; results are taken as they are there.
      const auto isReady = [&](int32_t i) {
        std::lock_guard<std::mutex> g(lock);
        return outs[size_t(i)]->Ready;
      };
      // While the design file is being written, only pages that render
      // away from the page editor start.
      const auto startMore = [&] {
        while (int32_t(outs.size()) < n && outs.size() - size_t(taken) < PagesStarted()) {
          const int32_t next = int32_t(outs.size());
          std::function<void(TBitmap32&)> render = next == 0 ? std::move(first) : source.PageRender(next);
          auto page = std::make_shared<TBitmap32>();
          if (!render) {
            if (writing) break;
            source.RenderPage(next, *page);
          }
          start(std::move(page), std::move(render));
        }
      };
      startMore();
      endWriting();
      for (int32_t i = 0; i < n && done; ++i) {
        while (done && size_t(i - taken) >= PagesAside()) done = take();
        if (!done) break;
        step(i);
        startMore();
        source.PageReached(i);
        while (done && taken <= i && isReady(taken)) done = take();
      }
    } else {
      for (int32_t i = 0; i < n && done; ++i) {
        step(i);
        auto page = std::make_shared<TBitmap32>();
        source.RenderPage(i, *page);
        if (page->Empty()) {
          if (out.Failed.empty())
            out.Failed = FailureText(FinalPagePath(given.ImagePath, i), "페이지를 그리지 못했습니다.");
          done = false;
          break;
        }
        start(std::move(page), nullptr);
        while (done && size_t(i + 1 - taken) >= PagesInFlight()) done = take();
      }
    }
    while (done && taken < int32_t(outs.size())) done = take();
    // A failed run waits for the files still being written, then removes them all.
    workers.Wait();
  }
  // A design file not written ends the run as a failed save before it did:
  // nothing of it stays and nothing more is logged.
  if (written) DebugLog("[App] Render:Save:Img:Done");
  if (done) {
    out.Done = true;
    for (const std::string& p : pairs) {
      out.Pairs.push_back(p);
      TProgressOSX::StepProgress(bar, n + 1, "Saved " + FileNamePart(p.substr(p.find("::") + 2)));
    }
  } else {
    std::error_code ec;
    for (const std::string& f : started)
      if (fs::exists(f, ec)) RemoveFile(f, 1);
    if (names) names->clear();
  }
  if (written) DebugLog("[App] Render:Save:Done");
  TProgressOSX::EndProgress(bar);
  source.EndRender(out.Done);
  return out.Done;
}

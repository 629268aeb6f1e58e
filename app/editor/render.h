// Saving the open design as page pictures and uploading it: the names of
// the files a save or an upload writes, the split of the upload address,
// and the run that renders every page into temporary files. The editor
// window drives them through its page editor (TForm_Editor.SaveAsImages,
// RenderPagesToFiles, UploadDesign).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/commands.h"
#include "foundation/date_time.h"
#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

class TProgressOSX;

// The save dialog's filter list and the name it offers: "bv" + YYMMDD + "_" + HHMMSS.
extern const char* const SaveImagesFilter;
std::string DefaultSaveName(TDateTime now);
// The picture type of the chosen filter: 1 JPEG, 2 PNG, 3 BMP, other PNG.
TFormat SaveFilterFormat(int32_t filterIndex);
// ".jpg", ".png" or ".bmp".
std::string SaveFormatExt(TFormat format);
// The file-name part of a design name without its extension, as one safe
// name ("/", "\" and ".." never survive).
std::string DesignFilePart(const std::string& designName);
// Order + design part + "_" + the chosen name without its extension + ".qfd".
std::string RenderQfdPath(const std::string& orderFolder, const std::string& designName, const std::string& chosenName);
// Order + design part + "_" + YYMMDD + "_" + HHMMSS + ".qfd".
std::string UploadQfdPath(const std::string& orderFolder, const std::string& designName, TDateTime now);
// Temp + three-digit page number + ".bin".
std::string TempPagePath(const std::string& tempFolder, int32_t page);
// Removes the page files of TempPagePath's names and the save temporaries
// that a killed run left in the temporary folder; for the program's start,
// when no render of its own runs. The number of files removed.
int32_t RemoveLeftPageFiles(const std::string& tempFolder);
// The image path without its extension + "_" + two-digit (page + 1) + its extension.
std::string FinalPagePath(const std::string& imagePath, int32_t page);
// The first of the pages' final files that is there already; empty when none is.
std::string TakenPagePath(const std::string& imagePath, int32_t pages);

// Host part (up to and including the "/" of the first "/?"; an https
// address keeps its scheme) and the query's fields up to "&upload". False
// without "/?": nothing may be sent then.
bool SplitUploadUrl(const std::string& url, std::string& host, std::vector<std::string>& fields);

// What RenderPagesToFiles renders: the open document through the page editor.
class TPageSource {
public:
  virtual ~TPageSource() = default;
  virtual int32_t PageCount() = 0;
  virtual bool SaveQfd(const std::string& fileName) = 0;
  // SaveQfd with its writing handed out: what needs this thread is done,
  // the writing (true when written) may run on another thread until
  // SavedAside hears how it went, while pages render but before any of
  // PageReached, PageRendered or EndRender. Empty: SaveQfd is called.
  virtual std::function<bool()> SaveQfdAside(const std::string& fileName) {
    (void)fileName;
    return {};
  }
  virtual void SavedAside(bool written) { (void)written; }
  // The page at 216 dpi, 32-bit.
  virtual void RenderPage(int32_t page, TBitmap32& bmp) = 0;
  // The same render made on the run's thread, pages in order, for any one
  // thread to run while the run lasts; empty: the pages render by
  // RenderPage on the run's thread.
  virtual std::function<void(TBitmap32& bmp)> PageRender(int32_t page) {
    (void)page;
    return {};
  }
  // On the run's thread, pages in order, after PageRender(page) and before
  // its render may have ended: the run has come to the page.
  virtual void PageReached(int32_t page) { (void)page; }
  // On the run's thread, pages in order, once PageRender's render of page has ended.
  virtual void PageRendered(int32_t page) { (void)page; }
  // Around the run: full-size decoding and applied retouch, then back.
  virtual void BeginRender() {}
  virtual void EndRender(bool done) { (void)done; }
};

class TObjViewer;
class TObjPreviews;
class IQfdProgress;

// The open document of a page editor as a page source: the QFD saved with
// its pictures (compression 2), pages rendered at 216 dpi; around the run
// full-size decoding, afterwards reduced decoding (the correction made on
// the full pictures all the same: see AutoCorrectAtFullSize) and the
// remembered page again when the run failed.
// The run's pictures are decoded ahead on kept threads, page by page and a
// few at a time, and each is decoded once: the render and the editing view
// of its page take the same picture. A page renders from a copy of its
// record, so that renders of several pages run at once off the run's
// thread; the page editor moves to each page in turn once the page's
// pictures are decoded.
class TViewerPages final : public TPageSource {
public:
  TViewerPages(TObjViewer& viewer, TObjPreviews* previews, IQfdProgress* progress);
  ~TViewerPages() override;
  int32_t PageCount() override;
  bool SaveQfd(const std::string& fileName) override;
  std::function<bool()> SaveQfdAside(const std::string& fileName) override;
  void SavedAside(bool written) override;
  void RenderPage(int32_t page, TBitmap32& bmp) override;
  std::function<void(TBitmap32& bmp)> PageRender(int32_t page) override;
  void PageReached(int32_t page) override;
  void PageRendered(int32_t page) override;
  void BeginRender() override { BeginRender(true); }
  // Without decodeAhead each render decodes its pictures itself, on its
  // own thread.
  void BeginRender(bool decodeAhead);
  void EndRender(bool done) override;

private:
  struct TAhead;
  struct TRun;
  // with turn: for another thread, in turn with the decodes
  std::function<void(TBitmap32& bmp)> PrepareRender(int32_t page, bool turn);
  void DropPassedPictures();
  void StopAhead();
  TObjViewer& FViewer;
  TObjPreviews* FPreviews;
  IQfdProgress* FProgress;
  int32_t FPage = 0;
  std::unique_ptr<TAhead> FAhead;
  std::unique_ptr<TRun> FRun;  // from BeginRender to EndRender
};

// Writes one page picture; the default is SaveBitmapAs (JPEG quality 100).
using TPageWriter = std::function<bool(const TBitmap32& bmp, TFormat format, const std::string& fileName)>;

// Saves the QFD to in.QFDPath, renders each page, shrinks it to widthLimit
// wide, makes it opaque and writes it to Temp/NNN.bin in the given type.
// out.Done only when every page was written (each temporary file deleted
// before its write, the writer's result checked); then out.Pairs holds
// "temp::final" per page. A failed run leaves no pairs and deletes the
// temporary files it wrote.
bool RenderPagesToFiles(TPageSource& source, const std::string& tempFolder, const TRender& in, TFormat format,
                        int32_t widthLimit, TRender& out, TProgressOSX* bar, std::vector<std::string>* names,
                        const TPageWriter& writer = {});

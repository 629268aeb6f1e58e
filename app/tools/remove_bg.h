// Background removal with the shop's downloadable tool: TRMBG_Manager
// installs it (signed 7z archive, confined unpack, marker) into the tool
// folder and runs one removal through TRemover, which starts "rmbg" with an
// argument list and follows its log. Everything runs on the GUI thread: the
// remover polls from a 100 ms timer while Remove pumps messages.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/http_transfer.h"
#include "imaging/bitmap32.h"

struct TRMBG_Event {
  uint8_t Kind = 0;  // 0 installation, 1 removal
  bool Failed = false;
  int32_t Percent = 0;
  std::string Text;
};

struct TRmbgStage {
  int32_t Value = 0;
  std::string Name;
};

// The stage a log's text shows (first match of stop/error, save, load,
// model, start; else 0 "Init").
TRmbgStage StageOfLog(const std::string& text);
// The archive's file name: the address's last path part without its query,
// as one safe name ("" when none is left).
std::string RmbgArchiveName(const std::string& url);
// The detached signature's address: ".sig" after the path, query kept.
std::string RmbgSignatureUrl(const std::string& url);

class TRMBG_Manager;

class TRemover final {
public:
  TRemover(TRMBG_Manager* manager, const std::string& output, const std::string& input, int32_t size,
           const std::string& toolPath);
  ~TRemover();
  // Runs the tool to its end (stage 100, the process ending, or the time
  // limit), pumping messages; sends the removal events.
  void Execute();
  // The stage of the tool folder's rmbg.log; 0 "Init" without a log.
  TRmbgStage ReadProgress() const;
  // Ends a running tool by its pid (closing the dialog meanwhile).
  void Kill();
  bool Running() const { return FRunning; }

private:
  bool PollChild();  // true when the child has ended
  TRMBG_Manager* FManager;
  std::string FOutput, FInput, FToolPath, FLogPath;
  int32_t FSize;
  pid_t FPid = -1;
  bool FRunning = false;
};

class TRMBG_Manager final {
public:
  TRMBG_Manager();
  ~TRMBG_Manager();

  // With a trailing '/'; created when missing.
  void SetFolder(const std::string& folder);
  const std::string& ToolFolder() const { return FToolFolder; }
  // Archive, marker, an executable "rmbg" and the kept signature verifying
  // the archive.
  bool IsInstalled(const std::string& url);
  bool Install(const std::string& url);
  // The archive and its signature; an archive that does not verify is deleted.
  bool Download(const std::string& url);
  // Confined unpack, "rmbg" made executable, then the marker.
  bool Unpack(const std::string& archive);
  bool Remove(const std::string& input, const std::string& output, int32_t size);
  // Ends a removal that runs (the dialog closing).
  void Abort();
  bool Removing() const { return FRemover != nullptr; }

  // The shop's signing key (hex); the updater's setting by default.
  std::string PublicKeyHex;
  // Longest wait for one removal.
  int32_t RemoveTimeoutMs = 10 * 60 * 1000;
  std::function<void(TRMBG_Manager* Sender, const TRMBG_Event& Event)> OnEvent;
  void Fire(const TRMBG_Event& e);

private:
  bool VerifyArchive(const std::string& archive) const;
  std::string FToolFolder;
  THTTP FHttp;
  int32_t FLastDownloadPercent = -1;
  TRemover* FRemover = nullptr;
};

// One removal as the dialog runs it: picture written to temp.jpg, the tool
// run, its temp.png drawn on white into onWhite; then that picture written
// to out (JPEG 98) or, with png, temp.png copied there unchanged. False when
// the tool gave no output or the write failed.
bool RunBackgroundRemoval(TRMBG_Manager& manager, const TBitmap32& picture, const std::string& out, bool png,
                          TBitmap32& onWhite);

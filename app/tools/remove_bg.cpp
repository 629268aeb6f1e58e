/*
 * Installs an external background removal program and runs it on pictures. Install downloads an
 * archive with its signature, verifies it, unpacks it and leaves a marker file; Remove then starts
 * the program through a TRemover, which follows its log file until it stops, exits or runs out of
 * time. Progress goes out through Fire, with 0 as the first value of install events and 1 for
 * removal events. RunBackgroundRemoval wraps a removal with the temporary files and puts the
 * cut-out on white.
 */
#include "app/tools/remove_bg.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/shop/updater.h"
#include "foundation/archive_extract.h"
#include "foundation/date_time.h"
#include "foundation/file_helpers.h"
#include "foundation/save_temp.h"
#include "foundation/url_routines.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "platform/application.h"
#include "platform/timer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// True only for a regular file; a directory, a missing file or an access error gives false without
// throwing.
bool Exists(const std::string& f) {
  std::error_code ec;
  return fs::is_regular_file(f, ec);
}

std::string ReadAll(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Formats the time passed, so 1234 ms gives "1.23[s]".
std::string Seconds(Clock::time_point since) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2.2f", std::chrono::duration<double>(Clock::now() - since).count());
  return std::string(buf) + "[s]";
}

// The marker lies beside the archive with the extension "ins". Unpack writes it as its last step
// and IsInstalled requires it.
std::string MarkerOf(const std::string& archive) { return File_ChangeExt(archive, "ins"); }

}  // namespace

// The log grows as the program works, so the latest stage is tested first: a text holding "start",
// "model" and "save" gives 95, not 10. An "error" also gives 100, because this value only means
// that the program is finished; success is judged by the output file.
TRmbgStage StageOfLog(const std::string& text) {
  if (text.find("stop") != std::string::npos || text.find("error") != std::string::npos) return {100, "Done"};
  if (text.find("save") != std::string::npos) return {95, "Save Image"};
  if (text.find("load") != std::string::npos) return {90, "Load Image"};
  if (text.find("model") != std::string::npos) return {30, "Load Model"};
  if (text.find("start") != std::string::npos) return {10, "Start"};
  return {0, "Init"};
}

// "a/tool.7z?v=1" gives "tool.7z". The query is cut first because it may contain a slash of its
// own. An address ending in a slash gives "", which callers treat as failure.
std::string RmbgArchiveName(const std::string& url) {
  std::string path = url.substr(0, url.find('?'));
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) path = path.substr(slash + 1);
  if (path.empty()) return "";
  return SafeFileName(path);
}

// The suffix belongs to the path, not the query: "a/tool.7z?v=1" becomes "a/tool.7z.sig?v=1".
std::string RmbgSignatureUrl(const std::string& url) {
  const size_t q = url.find('?');
  if (q == std::string::npos) return url + ".sig";
  return url.substr(0, q) + ".sig" + url.substr(q);
}

// ---- TRemover ----

TRemover::TRemover(TRMBG_Manager* manager, const std::string& output, const std::string& input, int32_t size,
                   const std::string& toolPath)
    : FManager(manager), FOutput(output), FInput(input), FToolPath(toolPath), FSize(size) {
  // The log is looked for in the program's own folder, which Execute also makes its working
  // folder.
  FLogPath = (fs::path(toolPath).parent_path() / "rmbg.log").string();
}

TRemover::~TRemover() { Kill(); }

TRmbgStage TRemover::ReadProgress() const {
  if (!Exists(FLogPath)) return {0, "Init"};
  return StageOfLog(ReadAll(FLogPath));
}

// True means that no child is left to wait for. WNOHANG keeps the call from blocking the message
// loop, and ECHILD covers a child that was already collected elsewhere.
bool TRemover::PollChild() {
  if (FPid <= 0) return true;
  int status = 0;
  const pid_t r = waitpid(FPid, &status, WNOHANG);
  if (r == FPid || (r < 0 && errno == ECHILD)) {
    // Forgetting the number at once matters, since the system may give it to another process and
    // Kill would then hit that one.
    FPid = -1;
    return true;
  }
  return false;
}

void TRemover::Kill() {
  // The guard is essential: kill with -1 would signal every process the user may signal, and with
  // 0 the caller's own group.
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  int status = 0;
  // Waits for the killed child, so no zombie process remains.
  waitpid(FPid, &status, 0);
  FPid = -1;
}

// Runs the program to its end while messages are still handled. Because of that, Abort can be
// called from an event in the middle: it clears FPid, the next timer tick sees no child and the
// loop ends.
void TRemover::Execute() {
  FRunning = true;
  std::error_code ec;
  // A log left from an earlier run could still contain "stop" and would end the wait at the first
  // tick.
  fs::remove(FLogPath, ec);
  const auto start = Clock::now();
  const std::string size = std::to_string(FSize);
  FManager->Fire({1, false, 0, FToolPath + " " + size + " " + FInput + " " + FOutput});

  // Argument list, the tool's folder as working folder, no terminal: the
  // tool's output goes to /dev/null so it never stalls on a full pipe.
  std::vector<std::string> args = {FToolPath, size, FInput, FOutput};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until the program is started.
  // Arguments go over without a shell, so spaces in paths need no quoting.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string folder = fs::path(FToolPath).parent_path().string();
  // The child resolves relative paths from this folder, so input and output should be absolute.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, FToolPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) {
    FPid = pid;
    // No stage has the value -1, so the first tick reports a stage even if it is 0.
    int32_t last = -1;
    bool stopped = false, ended = false;
    const auto deadline = start + std::chrono::milliseconds(FManager->RemoveTimeoutMs);
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.OnTimer = [&](TComponent*) {
      const TRmbgStage s = ReadProgress();
      if (s.Value != last) {
        last = s.Value;
        FManager->Fire({1, false, s.Value, "Remove / " + s.Name});
      }
      if (s.Value == 100) stopped = true;
      ended = PollChild();
    };
    timer.SetEnabled(true);
    // The timer fires from within ProcessMessages, so leaving that call out would freeze both
    // flags and run into the deadline. The short sleep keeps the loop from using a whole processor
    // core.
    while (!stopped && !ended && Clock::now() < deadline) {
      Application.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    timer.SetEnabled(false);
    // After "stop" the tool ends by itself; a tool that hangs is ended.
    while (FPid > 0 && !PollChild() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Kill();
  }
  // Sent even if the program could not be started; the second value then reports failure because
  // the output is missing.
  FManager->Fire({1, !Exists(FOutput), 100, FOutput + " " + Seconds(start)});
  FRunning = false;
}

// ---- TRMBG_Manager ----

TRMBG_Manager::TRMBG_Manager() : PublicKeyHex(UpdatePublicKeyHex()) {}

// Ends a program that is still running, so it doesn't outlive the manager.
TRMBG_Manager::~TRMBG_Manager() { Abort(); }

void TRMBG_Manager::Fire(const TRMBG_Event& e) {
  if (OnEvent) OnEvent(this, e);
}

void TRMBG_Manager::SetFolder(const std::string& folder) {
  FToolFolder = folder;
  // Other methods append file names directly, so the folder must end in a slash. An empty folder
  // stays empty and makes IsInstalled and Download return false.
  if (!FToolFolder.empty() && FToolFolder.back() != '/') FToolFolder += '/';
  if (!FToolFolder.empty()) EnsureDir(FToolFolder);
}

// Needs both the archive and its ".sig" file, and reads both completely into memory for the check.
bool TRMBG_Manager::VerifyArchive(const std::string& archive) const {
  if (!Exists(archive) || !Exists(archive + ".sig")) return false;
  std::string error;
  return VerifyDownload(ReadAll(archive), ReadAll(archive + ".sig"), "Remover", -1, PublicKeyHex, error);
}

// Goes from cheap to costly: the files must exist, the program must be executable, and only then
// is the whole archive read for its signature. The archive therefore has to stay on disk after
// unpacking.
bool TRMBG_Manager::IsInstalled(const std::string& url) {
  const std::string name = RmbgArchiveName(url);
  if (FToolFolder.empty() || name.empty()) return false;
  const std::string archive = FToolFolder + name;
  if (!Exists(archive) || !Exists(MarkerOf(archive))) return false;
  struct stat st {};
  const std::string tool = FToolFolder + "rmbg";
  // lstat doesn't follow links, so a symbolic link named "rmbg" does not count as the program.
  if (lstat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) return false;
  return VerifyArchive(archive);
}

// If unpacking fails, no marker is written, so the next call downloads the archive again.
bool TRMBG_Manager::Install(const std::string& url) {
  if (IsInstalled(url)) return true;
  if (!Download(url)) return false;
  return Unpack(FToolFolder + RmbgArchiveName(url));
}

// Fills the first half of the install progress, 0 to 50; Unpack reports the second half. On
// failure neither the archive nor its signature is kept.
bool TRMBG_Manager::Download(const std::string& url) {
  const std::string name = RmbgArchiveName(url);
  if (FToolFolder.empty() || name.empty() || !EnsureDir(FToolFolder)) return false;
  const std::string archive = FToolFolder + name;
  const auto start = Clock::now();
  FLastDownloadPercent = -1;
  auto fetch = [this](const std::string& from, const std::string& to, bool progress) {
    std::error_code ec;
    // Removing the old file first means that the Exists test below can only be met by a newly
    // written one.
    fs::remove(to, ec);
    FHttp.URL_Request = from;
    FHttp.XferType = xtFile;
    FHttp.Result_File = to;
    FHttp.XferStatus = nullptr;
    if (progress)
      FHttp.XferStatus = [this](THTTP*, const THTTPProgressInfo& s) {
        // 60 of 120 bytes give 25. An unknown total of 0 gives 0 instead of dividing by zero, and
        // the clamp holds the value at 50 if more bytes arrive than announced.
        int32_t p = s.BytesTotal == 0 ? 0 : static_cast<int32_t>(std::nearbyint(double(s.BytesDone) * 50 / s.BytesTotal));
        p = std::clamp(p, 0, 50);
        // Data arrives in many small parts, so an event is sent only when the whole number
        // changes.
        if (p == FLastDownloadPercent) return;
        FLastDownloadPercent = p;
        Fire({0, false, p, "Download"});
      };
    FHttp.SetActive(true);
    FHttp.SetActive(false);
    FHttp.XferStatus = nullptr;
    return FHttp.LastTransferOK() && Exists(to);
  };
  // The signature is requested only after the archive has arrived, and without progress so that
  // the bar doesn't run twice.
  const bool got = fetch(url, archive, true) && fetch(RmbgSignatureUrl(url), archive + ".sig", false);
  Fire({0, false, 50, "Download " + Seconds(start)});
  // Downloaded code runs only after its signature verifies.
  if (!got || !VerifyArchive(archive)) {
    std::error_code ec;
    fs::remove(archive, ec);
    fs::remove(archive + ".sig", ec);
    return false;
  }
  return true;
}

bool TRMBG_Manager::Unpack(const std::string& archive) {
  // Checks the signature again, as this method can be called without Download before it.
  if (!Exists(archive) || !VerifyArchive(archive)) return false;
  const auto start = Clock::now();
  const std::string marker = MarkerOf(archive);
  std::error_code ec;
  // The old marker goes before anything is extracted and the new one is written at the end, so an
  // interrupted unpacking doesn't pass for an installation.
  fs::remove(marker, ec);
  std::vector<TArchiveEntry> entries;
  const std::string bytes = ReadAll(archive);
  TComp7z::ListEntries(bytes, entries);
  const std::string total = std::to_string(entries.size());
  Fire({0, false, 50, "Decompress 0/" + total});
  TComp7z zip;
  if (!zip.ExtractAllFromMemory(bytes, FToolFolder)) return false;
  Fire({0, false, 100, "Decompress " + total + "/" + total});
  // Only the tool itself becomes executable, for its owner.
  const std::string tool = FToolFolder + "rmbg";
  struct stat st {};
  // Tested before chmod because chmod follows symbolic links and would change the target instead.
  if (lstat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Takes write permission from group and others and gives the owner read and execute: 0664
  // becomes 0744.
  if (chmod(tool.c_str(), (st.st_mode & 0755 & ~(S_IWGRP | S_IWOTH)) | S_IRUSR | S_IXUSR) != 0) return false;
  if (!WriteFileReplacing(marker, DateTimeText(":", Now()) + " Installed")) return false;
  Fire({0, false, 100, "Zip " + Seconds(start)});
  return true;
}

// Returns whether the output exists. The old output is deleted first, so a file found at the end
// comes from this run.
bool TRMBG_Manager::Remove(const std::string& input, const std::string& output, int32_t size) {
  std::error_code ec;
  fs::remove(output, ec);
  // Execute handles messages while it waits, so a second request can arrive during a run; it is
  // turned away here.
  if (!Exists(input) || FRemover) return false;
  TRemover remover(this, output, input, size, FToolFolder + "rmbg");
  // Points to a local object and lets Abort reach it. It has to be cleared before that object goes
  // out of scope.
  FRemover = &remover;
  remover.Execute();
  FRemover = nullptr;
  return Exists(output);
}

// Does nothing unless a removal is running. Execute notices the missing child and returns
// normally.
void TRMBG_Manager::Abort() {
  if (FRemover) FRemover->Kill();
}

// Passes the picture through temporary files in the tool folder. onWhite is filled for both
// formats once the cut-out is loaded, even if writing out fails afterwards; on an earlier failure
// it keeps its old content.
bool RunBackgroundRemoval(TRMBG_Manager& manager, const TBitmap32& picture, const std::string& out, bool png,
                          TBitmap32& onWhite) {
  const std::string tempJpg = manager.ToolFolder() + "temp.jpg", tempPng = manager.ToolFolder() + "temp.png";
  if (!SaveJpegFile(&picture, tempJpg, 99)) return false;
  if (!manager.Remove(tempJpg, tempPng, 512)) {
    RemoveFile(tempJpg, 1);
    return false;
  }
  TBitmap32 cut;
  if (!LoadImageFile(tempPng, cut, 0) || cut.Empty()) {
    RemoveFile(tempJpg, 1);
    RemoveFile(tempPng, 1);
    return false;
  }
  // The blending below needs the alpha channel, so other formats are converted first.
  if (cut.PixelFormat() != pf32bit) cut.SetPixelFormat(pf32bit);
  std::unique_ptr<TBitmap32> white;
  NewBitmap32Filled(white, cut.Width(), cut.Height(), 0xFFFFFFFFu);
  DrawBitmapAlpha(white.get(), 0, 0, &cut, 255);
  onWhite = *white;
  RemoveFile(tempJpg, 1);
  bool ok;
  // JPEG has no transparency, so it gets the version on white. PNG output is a copy of the
  // program's own file and keeps its transparent background.
  if (!png) {
    RemoveFile(tempPng, 1);
    ok = SaveJpegFile(&onWhite, out, 98);
  } else {
    ok = CopyFileTo(tempPng, out, true);
  }
  return ok;
}

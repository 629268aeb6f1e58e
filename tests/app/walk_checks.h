// The customer walk of the editor window (walk_test.cpp): the walker picks
// and sends the steps, the checker holds the editor to its promises after
// each of them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/doc_records.h"
#include "imaging/bitmap32.h"
#include "platform/base_types.h"

class TForm_Brevano;
class TForm_Editor;
class TControl;
class QWidget;
class QWindow;

namespace walk {

// A page as the undo ring keeps it: the record without decoded pictures.
using TPageCopy = std::unique_ptr<TPxPageRec>;
TPageCopy CopyOfPage(const TPxPageRec& page);
// Empty when equal, else where they first differ (object, slot, field);
// without withSelection the selection marks of a press are left out.
std::string PageDifference(const TPxPageRec& a, const TPxPageRec& b, bool withSelection = false);

// Lengths of unit u in millimetres, by the test's own table; pixels at dpi.
double MillimetresPer(uint8_t u, double dpi);
// The page as a design of another shop has it: the page in pageUnit and
// object o's coordinates in unitOf(o) (its slots' too); every length is
// converted by the table above, pixels at 75 dpi, the view's resolution (a
// page in pixels gets that resolution).
void SetPageUnits(TPxPageRec& page, uint8_t pageUnit, const std::function<uint8_t(int32_t)>& unitOf);
// Where object o's bounds (slot 0's image for pictures) lie in the editing
// view, by the test's own mapping of its unit to the view.
TRect ViewBoundsOf(const TPxPageRec& page, int32_t o);
// Browser entry (1-based) dragged onto the view point at: a new photo there
// (an empty place) or into what lies there.
bool DragPhotoOnto(int32_t entry, TPoint at);

// What a step did, as far as the checks need to know.
enum class TStepKind {
  Edit,        // any input on the current page; one undo step when it changed it
  Undo,
  Redo,
  Saved,       // the design was saved (the undo ring is emptied)
  Reopened,    // the saved design was opened again
  Several,     // a step that goes through pages itself (auto-fill)
};

// The answer a step must give: a page bar command, a drag that the strip
// refuses, and so on, either change something or show a message.
struct TStepRecord {
  std::string Name;
  TStepKind Kind = TStepKind::Edit;
  bool MustAnswer = false;
  std::string SavedFile;  // Saved: the file written; Reopened: the file opened
  uint8_t Compression = 2;  // Saved: the file's compression
  // The view is held to a fresh render after this step whatever the step
  // count (page, background, colour, zoom and scroll steps).
  bool ViewStep = false;
  // A colour the step gave (TColor, 0x00BBGGRR): the current page's plain
  // background, or the colour of object ColouredObj.
  bool Coloured = false;
  TColor Colour = 0;
  int32_t ColouredObj = -1;  // -1: the background
};

class TChecker final {
public:
  TChecker(TForm_Brevano& form, const std::filesystem::path& dir, std::string logFile);
  ~TChecker();

  // Before a step: what the checks compare the step's result with.
  void Before();
  // Whether the editor changed since Before(): its page, its pages or its
  // undo ring (input sent by an action that then gave up).
  bool Touched() const;
  // After a step: every invariant; the failures, each its own line.
  std::vector<std::string> After(const TStepRecord& step);
  // Checks inside a modal window opened by a step (see walk_steps.cpp).
  std::vector<std::string>& ModalFailures() { return FModalFailures; }
  int64_t Checks() const { return FChecks; }
  void Count(int64_t n = 1) { FChecks += n; }

  // The pages as they are, as the file just written holds them (a step that
  // saves on its own).
  void TakeSavedPages(const std::string& file);
  // Picture imgID shows its red corner at corner (0 top left, 1 top right,
  // 2 bottom right, 3 bottom left) wherever it lies unturned and unflipped.
  void ExpectTurned(int32_t imgID, int corner) { FTurned[imgID] = corner; }
  // Those pictures on the current page, in the view; the failures.
  std::vector<std::string> CheckTurnedPhotos();
  // Page p rendered as the strip renders it.
  void FreshThumb(int32_t page, TBitmap32& fresh);
  // Every strip thumbnail rendered afresh (pages the test itself rewrote).
  void RenewThumbs();
  // The page strip's thumbnail of page p against a fresh render of it; empty when equal.
  std::string ThumbDifference(int32_t page);
  // Saves the design as the editor does before an upload and checks the file.
  std::vector<std::string> CheckSavedFile(const std::string& file);
  // The page records of an uncompressed or run-length file read by the
  // format's layout, each against the page in memory; empty when equal.
  std::vector<std::string> CheckFileBlocks(const std::string& file);
  // The view's page area against a render of it made after the tile cache
  // is dropped; empty when equal.
  std::string ViewDifference();
  // Pixels of the view, the strip and a 216 dpi render where the step's
  // colour must show, against the colour value itself.
  std::vector<std::string> CheckColour(const TStepRecord& step);

private:
  void ResetHistory(bool withArrival);
  void SyncHistoryFromRing();
  // The current page (or state) as the ring's next state.
  void PushHistory(const TPxPageRec* state = nullptr);
  std::string UndoButtonsMismatch() const;

  TForm_Brevano& FForm;
  std::filesystem::path FDir;
  std::string FLogFile;
  size_t FLogSize = 0;
  int64_t FChecks = 0;
  std::vector<std::string> FModalFailures;
  // Before the step.
  int32_t FCurPage = -1, FPageCount = 0;
  std::vector<TPageCopy> FPages;
  size_t FShown = 0;
  // The states the undo ring should hold for the current page, and where it stands.
  std::vector<TPageCopy> FHistory;
  int32_t FPosition = 0;
  // The current page after the last step: what tells a change.
  TPageCopy FLastSeen;
  // The ring after the last step: where it stood and the state there.
  int32_t FRingCount = 0, FRingPosition = 0;
  TPageCopy FRingTop;
  // After a save the ring is empty while the buttons still show what they
  // showed: they follow the ring again from its next step.
  bool FButtonsUnknown = false;
  // Pages whose strip thumbnail was found equal to a fresh render, by their record.
  std::vector<TPageCopy> FThumbChecked;
  // The pages as each saved file was written, by file.
  std::map<std::string, std::vector<TPageCopy>> FSavedPages;
  int64_t FSteps = 0;
  std::map<int32_t, int> FTurned;
};

class TWalker final {
public:
  TWalker(TForm_Brevano& form, TChecker& checker, uint32_t seed, const std::filesystem::path& dir);
  // The steps, each followed by the checks; false when a promise was broken.
  bool Run(int steps);
  int StepsDone() const { return FDone; }
  // Seed, the failure and the steps that led to it.
  std::string Report() const;

private:
  struct TAction {
    const char* Name;
    int Weight;
    std::function<bool(TStepRecord&)> Run;  // false: not possible now, nothing sent
  };
  void AddActions();
  int Pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(FRng); }
  bool Chance(int percent) { return Pick(100) < percent; }
  // Clicks one of the page's texts, picked at random; its index, or -1 when
  // the page has none that can be clicked.
  int32_t ClickSomeText();

  TForm_Brevano& FForm;
  TChecker& FChecker;
  uint32_t FSeed;
  std::mt19937 FRng;
  std::filesystem::path FDir;
  std::vector<TAction> FActions;
  // Directed steps: actions (by name) that the next steps take in turn.
  std::vector<std::string> FQueue;
  const TAction* Find(const std::string& name) const;
  std::vector<std::string> FSteps;
  // Each broken promise once (digits left out), with its first step and how often.
  struct TFailure {
    std::string Key, Text;
    int FirstStep = 0, Times = 0;
  };
  std::vector<TFailure> FFailures;
  int FDone = 0;
  int FSaves = 0;
};

}  // namespace walk

// What the main window asks of the editor window: the result record of a
// save as page images and the small interface through which the page
// commands reach the editor. The editor window implements it; the main
// window refuses the commands that need it while none is set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TRender {
  bool Done = false;       // every page was rendered and written
  std::string QFDPath;     // the document saved before rendering
  std::string ImagePath;   // chosen folder + name + extension
  std::vector<std::string> Pairs;  // one per page: temporary file "::" final file
  // Why a run that was asked for did not complete: the file concerned and the
  // reason, in the customer's words. Empty when done or cancelled by the customer.
  std::string Failed;
};

class TEditorCommands {
public:
  virtual ~TEditorCommands() = default;
  // Empties the editor.
  virtual void ResetDocument() = 0;
  // Opens a design document (a downloaded design, complete on disk).
  virtual void OpenDesign(const std::string& fileName) = 0;
  // Lays out the editor's title bar and shows the product and design names.
  virtual void OP_Body_Menu_TopResize() = 0;
  // Asks for a target, saves the document and renders every page into
  // temporary files; render.Done only when every page was written.
  virtual void SaveAsImages(TRender& render) = 0;
  // Saves and uploads the document to the upload URL: 1 success, 0 failure.
  virtual uint8_t UploadDesign(const std::string& url) = 0;
  // True when no design is open.
  virtual bool IsDocEmpty() = 0;
};

// The frame the photo tool dialogs share: the top bar with its title, the
// left pane (222 px) beside a 5 px grey strip, and the body with the work
// view above the bottom bar (status memo, help button, "파일저장").
#pragma once
#include <functional>
#include <string>

#include "app/tools/photo_picker.h"
#include "app/tools/tool_look.h"
#include "app/tools/work_view.h"
#include "platform/panel.h"

class TToolDialog : public TForm {
public:
  TToolDialog(TComponent* AOwner, const std::string& caption, const std::string& title);
  ~TToolDialog() override;

  TPanel* OP_Top = nullptr;
  TToolLabel* Lbl_Title = nullptr;
  TPanel* Pnl_Left = nullptr;
  TPanel* Pnl_Body = nullptr;
  TView* View = nullptr;
  TPanel* Pnl_Bottom = nullptr;
  TToolMemo* Memo_Status = nullptr;
  TBtn* Btn_Help = nullptr;
  TBtn* Btn_Ok = nullptr;
  // The top bar's "X" of the borderless look (null without it).
  TBtn* Btn_Close = nullptr;

  const std::string& PhotoFile() const { return FPhotoFile; }
  // The shop's help page path ("/help/help11.html").
  const std::string& HelpPage() const { return FHelpPage; }
  // The help button: the help window with HelpPage.
  void ShowHelp();
  // Runs once, at the first activation.
  void FormActivate();

  void Resize() override;

protected:
  // The look of the program's borderless dialogs: no frame, corners rounded
  // 15 x 15 and pixels of the key colour left out of the window's shape;
  // the top bar drags the window and its "X" closes it.
  void UseBorderlessLook();
  virtual void FirstActivate() {}
  std::string FPhotoFile;
  std::string FHelpPage;
  bool FActivated = false;
  bool FBorderless = false;
};

// The key colour of the borderless dialogs: pixels of it are see-through.
constexpr TColor ToolDialogKeyColor = 0xFDFEFF;

// Replaces how help buttons open a page of the shop's help site (tests);
// unset, the help window shows it modally.
extern std::function<void(TComponent* Owner, const std::string& Path)> ToolHelpHandler;

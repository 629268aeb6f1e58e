// The full-page preview: a maximised, stay-on-top window that borrows the
// editor's page editor and page strip (re-parented into its panels, their
// owners unchanged), shows the design read-only, pages with Prev and Next
// and closes on Escape; everything is given back when it closes.
#pragma once
#include <string>

#include "platform/controls.h"

class TBtn;
class TObjPanel;
class TObjViewer;
class TProgressOSX;

// A single line of centred text.
class TDlgLabel final : public TCustomControl {
public:
  explicit TDlgLabel(TComponent* AOwner) : TCustomControl(AOwner) {}
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& text);
  TFont Font;

protected:
  void Paint() override;

private:
  std::string FCaption;
};

class TForm_Dlg_Preview final : public TForm {
public:
  TForm_Dlg_Preview(TComponent* AOwner, TObjViewer* ov);

  TObjPanel* Op_Header = nullptr;
  TBtn* Btn_Win_Close = nullptr;
  TProgressOSX* ProgBar = nullptr;
  TObjPanel* OP_ObjViewer = nullptr;
  TObjPanel* OP_ControlPnl = nullptr;
  TBtn* Btn_PagePrev = nullptr;
  TDlgLabel* Lbl_Page_Info = nullptr;
  TBtn* Btn_PageNext = nullptr;
  TObjPanel* OP_Preview = nullptr;

  // The page label ("3 / 12"), placed at Btn_PagePrev's left + 37.
  void SetPageInfo(const std::string& text);
  void Btn_PagePrevBtnClick();
  void Btn_PageNextBtnClick();
  void Btn_Win_CloseClick();
  void FormResize();
  void KeyPress(char16_t& Key) override;
  void Resize() override;

private:
  void ShowCurrentPage();
  TObjViewer* FOV;
};

// The open preview window, null otherwise (the editor's change handler keeps
// its page label current).
extern TForm_Dlg_Preview* Form_Dlg_Preview;

// The preview of editor's page editor ov and page strip previews: remember
// their parents, open the window over the editor, move them in, preview
// mode and read-only on, show it modally, then undo all of it and free the
// window. The caller presses and releases its preview button around it.
void RunPreviewWindow(TForm* editor, TObjViewer* ov, TControl* previews);

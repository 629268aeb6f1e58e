// The editor window: the workspace around the page editor, layer list, page
// strip, photo browser and palettes, embedded in the main window's "Editor"
// page. Its first activation installs the fonts, fills the palettes from the
// shop's resource lists and loads the object templates. It is the main
// window's editor interface.
//
// Units: window.cpp (frame, activation, menus, sizing), palettes.cpp
// (theme pickers, drag sources), drops.cpp (designs and drops),
// panels.cpp (property panels), pages.cpp and render.cpp
// (page bar, saving as pictures, upload).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/commands.h"
#include "document/doc_records.h"
#include "foundation/http_transfer.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TBtn;
class TColorRectPicker;
class TEdit;
class TFlatComboBox;
class TForm_cDlg_Progress;
class TMemo;
class TPickerColor;
class TSpinNum;
class TTraceBarEx;
struct THTTPProgressInfo;
namespace VCL_ObjViewer {
struct TSelectInfo;
}
class TImgList;
class TLabel;
class TNotebook;
class TObjLayerList;
class TObjPanel;
class TObjPreviews;
class TObjViewer;
class TPanel;
class TPickerList;
class TProgressOSX;
class TScrollBar_Skin;
class TSplitter;
class TTimer;
class TDragDropImg;
class TDragDrop_Comp;
namespace VCL_PhotoBrowser {
class TPhoto_Browser;
}
using VCL_PhotoBrowser::TPhoto_Browser;
namespace VCL_ShellTree {
class TShellTree;
}
namespace VCL_ObjPreviews {
enum TSwapMove : uint8_t;
}

// The layout-template server; empty: the scheme and host of URL_Resources.
struct TEditorDropSettings {
  std::string LayoutServer;
};
extern TEditorDropSettings EditorDropSettings;
// The layout document for that many photos: p0101 .. p1001.
std::string LayoutTemplateURL(size_t photoCount);

class TForm_Editor final : public TForm, public TEditorCommands {
public:
  explicit TForm_Editor(TComponent* AOwner);
  ~TForm_Editor() override;

  // ---- state -------------------------------------------------------------------------
  bool FirstActivate = true;
  TDragInfo DragInfo;
  TProgressOSX* TransferProgress = nullptr;
  TProgressOSX* ActivationProgress = nullptr;
  TControl* HostWindow = nullptr;
  TControl* NotifyWindow = nullptr;
  TBitmap32 LoadBitmap;
  uint8_t LanguageIndex = 0;
  // The distinct tags of the object templates.
  std::vector<std::string> TemplateTags;
  // The page editor's pop-up captions of the last ApplyLanguage: item name, text.
  std::vector<std::pair<std::string, std::string>> PopupMenuCaptions;
  // The folder last handed to the photo browser, and where the browser's
  // folder and sort requests go.
  std::string RequestedFolder;
  std::function<void(const std::string& folder)> OnRequestDirectory;
  std::function<void(int item, int order)> OnSortBy;
  // The browser's hover preview: show at the screen point with the file, or hide.
  std::function<void(TPoint screenPoint, bool show, const std::string& fileName)> OnHoverPreview;

  // ---- header (hidden by the host) ----------------------------------------------------
  TObjPanel* Op_Top_Header = nullptr;
  TLabel* Lbl_Status = nullptr;
  TLabel* Lbl_ImgCnt = nullptr;
  TLabel* Lbl_ImgNeed = nullptr;
  TLabel* Lbl_ImgTot = nullptr;
  TObjPanel* OP_Top_Header_Right = nullptr;
  TBtn* Btn_Win_Minimize = nullptr;
  TBtn* Btn_Win_Maximize = nullptr;
  TBtn* Btn_Win_Close = nullptr;

  // ---- left menu ------------------------------------------------------------------------
  TObjPanel* Op_Menu_00_Base = nullptr;
  TBtn* Btn_Menu_01_Photo = nullptr;
  TBtn* Btn_Menu_02_Frame = nullptr;
  TBtn* Btn_Menu_03_Text = nullptr;
  TBtn* Btn_Menu_04_Lines = nullptr;
  TBtn* Btn_Menu_05_Symbol = nullptr;
  TBtn* Btn_Menu_06_Shape = nullptr;
  TBtn* Btn_Menu_07_Layout = nullptr;
  TBtn* Btn_Menu_08_Product = nullptr;
  TBtn* Btn_Menu_09_Icon = nullptr;
  TBtn* Btn_Menu_10_Infograph = nullptr;
  TBtn* Btn_Menu_11_Vector = nullptr;
  TBtn* Btn_Menu_12_BackGround = nullptr;
  TBtn* Btn_Menu_13_Help = nullptr;
  // Buttons 01..13 in order.
  std::array<TBtn*, 13> MenuButtons{};

  // ---- property notebook ----------------------------------------------------------------
  TNotebook* NB_Property = nullptr;
  // Page 0, the photo source panel.
  TObjPanel* OP_User_Photo = nullptr;
  TBtn* Btn_Load_Local = nullptr;
  TNotebook* NB_UserPhoto = nullptr;
  VCL_ShellTree::TShellTree* ShellTree = nullptr;
  TSplitter* Split_Menu_Horz = nullptr;
  TObjPanel* Op_LtMenu_Photo = nullptr;
  TObjPanel* Op_Photo_Middle_Hi = nullptr;
  TBtn* Btn_Sort_By_Name = nullptr;
  TBtn* Btn_Sort_By_Date = nullptr;
  TObjPanel* Op_Photo_Middle_Lo = nullptr;
  TBtn* Btn_Xfer = nullptr;
  TBtn* Btn_Retouch_Dir = nullptr;
  TNotebook* NB_Browser = nullptr;
  // The photo browser of page "Local" of NB_Browser; null until the photo
  // browser control is part of the program.
  TPhoto_Browser* BrowserAll = nullptr;
  // Pages 1, 3..11: the palettes and their theme pickers.
  TImgList* IL_02_Frame = nullptr;
  TImgList* IL_04_Line = nullptr;
  TImgList* IL_05_Symbol = nullptr;
  TImgList* IL_06_Shape = nullptr;
  TImgList* IL_07_Layout = nullptr;
  TImgList* IL_08_Product = nullptr;
  TImgList* IL_09_Icon = nullptr;
  TImgList* IL_10_Infograph = nullptr;
  TImgList* IL_11_Vector = nullptr;
  TImgList* IL_12_BackGround = nullptr;
  // The theme pickers over the palettes; only the program changes the
  // disabled background picker.
  TPickerList* PL_Line_Thema = nullptr;
  TPickerList* PL_Symbol_Thema = nullptr;
  TPickerList* PL_Shape_Thema = nullptr;
  TPickerList* PL_Layout_Thema = nullptr;
  TPickerList* PL_Product_Thema = nullptr;
  TPickerList* PL_Icon_Thema = nullptr;
  TPickerList* PL_Infograph_Thema = nullptr;
  TPickerList* PL_Vector_Thema = nullptr;
  TPickerList* PL_BackGround_Thema = nullptr;
  // The background panel's buttons (page 11).
  TBtn* Btn_Prop_BackGround_Image = nullptr;
  TBtn* Btn_Prop_BackGround_Color = nullptr;

  // ---- body -----------------------------------------------------------------------------
  TSplitter* Split_Body_Vert = nullptr;
  TPanel* Op_Left_Filler = nullptr;
  TPanel* OP_Right_Filler = nullptr;
  TObjPanel* Op_MainBody = nullptr;
  TObjPanel* OP_Body_Menu_Top = nullptr;
  TLabel* Lbl_AlbumTitle = nullptr;
  TLabel* Lbl_Price_Sum = nullptr;
  TLabel* Lbl_Price_Info = nullptr;
  TObjPanel* Img_Back_UndoRedo = nullptr;
  TBtn* Btn_Menu_Undo = nullptr;
  TBtn* Btn_Menu_Redo = nullptr;
  TBtn* Btn_Menu_LongLeg = nullptr;
  TBtn* Btn_Menu_Retouch = nullptr;
  TBtn* Btn_Menu_Thumbnail = nullptr;
  TBtn* Btn_Menu_BGRemove = nullptr;
  TBtn* Btn_Menu_Preview = nullptr;
  TBtn* Btn_Menu_Order = nullptr;
  TControl* OV_Body_Edit = nullptr;
  TObjViewer* OV = nullptr;
  TPanel* Pnl_Layer = nullptr;
  TObjPanel* Img_Layer_V = nullptr;
  TObjPanel* Img_Layer_H = nullptr;
  TObjLayerList* ObjLayer = nullptr;
  TObjPanel* OP_Bottom = nullptr;
  TObjPanel* OP_Bottom_Menu = nullptr;
  TBtn* Btn_Page_Add = nullptr;
  TBtn* Btn_Page_Del = nullptr;
  TBtn* Btn_Page_Copy = nullptr;
  TBtn* Btn_Page_Prev = nullptr;
  TLabel* Lbl_Page_Info = nullptr;
  TBtn* Btn_Page_Next = nullptr;
  // The page strip; null until the strip control is part of the program.
  TObjPreviews* Previews = nullptr;

  // ---- non-visual -------------------------------------------------------------------------
  TDragDropImg* DragDrop = nullptr;
  THTTP HTTP;
  TTimer* Timer_Selected = nullptr;
  TTimer* Timer_Refresh = nullptr;
  TTimer* Timer_SelfClose = nullptr;
  // Flat scroll bars over the folder tree and the text panel's memo.
  TScrollBar_Skin* Skin_ShellTree = nullptr;
  TScrollBar_Skin* Skin_Memo = nullptr;
  // Created at the first activation; null until the in-program drag
  // component is part of the program.
  TDragDrop_Comp* DragDropComp = nullptr;

  // ---- frame and activation (window.cpp) -------------------------------------------
  void FormActivate();
  void HideWindowButtons();
  void ShowInfo(const std::string& caption, const std::string& text);
  bool AskYesNo(const std::string& caption, const std::string& text);
  void SelectMenuButton(int n);
  void SetLayerPanel(int mode);
  static void SetPercentCaption(TProgressOSX* bar, const std::string& prefix, int32_t max, int32_t position);
  static std::string PercentCaption(const std::string& prefix, int32_t max, int32_t position);
  void ApplyLanguage(uint8_t index);
  // The left menu button n (1..13) was clicked.
  void MenuButtonClick(int n);
  void Btn_Load_LocalClick();
  // A folder chosen in the shell tree; the tree's history event passes its path.
  void ShellTreeHistory(const std::string& folder);
  void Btn_Sort_By_NameClick();
  void Btn_Sort_By_DateClick();
  void Btn_Menu_PreviewClick();
  void OVImageStatus(int32_t imgCnt, int32_t imgTot);
  void OP_Body_Menu_TopResize() override;
  void OP_Bottom_MenuResize();
  void Op_Menu_00_BaseResize();
  void FormCloseQuery(bool& canClose);
  // A change of the window state (a maximise starts Timer_Refresh).
  void WindowStateChanged(TWindowState state);
  // The preview routine Btn_Menu_Preview runs: the full-page preview window.
  std::function<void()> ShowFullPreview;

  // ---- palettes and drag sources (palettes.cpp) -------------------------------------
  void FillThemePicker(const std::vector<std::string>& lines, int count, TPickerList* picker, int column);
  void PL_Line_ThemaChange();
  void PL_Symbol_ThemaChange();
  void PL_Shape_ThemaChange();
  void PL_Layout_ThemaChange();
  void PL_Product_ThemaChange();
  void PL_Icon_ThemaChange();
  void PL_Infograph_ThemaChange();
  void PL_Vector_ThemaChange();
  void PL_BackGround_ThemaChange();
  void SyncThemesToPageKind(int32_t page);
  // The photo browser's drag: its selected files and their drag picture.
  void BrowserAllStartDrag();
  void StartPhotoDrag(const std::vector<std::string>& files, const std::shared_ptr<TBitmap32>& picture);
  void IL_02_FrameStartDrag();
  void IL_04_LineStartDrag();
  void IL_05_SymbolStartDrag();
  void IL_06_ShapeStartDrag();
  void IL_07_LayoutStartDrag();
  void IL_08_ProductStartDrag();
  void IL_09_IconStartDrag();
  void IL_10_InfographStartDrag();
  void IL_11_VectorStartDrag();
  void IL_12_BackGroundStartDrag();
  // Called by each drag source after the drag record is written; the
  // in-program drag component takes it from there.
  std::function<void(const TDragInfo& info)> OnDragStarted;

  // ---- designs and drops (drops.cpp) ------------------------------------------------
  void ResetDocument() override;
  void OpenDesign(const std::string& fileName) override;
  bool IsDocEmpty() override;
  bool LoadIntoViewer(const std::string& fileName, TProgressOSX* bar, int mode);
  // After a load that kept only part of a cut file (QfdLastLoadWasCut): tells
  // the customer.
  void TellDamagedDesign();
  bool ApplyLayoutFromUrl(const std::string& url, TProgressOSX* bar);
  bool DownloadToFolder(const std::string& url, TProgressOSX* bar, std::string& fileName, const std::string& folder);
  bool DownloadBitmap(const std::string& url, TBitmap32& bmp);
  void HTTPXferStatus(const THTTPProgressInfo& status);
  void OVDragDrop(TComponent* Sender, TComponent* Source, int32_t X, int32_t Y);
  void DragDropCompDrop(TControl* target, TControl* source, TPoint targetXY);
  void DragDropDropFile(const std::vector<std::string>& files, TPoint screenPoint);
  void Btn_XferBtnClick();
  // The host's progress box, docked while a design loads.
  TForm_cDlg_Progress* ProgressBox = nullptr;
  // Reports, during a load, whether the shade and the progress box show.
  std::function<void(bool shade, bool box)> OnLoadShown;

  // ---- property panels (panels.cpp) --------------------------------------------------
  void OVSelect(const VCL_ObjViewer::TSelectInfo& info);
  void FillPanelsFromSelection(const VCL_ObjViewer::TSelectInfo& info);
  void ShowPanelForObject(int code, const std::string& hint);
  void OVDelete();
  void ApplyImageFilters(int32_t iObj, int32_t iPiP);
  void EffectButtonClick(TBtn* button);
  // The sharpen bar's step for a value; arrow -1 left, 1 right, 0 the bar itself.
  static int32_t SnapSharpen(int32_t value, int arrow);
  void TB_Prop_Img_SharpenChange(int32_t value, int arrow);
  void TB_Prop_Img_ZoomChange(int32_t value);
  void Ed_Img_AngleEnter();
  void ResetTextMemo();
  void Memo_Prop_Txt_TextClick();
  void Memo_Prop_Txt_TextChange();
  void ApplyTextPanelToObject(int32_t page, int32_t iObj);
  // The size box's value applied when it lies in 2..500.
  bool ApplyTextHeight();
  void Btn_FontSize_SmallerClick();
  void Btn_FontSize_LargerClick();
  void Btn_Text_AddClick();
  // Alignment 0 left, 1 right, 2 centre.
  void AlignButtonClick(int align);
  void Btn_Prop_Obj_OutLineClick();
  void CP_Prop_Obj_OutLine_ColorSelect(TColor color);
  void CP_Prop_Obj_ColorSelect(TColor color);
  void Btn_Prop_Obj_OutLine_ColorClick();
  void Btn_Prop_Obj_ColorClick();
  // The colour dialog on a picker's colour; a chosen one goes to the picker and to select.
  void PickerColorDialog(TColorRectPicker* picker, void (TForm_Editor::*select)(TColor));
  void SN_Prop_Obj_Outline_WidthChange(double value);
  void Btn_Prop_BackGround_ImageClick();
  void Btn_Prop_BackGround_ColorClick();
  void Btn_Menu_LongLegClick();
  void Btn_Menu_RetouchClick();
  void Btn_Menu_ThumbnailClick();
  void Btn_Menu_BGRemoveClick();
  void ObjLayerChange(uint8_t change, int32_t source, int32_t target, bool lock, bool visible);
  // Picture panel (page 12).
  TBtn* Btn_Prop_Img_ftr_AutoFix = nullptr;
  TBtn* Btn_Prop_Img_ftr_NoEffect = nullptr;
  TBtn* Btn_Prop_Img_ftr_Gray = nullptr;
  TBtn* Btn_Prop_Img_ftr_Sepia = nullptr;
  TBtn* Btn_Prop_Img_ftr_FlipH = nullptr;
  TBtn* Btn_Prop_Img_ftr_flipV = nullptr;
  TBtn* Btn_RotateL = nullptr;
  TBtn* Btn_RotateR = nullptr;
  TTraceBarEx* TB_Prop_Img_Gray = nullptr;
  TTraceBarEx* TB_Prop_Img_Sharpen = nullptr;
  TTraceBarEx* TB_Prop_Img_Zoom = nullptr;
  // Hidden: they carry the selected picture's colour offsets.
  TTraceBarEx* TB_Prop_Img_Red = nullptr;
  TTraceBarEx* TB_Prop_Img_Green = nullptr;
  TTraceBarEx* TB_Prop_Img_Blue = nullptr;
  TEdit* Ed_Img_Angle = nullptr;
  // Text panel (page 2) and its memo flags.
  TMemo* Memo_Prop_Txt_Text = nullptr;
  TBtn* Btn_Text_Add = nullptr;
  TFlatComboBox* CB_Prop_Txt_Font = nullptr;
  TEdit* Ed_Txt_Height = nullptr;
  TBtn* Btn_FontSize_Smaller = nullptr;
  TBtn* Btn_FontSize_Larger = nullptr;
  TPickerColor* PC_FontColor = nullptr;
  TBtn* Btn_Font_Bold = nullptr;
  TBtn* Btn_Font_Italic = nullptr;
  TBtn* Btn_Font_Underline = nullptr;
  TBtn* Btn_Align_Left = nullptr;
  TBtn* Btn_Align_Center = nullptr;
  TBtn* Btn_Align_Right = nullptr;
  TBtn* Btn_Text_VSpace_Inc = nullptr;
  TBtn* Btn_Text_VSpace_Dec = nullptr;
  TBtn* Btn_Text_Space_Reset = nullptr;
  bool MemoChangeGuard = false, MemoLoading = false, MemoSkipNextChange = false;
  // Text typed into the memo for the selected text since its last undo step.
  bool MemoTyped = false;
  // What was typed becomes one undo step of its own (the memo left, or the
  // next action begun).
  void FinishMemoTyping();
  // Object panel (top of page 1).
  TBtn* Btn_Prop_Obj_OutLine = nullptr;
  TColorRectPicker* CP_Prop_Obj_OutLine_Color = nullptr;
  TColorRectPicker* CP_Prop_Obj_Color = nullptr;
  TBtn* Btn_Prop_Obj_OutLine_Color = nullptr;
  TBtn* Btn_Prop_Obj_Color = nullptr;
  TSpinNum* SN_Prop_Obj_Outline_Width = nullptr;

  // ---- pages, saving and upload (pages.cpp, render.cpp) ----------------------
  // Defined in pages.cpp: binds the page bar, the strip and the undo
  // buttons; called once from the constructor after the layout exists.
  void ConnectPageBar();
  void Btn_Page_AddBtnClick();
  void Btn_Page_DelBtnClick();
  void Btn_Page_CopyBtnClick();
  void Btn_Page_PrevBtnClick();
  void Btn_Page_NextBtnClick();
  void Btn_Menu_UndoBtnClick();
  void Btn_Menu_RedoBtnClick();
  void UpdatePriceLabels();
  // The page editor's change event: thumbnail, "p / n", prices, the angle text.
  void OVChange(int32_t page);
  void RefreshPageThumb(int32_t page);
  void PreviewsSelect(int32_t page);
  void PreviewsSwapMove(VCL_ObjPreviews::TSwapMove swapMove, int32_t source, int32_t target);
  void OVUndoRedo(int32_t undo, int32_t redo);
  // Page sides without covers (the page limit and the price count them).
  int32_t SideCount() const;
  // Shows the page bar's refusal for action (TPageBarAction); true when refused.
  bool PageBarRefused(uint8_t action);
  // The "p / n" text for the open full-page preview.
  std::function<void(const std::string& text)> OnPageInfo;
  // Defined in render.cpp.
  void SaveAsImages(TRender& render) override;
  uint8_t UploadDesign(const std::string& url) override;
  // The QFD saved, every page rendered into Temp (see app/editor/render.h).
  bool RenderPagesToFiles(const TRender& in, int32_t widthLimit, TRender& out, TProgressOSX* bar,
                          std::vector<std::string>* names, TFormat format);
  void Btn_Menu_OrderBtnClick();

  void Resize() override;

private:
  bool RunTransfer(const std::string& url, TXferType type, const std::string& resultFile, TProgressOSX* bar);
  void LoadEffects(const TPxEfts& efts);
  // Creates the controls of the object, text and picture panels (panels_layout.cpp).
  void CreatePropertyPanels();
  const TPxObjRec* SelectedObj(int32_t iObj) const;
  void SetTextFromMemo(TPxObjRec& obj);
  void CreateLayout();
  void AttachScrollSkins();
  void CreatePhotoPage(TControl* page);
  TImgList* CreatePalette(TControl* page, const std::string& name, TPickerList** picker,
                          const std::string& pickerName, const std::vector<std::string>& pickerItems);
  void FillPalettes();
  void FillTemplates();
  void PaletteStartDrag(TImgList* source, const std::string& kind, const std::string& name);
  void ApplyPickerFilter(TImgList* list, const TPickerList* picker);
  bool FDestroyLogged = false;
};

extern TForm_Editor* Form_Editor;
extern double ImageZoomRef;

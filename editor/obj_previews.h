// The page thumbnail strip under the page editor: one thumbnail per page,
// left to right, with captions, a frame around the current page, a
// horizontal bar when the thumbnails do not fit, and drags that swap or move
// pages. It holds only pictures and page descriptions: every change of the
// order is reported through events and the owner changes the document. The
// document reader fills it (IQfdThumbs) and the writer takes the thumbnails.
#pragma once
#include "controls/scroll_bar_ex.h"
#include "document/doc_records.h"
#include "editor/qfd_file.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"
#include "platform/timer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDragDropImg;

namespace VCL_ObjPreviews {
enum TDeleteInfo : uint8_t { diBefore, diAfter };
enum TPVCopyPaste : uint8_t { pvActCopy, pvActPaste };
enum TSwapMove : uint8_t { smNone, smSwap, smMove };
enum TPvOption : uint8_t {
  poUI_CoverText, poUI_ThumbScale, poLock_Cover, poLock_EndPage, poPage_Del, poPage_Ins, poPage_Swap, poPage_Move
};
using TPvOptions = uint8_t;  // bit n = TPvOption n
constexpr TPvOptions PvOption(TPvOption o) { return TPvOptions(1u << o); }
using TOnSelect = std::function<void(int32_t Page)>;
using TOnPrevent = std::function<void(int32_t Page)>;
using TOnSwapMove = std::function<void(TSwapMove SwapMove, int32_t iSrc, int32_t iTgt)>;
using TOnInsert = std::function<void(TComponent* Sender)>;
using TOnDelete = std::function<void(int32_t Page, TDeleteInfo DeleteInfo, bool Delete)>;
using TOnCopyPaste = std::function<void(TPVCopyPaste Act, int32_t CopyPage)>;
using TOnDebug = std::function<void(const std::string& Info)>;
}  // namespace VCL_ObjPreviews

// One thumbnail of the strip.
struct TPvPage {
  int32_t Index = -1;        // page number; -1 in the empty head
  TShortStr<32> Name{};
  TPxPageAttr Kind = ppaPageSingle;
  TFPoint PageSize{0, 0};    // any unit: only ratios count
  TRect Box{0, 0, 0, 0};     // strip coordinates, from the layout
  TBitmap32 Thumb;           // own 32-bit copy
};

class TObjPreviews final : public TCustomControl, public IQfdThumbs {
public:
  using TPvOptions = VCL_ObjPreviews::TPvOptions;
  static constexpr int32_t BarHeight = 10;

  explicit TObjPreviews(TComponent* AOwner);
  ~TObjPreviews() override;

  // An entry with that Index is replaced (True); otherwise one is appended
  // or the empty head filled (False). Redraws.
  bool AddPage(int32_t Index, const std::string& Name, TPxPageAttr Kind, TFPoint PageSize, const TBitmap32& Thumb);
  // A new entry Index After + 1 right after the entry After; later indices
  // shift up. False when After does not exist. No redraw.
  bool InsertPage(int32_t After, const std::string& Name, TPxPageAttr Kind, TFPoint PageSize, const TBitmap32& Thumb);
  // Removes the entry and renumbers; nothing for a missing index. No redraw.
  void DeletePage(int32_t Index);
  // Only the empty head stays. No redraw.
  void Clear();
  // True when the current page changed; False for a missing index.
  bool SelectPage(int32_t Index);
  // The entry's own picture (not a copy); False without entry or picture.
  bool GetPageBitmap(int32_t Index, const TBitmap32*& Bmp) const;
  bool GetPageInfo(int32_t Index, std::string& Name, const TBitmap32*& Thumb, TPoint& BoxSize, TFPoint& PageSize,
                   TPxPageAttr& Kind) const;
  void SetPageTexts(const std::string& CoverText, const std::string& EndPageText);
  // 0 invalidates, 1 paints at once; both run the layout and place the bar.
  void Redraw(int Mode);

  // IQfdThumbs: the document file's reader and writer.
  bool GetPageBitmap(int32_t index, TBitmap32& bmp) override;
  void AddPage(int32_t index, const std::string& name, const TBitmap32& thumb, TFPoint sizeInPixels,
               TPxPageAttr kind) override;
  void Repaint() override { TCustomControl::Repaint(); }

  // ---- properties -------------------------------------------------------------------
  TColor clBackGround() const { return FclBackGround; }
  void SetclBackGround(TColor c);
  TColor clThumbBack() const { return FclThumbBack; }
  void SetclThumbBack(TColor c);
  TColor clThumbSelected() const { return FclThumbSelected; }
  void SetclThumbSelected(TColor c);
  TColor clTextBase() const { return FclTextBase; }
  void SetclTextBase(TColor c);
  TColor clTextNormal() const { return FclTextNormal; }
  void SetclTextNormal(TColor c);
  TColor clTextSelected() const { return FclTextSelected; }
  void SetclTextSelected(TColor c);
  int32_t OffsetXY = 6;
  int32_t OffsetX = 12;
  float ThumbRatio = 2.0f;
  int32_t ThumbWidth() const { return FThumbWidth; }
  int32_t ThumbHeight() const { return FThumbHeight; }
  TScrollBarEx* ScrollBar() const { return FBar; }
  int32_t HeightMin() const { return FHeightMin; }
  void SetHeightMin(int32_t v);  // ignored above HeightMax
  int32_t HeightMax() const { return FHeightMax; }
  void SetHeightMax(int32_t v);  // ignored below HeightMin
  TPvOptions Options() const { return FOptions; }
  void SetOptions(TPvOptions o);  // poPage_Swap removes poPage_Move
  bool HasOption(VCL_ObjPreviews::TPvOption o) const { return (FOptions & VCL_ObjPreviews::PvOption(o)) != 0; }
  int32_t PageSelected() const { return FPageSelected; }
  int32_t CurrentPage() const { return FCurrentPage; }
  int32_t Scroll() const { return FScroll; }
  int32_t ContentWidth() const { return FContentWidth; }
  bool NeedsScroll() const { return FNeedsScroll; }
  int32_t CopiedPage() const { return FCopiedPage; }
  const std::string& CoverText() const { return FCoverText; }
  const std::string& EndPageText() const { return FEndPageText; }
  TTimer* AutoScrollTimer() const { return FTimer; }
  TDragDropImg* DragImg() const { return FDragImg; }

  // Entries in strip order; one empty head (Index -1) when there is none.
  const std::vector<TPvPage>& Pages() const { return FPages; }
  int32_t PageCount() const;  // entries that are not the empty head
  // The caption of an entry as it is drawn with page number n.
  std::string Caption(const TPvPage& page, int32_t n) const;
  // Renders the back buffer when dirty and returns it.
  const TBitmap32& BackBuffer();

  VCL_ObjPreviews::TOnDebug OnInfo;
  VCL_ObjPreviews::TOnCopyPaste OnCopyPaste;
  VCL_ObjPreviews::TOnPrevent OnPrevent;
  VCL_ObjPreviews::TOnSelect OnSelect;
  VCL_ObjPreviews::TOnSwapMove OnSwapMove;
  VCL_ObjPreviews::TOnDelete OnDelete;
  VCL_ObjPreviews::TOnInsert OnInsert;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TComponent* Source, int32_t X, int32_t Y) override;
  void DoEndDrag(TComponent* Target, int32_t X, int32_t Y) override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  // One auto-scroll step (the timer's tick).
  void AutoScrollTick();

protected:
  void Paint() override;

private:
  TPvPage* Find(int32_t index);
  const TPvPage* Find(int32_t index) const;
  TPvPage* HitEntry(int32_t x, int32_t y);
  bool HeadEmpty() const { return FPages.size() == 1 && FPages[0].Index < 0; }
  void Renumber();
  void Layout();
  void UpdateScrollBar();
  void ScrollIntoView();
  void RenderStrip();
  void Trace(const std::string& text) const;
  int32_t LastIndex() const;

  std::vector<TPvPage> FPages;
  TColor FclBackGround = 0xE2DEDC, FclThumbBack = 0xE2DEDC, FclThumbSelected = 0x4A423E;
  TColor FclTextBase = 0xFFFFFF, FclTextNormal = 0x707070, FclTextSelected = 0x202020;
  int32_t FThumbWidth = 0, FThumbHeight = 0;
  int32_t FHeightMin = 40, FHeightMax = 150;
  TPvOptions FOptions;
  int32_t FCurrentPage = 0;
  int32_t FPageSelected = 0;
  bool FPressed = false;
  TPoint FPressPoint{0, 0};
  bool FDragFlag = false;
  bool FLockCover = false;
  bool FLockEndPage = false;
  int32_t FScroll = 0;
  int32_t FContentWidth = 0;
  bool FNeedsScroll = false;
  int FAutoScroll = 0;  // -1 left, 1 right
  int32_t FCopiedPage = -1;
  bool FFocused = false;
  bool FDirty = true;
  bool FResizing = false;
  std::string FCoverText = "Cover";
  std::string FEndPageText = "FlyLeaf";
  TBitmap32 FBuffer;
  std::shared_ptr<TBitmap32> FShadowCD, FShadowBD, FShadowBS;
  TTimer* FTimer = nullptr;
  TScrollBarEx* FBar = nullptr;
  TDragDropImg* FDragImg = nullptr;
};

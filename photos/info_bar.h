// The info strip under every photo cell of the browser. The browser paints
// every cell's strip through PaintOverlay and, in the order mode, moves the
// live bar over the cell under the pointer (ShowFor, HideBar) so that copies,
// print size, colour adjustments and the photo's actions can be changed;
// everything is reported through the one OnChange event.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/btn.h"
#include "controls/spin_num_edit.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32.h"
#include "photos/img_db.h"
#include "photos/lookup_button.h"
#include "photos/photo_types.h"

namespace VCL_InfoBar {
enum TEventType : uint8_t { etZoom, etEdit, etReto, etTrim, etRota, etEras, etSize, etExif, etCMYD };
enum TEventSize : uint8_t { esNone, esEdit };
enum TOrdStyle : uint8_t { osNormal, osVardel };
using TOnChange = std::function<void(TComponent* Sender, TEventType EventType, TEventSize EventSize,
                                     const std::string& PaperSize, int32_t CopyCnt,
                                     xTypes_Photo::TCMYD_Halvora CMYD_Adjust)>;
}  // namespace VCL_InfoBar

class TInfoBarIcon;

class TInfoBar final : public TCustomControl {
public:
  explicit TInfoBar(TComponent* AOwner);
  ~TInfoBar() override;

  // False, doing nothing, when every value and the place are already shown;
  // otherwise applies them without raising etSize, etCMYD or etEdit.
  bool ShowFor(TPoint XY, const std::string& FileName, const std::string& PhotoSize, int32_t CopyCnt,
               TRetouchType RetouchType, xTypes_Photo::TPrnQuality PrnQuality, xTypes_Photo::TCMYD_Halvora CMYD);
  void HideBar();
  void MoveTo(TPoint XY);
  // The strip of one cell at XY on any canvas. Format, ImageSize and
  // RetouchType are not drawn.
  void PaintOverlay(TCanvas& Canvas, TPoint XY, const std::string& FileName, TFormat Format, int32_t CopyCnt,
                    TPoint ImageSize, int32_t PaperSize, TRetouchType RetouchType,
                    xTypes_Photo::TPrnQuality PrnQuality, xTypes_Photo::TCMYD_Halvora CMYD);
  void PaintImageInfo(TCanvas& Canvas, TPoint XY, xTypes_Photo::TCMYD_Halvora CMYD, const std::string& FileName);
  // The same in a given name colour and weight (TextColor, TextBold): these
  // change nothing in the bar, so threads may paint strips at once while
  // the bar stays as it is.
  void PaintOverlayAs(TCanvas& Canvas, TPoint XY, const std::string& FileName, int32_t CopyCnt, int32_t PaperSize,
                      xTypes_Photo::TPrnQuality PrnQuality, xTypes_Photo::TCMYD_Halvora CMYD, TColor textColor,
                      bool textBold) const;
  void SetCopyCntQuiet(int32_t n);
  // Sets the four boxes with events paused, stores the packed value as
  // given, then raises one etCMYD when a box changed and events are on.
  void SetCMYD(xTypes_Photo::TCMYD_Halvora CMYD);
  void RetouchClick();

  const std::vector<std::string>& LookUpList() const { return FLookUpList; }
  void SetLookUpList(const std::vector<std::string>& List);
  const std::string& LookUpTxt() const { return FLookUpTxt; }
  void SetLookUpTxt(const std::string& Text);
  int32_t LookUpColumn() const { return FLookUpColumn; }
  void SetLookUpColumn(int32_t n);
  bool Retouch() const { return FRetouch; }
  void SetRetouch(bool Value);
  TRetouchType RetouchType() const { return FRetouchType; }
  void SetRetouchType(TRetouchType t);
  bool ColorFix() const { return FColorFix; }
  void SetColorFix(bool on);
  int32_t ColorFixMax() const { return FColorFixMax; }
  void SetColorFixMax(int32_t n);
  TBrowserMode BrowserMode() const { return FBrowserMode; }
  void SetBrowserMode(TBrowserMode m);
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& name);
  const std::string& PhotoSize() const { return FPhotoSize; }
  void SetPhotoSize(const std::string& size);
  int32_t FileCopyCnt() const { return FFileCopyCnt; }
  // Also sets the copies box, which raises etEdit when its value changes.
  void SetFileCopyCnt(int32_t n);
  VCL_InfoBar::TOrdStyle OrdStyle() const { return FOrdStyle; }
  void SetOrdStyle(VCL_InfoBar::TOrdStyle s);
  xTypes_Photo::TPrnQuality PrnQuality() const { return FPrnQuality; }
  void SetPrnQuality(xTypes_Photo::TPrnQuality q);
  bool SkipBackImg() const { return FSkipBackImg; }
  void SetSkipBackImg(bool v);
  bool ShowSize() const { return FShowSize; }
  void SetShowSize(bool v);
  bool InputProtect() const { return FInputProtect; }
  void SetInputProtect(bool v);
  xTypes_Photo::TCMYD_Halvora CMYD() const { return FCMYD; }

  TSpinNumEdit* Btn_Copy() const { return FCopy; }
  TLookUpBtn* LookUp() const { return FLookUp; }
  TBtn* Btn_Retouch() const { return FBtns[0]; }
  TBtn* Btn_Trim() const { return FBtns[1]; }
  TBtn* Btn_Rota() const { return FBtns[2]; }
  TBtn* Btn_Erase() const { return FBtns[3]; }
  TControl* DPIIcon() const;
  TSpinNumEdit* CMYDBox(int i) const { return FBoxes[i]; }
  const TBitmap32& OrderBack() const { return FOrderBack; }
  const TBitmap32& ImageBack() const { return FImageBack; }

  VCL_InfoBar::TOnChange OnChange;
  bool EventPaused = false;
  TColor TextColor = 0x808080;
  bool TextBold = false;

protected:
  void Paint() override;

private:
  void Raise(VCL_InfoBar::TEventType t, VCL_InfoBar::TEventSize s = VCL_InfoBar::esNone,
             const std::string& paper = "", int32_t copies = 0, xTypes_Photo::TCMYD_Halvora cmyd = {});
  void SizePicked(int32_t inx, const std::string& text);
  void CopyCntChange();
  void CMYDChange();
  const TBitmap32& DPIPicture(xTypes_Photo::TPrnQuality q) const;
  void PaintImageInfoAs(TCanvas& Canvas, TPoint XY, xTypes_Photo::TCMYD_Halvora CMYD, const std::string& FileName,
                        TColor textColor, bool textBold) const;

  TLookUpBtn* FLookUp = nullptr;
  TSpinNumEdit* FCopy = nullptr;
  TBtn* FBtns[4] = {};
  TInfoBarIcon* FIcon = nullptr;
  TSpinNumEdit* FBoxes[4] = {};
  TBitmap32 FOrderBack, FOrder2, FImageBack, FDPI[3];
  std::vector<std::string> FLookUpList;
  std::string FLookUpTxt = "D4";
  int32_t FLookUpColumn = 2;
  bool FRetouch = false;
  TRetouchType FRetouchType = rtSharpen;
  bool FColorFix = false;
  int32_t FColorFixMax = 0;  // the boxes start at -8..8
  TBrowserMode FBrowserMode = bmOrder;
  std::string FFileName = "default.jpg";
  std::string FPhotoSize = "D4";
  int32_t FFileCopyCnt = 1;
  VCL_InfoBar::TOrdStyle FOrdStyle = VCL_InfoBar::osNormal;
  xTypes_Photo::TPrnQuality FPrnQuality = xTypes_Photo::pqNormal;
  bool FSkipBackImg = false;
  bool FShowSize = true;
  bool FInputProtect = false;
  xTypes_Photo::TCMYD_Halvora FCMYD;
};

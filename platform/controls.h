// Controls of the class library over Qt widgets. Every control owns one
// QWidget (created with it, never handed to Qt's ownership): Parent and the
// child list form the visual tree, Owner the ownership tree, and the two stay
// apart. A control whose Parent is null is hidden and detached (never a
// top-level window); only TForm is top-level without a parent.
//
// Input arrives as the class library's calls: MouseDown/MouseMove/MouseUp
// with TShiftState and client coordinates (a double click is a second
// MouseDown with ssDouble; leaving the control is one MouseMove outside it;
// the press captures the pointer until the release), DoMouseWheel with
// 120-per-notch deltas, KeyDown/KeyUp with virtual-key codes and KeyPress
// with the character. These are public so that tests can drive them.
//
// TCustomControl paints through Paint() on Canvas(), a screen surface of the
// client size: Invalidate() renders later (a queued call, outside Qt's paint
// event), Repaint()/Refresh() render at once; Qt's paint event only copies
// the surface. Paint must not pump messages or change geometry.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/component.h"
#include "platform/keys.h"

class QWidget;
class QImage;
class QWindow;
class TControlWidget;
class TDragObject;
class TForm;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

// A window message: posted through Application.PostMessage or sent with Perform.
struct TMessage {
  uint32_t Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;


// One Qt touch event as the program sees it: every contact with its id,
// state and point in whole screen pixels. Count is the number of contacts
// the event reported; Contacts is empty when the event carried no data.
enum TTouchPointState : uint8_t { tpsPressed, tpsMoved, tpsStationary, tpsReleased };
struct TTouchContact {
  int32_t Id = 0;
  TTouchPointState State = tpsStationary;
  TPoint Point;
};
struct TTouchMessage {
  uint32_t Count = 0;
  std::vector<TTouchContact> Contacts;
  // The last contact lifted (or the sequence was cancelled).
  bool Last = false;
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TTouchEvent = std::function<void(TComponent* Sender, const TTouchMessage& Message)>;
using TMouseEvent = std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    std::function<void(TComponent* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;
using TStartDragEvent = std::function<void(TComponent* Sender, TDragObject*& DragObject)>;
using TDragOverEvent = std::function<void(TComponent* Sender, TComponent* Source, int32_t X, int32_t Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TComponent* Sender, TComponent* Source, int32_t X, int32_t Y)>;
using TEndDragEvent = std::function<void(TComponent* Sender, TComponent* Target, int32_t X, int32_t Y)>;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // The widget that stands for this control on screen. Owned by the control.
  QWidget* Widget() const;
  // The control a widget stands for, or null.
  static TControl* FromWidget(const QWidget* widget);

  // Visual tree.
  TControl* Parent() const { return FParent; }
  virtual void SetParent(TControl* parent);
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const { return FControls.at(static_cast<size_t>(index)); }
  // The form this control sits on (itself for a form), or null.
  TForm* ParentForm() const;

  // Bounds in the parent's client coordinates.
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int32_t v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int32_t v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int32_t v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }
  int32_t ClientWidth() const { return FWidth; }
  int32_t ClientHeight() const { return FHeight; }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  // Lays out the aligned children (top, bottom, left, right, then client).
  void AlignControls();

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and on a showing parent chain up to a shown form.
  bool Showing() const;

  bool Enabled() const { return FEnabled; }
  // Controls with an own Enabled flag override this without calling it, so
  // that the widget stays enabled and keeps receiving the mouse.
  virtual void SetEnabled(bool enabled);

  TColor Color() const { return FColor; }
  virtual void SetColor(TColor color);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& hint) { FHint = hint; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool show);

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool tabStop);
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();
  // Arrow keys reach KeyDown instead of moving the focus.
  bool WantArrows() const { return FWantArrows; }
  void SetWantArrows(bool want) { FWantArrows = want; }
  bool WantTab() const { return FWantTab; }
  void SetWantTab(bool want);

  // The pointer was captured to notice it leaving: the layer already reports
  // leaving, so this only records the wish.
  bool MouseCapture() const { return FMouseCapture; }
  void SetMouseCapture(bool capture) { FMouseCapture = capture; }

  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  // What the control shows, its children included: top-down BGRA rows of
  // Width * 4 bytes. Controls that paint themselves render first.
  struct TGrabbedPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
  };
  TGrabbedPicture GrabPicture();
  void BringToFront();
  void SendToBack();

  // Synchronous message to WndProc; returns its Result.
  intptr_t Perform(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  virtual void WndProc(TMessage& message);

  // The class library's input calls (see the top of this file).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Click();
  virtual void DblClick();
  // MousePos in screen coordinates; true when handled.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  // Touch: only controls that accept it get TouchInput (and OnTouch); the
  // others keep Qt's mouse emulation, so taps stay clicks.
  bool AcceptTouch() const { return FAcceptTouch; }
  void SetAcceptTouch(bool accept);
  virtual void TouchInput(const TTouchMessage& Message);
  virtual void Resize();
  virtual void DoEnter();
  virtual void DoExit();

  // In-program drag and drop (platform/drag.h runs it).
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode mode) { FDragMode = mode; }
  // Immediate: starts at once; otherwise after the pointer moved Threshold
  // pixels with the button held (-1: the system's 5).
  void BeginDrag(bool Immediate, int32_t Threshold = -1);
  bool Dragging() const;
  // Whether to show the drag object's picture while over this control.
  bool DisplayDragImage = false;
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TComponent* Source, int32_t X, int32_t Y);
  virtual void DoEndDrag(TComponent* Target, int32_t X, int32_t Y);

  TNotifyEvent OnClick, OnDblClick, OnResize, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TTouchEvent OnTouch;

protected:
  // For TForm: a top-level widget instead of a child one.
  struct TTopLevel {};
  TControl(TComponent* AOwner, TTopLevel);
  void UpdateWidgetVisibility();
  virtual bool IsTopLevel() const { return false; }
  // Called by the widget when Qt changed the size (a user resizing a form).
  void SizeChangedByWindow(int32_t width, int32_t height);

private:
  friend class TControlWidget;
  friend class TCustomControl;
  friend class TForm;
  void Init();

  TControlWidget* FWidget = nullptr;
  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  bool FTabStop = false;
  bool FWantArrows = false;
  bool FWantTab = false;
  bool FShowHint = false;
  bool FMouseCapture = false;
  bool FAcceptTouch = false;
  bool FAligning = false;
  TColor FColor = clBtnFace;
  TCursor FCursor = crDefault;
  std::string FHint;
  TDragMode FDragMode = dmManual;
};

// A control that paints itself through Paint() on Canvas() (see the top).
class TCustomControl : public TControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // The screen surface's canvas; valid inside Paint.
  TCanvas& Canvas() { return FCanvas; }
  void Invalidate() override;
  // Renders later like Invalidate, only r (client coordinates): Paint runs
  // with the canvas clipped to the rects asked for since the last render,
  // and the rest of the surface keeps what it shows. Paint must draw the
  // same pixels inside the clip as it would unclipped.
  void InvalidateRect(const TRect& r);
  void Repaint() override;
  // Runs Paint into the surface now, whether or not the control shows.
  void PaintToSurface();
  // What the control last painted: top-down 32-bit, client size.
  TPixelView SurfaceView() const;
  bool InPaint() const { return FInPaint; }

protected:
  TCustomControl(TComponent* AOwner, TTopLevel);
  virtual void Paint();

private:
  friend class TControlWidget;
  friend class TForm;
  void RenderPending();
  void QueueRender();
  TCanvas FCanvas;
  std::unique_ptr<QImage> FSurface;
  bool FPaintPending = false;
  TRect FDamage{};             // the part to render when FDamagePartial
  bool FDamagePartial = false;
  bool FRenderQueued = false;
  bool FRenderDeferred = false;  // hidden in a shown window: painted when shown or read
  bool FInPaint = false;
};

enum TBorderStyle : uint8_t { bsNoneBorder, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7;
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

// A top-level window; with a Parent it is embedded like any control.
class TForm : public TCustomControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetParent(TControl* parent) override;
  void SetVisible(bool visible) override;
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle style);
  // Borderless windows take their shape from a region; empty: rectangular.
  void SetWindowRegion(const std::vector<TRect>& rects);
  // The form sees keys before the focused control; Key = 0 stops them.
  bool KeyPreview = false;

  TModalResult ModalResult() const { return FModalResult; }
  // A non-zero value ends ShowModal.
  void SetModalResult(TModalResult result);
  // Blocks the other windows until a modal result is set. Opened while
  // another modal window is up, the form stays above that window (its
  // transient); on closing, the window that was active gets the input back.
  TModalResult ShowModal();
  bool Modal() const { return FModal; }
  // Asks OnCloseQuery, then OnClose decides (caHide by default).
  void Close();
  void Activate();
  bool Active() const;
  // Moves the focus to the next (or previous) control with TabStop.
  void SelectNext(TControl* current, bool forward);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState state);
  // Opacity of a top-level form; an embedded one is drawn translucent over
  // its parent instead.
  bool AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool on);
  uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t value);
  // Lets the window system move a top-level form with the pointer (a
  // borderless window dragged by its own title strip).
  void StartSystemMove();
  // Pixels of TransparentColorValue in what a top-level form paints are
  // see-through (alpha 0, and cut out of the window's shape).
  bool TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(bool on);
  TColor TransparentColorValue() const { return FTransparentColorValue; }
  void SetTransparentColorValue(TColor color);
  // A top-level form that lets input through to the windows below it: a
  // tool window that never takes the focus when shown.
  bool InputTransparent() const { return FInputTransparent; }
  void SetInputTransparent(bool on);
  // Minimum client size (0: none), honoured by SetBounds and by the window system.
  struct TSizeConstraints {
    int32_t MinWidth = 0;
    int32_t MinHeight = 0;
  };
  const TSizeConstraints& Constraints() const { return FConstraints; }
  void SetConstraints(const TSizeConstraints& c);
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

protected:
  bool IsTopLevel() const override { return Parent() == nullptr; }

private:
  friend class TControlWidget;
  friend class TCustomControl;
  void ApplyWindowFlags();
  void ApplyAlpha();
  void ApplyTransparentKey();
  bool CloseQueryAndClose();
  TWindowState FWindowState = wsNormal;
  bool FTransparentColor = false;
  bool FInputTransparent = false;
  TColor FTransparentColorValue = 0;
  TSizeConstraints FConstraints;
  bool FAlphaBlend = false;
  uint8_t FAlphaBlendValue = 255;
  std::string FCaption;
  TBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  // The modal window this form is shown over (its transient parent), or null.
  QWindow* FStackHost = nullptr;
  void ApplyStackHost();
  void* FModalLoop = nullptr;
};

// Picture progress bar of long operations: the empty-bar picture, covered
// from the left by the full-bar picture in proportion to the progress, with
// a centred caption shadowed one pixel down and right.
#pragma once
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TProgressOSX : public TCustomControl {
public:
  explicit TProgressOSX(TComponent* AOwner);
  ~TProgressOSX() override;

  const TBitmap32& ProgBack() const { return FProgBack; }
  void SetProgBack(const TBitmap32& bmp);
  const TBitmap32& ProgBar() const { return FProgBar; }
  void SetProgBar(const TBitmap32& bmp);
  int32_t Progress() const { return FProgress; }
  void SetProgress(int32_t value);
  int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int32_t value);
  const std::string& Caption() const { return FCaption; }
  // Stored without leading and trailing blanks and control characters.
  void SetCaption(const std::string& value);
  bool DrawOutLine() const { return FDrawOutLine; }
  void SetDrawOutLine(bool value);

  // Nil-safe drivers of a long loop: show, repaint at once, pump messages.
  static void BeginProgress(TProgressOSX* bar, int32_t max, const std::string& caption);
  static void StepProgress(TProgressOSX* bar, int32_t value, const std::string& caption);
  static void EndProgress(TProgressOSX* bar);

  // The composed bar (24-bit, the size of ProgBack).
  const TBitmap32& BackBuffer() const { return FBuffer; }

protected:
  void Paint() override;

private:
  void Compose();
  // The filled part of the bar in pixels at progress (-1 with no maximum).
  int32_t FilledWidth(int32_t progress) const;
  void Changed();
  TBitmap32 FProgBack;
  TBitmap32 FProgBar;
  TBitmap32 FBuffer;
  int32_t FProgress = 0;
  int32_t FMaxValue = 100;
  std::string FCaption;
  bool FDrawOutLine = false;
  bool FDirty = true;
};

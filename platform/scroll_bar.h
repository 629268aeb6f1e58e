// The system's scroll bar as a control (QScrollBar inside). Positions run
// from Min to Max - PageSize, so that the last position shows the end of the
// range; OnScroll reports the class library's scroll codes.
#pragma once
#include <functional>

#include "platform/controls.h"

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TScrollCode : uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
using TScrollEvent = std::function<void(TComponent* Sender, TScrollCode ScrollCode, int32_t& ScrollPos)>;

class QScrollBar;

class TScrollBar : public TControl {
public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind kind);
  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  int32_t PageSize() const { return FPageSize; }
  int32_t Position() const { return FPosition; }
  void SetParams(int32_t position, int32_t min, int32_t max);
  void SetMax(int32_t max) { SetParams(FPosition, FMin, max); }
  void SetPageSize(int32_t page);
  void SetPosition(int32_t position) { SetParams(position, FMin, FMax); }
  void SetSmallChange(int32_t step);
  void SetEnabled(bool enabled) override;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  QScrollBar* Native() const { return FBar; }
  TScrollEvent OnScroll;

private:
  void Sync();
  void Report(TScrollCode code, int32_t pos);
  QScrollBar* FBar = nullptr;
  TScrollBarKind FKind = sbHorizontal;
  int32_t FMin = 0, FMax = 100, FPageSize = 0, FPosition = 0, FSmallChange = 1;
  bool FSyncing = false;
};

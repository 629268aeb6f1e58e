// A panel that either hands its painting to an event or shows a picture
// tiled across its width (and takes the picture's height).
#pragma once
#include <functional>

#include "imaging/bitmap32.h"
#include "platform/panel.h"

class TODPanel final : public TPanel {
public:
  using TOnOwnerDraw = std::function<void(TCanvas& Canvas, int32_t Width, int32_t Height)>;

  explicit TODPanel(TComponent* AOwner);

  bool OwnerDraw = false;
  TOnOwnerDraw OnOwnDraw;
  bool BackBmpUse() const { return FBackBmpUse; }
  void SetBackBmpUse(bool use);
  const TBitmap32& BackBmpClip() const { return FClip; }
  void SetBackBmpClip(const TBitmap32& tile);
  // The tiled buffer (the panel's width, the tile's height).
  const TBitmap32& BackBuffer() const { return FBack; }
  void Resize() override;

protected:
  void Paint() override;

private:
  void Tile();
  bool FBackBmpUse = false;
  bool FResizing = false;
  TBitmap32 FClip, FBack;
};

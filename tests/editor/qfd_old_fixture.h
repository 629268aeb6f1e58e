// Writes document files of the older layouts from a description, byte by
// byte from the layout tables, for the tests of the older readers. It shares
// nothing with the readers but the two codecs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace oldqfd {

enum TOldVer { ov06, ov08, ov10, ov12, ov14, ov16, ov18, ov20, ov22, ov24, ov26a, ov26b, ov30 };

struct TPt {
  float X, Y;
};

struct TSlotDesc {
  int32_t ImgID = -1;
  TPt Img[4] = {};
  TPt Win[4] = {};
  TPt Dim = {0, 0};  // the picture's size in pixels (v2.2 and later layouts)
  uint8_t AutoRetouch = 0;
  uint8_t ColorMode = 0;
  int8_t BalanceR = 0, BalanceG = 0, BalanceB = 0;
  int32_t Value29 = -1;
  uint8_t Sharpen = 0;
};

struct TObjDesc {
  uint8_t Attr = 1;
  std::string Name = "Obj";
  int32_t Layer = 1;
  uint8_t PtUnit = 2;
  TPt CtrlPt = {1, 2};
  float Angle = 0;
  uint32_t Color = 0xFFFFFF;
  std::vector<TPt> Pts;
  std::string FontName = "Arial";
  float FontHeight = 20;
  std::string Text;         // bytes for v0.6 / v1.0, UTF-8 ASCII for later ones
  int32_t PiPMax = 0;
  std::vector<TSlotDesc> Slots;
};

struct TPageDesc {
  std::string Tag = "Page";
  std::string Name = "P";
  uint8_t Kind = 1;         // layouts from v2.2 on
  uint8_t Unit = 2;
  float Width = 6, Height = 4, Dpi = 200;
  uint32_t BackColor1 = 0x00336699;
  float MarginLeft = 5;     // v2.6 with the 140-byte head
  int32_t ObjCount = -1;    // -1: Objs.size()
  std::vector<TObjDesc> Objs;
};

struct TPictureDesc {
  int32_t ID;
  std::string Name;
  std::vector<uint8_t> Mask;
  std::vector<uint8_t> Picture;
};

struct TDocDesc {
  TOldVer Ver = ov22;
  uint8_t Compression = 2;
  std::string Designer = "Studio";
  uint8_t ProductType = 21;
  std::string ProductNo = "PN-7";
  int32_t ProductWidth = 8, ProductHeight = 10;
  uint8_t ProductUnit = 0;
  std::string Vendor = "Old Vendor";
  std::vector<TPageDesc> Pages;
  std::vector<TPictureDesc> Pictures;
  bool Trailer = true;
};

// The unpacked page block of the layout.
std::vector<uint8_t> BuildOldPage(TOldVer ver, const TPageDesc& page);
std::vector<uint8_t> BuildOldFile(const TDocDesc& doc);

// One page in inches at 300 dpi: a picture object holding picture 0 at the
// top left, a green shape without a picture, and a frame whose first window
// holds picture 1 and whose second is empty; the two pictures as given.
TDocDesc PhotoShapeAndFrame(TOldVer ver, const std::vector<uint8_t>& photo, const std::vector<uint8_t>& framePic);

}  // namespace oldqfd

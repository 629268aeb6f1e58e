// The host parameter block: how the editor is hosted (provider, parent
// windows, product kind, window style, output, order method), its one global
// instance, the provider table and the names the diagnostics window prints.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

struct TWebParam {
  QWidget* IEHandle = nullptr;       // window of the host (here: the main window)
  QWidget* ActiveXHandle = nullptr;  // owner of dialogs
  uint32_t Word1 = 0;
  std::string ProviderName;          // the host's name for the provider
  std::string ParamProvider;         // provider word passed by the page
  uint8_t ProductKind = 8;           // ProductKindName
  uint8_t WindowStyle = 1;           // 0 pop-up, 1 embedded
  uint8_t OutputKind = 0;            // 0 Qfd, 1 Jpg, 2 All
  uint8_t OrderMethod = 0;           // 0 new, 1 cart, 2 remake
  uint8_t Byte1 = 1;
  std::array<std::string, 45> PageParams;  // further page parameters, unused here
};

struct TSystemEnv {
  uint8_t ProviderCode = 0;          // row code of the provider table, 0..17
  uint8_t Byte1 = 25;
  uint8_t Byte2 = 0;                 // the application shell sets 1
  uint8_t Byte3 = 0;
  uint32_t Word1 = 0;
  uint32_t Word2 = 0;
  std::vector<std::string> TemplateLines;  // template text of the product
  std::vector<std::string> WorkLines;
  TWebParam WebParam;
};

struct TProviderInfo {
  uint8_t Code;
  const char16_t* Id;                // two letters
  const char16_t* Name;
};

constexpr int ProviderCount = 18;
extern const TProviderInfo ProviderTable[ProviderCount];

// The block; valid for the whole run. InitSystemEnv restores the defaults.
TSystemEnv& SystemEnv();
void InitSystemEnv();

// Id of the first provider row with that code; empty when none.
std::u16string ProviderIdText(uint8_t code);
// Names of the codes; a value without a name gives back `unchanged`.
std::string ProductKindName(uint8_t kind, const std::string& unchanged = {});  // low 7 bits
std::string WindowStyleName(uint8_t style, const std::string& unchanged = {});
std::string OutputFormatName(uint8_t kind, const std::string& unchanged = {});
std::string OrderMethodName(uint8_t method, const std::string& unchanged = {});

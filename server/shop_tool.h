// The downloads the bundled shop signs: the background-removal tool, a 7z
// archive holding the remover program "rmbg" (tools/rmbg), and the program build that the version file name
// offers (a stand-in script). Each has a signed statement: the line
// "<kind> build <number> sha256 <hex>" and the hex Ed25519 signature of that
// line; the tool is of kind "Remover" (build 1), the program of kind "Brevano".
#pragma once
#include <string>

struct TShopTool {
  std::string Archive;    // 7z bytes
  std::string Signature;  // statement file of Archive
  std::string PublicKey;  // 32 bytes
  std::string Build;           // the offered program build
  std::string BuildSignature;  // statement file of Build
};

// remover: the bytes of the program packed as "rmbg". The signing key is made
// from a 32-byte seed; an empty seed picks a random one.
bool MakeShopTool(const std::string& seed, int build, const std::string& remover, TShopTool& tool,
                  std::string& error);

std::string HexOf(const std::string& bytes);

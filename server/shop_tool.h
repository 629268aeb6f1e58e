// The background-removal tool that the bundled shop offers: a 7z archive
// holding a small stand-in "rmbg" (it logs its stages and writes a cut-out
// PNG with alpha), with a detached Ed25519 signature beside it.
#pragma once
#include <string>

struct TShopTool {
  std::string Archive;    // 7z bytes
  std::string Signature;  // 64-byte detached signature of Archive
  std::string PublicKey;  // 32 bytes
};

// The signing key is made from a 32-byte seed; an empty seed picks a random one.
bool MakeShopTool(const std::string& seed, TShopTool& tool, std::string& error);

std::string HexOf(const std::string& bytes);

// The updater: fetches a newer build named by the shop's version URL,
// accepts it only when its signed statement (the URL + ".sig") verifies
// against the update key and names the kind, the offered build and the
// file's hash, and puts it in place of the program through a temporary
// file in the program's folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The kinds of signed downloads: the program build and the background-removal tool archive.
inline constexpr const char* kProgramKind = "Brevano";
inline constexpr const char* kRemoverKind = "Remover";

// A signed statement file: the line "<kind> build <number> sha256 <hex>",
// a line break, and the hex Ed25519 signature of that line's bytes.
std::string StatementLine(const std::string& kind, int32_t build, const std::string& data);
struct TSignedStatement {
  std::string Kind;
  int32_t Build = 0;
  std::string Sha256Hex;
};
// Parses and verifies a statement file against the key; false with error.
bool ReadSignedStatement(const std::string& file, const std::string& publicKeyHex, TSignedStatement& statement,
                         std::string& error);
// The whole check of a download: the statement verifies, names kind and
// the build expected (any build when expectedBuild < 0) and the hash of data.
bool VerifyDownload(const std::string& data, const std::string& statementFile, const std::string& kind,
                    int32_t expectedBuild, const std::string& publicKeyHex, std::string& error);
// A program build: VerifyDownload with the offered build, which must also be
// newer than the running one.
bool VerifyProgramBuild(const std::string& data, const std::string& statementFile, int32_t offeredBuild,
                        int32_t runningBuild, const std::string& publicKeyHex, std::string& error);

// The update key (hex): BREVANO_UPDATE_KEY when set, else the built-in
// setting. An empty key refuses every update.
std::string UpdatePublicKeyHex();

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const std::string& publicKeyHex);
// GETs url and url + ".sig"; false with error when either fails.
bool FetchUpdate(const std::string& url, std::string& data, std::string& signature, std::string& error);
// Writes data beside programPath, makes it executable and renames it over the program.
bool InstallUpdate(const std::string& programPath, const std::string& data, std::string& error);

// brevano-update PROGRAM NAME VERSION_URL --running-build N [--key HEX] [--no-restart]
// The offered build is the number in VERSION_URL's file name. Returns the
// process exit code: 0 installed, 1 refused or failed, 2 usage.
int RunUpdater(const std::vector<std::string>& args);

/*
 * Replaces the installed program with a newer build after checking a signed statement about it.
 * RunUpdater takes the offered build from the URL, and FetchUpdate loads the file and its
 * statement into memory. VerifyProgramBuild then compares build numbers and, through
 * VerifyDownload and ReadSignedStatement, checks signature, kind, build and hash. InstallUpdate
 * writes to disk only after those checks succeed, so the order of these calls must be kept.
 * Failures travel back as false with an error text, which RunUpdater prints and turns into an exit
 * code.
 */
#include "app/shop/updater.h"

#include "app/shop/server_link.h"
#include "app/shop/update_key.h"
#include "foundation/http_transfer.h"
#include "foundation/save_temp.h"

#include <QProcess>
#include <QString>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sodium.h>

namespace {

// The public half of the key that signs the program's builds and tools: the
// build setting BREVANO_UPDATE_KEY (empty unless a shop's key is configured).
const char* const BuiltInUpdateKey = BREVANO_BUILT_IN_UPDATE_KEY;

// Accepts upper and lower case digits. Empty text succeeds with no bytes, so callers have to check
// the length they need. On false, bytes may hold a partial result.
bool HexToBytes(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

bool HttpGetBytes(const std::string& url, std::string& bytes) {
  TSimpleHTTP http;
  THttpMemoryStream stream;
  bool ok = false;
  try {
    ok = http.Get(url, stream) && http.StatusCode() == 200;
  } catch (const std::exception&) {  // the client reports some failures this way
    ok = false;
  }
  // The body is handed over even when the GET failed, so callers must go by the return value.
  bytes = stream.Data;
  return ok;
}

std::string Sha256Hex(const std::string& data) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : hash) {
    // The high half comes first: byte 0xAF becomes "af". The digits are lower case, and
    // VerifyDownload compares them as text, so a statement has to use lower case too.
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace

std::string StatementLine(const std::string& kind, int32_t build, const std::string& data) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure. The line is then empty.
  if (sodium_init() < 0) return {};
  return kind + " build " + std::to_string(build) + " sha256 " + Sha256Hex(data);
}

bool ReadSignedStatement(const std::string& file, const std::string& publicKeyHex, TSignedStatement& statement,
                         std::string& error) {
  const size_t nl = file.find('\n');
  // The size limit comes before any parsing or cryptography. The line break is required because it
  // separates the statement from its signature.
  if (file.size() > 4096 || nl == std::string::npos) {
    error = "the signature file holds no statement";
    return false;
  }
  const std::string line = file.substr(0, nl);
  std::string sigHex = file.substr(nl + 1);
  while (!sigHex.empty() && (sigHex.back() == '\n' || sigHex.back() == '\r')) sigHex.pop_back();
  std::string signature;
  // The signature covers the line without its line break and is checked before the words are read,
  // so the fields below come from signed text. A carriage return before the break would count as
  // part of the line.
  if (!HexToBytes(sigHex, signature) || !VerifyUpdateSignature(line, signature, publicKeyHex)) {
    error = "the statement's signature does not verify";
    return false;
  }
  // "<kind> build <number> sha256 <hex>"
  std::vector<std::string> words;
  // Splits at single blanks, so a doubled or trailing blank yields an empty word and spoils the
  // count of five. "Brevano build 42 sha256 " followed by 64 digits gives exactly five words.
  for (size_t pos = 0; pos <= line.size();) {
    const size_t sp = line.find(' ', pos);
    words.push_back(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
    if (sp == std::string::npos) break;
    pos = sp + 1;
  }
  // At most nine digits are allowed, so std::stoi can neither fail nor overflow. The hash is
  // tested here for its length alone; other characters in it fail later when VerifyDownload
  // compares it.
  if (words.size() != 5 || words[1] != "build" || words[3] != "sha256" || words[2].empty() || words[2].size() > 9 ||
      words[2].find_first_not_of("0123456789") != std::string::npos || words[4].size() != 64) {
    error = "the statement is not in the expected form";
    return false;
  }
  // The caller's statement is filled only after the whole line has been accepted.
  statement.Kind = words[0];
  statement.Build = std::stoi(words[2]);
  statement.Sha256Hex = words[4];
  return true;
}

bool VerifyDownload(const std::string& data, const std::string& statementFile, const std::string& kind,
                    int32_t expectedBuild, const std::string& publicKeyHex, std::string& error) {
  TSignedStatement statement;
  // Comes first because the later checks rely on verified fields, and because it initialises
  // libsodium, which Sha256Hex does not do itself.
  if (!ReadSignedStatement(statementFile, publicKeyHex, statement, error)) return false;
  // Both kinds of download can be signed with one key, so this keeps a validly signed Remover
  // archive from passing as the program.
  if (statement.Kind != kind) {
    error = "the statement is for a " + statement.Kind + " download, not " + kind;
    return false;
  }
  if (expectedBuild >= 0 && statement.Build != expectedBuild) {
    error = "the statement names build " + std::to_string(statement.Build) + ", the offer build " +
            std::to_string(expectedBuild);
    return false;
  }
  if (statement.Sha256Hex != Sha256Hex(data)) {
    error = "the file does not match its statement";
    return false;
  }
  return true;
}

bool VerifyProgramBuild(const std::string& data, const std::string& statementFile, int32_t offeredBuild,
                        int32_t runningBuild, const std::string& publicKeyHex, std::string& error) {
  // An equal build is refused as well: offering 41 to a running 41 fails. The offered number comes
  // from the URL, but VerifyDownload requires the signed build to equal it, so an old signed build
  // cannot pass under a newer name. With a running build of 0 or more, the offered one cannot be
  // negative, which would switch that comparison off.
  if (offeredBuild <= runningBuild) {
    error = "build " + std::to_string(offeredBuild) + " is not newer than the running build " +
            std::to_string(runningBuild);
    return false;
  }
  return VerifyDownload(data, statementFile, kProgramKind, offeredBuild, publicKeyHex, error);
}

std::string UpdatePublicKeyHex() {
  // A variable that is set but empty falls through to the built-in key.
  if (const char* key = std::getenv("BREVANO_UPDATE_KEY"); key && *key) return key;
  return BuiltInUpdateKey;
}

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const std::string& publicKeyHex) {
  std::string key;
  // libsodium reads a fixed number of bytes through the pointers, so both lengths have to be
  // checked before the call. An empty key decodes to no bytes and is refused here.
  if (sodium_init() < 0 || !HexToBytes(publicKeyHex, key) || key.size() != crypto_sign_PUBLICKEYBYTES ||
      signature.size() != crypto_sign_BYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

bool FetchUpdate(const std::string& url, std::string& data, std::string& signature, std::string& error) {
  // An empty body is refused even when the GET succeeded.
  if (!HttpGetBytes(url, data) || data.empty()) {
    error = "cannot fetch " + url;
    return false;
  }
  // Despite its name, signature receives the whole statement file, text line and hex signature
  // together, as ReadSignedStatement expects it.
  if (!HttpGetBytes(url + ".sig", signature)) {
    error = "no signature at " + url + ".sig";
    return false;
  }
  return true;
}

bool InstallUpdate(const std::string& programPath, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(programPath);
  // The program file keeps its mode; it is replaced only once the new one is whole.
  if (!WriteFileReplacing(target.string(), data)) {
    error = "cannot replace " + target.string() + ": " + std::strerror(LastSaveError());
    return false;
  }
  std::error_code ec;
  // Gives the owner full access and everyone else read and execute, mode 0755. The error code
  // overload does not throw, and a failure here does not change the result.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
  return true;
}

int RunUpdater(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string key = UpdatePublicKeyHex();
  bool restart = true;
  // -1 marks a missing --running-build, which the usage check below refuses.
  int32_t running = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option that needs a value but stands last is taken as a positional argument. After three
    // proper ones it makes four, which ends in the usage message. A given --key takes precedence
    // over the environment and the built-in key.
    if (args[i] == "--key" && i + 1 < args.size()) key = args[++i];
    else if (args[i] == "--running-build" && i + 1 < args.size()) running = std::atoi(args[++i].c_str());
    else if (args[i] == "--no-restart") restart = false;
    else positional.push_back(args[i]);
  }
  if (positional.size() != 3 || running < 0) {
    std::fprintf(stderr,
                 "usage: brevano-update PROGRAM NAME VERSION_URL --running-build N [--key HEX] [--no-restart]\n");
    return 2;
  }
  const std::string& program = positional[0];
  const std::string& url = positional[2];
  int32_t offered = 0;
  if (!ReadServerBuild(url, offered)) {
    std::fprintf(stderr, "brevano-update: no build number in %s\n", url.c_str());
    return 1;
  }
  std::string data, statement, error;
  if (!FetchUpdate(url, data, statement, error)) {
    std::fprintf(stderr, "brevano-update: %s\n", error.c_str());
    return 1;
  }
  if (!VerifyProgramBuild(data, statement, offered, running, key, error)) {
    std::fprintf(stderr, "brevano-update: %s; nothing was changed\n", error.c_str());
    return 1;
  }
  if (!InstallUpdate(program, data, error)) {
    std::fprintf(stderr, "brevano-update: %s\n", error.c_str());
    return 1;
  }
  // The detached process keeps running after the updater exits. The restart comes last so that it
  // starts the newly installed file.
  if (restart) QProcess::startDetached(QString::fromStdString(program), {});
  return 0;
}

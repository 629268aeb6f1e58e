/*
 * Replaces a program file with a downloaded build once its signature checks out. RunUpdater drives
 * the steps in a fixed order: fetch, verify, install, then start the program unless told not to.
 * The build stays in memory from download to writing, so the bytes written are the ones that were
 * verified, and a failed step ends the run before the next begins.
 */
#include "app/updater.h"

#include "foundation/http_transfer.h"

#include <QProcess>
#include <QString>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sodium.h>

namespace {

// The public half of the key that signs the program's builds. None is
// configured in this tree: updates need BREVANO_UPDATE_KEY until one is.
const char* const BuiltInUpdateKey = "";

// Checks both digits before std::stoi, which alone would accept a sign, as in "+5", and throw on
// other text. "0aFF" gives the two bytes 10 and 255. An empty string succeeds with no bytes, so
// the caller must check the length.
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

// Fills bytes with whatever body arrived even when it returns false, such as the error page of a
// 404, so the result must be tested before bytes is used.
bool HttpGetBytes(const std::string& url, std::string& bytes) {
  TSimpleHTTP http;
  THttpMemoryStream stream;
  bool ok = false;
  try {
    ok = http.Get(url, stream) && http.StatusCode() == 200;
  } catch (const std::exception&) {  // the client reports some failures this way
    ok = false;
  }
  bytes = stream.Data;
  return ok;
}

}  // namespace

std::string UpdatePublicKeyHex() {
  if (const char* key = std::getenv("BREVANO_UPDATE_KEY"); key && *key) return key;
  return BuiltInUpdateKey;
}

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const std::string& publicKeyHex) {
  std::string key;
  // libsodium reads a fixed 32-byte key and 64-byte signature from bare pointers, so both lengths
  // are checked first. The key arrives as 64 hex digits, the signature as raw bytes. sodium_init
  // returns 1 when already initialised, hence the test for negative values only.
  if (sodium_init() < 0 || !HexToBytes(publicKeyHex, key) || key.size() != crypto_sign_PUBLICKEYBYTES ||
      signature.size() != crypto_sign_BYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

bool FetchUpdate(const std::string& url, std::string& data, std::string& signature, std::string& error) {
  if (!HttpGetBytes(url, data) || data.empty()) {
    error = "cannot fetch " + url;
    return false;
  }
  // An empty signature body passes here; the length check in VerifyUpdateSignature refuses it.
  if (!HttpGetBytes(url + ".sig", signature)) {
    error = "no signature at " + url + ".sig";
    return false;
  }
  return true;
}

bool InstallUpdate(const std::string& programPath, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(programPath);
  // For /opt/app/prog this is /opt/app/prog.update. Staying in the same folder keeps the rename
  // within one filesystem.
  const fs::path part = target.parent_path() / (target.filename().string() + ".update");
  {
    // The enclosing block closes the stream, which flushes its buffer, before the file is renamed.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      error = "cannot write " + part.string();
      return false;
    }
  }
  std::error_code ec;
  fs::permissions(part, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
  fs::rename(part, target, ec);
  if (ec) {
    // The message is built before the cleanup, because fs::remove overwrites ec.
    error = "cannot replace " + target.string() + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

int RunUpdater(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string key = UpdatePublicKeyHex();
  bool restart = true;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --key with no value after it counts as a positional argument, so after three others it
    // makes four and leads to the usage text.
    if (args[i] == "--key" && i + 1 < args.size()) key = args[++i];
    else if (args[i] == "--no-restart") restart = false;
    else positional.push_back(args[i]);
  }
  if (positional.size() != 3) {
    std::fprintf(stderr, "usage: brevano-update PROGRAM NAME VERSION_URL [--key HEX] [--no-restart]\n");
    return 2;
  }
  const std::string& program = positional[0];
  const std::string& url = positional[2];
  std::string data, signature, error;
  if (!FetchUpdate(url, data, signature, error)) {
    std::fprintf(stderr, "brevano-update: %s\n", error.c_str());
    return 1;
  }
  if (!VerifyUpdateSignature(data, signature, key)) {
    std::fprintf(stderr, "brevano-update: the build's signature does not verify; nothing was changed\n");
    return 1;
  }
  if (!InstallUpdate(program, data, error)) {
    std::fprintf(stderr, "brevano-update: %s\n", error.c_str());
    return 1;
  }
  if (restart) QProcess::startDetached(QString::fromStdString(program), {});
  return 0;
}

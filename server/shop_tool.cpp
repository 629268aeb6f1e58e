/*
 * Packs the remover's bytes into a 7z archive built up in a string, writes a small shell script
 * that carries the build number, and signs one statement about each. Both statements use the same
 * Ed25519 key, which is made only after packing has succeeded. An early failure therefore returns
 * false with a reason in error and leaves signatures and public key untouched.
 */
#include "server/shop_tool.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <vector>

namespace {

// libarchive's write callback; returning the full size tells the library that the whole block was
// taken.
la_ssize_t AppendToString(archive*, void* target, const void* data, size_t size) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

bool AddEntry(archive* a, const char* name, const std::string& data, int mode) {
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, mode);
  // A fixed time keeps the moment of packing out of the archive bytes.
  archive_entry_set_mtime(e, 1700000000, 0);
  bool ok = archive_write_header(a, e) == ARCHIVE_OK &&
            archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
  archive_entry_free(e);
  return ok;
}

}  // namespace

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

bool MakeShopTool(const std::string& seed, int build, const std::string& remover, TShopTool& tool,
                  std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium did not start";
    return false;
  }
  if (remover.empty()) {
    error = "no remover program";
    return false;
  }
  tool.Archive.clear();
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &tool.Archive, nullptr, AppendToString, nullptr) != ARCHIVE_OK) {
    error = archive_error_string(a) ? archive_error_string(a) : "archive";
    archive_write_free(a);
    return false;
  }
  bool ok = AddEntry(a, "rmbg", remover, 0755);
  // The close stands left of && so that it runs even after a failed entry; it writes out what the
  // 7z format holds back until the end. The error text must be read before the free below.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  if (!ok) error = archive_error_string(a) ? archive_error_string(a) : "archive";
  archive_write_free(a);
  if (!ok) return false;

  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (seed.size() == crypto_sign_SEEDBYTES)
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.data()));
  else
    crypto_sign_keypair(pk, sk);
  // The signature covers the line without its line break, so a verifier must cut that off first.
  // Build 7 gives "Brevano build 7 sha256 " and 64 hex digits, then a line of 128 hex digits.
  const auto sign = [&sk](const char* kind, int number, const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const std::string line = std::string(kind) + " build " + std::to_string(number) + " sha256 " +
                             HexOf(std::string(reinterpret_cast<const char*>(hash), sizeof hash));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(line.data()), line.size(), sk);
    return line + "\n" + HexOf(std::string(reinterpret_cast<const char*>(sig), sizeof sig)) + "\n";
  };
  tool.Build = "#!/bin/sh\n# Stand-in for program build " + std::to_string(build) + ".\necho \"Brevano build " +
               std::to_string(build) + "\"\n";
  tool.Signature = sign("Remover", 1, tool.Archive);
  tool.BuildSignature = sign("Brevano", build, tool.Build);
  // sign holds sk by reference, so it must not be called after this wipe.
  sodium_memzero(sk, sizeof sk);
  tool.PublicKey.assign(reinterpret_cast<const char*>(pk), sizeof pk);
  return true;
}

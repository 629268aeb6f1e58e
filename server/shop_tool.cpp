#include "server/shop_tool.h"

#include "server/shop_picture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <vector>

namespace {

const char* const ToolScript =
    "#!/bin/sh\n"
    "# Stand-in background remover: rmbg <size> <in.jpg> <out.png>, run in its own folder.\n"
    "log=rmbg.log\n"
    "echo start > \"$log\"\n"
    "if [ $# -ne 3 ] || [ ! -f \"$2\" ]; then echo error >> \"$log\"; exit 1; fi\n"
    "echo model >> \"$log\"\n"
    "echo load >> \"$log\"\n"
    "echo save >> \"$log\"\n"
    "if ! cp cutout.png \"$3\"; then echo error >> \"$log\"; exit 1; fi\n"
    "echo stop >> \"$log\"\n";

bool AddEntry(archive* a, const char* name, const std::string& data, int mode) {
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, mode);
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

bool MakeShopTool(const std::string& seed, int build, TShopTool& tool, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium did not start";
    return false;
  }
  std::vector<unsigned char> buffer(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    error = archive_error_string(a) ? archive_error_string(a) : "archive";
    archive_write_free(a);
    return false;
  }
  const std::string cutout = EncodePng(DrawShopPicture(ssDisc, 200, 128, 128, true));
  bool ok = AddEntry(a, "rmbg", ToolScript, 0755) && AddEntry(a, "cutout.png", cutout, 0644);
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  if (!ok) error = archive_error_string(a) ? archive_error_string(a) : "archive";
  archive_write_free(a);
  if (!ok) return false;
  tool.Archive.assign(reinterpret_cast<const char*>(buffer.data()), used);

  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (seed.size() == crypto_sign_SEEDBYTES)
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.data()));
  else
    crypto_sign_keypair(pk, sk);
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
  sodium_memzero(sk, sizeof sk);
  tool.PublicKey.assign(reinterpret_cast<const char*>(pk), sizeof pk);
  return true;
}

// The updater: fetches a newer build named by the shop's version URL,
// accepts it only when its detached Ed25519 signature (the URL + ".sig")
// verifies against the update key, and puts it in place of the program
// through a temporary file in the program's folder.
#pragma once
#include <string>
#include <vector>

// The update key (hex): BREVANO_UPDATE_KEY when set, else the built-in
// setting. An empty key refuses every update.
std::string UpdatePublicKeyHex();

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const std::string& publicKeyHex);
// GETs url and url + ".sig"; false with error when either fails.
bool FetchUpdate(const std::string& url, std::string& data, std::string& signature, std::string& error);
// Writes data beside programPath, makes it executable and renames it over the program.
bool InstallUpdate(const std::string& programPath, const std::string& data, std::string& error);

// brevano-update PROGRAM NAME VERSION_URL [--key HEX] [--no-restart]
// Returns the process exit code: 0 installed, 1 refused or failed, 2 usage.
int RunUpdater(const std::vector<std::string>& args);

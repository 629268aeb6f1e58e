// Registry values in place of the Windows registry: one per-user text file
// (XDG config home + "/Quillfen/registry.reg") in the layout of a .reg
// export, a "[ROOT\key\path]" line followed by "name"=dword:xxxxxxxx or
// "name"="text" lines. Key paths and value names compare case-insensitively,
// as the registry does. Every write rereads the file under a lock and
// replaces it whole, so that two processes do not lose each other's values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

std::string RegistryFileName();

bool RegKeyExists(HKEY root, std::string_view key);
bool RegValueExists(HKEY root, std::string_view key, std::string_view name);
// False when the key or value is missing or holds the other type.
bool RegReadString(HKEY root, std::string_view key, std::string_view name, std::string& value);
bool RegReadInteger(HKEY root, std::string_view key, std::string_view name, int32_t& value);
// Create the key when missing. False when the file cannot be written.
bool RegCreateKey(HKEY root, std::string_view key);
bool RegWriteString(HKEY root, std::string_view key, std::string_view name, std::string_view value);
bool RegWriteInteger(HKEY root, std::string_view key, std::string_view name, int32_t value);
bool RegDeleteValue(HKEY root, std::string_view key, std::string_view name);

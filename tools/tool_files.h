// Whole-file byte I/O for the tool's subcommands. On failure both print
// "error: cannot read PATH" or "error: cannot write PATH: REASON" to stderr
// and return false. Writes replace the file only once complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

bool ReadToolFile(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteToolFile(const std::string& path, const std::vector<uint8_t>& bytes);

// brevano-tool: the developers' command-line window into the libraries.
// Each subcommand is a function taking its own arguments (after the
// subcommand name) and returning the process exit code. Output is plain
// "key: value" lines or the one figure asked for.
#pragma once
#include <string>
#include <vector>

using TToolArgs = std::vector<std::string>;

struct TToolCommand {
  const char* Name;
  const char* Usage;
  int (*Run)(const TToolArgs& args);
};

// The table of subcommands (tool_commands.cpp).
const std::vector<TToolCommand>& ToolCommands();

// Shared by the subcommands: prints "usage: brevano-tool <usage>" to stderr, returns 2.
int ToolUsage(const char* usage);

// After a document load: prints what the last load of file could not read
// ("damaged: ...") to stderr; true when it kept only part of the file.
bool ToolQfdDamaged(const std::string& file);

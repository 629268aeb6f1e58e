// Shared by the tests that run the built brevano-tool.
#pragma once
#include <QString>
#include <filesystem>

namespace toolfixture {

// The brevano-tool of this build.
QString ToolPath();
// A path as a process argument.
QString Q(const std::filesystem::path& p);

}  // namespace toolfixture

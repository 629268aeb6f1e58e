// Helpers shared by the test binaries.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh empty folder under the system's temporary folder, removed when the
// object goes out of scope.
class TempDir final {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }
private:
  std::filesystem::path FPath;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::filesystem::path FixturePath(const std::string& name);
// The lines of text split at LF, a CR before the LF dropped.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace testsupport

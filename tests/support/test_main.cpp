// Test main: a headless Qt application around GoogleTest.
#include "tests/support/test_support.h"

#include "platform/message_box.h"

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto p = std::filesystem::temp_directory_path() /
             ("brevano-test-" + std::to_string(rd()));
    // False means the name already exists, so the loop draws another number and never adopts a
    // folder it didn't create; other errors throw.
    if (std::filesystem::create_directory(p)) {
      FPath = p;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error code overload a failed removal is ignored instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(FPath, ec);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // A file that can't be opened inserts nothing, so the result is empty, just as for an empty
  // file.
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(BREVANO_SOURCE_DIR) / "tests" / "fixtures" / name;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // "a\r\n\nb\n" gives "a", "" and "b": the final LF starts no further line, and empty text gives
  // none.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace testsupport

int main(int argc, char** argv) {
  // The last argument 0 keeps a value already set outside. Qt picks its platform while
  // constructing QApplication, so this must come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // Has to be set before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // No dialog ever blocks a test: unanswered ones fail it.
  DialogTestHook::Enable([](const TDialogRequest& r) {
    // Non-fatal: the test is marked failed but keeps running.
    ADD_FAILURE() << "dialog with no queued answer: [" << r.Caption << "] " << r.Text;
  });
  return RUN_ALL_TESTS();
}

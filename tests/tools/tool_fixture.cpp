/*
 * Builds the tool's path from the build's binary folder and turns filesystem paths into QString
 * arguments.
 */
#include "tests/tools/tool_fixture.h"

namespace toolfixture {

QString ToolPath() { return QString(BREVANO_BINARY_DIR) + "/tools/brevano-tool"; }

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace toolfixture

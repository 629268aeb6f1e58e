// brevano-update: installs a newer signed build of the program (see app/shop/updater.h).
#include "app/shop/updater.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunUpdater(args);
}

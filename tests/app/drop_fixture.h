// Drops from the desktop's file manager for the app tests.
#pragma once
#include "platform/base_types.h"

#include <string>

class QWidget;

namespace appfixture {

// Enter, over and drop of a file manager's drag of file at the view point p of w.
void DropFromFileManager(QWidget* w, const std::string& file, TPoint p);

}  // namespace appfixture

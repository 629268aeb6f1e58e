#include "platform/platform.h"

#include <QGuiApplication>
#include <cstdlib>

#include "platform/application.h"
#include "platform/fonts.h"

void PreparePlatform(bool desktop) {
  if (desktop) setenv("QT_QPA_PLATFORM", "xcb", 0);
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

void InitializePlatform() {
  InitializeFonts();
  Application.InstallFilter();
}

void FinalizePlatform() {
  Screen.ClearCursors();
  Application.RemoveFilter();
}

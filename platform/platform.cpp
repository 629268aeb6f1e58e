/*
 * Runs the platform layer's start-up and shut-down steps around the life of the application
 * object.
 */
#include "platform/platform.h"

#include <QGuiApplication>
#include <cstdlib>

#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/qt_translations.h"

void PreparePlatform(bool desktop) {
  // Qt reads this when the application object is constructed; the 0 keeps a value already set.
  if (desktop) setenv("QT_QPA_PLATFORM", "xcb", 0);
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

void InitializePlatform() {
  InitializeFonts();
  Application.InstallFilter();
  ApplyQtLanguage();
}

void FinalizePlatform() {
  Screen.ClearCursors();
  Application.RemoveFilter();
}

// Start-up and shut-down of the platform layer, run from main and from the
// test main. PreparePlatform must run before the QApplication exists.
#pragma once

// Whole-number device pixel ratios (one picture pixel, one screen pixel at
// 100 %), and the X11 platform for the desktop unless one was chosen.
void PreparePlatform(bool desktop);
// Font substitutions, the busy filter and Qt's translation of the UI
// language; needs the QApplication.
void InitializePlatform();
void FinalizePlatform();

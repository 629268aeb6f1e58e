// Qt's own texts (file and colour dialogs, message-box buttons) in the UI
// language, from the system's Qt translation files ("qt_<locale>.qm").
#pragma once
#include <string>

// Installs Qt's translation of locale ("ko", "ja", "zh_CN", "zh_TW"), in
// place of the one installed before; "en" or "" removes it. A missing file
// leaves Qt's English texts, with one debug line, and returns false. Before
// the QApplication exists the locale is kept and installed by
// InitializePlatform.
bool SetQtLanguage(const std::string& locale);
// Installs the kept locale (InitializePlatform).
void ApplyQtLanguage();
// The folder the files are read from: Qt's translations folder unless set
// (tests); an empty folder restores Qt's.
void SetQtTranslationsFolder(const std::string& folder);

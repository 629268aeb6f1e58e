// Numbered UI texts in five languages, read from the "Text" resources
// "Quillfen_Lang_US/CH/TW/JP/KR", and message boxes by text number.
// A text is found by its line position in the loaded table, not by the
// number written at the start of the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TControl;

enum : uint8_t { langUS = 0, langCH = 1, langTW = 2, langJP = 3, langKR = 4 };

// Creates the table and loads Korean; clears the message-box owner.
void InitializeLanguageTexts();
void FinalizeLanguageTexts();

// Replaces the table with the lines of that language's resource and installs
// Qt's own translation of the language. An index above 4 or a missing
// resource empties the table and returns false.
bool LoadLanguage(uint8_t lang);
uint8_t GetLanguage();
// Line N (1-based) less its first five characters, "/N" (any case) turned
// into a carriage return, one blank appended; empty beyond the table.
std::u16string LangText(int n);
// The text of one table line by the same rule.
std::u16string LangLineText(const std::u16string& line);
// LangText as UTF-8 for display: the carriage returns become '\n'.
std::string LangTextUtf8(int n);
// The loaded table's lines (for the build check's twin in the tests).
const std::vector<std::u16string>& LanguageLines();

// The default UI face of the current language ("Gulim", "Simsun", ...) and
// the installed family it is drawn with.
std::string LangDefaultFontFace();
std::string LangDefaultFont();

// Owner window of the language message boxes; the editor window sets it.
extern TControl* MsgBoxOwner;
// A box with LangText(textNo) and the caption LangText(captionNo); without an
// owner window an "Invalid Handle" notice comes first. Returns the button (ID*).
int LangMessageBox(int textNo, int captionNo, uint32_t flags);
// The same box with given texts, no notice.
int AppMessageBoxW(const std::u16string& text, const std::u16string& caption, uint32_t flags);

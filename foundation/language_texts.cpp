/*
 * Keeps one language's UI texts as a table of lines and turns them into display strings and
 * message boxes. LoadLanguage decodes a Qt resource to UTF-16 and stores its lines in a single
 * shared state; LangText then picks a line by position and LangLineText strips and unescapes it.
 * DisplayText makes the UTF-8 form that the message boxes show. The state has no lock, so a load
 * must not overlap with reads on another thread.
 */
#include "foundation/language_texts.h"

#include "foundation/charset.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "platform/qt_translations.h"

#include <QFile>

TControl* MsgBoxOwner = nullptr;

namespace {

struct TLanguageState {
  std::vector<std::u16string> Lines;
  uint8_t Lang = langKR;
};

TLanguageState& State() {
  static TLanguageState state;
  return state;
}

const char* const kResourceNames[] = {"Quillfen_Lang_US", "Quillfen_Lang_CH", "Quillfen_Lang_TW",
                                      "Quillfen_Lang_JP", "Quillfen_Lang_KR"};
// The locale of Qt's translation files for each language.
const char* const kQtLocales[] = {"en", "zh_CN", "zh_TW", "ja", "ko"};

// Lines as a string list loads them: broken at CR LF, CR or LF.
std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // Text ending in a line break adds no empty last line, while blank lines inside are kept so
  // later positions do not shift: "a\r\n\nb" gives "a", "" and "b".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string DisplayText(const std::u16string& text) {
  std::string out = Utf16ToUtf8(text);
  for (char& c : out)
    if (c == '\r') c = '\n';
  return out;
}

}  // namespace

void InitializeLanguageTexts() {
  Q_INIT_RESOURCE(language_texts);
  LoadLanguage(langKR);
  MsgBoxOwner = nullptr;
}

void FinalizeLanguageTexts() {
  State().Lines.clear();
  MsgBoxOwner = nullptr;
}

bool LoadLanguage(uint8_t lang) {
  Q_INIT_RESOURCE(language_texts);
  TLanguageState& s = State();
  // Set before the range check, so GetLanguage reports the requested index even when the load
  // returns false.
  s.Lang = lang;
  s.Lines.clear();
  SetQtLanguage(lang > langKR ? "" : kQtLocales[lang]);
  if (lang > langKR) return false;
  QFile file(QStringLiteral(":/Text/") + QString::fromLatin1(kResourceNames[lang]));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  std::u16string text;
  // The bytes FF FE mark UTF-16 little endian: 41 00 after them becomes 'A', and an odd last byte
  // is dropped. Without the mark the text is read as code page 949.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    text.reserve(static_cast<size_t>(bytes.size() / 2));
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  } else {
    text = Cp949ToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  s.Lines = SplitLines(text);
  return true;
}

uint8_t GetLanguage() { return State().Lang; }

const std::vector<std::u16string>& LanguageLines() { return State().Lines; }

std::u16string LangLineText(const std::u16string& line) {
  std::u16string out;
  // "0012 Open/Nfile" starts at index 5 and becomes "Open", a carriage return, "file" and the
  // closing blank. A line of five characters or fewer gives just the blank.
  for (size_t i = 5; i < line.size(); ++i) {
    if (line[i] == u'/' && i + 1 < line.size() && (line[i + 1] == u'N' || line[i + 1] == u'n')) {
      out += u'\r';
      ++i;
    } else {
      out += line[i];
    }
  }
  return out + u' ';
}

std::u16string LangText(int n) {
  const auto& lines = State().Lines;
  // Testing n < 1 first keeps the cast to size_t from turning a negative number into a huge one.
  if (n < 1 || static_cast<size_t>(n) > lines.size()) return {};
  return LangLineText(lines[static_cast<size_t>(n) - 1]);
}

std::string LangTextUtf8(int n) { return DisplayText(LangText(n)); }

std::string LangDefaultFontFace() {
  switch (GetLanguage()) {
    case langCH: return "Simsun";
    case langTW: return "Mingliu";
    case langJP: return "MS PMincho";
    case langKR: return "Gulim";
    default: return "Arial";
  }
}

std::string LangDefaultFont() { return SubstituteFontName(LangDefaultFontFace()); }

int LangMessageBox(int textNo, int captionNo, uint32_t flags) {
  // Kept on purpose: a box asked for before the editor window set the owner
  // is announced first.
  if (!MsgBoxOwner) MessageBox(nullptr, "Invalid Handle", "Info.", MB_OK);
  return MessageBox(MsgBoxOwner, DisplayText(LangText(textNo)), DisplayText(LangText(captionNo)), flags);
}

int AppMessageBoxW(const std::u16string& text, const std::u16string& caption, uint32_t flags) {
  return MessageBox(MsgBoxOwner, DisplayText(text), DisplayText(caption), flags);
}

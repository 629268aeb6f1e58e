/*
 * Checks that loading a language switches the text table, the default font, Qt's standard buttons
 * and the numbered message boxes together. The current language and its lines are shared global
 * state, so the fixture reinitializes them around each of its tests, and a test may leave another
 * language or an emptied table behind. Texts are asked for by line number, counted from 1, and
 * come back with the number prefix cut off and a blank appended. Message boxes are caught by a
 * hook that supplies queued answers and records what would have been shown.
 */
#include "foundation/charset.h"
#include "foundation/language_texts.h"
#include "tests/support/message_box_hook.h"

#include "platform/qt_translations.h"
#include "tests/support/test_support.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class LanguageTextsTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeLanguageTexts(); }
  void TearDown() override { InitializeLanguageTexts(); }
};

std::u16string U(const char* utf8) { return Utf8ToUtf16(utf8); }

// The box is built on each call, so its label comes from the translation installed at that moment.
// Asking for the same button it was built with keeps button() from returning null.
std::string ButtonText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text().toStdString();
}

TEST_F(LanguageTextsTest, QtStandardButtonsSpeakTheUiLanguage) {
  const struct {
    uint8_t Lang;
    const char* Cancel;
    const char* Save;
  } cases[] = {
      {langKR, "취소", "저장"},       {langJP, "キャンセル", "保存"}, {langCH, "取消", "保存"},
      {langTW, "取消", "儲存"},       {langUS, "Cancel", "Save"},
  };
  for (const auto& c : cases) {
    LoadLanguage(c.Lang);
    EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), c.Cancel) << int(c.Lang);
    EXPECT_EQ(ButtonText(QDialogButtonBox::Save), c.Save) << int(c.Lang);
  }
}

TEST_F(LanguageTextsTest, MissingQtTranslationLeavesQtInEnglish) {
  testsupport::TempDir empty;
  SetQtTranslationsFolder(empty.Path().string());
  LoadLanguage(langKR);
  EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), "Cancel");
  // The same language must fail here and succeed after the folder changes, so a failed load may
  // not be remembered.
  EXPECT_FALSE(SetQtLanguage("ja"));
  SetQtTranslationsFolder("");
  EXPECT_TRUE(SetQtLanguage("ja"));
  EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), "キャンセル");
}

// The cut is by position, not by content: "//comment" loses "//com" and gives "ment ", while "01"
// is shorter than five characters and leaves just the blank. A slash without n or N after it
// stays.
TEST(LangLineText, DropsFiveCharactersBreaksAtSlashNAndAddsABlank) {
  const struct {
    const char16_t* Line;
    const char16_t* Text;
  } cases[] = {
      {u"0100,Open/nFile", u"Open\rFile "},
      {u"0100,A/NB/nC", u"A\rB\rC "},
      {u"0100,", u" "},
      {u"01", u" "},
      {u"//comment", u"ment "},
      {u"0100,ends/", u"ends/ "},
  };
  for (const auto& c : cases) EXPECT_EQ(LangLineText(c.Line), c.Text) << Utf16ToUtf8(c.Line);
}

TEST_F(LanguageTextsTest, EveryTableCarriesNumberNOnLineN) {
  // The loop needs the language constants to be consecutive, with langUS lowest and langKR
  // highest.
  for (uint8_t lang = langUS; lang <= langKR; ++lang) {
    ASSERT_TRUE(LoadLanguage(lang)) << int(lang);
    EXPECT_EQ(GetLanguage(), lang);
    const auto& lines = LanguageLines();
    ASSERT_EQ(lines.size(), 750u) << int(lang);
    for (size_t n = 1; n <= lines.size(); ++n) {
      // The first Korean line carries no number; the next test covers it.
      if (lang == langKR && n == 1) continue;
      char number[8];
      std::snprintf(number, sizeof number, "%04zu,", n);
      EXPECT_EQ(Utf16ToUtf8(lines[n - 1].substr(0, 5)), number) << int(lang) << " line " << n;
    }
    // The first number past the 750 lines.
    EXPECT_EQ(LangText(751), u"");
    EXPECT_EQ(LangText(800), u"");  // not even the blank
    EXPECT_EQ(LangText(0), u"");
    EXPECT_EQ(LangText(42), u" ");  // a number no text uses: empty text plus the blank
    EXPECT_FALSE(LangText(533).empty());
    EXPECT_EQ(LangText(533).back(), u' ');
  }
}

TEST_F(LanguageTextsTest, KoreanIsLoadedFirstAndCarriesTheCitedWordings) {
  EXPECT_EQ(GetLanguage(), langKR);
  EXPECT_EQ(LangText(533), U("오류 "));
  EXPECT_EQ(LangText(304), U("정보 "));
  EXPECT_EQ(LangText(315), U("선택된 ##개의 파일을 삭제하시겠습니까 ? "));
  EXPECT_EQ(LangText(328), U("출력 매수가 잘못되어 있습니다.\r다시 입력하여 주시기 바랍니다. "));
  EXPECT_EQ(LangText(313), U("파일 속성이 \"읽기전용\"으로 되어 있습니다. 탐색기에서 속성수정을 하신후, 다시 사용하시기 바랍니다. "));
  EXPECT_EQ(LangText(749), U("객체 복사 "));
  // The first line is a comment; its first five characters go like any other's.
  EXPECT_EQ(LangText(1), LangLineText(LanguageLines()[0]));
  // Numbered lines up to 99 start with "00", so this shows that the first line really is
  // unnumbered.
  EXPECT_NE(LanguageLines()[0].substr(0, 2), u"00");

  ASSERT_TRUE(LoadLanguage(langUS));
  EXPECT_EQ(LangText(533), u"Error ");
  EXPECT_EQ(LangText(121), u"Retouch On ");
  EXPECT_EQ(LangText(736), u" ");  // no counting word in English
}

// A failed load does not keep the Korean table from SetUp. Every lookup then falls past the end
// and gives a text without even the blank.
TEST_F(LanguageTextsTest, BadIndexEmptiesTheTable) {
  EXPECT_FALSE(LoadLanguage(5));
  EXPECT_TRUE(LanguageLines().empty());
  EXPECT_EQ(LangText(73), u"");
}

TEST_F(LanguageTextsTest, DefaultFontsByLanguage) {
  const struct {
    uint8_t Lang;
    const char* Face;
  } cases[] = {{langUS, "Arial"}, {langCH, "Simsun"}, {langTW, "Mingliu"}, {langJP, "MS PMincho"}, {langKR, "Gulim"}};
  for (const auto& c : cases) {
    LoadLanguage(c.Lang);
    EXPECT_EQ(LangDefaultFontFace(), c.Face);
    EXPECT_FALSE(LangDefaultFont().empty());
  }
}

TEST_F(LanguageTextsTest, MessageBoxesByNumber) {
  {
    testsupport::TDialogAnswers answers;
    // Without an owner a notice is shown before the real box. It takes the first answer, so the
    // caller gets IDYES from the second.
    answers.Queue(IDOK).Queue(IDYES);
    EXPECT_EQ(LangMessageBox(311, 304, MB_YESNO | MB_ICONINFORMATION), IDYES);
    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_EQ(answers.Shown()[0].Text, "Invalid Handle");
    EXPECT_EQ(answers.Shown()[0].Caption, "Info.");
    EXPECT_EQ(answers.Shown()[0].Flags, MB_OK);
    // The carriage return that stands for a break in the table text reaches the box as a newline.
    EXPECT_EQ(answers.Shown()[1].Text, "문서파일은 회전이 안됩니다.\n문서출력하실때 변경하셔야 합니다. ");
    EXPECT_EQ(answers.Shown()[1].Caption, "정보 ");
    EXPECT_EQ(answers.Shown()[1].Flags, MB_YESNO | MB_ICONINFORMATION);
  }
  {
    int ownerStandIn = 0;
    MsgBoxOwner = reinterpret_cast<TControl*>(&ownerStandIn);
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK).Queue(IDOK);
    LangMessageBox(533, 533, MB_OK);
    EXPECT_EQ(AppMessageBoxW(u"a\rb", u"c", MB_OK), IDOK);
    ASSERT_EQ(answers.Shown().size(), 2u);  // no notice with an owner
    EXPECT_EQ(answers.Shown()[0].Owner, MsgBoxOwner);
    EXPECT_EQ(answers.Shown()[1].Text, "a\nb");
    // The global must not outlive ownerStandIn, whose address it holds.
    MsgBoxOwner = nullptr;
  }
}

}  // namespace

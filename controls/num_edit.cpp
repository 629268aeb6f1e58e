/*
 * Filters input twice: KeyPress stops a refused key, and Change cleans text that arrives by other
 * routes. Signs pass at any position, so the text need not be a number.
 */
#include "controls/num_edit.h"

#include <string>

#include "foundation/text_routines.h"
#include "platform/application.h"

namespace {

// 8 is Backspace and 13 is Enter.
bool Allowed(char16_t c) { return c == 8 || c == 13 || c == '+' || c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

TNumEdit::TNumEdit(TComponent* AOwner) : TEdit(AOwner) {
  SetInputMethodEnabled(false);
  SetText("0");
  SetWidth(33);
}

TNumEdit::~TNumEdit() { BeginDestroy(); }

int64_t TNumEdit::Value() const { return ParseIntDef(Text(), 0); }

void TNumEdit::SetValue(int64_t v) { SetText(std::to_string(v)); }

void TNumEdit::KeyPress(char16_t& Key) {
  if (!Allowed(Key)) {
    Key = 0;
    Application.Beep();
  }
  TEdit::KeyPress(Key);
}

void TNumEdit::Change() {
  const std::string text = Text();
  std::string kept;
  for (char c : text)
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) kept += c;
  // 12a-3 becomes 12-3; the second pass finds nothing to drop and reaches the inherited Change.
  if (kept != text) {
    Application.Beep();
    SetText(kept);  // runs the change handling again with the kept text
    return;
  }
  TEdit::Change();
}

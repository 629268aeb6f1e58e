// Single-line edit for whole numbers: only digits and signs get in, by
// typing or by any other route (paste, drop, the program); what is refused
// beeps. Value reads the text as a 32-bit number, 0 when it does not parse.
#pragma once
#include <cstdint>

#include "platform/edit.h"

class TNumEdit : public TEdit {
public:
  explicit TNumEdit(TComponent* AOwner);
  ~TNumEdit() override;

  int64_t Value() const;
  void SetValue(int64_t v);

  void KeyPress(char16_t& Key) override;

protected:
  void Change() override;
};

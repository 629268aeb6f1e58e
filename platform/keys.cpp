/*
 * Translates key codes between Qt and the Windows virtual-key set, and Qt's modifier and button
 * flags into a shift state. Digits, letters and function keys are worked out by arithmetic; the
 * rest is searched in two tables from the top, so the order of rows decides which of several
 * matches wins. The keypad flag goes in but does not come back out: a keypad key turned into a Qt
 * key and back without the flag becomes a main key.
 */
#include "platform/keys.h"

#include <Qt>

namespace {

// One pairing, read in both directions. Where a virtual key stands in several rows, the first one
// answers the reverse look-up: VK_TAB gives Key_Tab, not Key_Backtab, and VK_OEM_1 gives
// Key_Semicolon, not Key_Colon. A shifted symbol therefore belongs after its plain key.
struct TKeyRow {
  int Qt;
  uint16_t Vk;
};

// Keys whose virtual-key code is not their character code. Shifted symbols
// map to the key that carries them on the US layout, as the system reports
// the key, not the character.
constexpr TKeyRow KeyTable[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},       {Qt::Key_Pause, VK_PAUSE},     {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},        {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Help, VK_HELP},       {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},     {Qt::Key_Super_R, VK_RWIN},    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},  {Qt::Key_Colon, VK_OEM_1},     {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},    {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},  {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},      {Qt::Key_Question, VK_OEM_2},  {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},  {Qt::Key_Bar, VK_OEM_5},       {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},          {Qt::Key_At, '2'},             {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},          {Qt::Key_Percent, '5'},        {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},       {Qt::Key_Asterisk, '8'},       {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// On the keypad the operators have keys of their own.
constexpr TKeyRow KeypadTable[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL},  {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Home, VK_HOME},      {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},         {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Up, VK_UP},
    {Qt::Key_Down, VK_DOWN},         {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad) {
  if (keypad) {
    // Keypad 5 gives 0x60 + 5 = 0x65, where the main 5 gives 0x35.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    // A keypad key without a row here goes on to the general rules below.
    for (const auto& row : KeypadTable)
      if (row.Qt == qtKey) return row.Vk;
  }
  // Qt's codes for digits and letters are their ASCII codes too, so they pass unchanged.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>(qtKey);
  // Both sets number the function keys in sequence: F5 is 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const auto& row : KeyTable)
    if (row.Qt == qtKey) return row.Vk;
  return 0;
}

int QtKeyFromVirtualKey(uint16_t vk) {
  // Comes before the tables, so that '1' gives Key_1; the search would end at the row of
  // Key_Exclam.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  // Only the operators are taken from the keypad rows, VK_DECIMAL as Key_Period, the first of its
  // two. The other codes wait for KeyTable, so that VK_RETURN gives Key_Return and not the
  // keypad's Key_Enter.
  for (const auto& row : KeypadTable)
    if (row.Vk == vk && (vk == VK_MULTIPLY || vk == VK_ADD || vk == VK_SUBTRACT || vk == VK_DECIMAL || vk == VK_DIVIDE))
      return row.Qt;
  for (const auto& row : KeyTable)
    if (row.Vk == vk) return row.Qt;
  return Qt::Key_unknown;
}

// Ctrl with the left button gives 0x04 | 0x08 = 0x0C. ssDouble is not set here, and flags without
// a counterpart, such as Meta, are dropped.
TShiftState ShiftStateFromQt(unsigned modifiers, unsigned buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

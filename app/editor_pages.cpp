// The editor window's page bar and undo buttons.
#include "app/editor_window.h"

void TForm_Editor::ConnectPageBar() {}

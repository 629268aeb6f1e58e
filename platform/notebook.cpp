/*
 * Keeps pages and their names in two parallel vectors, matched by position, and shows one page by
 * toggling visibility. The index is -1 until the first page is added; later switches, by name too,
 * go through SetPageIndex.
 */
#include "platform/notebook.h"

#include <strings.h>

TNotebook::TNotebook(TComponent* AOwner) : TControl(AOwner) {}

TControl* TNotebook::AddPage(const std::string& name) {
  auto* page = new TControl(this);
  page->SetParent(this);
  page->SetAlign(alClient);
  page->SetColor(Color());
  FPages.push_back(page);
  FNames.push_back(name);
  if (FPageIndex < 0) FPageIndex = 0;
  // The new page has the last index: the first compares 0 with 0 and shows, the second 0 with 1
  // and stays hidden.
  page->SetVisible(FPageIndex == PageCount() - 1);
  AlignControls();
  return page;
}

TControl* TNotebook::Page(int index) const {
  return index >= 0 && index < PageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

TControl* TNotebook::PageNamed(const std::string& name) const {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (strcasecmp(FNames[i].c_str(), name.c_str()) == 0) return FPages[i];
  return nullptr;
}

void TNotebook::SetPageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  const bool changed = index != FPageIndex;
  FPageIndex = index;
  for (int i = 0; i < PageCount(); ++i) FPages[static_cast<size_t>(i)]->SetVisible(i == index);
  AlignControls();
  // Raised last, so a handler sees the new index and visibility; choosing the current page again
  // does not notify.
  if (changed && OnPageChanged) OnPageChanged(this);
}

std::string TNotebook::ActivePage() const {
  return FPageIndex >= 0 ? FNames[static_cast<size_t>(FPageIndex)] : std::string();
}

void TNotebook::SetActivePage(const std::string& name) {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (strcasecmp(FNames[i].c_str(), name.c_str()) == 0) return SetPageIndex(static_cast<int>(i));
}

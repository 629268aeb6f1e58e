// The class library's notebook: a stack of named pages of which one shows.
// Pages are plain child controls aligned to the client area; only the
// active one is visible.
#pragma once
#include <string>
#include <vector>

#include "platform/controls.h"

class TNotebook : public TControl {
public:
  explicit TNotebook(TComponent* AOwner);

  // A new page named name, appended; the first page becomes active.
  TControl* AddPage(const std::string& name);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TControl* Page(int index) const;
  // The page of that name (case ignored), or null.
  TControl* PageNamed(const std::string& name) const;
  int PageIndex() const { return FPageIndex; }
  // An index outside the pages changes nothing.
  void SetPageIndex(int index);
  std::string ActivePage() const;
  // Unknown names change nothing.
  void SetActivePage(const std::string& name);

  TNotifyEvent OnPageChanged;

private:
  std::vector<TControl*> FPages;
  std::vector<std::string> FNames;
  int FPageIndex = -1;
};

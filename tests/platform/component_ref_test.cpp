#include "platform/component_ref.h"

#include <gtest/gtest.h>

TEST(ComponentRef, TurnsNullWhenTheComponentGoes) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(nullptr);
  TComponentRef<TComponent> ra(a), rb(b), copy;
  copy = ra;
  EXPECT_EQ(ra.Get(), a);
  delete a;
  EXPECT_EQ(ra.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(rb.Get(), b);
  // Re-pointing drops the old subscription; a ref that goes first is harmless.
  {
    TComponentRef<TComponent> shortLived(b);
    rb = &owner;
  }
  delete b;
  EXPECT_EQ(rb.Get(), &owner);
  // The owner freeing its components clears refs to them too.
  TComponentRef<TComponent> owned(new TComponent(&owner));
  owner.DestroyComponents();
  EXPECT_FALSE(owned);
}

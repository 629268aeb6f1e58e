// A guarded reference to a component: it turns null once the component is
// destroyed (through the component's free notification), so holders of
// references to controls they do not own never see a dangling pointer.
#pragma once
#include <memory>

#include "platform/component.h"

// The free-notification subscriber behind one reference.
class TComponentWatch final : public TComponent {
public:
  explicit TComponentWatch(TComponent* target) : TComponent(nullptr), FTarget(target) {
    if (target) FreeNotification(target);
  }
  ~TComponentWatch() override {
    if (FTarget) RemoveFreeNotification(FTarget);
  }
  TComponent* Target() const { return FTarget; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
  }

private:
  TComponent* FTarget;
};

template <class T>
class TComponentRef final {
public:
  TComponentRef() = default;
  TComponentRef(T* component) { Set(component); }  // NOLINT: implicit like a pointer
  TComponentRef(const TComponentRef& other) { Set(other.Get()); }
  TComponentRef(TComponentRef&& other) noexcept = default;
  TComponentRef& operator=(const TComponentRef& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  TComponentRef& operator=(TComponentRef&& other) noexcept = default;
  TComponentRef& operator=(T* component) {
    Set(component);
    return *this;
  }

  T* Get() const { return FWatch && FWatch->Target() ? FPtr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }  // NOLINT: reads like the pointer it guards
  void Clear() { Set(nullptr); }

private:
  void Set(T* component) {
    FPtr = component;
    FWatch = component ? std::make_unique<TComponentWatch>(component) : nullptr;
  }
  T* FPtr = nullptr;
  std::unique_ptr<TComponentWatch> FWatch;
};

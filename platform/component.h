// Ownership tree of the class library: a component owns the components
// created with it as Owner, frees them with itself and finds them by Name.
// This tree is separate from the Parent/child tree of controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum TOperation : uint8_t { opInsert, opRemove };

class TComponent {
public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  intptr_t Tag = 0;

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
  // Case-insensitive, as the class library compares names; null when absent.
  TComponent* FindComponent(const std::string& name) const;

  void InsertComponent(TComponent* component);  // takes ownership
  void RemoveComponent(TComponent* component);  // gives it up, frees nothing
  // Frees the owned components, last created first.
  void DestroyComponents();
  bool Destroying() const { return FDestroying; }

  // AComponent will call Notification(this, opRemove) on this component when
  // it is destroyed, also when it is owned elsewhere.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

protected:
  // Owner sees opInsert/opRemove for its components; free-notification
  // subscribers see opRemove.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Call first in destructors of classes whose owned components must go
  // before the class' own members.
  void BeginDestroy() { FDestroying = true; }

private:
  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FDestroying = false;
};

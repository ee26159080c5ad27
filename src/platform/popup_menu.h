// TPopupMenu: a context menu of text items shown at the mouse over a window (an FLTK popup menu).
// The viewers show the one they hold on a right click; choosing an item runs its OnClick.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace kv {

class TMenuItem {
public:
  explicit TMenuItem(std::string caption) : caption_(std::move(caption)) {}
  // Windows-1252 text; an item whose caption is "-" is a separator line.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  // Runs when the item is chosen, with the item as sender.
  std::function<void(TMenuItem* sender)> OnClick;

private:
  std::string caption_;
  bool enabled_ = true, checked_ = false;
};

class TPopupMenu : public TComponent {
  KV_CLASS(TPopupMenu)
public:
  using TComponent::TComponent;
  // Appends an item.
  TMenuItem* Add(const std::string& caption, std::function<void(TMenuItem*)> onClick = {});
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)).get(); }
  void Clear() { items_.clear(); }
  // Shows the menu at the mouse (over the window handling the current event) and waits for a
  // choice; runs the chosen item's OnClick and returns it, nullptr when dismissed or empty.
  TMenuItem* Popup();
  // Runs before the menu shows, so items can be changed.
  std::function<void(TObject* sender)> OnPopup;

private:
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

// Points `held` at `menu`, moving `holder`'s free notification from the old menu to the new one.
void RebindPopupMenu(TComponent* holder, TPopupMenu*& held, TPopupMenu* menu);

}  // namespace kv

// TPopupMenu over Fl_Menu_Item::popup.
#include "platform/popup_menu.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include "platform/text_encoding.h"

namespace kv {

KV_REGISTER_CLASS(TPopupMenu, TComponent)

void RebindPopupMenu(TComponent* holder, TPopupMenu*& held, TPopupMenu* menu) {
  if (menu == held) return;
  // Runs before `held` is overwritten, while the old menu can still be reached; either menu may be
  // null.
  if (held) held->RemoveFreeNotification(holder);
  held = menu;
  if (held) held->FreeNotification(holder);
}

TMenuItem* TPopupMenu::Add(const std::string& caption, std::function<void(TMenuItem*)> onClick) {
  items_.push_back(std::make_unique<TMenuItem>(caption));
  items_.back()->OnClick = std::move(onClick);
  return items_.back().get();
}

TMenuItem* TPopupMenu::Popup() {
  if (OnPopup) OnPopup(this);
  // FLTK draws separators as a line under the previous item; labels are UTF-8.
  std::vector<std::string> labels;
  std::vector<Fl_Menu_Item> menu;
  std::vector<TMenuItem*> owners;
  // The entries keep c_str() pointers into these strings, so the vector must not reallocate while
  // it fills: moving a short string moves its characters too.
  labels.reserve(items_.size());
  for (const auto& item : items_) {
    if (item->Caption() == "-") {
      // A separator gets no entry of its own, and a leading one is dropped, so `menu` and `owners`
      // keep the same indexes.
      if (!menu.empty()) menu.back().flags |= FL_MENU_DIVIDER;
      continue;
    }
    labels.push_back(Cp1252ToUtf8(item->Caption()));
    Fl_Menu_Item entry{};
    entry.text = labels.back().c_str();
    entry.flags = (item->Enabled() ? 0 : FL_MENU_INACTIVE) | (item->Checked() ? FL_MENU_TOGGLE | FL_MENU_VALUE : 0);
    menu.push_back(entry);
    owners.push_back(item.get());
  }
  if (menu.empty()) return nullptr;
  // FLTK finds the end of a menu array by an item with null text.
  menu.push_back(Fl_Menu_Item{});
  const Fl_Menu_Item* chosen = menu.front().popup(Fl::event_x(), Fl::event_y());
  if (!chosen) return nullptr;
  // The choice points into `menu`: with Open, "-", Close, choosing Close gives offset 1, and
  // owners[1] is Close.
  TMenuItem* item = owners[size_t(chosen - menu.data())];
  if (item->OnClick) item->OnClick(item);
  return item;
}

}  // namespace kv

// Portable side of windows: menus, the replaceable interaction, scripted answers
// and painting the back buffer through the client.
#include "gfx/window.h"

#include <atomic>

namespace gfx {

// ---- menus ----

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;
MenuItem::MenuItem(MenuItem&&) noexcept = default;
MenuItem& MenuItem::operator=(MenuItem&&) noexcept = default;

// Copies deeply by giving the copy a new Menu built from the original's. That Menu's items are
// copied through this same constructor, so nested submenus at every depth are duplicated, and a
// null submenu stays null.
MenuItem::MenuItem(const MenuItem& other)
    : kind(other.kind), text(other.text), enabled(other.enabled), checked(other.checked),
      submenu(other.submenu ? std::make_unique<Menu>(*other.submenu) : nullptr)
{}

MenuItem& MenuItem::operator=(const MenuItem& other)
{
    if (this != &other) {
        // Builds the full copy before touching *this. If copying a submenu throws, the target is
        // left unchanged; otherwise the copy is moved in.
        MenuItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

int Menu::addItem(std::string text, bool enabled, bool checked)
{
    MenuItem item;
    item.text = std::move(text);
    item.enabled = enabled;
    item.checked = checked;
    items_.push_back(std::move(item));
    // The item's index in this menu, which is the number used in a MenuChoice path. For example,
    // the third item added returns 2.
    return size() - 1;
}

int Menu::addSeparator()
{
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    items_.push_back(std::move(item));
    return size() - 1;
}

int Menu::addSubmenu(std::string text, Menu submenu, bool enabled)
{
    MenuItem item;
    item.kind = MenuItem::Kind::Submenu;
    item.text = std::move(text);
    item.enabled = enabled;
    // The submenu came by value, so it is moved onto the heap and the caller's Menu is not shared.
    item.submenu = std::make_unique<Menu>(std::move(submenu));
    items_.push_back(std::move(item));
    return size() - 1;
}

// ---- interaction ----

namespace {
// Atomic, so installing and reading the pointer from different threads does not race; the object
// it points to is kept alive by the caller.
std::atomic<Interaction*> installedInteraction{nullptr};
} // namespace

void setInteraction(Interaction* interaction)
{
    installedInteraction.store(interaction);
}

Interaction* currentInteraction()
{
    return installedInteraction.load();
}

MenuChoice ScriptedInteraction::popupMenu(Window&, const Menu& menu, Point at)
{
    // Every menu is recorded, including those the queue cannot answer, so tests can check what was
    // shown.
    shownMenus.push_back(ShownMenu{menu, at});
    if (menuChoices.empty())
        return {};
    MenuChoice choice = std::move(menuChoices.front());
    menuChoices.pop_front();
    return choice;
}

void ScriptedInteraction::editText(Window&, const TextEntryRequest& request, TextEntryDone done)
{
    textRequests.push_back(request);
    std::optional<std::string> answer;
    if (!textEntries.empty()) {
        answer = std::move(textEntries.front());
        textEntries.pop_front();
    }
    // The callback runs before editText returns. With no queued answer it reports not accepted,
    // along with the request's initial text.
    if (done) {
        if (answer)
            done(true, *answer);
        else
            done(false, request.text);
    }
}

// Saves the previous interaction so that nested scopes, ended in reverse order, each restore the
// one before them.
ScopedInteraction::ScopedInteraction(Interaction& interaction) : previous_(currentInteraction())
{
    setInteraction(&interaction);
}

ScopedInteraction::~ScopedInteraction()
{
    setInteraction(previous_);
}

// ---- window ----

MenuChoice Window::popupMenu(const Menu& menu, Point at)
{
    // An installed interaction always takes precedence over the native menu.
    if (Interaction* i = currentInteraction())
        return i->popupMenu(*this, menu, at);
    return nativePopupMenu(menu, at);
}

void Window::editText(const TextEntryRequest& request, TextEntryDone done)
{
    if (Interaction* i = currentInteraction())
        i->editText(*this, request, std::move(done));
    else
        nativeEditText(request, std::move(done));
}

void Window::paintRegion(Rect dirty)
{
    // Clipping to the surface first means a region lying wholly outside it becomes empty, and the
    // client is not asked to paint.
    dirty = dirty.intersect(surface_.bounds());
    if (dirty.empty())
        return;
    Canvas canvas(surface_);
    // The client may draw anywhere; the clip keeps pixels outside the dirty region as the last
    // paint left them.
    canvas.clipTo(dirty);
    client_->paint(canvas, dirty);
}

} // namespace gfx

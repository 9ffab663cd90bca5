// The in-memory window: the only kind outside Windows, and usable on Windows too.
#include "gfx/window.h"

namespace gfx {

// The whole new surface starts invalid, so the first update paints every pixel.
HeadlessWindow::HeadlessWindow(int width, int height, WindowClient& client) : Window(client)
{
    surface_ = Surface(width, height);
    invalid_ = surface_.bounds();
}

void HeadlessWindow::resize(int width, int height)
{
    // The same size keeps both the pixels and the pending invalid area. A new size replaces the
    // surface, which starts transparent, and marks all of it invalid.
    if (width == surface_.width() && height == surface_.height())
        return;
    surface_ = Surface(width, height);
    invalid_ = surface_.bounds();
}

void HeadlessWindow::invalidate(Rect r)
{
    invalid_ = invalid_.unite(r.intersect(surface_.bounds()));
}

void HeadlessWindow::update()
{
    // The region is taken and cleared before painting. Anything invalidated during paintRegion
    // therefore waits for the next update instead of being wiped by the reset.
    Rect dirty = invalid_;
    invalid_ = Rect();
    paintRegion(dirty);
}

void HeadlessWindow::fireTimer()
{
    if (timerInterval_ > 0)
        client_->onTimer();
}

MenuChoice HeadlessWindow::nativePopupMenu(const Menu&, Point)
{
    return {};
}

void HeadlessWindow::nativeEditText(const TextEntryRequest& request, TextEntryDone done)
{
    if (done)
        done(false, request.text);
}

} // namespace gfx

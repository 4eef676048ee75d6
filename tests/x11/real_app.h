#pragma once

// The real app on a real X server, used as a person uses it. The tests run under `xvfb-run` (and,
// where they need one, a private session bus of `dbus-run-session` that can start no program):
// the app is the built program, unchanged, on Qt's X11 platform, in a home of its own with the
// fake `gh`; the test is another client of the same X server. It finds the window by its title,
// reads what the screen shows there, and clicks and types through XTEST, exactly as a mouse and
// a keyboard would, so the window, its layout and the server's idea of it are all the real ones.
// Buttons are found by their fill colours: a prominent button is an area of its tint's solid
// colour, a standard button an area of solid white on the window's grey.

#include "kit/git_fixture.h"
#include "kit/x_display.h"
#include "ui/flat_button.h"

#include <QImage>
#include <QProcess>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace x11 {

/// The fill of a button of `style` tinted `tint`, as the app draws it in light.
QRgb fillOf(FlatButton::Style style, NamedColor tint, const Theme &theme = Theme::light());

/// The areas of `image` of solid `fill` as high as a button of `size` (its corners and border
/// aside), from top to bottom.
std::vector<QRect> buttons(const QImage &image, QRgb fill, FlatButton::Size size = FlatButton::Size::small);

class RealApp : public kit::RepoTest {
protected:
    void TearDown() override;

    /// Starts the built program. Without `sessionBus` it has no session bus at all, so nothing is
    /// reached through one; with it, the bus of the test's environment.
    void start(bool sessionBus = false);

    /// The window's place on the screen; none while it is not there.
    std::optional<QRect> window() const;
    /// What the screen shows in the window now; a null image while it is not there.
    QImage shot() const;
    /// Waits until `wanted` holds for what the window shows; fails the test if it never does, and
    /// answers the last look.
    QImage waitFor(const char *what, const std::function<bool(const QImage &)> &wanted);
    /// Waits until the keyboard's input goes to the window, as it does once the app has taken it;
    /// fails the test if it never does. Keys typed before that would go elsewhere.
    void waitForKeyboard();

    kit::XDisplay display;
    QProcess app;
};

} // namespace x11

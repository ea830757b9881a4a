#pragma once
// The console's icon: a picture of its own, drawn here, so that its windows never show the
// toolkit's logo. Frames, dialogs, property sheets and message boxes install it as the
// application's window icon when the application has none; a window with an icon of its own
// keeps that one.
#include <QIcon>

namespace vzk::ui {

// The icon in the sizes a title bar, a task bar and a window list use.
QIcon ApplicationIcon();
// Makes ApplicationIcon the application's window icon unless one was set.
void UseApplicationIcon();

}  // namespace vzk::ui

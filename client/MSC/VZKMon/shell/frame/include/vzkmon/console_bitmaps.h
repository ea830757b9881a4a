#pragma once
// The console's own pictures, drawn here and kept as its bitmap resources: the picture
// strips of the Standard and Activities toolbars (16 by 15 pixels a button on light grey,
// 0xC0C0C0, which is left out when they are shown), the two pictures of the start-up splash
// and the logo of the MDI background. Needs the GUI application (text is drawn).
#include <QImage>
#include <cstdint>

// Sets each of the console's bitmap resources that is not set yet (a test may set its own
// first).
void RegisterConsoleBitmaps();

// The toolbar strip of that bitmap resource with its light grey made transparent; a null
// image when the resource is missing or unsound.
QImage ToolbarStrip(uint32_t resourceId);

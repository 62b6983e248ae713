#pragma once

// The strip's pictures, drawn here: the upload-state icons
// "compose_image_loading.png" (a white arrow up on blue), "compose_image_success.png"
// (a white tick on green) and "compose_image_failed.png" (a white "!" on red),
// 14 x 14 each, and "compose_drag_puff", the 32 x 32 cursor of a tile dragged
// out of the window. Registered under their names on first use.

#include "Image.h"

class PMComposeAttachmentArtwork {
public:
    static toolkit::ImageRef image(const QString &name);
};

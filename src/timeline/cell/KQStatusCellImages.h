#pragma once

// The pictures of a status row's hover buttons and favourite badge: an
// installed picture of the name when there is one, else one drawn here (in
// grey, 20 × 20 points; the badge 25 × 25), made once and registered under the
// name. Thread-safe, as named pictures are.

#include "Image.h"

#include <QString>

class KQStatusCellImages {
public:
    // "pic.png", "conversation.png", "reply.png", "retweet.png", "like.png",
    // "like_selected.png", "badge-favorite.png".
    static toolkit::ImageRef image(const QString &name);
};

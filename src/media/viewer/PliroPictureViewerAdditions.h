#pragma once

// What the picture viewers add to the picture model: the URL to load for a
// picture, by the "view original picture" preference.

#include <QString>

class PliroPicture;

class PliroPictureViewerAdditions {
public:
    // The full-size URL when the preference asks for originals and there is one,
    // else the middle-size URL, else the thumbnail URL (empty when all are).
    static QString preferredLoadURL(const PliroPicture &picture);
};

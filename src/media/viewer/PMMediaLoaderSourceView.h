#pragma once

// A view from which a picture viewer opens: the viewer draws its loading pie
// over it and asks which picture it shows.

#include <memory>

class PliroPicture;

class PMMediaLoaderSourceView {
public:
    virtual ~PMMediaLoaderSourceView() = default;
    virtual std::shared_ptr<PliroPicture> mediaObject() const = 0;
};

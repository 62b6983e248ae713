#pragma once

// Told when a scroll view's content offset changes (held weakly).

namespace toolkit {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView &scrollView) {}
};

} // namespace toolkit

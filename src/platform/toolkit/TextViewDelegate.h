#pragma once

// Told when a text view's text changes (held weakly).

namespace toolkit {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidChange(TextView &textView) {}
};

} // namespace toolkit

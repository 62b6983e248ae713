#pragma once

class PUIGestureRecognizer;

// Asked before a recognizer moves from possible to began.
class PUIGestureRecognizerDelegate {
public:
    virtual ~PUIGestureRecognizerDelegate() = default;
    // False keeps the recognizer from beginning.
    virtual bool gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) = 0;
};

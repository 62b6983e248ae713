#pragma once

// What the compose text view asks and tells its owner (held weakly).

#include <QByteArray>
#include <QList>

class KQComposeTextView;

class KQComposeTextViewDelegate {
public:
    virtual ~KQComposeTextViewDelegate() = default;
    // Whether pictures may be dropped or pasted now.
    virtual bool textViewCanReceiveDrag(KQComposeTextView &textView) = 0;
    virtual void textViewDidReceiveDragedImageDatas(KQComposeTextView &textView,
                                                    const QList<QByteArray> &datas) = 0;
    virtual void textViewDidConfirmAutoComplete(KQComposeTextView &) {}
    virtual void textViewDidHighlightNextAutoComplete(KQComposeTextView &) {}
    virtual void textViewDidHighlightPreviousAutoComplete(KQComposeTextView &) {}
    virtual void textViewDidCancelAutoComplete(KQComposeTextView &) {}
};

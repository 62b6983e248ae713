#pragma once

// One emoticon: a picture of the program's "emoticons/" resources under a
// bracketed phrase, or an emoji character string that is its own phrase.
//
// The catalogue's emoticons are not changed after loading, so drawing queues
// may read and draw them.

#include "Geometry.h"
#include "Object.h"

#include <QString>

#include <memory>

class PUIEmoticon : public foundation::Object {
public:
    static std::shared_ptr<PUIEmoticon> emoticonWithPhrase(const QString &phrase, const QString &file);
    static std::shared_ptr<PUIEmoticon> emoticonWithEmoji(const QString &emoji);

    QString className() const override { return QStringLiteral("PUIEmoticon"); }

    const QString &phrase() const { return phrase_; }
    void setPhrase(const QString &phrase) { phrase_ = phrase; }
    // The picture's file name inside "emoticons/"; null for emoji.
    const QString &path() const { return path_; }
    void setPath(const QString &path) { path_ = path; }
    // Null for pictures.
    const QString &emoji() const { return emoji_; }
    void setEmoji(const QString &emoji) { emoji_ = emoji; }

    // Draws into the current drawing context of this thread; nothing without one,
    // nor when the picture is missing.
    void drawInRect(const foundation::Rect &rect) const;

private:
    QString phrase_;
    QString path_;
    QString emoji_;
};

using PUIEmoticonRef = std::shared_ptr<PUIEmoticon>;

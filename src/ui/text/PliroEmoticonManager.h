#pragma once

// The emoticons the program knows: three groups read once from the JSON list
// ":/emoticons/emoticons.json" (default pictures, emoji, the operator's
// pictures), a map from phrase to emoticon, and the recently used phrases in
// the user defaults.
//
// Threads: a catalogue is filled once, before anyone else sees it (the shared
// one inside its once-only creation), and never changes afterwards, so
// look-ups are safe from any thread, drawing queues included. The recent list
// belongs to the main thread.

#include "PUIEmoticon.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class PliroEmoticonManager : public foundation::Object {
public:
    static constexpr int kGroupCount = 3;
    static constexpr int kMaxRecents = 40;
    static const QString kResourcePath;    // ":/emoticons/emoticons.json"
    static const QString kRecentsKey;      // "com.vantri.recent_emoticons"
    static const QString kDefaultGroupKey; // "emoticon_groupname_Default"
    static const QString kEmojiGroupKey;   // "emoticon_groupname_Emoji"
    static const QString kTamselGroupKey;  // "emoticon_groupname_Tamsel"

    QString className() const override { return QStringLiteral("PliroEmoticonManager"); }

    // Made and loaded on first use, exactly once; never released.
    static const std::shared_ptr<PliroEmoticonManager> &sharedManager();

    // Reads the resource. A catalogue loads once: later calls do nothing and answer false.
    bool loadEmotions();
    // The same from bytes of the list (tests, fuzzing). A missing, truncated or
    // non-object list leaves the catalogue empty; bad entries are skipped.
    bool loadEmotionsFromData(const QByteArray &json);

    bool phraseExists(const QString &phrase) const;
    PUIEmoticonRef emoticonForPhrase(const QString &phrase) const;

    int emoticonGroupCount() const { return kGroupCount; }
    // The group's shown name; empty for an index out of range.
    QString emoticonsGroupNameAtIndex(int index) const;
    // 0 default, 1 emoji, 2 the operator's set; null for any other index.
    const std::vector<PUIEmoticonRef> *emoticonsForGroupAtIndex(int index) const;

    // Moves the phrase to the front of the stored recent list, at most 40 kept.
    void markRecentEmoticon(const PUIEmoticonRef &emoticon);
    // The stored phrases the catalogue knows, most recent first, at most 40.
    std::vector<PUIEmoticonRef> recentEmoticons() const;

    // The emoji text of a packed code (two 32-bit code points, low first; a half
    // of 0 gives nothing); null when the code is 0 or a half is not a Unicode
    // scalar value.
    static QString emojiStringForCode(int64_t code);

private:
    bool loaded_ = false;
    QHash<QString, PUIEmoticonRef> phraseToEmoticonMap_;
    std::vector<PUIEmoticonRef> defaultEmoticons_;
    std::vector<PUIEmoticonRef> emojiEmoticons_;
    std::vector<PUIEmoticonRef> tamselEmoticons_;
};

// Feeds arbitrary bytes to the emoticon list reader, then reads back every
// group, phrase and emoji of the catalogue it made.
#include "PliroEmoticonManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PliroEmoticonManager manager;
    manager.loadEmotionsFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (int g = -1; g <= manager.emoticonGroupCount(); ++g) {
        (void)manager.emoticonsGroupNameAtIndex(g);
        const auto *group = manager.emoticonsForGroupAtIndex(g);
        if (!group) continue;
        for (const auto &e : *group) {
            if (!manager.phraseExists(e->phrase()) || !manager.emoticonForPhrase(e->phrase()))
                __builtin_trap();
            if (!e->emoji().isNull() && e->emoji() != e->phrase()) __builtin_trap();
        }
    }
    return 0;
}

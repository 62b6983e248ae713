#pragma once

// The kind of an inline attachment of status text, kept in the attachment's tag.

#include "TextAttachment.h"

#include <cstdint>

class PUITextAttachmentType {
public:
    enum : int64_t { Emoticon = 1, LinkToken = 2 };

    static int64_t attachmentType(const toolkit::TextAttachment &attachment) { return attachment.tag(); }
    static void setAttachmentType(toolkit::TextAttachment &attachment, int64_t type) {
        attachment.setTag(type);
    }
};

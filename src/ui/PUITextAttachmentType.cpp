#include "PUITextAttachmentType.h"

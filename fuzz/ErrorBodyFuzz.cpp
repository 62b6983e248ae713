// Feeds arbitrary bodies through the request error's parsing and texts.
#include "PliroRequestError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto error = PliroRequestError::errorWithResponseString(body, 400);
    (void)error->message();
    (void)error->description();
    (void)PliroRequestError::parseWithQueryString(body);
    return 0;
}

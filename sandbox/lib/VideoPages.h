#pragma once

// The stand-in's video site: pages whose media address a client finds by
// running script in them, and a short clip to play.
//   /_video/page.html   sets a <video> source about a second after loading, but
//                       only for a mobile browser's User-Agent ("iPhone")
//   /_video/never.html  never has a video
//   /_video/hostile.html tries a window, a download, a file: frame, a custom
//                       scheme and a <video> pointing at a local file
//   /_video/clip.y4m    a few seconds of frames with a moving bar (Range requests work)
//   /_video/download.bin an attachment

#include <httplib.h>

#include <string>

namespace sandbox {

class VideoPages {
public:
    // Frames of `width` × `height` at `fps`, `seconds` long, in YUV4MPEG2.
    static std::string makeClip(int width = 160, int height = 120, int fps = 10, int seconds = 4);
    static const std::string &clip();
    // Answers a /_video/ path; false for any other path.
    static bool serve(const std::string &path, const std::string &userAgent, httplib::Response &res);
};

} // namespace sandbox

/*
 * Answers a fixed set of paths with pages and media held in memory, for a client that has to run a
 * page's script to find its video. serve matches the exact path and fills the response; the clip
 * is drawn frame by frame on first use and the same bytes are shared by later requests.
 */
#include "VideoPages.h"

namespace sandbox {

std::string VideoPages::makeClip(int width, int height, int fps, int seconds) {
    std::string out = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
                      std::to_string(fps) + ":1 Ip A1:1 C420jpeg\n";
    const int frames = fps * seconds;
    // In 4:2:0 each chroma plane has half the width and half the height. At 160 × 120 that is
    // 19200 bytes of luma and 4800 for each chroma plane, 28800 a frame; the default clip has 40
    // frames.
    const size_t luma = size_t(width) * height, chroma = luma / 4;
    for (int f = 0; f < frames; ++f) {
        out += "FRAME\n";
        std::string y(luma, char(40));
        // A bright bar moving left to right, one step a frame.
        const int barX = (f * width) / frames, barW = std::max(4, width / 10);
        // The bar is cut at the right edge: in frame 39 of 40 it starts at 156 and would end at
        // 172, past the row's 160 pixels, and so spill into the next row.
        for (int row = 0; row < height; ++row)
            for (int x = barX; x < std::min(width, barX + barW); ++x)
                y[size_t(row) * width + x] = char(235);
        out += y;
        out += std::string(chroma, char(110)); // U
        out += std::string(chroma, char(150)); // V
    }
    return out;
}

const std::string &VideoPages::clip() {
    // Initialised once even when several threads ask first, and not deleted, so the reference
    // stays good until the process ends.
    static const std::string &c = *new std::string(makeClip());
    return c;
}

namespace {

const char *kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Video</title></head>
<body><p>A video page.</p>
<script>
setTimeout(function () {
  var v = document.createElement('video');
  v.setAttribute('src', '/_video/clip.y4m');
  document.body.appendChild(v);
}, 1000);
</script></body></html>
)";

const char *kDesktopPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Video</title></head>
<body><p>Open this page on a phone to watch.</p></body></html>
)";

const char *kNever = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>No video</title></head>
<body><p>Nothing to play here.</p></body></html>
)";

// Each attempt has its own try block, so a refused window does not keep the download from being
// tried; the change of location waits 300 ms to come after both.
const char *kHostile = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Hostile</title></head>
<body>
<video src="file:///etc/passwd"></video>
<iframe src="file:///etc/passwd"></iframe>
<a id="d" href="/_video/download.bin" download="x.bin">download</a>
<script>
try { window.open('/_video/never.html', '_blank'); } catch (e) {}
try { document.getElementById('d').click(); } catch (e) {}
setTimeout(function () { location.href = 'pliroevil://open?x=1'; }, 300);
</script>
</body></html>
)";

} // namespace

bool VideoPages::serve(const std::string &path, const std::string &userAgent, httplib::Response &res) {
    // rfind from position 0 can match only at the start, which makes it a prefix test. On false
    // the response is untouched.
    if (path.rfind("/_video/", 0) != 0) return false;
    const std::string html = "text/html; charset=utf-8";
    if (path == "/_video/page.html") {
        const bool mobile = userAgent.find("iPhone") != std::string::npos;
        res.set_content(mobile ? kPage : kDesktopPage, html);
    } else if (path == "/_video/never.html") {
        res.set_content(kNever, html);
    } else if (path == "/_video/hostile.html") {
        res.set_content(kHostile, html);
    } else if (path == "/_video/clip.y4m") {
        // httplib answers Range requests from the whole body, with Content-Length.
        res.set_content(clip(), "video/x-yuv4mpeg");
    } else if (path == "/_video/download.bin") {
        res.set_header("Content-Disposition", "attachment; filename=\"x.bin\"");
        res.set_content(std::string(1024, 'x'), "application/octet-stream");
    } else {
        // An unknown name below /_video/ still counts as answered, hence the true that follows.
        res.status = 404;
        res.set_content("no such video", "text/plain");
    }
    return true;
}

} // namespace sandbox

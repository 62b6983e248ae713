/*
 * Plays media through libmpv and keeps a main-thread copy of its state. mpv's threads signal
 * through Bridge, which queues drainEvents() or renderUpdate() on the main queue; these update the
 * cached fields and then tell the listener. Commands go the other way asynchronously, so a changed
 * pause state shows up only once mpv reports it. Frames are drawn in software into images of the
 * render size. When libmpv can't be started, mpv_ stays null and the commands do nothing.
 */
#include "MpvPlayer.h"

#include "Dispatch.h"
#include "Log.h"
#include "MpvLibrary.h"

#include <QByteArray>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <clocale>
#include <cstring>
#include <mutex>

namespace playback {

namespace {

// Only reached once setUp found the library (every caller holds a handle).
const MpvLibrary &mpvLib() {
    return *MpvLibrary::shared();
}

// Passed to observe_property as reply ids; drainEvents() gets them back in reply_userdata and
// handleProperty() switches on them.
enum Property : uint64_t { Duration = 1, Pause, TimePos, EofReached, CacheState };

std::mutex gOptionsMutex;
// Allocated once and never destroyed, so it stays usable during process exit. Hold gOptionsMutex
// while using the reference.
QString &audioOutput() {
    static auto &ao = *new QString();
    return ao;
}

void setOption(mpv_handle *mpv, const char *name, const QByteArray &value) {
    if (mpvLib().set_option_string(mpv, name, value.constData()) < 0)
        foundation::log(QStringLiteral("mpv: option %1 not taken").arg(QString::fromLatin1(name)));
}

} // namespace

// Shared with mpv's threads: it outlives the mpv handle, and hands every notice
// to the main queue at most once until the main thread has taken it.
struct MpvPlayer::Bridge {
    std::weak_ptr<MpvPlayer> player;
    std::atomic<bool> wakeupPending{false};
    std::atomic<bool> renderPending{false};

    static void wakeup(void *data) {
        auto *b = static_cast<Bridge *>(data);
        // If mpv signals five times before the main thread gets round to it, the first call queues
        // a task and the other four return here.
        if (b->wakeupPending.exchange(true)) return;
        // The task holds a copy of the weak pointer and not the Bridge, so it does nothing if the
        // player has gone by the time it runs.
        foundation::dispatch::mainAsync([weak = b->player] {
            if (auto p = weak.lock()) p->drainEvents();
        });
    }
    static void update(void *data) {
        auto *b = static_cast<Bridge *>(data);
        if (b->renderPending.exchange(true)) return;
        foundation::dispatch::mainAsync([weak = b->player] {
            if (auto p = weak.lock()) p->renderUpdate();
        });
    }
};

void MpvPlayer::setAudioOutput(const QString &ao) {
    std::lock_guard lock(gOptionsMutex);
    audioOutput() = ao;
}

// Two steps, because setUp() calls shared_from_this(), which needs a shared_ptr that already owns
// the player.
std::shared_ptr<MpvPlayer> MpvPlayer::create() {
    std::shared_ptr<MpvPlayer> p(new MpvPlayer);
    p->setUp();
    return p;
}

void MpvPlayer::setUp() {
    // libmpv refuses to start under a locale whose numbers are not C's.
    std::setlocale(LC_NUMERIC, "C");
    if (!MpvLibrary::shared()) return;
    mpv_ = mpvLib().create();
    if (!mpv_) {
        foundation::log(QStringLiteral("mpv: could not be created"));
        return;
    }
    // These options are set before initialize(), since some of them, such as config and
    // load-scripts, take effect only while mpv starts.
    setOption(mpv_, "config", "no");
    setOption(mpv_, "load-scripts", "no");
    setOption(mpv_, "ytdl", "no");
    setOption(mpv_, "osc", "no");
    setOption(mpv_, "input-default-bindings", "no");
    setOption(mpv_, "input-vo-keyboard", "no");
    setOption(mpv_, "terminal", "no");
    // Keeps the file open at its end, so that eof-reached is reported and a later seek back still
    // works; idle keeps the core running while nothing is loaded.
    setOption(mpv_, "keep-open", "yes");
    setOption(mpv_, "idle", "yes");
    // The render API draws only through this video output.
    setOption(mpv_, "vo", "libmpv");
    setOption(mpv_, "hwdec", "no");
    setOption(mpv_, "video-timing-offset", "0");
    {
        std::lock_guard lock(gOptionsMutex);
        if (!audioOutput().isEmpty()) setOption(mpv_, "ao", audioOutput().toUtf8());
    }
    if (mpvLib().initialize(mpv_) < 0) {
        foundation::log(QStringLiteral("mpv: could not be started"));
        mpvLib().terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    bridge_ = std::make_shared<Bridge>();
    // Weak, since the player owns the bridge and a strong pointer back would keep both alive for
    // good.
    bridge_->player = std::static_pointer_cast<MpvPlayer>(shared_from_this());

    const char *apiType = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(apiType)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // Without a render context the player still loads and reports its state, but no frame ever
    // arrives: renderUpdate() and renderInto() return early.
    if (mpvLib().render_context_create(&render_, mpv_, params) < 0) {
        foundation::log(QStringLiteral("mpv: no software render context"));
        render_ = nullptr;
    } else {
        mpvLib().render_context_set_update_callback(render_, &Bridge::update, bridge_.get());
    }
    mpvLib().observe_property(mpv_, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpvLib().observe_property(mpv_, Pause, "pause", MPV_FORMAT_FLAG);
    mpvLib().observe_property(mpv_, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpvLib().observe_property(mpv_, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpvLib().observe_property(mpv_, CacheState, "demuxer-cache-state", MPV_FORMAT_NODE);
    mpvLib().set_wakeup_callback(mpv_, &Bridge::wakeup, bridge_.get());
}

// The order matters. The callbacks are removed first because they hold a raw pointer to the
// bridge, which is released only after this body. The render context must be freed before the core
// it was created from is destroyed.
MpvPlayer::~MpvPlayer() {
    if (render_) {
        mpvLib().render_context_set_update_callback(render_, nullptr, nullptr);
        mpvLib().render_context_free(render_);
    }
    if (mpv_) {
        mpvLib().set_wakeup_callback(mpv_, nullptr, nullptr);
        mpvLib().terminate_destroy(mpv_);
    }
}

// True means that mpv accepted the command, not that the media can be played: opening happens
// later, and an error then arrives as MPV_EVENT_END_FILE, which is only logged.
bool MpvPlayer::load(const QString &url, const QString &userAgent) {
    if (!mpv_ || !isWebAddress(url)) return false;
    userAgent_ = userAgent;
    mpvLib().set_property_string(mpv_, "user-agent", userAgent.toUtf8().constData());
    const QByteArray u = url.toUtf8();
    const char *cmd[] = {"loadfile", u.constData(), "replace", nullptr};
    return mpvLib().command_async(mpv_, 0, cmd) >= 0;
}

// paused_ is left alone here; it changes when mpv reports the property, so isPaused() can lag
// behind the call.
void MpvPlayer::play() {
    if (!mpv_) return;
    int flag = 0;
    mpvLib().set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::pause() {
    if (!mpv_) return;
    int flag = 1;
    mpvLib().set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::seek(double seconds) {
    if (!mpv_) return;
    // Set at once, so position() answers with the target before mpv's next time-pos report. -3
    // becomes 0, and 12.3456 is sent as "12.346".
    position_ = std::max(0.0, seconds);
    const QByteArray where = QByteArray::number(position_, 'f', 3);
    const char *cmd[] = {"seek", where.constData(), "absolute+exact", nullptr};
    mpvLib().command_async(mpv_, 0, cmd);
}

void MpvPlayer::setVolume(double volume) {
    // Remembered even without mpv. mpv counts in percent: 0.25 is sent as 25, and 1.7 is clamped
    // to 1 and sent as 100.
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (!mpv_) return;
    double v = volume_ * 100.0;
    mpvLib().set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MpvPlayer::setRenderSize(QSize size) {
    if (size == renderSize_) return;
    renderSize_ = size;
    // Redraws the current picture at the new size, so a paused video is also resized; before the
    // first frame there is nothing to redraw.
    if (render_ && firstFrame_) renderUpdate();
}

void MpvPlayer::drainEvents() {
    // Cleared before draining: an event that comes in during the loop then queues another pass.
    // Clearing it afterwards could lose that wake-up.
    if (bridge_) bridge_->wakeupPending = false;
    // A listener may drop the last outside reference during a callback; this one keeps the player
    // alive until the loop ends.
    auto keep = std::static_pointer_cast<MpvPlayer>(shared_from_this());
    while (mpv_) {
        // A timeout of 0 never blocks the main thread. The event's data is valid only until the
        // next wait_event, so it is used up within this pass.
        mpv_event *ev = mpvLib().wait_event(mpv_, 0);
        if (!ev || ev->event_id == MPV_EVENT_NONE) break;
        switch (ev->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto *prop = static_cast<mpv_event_property *>(ev->data);
            handleProperty(ev->reply_userdata, prop->data, prop->format);
            break;
        }
        case MPV_EVENT_END_FILE: {
            auto *end = static_cast<mpv_event_end_file *>(ev->data);
            if (end && end->reason == MPV_END_FILE_REASON_ERROR)
                foundation::log(QStringLiteral("mpv: the media could not be played (%1)")
                                    .arg(QString::fromUtf8(mpvLib().error_string(end->error))));
            break;
        }
        case MPV_EVENT_SHUTDOWN:
            return;
        default:
            break;
        }
    }
}

// A property without a value comes with another format or null data and counts as invalid, false
// or empty, except time-pos, which keeps the last position. Listeners are told only of real
// changes, after the field is updated.
void MpvPlayer::handleProperty(uint64_t id, const void *data, int format) {
    auto l = listener();
    switch (id) {
    case Duration: {
        const MediaTime d = format == MPV_FORMAT_DOUBLE && data
                                ? MediaTime::fromSeconds(*static_cast<const double *>(data))
                                : MediaTime::invalid();
        if (d == duration_) return;
        duration_ = d;
        if (l) l->playerDurationChanged();
        break;
    }
    case Pause: {
        const bool p = format == MPV_FORMAT_FLAG && data && *static_cast<const int *>(data);
        if (p == paused_) return;
        paused_ = p;
        if (l) l->playerPausedChanged();
        break;
    }
    case TimePos:
        if (format == MPV_FORMAT_DOUBLE && data) position_ = *static_cast<const double *>(data);
        break;
    case EofReached: {
        const bool e = format == MPV_FORMAT_FLAG && data && *static_cast<const int *>(data);
        // Reports only the step from false to true. Seeking back from the end resets eof_, so
        // reaching the end again is reported again.
        const bool reached = e && !eof_;
        eof_ = e;
        if (reached && l) l->playerDidPlayToEnd();
        break;
    }
    case CacheState: {
        MediaTimeRanges ranges;
        if (format == MPV_FORMAT_NODE && data) {
            const auto *node = static_cast<const mpv_node *>(data);
            // The cache state is a map; its "seekable-ranges" entry is an array of maps, each with
            // "start" and "end" in seconds. Entries of another type are skipped.
            if (node->format == MPV_FORMAT_NODE_MAP)
                for (int i = 0; i < node->u.list->num; ++i) {
                    if (qstrcmp(node->u.list->keys[i], "seekable-ranges") != 0) continue;
                    const mpv_node &arr = node->u.list->values[i];
                    if (arr.format != MPV_FORMAT_NODE_ARRAY) continue;
                    for (int j = 0; j < arr.u.list->num; ++j) {
                        const mpv_node &r = arr.u.list->values[j];
                        if (r.format != MPV_FORMAT_NODE_MAP) continue;
                        // -1 marks a missing key, and such a range is dropped below. Start 10 and
                        // end 25 become a range at 10 with a duration of 15.
                        double start = -1, end = -1;
                        for (int k = 0; k < r.u.list->num; ++k) {
                            const mpv_node &v = r.u.list->values[k];
                            if (v.format != MPV_FORMAT_DOUBLE) continue;
                            if (qstrcmp(r.u.list->keys[k], "start") == 0) start = v.u.double_;
                            if (qstrcmp(r.u.list->keys[k], "end") == 0) end = v.u.double_;
                        }
                        if (start >= 0 && end >= start)
                            ranges.push_back(
                                {MediaTime::fromSeconds(start), MediaTime::fromSeconds(end - start)});
                    }
                }
        }
        if (ranges == ranges_) return;
        ranges_ = std::move(ranges);
        if (l) l->playerLoadedRangesChanged();
        break;
    }
    default:
        break;
    }
}

namespace {

// mpv leaves the padding byte of "bgr0" undefined; RGB32 wants it 0xFF. Done in
// place, 16 bytes a step where the CPU has SSE2.
void makeOpaque(QImage &image) {
    uchar *bytes = image.bits();
    const size_t n = size_t(image.sizeInBytes());
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 16 <= n; i += 16) {
        auto *at = reinterpret_cast<__m128i *>(bytes + i);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), alpha));
    }
#endif
    // Handles what the 16-byte steps leave over, or the whole image without SSE2: of 20 bytes, the
    // last 4 are done here.
    for (; i + 4 <= n; i += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, bytes + i, 4);
        pixel |= 0xFF000000u;
        std::memcpy(bytes + i, &pixel, 4);
    }
}

} // namespace

bool MpvPlayer::renderInto(QImage &target) {
    if (!render_ || target.isNull()) return false;
    // RGB32 ("bgr0" on little-endian machines): the format the compositor copies
    // without converting each pixel.
    if (target.format() != QImage::Format_RGB32) target = target.convertToFormat(QImage::Format_RGB32);
    int size[2] = {target.width(), target.height()};
    size_t stride = size_t(target.bytesPerLine());
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    char format[] = "bgr0";
#else
    char format[] = "0rgb";
#endif
    // mpv reads these through pointers, so size, stride and format must stay alive until the
    // render call returns.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpvLib().render_context_render(render_, params) < 0) return false;
    makeOpaque(target);
    return true;
}

QImage MpvPlayer::renderFrame() {
    if (renderSize_.isEmpty()) return {};
    // The frame before the current one comes back once the view let it go: no
    // fresh megabyte (and its page faults) for every frame.
    QImage image = std::exchange(spareFrame_, QImage());
    // A spare that a view still shares isn't reused: bits() would first copy all its old pixels,
    // only for them to be drawn over. A new image costs less and leaves the view's picture
    // unchanged.
    if (image.size() != renderSize_ || !image.isDetached()) image = QImage(renderSize_, QImage::Format_RGB32);
    if (!renderInto(image)) return {};
    // Two images take turns: the new one becomes frame_ and the previous one the spare. If
    // rendering failed above, frame_ still holds the last good picture.
    spareFrame_ = std::exchange(frame_, image);
    return image;
}

void MpvPlayer::renderUpdate() {
    // Cleared before asking mpv for its flags, so a notice that arrives from here on queues
    // another update.
    if (bridge_) bridge_->renderPending = false;
    if (!render_) return;
    const uint64_t flags = mpvLib().render_context_update(render_);
    const bool newFrame = flags & MPV_RENDER_UPDATE_FRAME;
    // Without a new frame, it goes on only to redraw a picture already shown whose size no longer
    // matches: a 640x360 frame after the view has grown to 1280x720, for example.
    if (!newFrame && (!firstFrame_ || frame_.size() == renderSize_)) return;
    if (renderFrame().isNull()) return;
    // Holds the player through both callbacks, in case the first one releases it.
    auto keep = std::static_pointer_cast<MpvPlayer>(shared_from_this());
    auto l = listener();
    if (!firstFrame_) {
        firstFrame_ = true;
        if (l) l->playerFirstFrame();
    }
    if (l) l->playerFrameReady();
}

} // namespace playback

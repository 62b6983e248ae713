/*
 * Runs a local HTTP service for tests that records what it receives and can be told to misbehave.
 * Two httplib servers on different ports share one Impl. Each request enters serve(), where
 * record() copies it; paths under /_sandbox/ go to control(), the others are logged, matched
 * against the queued answers and, unless one replaces the reply, passed to dispatch(). One
 * non-recursive mutex guards the store, the tokens, the queue and the logs, so code that runs
 * under it must not lock it again. Ports are bound before the seed loads, and stopping is set
 * before the threads are joined.
 */
#include "Server.h"

#include "VideoPages.h"

#include "Api.h"
#include "Codec.h"
#include "FormParser.h"
#include "TokenBook.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace sandbox {

// The checkout's seed file, in a source the build writes (sandbox/CMakeLists.txt),
// so that this file compiles alike in every checkout.
const char *defaultDataPath();

namespace {
using json = nlohmann::json;

const char *kJson = "application/json; charset=utf-8";
// Carries the real multipart content type from the pre-routing handler to record(), which takes it
// out again so that it does not show up among the recorded headers.
const char *kMultipartHeader = "X-Sandbox-Original-Content-Type";

int64_t now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Compact JSON. Recorded requests can hold any bytes, and the replace handler puts U+FFFD in place
// of invalid UTF-8, where the default handler would throw.
std::string dump(const json &j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix) {
    // The size test comes first because the subtraction below would wrap around for a text shorter
    // than the suffix. An empty suffix matches every text.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Query-string form of an error body: blanks as "+", the separators escaped.
std::string queryEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            out.push_back('+');
        } else if (c == '&' || c == '=' || c == '%' || c == '+') {
            out += Codec::percentEncode(std::string(1, c));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Closes the connection a request arrived on, before any answer is written.
// The socket of the connection a request came on, or -1.
int connectionSocket(const httplib::Request &req) {
    // httplib does not hand its socket to a handler, so the process's own descriptors are searched
    // for the one whose ports fit the request. This needs Linux's /proc; without it the result is
    // -1.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent *entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (fd <= 2) continue;
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_in local{}, peer{};
        socklen_t length = sizeof local;
        // Only IPv4 sockets are considered, which is enough because both servers bind to
        // 127.0.0.1.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
            local.sin_family != AF_INET)
            continue;
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0) continue;
        // Both ports must match in this direction. A client in the same process owns a socket with
        // the same two ports swapped, and that one must not be picked.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

void dropConnection(const httplib::Request &req) {
    const int fd = connectionSocket(req);
    if (fd < 0) return;
    linger hard{1, 0}; // a reset, not an orderly end
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // The descriptor is shut down but not closed, because httplib still owns it and closes it
    // itself. Closing it here would free the number for another connection while httplib still
    // uses it.
    shutdown(fd, SHUT_RDWR);
}

// Whether the client has closed the connection of a request whose answer is still to go.
bool clientHasLeft(const httplib::Request &req) {
    const int fd = connectionSocket(req);
    if (fd < 0) return true;
    char byte = 0;
    // MSG_PEEK leaves the byte for httplib to read, and MSG_DONTWAIT keeps the call from blocking.
    // A result of 0 is an orderly close by the client; EAGAIN only says that nothing has been
    // sent, so the client still counts as present.
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Builds the sign-in form. Message, name and state come from outside, so each is escaped before it
// goes into the markup. After a failed attempt the name is filled in again, but the password is
// not.
std::string signInPage(const std::string &message, const std::string &username, const std::string &state) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Pliro 登录</title></head>\n"
        "<body style=\"font-family:sans-serif;max-width:360px;margin:40px auto\">\n"
        "<h1>登录 Pliro</h1>\n";
    if (!message.empty()) page += "<p style=\"color:#c00\">" + Codec::htmlEscape(message) + "</p>\n";
    page += "<form method=\"post\" action=\"/_auth/new.php\">\n"
            "<p><label>用户名 / Name<br><input name=\"username\" value=\"" +
            Codec::htmlEscape(username) +
            "\"></label></p>\n"
            "<p><label>密码 / Password<br><input name=\"password\" type=\"password\"></label></p>\n"
            "<p><button type=\"submit\">登录 / Sign in</button></p>\n";
    // The form's action has no query, so the state from the first address would be lost on submit
    // without this hidden field.
    if (!state.empty())
        page += "<input type=\"hidden\" name=\"state\" value=\"" + Codec::htmlEscape(state) + "\">\n";
    page += "</form>\n</body></html>\n";
    return page;
}
} // namespace

// The state behind Server, shared by the workers of both listeners. Methods that touch the store
// either lock the mutex themselves, as signIn() and grant() do, or expect it held, as
// resetStore(), generateUsers() and addUser() do.
struct Server::Impl {
    explicit Impl(std::string file) : dataFile(std::move(file)) {}

    std::string dataFile;
    json seed;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    Store store;
    std::unique_ptr<Api> api;
    TokenBook tokens;
    std::deque<Answer> answers;
    std::vector<RecordedRequest> log;
    std::vector<AppliedAnswer> applied;
    // Selects the form refuse() gives to error bodies: a query string when true, JSON otherwise.
    bool queryErrors = false;
    std::string error;

    std::unique_ptr<httplib::Server> main, other;
    std::thread mainThread, otherThread;
    int mainPort = 0, otherPort = 0;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(mainPort); }

    // Reads and parses the file once into seed, which later resets load again without touching the
    // disk. The mutex must be held, since resetStore() replaces the shared state.
    bool loadSeed() {
        std::ifstream in(dataFile, std::ios::binary);
        if (!in) {
            error = "cannot read the data file " + dataFile;
            return false;
        }
        try {
            seed = json::parse(in);
        } catch (const std::exception &e) {
            error = "the data file " + dataFile + " is not JSON: " + e.what();
            return false;
        }
        return resetStore();
    }

    // Puts everything back to the seed. The mutex must be held and mainPort must already be set,
    // because the new Api is given the base address.
    bool resetStore() {
        Store fresh;
        // Loading into a separate store first means that a failure leaves the current store, Api,
        // queue and logs as they were.
        if (!fresh.load(seed, now(), error)) return false;
        store = std::move(fresh);
        // The Api is built on the member store, which keeps its address when the fresh contents
        // are moved in, and it is replaced at every reset.
        api = std::make_unique<Api>(store, baseUrl());
        tokens.setSecret(store.settings.tokenSecret);
        tokens.clearExpired();
        answers.clear();
        log.clear();
        applied.clear();
        queryErrors = false;
        return true;
    }

    void install(httplib::Server &svr) {
        // A worker stays with its connection while an answer is delayed, dripping or endless, so
        // the pool is large enough for several of these to run beside ordinary requests.
        svr.new_task_queue = [] { return new httplib::ThreadPool(24); };
        svr.set_keep_alive_max_count(1000);
        // 64 << 20 is 67,108,864 bytes, or 64 MiB; httplib refuses larger request bodies before
        // they are recorded.
        svr.set_payload_max_length(64u << 20);
        // httplib reads a multipart body itself; the stand-in wants the raw bytes, so
        // the content type is put aside before routing and restored when recording.
        svr.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
            auto &headers = const_cast<httplib::Request &>(req).headers;
            for (auto it = headers.begin(); it != headers.end(); ++it) {
                if (Codec::lower(it->first) == "content-type" &&
                    startsWith(Codec::lower(it->second), "multipart/")) {
                    const std::string original = it->second;
                    it->second = "application/octet-stream";
                    // The headers are a multimap, so this adds an entry without disturbing the
                    // others. The loop ends right after it, so one content type at most is put
                    // aside.
                    headers.emplace(kMultipartHeader, original);
                    break;
                }
            }
            // Unhandled lets the routing go on to the handlers below.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        auto plain = [this](const httplib::Request &req, httplib::Response &res) {
            serve(req, res, nullptr);
        };
        auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                               const httplib::ContentReader &reader) { serve(req, res, &reader); };
        svr.Get(".*", plain);
        svr.Post(".*", withBody);
        svr.Put(".*", withBody);
        svr.Delete(".*", withBody);
        svr.Patch(".*", withBody);
    }

    // Builds the test's view of a request from httplib's. It reads the body from the reader, so it
    // has to run once, before any answer is chosen. It touches no shared state and needs no lock.
    RecordedRequest record(const httplib::Request &req, const httplib::ContentReader *reader) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        // The query is taken from the raw target and split by FormParser, so order, repeated keys
        // and the original escapes do not depend on httplib's own parsing.
        const size_t q = req.target.find('?');
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        r.queryItems = FormParser::parseUrlEncoded(r.query);
        // The saved type is looked up in a pass of its own because the loop below needs it when it
        // meets Content-Type, whichever of the two headers comes first.
        std::string original;
        for (const auto &[k, v] : req.headers) {
            if (k == kMultipartHeader) original = v;
        }
        for (const auto &[k, v] : req.headers) {
            if (k == kMultipartHeader) continue;
            if (!original.empty() && Codec::lower(k) == "content-type") {
                // Puts the type the client really sent back in place of the substitute.
                r.headers.emplace_back(k, original);
            } else if (Codec::lower(k) != "remote_addr" && Codec::lower(k) != "remote_port" &&
                       Codec::lower(k) != "local_addr" && Codec::lower(k) != "local_port") {
                // The four names tested above can be entries httplib adds about the connection
                // rather than headers from the client, so they are left out.
                r.headers.emplace_back(k, v);
            }
        }
        r.contentType = r.header("Content-Type").value_or("");
        if (reader) {
            (*reader)([&](const char *data, size_t length) {
                r.body.append(data, length);
                return true;
            });
        }
        const std::string type = Codec::lower(r.contentType);
        if (startsWith(type, "application/x-www-form-urlencoded")) {
            r.form = FormParser::parseUrlEncoded(r.body);
        } else if (startsWith(type, "multipart/form-data")) {
            // When the multipart body cannot be read, the form stays empty and dispatch() decides
            // what to answer.
            if (FormParser::parseMultipart(r.body, FormParser::boundary(r.contentType), r.parts)) {
                for (const auto &p : r.parts) {
                    // Parts without a file name are plain fields and join the form, so formValue()
                    // and param() find them just as they find url-encoded ones. Their values are
                    // taken as sent, without percent decoding.
                    if (p.filename.empty()) r.form.emplace_back(p.name, p.data);
                }
            }
        }
        return r;
    }

    // Waits for a delay unless the server stops first.
    void pause(int ms) {
        // wait_for gives the mutex up while it waits, so other requests go on. The caller must not
        // hold the mutex. The predicate covers a stop that came before the wait and wake-ups
        // without cause.
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // The path of every request. The order matters: record, log, pick an answer, wait, check for
    // the client, then reply. The log entry exists before a delay begins, so a test can see a
    // request that is still waiting.
    void serve(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader) {
        RecordedRequest r = record(req, reader);
        if (startsWith(r.path, "/_sandbox/")) {
            control(r, res);
            return;
        }
        std::optional<Answer> rule;
        size_t appliedIndex = 0;
        {
            std::lock_guard lock(mutex);
            log.push_back(r);
            // The queue is searched in the order the answers were added, and the first match wins.
            // An empty path matches any request; otherwise the end of the path decides, so
            // "show.json" matches "/2/users/show.json".
            for (auto it = answers.begin(); it != answers.end(); ++it) {
                if (it->path.empty() || endsWith(r.path, it->path)) {
                    // A copy, because the entry may be erased a few lines below and is still
                    // needed once the mutex is released.
                    rule = *it;
                    appliedIndex = applied.size();
                    applied.push_back(
                        {r.method, r.path, r.query, r.header("Authorization").value_or(""), *it});
                    // The applied list got its copy before this count went down. An answer with
                    // count 2 is listed with 2 and then with 1; after the second use the count is
                    // 0 and the entry leaves the queue.
                    if (--it->count <= 0) answers.erase(it);
                    break;
                }
            }
        }
        if (rule && rule->delayMs > 0) {
            pause(rule->delayMs);
            // Looked up before the lock is taken, so that the walk through the descriptors does
            // not hold up other requests.
            const bool left = clientHasLeft(req);
            std::lock_guard lock(mutex);
            // The applied list may have been cleared by a reset during the wait. The bounds and
            // the path are checked so that an old index does not run past the end or mark an entry
            // for another path.
            if (appliedIndex < applied.size() && applied[appliedIndex].path == r.path) {
                applied[appliedIndex].delayOver = true;
                applied[appliedIndex].clientLeft = left;
            }
        }
        // Nothing is written to the response here; the socket is already shut down when httplib
        // tries to send it. A delay, if set, has passed by now.
        if (rule && rule->drop) {
            dropConnection(req);
            return;
        }
        // A redirect takes precedence over a fixed body. A status of 0 means none was given, so
        // 302 or 200 is used.
        if (rule && !rule->redirect.empty()) {
            res.status = rule->status ? rule->status : 302;
            res.set_header("Location", rule->redirect);
        } else if (rule && rule->body) {
            res.status = rule->status ? rule->status : 200;
            res.set_content(*rule->body, kJson);
        } else {
            // Without a redirect or body the real handler runs and only its status is replaced
            // afterwards. A post answered with an injected 500 has therefore still changed the
            // store.
            dispatch(r, res);
            if (rule && rule->status) res.status = rule->status;
        }
        if (rule && !rule->contentType.empty()) {
            // set_header adds to a multimap instead of replacing, so the old type has to go first
            // or two Content-Type headers would be sent.
            res.headers.erase("Content-Type");
            res.set_header("Content-Type", rule->contentType);
        }
        if (rule && !rule->setCookie.empty()) res.set_header("Set-Cookie", rule->setCookie);
        // At most one way of sending is used, and the order of the tests decides when several are
        // set. For truncateAt 0 is a real value, meaning no body byte at all, so only a negative
        // one switches it off.
        if (rule && rule->truncateAt >= 0)
            truncate(res, size_t(rule->truncateAt));
        else if (rule && rule->dripMs > 0)
            drip(res, rule->contentType, rule->dripMs);
        else if (rule && rule->endless)
            sendWithoutEnd(res, rule->contentType, rule->falseLength);
        else if (rule && rule->chunked)
            sendInChunks(res);
        else if (rule && rule->uncompressed)
            sendUncompressed(res);
    }

    // A body of known length from a provider goes out as it is, never compressed.
    static void sendUncompressed(httplib::Response &res) {
        // The provider runs after the handler has returned, when this function's locals are gone;
        // the shared pointer held by the lambda keeps the text alive until the sending ends.
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        // set_content_provider adds a Content-Type of its own, so the present one is read and then
        // removed.
        res.headers.erase("Content-Type");
        res.set_content_provider(body->size(), type.empty() ? std::string(kJson) : type,
                                 [body](size_t offset, size_t length, httplib::DataSink &sink) {
                                     return sink.write(body->data() + offset,
                                                       std::min(length, body->size() - offset));
                                 });
    }

    // The body in pieces of 64 KB with no length announced, as a streaming server sends it.
    static void sendInChunks(httplib::Response &res) {
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        res.set_chunked_content_provider(
            type.empty() ? std::string(kJson) : type, [body](size_t offset, httplib::DataSink &sink) {
                // offset is the number of body bytes sent so far. A body of 150,000 bytes goes out
                // as 65,536, 65,536 and 18,928; the next call finds offset at the end, and done()
                // closes the chunked body.
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min<size_t>(64 * 1024, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
    }

    // The body again and again in chunks, until the client goes away or the
    // server stops: an answer that never ends.
    void sendWithoutEnd(httplib::Response &res, const std::string &explicitType, long long falseLength) {
        // Blocks of at least 64 KB: a short body repeated.
        const std::string unit = res.body.empty() ? std::string(1, ' ') : res.body;
        auto body = std::make_shared<std::string>();
        // Whole units are added until 64 KB is reached, so the text joins up from block to block.
        // A unit of 10 bytes is repeated 6,554 times, giving 65,540 bytes.
        while (body->size() < 64 * 1024)
            *body += unit;
        res.body.clear();
        // Never compressed (a repeated text would shrink to almost nothing on the way).
        const std::string type =
            explicitType.empty() ? std::string("application/octet-stream") : explicitType;
        res.headers.erase("Content-Type");
        const auto provide = [this, body](httplib::DataSink &sink) {
            {
                std::lock_guard lock(mutex);
                // Tested before every block, as the worker would otherwise keep sending and stop()
                // would wait for it. The mutex is released before the write, which may block on a
                // slow client.
                if (stopping) return false;
            }
            return sink.write(body->data(), body->size());
        };
        if (falseLength > 0) {
            // A length is announced, but the bytes go on past it: only the client's bound ends them.
            res.set_content_provider(
                size_t(falseLength), type,
                [provide](size_t, size_t, httplib::DataSink &sink) { return provide(sink); });
            return;
        }
        res.set_chunked_content_provider(
            type, [provide](size_t, httplib::DataSink &sink) { return provide(sink); });
    }

    // The body a byte at a time, a pause after each, again and again until the
    // client goes away or the server stops: an answer that is never silent and never ends.
    void drip(httplib::Response &res, const std::string &explicitType, int everyMs) {
        const std::string unit = res.body.empty() ? std::string(1, ' ') : res.body;
        res.body.clear();
        const std::string type =
            explicitType.empty() ? std::string("application/octet-stream") : explicitType;
        res.headers.erase("Content-Type");
        res.set_chunked_content_provider(type, [this, unit, everyMs](size_t offset, httplib::DataSink &sink) {
            {
                std::lock_guard lock(mutex);
                if (stopping) return false;
            }
            // offset counts the bytes sent so far, so the remainder walks round the text: for
            // "abc" the offsets 0 to 3 send a, b, c, a. The unit has at least one character, so
            // the division is never by zero.
            if (!sink.write(&unit[offset % unit.size()], 1)) return false;
            // pause() locks the mutex itself, which is why the block above has to release it
            // first. It returns early when the server stops, and the next call then ends the
            // answer.
            pause(everyMs);
            return true;
        });
    }

    // The whole body's length goes out in the headers, then only the first bytes
    // before the connection closes: a transfer cut off in the middle.
    static void truncate(httplib::Response &res, size_t keep) {
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        // At least one byte is always held back from a non-empty body, so the transfer is really
        // cut short: with 100 bytes and a limit of 500, keep is 99. For an empty body it is 0,
        // which avoids 0 - 1 wrapping round.
        keep = std::min(keep, body->size() > 0 ? body->size() - 1 : 0);
        res.set_content_provider(body->size(), type.empty() ? std::string(kJson) : type,
                                 [body, keep](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (offset < keep) sink.write(body->data() + offset, keep - offset);
                                     return false; // closes the connection with the rest unsent
                                 });
    }

    // Writes an error in the form that queryErrors selects. It takes no lock, because several
    // callers already hold the mutex. In the query form, code 10020 for "/2/x" reads
    // "error=no+such+endpoint&error_code=10020&request=/2/x".
    void refuse(httplib::Response &res, int http, int code, const std::string &text,
                const std::string &path) {
        res.status = http;
        if (queryErrors) {
            res.set_content("error=" + queryEscape(text) + "&error_code=" + std::to_string(code) +
                                "&request=" + queryEscape(path),
                            "text/plain; charset=utf-8");
        } else {
            res.set_content(dump({{"error", text}, {"error_code", code}, {"request", path}}), kJson);
        }
    }

    // Query items come first and form fields after them. A key present in both is kept twice, so a
    // reader that takes the first match sees the query's value.
    Pairs params(const RecordedRequest &r) const {
        Pairs all = r.queryItems;
        all.insert(all.end(), r.form.begin(), r.form.end());
        return all;
    }

    // Gives the normal answer by path. The sign-in and token branches lock the mutex themselves,
    // so they must be reached before the lock for the API part is taken; with it held they would
    // deadlock.
    void dispatch(const RecordedRequest &r, httplib::Response &res) {
        if (startsWith(r.path, "/_video/")) {
            const std::string agent = r.header("User-Agent").value_or("");
            std::fprintf(stderr, "sandbox: %s %s User-Agent: %s\n", r.method.c_str(), r.path.c_str(),
                         agent.c_str());
            VideoPages::serve(r.path, agent, res);
            return;
        }
        if (startsWith(r.path, "/pictures/")) {
            std::lock_guard lock(mutex);
            const auto it = store.pictures.find(r.path);
            if (it == store.pictures.end()) {
                res.status = 404;
                res.set_content("no such picture", "text/plain");
            } else {
                res.set_content(it->second.bytes, it->second.contentType);
            }
            return;
        }
        if (r.path == "/_auth/new.php") {
            signIn(r, res);
            return;
        }
        if (r.path == "/oauth2/access_token") {
            grant(r, res);
            return;
        }
        if (r.path == "/crashreport/crash_v200.php") {
            // Crash reports are only recorded.
            if (r.method != "POST") {
                refuse(res, 405, 10021, "HTTP method is not suported for this request!", r.path);
                return;
            }
            res.set_content("ok", "text/plain; charset=utf-8");
            return;
        }
        if (!startsWith(r.path, "/2/")) {
            refuse(res, 404, 10020, "no such endpoint", r.path);
            return;
        }
        // Cuts off "/2/", so "/2/users/show.json" becomes "users/show.json", the form in which the
        // Api is asked for it.
        const std::string rel = r.path.substr(3);
        // Held to the end of the function, so API calls run one at a time and each sees the store
        // unchanged by others from the token check to the answer.
        std::lock_guard lock(mutex);
        // An unknown endpoint is refused before the token is looked at, so it gives 404 even
        // without authorization.
        if (!api->knows(rel)) {
            refuse(res, 404, 10020, "no such endpoint", r.path);
            return;
        }
        const std::string authorization = r.header("Authorization").value_or("");
        if (!startsWith(authorization, "OAuth2 ")) {
            refuse(res, 401, 21301, "no token", r.path);
            return;
        }
        // 7 is the length of "OAuth2 " with its blank, which the test above has made sure is
        // there.
        const TokenBook::Check check = tokens.check(authorization.substr(7), now());
        // A token whose user is no longer in the store counts as unknown. This comes before the
        // expiry test, so such a token gives 21332 and not 21327.
        if (check.state == TokenBook::State::Unknown || !store.user(check.uid)) {
            refuse(res, 401, 21332, "invalid token", r.path);
            return;
        }
        if (check.state == TokenBook::State::Expired) {
            refuse(res, 400, 21327, "expired_token", r.path);
            return;
        }
        Api::Call call;
        call.method = r.method;
        call.path = rel;
        call.params = params(r);
        for (const auto &p : r.parts) {
            // Only parts with a file name travel as files; the others are already among the
            // parameters through the form.
            if (!p.filename.empty()) call.files.push_back(p);
        }
        // record() ignores the result of the multipart parser, so an unreadable body shows here as
        // a multipart type without a single part.
        if (Codec::lower(r.contentType).find("multipart/") == 0 && r.parts.empty()) {
            refuse(res, 400, 10017, "the multipart body cannot be read", r.path);
            return;
        }
        call.uid = check.uid;
        call.privileged = check.privileged;
        call.now = now();
        try {
            res.set_content(dump(api->handle(call)), kJson);
        } catch (const Api::Error &e) {
            refuse(res, e.http, e.code, e.what(), r.path);
        }
    }

    // Exchanges a name and password for a privileged token. The checks go from the request's form
    // to the client and then to the user, and the first failure decides the error code. Only the
    // later ones need the store, so the lock is taken after the form has been checked.
    void grant(const RecordedRequest &r, httplib::Response &res) {
        const std::string path = r.path;
        if (r.method != "POST") {
            refuse(res, 400, 10021, "method not allowed here", path);
            return;
        }
        // Reads the form body only, so credentials in the query string are not found. Of repeated
        // fields the first counts.
        auto field = [&](const char *key) -> std::optional<std::string> {
            for (const auto &[k, v] : r.form) {
                if (k == key) return v;
            }
            return std::nullopt;
        };
        // A field that is there but empty is refused like a missing one. After this loop the
        // look-ups below can be dereferenced without a test.
        for (const char *key : {"grant_type", "client_id", "client_secret", "username", "password"}) {
            if (!field(key) || field(key)->empty()) {
                refuse(res, 400, 21323, "invalid_request", path);
                return;
            }
        }
        if (*field("grant_type") != "password") {
            refuse(res, 400, 21328, "unsupported_grant_type", path);
            return;
        }
        std::lock_guard lock(mutex);
        if (*field("client_id") != store.settings.privilegedClientId ||
            *field("client_secret") != store.settings.privilegedClientSecret) {
            refuse(res, 401, 21324, "invalid_client", path);
            return;
        }
        // The pointer leads into the store and may be used only while the mutex is held, which is
        // until the function returns.
        const Store::User *u = store.userByLogin(*field("username"));
        if (!u || u->password != *field("password")) {
            refuse(res, 400, 21325, "invalid_grant", path);
            return;
        }
        const int64_t lifetime = store.settings.tokenLifetime;
        // expires_in goes out as a number, while remind_in and uid are strings.
        res.set_content(dump({{"access_token", tokens.issue(u->id, true, lifetime, now())},
                              {"expires_in", lifetime},
                              {"remind_in", std::to_string(lifetime)},
                              {"uid", std::to_string(u->id)}}),
                        kJson);
    }

    // The browser sign-in: the page carries the client's "state" through a hidden
    // field into the redirect, so the client can tell its own sign-in's answer.
    void signIn(const RecordedRequest &r, httplib::Response &res) {
        std::string state;
        for (const auto &[k, v] : r.queryItems)
            if (k == "state") state = v;
        // Any method but POST shows the empty form with the state from the address; the POST that
        // follows brings the state back as a form field.
        if (r.method != "POST") {
            res.set_content(signInPage("", "", state), "text/html; charset=utf-8");
            return;
        }
        std::string username, password;
        // The last of repeated fields counts here, and a state in the form replaces one from the
        // query.
        for (const auto &[k, v] : r.form) {
            if (k == "username") username = v;
            if (k == "password") password = v;
            if (k == "state") state = v;
        }
        std::lock_guard lock(mutex);
        const Store::User *u = store.userByLogin(username);
        // An unknown name and a wrong password give the same message. The page comes back with the
        // default status, the name and the state, so the next attempt can still end in the right
        // redirect.
        if (!u || u->password != password) {
            res.set_content(signInPage("用户名或密码错误 / Wrong name or password", username, state),
                            "text/html; charset=utf-8");
            return;
        }
        const int64_t lifetime = store.settings.tokenLifetime;
        // Tokens from this page are not privileged, unlike those from grant().
        const std::string token = tokens.issue(u->id, false, lifetime, now());
        // Token and state are encoded because a "&" or "=" in them would otherwise split the
        // parameters that the client reads from this address.
        std::string location = "pliromac://done?access_token=" + Codec::percentEncode(token) +
                               "&uid=" + std::to_string(u->id) + "&expires_in=" + std::to_string(lifetime);
        if (!state.empty()) location += "&state=" + Codec::percentEncode(state);
        res.status = 302;
        res.set_header("Location", location);
        // Browsers that do not follow a redirect to another scheme show the link.
        res.set_content("<!DOCTYPE html>\n<html><body><p><a href=\"" + Codec::htmlEscape(location) +
                            "\">Pliro</a></p></body></html>\n",
                        "text/html; charset=utf-8");
    }

    json info() const {
        return {{"baseUrl", baseUrl()},
                {"apiRoot", baseUrl() + "/2/"},
                {"otherOrigin", "http://localhost:" + std::to_string(otherPort)}};
    }

    // Reads the store, so the mutex must be held; control() and settingsJson() both take it first.
    json settings() const {
        return {{"apiRoot", baseUrl() + "/2/"},
                {"remindRoot", baseUrl() + "/"},
                {"companionWebServiceURL", baseUrl()},
                {"shortLinkHost", store.settings.shortLinkHost},
                {"superpowerClientId", store.settings.privilegedClientId},
                {"superpowerClientSecret", store.settings.privilegedClientSecret},
                {"signInPageEchoesState", true}};
    }

    // Adds `count` users named <prefix>_<n> (the first free numbers); each follows
    // `follows` and is followed by `followedBy` when those are users (0: none).
    // The newest follow is the last user's. Lock held by the caller.
    std::vector<uint64_t> generateUsers(int count, const std::string &prefix, uint64_t follows,
                                        uint64_t followedBy) {
        // All checks come before the first change, so a refused call leaves the store as it was.
        if (count < 1 || count > 10000) throw std::runtime_error("count must be 1 to 10000");
        if (prefix.empty() || prefix.size() > 20)
            throw std::runtime_error("prefix must be 1 to 20 characters");
        if ((follows && !store.user(follows)) || (followedBy && !store.user(followedBy)))
            throw std::runtime_error("no such user");
        std::vector<uint64_t> ids;
        const int64_t t = now();
        int n = 0;
        for (int i = 0; i < count; ++i) {
            std::string name;
            // n is not set back between users, so numbers already tried are not tried again. With
            // user_1 and user_3 taken, two new users become user_2 and user_4.
            do
                name = prefix + "_" + std::to_string(++n);
            while (store.userByScreenName(name));
            Store::User u;
            u.id = store.newId();
            u.screenName = u.name = u.login = name;
            u.password = "sandbox";
            u.description = "Generated user " + std::to_string(n);
            u.createAt = t;
            store.users[u.id] = u;
            // An entry names the follower, the followed and the time. Adding i gives each follow
            // its own second, so sorting by time has no ties; the times run up to count - 1
            // seconds past now.
            if (follows) store.followList.push_back({u.id, follows, t + i});
            if (followedBy) store.followList.push_back({followedBy, u.id, t + i});
            ids.push_back(u.id);
        }
        return ids;
    }

    // Adds one user whose screen name and name are exactly the given texts (of any
    // length, for tests of hostile names), following and followed as above. Lock
    // held by the caller.
    uint64_t addUser(const std::string &screenName, const std::string &name, uint64_t follows,
                     uint64_t followedBy) {
        if (screenName.empty()) throw std::runtime_error("screen_name must not be empty");
        if (store.userByScreenName(screenName)) throw std::runtime_error("screen_name is taken");
        if ((follows && !store.user(follows)) || (followedBy && !store.user(followedBy)))
            throw std::runtime_error("no such user");
        const int64_t t = now();
        Store::User u;
        u.id = store.newId();
        u.screenName = u.login = screenName;
        // An empty name falls back to the screen name, which is also the login.
        u.name = name.empty() ? screenName : name;
        u.password = "sandbox";
        u.createAt = t;
        store.users[u.id] = u;
        // Zero means no such relation, and any other id was checked above to belong to a user.
        if (follows) store.followList.push_back({u.id, follows, t});
        if (followedBy) store.followList.push_back({followedBy, u.id, t});
        return u.id;
    }

    // The test-control surface; requests to it are neither logged nor subject to
    // injected answers.
    void control(const RecordedRequest &r, httplib::Response &res) {
        // What follows the prefix is the command, compared as a whole: "/_sandbox/answers/clear"
        // gives "answers/clear". The HTTP method is not looked at.
        const std::string what = r.path.substr(std::string("/_sandbox/").size());
        json body = json::object();
        try {
            // An empty body stands for an empty object, so commands whose fields all have defaults
            // can be sent without one. Text that is not JSON throws and is answered with 400.
            if (!r.body.empty()) body = json::parse(r.body);
            // The reply of commands that have nothing of their own to report.
            json answer = {{"result", true}};
            // Covers all the commands below, which is why they call the helpers that expect the
            // lock held and none that take it.
            std::unique_lock lock(mutex);
            if (what == "info") {
                answer = info();
            } else if (what == "settings") {
                answer = settings();
            } else if (what == "requests") {
                answer = {{"requests", json::array()}};
                // The optional path in the query is a suffix, as for injected answers; without it
                // every logged request is returned.
                const std::string suffix = r.queryValue("path").value_or("");
                for (const auto &rec : log) {
                    if (suffix.empty() || endsWith(rec.path, suffix))
                        answer["requests"].push_back(rec.toJson());
                }
            } else if (what == "requests/clear") {
                log.clear();
            } else if (what == "answers") {
                const Answer a = Answer::fromJson(body);
                // serve() uses an entry before it lowers the count, so one with count 0 would
                // still be applied once. Such an answer is left out of the queue.
                if (a.count > 0) answers.push_back(a);
            } else if (what == "answers/clear") {
                answers.clear();
            } else if (what == "answers/applied") {
                answer = {{"applied", json::array()}};
                for (const auto &a : applied)
                    answer["applied"].push_back(a.toJson());
            } else if (what == "reset") {
                if (!resetStore()) throw std::runtime_error(error);
            } else if (what == "error-form") {
                // Any value but "query", and a missing one, switches back to JSON errors.
                queryErrors = body.value("form", "json") == "query";
            } else if (what == "tokens") {
                const uint64_t uid = body.at("uid").get<uint64_t>();
                if (!store.user(uid)) throw std::runtime_error("no such user");
                answer = {{"access_token",
                           tokens.issue(uid, body.value("privileged", false),
                                        body.value("lifetime", store.settings.tokenLifetime), now())},
                          {"uid", uid}};
            } else if (what == "tokens/expire") {
                // One token, or every token a user holds so far ({"uid"}), as a person expires the demo's.
                if (body.contains("uid")) {
                    const uint64_t uid = body.at("uid").get<uint64_t>();
                    if (!store.user(uid)) throw std::runtime_error("no such user");
                    tokens.expireUser(uid, now());
                    answer = {{"uid", uid}};
                } else {
                    const std::string token = body.at("token").get<std::string>();
                    tokens.expire(token);
                    answer = {{"token", token}};
                }
            } else if (what == "users/flags") {
                Store::User *u = store.user(body.at("uid").get<uint64_t>());
                if (!u) throw std::runtime_error("no such user");
                // The present value is the default, so a request without the flag changes nothing.
                u->listsForbidden = body.value("listsForbidden", u->listsForbidden);
            } else if (what == "users/generate") {
                const auto ids =
                    generateUsers(body.value("count", 1), body.value("prefix", std::string("user")),
                                  body.value("follows", uint64_t(0)), body.value("followed_by", uint64_t(0)));
                answer = {{"ids", ids}};
            } else if (what == "users") {
                answer = {
                    {"id",
                     addUser(body.at("screen_name").get<std::string>(), body.value("name", std::string()),
                             body.value("follows", uint64_t(0)), body.value("followed_by", uint64_t(0)))}};
            } else if (what == "statuses") {
                const uint64_t uid = body.at("uid").get<uint64_t>();
                if (!store.user(uid)) throw std::runtime_error("no such user");
                answer = {{"id", api->postStatus(uid, body.at("text").get<std::string>(), {}, 0, now())}};
            } else if (what == "comments") {
                const uint64_t uid = body.at("uid").get<uint64_t>();
                const uint64_t statusId = body.at("status_id").get<uint64_t>();
                if (!store.user(uid) || !store.statuses.count(statusId))
                    throw std::runtime_error("no such user or status");
                answer = {
                    {"id", api->postComment(uid, statusId, body.at("text").get<std::string>(), 0, now())}};
            } else if (what == "direct_messages") {
                const uint64_t from = body.at("from").get<uint64_t>();
                const uint64_t to = body.at("to").get<uint64_t>();
                if (!store.user(from) || !store.user(to)) throw std::runtime_error("no such user");
                answer = {
                    {"id", api->postDirectMessage(from, to, body.at("text").get<std::string>(), now())}};
            } else {
                res.status = 404;
                answer = {{"error", "unknown control " + what}};
            }
            res.set_content(dump(answer), kJson);
        } catch (const std::exception &e) {
            res.status = 400;
            res.set_content(dump({{"error", e.what()}}), kJson);
        }
    }
};

Server::Server(std::string dataFile) : d(std::make_unique<Impl>(std::move(dataFile))) {}

Server::~Server() {
    stop();
}

std::string Server::defaultDataFile() {
    return defaultDataPath();
}

// Binds both ports, loads the seed and only then starts to listen, so no request meets an empty
// store. Port 0 lets the system choose. On a running server the call returns true at once and the
// port given is ignored.
bool Server::start(int port) {
    if (running()) return true;
    // A dropped connection must not end the process when a worker writes to it.
    signal(SIGPIPE, SIG_IGN);
    d->stopping = false;
    d->main = std::make_unique<httplib::Server>();
    d->other = std::make_unique<httplib::Server>();
    d->install(*d->main);
    d->install(*d->other);
    if (port == 0) {
        d->mainPort = d->main->bind_to_any_port("127.0.0.1");
    } else {
        // bind_to_port reports only success, so the port is kept on success and -1 marks failure
        // for the test below.
        d->mainPort = d->main->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (d->mainPort <= 0) {
        d->error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        return false;
    }
    d->otherPort = d->other->bind_to_any_port("127.0.0.1");
    if (d->otherPort <= 0) {
        d->error = "cannot listen on a second port";
        return false;
    }
    {
        std::lock_guard lock(d->mutex);
        // Comes after the binding because resetStore() hands the base address, and with it the
        // port, to the new Api.
        if (!d->loadSeed()) return false;
    }
    // listen_after_bind blocks until the server is stopped, so each listener gets its own thread.
    // From here on running() is true.
    d->mainThread = std::thread([this] { d->main->listen_after_bind(); });
    d->otherThread = std::thread([this] { d->other->listen_after_bind(); });
    // stop() only reaches a listener that has begun to run.
    for (int i = 0; i < 5000 && !(d->main->is_running() && d->other->is_running()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ends the waits first, then the listeners, then the threads. May be called more than once, also
// by the destructor after an explicit stop, since each step tests whether there is something to
// do. The store and the logs stay readable afterwards.
void Server::stop() {
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex so that a worker between testing the flag and going to sleep in
        // pause() cannot miss the wake-up.
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->main) d->main->stop();
    if (d->other) d->other->stop();
    // The listener threads use the server objects, so they must have ended before the objects are
    // destroyed below.
    if (d->mainThread.joinable()) d->mainThread.join();
    if (d->otherThread.joinable()) d->otherThread.join();
    d->main.reset();
    d->other.reset();
}

bool Server::running() const {
    // The thread can be joined from its creation in start() until stop() has joined it, so this
    // also holds while the listener is still coming up.
    return d->mainThread.joinable();
}
std::string Server::lastError() const {
    return d->error;
}
int Server::port() const {
    return d->mainPort;
}
std::string Server::baseUrl() const {
    return d->baseUrl();
}
std::string Server::apiRoot() const {
    return d->baseUrl() + "/2/";
}
std::string Server::otherOrigin() const {
    return "http://localhost:" + std::to_string(d->otherPort);
}

nlohmann::json Server::settingsJson() const {
    std::lock_guard lock(d->mutex);
    return d->settings();
}

// Writes a neighbouring file and renames it over the target, so a reader finds either the old
// settings or the new ones and no half-written file. settingsJson() takes the mutex itself, so it
// must not be held here.
bool Server::writeSettings(const std::string &file, std::string &error) const {
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << settingsJson().dump(2) << "\n";
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file;
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string Server::issueToken(uint64_t uid, bool privileged) {
    std::lock_guard lock(d->mutex);
    return d->tokens.issue(uid, privileged, d->store.settings.tokenLifetime, now());
}

std::string Server::issueTokenWithLifetime(uint64_t uid, bool privileged, int64_t lifetimeSeconds) {
    std::lock_guard lock(d->mutex);
    return d->tokens.issue(uid, privileged, lifetimeSeconds, now());
}

void Server::expireToken(const std::string &token) {
    std::lock_guard lock(d->mutex);
    d->tokens.expire(token);
}

void Server::expireUserTokens(uint64_t uid) {
    std::lock_guard lock(d->mutex);
    d->tokens.expireUser(uid, now());
}

void Server::setNextAnswers(const Answer &answer) {
    // An answer with no uses left is ignored; serve() would otherwise apply it once before
    // counting down.
    if (answer.count <= 0) return;
    std::lock_guard lock(d->mutex);
    d->answers.push_back(answer);
}

void Server::clearAnswers() {
    std::lock_guard lock(d->mutex);
    d->answers.clear();
}

// Returns a copy, so the caller can read it while requests go on. An entry appears as soon as its
// answer is picked; delayOver and clientLeft are filled in after the delay.
std::vector<AppliedAnswer> Server::appliedAnswers() const {
    std::lock_guard lock(d->mutex);
    return d->applied;
}

void Server::setErrorsAsQueryString(bool on) {
    std::lock_guard lock(d->mutex);
    d->queryErrors = on;
}

std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Matches the end of the path without the query, so "show.json" finds "/2/users/show.json"
// whatever parameters followed.
std::vector<RecordedRequest> Server::requestsTo(const std::string &pathSuffix) const {
    std::lock_guard lock(d->mutex);
    std::vector<RecordedRequest> out;
    for (const auto &r : d->log) {
        if (endsWith(r.path, pathSuffix)) out.push_back(r);
    }
    return out;
}

void Server::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

// Also drops queued answers, the logs and the error form. If the seed cannot be loaded, the
// present state stays and lastError() holds the reason.
void Server::reset() {
    std::lock_guard lock(d->mutex);
    d->resetStore();
}

uint64_t Server::userId(const std::string &screenName) const {
    std::lock_guard lock(d->mutex);
    const Store::User *u = d->store.userByScreenName(screenName);
    // 0 stands for no such user, in line with the follow parameters, where 0 means none.
    return u ? u->id : 0;
}

uint64_t Server::demoUserId() const {
    return userId("pliro_demo");
}

std::string Server::password(uint64_t uid) const {
    std::lock_guard lock(d->mutex);
    const Store::User *u = d->store.user(uid);
    return u ? u->password : std::string();
}

std::string Server::privilegedClientId() const {
    std::lock_guard lock(d->mutex);
    return d->store.settings.privilegedClientId;
}

std::string Server::privilegedClientSecret() const {
    std::lock_guard lock(d->mutex);
    return d->store.settings.privilegedClientSecret;
}

// Throws std::runtime_error on a bad count, prefix or user id; the lock is released as the
// exception leaves.
std::vector<uint64_t> Server::addGeneratedUsers(int count, const std::string &prefix, uint64_t follows,
                                                uint64_t followedBy) {
    std::lock_guard lock(d->mutex);
    return d->generateUsers(count, prefix, follows, followedBy);
}

uint64_t Server::addUser(const std::string &screenName, const std::string &name, uint64_t follows,
                         uint64_t followedBy) {
    std::lock_guard lock(d->mutex);
    return d->addUser(screenName, name, follows, followedBy);
}

void Server::setListsForbidden(uint64_t uid, bool forbidden) {
    std::lock_guard lock(d->mutex);
    // An unknown id is ignored.
    if (Store::User *u = d->store.user(uid)) u->listsForbidden = forbidden;
}

uint64_t Server::addStatus(uint64_t uid, const std::string &text) {
    std::lock_guard lock(d->mutex);
    return d->api->postStatus(uid, text, {}, 0, now());
}

uint64_t Server::addComment(uint64_t uid, uint64_t statusId, const std::string &text) {
    std::lock_guard lock(d->mutex);
    return d->api->postComment(uid, statusId, text, 0, now());
}

uint64_t Server::addDirectMessage(uint64_t from, uint64_t to, const std::string &text) {
    std::lock_guard lock(d->mutex);
    return d->api->postDirectMessage(from, to, text, now());
}

std::vector<uint64_t> Server::seedVideoStatuses() {
    // userId() takes the mutex itself, so it has to be called before the lock below.
    const uint64_t demo = userId("pliro_demo");
    std::lock_guard lock(d->mutex);
    const std::string base = d->baseUrl();
    const std::string host = d->store.settings.shortLinkHost;
    const std::string playing = "http://" + host + "/vplay01", never = "http://" + host + "/vnever1";
    // The short links are registered before the statuses that mention them are posted. Their texts
    // contain exactly these keys.
    d->store.shortUrls[playing] = {base + "/_video/page.html", 1};
    d->store.shortUrls[never] = {base + "/_video/never.html", 1};
    std::vector<uint64_t> ids;
    ids.push_back(d->api->postStatus(demo, "A page that never shows its video " + never, {}, 0, now()));
    ids.push_back(d->api->postStatus(demo, "A short clip with a moving bar " + playing, {}, 0, now()));
    // The ids come in posting order: first the page that never plays, then the one that does.
    return ids;
}

// The callback runs with the mutex held. It must not call other methods of this object that lock,
// or it would wait for itself, and it must not keep the reference after returning.
void Server::inspect(const std::function<void(const Store &)> &reader) const {
    std::lock_guard lock(d->mutex);
    reader(d->store);
}

// As with inspect(), the callback runs under the mutex, so requests see either none or all of its
// changes. It should be brief, since API calls wait meanwhile.
void Server::modify(const std::function<void(Store &)> &writer) {
    std::lock_guard lock(d->mutex);
    writer(d->store);
}

} // namespace sandbox

// pliro-sandbox: the local stand-in of the service, for the demo and for tests
// in other processes. Prints its base URL and serves until killed.

#include "Server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void usage() {
    std::fprintf(stderr, "usage: pliro-sandbox [--port N] [--data FILE] [--write-settings FILE]\n"
                         "  --port N               listen on 127.0.0.1:N (default 0: a free port)\n"
                         "  --data FILE            seed data (default: the seed of the source tree)\n"
                         "  --write-settings FILE  write the client's settings file (PLIRO_SETTINGS)\n");
}
} // namespace

int main(int argc, char **argv) {
    int port = 0;
    std::string data = sandbox::Server::defaultDataFile();
    std::string settingsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            char *end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "pliro-sandbox: bad port %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(value);
        } else if (arg == "--data" && hasValue) {
            data = argv[++i];
        } else if (arg == "--write-settings" && hasValue) {
            settingsFile = argv[++i];
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // Block the ending signals before any thread starts, then wait for one.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    sandbox::Server server(data);
    if (!server.start(port)) {
        std::fprintf(stderr, "pliro-sandbox: %s\n", server.lastError().c_str());
        return 1;
    }
    // The demo home timeline gets two video links to this server's own pages.
    server.seedVideoStatuses();
    if (!settingsFile.empty()) {
        std::string error;
        if (!server.writeSettings(settingsFile, error)) {
            std::fprintf(stderr, "pliro-sandbox: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%s\n", server.baseUrl().c_str());
    std::fprintf(stderr, "pliro-sandbox: API root %s, other origin %s, control %s/_sandbox/\n",
                 server.apiRoot().c_str(), server.otherOrigin().c_str(), server.baseUrl().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&ending, &signal);
    server.stop();
    return 0;
}

// pliro-soak-kill: quitting under load. Starts the soak as a process on one set
// of folders, ends it with SIGTERM or SIGKILL after a seeded number of
// heartbeats, checks the stored files with the program's own readers (the soak's
// --check), and starts it again on the same folders; so many rounds.
//
//   pliro-soak-kill [--seed S] [--rounds N] [--max-heartbeats M]

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <random>

namespace {

// A free port on 127.0.0.1: the accounts keep the stand-in's address across restarts.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// Reads the soak's output until it has run `heartbeats` heartbeats (or ended).
bool runUntil(QProcess &soak, int heartbeats, int guardMs, QByteArray &output) {
    QDeadlineTimer guard(guardMs);
    const QByteArray wanted = "heartbeat " + QByteArray::number(heartbeats) + "\n";
    while (!guard.hasExpired()) {
        if (soak.state() == QProcess::NotRunning) return false;
        soak.waitForReadyRead(100);
        output += soak.readAllStandardOutput();
        if (output.contains("FAIL")) return false;
        if (output.contains(wanted)) return true;
    }
    return false;
}

int check(const QString &program, const QString &home, int port) {
    QProcess checker;
    checker.setProcessChannelMode(QProcess::MergedChannels);
    checker.start(program, {"--check", "--home", home, "--port", QString::number(port)});
    if (!checker.waitForFinished(120000)) {
        checker.kill();
        checker.waitForFinished();
        std::printf("  check: did not finish\n");
        return 1;
    }
    const QByteArray out = checker.readAll();
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("FAIL") || line.startsWith("check:")) std::printf("  %s\n", line.constData());
    return checker.exitCode();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    unsigned long long seed = 20261216;
    int rounds = 8, maxHeartbeats = 150;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seed")
            seed = args[i + 1].toULongLong();
        else if (args[i] == "--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == "--max-heartbeats")
            maxHeartbeats = std::max(2, args[i + 1].toInt());
    }
    const QString program = QStringLiteral(PLIRO_SOAK);
    QTemporaryDir home;
    const int port = freePort();
    if (!home.isValid() || !port) {
        std::printf("pliro-soak-kill: no folder or port\n");
        return 2;
    }
    std::printf("pliro-soak-kill: seed %llu, %d rounds, folders %s, port %d\n", seed, rounds,
                qPrintable(home.path()), port);
    std::mt19937_64 rng(seed);
    int failures = 0, terms = 0, kills = 0;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < rounds; ++round) {
        const int at = 1 + int(rng() % uint64_t(maxHeartbeats));
        const bool hard = (rng() % 2) == 1;
        QProcess soak;
        soak.setProcessChannelMode(QProcess::SeparateChannels);
        soak.setStandardErrorFile(QProcess::nullDevice());
        soak.start(program, {"--endless", "--home", home.path(), "--port", QString::number(port), "--seed",
                             QString::number(seed + uint64_t(round))});
        QByteArray output;
        const bool reached = runUntil(soak, at, 300000, output);
        if (!reached) {
            std::printf("round %d: the soak did not reach heartbeat %d\n%s\n", round, at,
                        output.right(2000).constData());
            ++failures;
            soak.kill();
            soak.waitForFinished();
            continue;
        }
        // Somewhere inside the next heartbeat's work, not at its edge.
        soak.waitForFinished(int(rng() % 400));
        ::kill(pid_t(soak.processId()), hard ? SIGKILL : SIGTERM);
        const bool ended = soak.waitForFinished(60000);
        QString how = hard ? "SIGKILL" : "SIGTERM";
        if (!ended) {
            std::printf("round %d: %s did not end the soak\n", round, qPrintable(how));
            soak.kill();
            soak.waitForFinished();
            ++failures;
        } else if (!hard && (soak.exitStatus() != QProcess::NormalExit || soak.exitCode() != 0)) {
            std::printf("round %d: after SIGTERM the soak ended with %d\n", round, soak.exitCode());
            ++failures;
        }
        (hard ? kills : terms)++;
        const int checked = check(program, home.path(), port);
        std::printf("round %d: %s at heartbeat %d, stored files %s\n", round, qPrintable(how), at,
                    checked == 0 ? "whole" : "DAMAGED");
        std::fflush(stdout);
        if (checked != 0) ++failures;
    }
    std::printf("pliro-soak-kill: %d rounds (%d SIGTERM, %d SIGKILL) in %.1f s, %s\n", rounds, terms, kills,
                total.elapsed() / 1000.0, failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}

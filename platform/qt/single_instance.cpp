#include "platform/qt/single_instance.h"

#include <QFile>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int connect_timeout_ms = 1000;
const QByteArray activate_request = "activate\n";
const QByteArray open_request = "open ";
// Longer requests are not ours: the connection is dropped.
constexpr qint64 max_request = 64 * 1024;
constexpr mode_t private_folder_mode = 0700;

// The user id at the other end of a connected local socket.
bool peer_is_this_user(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}

// Empty when `folder` is a directory itself (not a link to one), owned by
// this user, with mode 0700; otherwise what is wrong with it.
QString folder_problem(const QString& folder) {
    struct stat info {};
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return folder + " is not a directory";
    if (info.st_uid != getuid()) return folder + " belongs to another user";
    if ((info.st_mode & 07777) != private_folder_mode) return folder + " can be reached by other users";
    return {};
}

}  // namespace

QString safe_socket_folder(QString& problem, const QString& fallback_parent) {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && folder_problem(runtime).isEmpty()) return runtime;
    QString folder = fallback_parent + "/quillfrog-" + QString::number(getuid());
    // An existing folder is taken only when it passes the check.
    if (mkdir(QFile::encodeName(folder).constData(), private_folder_mode) != 0 && errno != EEXIST) {
        problem = folder + ": " + std::strerror(errno);
        return {};
    }
    problem = folder_problem(folder);
    return problem.isEmpty() ? folder : QString();
}

InstanceSocket default_instance_socket() {
    QString problem;
    QString folder = safe_socket_folder(problem);
    if (folder.isEmpty()) return {{}, problem};
    return {folder + "/quillfrog-" + QString::number(getuid())};
}

SingleInstance::SingleInstance(const InstanceSocket& socket) : name_(socket.name), problem_(socket.problem) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] { accept_copies(); });
}

bool SingleInstance::answers() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    return socket.waitForConnected(connect_timeout_ms) && peer_is_this_user(socket.socketDescriptor());
}

bool SingleInstance::listen() {
    if (server_.listen(name_)) return true;
    problem_ = name_ + ": " + server_.errorString();
    return false;
}

bool SingleInstance::other_copy_running() {
    if (name_.isEmpty()) return false;
    if (answers()) return true;
    QByteArray path = QFile::encodeName(name_);
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) {
        // Without a socket the program still runs, only unguarded.
        listen();
        return false;
    }
    // Something is there but nobody answered: a socket of this user is
    // what a crashed copy left, unless a copy has started meanwhile.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != getuid()) {
        problem_ = name_ + " is not a socket of this user; it is left as it is";
        return false;
    }
    if (answers()) return true;
    unlink(path.constData());
    listen();
    return false;
}

void SingleInstance::activate_other_copy(const QString& cartridge) {
    if (name_.isEmpty()) return;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(connect_timeout_ms)) return;
    socket.write(cartridge.isEmpty() ? activate_request
                                     : open_request + QFile::encodeName(cartridge).toPercentEncoding() + "\n");
    socket.waitForBytesWritten(connect_timeout_ms);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(connect_timeout_ms);
}

void SingleInstance::accept_copies() {
    while (QLocalSocket* copy = server_.nextPendingConnection()) {
        QObject::connect(copy, &QLocalSocket::disconnected, copy, &QObject::deleteLater);
        if (!peer_is_this_user(copy->socketDescriptor())) {
            copy->abort();
            copy->deleteLater();
            continue;
        }
        QObject::connect(copy, &QLocalSocket::readyRead, copy, [this, copy] {
            // Requests are whole lines: "activate", or "open" and the
            // percent-encoded path of a cartridge.
            while (copy->canReadLine()) {
                QByteArray line = copy->readLine();
                if (line == activate_request) {
                    if (on_activate) on_activate();
                } else if (line.startsWith(open_request) && line.endsWith('\n')) {
                    QByteArray path = QByteArray::fromPercentEncoding(line.mid(open_request.size()).chopped(1));
                    if (on_activate) on_activate();
                    if (on_open && !path.isEmpty()) on_open(QFile::decodeName(path));
                }
            }
            if (copy->bytesAvailable() > max_request) copy->abort();
        });
    }
}

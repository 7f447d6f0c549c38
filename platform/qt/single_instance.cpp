#include "platform/qt/single_instance.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int connect_timeout_ms = 1000;
const QByteArray activate_request = "activate\n";

// The user id at the other end of a connected local socket.
bool peer_is_this_user(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}

}  // namespace

QString default_instance_name() {
    // The runtime folder belongs to the user alone (Qt checks its owner and
    // its mode 0700), so no other user can plant a socket under this name.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + "/quillfrog-" + QString::number(getuid());
}

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] { accept_copies(); });
}

bool SingleInstance::answers() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    return socket.waitForConnected(connect_timeout_ms) && peer_is_this_user(socket.socketDescriptor());
}

bool SingleInstance::other_copy_running() {
    if (answers()) return true;
    if (server_.listen(name_)) return false;
    // Without a socket the program still runs, only unguarded.
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
    // The name is taken but nobody answered: a copy that crashed left its
    // socket file, unless a copy has started meanwhile.
    if (answers()) return true;
    QLocalServer::removeServer(name_);
    server_.listen(name_);
    return false;
}

void SingleInstance::activate_other_copy() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(connect_timeout_ms)) return;
    socket.write(activate_request);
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
            // Requests are whole lines; only the activation exists.
            while (copy->canReadLine())
                if (copy->readLine() == activate_request && on_activate) on_activate();
        });
    }
}

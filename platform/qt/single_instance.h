// One running copy of the program per user. The first copy listens on a
// local socket in a folder only the user can reach; a later copy finds it
// there, hands it the cartridge it was started with (or asks it to come to
// the front) and ends. Both ends refuse a peer that runs under another user
// id.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

// The folder for the socket: $XDG_RUNTIME_DIR when it is a directory of
// this user with mode 0700, otherwise /tmp/quillfrog-<uid>, made with mode
// 0700 and checked the same way (no symbolic link). Empty when neither is
// safe, with the reason in `problem`.
QString safe_socket_folder(QString& problem, const QString& fallback_parent = "/tmp");
// The socket's path, or an empty one with the reason there is none.
struct InstanceSocket {
    InstanceSocket(QString path = {}, QString why_none = {})
        : name(std::move(path)), problem(std::move(why_none)) {}
    QString name;
    QString problem;
};
// The socket of this user: "quillfrog-<uid>" in that folder.
InstanceSocket default_instance_socket();

class SingleInstance {
public:
    // An empty name: no guard, every copy runs on its own.
    explicit SingleInstance(const InstanceSocket& socket);

    // True when another copy answers on the socket. Otherwise this copy
    // starts listening there, taking over a socket that a crashed copy of
    // this user left behind; anything else at that path is left alone and
    // the copy runs unguarded (`problem` says why).
    bool other_copy_running();
    // Asks the copy that listens to bring its window to the front, and to
    // open `cartridge` (an absolute path) when one is given.
    void activate_other_copy(const QString& cartridge = {});
    bool listening() const { return server_.isListening(); }
    QString problem() const { return problem_; }

    // Called on the Qt thread when a later copy asks to be brought forward,
    // and when it hands over a cartridge.
    std::function<void()> on_activate;
    std::function<void(const QString& cartridge)> on_open;

private:
    bool answers() const;
    void accept_copies();
    bool listen();

    QString name_;
    QString problem_;
    QLocalServer server_;
};

// One running copy of the program per user. The first copy listens on a
// local socket in the user's runtime folder; a later copy finds it there,
// asks it to come to the front and ends. Both ends refuse a peer that runs
// under another user id.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

// The socket of this user: "quillfrog-<uid>" in the user's runtime folder.
QString default_instance_name();

class SingleInstance {
public:
    explicit SingleInstance(QString name);

    // True when another copy answers on the socket. Otherwise this copy
    // starts listening there, taking over a socket file that a crashed copy
    // left behind.
    bool other_copy_running();
    // Asks the copy that listens to bring its window to the front.
    void activate_other_copy();
    bool listening() const { return server_.isListening(); }

    // Called on the Qt thread when a later copy asks to be brought forward.
    std::function<void()> on_activate;

private:
    bool answers() const;
    void accept_copies();

    QString name_;
    QLocalServer server_;
};

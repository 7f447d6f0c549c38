/*
 * Carries out the front end's platform requests with Qt widgets. Requests arrive on the program's
 * thread, where their data is copied into standard types and posted to the Qt thread; those that
 * need an answer wait there on a Reply that a dialog's signals fill in. User actions go the other
 * way, as commands delivered to the program. The menu actions and the open dialogs are touched on
 * the Qt thread alone, while mutex_ guards the key codes, the prepared file answers and the start
 * actions, which both threads use.
 */
#include "platform/qt/qt_backend.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/qt/gui_thread.h"

namespace {

// Menu-bar labels are string resources cut to this length.
constexpr size_t label_length = 100;
// The shell's done button sends the dialog command 1 (OK).
constexpr int done_command = 1;
// Dialog resources are laid out in dialog units: 160 of them span the
// device screen, shown here at twice its size.
constexpr int pixels_per_dialog_unit = 3;

// Requests cross to the Qt thread as standard strings and bitmaps, and
// become Qt's implicitly shared types only there: Qt counts the sharing in
// its own code, which a thread checker cannot see.
QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A Qt file-dialog filter for a description and its ';'-separated
// patterns. Qt reads the patterns from the last parentheses; the dialog
// shows only the description (HideNameFilterDetails). "*.*" means every
// file, as "*" does here.
QString name_filter(const std::string& description, const std::string& pattern) {
    // "Cartridges" with "*.ngp;*.*" becomes "Cartridges (*.ngp *)". Empty parts, as after a
    // trailing ';', are dropped.
    QStringList patterns = text_of(pattern).split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns)
        if (p == "*.*") p = "*";
    return text_of(description) + " (" + patterns.join(' ') + ")";
}

// The menu bar as read from the resources on the message-loop thread.
struct MenuEntry {
    std::string text;
    int command;   // 0 with an empty text: a separator
};
// Holds copies of the texts, so the Qt thread can build the menu later without reading the
// resources. The entries stay empty for a button that is no drop-down.
struct MenuButton {
    std::string label;
    int command;
    bool drop_down;
    std::vector<MenuEntry> entries;
};

// Ties the action to its command number and returns it, so the caller can store it in the same
// statement.
QAction* command_action(QAction* action, int command) {
    QObject::connect(action, &QAction::triggered, [command] { deliver_command(command); });
    return action;
}

// A dialog whose close button, Escape key and done button all send the
// done command; the program closes it.
class PlatformDialog : public QDialog {
public:
    PlatformDialog(Window* window, QWidget* parent) : QDialog(parent), window_(window) {}
    // Does not call QDialog's own reject, so the box stays open until the program answers the
    // command with close_dialog.
    void reject() override { deliver_dialog_command(window_, done_command); }

private:
    Window* window_;
};

// One control of a dialog in pixels, owning its text and picture so that it can outlive the
// resource on its way to the Qt thread.
struct DialogItem {
    DialogControlKind kind;
    QRect rect;
    std::string text;
    Bitmap picture;
};

}  // namespace

QtBackend::QtBackend(const InstanceSocket& instance_socket) : instance_(instance_socket) {
    // In key-role order; these hold until set_keys replaces them.
    keys_ = {key_up, key_down, key_left, key_right, 'Z', 'X', key_return};
    install_backend(this);
    instance_.on_activate = [this] { bring_to_front(); };
    instance_.on_open = [this](const QString& cartridge) {
        if (on_handed_over) on_handed_over(QFile::encodeName(cartridge).toStdString());
    };
}

// Takes back the pointer that the constructor installed, which must not outlive this object.
QtBackend::~QtBackend() { install_backend(nullptr); }

// Answers are used in the order they were added, one for each call of choose_open_file.
void QtBackend::answer_next_file_dialog(std::string path) {
    std::lock_guard lock(mutex_);
    file_answers_.push_back(std::move(path));
}

// The action runs later on the program's thread, when idle() takes it from the queue.
void QtBackend::when_started(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    start_actions_.push_back(std::move(action));
}

// Waits until every visible dialog has been told to close. reject() is virtual: a platform dialog
// sends its done command, while a message box or file dialog finishes as refused. Hidden dialogs
// are passed over, since close_dialog leaves them as children until Qt deletes them.
void QtBackend::close_dialogs() {
    run_on_gui([this] {
        for (QDialog* dialog : window_.findChildren<QDialog*>())
            if (dialog->isVisible()) dialog->reject();
    });
}

// Set on the Qt thread and read by default_keys() on the program's, hence the lock.
void QtBackend::set_keys(const std::array<int16_t, key_role_count>& codes) {
    std::lock_guard lock(mutex_);
    keys_ = codes;
}

// Needs no lock as long as it is called on the Qt thread, where the file dialog's task reads it.
void QtBackend::set_first_folder(const QString& folder) { first_folder_ = folder; }

void QtBackend::set_recent(const QStringList& paths) {
    // Kept even when there is no menu yet; create_menu_bar passes the list in again once it has
    // built one.
    recent_ = paths;
    if (!recent_menu_) return;
    recent_menu_->clear();
    for (const QString& path : paths)
        QObject::connect(recent_menu_->addAction(path), &QAction::triggered, [this, path] {
            if (on_recent_chosen) on_recent_chosen(QFile::encodeName(path).toStdString());
        });
    // With no paths the submenu would open empty, so it is greyed out.
    recent_menu_->setEnabled(!paths.isEmpty());
}

void QtBackend::set_scale(int scale, bool skin) {
    skin_ = skin;
    window_.view()->set_scale(scale, skin);
    // A full-screen or maximized window keeps the size the desktop gave it.
    if (!window_.isFullScreen() && !window_.isMaximized()) window_.resize(window_.sizeHint());
}

void QtBackend::uncovered(Window* window) {
    // On the device a dialog covers the program's window, which repaints
    // when the dialog goes; here the dialog is a window of its own.
    if (window && is_window_alive(window)) invalidate_window(window, true);
}

void QtBackend::bring_to_front() {
    // Raising alone does not bring back a minimized window, so it is restored first.
    if (window_.isMinimized()) window_.showNormal();
    window_.show();
    window_.raise();
    window_.activateWindow();
}

// ------------------------------------------------------------- the window

void QtBackend::screen_changed() {
    // One repaint stands for every change made before it runs.
    if (repaint_pending_.exchange(true)) return;
    post_to_gui([this] {
        // Cleared before the update, so that a change made from here on posts a repaint of its own
        // and is not lost.
        repaint_pending_ = false;
        window_.view()->update();
    });
}

void QtBackend::window_changed(Window* window) {
    if (!is_window_alive(window)) return;
    // The first live window stays the main one; close_dialog repaints it when a dialog goes.
    if (!shown_window_) shown_window_ = window;
    // The title is read here, on the calling thread, and travels to the Qt thread as a copy.
    post_to_gui([this, name = window_title(window)] {
        QString title = QString::fromStdString(name);
        window_.setWindowTitle(title);
        window_.view()->show_taskbar(!full_screen_, title);
        // Later calls change only the title and the taskbar; the window is sized and shown once,
        // so a size chosen by the user survives a new title.
        if (window_shown_) return;
        window_shown_ = true;
        window_.resize(window_.sizeHint());
        window_.show();
    });
}

// --------------------------------------------------------------- the shell

bool QtBackend::create_menu_bar(Window*, const MenuBarResource& bar, const MenuResource& menu,
                                Instance instance) {
    // All resource reading happens here on the calling thread; the posted task works on the
    // copies.
    std::vector<MenuButton> buttons;
    for (const MenuBarButton& b : bar.buttons) {
        MenuButton button{load_string(instance, b.label, label_length), b.command,
                          b.style == MenuBarButtonStyle::drop_down, {}};
        // A submenu number that is negative or past the last menu gives a drop-down without
        // entries.
        if (button.drop_down && b.submenu >= 0 && size_t(b.submenu) < menu.items.size())
            for (const MenuItem& item : menu.items[size_t(b.submenu)].items)
                button.entries.push_back({std::string(item.text), item.command});
        buttons.push_back(std::move(button));
    }
    post_to_gui([this, buttons] {
        QMenuBar* menu_bar = window_.menuBar();
        menu_bar->clear();
        // The old bar's actions and recent menu are forgotten with it, so later calls such as
        // enable_command cannot reach them.
        actions_.clear();
        recent_menu_ = nullptr;
        for (const MenuButton& button : buttons) {
            if (!button.drop_down) {
                actions_[button.command] =
                    command_action(menu_bar->addAction(text_of(button.label)), button.command);
                continue;
            }
            QMenu* popup = menu_bar->addMenu(text_of(button.label));
            for (const MenuEntry& entry : button.entries) {
                // A command of 0 with no text makes a separator, and the recent-documents command
                // a submenu that set_recent fills. Neither enters actions_, so enabling or
                // checking them by number does nothing.
                if (entry.text.empty() && entry.command == 0)
                    popup->addSeparator();
                else if (entry.command == recent_documents_command)
                    recent_menu_ = popup->addMenu(text_of(entry.text));
                else
                    actions_[entry.command] =
                        command_action(popup->addAction(text_of(entry.text)), entry.command);
            }
        }
        // Fills the new recent menu from the list kept so far.
        set_recent(recent_);
        menu_bar->show();
    });
    // Only says that the request was taken: the bar itself appears when the Qt thread runs the
    // task.
    return true;
}

// This is the program's own full screen, which hides the taskbar in the view; the desktop's full
// screen is what window_.isFullScreen() tells.
void QtBackend::set_full_screen(bool full) {
    post_to_gui([this, full] {
        full_screen_ = full;
        window_.view()->show_taskbar(!full, window_.windowTitle());
        // Without the skin the window follows the part of the screen shown.
        if (!skin_ && !window_.isFullScreen() && !window_.isMaximized()) window_.resize(window_.sizeHint());
    });
}

void QtBackend::show_menu_bar(bool show) {
    post_to_gui([this, show] { window_.menuBar()->setVisible(show); });
}

void QtBackend::enable_command(int command, bool enabled) {
    post_to_gui([this, command, enabled] {
        // Commands without an entry in the present menu are ignored.
        if (auto it = actions_.find(command); it != actions_.end()) it->second->setEnabled(enabled);
    });
}

void QtBackend::check_command(int command, bool checked) {
    post_to_gui([this, command, checked] {
        auto it = actions_.find(command);
        if (it == actions_.end()) return;
        // An action shows a check mark only when it is checkable, so a command becomes so the
        // first time its state is set.
        it->second->setCheckable(true);
        it->second->setChecked(checked);
    });
}

void QtBackend::show_note(std::string_view text) {
    // The caller's text may be gone by the time the task runs, so the task owns a copy.
    post_to_gui([this, text = std::string(text)] { window_.view()->show_note(text_of(text)); });
}

void QtBackend::set_status(std::string_view text) {
    post_to_gui([this, text = std::string(text)] { window_.view()->set_status(text_of(text)); });
}

void QtBackend::destroy_menu_bar() {
    post_to_gui([this] {
        // Forgotten first, since the clearing below removes the actions these point to.
        actions_.clear();
        recent_menu_ = nullptr;
        window_.menuBar()->clear();
        window_.menuBar()->hide();
    });
}

// ----------------------------------------------------------------- dialogs

void QtBackend::show_dialog(Window* dialog, const DialogResource& resource, Instance instance) {
    // The controls are copied and scaled on the calling thread, and the widgets built later on the
    // Qt thread. Three pixels for each unit turn a control at x 10, 40 wide, into one at 30, 120
    // wide.
    std::vector<DialogItem> items;
    for (const DialogControl& c : resource.controls) {
        DialogItem item{c.kind,
                        QRect(c.x * pixels_per_dialog_unit, c.y * pixels_per_dialog_unit,
                              c.width * pixels_per_dialog_unit, c.height * pixels_per_dialog_unit),
                        std::string(c.text), {}};
        // A bitmap that cannot be loaded leaves the picture empty, and the dialog is shown without
        // it.
        if (c.kind == DialogControlKind::bitmap)
            if (const Bitmap* b = load_bitmap(instance, c.bitmap)) item.picture = *b;
        items.push_back(std::move(item));
    }
    std::string caption(resource.caption);
    QSize size(resource.width * pixels_per_dialog_unit, resource.height * pixels_per_dialog_unit);
    // Asked now, on the program's thread, rather than in the task.
    bool done_button = dialog_has_done_button(dialog);
    post_to_gui([this, dialog, items, caption, size, done_button] {
        auto* box = new PlatformDialog(dialog, &window_);
        box->setWindowTitle(text_of(caption));
        auto* page = new QWidget(box);
        page->setFixedSize(size);
        for (const DialogItem& item : items) {
            auto* label = new QLabel(page);
            label->setGeometry(item.rect);
            if (item.kind == DialogControlKind::bitmap) {
                // The picture grows or shrinks to fit its control without distortion: 20 by 10 in
                // a square of 60 becomes 60 by 30. The fast transformation keeps pixel edges
                // sharp.
                label->setPixmap(QPixmap::fromImage(image_of(item.picture).scaled(
                    item.rect.size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
            } else {
                label->setText(text_of(item.text));
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
        }
        int height = size.height();
        // The button sits in a strip of its own below the page, so the dialog grows by that height
        // and covers none of its controls.
        if (done_button) {
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
            // OK goes through reject as well, so it sends the done command like Escape and the
            // close button.
            QObject::connect(buttons, &QDialogButtonBox::accepted, box, &PlatformDialog::reject);
            buttons->setGeometry(0, height, size.width(), buttons->sizeHint().height());
            height += buttons->sizeHint().height();
        }
        box->setFixedSize(size.width(), height);
        // close_dialog finds the box again by the program's window pointer.
        dialogs_[dialog] = box;
        // open() returns at once, so tasks queued behind this one are not held up by the dialog.
        box->open();
    });
}

void QtBackend::close_dialog(Window* dialog) {
    uncovered(shown_window_);
    post_to_gui([this, dialog] {
        auto it = dialogs_.find(dialog);
        // A dialog that was never shown or is already closed is ignored.
        if (it == dialogs_.end()) return;
        // Hidden at once, but deleted only when control is back in Qt's event loop, as one of the
        // box's own signals may still be running.
        it->second->hide();
        it->second->deleteLater();
        dialogs_.erase(it);
    });
}

// Blocks the caller until the box is closed. It must not be called on the Qt thread, which would
// then wait for a task that only it can run.
void QtBackend::show_message(Window* owner, std::string_view text, std::string_view caption) {
    // Shared with the handlers, because the destroyed signal can still call one after the wait
    // below has returned and this function has ended.
    auto read = std::make_shared<Reply<bool>>();
    post_to_gui([this, read, text = std::string(text), caption = std::string(caption)] {
        auto* box = new QMessageBox(QMessageBox::Information, text_of(caption), text_of(text),
                                    QMessageBox::Ok, &window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, [read] { read->give(true); });
        // Covers a box that is deleted without finishing, for instance with its parent window;
        // otherwise the caller would wait for ever. After a normal finish this second answer is
        // ignored.
        QObject::connect(box, &QObject::destroyed, [read] { read->give(true); });
        box->open();
    });
    read->wait();
    uncovered(owner);
}

// Waits like show_message and returns true only for Yes; No, Escape and a box destroyed unanswered
// all give false.
bool QtBackend::ask(Window* owner, std::string_view text, std::string_view caption) {
    auto answer = std::make_shared<Reply<bool>>();
    post_to_gui([this, answer, text = std::string(text), caption = std::string(caption)] {
        auto* box = new QMessageBox(QMessageBox::Question, text_of(caption), text_of(text),
                                    QMessageBox::Yes | QMessageBox::No, &window_);
        box->setDefaultButton(QMessageBox::Yes);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box still exists when it finishes, so the clicked button can be compared here; a box
        // closed without a click has none.
        QObject::connect(box, &QDialog::finished, [answer, box] {
            answer->give(box->clickedButton() == box->button(QMessageBox::Yes));
        });
        QObject::connect(box, &QObject::destroyed, [answer] { answer->give(false); });
        box->open();
    });
    bool yes = answer->wait();
    uncovered(owner);
    return yes;
}

// Holds the program's thread until the Settings dialog ends, so the new settings are in use when
// it returns.
void QtBackend::edit_preferences(Window* owner) {
    auto closed = std::make_shared<Reply<bool>>();
    post_to_gui([this, closed] {
        // With nobody to show the dialog the reply is given at once, or the wait below would not
        // end.
        if (on_edit_settings)
            on_edit_settings([closed] { closed->give(true); });
        else
            closed->give(true);
    });
    closed->wait();
    uncovered(owner);
}

void QtBackend::add_recent_document(std::string_view path) {
    post_to_gui([this, path = std::string(path)] {
        if (on_recent_document) on_recent_document(path);
    });
}

// Gives the chosen path in the file system's encoding, or nothing when the user cancels. A path
// prepared with answer_next_file_dialog is returned first, without showing a dialog.
std::optional<std::string> QtBackend::choose_open_file(const OpenFileName& request) {
    {
        // The lock covers only this check. Holding it while the dialog is open would block the Qt
        // thread in set_keys or answer_next_file_dialog.
        std::lock_guard lock(mutex_);
        if (!file_answers_.empty()) {
            std::string path = std::move(file_answers_.front());
            file_answers_.pop_front();
            return path;
        }
    }
    std::vector<std::pair<std::string, std::string>> filters;
    for (const FileFilter& f : request.filters) filters.emplace_back(f.description, f.pattern);
    // The request counts filters from 1: index 1 selects the first, and 0 becomes -1, which leaves
    // Qt's own choice.
    int selected = request.filter_index - 1;
    auto chosen = std::make_shared<Reply<std::optional<std::string>>>();
    post_to_gui([this, chosen, filters, selected, title = std::string(request.title),
                 folder = std::string(request.initial_dir), offered = request.file,
                 suffix = std::string(request.default_ext), must_exist = request.path_must_exist] {
        QStringList name_filters;
        for (const auto& [description, pattern] : filters) name_filters << name_filter(description, pattern);
        auto* dialog = new QFileDialog(&window_, text_of(title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Qt's own dialog everywhere: a desktop's native one ignores the
        // hidden filter details.
        dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog->setNameFilters(name_filters);
        if (selected >= 0 && selected < name_filters.size()) dialog->selectNameFilter(name_filters[selected]);
        // The folder of the cartridge opened last, once there is one.
        dialog->setDirectory(first_folder_.isEmpty() ? QDir(text_of(folder)).absolutePath() : first_folder_);
        // The name chosen last time is offered again.
        if (!offered.empty()) dialog->selectFile(QFile::decodeName(offered.c_str()));
        dialog->setDefaultSuffix(text_of(suffix));
        // Accepting without a file counts as cancelling.
        QObject::connect(dialog, &QDialog::finished, [dialog, chosen](int result) {
            QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty())
                chosen->give(QFile::encodeName(files.first()).toStdString());
            else
                chosen->give(std::nullopt);
        });
        // Ends the wait when the dialog is destroyed without finishing; after a normal finish the
        // first answer stands.
        QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen->give(std::nullopt); });
        dialog->open();
    });
    std::optional<std::string> file = chosen->wait();
    uncovered(request.owner);
    return file;
}

// --------------------------------------------------- single instance, keys

bool QtBackend::other_instance_running(std::string_view, std::string_view) {
    // The socket's name stands for the program's class and title.
    return run_on_gui([this] {
        // The socket object is used on the Qt thread only, so the question is passed there and its
        // answer awaited.
        bool running = instance_.other_copy_running();
        // No other copy was found and this one cannot listen either: the program starts all the
        // same, but later copies will not find it.
        if (!running && !instance_.listening())
            std::fprintf(stderr, "quillfrog: %s: running without the single-instance guard\n",
                         instance_.problem().toLocal8Bit().constData());
        return running;
    });
}

// To be set before the program looks for another copy; when empty, no cartridge goes with the
// activation.
void QtBackend::hand_over(const QString& cartridge) { hand_over_ = cartridge; }

void QtBackend::activate_other_instance() {
    // Waits for the call to finish, so the program may end right afterwards.
    run_on_gui([this] { instance_.activate_other_copy(hand_over_); });
}

// The list has an order of its own: the stop key, fixed to Escape, comes between B and the start
// role. The other seven come from set_keys.
GXKeyList QtBackend::default_keys() {
    std::lock_guard lock(mutex_);
    return {{keys_[role_up], {}}, {keys_[role_down], {}}, {keys_[role_left], {}},
            {keys_[role_right], {}}, {keys_[role_a], {}}, {keys_[role_b], {}},
            {key_escape, {}}, {keys_[role_start], {}}};
}

// Runs one start action for each call, oldest first, and tells whether there was one.
bool QtBackend::idle() {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (start_actions_.empty()) return false;
        // Moved out so that it runs without the lock: an action such as open_and_run calls
        // answer_next_file_dialog, which takes the same mutex and would hang.
        action = std::move(start_actions_.front());
        start_actions_.pop_front();
    }
    action();
    return true;
}

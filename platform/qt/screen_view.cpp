/*
 * Paints a copy of the device screen into a Qt widget, and passes the widget's key and close
 * events on as device keys and a quit command. The setters store state and ask for a repaint;
 * paintEvent then picks the visible part with shown_area(), places it with picture_rect(), samples
 * it with scaled_screen() and draws the taskbar, note and status over it. Key events run from
 * event() through key() and virtual_key() to deliver_key(), while held_ remembers what is down so
 * that losing focus can release it.
 */
#include "platform/qt/screen_view.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/backend.h"

namespace {

const QColor surround(32, 32, 32);
const QColor taskbar_colour(16, 40, 96);
// Alpha 160 of 255 lets the game show dimly through the box behind the text.
const QColor overlay_backing(0, 0, 0, 160);

// The dropped file: the first URL, if it names a local file.
QString dropped_file(const QMimeData* data) {
    // An empty string means no usable file; both drag handlers test for that.
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
    const QUrl& url = data->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// A 5-6-5 pixel in 8 bits a component, each widened by repeating its top
// bits so that full intensity stays full.
QRgb rgb_of(Colour c) {
    // Red 16 becomes 128 | 4 = 132, and green 63 becomes 252 | 3 = 255.
    unsigned r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return qRgb(int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2));
}

}  // namespace

QImage image_of(const Bitmap& bitmap) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB16);
    // Copied row by row because QImage pads each scan line to four bytes: a row 3 pixels wide
    // holds 6 bytes but takes 8.
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(&bitmap.pixels[size_t(y) * bitmap.width], bitmap.width,
                    reinterpret_cast<Colour*>(image.scanLine(y)));
    return image;
}

QImage scaled_screen(const std::vector<Colour>& screen, QSize size, QRect source) {
    QImage image(size, QImage::Format_RGB32);
    // Clipping to the screen, with the length check below, keeps the row and column lookups inside
    // the vector.
    source &= whole_screen;
    if (size.isEmpty() || source.isEmpty() || screen.size() < size_t(device_screen_width) * device_screen_height)
        return image;
    // The source column depends on x alone, so it is worked out once here instead of for every
    // row.
    std::vector<int> source_column(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        source_column[size_t(x)] = source.left() + x * source.width() / size.width();
    for (int y = 0; y < size.height(); ++y) {
        // Rounding down keeps the row inside the source: 320 rows drawn at 640 give rows 0, 0, 1,
        // 1 and so on, and the last, 639 * 320 / 640, is 319.
        int source_row = source.top() + y * source.height() / size.height();
        const Colour* row = &screen[size_t(source_row) * device_screen_width];
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) out[x] = rgb_of(row[source_column[size_t(x)]]);
    }
    return image;
}

// Return and keypad Enter share one code, so held_ cannot tell them apart.
std::optional<int16_t> virtual_key(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Left: return key_left;
    case Qt::Key_Up: return key_up;
    case Qt::Key_Right: return key_right;
    case Qt::Key_Down: return key_down;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key_return;
    case Qt::Key_Escape: return key_escape;
    case Qt::Key_Tab: return key_tab;
    case Qt::Key_Backspace: return key_backspace;
    case Qt::Key_Shift: return key_shift;
    case Qt::Key_Control: return key_control;
    case Qt::Key_Alt: return key_alt;
    case Qt::Key_Pause: return key_pause;
    case Qt::Key_PageUp: return key_page_up;
    case Qt::Key_PageDown: return key_page_down;
    case Qt::Key_End: return key_end;
    case Qt::Key_Home: return key_home;
    case Qt::Key_Insert: return key_insert;
    case Qt::Key_Delete: return key_delete;
    default: break;
    }
    // F11 stays the window's own full screen.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12 && qt_key != Qt::Key_F11)
        return function_key(qt_key - Qt::Key_F1 + 1);
    // Space, digits and letters have their ASCII codes in both worlds.
    if (qt_key == Qt::Key_Space || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) ||
        (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z))
        return static_cast<int16_t>(qt_key);
    return std::nullopt;
}

// A 500x700 view of a 240x320 source fits 2.08 times, which rounds down to 2: 480x640 placed at
// (10, 30). Below 1 the fraction is kept, since rounding down would give a factor of 0.
QRect picture_rect(QSize size, QSize source, int scale) {
    // An empty source would divide by zero below.
    if (source.isEmpty()) return {};
    double fit = std::min(double(size.width()) / source.width(), double(size.height()) / source.height());
    double factor = fit < 1 || scale == fill_view ? fit : std::min(std::floor(fit), double(scale));
    int width = static_cast<int>(source.width() * factor);
    int height = static_cast<int>(source.height() * factor);
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

ScreenView::ScreenView(QWidget* parent) : QWidget(parent) {
    note_timer_.setSingleShot(true);
    note_timer_.setInterval(note_duration);
    QObject::connect(&note_timer_, &QTimer::timeout, this, [this] {
        note_.clear();
        update();
    });
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Qt no longer clears the background before a paint, so paintEvent must cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(device_screen_width / 2, device_screen_height / 2);
}

QSize ScreenView::sizeHint() const {
    // fill_view is 0 and would make the hint empty, so the default scale stands in for it.
    int scale = scale_ == fill_view ? default_scale : scale_;
    return shown_area().size() * scale;
}

// The game area is shown alone only when the skin is off and the taskbar is hidden.
QRect ScreenView::shown_area() const { return skin_ || taskbar_shown_ ? whole_screen : game_area_; }

void ScreenView::set_scale(int scale, bool skin) {
    scale_ = scale;
    skin_ = skin;
    // sizeHint() depends on both values, so the layout has to ask for it again.
    updateGeometry();
    update();
}

bool ScreenView::event(QEvent* e) {
    // All keys are the device's, Tab included: none moves the focus.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        key(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
        // Reported as handled even when key() ignores the key; QWidget::event would use Tab to
        // move the focus.
        return true;
    }
    return QWidget::event(e);
}

void ScreenView::key(QKeyEvent* e, bool down) {
    // Dropping repeats makes a held key one press and one release.
    if (e->isAutoRepeat()) return;
    if (e->key() == Qt::Key_F11) {
        // The desktop's own full screen, apart from the device's.
        if (down) window()->isFullScreen() ? window()->showNormal() : window()->showFullScreen();
        return;
    }
    std::optional<int16_t> code = virtual_key(e->key());
    if (!code) return;
    // Erasing before adding keeps a code in the list at most once; on a release the erase is all
    // that is needed.
    std::erase(held_, *code);
    if (down) held_.push_back(*code);
    deliver_key(*code, down, (e->modifiers() & Qt::ControlModifier) != 0);
}

void ScreenView::focusOutEvent(QFocusEvent* e) {
    for (int16_t code : held_) deliver_key(code, false, false);
    // Emptied so that a second loss of focus does not release the same keys again.
    held_.clear();
    QWidget::focusOutEvent(e);
}

// Overlays are placed through the whole screen's rectangle, which may reach outside the view. With
// a game area of 240x240 at row 40 filling a 480x480 view, the picture starts at -80 and is 640
// high, which puts the game's top back at -80 + 80 = 0.
void ScreenView::paintEvent(QPaintEvent*) {
    QRect area = shown_area();
    // The scale sets the window's size; a window made larger shows the
    // picture by the largest whole factor it holds.
    QRect shown = picture_rect(size(), area.size(), scale_ == fill_view ? fill_view : INT_MAX);
    QPainter painter(this);
    // Covers every pixel first, margins included, as the opaque-paint attribute requires.
    painter.fillRect(rect(), surround);
    painter.drawImage(shown.topLeft(), scaled_screen(copy_screen(), shown.size(), area));
    // The whole device screen in view coordinates, also where only part of
    // it is shown.
    QRect picture(shown.left() - area.left() * shown.width() / area.width(),
                  shown.top() - area.top() * shown.height() / area.height(),
                  device_screen_width * shown.width() / area.width(),
                  device_screen_height * shown.height() / area.height());
    if (taskbar_shown_) {
        QRect bar(picture.left(), picture.top(), picture.width(),
                  picture.height() * taskbar_height / device_screen_height);
        painter.fillRect(bar, taskbar_colour);
        painter.setPen(Qt::white);
        painter.drawText(bar.adjusted(bar.height() / 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         taskbar_title_);
    }
    // The note and the status over the top corners of the game picture.
    QRect game(picture.left() + game_area_.left() * picture.width() / device_screen_width,
               picture.top() + game_area_.top() * picture.height() / device_screen_height,
               game_area_.width() * picture.width() / device_screen_width,
               game_area_.height() * picture.height() / device_screen_height);
    QFont font = painter.font();
    // The text grows with the game: 480 pixels high gives a size of 34, and under 154 it stays at
    // 10.
    font.setPixelSize(std::max(10, game.height() / 14));
    font.setBold(true);
    painter.setFont(font);
    draw_overlay(painter, game, note_, Qt::AlignLeft);
    draw_overlay(painter, game, status_, Qt::AlignRight);
}

void ScreenView::draw_overlay(QPainter& painter, const QRect& game, const QString& text,
                              Qt::Alignment side) {
    if (text.isEmpty()) return;
    // Relies on the caller having set the font by pixel size; Qt reports -1 for a font sized in
    // points.
    int margin = painter.font().pixelSize() / 3;
    QRect area = game.adjusted(margin, margin, -margin, -margin);
    // A long note (a file's path) loses its middle rather than its ends.
    QString shown = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, area.width() - 2 * margin);
    // The box is the text widened by a margin on either side. Eliding left room for that: with a
    // margin of 11 in a game 480 wide, the text gets at most 458 - 22 = 436.
    QRect box = painter.boundingRect(area, int(side | Qt::AlignTop), shown)
                    .adjusted(-margin, 0, margin, 0) & game;
    painter.fillRect(box, overlay_backing);
    painter.setPen(Qt::white);
    painter.drawText(box, int(Qt::AlignCenter), shown);
}

void ScreenView::show_note(const QString& text) {
    note_ = text;
    // Starting a running timer restarts it, so a new note gets its full time.
    note_timer_.start();
    update();
}

void ScreenView::set_status(const QString& text) {
    status_ = text;
    update();
}

// The area is in device pixels and must not be empty, because paintEvent divides by its size when
// it is shown alone.
void ScreenView::set_game_area(const QRect& area) {
    game_area_ = area;
    update();
}

void ScreenView::show_taskbar(bool show, const QString& title) {
    taskbar_shown_ = show;
    taskbar_title_ = title;
    update();
}

void ScreenView::dragEnterEvent(QDragEnterEvent* e) {
    // Qt sends no drop to a widget that has not accepted the drag on entry.
    if (!dropped_file(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void ScreenView::dropEvent(QDropEvent* e) {
    QString file = dropped_file(e->mimeData());
    // Calling an unset std::function would throw, so without a handler the drop is left
    // unaccepted.
    if (file.isEmpty() || !on_file_dropped) return;
    e->acceptProposedAction();
    on_file_dropped(file);
}

DesktopWindow::DesktopWindow() : view_(new ScreenView) {
    // The window takes ownership of the view here and deletes it along with its other children.
    setCentralWidget(view_);
    // Keys reach the view only while it has the focus, so it gets it without waiting for a click.
    view_->setFocus();
}

void DesktopWindow::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps Qt from hiding the window while the program still has to act on the
    // command.
    e->ignore();
    deliver_command(quit_command);
}

/*
 * Shows the video state held in a debug snapshot's RAM in four windows: characters, scroll planes,
 * sprites and palettes. Each constructor builds its widgets once; refresh then decodes s.ram
 * through the dbg functions and writes the result into labels or table cells. The data flows one
 * way, from snapshot to screen. The characters window also refreshes itself from the latest
 * snapshot when its palette choice changes.
 */
#include "platform/qt/debugger/viewers.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "debug/video_view.h"
#include "video/video.h"

namespace {

constexpr int zoom = 2;

QPixmap pixmap_of(const dbg::Picture& picture, int scale) {
    QImage image(int(picture.width), int(picture.height), QImage::Format_RGB32);
    // Pixels lie row by row: in a picture 8 wide, x 3 and y 2 is pixel 2 * 8 + 3 = 19.
    // Format_RGB32 wants its top byte set to 0xFF, which the OR sees to.
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            image.setPixel(int(x), int(y), 0xFF000000u | picture.pixels[size_t(y) * picture.width + x]);
    // The fast transformation repeats pixels instead of blending them, so enlarged pixels keep
    // hard edges and exact colours.
    return QPixmap::fromImage(image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// toUpper turns the prefix into 0X as well, so it is put back: 0x1F with 3 digits gives 0x01F.
QString hex(uint32_t value, int digits) { return QString("0x%1").arg(value, digits, 16, QChar('0')).toUpper().replace("0X", "0x"); }

void set_cell(QTableWidget* t, int row, int column, const QString& text) {
    QTableWidgetItem* item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // Without Qt::ItemIsEditable the cell can be selected but not typed in.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        t->setItem(row, column, item);
    }
    if (item->text() != text) item->setText(text);
}

}  // namespace

// ------------------------------------------------------------ characters

CharactersWindow::CharactersWindow() {
    setObjectName("characters");
    setWindowTitle("Characters");
    group_ = new QComboBox;
    group_->setObjectName("palette_group");
    // refresh casts the chosen index to dbg::PaletteGroup, so these entries must follow the order
    // of that enum.
    group_->addItems({"Sprite palette", "Plane 1 palette", "Plane 2 palette", "Greys"});
    palette_ = new QSpinBox;
    palette_->setObjectName("palette_number");
    palette_->setRange(0, int(dbg::palettes_per_group) - 1);
    picture_ = new QLabel;
    picture_->setObjectName("picture");
    auto* choice = new QHBoxLayout;
    choice->addWidget(group_);
    choice->addWidget(palette_);
    choice->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(picture_);
    auto redraw = [this] { refresh(*debug_snapshot()); };
    // Connected after everything is built: addItems has already moved the index from -1 to 0, and
    // a redraw at that point would have used palette_ and picture_ before they existed.
    QObject::connect(group_, &QComboBox::currentIndexChanged, redraw);
    QObject::connect(palette_, &QSpinBox::valueChanged, redraw);
}

void CharactersWindow::refresh(const DebugSnapshot& s) {
    auto group = static_cast<dbg::PaletteGroup>(group_->currentIndex());
    // The greys need no palette number, so the spin box is disabled for them.
    palette_->setEnabled(group != dbg::PaletteGroup::greys);
    picture_->setPixmap(pixmap_of(dbg::character_sheet(s.ram, group, unsigned(palette_->value())), zoom));
}

// ------------------------------------------------------------ planes

PlanesWindow::PlanesWindow() {
    setObjectName("planes");
    setWindowTitle("Scroll planes");
    auto* layout = new QVBoxLayout(this);
    auto* pictures = new QHBoxLayout;
    layout->addLayout(pictures);
    for (int p = 0; p < 2; ++p) {
        auto* column = new QVBoxLayout;
        scroll_[p] = new QLabel;
        scroll_[p]->setObjectName(QString("scroll%1").arg(p + 1));
        planes_[p] = new QLabel;
        planes_[p]->setObjectName(QString("plane%1").arg(p + 1));
        column->addWidget(scroll_[p]);
        column->addWidget(planes_[p]);
        column->addStretch();
        pictures->addLayout(column);
    }
    layout->addWidget(new QLabel("Yellow: the screen at the scroll position. Cyan: the window."));
}

void PlanesWindow::refresh(const DebugSnapshot& s) {
    for (int p = 0; p < 2; ++p) {
        // The register constants serve as offsets into the snapshot's RAM. p counts from 0, while
        // plane_picture and the labels count from 1.
        uint32_t x = p == 0 ? plane1_scroll_x_register : plane2_scroll_x_register;
        uint32_t y = p == 0 ? plane1_scroll_y_register : plane2_scroll_y_register;
        scroll_[p]->setText(QString("Plane %1: scroll %2, %3").arg(p + 1).arg(s.ram[x]).arg(s.ram[y]));
        planes_[p]->setPixmap(pixmap_of(dbg::plane_picture(s.ram, p + 1), zoom));
    }
}

// ------------------------------------------------------------ sprites

SpritesWindow::SpritesWindow() {
    setObjectName("sprites");
    setWindowTitle("Sprites");
    table_ = new QTableWidget(int(dbg::sprite_count), 9);
    table_->setObjectName("sprite_table");
    table_->setHorizontalHeaderLabels(
        {"Picture", "X", "Y", "Character", "Palette", "Flip X", "Flip Y", "Chain", "Priority"});
    table_->setIconSize(QSize(32, 32));
    table_->verticalHeader()->setDefaultSectionSize(36);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    resize(720, 640);
}

void SpritesWindow::refresh(const DebugSnapshot& s) {
    static const char* const priorities[] = {"hidden", "behind planes", "between planes", "in front"};
    std::vector<dbg::SpriteInfo> sprites = dbg::sprites_of(s.ram);
    // The table has sprite_count rows, and sprites_of must not return more than that: beyond the
    // last row item() gives null.
    for (int i = 0; i < int(sprites.size()); ++i) {
        const dbg::SpriteInfo& sprite = sprites[size_t(i)];
        // Creates the cell if it is missing, so that item() on the next line has something to
        // return.
        set_cell(table_, i, 0, "");
        table_->item(i, 0)->setIcon(QIcon(pixmap_of(dbg::sprite_picture(s.ram, sprite), 4)));
        set_cell(table_, i, 1, QString::number(sprite.x));
        set_cell(table_, i, 2, QString::number(sprite.y));
        set_cell(table_, i, 3, hex(sprite.character, 3));
        set_cell(table_, i, 4, QString::number(sprite.palette));
        set_cell(table_, i, 5, sprite.flip_x ? "yes" : "");
        set_cell(table_, i, 6, sprite.flip_y ? "yes" : "");
        // Reads X, Y, XY or nothing, by the directions in which the sprite is chained.
        set_cell(table_, i, 7, QString(sprite.chain_x ? "X" : "") + (sprite.chain_y ? "Y" : ""));
        // The mask keeps the index within the four names.
        set_cell(table_, i, 8, priorities[sprite.priority & 3]);
    }
}

// ------------------------------------------------------------ palettes

PalettesWindow::PalettesWindow() {
    setObjectName("palettes");
    setWindowTitle("Palettes");
    // Rows: the 16 palettes of each group; columns: their four colours, and
    // a last row for the eight background and window colours.
    table_ = new QTableWidget(int(dbg::palettes_per_group) + 1, 12);
    table_->setObjectName("palette_table");
    QStringList columns;
    // Three groups of four colours make the 12 columns, in the order in which refresh fills them.
    for (const char* group : {"Sprite", "Plane 1", "Plane 2"})
        for (int i = 0; i < 4; ++i) columns << QString("%1 %2").arg(group).arg(i);
    table_->setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (unsigned p = 0; p < dbg::palettes_per_group; ++p) rows << QString::number(p);
    rows << "Back";
    table_->setVerticalHeaderLabels(rows);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    resize(900, 620);
}

void PalettesWindow::refresh(const DebugSnapshot& s) {
    auto swatch = [&](int row, int column, uint16_t word) {
        set_cell(table_, row, column, hex(word, 3));
        QTableWidgetItem* item = table_->item(row, column);
        QColor colour(QRgb(dbg::colour_of(word)));
        // A cell already in this colour is left alone. The style is tested too because a new
        // cell's empty brush reports black, and a black entry would otherwise never be painted.
        if (item->background().style() != Qt::NoBrush && item->background().color() == colour) return;
        item->setBackground(colour);
        // Keeps the text readable on its own colour: black above a lightness of 128, white at 128
        // and below.
        item->setForeground(colour.lightness() > 128 ? Qt::black : Qt::white);
    };
    // g is both the palette group and the block of columns: colour 1 of plane 2 goes to column 4 *
    // 2 + 1 = 9.
    for (unsigned g = 0; g < 3; ++g)
        for (unsigned p = 0; p < dbg::palettes_per_group; ++p)
            for (unsigned i = 0; i < 4; ++i)
                swatch(int(p), int(4 * g + i),
                       dbg::palette_word(s.ram, static_cast<dbg::PaletteGroup>(g), p, i));
    // These eight colours fill the first eight cells of the last row; the other four stay empty.
    for (unsigned i = 0; i < 8; ++i) {
        uint32_t a = background_palette_memory + 2 * i;
        // Two bytes make a word, low byte first, and the top four bits are dropped: 0x34 followed
        // by 0x12 gives 0x1234, then 0x234.
        swatch(int(dbg::palettes_per_group), int(i), uint16_t((s.ram[a] | s.ram[a + 1] << 8) & 0x0FFF));
    }
}

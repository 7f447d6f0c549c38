/*
 * Builds the debugger's widgets once, fills them from each DebugSnapshot and turns input into
 * calls on the front end. Register and memory edits are parsed as hexadecimal, handed over and
 * followed by a command; breakpoints go straight to debugger(). While refresh writes the tables,
 * refreshing_ is set, so that the edit handlers can tell its writes from the user's. Each refresh
 * also records the address of every disassembled row, which clicks and "Run to cursor" then look
 * up.
 */
#include "platform/qt/debugger/debugger_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "debug/disassembler.h"
#include "debug/machine_view.h"
#include "frontend/resources.h"
#include "platform/backend.h"

namespace {

constexpr int code_lines = 24;
constexpr int memory_rows = 16;
// The address arithmetic in refresh_memory and memory_edited counts 16 bytes to a row by a literal
// 16, so a change here must be made there too.
constexpr int memory_columns = 16;
constexpr char breakpoint_mark[] = "\u25CF";
constexpr char pc_mark[] = "\u25B6";

// The row of the banks table indexes these names, bank_registers and the banks array in
// refresh_registers: all three must keep the same order.
const char* const bank_register_names[4] = {"XWA", "XBC", "XDE", "XHL"};
const DebugRegister bank_registers[4] = {DebugRegister::xwa, DebugRegister::xbc, DebugRegister::xde,
                                         DebugRegister::xhl};
struct NamedRegister {
    const char* name;
    DebugRegister reg;
    int digits;
};
// The values array in refresh_registers is read by the same index and must keep this order; a
// register added here needs its value there.
const NamedRegister other_registers[] = {
    {"XIX", DebugRegister::xix, 8}, {"XIY", DebugRegister::xiy, 8}, {"XIZ", DebugRegister::xiz, 8},
    {"XSP", DebugRegister::xsp, 8}, {"PC", DebugRegister::pc, 6},   {"SR", DebugRegister::sr, 4},
};

// Pads with zeros up to digits but does not cut a longer value: 0x1A with 4 digits gives 001A,
// 0x12345 gives 12345.
QString hex(uint32_t value, int digits) { return QString("%1").arg(value, digits, 16, QChar('0')).toUpper(); }

// A hexadecimal number as typed: with or without 0x.
bool parse_hex(QString text, uint32_t& value) {
    text = text.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive)) text = text.mid(2);
    // ok stays false for empty text, for other characters and for numbers beyond 32 bits. "0x1F"
    // loses its prefix and gives 31.
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.isEmpty();
}

QTableWidget* table(int rows, int columns, const QString& name) {
    auto* t = new QTableWidget(rows, columns);
    t->setObjectName(name);
    t->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
    // Sized to the contents once they are there (sizing at every change
    // would measure every cell at every refresh).
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return t;
}

void set_cell(QTableWidget* t, int row, int column, const QString& text, bool editable) {
    QTableWidgetItem* item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, column, item);
    }
    // Unchanged text is not written again, which spares the table the work of a redraw.
    if (item->text() != text) item->setText(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable) flags |= Qt::ItemIsEditable;
    if (item->flags() != flags) item->setFlags(flags);
}

// A cell's editor is open: the refresh leaves the table alone meanwhile.
bool editing(const QTableWidget* t) {
    // A cell's editor is a child of the viewport. With a cell merely selected the focus is on the
    // table itself, which is no descendant of its viewport, so the refresh goes on.
    QWidget* focus = QApplication::focusWidget();
    return focus && t->viewport()->isAncestorOf(focus);
}

QString reason_text(dbg::StopReason reason) {
    switch (reason) {
    case dbg::StopReason::breakpoint: return "breakpoint";
    case dbg::StopReason::step: return "step";
    case dbg::StopReason::pass: return "step pass";
    case dbg::StopReason::cursor: return "run to cursor";
    case dbg::StopReason::request: return "break";
    case dbg::StopReason::none: break;
    }
    return {};
}

// SR as the flags and fields it holds.
QString status_register_text(uint16_t sr, bool gate) {
    struct Flag {
        uint8_t mask;
        const char* name;
    };
    static constexpr Flag flags[] = {{flag_s, "Sign"},     {flag_z, "Zero"},     {flag_h, "Half carry"},
                                     {flag_v, "Overflow"}, {flag_n, "Negative"}, {flag_c, "Carry"}};
    QStringList parts;
    for (const Flag& f : flags) parts << QString("%1 %2").arg(f.name).arg((sr & f.mask) ? 1 : 0);
    // The bank is taken from bits 8 to 10 and the mask from bits 12 to 14: an SR of 0x6300 reads
    // bank 3, mask 6. The gate is not part of SR and so is passed in separately.
    parts << QString("bank %1").arg((sr >> 8) & 7) << QString("mask %1").arg((sr >> 12) & 7)
          << QString("gate %1").arg(gate ? "open" : "closed");
    return parts.join("   ");
}

}  // namespace

DebuggerWindow::DebuggerWindow() {
    setObjectName("debugger");
    setWindowTitle("Debugger");

    status_ = new QLabel;
    status_->setObjectName("status");

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text, int command) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        // The handler outlives this constructor, so it holds the command by value.
        QObject::connect(b, &QPushButton::clicked, [command] { deliver_command(command); });
        buttons->addWidget(b);
        return b;
    };
    button("step", "Step instruction", command_debug_step);
    button("step_over", "Step over", command_debug_step_over);
    button("step_pass", "Step pass", command_debug_step_pass);
    auto* cursor = new QPushButton("Run to cursor");
    cursor->setObjectName("run_to_cursor");
    // Has its own handler because the address of the chosen row must be handed over before the
    // command.
    QObject::connect(cursor, &QPushButton::clicked, [this] { run_to_cursor(); });
    buttons->addWidget(cursor);
    button("continue", "Continue", command_debug_continue);
    button("break", "Break", command_debug_break);
    buttons->addStretch();

    // Registers: the banks side by side, then the others, SR's flags and the gate.
    banks_ = table(4, 4, "banks");
    for (int b = 0; b < 4; ++b) banks_->setHorizontalHeaderItem(b, new QTableWidgetItem(QString("Bank %1").arg(b)));
    for (int r = 0; r < 4; ++r) banks_->setVerticalHeaderItem(r, new QTableWidgetItem(bank_register_names[r]));
    registers_ = table(int(std::size(other_registers)), 1, "registers");
    registers_->setHorizontalHeaderItem(0, new QTableWidgetItem("Value"));
    for (int r = 0; r < int(std::size(other_registers)); ++r)
        registers_->setVerticalHeaderItem(r, new QTableWidgetItem(other_registers[r].name));
    flags_ = new QLabel;
    flags_->setObjectName("flags");
    gate_ = new QCheckBox("Interrupt gate open");
    gate_->setObjectName("gate");
    QObject::connect(banks_, &QTableWidget::itemChanged, [this](QTableWidgetItem* i) { register_edited(i); });
    QObject::connect(registers_, &QTableWidget::itemChanged, [this](QTableWidgetItem* i) { register_edited(i); });
    // clicked comes from the user alone. toggled would also answer the setChecked in
    // refresh_registers and send each refresh back as an edit.
    QObject::connect(gate_, &QCheckBox::clicked, [](bool on) {
        debug_edit_register(DebugRegister::gate, 0, on ? 1 : 0);
        deliver_command(command_debug_edit);
    });
    auto* register_box = new QGroupBox("Registers");
    auto* register_layout = new QGridLayout(register_box);
    register_layout->addWidget(banks_, 0, 0);
    register_layout->addWidget(registers_, 0, 1);
    register_layout->addWidget(flags_, 1, 0, 1, 2);
    register_layout->addWidget(gate_, 2, 0, 1, 2);

    // Disassembly with its breakpoint column.
    code_ = table(code_lines, 4, "disassembly");
    code_->setHorizontalHeaderLabels({"", "Address", "Bytes", "Instruction"});
    code_->setSelectionBehavior(QAbstractItemView::SelectRows);
    code_->setSelectionMode(QAbstractItemView::SingleSelection);
    code_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    code_->verticalHeader()->hide();
    // The real column is passed on, and code_clicked ignores any but the first, so a single click
    // elsewhere just selects the row.
    QObject::connect(code_, &QTableWidget::cellClicked, [this](int row, int column) { code_clicked(row, column); });
    // Passes column 0 whatever column was hit, so that a double click anywhere in a line toggles
    // its breakpoint.
    QObject::connect(code_, &QTableWidget::cellDoubleClicked, [this](int row, int) { code_clicked(row, 0); });
    follow_pc_ = new QCheckBox("Follow PC");
    follow_pc_->setObjectName("follow_pc");
    // Set before toggled is connected: look reads code_address_ and memory_address_, which are not
    // created yet.
    follow_pc_->setChecked(true);
    code_address_ = new QLineEdit;
    code_address_->setObjectName("code_address");
    code_address_->setPlaceholderText("address");
    QObject::connect(follow_pc_, &QCheckBox::toggled, [this] { look(); });
    QObject::connect(code_address_, &QLineEdit::returnPressed, [this] {
        follow_pc_->setChecked(false);
        // If the box was checked, unchecking it has already called look through toggled. If it was
        // not, toggled stays silent and this call is what passes on the new address.
        look();
    });
    breakpoint_address_ = new QLineEdit;
    breakpoint_address_->setObjectName("breakpoint_address");
    breakpoint_address_->setPlaceholderText("breakpoint address");
    auto* toggle = new QPushButton("Set/clear breakpoint");
    toggle->setObjectName("toggle_breakpoint");
    QObject::connect(toggle, &QPushButton::clicked, [this] { toggle_typed_breakpoint(); });
    QObject::connect(breakpoint_address_, &QLineEdit::returnPressed, [this] { toggle_typed_breakpoint(); });
    breakpoints_ = new QListWidget;
    breakpoints_->setObjectName("breakpoints");
    breakpoints_->setMaximumHeight(80);
    auto* code_box = new QGroupBox("Disassembly");
    auto* code_layout = new QGridLayout(code_box);
    code_layout->addWidget(follow_pc_, 0, 0);
    code_layout->addWidget(code_address_, 0, 1);
    code_layout->addWidget(code_, 1, 0, 1, 2);
    code_layout->addWidget(breakpoint_address_, 2, 0);
    code_layout->addWidget(toggle, 2, 1);
    code_layout->addWidget(breakpoints_, 3, 0, 1, 2);

    // Hex view.
    memory_address_ = new QLineEdit("004000");
    memory_address_->setObjectName("memory_address");
    QObject::connect(memory_address_, &QLineEdit::returnPressed, [this] { look(); });
    memory_ = table(memory_rows, memory_columns, "memory");
    for (int c = 0; c < memory_columns; ++c) memory_->setHorizontalHeaderItem(c, new QTableWidgetItem(hex(c, 1)));
    QObject::connect(memory_, &QTableWidget::itemChanged, [this](QTableWidgetItem* i) { memory_edited(i); });
    auto* memory_box = new QGroupBox("Memory");
    auto* memory_layout = new QVBoxLayout(memory_box);
    memory_layout->addWidget(memory_address_);
    memory_layout->addWidget(memory_);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(register_box);
    left->addWidget(memory_box);
    columns->addLayout(left);
    columns->addWidget(code_box, 1);
    // Given to the window itself, the layout makes the window the parent of the widgets within it,
    // so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    layout->addLayout(columns);
    resize(1200, 760);
    // Comes last because it reads the check box and both address fields. It tells the front end
    // the first places to show.
    look();
}

void DebuggerWindow::look() {
    uint32_t code = 0;
    uint32_t memory = 0;
    // Empty or unreadable text counts as address 0. The code address starts out empty, so 0 goes
    // along with the checked "Follow PC" box at first.
    if (!parse_hex(code_address_->text(), code)) code = 0;
    if (!parse_hex(memory_address_->text(), memory)) memory = 0;
    debug_look_at(follow_pc_->isChecked(), code, memory);
    // The views show the new place with the next snapshot; a stopped machine
    // sends one at once.
    deliver_command(command_debug_edit);
}

void DebuggerWindow::refresh(const DebugSnapshot& s) {
    // The cell writes below emit itemChanged, which calls register_edited or memory_edited before
    // the write returns. Without the flag each refreshed value would go back to the machine as an
    // edit. A return added before the end must clear it, or later edits are ignored.
    refreshing_ = true;
    if (s.stopped)
        status_->setText(QString("Stopped before 0x%1 (%2), pass %3")
                             .arg(hex(s.cpu.pc & address_mask, 6), reason_text(s.reason))
                             .arg(s.pass));
    else
        status_->setText(QString("Running, pass %1").arg(s.pass));
    if (!s.notice.empty()) status_->setText(status_->text() + "; " + QString::fromStdString(s.notice));
    refresh_registers(s);
    refresh_code(s);
    refresh_memory(s);
    refresh_breakpoints();
    // Done at the first refresh, when the cells have their texts. Not repeated, so column widths
    // the user sets afterwards are kept.
    if (!sized_) {
        sized_ = true;
        for (QTableWidget* t : {banks_, registers_, code_, memory_}) t->resizeColumnsToContents();
        // Registers and memory show every column without scrolling.
        for (QTableWidget* t : {banks_, registers_, memory_}) {
            // The width around the columns: the row header, the frame on both sides and room for a
            // vertical scroll bar. With a header of 60, a frame of 1, a bar of 15 and 16 columns
            // of 25, the minimum becomes 60 + 2 + 15 + 400 = 477.
            int width = t->verticalHeader()->sizeHint().width() + 2 * t->frameWidth() +
                        t->verticalScrollBar()->sizeHint().width();
            for (int c = 0; c < t->columnCount(); ++c) width += t->columnWidth(c);
            t->setMinimumWidth(width);
        }
        // The instruction column takes the width left over, which gives room to instructions
        // longer than those it was measured with.
        code_->horizontalHeader()->setStretchLastSection(true);
    }
    refreshing_ = false;
}

void DebuggerWindow::refresh_registers(const DebugSnapshot& s) {
    const CpuState& c = s.cpu;
    // Each table is tested by itself, so an open editor in one does not hold up the other.
    if (!editing(banks_)) {
        // Each array holds one register across the four banks, so the table's row picks the
        // register and its column the bank: row 1, column 2 is XBC of bank 2.
        const uint32_t* banks[4] = {c.xwa, c.xbc, c.xde, c.xhl};
        for (int r = 0; r < 4; ++r)
            for (int b = 0; b < 4; ++b) set_cell(banks_, r, b, hex(banks[r][b], 8), true);
    }
    if (!editing(registers_)) {
        const uint32_t values[] = {c.xix, c.xiy, c.xiz, c.xsp, c.pc & address_mask, c.sr};
        for (int r = 0; r < int(std::size(other_registers)); ++r)
            set_cell(registers_, r, 0, hex(values[r], other_registers[r].digits), true);
    }
    flags_->setText(status_register_text(c.sr, c.interrupts_enabled));
    gate_->setChecked(c.interrupts_enabled);
    // The current bank's column is the one the instructions see.
    for (int b = 0; b < 4; ++b) {
        QString header = QString(b == (c.rfp & 3) ? "Bank %1 (current)" : "Bank %1").arg(b);
        if (banks_->horizontalHeaderItem(b)->text() != header) banks_->horizontalHeaderItem(b)->setText(header);
    }
}

void DebuggerWindow::refresh_code(const DebugSnapshot& s) {
    // Rebuilt together with the rows: entry n must be the address shown in row n, since clicks and
    // "Run to cursor" rely on it.
    line_addresses_.clear();
    size_t offset = 0;
    for (int row = 0; row < code_lines; ++row) {
        // Each row starts where the instruction before it ended: from 0x1000, lengths of 2 and 3
        // bytes give rows at 0x1000, 0x1002 and 0x1005. The mask wraps addresses that run past the
        // end of the address space.
        uint32_t address = (s.code_address + uint32_t(offset)) & address_mask;
        std::span<const uint8_t> rest(s.code.data() + offset, s.code.size() - offset);
        dis::Disassembly d = dis::disassemble(rest, address);
        QStringList bytes;
        for (unsigned i = 0; i < d.length; ++i) bytes << hex(s.code[offset + i], 2);
        QString marks = debugger().has_breakpoint(address) ? breakpoint_mark : "";
        // Added behind a breakpoint mark, so one cell can show both. If PC points into the middle
        // of an instruction as decoded here, no row gets the mark.
        if (address == (s.cpu.pc & address_mask)) marks += pc_mark;
        set_cell(code_, row, 0, marks, false);
        set_cell(code_, row, 1, hex(address, 6), false);
        set_cell(code_, row, 2, bytes.join(' '), false);
        set_cell(code_, row, 3, QString::fromStdString(d.text), false);
        line_addresses_.push_back(address);
        offset += d.length;
        // Ends the listing when the bytes left might not hold a whole instruction, so that none is
        // decoded from a cut-off end. Rows below have no entry in line_addresses_, and the click
        // and cursor handlers turn them down.
        if (offset + dis::max_instruction_length > s.code.size()) break;
    }
}

void DebuggerWindow::refresh_memory(const DebugSnapshot& s) {
    // The whole table waits, row addresses included, so that the cell being typed in keeps its
    // place.
    if (editing(memory_)) return;
    for (int r = 0; r < memory_rows; ++r) {
        // With the view at 0x4000, row 2 is headed 004020, and its column 5 shows byte 37 of the
        // snapshot's memory.
        QString address = hex((s.memory_address + 16 * r) & address_mask, 6);
        if (!memory_->verticalHeaderItem(r) || memory_->verticalHeaderItem(r)->text() != address)
            memory_->setVerticalHeaderItem(r, new QTableWidgetItem(address));
        for (int c = 0; c < memory_columns; ++c) set_cell(memory_, r, c, hex(s.memory[size_t(16 * r + c)], 2), true);
    }
}

void DebuggerWindow::refresh_breakpoints() {
    QStringList texts;
    // Read from debugger() and not from the snapshot, so a breakpoint just toggled shows at once.
    for (uint32_t a : debugger().breakpoints()) texts << hex(a, 6);
    QStringList shown;
    for (int i = 0; i < breakpoints_->count(); ++i) shown << breakpoints_->item(i)->text();
    // Refilling would lose the list's selection and scroll position, so it happens just when the
    // addresses differ.
    if (shown == texts) return;
    breakpoints_->clear();
    breakpoints_->addItems(texts);
}

void DebuggerWindow::register_edited(QTableWidgetItem* item) {
    if (refreshing_) return;
    uint32_t value = 0;
    // Unreadable text sends nothing. It stays in the cell until the next refresh writes the
    // register's value over it.
    if (!parse_hex(item->text(), value)) return;
    // Both tables report here, so the item's own table tells which one was edited. In the banks
    // table the row gives the register and the column the bank; the other registers pass bank 0.
    if (item->tableWidget() == banks_)
        debug_edit_register(bank_registers[item->row()], unsigned(item->column()), value);
    else
        debug_edit_register(other_registers[item->row()].reg, 0, value);
    deliver_command(command_debug_edit);
}

void DebuggerWindow::memory_edited(QTableWidgetItem* item) {
    if (refreshing_) return;
    uint32_t value = 0;
    // A value too large for a byte is dropped, not cut down: 1FF leaves the machine as it was, and
    // the next refresh puts the old byte back.
    if (!parse_hex(item->text(), value) || value > 0xFF) return;
    debug_edit_memory(debug_snapshot()->memory_address + uint32_t(16 * item->row() + item->column()),
                      uint8_t(value));
    deliver_command(command_debug_edit);
}

void DebuggerWindow::code_clicked(int row, int column) {
    // Rows without a disassembled line have no address; before the first refresh that is all of
    // them.
    if (column != 0 || row < 0 || size_t(row) >= line_addresses_.size()) return;
    debugger().toggle_breakpoint(line_addresses_[size_t(row)]);
    // Toggling makes no new snapshot here, so the latest one is drawn again to show the changed
    // mark and list.
    refresh(*debug_snapshot());
}

void DebuggerWindow::toggle_typed_breakpoint() {
    uint32_t address = 0;
    // Empty or unreadable text changes nothing; it is not taken as address 0, as look does.
    if (!parse_hex(breakpoint_address_->text(), address)) return;
    debugger().toggle_breakpoint(address);
    refresh(*debug_snapshot());
}

void DebuggerWindow::run_to_cursor() {
    // -1 while no row is current.
    int row = code_->currentRow();
    if (row < 0 || size_t(row) >= line_addresses_.size()) return;
    // The target must be set before the command that runs to it.
    debug_run_to(line_addresses_[size_t(row)]);
    deliver_command(command_debug_run_to);
}

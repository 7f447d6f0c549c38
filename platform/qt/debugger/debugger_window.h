// The debugger window: the registers of all four banks, SR with its flags
// spelled out and the interrupt gate; a disassembly that follows PC, with
// breakpoints set and cleared by clicking their column or typing an
// address; a hex view of any address; the step commands. Edits of a
// register or a memory byte go to the machine.
#pragma once

#include "platform/qt/debugger/debug_windows.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class DebuggerWindow : public DebugWindow {
public:
    DebuggerWindow();
    void refresh(const DebugSnapshot& snapshot) override;

private:
    void refresh_registers(const DebugSnapshot& s);
    void refresh_code(const DebugSnapshot& s);
    void refresh_memory(const DebugSnapshot& s);
    void refresh_breakpoints();
    void register_edited(QTableWidgetItem* item);
    void memory_edited(QTableWidgetItem* item);
    void code_clicked(int row, int column);
    void toggle_typed_breakpoint();
    void look();
    void run_to_cursor();

    QLabel* status_;
    QTableWidget* banks_;
    QTableWidget* registers_;
    QLabel* flags_;
    QCheckBox* gate_;
    QTableWidget* code_;
    QCheckBox* follow_pc_;
    QLineEdit* code_address_;
    QLineEdit* breakpoint_address_;
    QListWidget* breakpoints_;
    QLineEdit* memory_address_;
    QTableWidget* memory_;
    bool refreshing_ = false;
    bool sized_ = false;
    std::vector<uint32_t> line_addresses_;   // of the disassembly's rows
};

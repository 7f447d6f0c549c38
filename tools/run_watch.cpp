#include "tools/run_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/machine.h"
#include "debug/machine_view.h"
#include "timing/timing.h"
#include "util/safe_file.h"

namespace {

// ------------------------------------------------------------------ trace

// Written beside the target and renamed over it when the trace is finished.
SafeFile trace_output;
std::FILE* trace_file = nullptr;

char* put_hex(char* out, uint32_t value, unsigned digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned i = digits; i-- > 0;) {
        out[i] = hex[value & 0xF];
        value >>= 4;
    }
    out[digits] = ' ';
    return out + digits + 1;
}

bool trace_with_disassembly = false;

// PC SR XWA XBC XDE XHL XIX XIY XIZ XSP, the four bank registers of the
// current bank, as they are before the instruction runs; with the
// disassembly, two spaces and the instruction at PC follow.
void trace_instruction() {
    char line[96 + 2 + 64];
    char* out = line;
    unsigned b = cpu.rfp & 3;
    out = put_hex(out, cpu.pc & address_mask, 6);
    out = put_hex(out, cpu.sr, 4);
    for (uint32_t r : {cpu.xwa[b], cpu.xbc[b], cpu.xde[b], cpu.xhl[b], cpu.xix, cpu.xiy, cpu.xiz, cpu.xsp})
        out = put_hex(out, r, 8);
    if (trace_with_disassembly) {
        std::string text = dbg::disassemble_at(cpu.pc).text;
        size_t n = std::min(text.size(), sizeof line - size_t(out - line) - 2);
        out[-1] = ' ';
        *out++ = ' ';
        std::memcpy(out, text.data(), n);
        out += n + 1;
    }
    out[-1] = '\n';
    std::fwrite(line, 1, static_cast<size_t>(out - line), trace_file);
}

// ----------------------------------------------------------------- breaks

std::vector<uint32_t> break_addresses;

// Before every instruction while a trace is written or a break is set.
void watch_instruction() {
    uint32_t pc = cpu.pc & address_mask;
    for (uint32_t address : break_addresses)
        if (pc == address) throw BreakReached{pc};
    if (trace_file) trace_instruction();
}

// ----------------------------------------------------------------- report

constexpr size_t report_message_lines = 32;

uint64_t instruction_count = 0;

struct MessageCount {
    std::string text;
    uint64_t count;
};
std::vector<MessageCount> messages;   // in order of first appearance
std::unordered_map<std::string, size_t> message_index;
size_t last_message = 0;   // the same message tends to repeat step after step

void sample_step() {
    ++instruction_count;
    if (status_text[0] == '\0') return;
    std::string_view text(status_text, strnlen(status_text, status_text_size));
    if (!messages.empty() && messages[last_message].text == text) {
        ++messages[last_message].count;
        return;
    }
    auto [it, added] = message_index.try_emplace(std::string(text), messages.size());
    if (added) messages.push_back({it->first, 0});
    last_message = it->second;
    ++messages[last_message].count;
}

}  // namespace

bool start_trace(const std::string& path, std::string& error) {
    if (!trace_output.open(path)) {
        error = trace_output.error();
        return false;
    }
    trace_file = trace_output.stream();
    static char buffer[1 << 16];
    std::setvbuf(trace_file, buffer, _IOFBF, sizeof buffer);
    before_instruction_hook = watch_instruction;
    return true;
}

void add_disassembly_to_trace() { trace_with_disassembly = true; }

void set_breaks(const std::vector<uint32_t>& addresses) {
    break_addresses = addresses;
    if (!break_addresses.empty()) before_instruction_hook = watch_instruction;
}

bool finish_trace(std::string& error) {
    if (break_addresses.empty()) before_instruction_hook = nullptr;
    trace_file = nullptr;
    if (!trace_output.commit()) {
        error = trace_output.error();
        return false;
    }
    return true;
}

void start_report() { after_step_hook = sample_step; }

void print_report(uint64_t passes, uint64_t bounded) {
    after_step_hook = nullptr;
    std::fprintf(stderr, "passes: %llu\n", static_cast<unsigned long long>(passes));
    // Only a program that keeps away from line 151 has such passes, so the
    // report of every other run stays as it was.
    if (bounded != 0)
        std::fprintf(stderr, "passes ended on their tick bound: %llu\n", static_cast<unsigned long long>(bounded));
    std::fprintf(stderr, "instructions: %llu\n", static_cast<unsigned long long>(instruction_count));
    std::fprintf(stderr, "messages: %zu\n", messages.size());
    for (size_t i = 0; i < messages.size() && i < report_message_lines; ++i)
        std::fprintf(stderr, "%10llu  %s\n", static_cast<unsigned long long>(messages[i].count),
                     messages[i].text.c_str());
}

// The number scanner of the baseline: plain formatted input on the stdio
// stream, one fscanf per line of the file as it is laid out: "%f %f" for the
// velocity line, "%lf %lf %lf %lf" for the extents line, "%d %f %f" for each
// record. The values read are then handed out one call at a time.
//
// On valid files it reads the same values as app/scanner.cpp (both round
// correctly). On broken files it is cruder: fscanf's own idea of a number,
// no line numbers in messages (line is 0), and a Ctrl-Z is no end.
#include <cerrno>
#include <cstdio>

#include "bench/baseline/baseline.h"

namespace {

FILE* source = nullptr;
bool velocity_read = false;  // the "%f %f" of the velocity line has run

// The fields of the last fscanf not yet handed out.
struct pending_fields {
    int count = 0;                           // fields the format asked for
    int next = 0;                            // the next one to hand out
    int read = 0;                            // fields fscanf assigned
    scan_result failure = scan_end_of_data;  // the result of field `read`
    float floats[4] = {};
    double doubles[4] = {};
};
pending_fields pending;
char bad_token[64] = "";
char message_text[80];

// Sets up pending after an fscanf that asked for count fields and returned got.
void took(int count, int got) {
    pending.count = count;
    pending.next = 0;
    pending.read = got < 0 ? 0 : got;
    bad_token[0] = '\0';
    if (pending.read < count && !std::feof(source) && !std::ferror(source)) {
        pending.failure = scan_not_a_number;
        if (std::fscanf(source, "%63s", bad_token) != 1) bad_token[0] = '\0';
    } else {
        pending.failure = scan_end_of_data;
    }
}

bool all_handed_out() { return pending.next >= pending.count; }

// The result of the next pending field, whose index goes to *index.
scan_result hand_out(int* index) {
    *index = pending.next++;
    return *index < pending.read ? scan_number : pending.failure;
}

void start(FILE* file) {
    source = file;
    velocity_read = false;
    pending = {};
}

scan_result read_float(float* value) {
    if (all_handed_out()) {
        float* f = pending.floats;
        if (!velocity_read) {
            velocity_read = true;
            took(2, std::fscanf(source, "%f %f", &f[0], &f[1]));
        } else {
            took(1, std::fscanf(source, "%f", &f[0]));
        }
    }
    int i;
    scan_result result = hand_out(&i);
    if (result == scan_number) *value = pending.floats[i];
    return result;
}

scan_result read_double(double* value) {
    if (all_handed_out()) {
        double* d = pending.doubles;
        took(4, std::fscanf(source, "%lf %lf %lf %lf", &d[0], &d[1], &d[2], &d[3]));
    }
    int i;
    scan_result result = hand_out(&i);
    if (result == scan_number) *value = pending.doubles[i];
    return result;
}

// Reads a whole record; its x and t are handed out by the next two read_float
// calls (after an end record nobody asks for them).
scan_result read_code(int32_t* value) {
    int code = 0;
    float* f = pending.floats;
    took(3, std::fscanf(source, "%d %f %f", &code, &f[1], &f[2]));
    int i;
    scan_result result = hand_out(&i);
    if (result == scan_number) *value = (code < -32768 || code > 32767) ? 32768 : code;
    return result;
}

// Every record is read with fscanf.
bool quick_record(int32_t*, float*, float*) { return false; }

long line() { return 0; }

const char* token_for_message() {
    std::snprintf(message_text, sizeof message_text, "\"%s\"", bad_token);
    return message_text;
}

int read_errno() { return std::ferror(source) ? (errno != 0 ? errno : EIO) : 0; }

}  // namespace

const scan_calls fscanf_scanner = {start,        read_float, read_double,       read_code,
                                   quick_record, line,       token_for_message, read_errno};

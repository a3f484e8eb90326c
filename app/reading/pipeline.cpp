// Blocks of the file go to the threads in file order. Each thread reads its
// block with pread, counts the tokens and line ends in it, learns from the
// block before how many tokens and lines came before (so where its first
// record starts and on which line), reads its records, learns from the block
// before where the reading stood at its start (the point before, whether a
// horizon is open), converts its segments with the listing and the plot kept
// in memory, and marks the block done. The calling thread (taking blocks too
// where there are few threads) draws the done blocks in order, and a thread
// of the listing writes their lines in order; where the plot has one colour
// and the device needs only the finished pixels, the threads draw their
// lines themselves. A record that only the reading one by one can take ends
// the pipeline there: the records before it are the block's, and the rest is
// read one by one from where that record starts. A block in which anything
// else unusual happens ends the pipeline at its start.
#include "app/reading/pipeline.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "app/figure/report_run.h"
#include "app/reading/horizon_tasks.h"
#include "app/reading/kept_output.h"
#include "app/records/block_scan.h"
#include "app/records/records.h"
#include "app/records/scanner.h"
#include "convert/horizon_picks.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_reset.h"
#include "display/colours.h"
#include "display/plot.h"
#include "gfx/graphics.h"
#include "listing/listing.h"

pipeline_options pipeline_settings;
RUN_VARIABLE(pipeline_settings)

namespace {

// Bytes of the next block a block's last record may reach into; a record
// longer than that is unusual.
constexpr size_t overlap = 4096;

// Blocks in flight for each thread: enough to keep every thread busy while
// the calling thread lists and draws, few enough to bound the memory.
constexpr int64_t blocks_per_thread = 2;

// Threads that take part at the most, whatever HZPLOT_THREADS asks: with more
// the blocks in flight, and so the memory, would grow past some 100 MB.
constexpr int most_threads = 31;

// Blocks of 32 to 128 KiB, some sixteen for each thread where the file has
// them. Larger blocks cost less to hand round, smaller ones spread a small
// file over the threads (bench/run.sh and a 20 000-point file of 338 KB, -m
// -o on 15 threads: 14 ms in blocks of 32 KiB, 15 ms in 128 KiB and read one
// by one; 2 000 000 points, -t -o: 0.08 s in 64 or 128 KiB, 0.17 s in 32 KiB).
// Files of fewer than eight are read one by one.
size_t automatic_block_size(long bytes, int threads) {
    const long wanted = bytes / (16L * threads);
    return static_cast<size_t>(std::clamp(wanted, 32L << 10, 128L << 10));
}

// Up to this many threads in all, the calling thread takes blocks too; with
// more it does so only where the system gave fewer threads than wanted, as
// with none it is the only one that reads a block.
constexpr int helping_threads = 3;

struct record {
    int32_t code;
    float x, t;
};

// Where the reading stands between two blocks: what one block hands on to the
// next once its records are read.
struct block_boundary {
    bool known = false;  // false: an unusual block before left it unknown
    record_state state;
    int16_t output_flag = 0;
    int64_t horizon = 0;  // horizon_now
    long offset = 0;      // of the first byte of the file not yet read
    long line = 1;        // the line of that byte
    long token_line = 1;  // the line of the last token read before it
};

// What a block hands to the next: tokens before it (modulo 3, the tokens of
// a record) and its first line, and then where the reading stands after it.
struct block_link {
    int64_t count_for = -1;  // the block whose start the counts describe
    int64_t token_phase = 0;
    long line = 1;
    int64_t boundary_for = -1;  // the block whose start at_start describes
    block_boundary at_start;
    std::condition_variable counted, reached;  // count_for, boundary_for changed
};

// One block in flight.
struct slot {
    int64_t done_for = -1;         // the block whose results these are, once done
    std::condition_variable done;  // done_for changed
    bool unusual = false;
    bool ctrl_z = false;  // a Ctrl-Z among the block's bytes
    // The reading ends at a record that starts in the block, an end record
    // say: the records before it are this block's, and the reading one by
    // one goes on from resume, where that record starts.
    bool ends = false;
    block_boundary resume;
    long first = 0;           // where the block's first record starts in it
    long first_line = 0;      // and its line
    std::vector<char> bytes;  // the byte before the block, the block, the overlap, a NUL
    long got = 0;             // bytes read of the block and the overlap
    std::vector<record> records;
    kept_output out;  // what converting the records made
};

// The state shared by the threads, guarded by lock.
struct pipeline {
    int fd = -1;
    long base = 0;          // file offset of block 0
    int64_t blocks = 0;     // blocks handed to the threads: all but the file's last
    int64_t in_flight = 0;  // slots
    size_t block_size = 0;
    float v_zero = 0, k = 0;
    bool direct = false;  // the threads draw their lines themselves (line_list::direct)
    bool figure = false;  // the report figure takes the segments
    // The calling thread's sink, through which the listing's thread says range errors.
    segment_sink to_run;
    // Where each pick is migrated with its horizon's dip, the blocks' records
    // are gathered into horizons, migrated as tasks (app/horizon_tasks.h).
    bool picks = false;
    std::deque<horizon_task> tasks;  // from the first not yet handed on, in file order
    int64_t first_task = 0;          // the number of tasks.front()
    int64_t next_task = 0;           // the number of the next task to claim
    size_t picks_waiting = 0;        // picks of the tasks not yet handed on
    std::condition_variable task_done;
    line_list drawn_last;  // in direct mode, where the last task drawn left the screen

    std::mutex lock;
    std::condition_variable slot_freed;  // consumed grew, or stopping
    int64_t next_block = 0;              // the next block a thread may take
    int64_t consumed = 0;                // blocks listed and drawn: the lesser of these
    int64_t drawn = 0;                   // blocks drawn, by the calling thread
    int64_t listed = 0;                  // blocks listed, by the listing's own thread
    bool stopping = false;
    std::unique_ptr<slot[]> slots;        // block i in slots[i % in_flight]
    std::unique_ptr<block_link[]> links;  // block i's start in links[i % (2 in_flight)]
};

// The run of pipeline_records in progress, for its threads; set and cleared by it.
pipeline* run = nullptr;
RUN_VARIABLE(run)

slot& slot_of(int64_t block) { return run->slots[static_cast<size_t>(block % run->in_flight)]; }
block_link& link_of(int64_t block) {
    return run->links[static_cast<size_t>(block % (2 * run->in_flight))];
}

// Reads size bytes at offset into p, as many as there are; -1 on an error.
long read_at(char* p, size_t size, long offset) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = pread(run->fd, p + got, size - got, offset + static_cast<long>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

// The counts of block b's start, once the block before has given them.
bool wait_for_counts(int64_t b, int64_t* phase, long* line) {
    std::unique_lock<std::mutex> hold(run->lock);
    block_link& l = link_of(b);
    l.counted.wait(hold, [&] { return run->stopping || l.count_for == b; });
    if (run->stopping) return false;
    *phase = l.token_phase;
    *line = l.line;
    return true;
}

bool wait_for_boundary(int64_t b, block_boundary* at_start) {
    std::unique_lock<std::mutex> hold(run->lock);
    block_link& l = link_of(b);
    l.reached.wait(hold, [&] { return run->stopping || l.boundary_for == b; });
    if (run->stopping) return false;
    *at_start = l.at_start;
    return true;
}

void give_counts(int64_t b, int64_t phase, long line) {
    block_link& l = link_of(b);
    {
        std::lock_guard<std::mutex> hold(run->lock);
        l.token_phase = phase;
        l.line = line;
        l.count_for = b;
    }
    l.counted.notify_one();
}

void give_boundary(int64_t b, const block_boundary& at_start) {
    block_link& l = link_of(b);
    {
        std::lock_guard<std::mutex> hold(run->lock);
        l.at_start = at_start;
        l.boundary_for = b;
    }
    l.reached.notify_one();
}

// The bytes of block b, which starts at start, into its slot: the byte
// before it, the block and the overlap, then a NUL that ends the record
// reader's loops. A short read (the file shrank, or cannot be read) makes the
// block unusual. Returns the bytes read of the block and the overlap.
long read_block(slot& s, int64_t b, long start) {
    const size_t size = run->block_size;
    s.bytes.resize(size + overlap + 2);
    char* before = s.bytes.data();
    char* block = before + 1;
    long got;
    if (b == 0) {
        *before = ' ';  // the header's last token has ended: block 0 starts between tokens
        got = read_at(block, size + overlap, start);
    } else {
        got = read_at(before, size + overlap + 1, start - 1) - 1;
    }
    if (got < static_cast<long>(size)) {
        s.unusual = true;
        got = std::max(got, 0L);
    }
    block[got] = '\0';
    s.got = got;
    return got;
}

// Where block b's first record starts: the token phase and line of its start,
// from the block before, once that has given them; b's own counts go on to
// the next block. False when the pipeline stopped meanwhile.
bool count_block(slot& s, int64_t b, long got, bool after_token, int64_t* phase, long* line) {
    const char* block = s.bytes.data() + 1;
    const scan_counts counts =
        scan_count(block, std::min<size_t>(run->block_size, got), after_token);
    s.ctrl_z = counts.ctrl_z;
    if (!wait_for_counts(b, phase, line)) return false;
    give_counts(b + 1, (*phase + counts.tokens) % 3, *line + static_cast<long>(counts.lines));
    return true;
}

// Where the records of a block end: after the last one's blanks, or where the
// record that ends the reading starts, and the line there; end is nullptr when
// no record starts in the block.
struct records_end {
    const char* end = nullptr;
    long line = 0;
    long token_line = 0;  // of the last record's last token
};

// The start and point records that start in the block into the slot, other
// codes skipped as the record loop skips them; the last may reach into the
// overlap. A record that only the reading one by one can take (an end record,
// a token that is no number, a Ctrl-Z) ends the block's records there; a
// Ctrl-Z before the block's first record makes the block unusual.
records_end parse_records(slot& s, bool after_token, int64_t phase, long line) {
    const char* block = s.bytes.data() + 1;
    const char* end = block + run->block_size;
    const char* read_end = block + s.got;
    long lines = line;
    const char* p = scan_token_start(block, end, after_token, (3 - phase) % 3, &lines);
    records_end last;
    s.first = p - block;
    s.first_line = lines;
    if (s.ctrl_z && std::memchr(block, 26, static_cast<size_t>(p - block)) != nullptr) {
        s.unusual = true;
        return last;
    }
    while (p < end) {
        record r;
        long token_line;
        const long lines_before = lines;
        const char* next = scan_short_record(p, &lines, &token_line, &r.code, &r.x, &r.t);
        if (next == nullptr) [[unlikely]] {
            lines = lines_before;
            next = scan_record(p, read_end, &lines, &token_line, &r.code, &r.x, &r.t);
            if (next == nullptr) {
                s.ends = true;
                last.end = p;
                last.line = lines_before;
                break;
            }
        }
        if (r.code == HORIZON_START || r.code == HORIZON_POINT) s.records.push_back(r);
        last.end = next;
        last.line = lines;
        last.token_line = token_line;
        p = next;
    }
    return last;
}

// Where the reading stands after the block, from where it stood at its start:
// unknown after an unusual block.
block_boundary boundary_after(const slot& s, const block_boundary& at_start, long start,
                              const records_end& last) {
    block_boundary after = at_start;
    if (s.unusual) {
        after.known = false;
        return after;
    }
    for (const record& r : s.records) {
        if (r.code == HORIZON_START) {
            after.state.start_flag = 1;
            ++after.horizon;
        } else if (r.code == HORIZON_POINT) {
            if (after.horizon == 0) after.horizon = 1;
            after.output_flag = after.state.start_flag;
            after.state = {0, r.x, r.t};
        }
    }
    if (last.end != nullptr) {
        after.offset = start + (last.end - (s.bytes.data() + 1));
        after.line = last.line;
        after.token_line = last.token_line;
    }
    return after;
}

// Where the block's record n (of those kept) starts, from its records parsed
// again, and the line of the last token before it.
records_end record_start(const slot& s, size_t n) {
    const char* block = s.bytes.data() + 1;
    const char* read_end = block + s.got;
    const char* p = block + s.first;
    long lines = s.first_line;
    long token_line_before = 0;
    for (size_t kept = 0;;) {
        record r;
        long token_line;
        const long lines_before = lines;
        const char* next = scan_short_record(p, &lines, &token_line, &r.code, &r.x, &r.t);
        if (next == nullptr) {
            lines = lines_before;
            next = scan_record(p, read_end, &lines, &token_line, &r.code, &r.x, &r.t);
        }
        const bool keep = r.code == HORIZON_START || r.code == HORIZON_POINT;
        if (keep && kept == n) return {p, lines_before, token_line_before};
        kept += keep;
        token_line_before = token_line;
        p = next;
    }
}

// The slot's first count records converted from the state at the block's
// start, into the slot, with the range errors kept to be said in their
// turn; returns the record at which a floating-point stop came, or count.
// Memory or listing room that cannot be had makes the block unusual.
size_t convert_records(slot& s, const block_boundary& at_start, size_t count) {
    s.out.clear(std::max<size_t>(16 * run->block_size, 1 << 20), run->direct, run->figure);
    const sink_scope into_slot(keeping_in(s.out));
    const classic_tally run_tally = classic_counts;  // the calling thread's, where it helps
    classic_counts = {};
    output_flag = at_start.output_flag;
    horizon_now = at_start.horizon;
    record_state state = at_start.state;
    fp_ahead = true;
    fp_begin();
    size_t i = 0;
    try {
        for (; i < count; ++i) {
            const record& r = s.records[i];
            take_record(state, r.code, r.x, r.t, run->v_zero, run->k);
        }
    } catch (const fp_ahead_event&) {
    } catch (const listing_full&) {
        s.unusual = true;
    } catch (const std::bad_alloc&) {
        s.unusual = true;
    }
    fp_ahead = false;
    fp_begin();
    s.out.tally = classic_counts;
    classic_counts = run_tally;
    return i;
}

// The slot's records converted from the state at the block's start. A
// floating-point stop, which the reading one by one reports, ends the block's
// records before the record in which it came (the records
// before it converted again, as that record may have listed or drawn part of
// itself), or makes the block unusual at its first record.
void convert_block(slot& s, const block_boundary& at_start, long start) {
    const size_t stop = convert_records(s, at_start, s.records.size());
    if (s.unusual || stop == s.records.size()) return;
    if (stop == 0 || convert_records(s, at_start, stop) != stop) {
        s.unusual = true;
        return;
    }
    s.records.resize(stop);
    s.ends = true;
    s.resume = boundary_after(s, at_start, start, record_start(s, stop));
}

void mark_done(slot& s, int64_t b) {
    {
        std::lock_guard<std::mutex> hold(run->lock);
        s.done_for = b;
    }
    s.done.notify_all();
}

// Block b unusual without its bytes, for which there was no memory: the
// blocks after it learn that the reading there is unknown, in their turn.
bool pass_over(slot& s, int64_t b) {
    s.unusual = true;
    int64_t phase;
    long line;
    block_boundary at_start;
    if (!wait_for_counts(b, &phase, &line)) return false;
    give_counts(b + 1, phase, line);
    if (!wait_for_boundary(b, &at_start)) return false;
    at_start.known = false;
    give_boundary(b + 1, at_start);
    mark_done(s, b);
    return true;
}

// A comment, or a '#' at least, among the block's bytes: comments and the
// names they give are read one by one.
bool holds_comment(const slot& s) {
    return std::memchr(s.bytes.data() + 1, '#', std::min<size_t>(run->block_size, s.got)) !=
           nullptr;
}

// Reads, counts, parses and converts block b into its slot; false when the
// pipeline stopped meanwhile. Memory that cannot be had makes the block
// unusual, and the reading one by one goes on from its start once the
// pipeline has let go of its own.
bool take_block(int64_t b) {
    slot& s = slot_of(b);
    const long start = run->base + static_cast<long>(b) * static_cast<long>(run->block_size);
    s.unusual = s.ends = false;
    s.records.clear();
    long got;
    try {
        got = read_block(s, b, start);
    } catch (const std::bad_alloc&) {
        return pass_over(s, b);
    }
    const bool after_token = scan_is_token_byte(s.bytes[0]);

    int64_t phase;
    long line;
    if (!count_block(s, b, got, after_token, &phase, &line)) return false;
    if (holds_comment(s)) s.unusual = true;
    records_end last;
    try {
        last = parse_records(s, after_token, phase, line);
    } catch (const std::bad_alloc&) {
        s.unusual = true;
    }

    block_boundary at_start;
    if (!wait_for_boundary(b, &at_start)) return false;
    if (!at_start.known) s.unusual = true;
    block_boundary after = boundary_after(s, at_start, start, last);
    if (s.ends) {
        s.resume = after;
        after.known = false;
    }
    give_boundary(b + 1, after);

    if (!s.unusual && !run->picks) convert_block(s, at_start, start);
    mark_done(s, b);
    return true;
}

// The next block whose slot is free, or -1 when there is none to take.
int64_t claim(std::unique_lock<std::mutex>& hold, bool wait) {
    for (;;) {
        if (run->stopping || run->next_block >= run->blocks) return -1;
        if (run->next_block < run->consumed + run->in_flight) return run->next_block++;
        if (!wait) return -1;
        run->slot_freed.wait(hold);
    }
}

// The pipeline's own threads take no signals: the handler runs on the calling
// thread, and finds the listing written up to a whole block.
void hold_signals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

// A task not yet claimed, claimed; nullptr when there is none. The lock is held.
horizon_task* claim_task() {
    const int64_t end = run->first_task + static_cast<int64_t>(run->tasks.size());
    if (run->next_task >= end) return nullptr;
    return &run->tasks[static_cast<size_t>(run->next_task++ - run->first_task)];
}

// Runs a task claimed, letting go of the lock meanwhile.
void take_task(horizon_task& task, std::unique_lock<std::mutex>& hold) {
    hold.unlock();
    run_task(task, run->v_zero, run->k, run->direct, run->figure);
    hold.lock();
    task.done = true;
    run->task_done.notify_all();
}

// A thread's work where horizons are tasks: blocks first, so that the
// gathering goes on, then tasks, until the pipeline stops.
void work_on_picks() {
    std::unique_lock<std::mutex> hold(run->lock);
    while (!run->stopping) {
        if (run->next_block < run->blocks && run->next_block < run->consumed + run->in_flight) {
            const int64_t b = run->next_block++;
            hold.unlock();
            const bool going = take_block(b);
            hold.lock();
            if (!going) return;
        } else if (horizon_task* task = claim_task()) {
            take_task(*task, hold);
        } else {
            run->slot_freed.wait(hold);
        }
    }
}

void work() {
    hold_signals();
    ray_start();
    if (run->picks) return work_on_picks();
    for (;;) {
        int64_t b;
        {
            std::unique_lock<std::mutex> hold(run->lock);
            b = claim(hold, true);
        }
        if (b < 0 || !take_block(b)) return;
    }
}

// Waits for block b to be done; false if it is unusual. With few threads the
// calling thread takes blocks itself meanwhile (help); with more, the time it
// would spend on one holds up the drawing and listing that the others wait
// for (bench/run.sh: -t -o on 4 threads takes 1.2 times as long helping).
bool wait_done(int64_t b, bool help) {
    slot& s = slot_of(b);
    for (;;) {
        int64_t mine = -1;
        {
            std::unique_lock<std::mutex> hold(run->lock);
            if (s.done_for == b) return !s.unusual;
            if (help) mine = claim(hold, false);
            if (mine < 0) {
                s.done.wait(hold, [&] { return s.done_for == b || run->stopping; });
                return s.done_for == b && !s.unusual;
            }
        }
        take_block(mine);
    }
}

// Block b has been listed or drawn (by whichever counter is given): once both
// are, its slot is free. Only as many threads are woken as slots came free:
// waking them all for each slot held up the listing's thread, which the
// others wait for (bench/listing_floor.sh, plain, 11 of 15 shared cores: from
// 2.1-3.1 to 1.9-2.4 times the cp in four sets of runs).
void finished(int64_t& counter, int64_t b) {
    int64_t freed;
    {
        std::lock_guard<std::mutex> hold(run->lock);
        counter = b + 1;
        const int64_t before = run->consumed;
        run->consumed = std::min(run->drawn, run->listed);
        freed = run->consumed - before;
    }
    if (freed == 1)
        run->slot_freed.notify_one();
    else if (freed > 1)
        run->slot_freed.notify_all();
}

// The listing's thread: the done blocks' lines to the file in order, beside
// the drawing, which is the other half of the calling thread's work.
void list_blocks() {
    hold_signals();
    const sink_scope as_run(run->to_run);
    for (int64_t b = 0; b < run->blocks && wait_done(b, false); ++b) {
        list_kept(slot_of(b).out);
        const bool ends = slot_of(b).ends;
        finished(run->listed, b);
        if (ends) return;
    }
}

// What the pipeline takes of the file from where the scanner stands.
struct plan {
    int fd = -1;
    long base = 0;  // file offset of block 0
    long line = 1;  // the line there
    int threads = 1;
    size_t block_size = 0;
    int64_t blocks = 0;  // handed to the threads: all but the file's last
};

// The plan for the records ahead, or false when they are better read one by
// one: the file is not seekable or not a regular file, or too small.
bool plan_blocks(plan* p) {
    struct stat info;
    p->threads = std::min(pipeline_settings.threads, most_threads);
    p->fd = fileno(f1);
    p->base = scan_offset(&p->line);
    if (p->base < 0 || fstat(p->fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const long bytes = info.st_size - p->base;
    p->block_size = pipeline_settings.block_size != 0 ? pipeline_settings.block_size
                                                      : automatic_block_size(bytes, p->threads);
    if (bytes < static_cast<long>(8 * p->block_size)) return false;
    p->blocks = bytes / static_cast<long>(p->block_size);
    return true;
}

// Lines of one colour set the same pixels in any order: where the device
// needs only the finished pixels, the threads draw them themselves, and the
// colour is set for all of them at once. (A block that follows an unusual one
// may have drawn before the pipeline stops; the reading one by one then draws
// the same lines again, or ends the run without an image at a floating-point
// stop.)
void choose_direct_drawing() {
    run->direct = mig + unmig + tim == 1 && graph_lines_in_any_order();
    if (run->direct) setcolor(mig ? migrated_colour : unmig ? depth_colour : time_colour);
}

// As many of the wanted threads besides the calling one as the system gives
// (threads or the memory for them): where it gives fewer, the calling thread
// takes blocks too.
std::vector<std::thread> start_workers(int threads) {
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<size_t>(threads));
        for (int i = 1; i < threads; ++i) workers.emplace_back(work);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return workers;
}

// The listing's thread, where -o asks for a listing and the system gives one;
// without it, *list_here tells the calling thread to list the blocks as it
// draws them.
std::thread start_listing(bool* list_here) {
    std::thread listing;
    *list_here = output_file != 0;
    if (*list_here) {
        try {
            listing = std::thread(list_blocks);
            *list_here = false;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    if (!listing.joinable()) run->listed = run->blocks;
    return listing;
}

// The calling thread's part: the done blocks drawn in order (and listed, with
// list_here), as far as the first unusual one or the one in which the reading
// ends; returns the blocks drawn, with *resume where the reading one by one
// goes on. In direct mode *last_drawn gets what the last block drawn left.
int64_t draw_blocks(bool help, bool list_here, line_list* last_drawn, block_boundary* resume) {
    int64_t b = 0;
    for (; b < run->blocks && wait_done(b, help); ++b) {
        if (list_here) list_kept(slot_of(b).out);
        pass_on_kept(slot_of(b).out);
        const line_list& lines = slot_of(b).out.lines;
        if (!run->direct) {
            draw_lines(lines);
        } else if (lines.colour >= 0) {
            last_drawn->colour = lines.colour;
            last_drawn->last_x = lines.last_x;
            last_drawn->last_y = lines.last_y;
        }
        const bool ends = slot_of(b).ends;
        if (ends) *resume = slot_of(b).resume;  // before the slot is free for another block
        finished(run->drawn, b);
        if (ends) return b + 1;
    }
    *resume = link_of(b).at_start;
    return b;
}

// Picks of tasks not yet handed on that the gathering goes on beside: enough
// to keep the threads busy, few enough to bound the memory.
constexpr size_t picks_in_flight = size_t{1} << 18;

void queue_tasks(std::vector<horizon_task>& closed) {
    if (closed.empty()) return;
    {
        std::lock_guard<std::mutex> hold(run->lock);
        for (horizon_task& task : closed) {
            run->picks_waiting += task.x.size();
            run->tasks.push_back(std::move(task));
        }
    }
    closed.clear();
    run->slot_freed.notify_all();
}

// Hands on the tasks at the front that are done, in file order, taking or
// waiting for them while more than keep picks wait; false when the front
// task is left to the run's own path, which must wait for the threads to stop.
bool hand_on_tasks(size_t keep) {
    std::unique_lock<std::mutex> hold(run->lock);
    while (!run->tasks.empty()) {
        horizon_task& front = run->tasks.front();
        if (!front.done) {
            if (run->picks_waiting <= keep) return true;
            if (horizon_task* task = claim_task())
                take_task(*task, hold);
            else
                run->task_done.wait(hold);
            continue;
        }
        if (front.again) return false;
        const size_t picks = front.x.size();
        hold.unlock();
        hand_on_task(front, run->v_zero, run->k, run->direct ? &run->drawn_last : nullptr);
        hold.lock();
        run->picks_waiting -= picks;
        run->tasks.pop_front();
        ++run->first_task;
    }
    return true;
}

// The calling thread's part where horizons are tasks: the done blocks'
// records gathered into horizons in order, and the tasks handed on as they
// are done, as far as the first unusual block, the one in which the reading
// ends, or a task left to the run's own path (*left); returns the blocks
// gathered, with *resume where the reading one by one goes on.
int64_t gather_blocks(bool help, horizon_task& open, block_boundary* resume, bool* left) {
    std::vector<horizon_task> closed;
    int64_t b = 0;
    for (; b < run->blocks && wait_done(b, help); ++b) {
        const slot& s = slot_of(b);
        for (const record& r : s.records) gather_record(open, r.code, r.x, r.t, closed);
        queue_tasks(closed);
        const bool ends = s.ends;
        if (ends) *resume = s.resume;  // before the slot is free for another block
        finished(run->drawn, b);
        if (!hand_on_tasks(picks_in_flight)) {
            *left = true;
            if (!ends) *resume = link_of(b + 1).at_start;
            return b + 1;
        }
        if (ends) return b + 1;
    }
    *resume = link_of(b).at_start;
    return b;
}

// Wakes every thread that waits and joins them.
void stop_workers(std::vector<std::thread>& workers) {
    {
        std::lock_guard<std::mutex> hold(run->lock);
        run->stopping = true;
    }
    run->slot_freed.notify_all();
    for (int64_t i = 0; i < run->in_flight; ++i) run->slots[i].done.notify_all();
    for (int64_t i = 0; i < 2 * run->in_flight; ++i) {
        run->links[i].counted.notify_all();
        run->links[i].reached.notify_all();
    }
    for (std::thread& t : workers) t.join();
}

// Where the calling thread's drawing throws (memory a figure's paths could
// not get), the threads are stopped and joined before the exception leaves:
// a thread left running would end the process.
struct threads_joined {
    std::vector<std::thread>& workers;
    std::thread* listing = nullptr;
    ~threads_joined() {
        if (std::none_of(workers.begin(), workers.end(),
                         [](const std::thread& t) { return t.joinable(); }) &&
            (listing == nullptr || !listing->joinable()))
            return;
        stop_workers(workers);
        if (listing != nullptr && listing->joinable()) listing->join();
        run = nullptr;
    }
};

// The reading goes on one by one from resume.
void resume_at(const block_boundary& resume, record_state& state) {
    state = resume.state;
    output_flag = resume.output_flag;
    horizon_now = resume.horizon;
    lseek(run->fd, resume.offset, SEEK_SET);
    scan_resume(resume.line, resume.token_line);
}

}  // namespace

// The records on the threads where horizons are tasks; returns the blocks
// gathered, with *resume where the reading one by one goes on, which carries
// on with the horizon left open.
int64_t gather_on_threads(int threads, block_boundary* resume) {
    run->listed = run->blocks;  // the calling thread lists the tasks as it hands them on
    std::vector<std::thread> workers = start_workers(threads);
    const threads_joined joined{workers};
    const bool all_made = static_cast<int>(workers.size()) + 1 == threads;
    horizon_task open;
    open.horizon = picks_now.horizon;
    bool left = false;
    const int64_t b = gather_blocks(threads <= helping_threads || !all_made, open, resume, &left);
    if (!left) hand_on_tasks(0);
    stop_workers(workers);
    // What is left, on this thread alone, where a stop can end the run.
    for (; !run->tasks.empty(); run->tasks.pop_front())
        hand_on_task(run->tasks.front(), run->v_zero, run->k,
                     run->direct ? &run->drawn_last : nullptr);
    reopen_horizon(open, run->v_zero, run->k);
    return b;
}

void pipeline_records(record_state& state, float v_zero, float k) {
    pipeline_settings.blocks_taken = 0;
    // A horizon gathered before would be migrated apart from the rest of it.
    if (migration.picks && !picks_now.x.empty()) return;
    plan p;
    if (pipeline_settings.threads < 2 || scan_ended() || !plan_blocks(&p)) return;
    pipeline shared;
    shared.fd = p.fd;
    shared.base = p.base;
    shared.blocks = p.blocks;
    shared.block_size = p.block_size;
    shared.in_flight = blocks_per_thread * p.threads + 2;
    shared.v_zero = v_zero;
    shared.k = k;
    shared.figure = figure_takes_segments();
    shared.to_run = segments_to;
    shared.picks = migration.picks;
    try {
        shared.slots = std::make_unique<slot[]>(static_cast<size_t>(shared.in_flight));
        shared.links = std::make_unique<block_link[]>(static_cast<size_t>(2 * shared.in_flight));
        for (int64_t i = 0; i < shared.in_flight; ++i)
            shared.slots[i].out.plot = pipeline_settings.plot;
    } catch (const std::bad_alloc&) {
        return;  // read one by one
    }
    run = &shared;

    block_boundary first;
    first.known = true;
    first.state = state;
    first.output_flag = output_flag;
    first.horizon = horizon_now;
    first.offset = p.base;
    first.line = p.line;
    first.token_line = scan_line();
    give_counts(0, 0, p.line);
    give_boundary(0, first);

    const int16_t colour_before = getcolor();
    choose_direct_drawing();
    if (shared.picks) {
        block_boundary resume;
        pipeline_settings.blocks_taken = gather_on_threads(p.threads, &resume);
        if (shared.direct && shared.drawn_last.colour != drawn_here) {
            setcolor(colour_before);
            draw_lines(shared.drawn_last);
        }
        resume_at(resume, state);
        run = nullptr;
        return;
    }
    line_list last_drawn;
    block_boundary resume;
    std::vector<std::thread> workers = start_workers(p.threads);
    bool list_here;
    std::thread listing = start_listing(&list_here);
    const threads_joined joined{workers, &listing};
    const bool all_made = static_cast<int>(workers.size()) + 1 == p.threads;
    const int64_t b =
        draw_blocks(p.threads <= helping_threads || !all_made, list_here, &last_drawn, &resume);
    if (listing.joinable()) listing.join();
    stop_workers(workers);
    if (shared.direct) {
        setcolor(colour_before);
        draw_lines(last_drawn);
    }
    pipeline_settings.blocks_taken = b;
    resume_at(resume, state);
    run = nullptr;
}

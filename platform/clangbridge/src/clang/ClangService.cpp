#include "ClangService.hpp"

#include "CommandLine.hpp"
#include "Merge.hpp"
#include "Pool.hpp"
#include "Protocol.hpp"
#include "Utf.hpp"
#include "Workers.hpp"

#include "../CallLog.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace tavro::tooling::compiler {

namespace {

/// Runs every task of `order` on at most `workers` worker processes, each driven by a
/// thread of its own (the caller's included) that hands it one task after the other.
/// `request(i)` is the request of task i, `answered(i, payload)` takes its result and
/// `lost(i, what)` is told what ended a worker during task i; the next task goes to a new
/// worker. The first exception is rethrown once every thread has stopped.
template <class Request, class Answered, class Lost>
void runWorkers(std::string const& program, std::vector<std::size_t> const& order, unsigned workers,
                Request const& request, Answered const& answered, Lost const& lost) {
    std::chrono::seconds const limit = commandTimeLimit();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto drive = [&] {
        std::optional<WorkerProcess> process;
        for (std::size_t i; !failed && (i = next.fetch_add(1)) < order.size();) {
            std::size_t const task = order[i];
            try {
                if (!process)
                    process.emplace(program, limit);
                auto const [kind, payload] = request(task);
                WorkerProcess::Outcome outcome = process->request(kind, payload, limit);
                switch (outcome.state) {
                case WorkerProcess::Outcome::Answered:
                    if (outcome.kind == wire::Kind::Failure)
                        throw LLVMException(outcome.payload);
                    if (outcome.kind != wire::Kind::Result)
                        throw LLVMException("the clang worker sent a malformed message");
                    answered(task, std::move(outcome.payload));
                    break;
                case WorkerProcess::Outcome::TimedOut:
                    process.reset();
                    lost(task,
                         "clang did not finish within " + std::to_string(limit.count()) + " s");
                    break;
                case WorkerProcess::Outcome::Died:
                    process.reset();
                    lost(task, outcome.death);
                    break;
                }
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(drive);
        } catch (std::system_error const&) {
            break; // fewer threads: the caller's thread still works
        }
    }
    drive();
    for (auto& thread : pool)
        thread.join();
    if (error)
        std::rethrow_exception(error);
}

Command toCommand(CompileCommand const& c) {
    Command command;
    command.srcFile = toUtf8(c.getSrcFile());
    command.workingDir = toUtf8(c.getWorkingDir());
    command.language = static_cast<int>(c.getLanguageStandard());
    for (auto const& dir : c.getIncludeDirs())
        command.includeDirs.push_back(toUtf8(dir));
    // hasValue keeps a define without a value apart from one whose value is empty; both carry an
    // empty string here.
    for (auto const& define : c.getDefines())
        command.defines.push_back({toUtf8(define.getKey()), define.getValue().has_value(),
                                   define.getValue() ? toUtf8(*define.getValue()) : std::string()});
    return command;
}

struct CommandHash {
    std::size_t operator()(CompileCommand const* c) const {
        std::hash<std::u16string> const text;
        std::size_t h = detail::hashCombine(text(c->getSrcFile()), text(c->getWorkingDir()));
        h = detail::hashCombine(h, static_cast<std::size_t>(c->getLanguageStandard()));
        for (auto const& dir : c->getIncludeDirs())
            h = detail::hashCombine(h, text(dir));
        for (auto const& define : c->getDefines())
            h = detail::hashCombine(h, text(define.getKey()));
        return h;
    }
};
struct CommandEqual {
    bool operator()(CompileCommand const* a, CompileCommand const* b) const { return *a == *b; }
};

/// Tasks in order of decreasing source size, so the big ones do not make the tail.
std::vector<std::size_t> largestFirst(std::vector<Command> const& commands) {
    std::vector<std::uintmax_t> sizes;
    for (auto const& command : commands) {
        std::error_code ec;
        auto const size = std::filesystem::file_size(
            absolutePath(command.srcFile, workingDirectory(command)), ec);
        // A size that cannot be read counts as 0, which puts that file last. The error value of
        // file_size is the largest integer and would put it first.
        sizes.push_back(ec ? 0 : size);
    }
    std::vector<std::size_t> order(commands.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices, not commands, so results still land in the slot of their command. Sizes 10,
    // 300 and unreadable give the order 1, 0, 2; equal sizes keep command order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

/// Converts the merged results to tooling records, each interned path and text once:
/// the locations of one path share its text, the ranges of one text share it. Every
/// range is added before it is converted; converting changes nothing, so threads may
/// convert at once.
class Records {
public:
    void add(Range const& r) {
        if (r.path != m_lastPath) {
            auto [it, fresh] = m_paths.try_emplace(r.path);
            if (fresh)
                it->second = std::make_shared<std::u16string const>(toUtf16(*r.path));
            m_lastPath = r.path;
        }
        auto [it, fresh] = m_texts.try_emplace(r.text);
        if (fresh && !r.text->empty())
            it->second = std::make_shared<std::u16string const>(toUtf16(*r.text));
    }
    SourceRange range(Range const& r, std::uint32_t discriminator = 0) const {
        SourceLocation::SharedPath const& path = m_paths.at(r.path);
        return SourceRange(SourceLocation(path, r.start), SourceLocation(path, r.end),
                           m_texts.at(r.text), discriminator);
    }

private:
    std::unordered_map<PathRef, SourceLocation::SharedPath> m_paths;
    std::unordered_map<TextRef, SourceRange::SharedText> m_texts;
    PathRef m_lastPath = nullptr;
};

/// Frees a vector's memory now.
template <class T> void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

/// Folds the occurrences of each unit into the anchors on a thread of its own as the
/// unit's result arrives, freeing them, so that little is left once the last worker is
/// done. Without that thread, `finish` folds them all.
class BackgroundFold {
public:
    explicit BackgroundFold(std::vector<UnitResult>& units)
        : m_units(units), m_folded(units.size(), false) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (std::system_error const&) {
            // no thread: folded by finish
        }
    }
    BackgroundFold(BackgroundFold const&) = delete;
    BackgroundFold& operator=(BackgroundFold const&) = delete;
    ~BackgroundFold() { stop(); }

    /// The result of unit `i` is stored and no longer changes its occurrences.
    void arrived(std::size_t i) {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(i);
        }
        m_wake.notify_one();
    }

    /// Once every unit has arrived: the anchors of all units; `records()` has every
    /// range of their occurrences and trace regions.
    std::vector<Anchor> finish() {
        stop();
        if (m_error)
            std::rethrow_exception(m_error);
        for (std::size_t i = 0; i < m_units.size(); ++i)
            if (!m_folded[i])
                fold(i);
        return m_fold.finish();
    }
    Records const& records() const { return m_records; }
    /// Frees the records: no range is converted any more.
    void releaseRecords() { m_records = Records(); }

private:
    void fold(std::size_t i) {
        UnitResult& unit = m_units[i];
        m_fold.add(i, unit.occurrences);
        for (Occurrence const& occurrence : unit.occurrences)
            m_records.add(occurrence.range);
        for (TraceRegion const& region : unit.traceRegions)
            m_records.add(region.source);
        m_folded[i] = true;
        std::vector<Occurrence>().swap(unit.occurrences);
    }
    void run() {
        std::vector<std::size_t> batch;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            batch.clear();
            batch.swap(m_queue);
            lock.unlock();
            try {
                for (std::size_t i : batch)
                    if (!m_error)
                        fold(i);
            } catch (...) {
                m_error = std::current_exception();
            }
            lock.lock();
        }
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<UnitResult>& m_units;
    AnchorFold m_fold;
    Records m_records;
    std::vector<bool> m_folded; // by the fold's thread until it is joined
    std::exception_ptr m_error;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::size_t> m_queue;
    bool m_closed = false;
    std::thread m_thread; // last: started once the rest is built
};

/// A unit's map entries as positions, the first of equal keys kept; frees the entries.
PositionMap positionsOf(std::vector<MapEntry>& entries) {
    std::vector<PositionMap::value_type> pairs;
    pairs.reserve(entries.size());
    for (MapEntry const& entry : entries) {
        Extent const& a = entry.aligned;
        pairs.emplace_back(UnalignedCodeLocation{entry.line, entry.column},
                           CodeLocation{a.startOffset, a.endOffset, a.startLine, a.startColumn,
                                        a.endLine, a.endColumn});
    }
    release(entries);
    return PositionMap(std::move(pairs));
}

/// Both maps' positions; a key of both keeps the range of `first`.
PositionMap mergedPositions(PositionMap const& first, PositionMap const& second) {
    std::vector<PositionMap::value_type> pairs(first.begin(), first.end());
    pairs.insert(pairs.end(), second.begin(), second.end());
    return PositionMap(std::move(pairs));
}

/// Runs `step`; memory running out in it becomes `LLVMException(text)`.
template <class Step> auto outOfMemoryAs(char const* text, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (std::bad_alloc const&) {
        throw LLVMException(text);
    }
}

Diagnostic fileNotFound(std::u16string const& name) {
    return Diagnostic(kNotAnalysed, u"file not found: " + name);
}

/// clang and the file system would see a text only up to its first NUL. Such a text is
/// refused as a missing file is: "<what> holds a NUL character: <text>", where the text
/// shows each NUL as `\0` and each backslash as `\\`.
bool holdsNul(std::string const& text) {
    return text.find('\0') != std::string::npos;
}
std::string nulMessage(char const* what, std::string const& text) {
    std::string message = std::string(what) + " holds a NUL character: ";
    for (char c : text) {
        if (c == '\0')
            message += "\\0";
        else if (c == '\\')
            message += "\\\\";
        else
            message += c;
    }
    return message;
}

/// One phase-0 diagnostic per text of the command that holds a NUL, in field order.
std::vector<Diag> nulDiagnostics(Command const& command) {
    std::vector<Diag> diagnostics;
    auto check = [&](char const* what, std::string const& text) {
        if (holdsNul(text))
            diagnostics.push_back({kNotAnalysed, nulMessage(what, text)});
    };
    check("file name", command.srcFile);
    check("working directory", command.workingDir);
    for (auto const& dir : command.includeDirs)
        check("include directory", dir);
    for (auto const& define : command.defines)
        check("define", define.hasValue ? define.key + "=" + define.value : define.key);
    return diagnostics;
}

} // namespace

std::vector<VariantAnalysisOutput>
ClangService::analyze(std::vector<CompileCommand> const& commands,
                      std::vector<VariantAnalysisInput> const& inputs) {
    return outOfMemoryAs("out of memory in the clang service",
                         [&] { return analyzeAll(commands, inputs); });
}

DiagnosticResults ClangService::formatFiles(std::vector<std::u16string> const& files) {
    return outOfMemoryAs("out of memory in the clang service", [&] { return formatAll(files); });
}

std::vector<VariantAnalysisOutput>
ClangService::analyzeAll(std::vector<CompileCommand> const& commands,
                         std::vector<VariantAnalysisInput> const& inputs) {
    detail::logAnalyze(commands, inputs);
    AnalyzeOptions options;
    options.links = options.trace = false;
    for (auto const& input : inputs) {
        if (input.valueless_by_exception())
            throw std::bad_variant_access();
        (input.index() == 0 ? options.links : options.trace) = true;
    }
    if (inputs.empty())
        return {};

    // Equal commands are parsed once.
    std::vector<std::size_t> unitOf;
    std::vector<Command> converted;
    {
        std::unordered_map<CompileCommand const*, std::size_t, CommandHash, CommandEqual> distinct;
        for (auto const& command : commands) {
            auto [it, fresh] = distinct.try_emplace(&command, converted.size());
            unitOf.push_back(it->second);
            if (fresh)
                converted.push_back(toCommand(command));
        }
    }

    PathTable paths;
    std::vector<UnitResult> units(converted.size());
    std::vector<std::size_t> order;
    for (std::size_t i : largestFirst(converted)) {
        units[i].diagnostics = nulDiagnostics(converted[i]);
        if (units[i].diagnostics.empty())
            order.push_back(i);
    }
    std::optional<BackgroundFold> fold; // before the units go
    if (options.links)
        fold.emplace(units);
    outOfMemoryAs("out of memory while collecting the analysis results", [&] {
        runWorkers(
            m_worker, order, poolSize(order.size()),
            [&](std::size_t i) {
                return std::make_pair(wire::Kind::Analyze,
                                      wire::encodeAnalyze(converted[i], options));
            },
            [&](std::size_t i, std::string&& payload) {
                units[i] = wire::decodeUnit(payload, paths);
                if (fold)
                    fold->arrived(i);
            },
            [&](std::size_t i, std::string const& what) {
                units[i].diagnostics.push_back(
                    {kNotAnalysed,
                     what + " while analysing " +
                         absolutePath(converted[i].srcFile, workingDirectory(converted[i]))});
            });
    });

    return outOfMemoryAs("out of memory while merging the analysis results", [&] {
        // Per command for the diagnostics; the links take each distinct unit once (an
        // equal command adds no occurrence that is not there already).
        std::vector<UnitResult const*> ordered;
        for (std::size_t unit : unitOf)
            ordered.push_back(&units[unit]);

        DiagnosticResults diagnostics;
        for (MergedDiag const& d : mergeDiagnostics(ordered))
            diagnostics.add(d.diag ? Diagnostic(d.diag->phase, toUtf16(d.diag->text))
                                   : fileNotFound(commands[d.unit].getSrcFile()));

        // The trace maps are built beside the links.
        TraceAnalysis::Output trace;
        // Each unit's map under the source file of its first command (an equal command
        // names the same file and adds nothing), freed once used.
        auto traceMaps = [&] {
            std::size_t firstNew = 0; // units are numbered in order of first command
            for (std::size_t i = 0; i < commands.size(); ++i) {
                if (unitOf[i] != firstNew)
                    continue;
                ++firstNew;
                auto& map = trace.locations[commands[i].getSrcFile()];
                PositionMap unit = positionsOf(units[unitOf[i]].map);
                if (map.empty())
                    map = std::move(unit);
                else
                    map = mergedPositions(map, unit);
            }
        };
        std::future<void> pendingMaps; // waited for before `trace` goes
        if (options.trace && options.links) {
            try {
                pendingMaps = std::async(std::launch::async, traceMaps);
            } catch (std::system_error const&) {
                // no thread: built after the links
            }
        }

        LinksAnalysis::Output links;
        if (options.links) {
            NavLinks& nav = links.links.getNavLinks();
            std::vector<Anchor> anchors = fold->finish();
            Records const& records = fold->records();
            // Each anchor's sink and set of sources are made beside the adding of the
            // sinks, the sink then takes its set: the sets and the sinks see the inserts
            // they always did, in their order. Then the trace links are made there, and
            // the tables of texts freed.
            std::vector<SourceRange> sinks(anchors.size());
            std::vector<SourceRangeSet> sources(anchors.size());
            std::atomic<std::size_t> filled{0};
            std::atomic<bool> stopped{false};
            auto fill = [&] {
                try {
                    for (std::size_t i = 0; i < anchors.size() && !stopped; ++i) {
                        SourceRange const& sink = sinks[i] =
                            records.range(anchors[i].sink, anchors[i].discriminator);
                        for (Range const& source : anchors[i].sources) {
                            SourceRange converted = records.range(source);
                            if (converted != sink)
                                sources[i].insert(std::move(converted));
                        }
                        release(anchors[i].sources);
                        filled.store(i + 1, std::memory_order_release);
                    }
                    std::vector<UnitResult const*> distinct;
                    for (UnitResult const& unit : units)
                        distinct.push_back(&unit);
                    for (TraceRegion const& region : mergeTraceRegions(distinct))
                        links.traceLinks.add(TraceLink(records.range(region.source),
                                                       toUtf16(region.script), region.instance,
                                                       region.line));
                    // Nothing refers to the texts of the results any more.
                    fold->releaseRecords();
                    paths.clear();
                } catch (...) {
                    stopped = true;
                    throw;
                }
            };
            std::future<void> filling;
            try {
                filling = std::async(std::launch::async, fill);
            } catch (std::system_error const&) {
                fill(); // no thread: the sets first
            }
            // Waited for before the anchors, sinks and sets go.
            struct Join {
                std::future<void>& f;
                std::atomic<bool>& stopped;
                ~Join() {
                    stopped = true;
                    if (f.valid())
                        f.wait();
                }
            } const join{filling, stopped};
            for (std::size_t i = 0; i < anchors.size(); ++i) {
                while (filled.load(std::memory_order_acquire) <= i) {
                    if (stopped)
                        filling.get(); // rethrows what ended the filling
                    std::this_thread::yield();
                }
                if (sources[i].empty())
                    nav.addSink(sinks[i]);
                else
                    nav.sourcesOf(sinks[i]) = std::move(sources[i]);
            }
            if (filling.valid())
                filling.get();
            links.diagnostics = diagnostics;
        }

        if (options.trace) {
            if (pendingMaps.valid())
                pendingMaps.get();
            else
                traceMaps();
            trace.diagnostics = diagnostics;
        }

        // The last output of each kind takes the result itself, the others a copy.
        std::size_t lastOf[2] = {0, 0};
        for (std::size_t i = 0; i < inputs.size(); ++i)
            lastOf[inputs[i].index()] = i;
        std::vector<VariantAnalysisOutput> outputs;
        outputs.reserve(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            bool const last = lastOf[inputs[i].index()] == i;
            if (inputs[i].index() == 0)
                outputs.emplace_back(std::in_place_index<0>,
                                     last ? std::move(links) : LinksAnalysis::Output(links));
            else
                outputs.emplace_back(std::in_place_index<1>,
                                     last ? std::move(trace) : TraceAnalysis::Output(trace));
        }
        return outputs;
    });
}

DiagnosticResults ClangService::formatAll(std::vector<std::u16string> const& files) {
    detail::logFormat(files);
    // A name given twice is formatted once.
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string> seen;
    for (auto const& file : files)
        if (seen.insert(file).second)
            names.push_back(file);
    std::vector<std::vector<Diagnostic>> results(names.size());
    std::vector<std::string> paths;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string const name = toUtf8(names[i]);
        paths.push_back(absolutePath(name, ""));
        std::error_code ec;
        if (holdsNul(name))
            results[i].push_back(Diagnostic(kNotAnalysed, toUtf16(nulMessage("file name", name))));
        else if (std::filesystem::is_regular_file(paths[i], ec))
            order.push_back(i);
        else
            results[i].push_back(fileNotFound(names[i]));
    }
    outOfMemoryAs("out of memory while formatting the files", [&] {
        runWorkers(
            m_worker, order, poolSize(order.size()),
            [&](std::size_t i) { return std::make_pair(wire::Kind::Format, paths[i]); },
            [&](std::size_t i, std::string&& payload) {
                for (Diag const& d : wire::decodeDiags(payload))
                    results[i].push_back(Diagnostic(d.phase, toUtf16(d.text)));
            },
            [&](std::size_t i, std::string const& what) {
                results[i].push_back(
                    Diagnostic(kNotAnalysed, toUtf16(what + " while formatting " + paths[i])));
            });
    });
    DiagnosticResults diagnostics;
    for (auto const& result : results)
        for (auto const& d : result)
            diagnostics.add(d);
    return diagnostics;
}

} // namespace tavro::tooling::compiler

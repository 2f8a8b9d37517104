// The one unit that includes clang's C++ headers: parses a compile command and collects
// occurrences (clang's index library, preprocessor callbacks and a visitor for labels),
// script trace markers (raw lexing of comments), the main file's aligned-range map (AST
// extents) and the diagnostics (clang's own text renderer).
//
// clang is built without exceptions: every callback clang makes into this unit catches
// what it throws and parks it; the analysis rethrows it once clang has returned.

#include "Analyzer.hpp"

#include "CommandLine.hpp"
#include "ReadFiles.hpp"
#include "TraceMarkers.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/CharInfo.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Basic/Version.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Frontend/MultiplexConsumer.h>
#include <clang/Frontend/TextDiagnosticPrinter.h>
#include <clang/Index/IndexDataConsumer.h>
#include <clang/Index/IndexingAction.h>
#include <clang/Index/USRGeneration.h>
#include <clang/Lex/Lexer.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>
#include <clang/Serialization/PCHContainerOperations.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/DenseSet.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Support/xxhash.h>

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>

namespace tavro::tooling::compiler {

namespace {

using namespace clang;

/// The LLVM installation that holds the loaded clang library (…/llvm-14).
std::string llvmDir() {
    // dladdr names the shared object that holds a clang function; canonical follows links, and the
    // two parent_path calls drop the file name and its directory, so
    // /usr/lib/llvm-14/lib/libclang.so gives /usr/lib/llvm-14. If any step fails, the prefix
    // configured at build time is used.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&clang::getClangFullVersion), &info) && info.dli_fname) {
        std::error_code ec;
        auto const real = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec)
            return real.parent_path().parent_path().string();
    }
    return CLANGBRIDGE_LLVM_PREFIX;
}

std::string normalPath(llvm::StringRef name) {
    llvm::SmallString<256> path(name);
    llvm::sys::fs::make_absolute(path);
    llvm::sys::path::remove_dots(path, /*remove_dot_dot=*/true);
    return std::string(path.str());
}

/// Per command: the files met, the blocks the preprocessor skipped, and the results.
struct UnitState {
    UnitState(UnitResult& r, AnalyzeOptions const& o, PathTable& p)
        : result(r), options(o), paths(p) {}

    // Held by reference: the result, the options and the path table must outlive this state.
    UnitResult& result;
    AnalyzeOptions const& options;
    PathTable& paths;
    /// The first exception a callback caught.
    std::exception_ptr error;

    // Set in makeConsumer before any callback runs. It stays null if clang stops earlier, which
    // finish checks.
    SourceManager* sm = nullptr;
    LangOptions langOpts;

    struct FileInfo {
        bool real = false;
        bool system = false;
        PathRef path = nullptr;
        llvm::StringRef buffer;
    };
    llvm::DenseMap<unsigned, FileInfo> files;                               // by FileID hash value
    std::map<unsigned, std::vector<std::pair<unsigned, unsigned>>> skipped; // [begin, end)
    std::vector<FileID> entered;
    // The first FileID of each file. A header without an include guard gets a new FileID on each
    // inclusion; include links all lead to the first.
    llvm::DenseMap<const FileEntry*, FileID> firstEntry;
    struct Inclusion {
        Range source;
        const FileEntry* target;
    };
    // Held back until finish: the directive is reported before the included file is entered, so
    // firstEntry may not know the target yet.
    std::vector<Inclusion> inclusions;

    /// Runs `f`, parking what it throws: no exception may cross a clang frame.
    template <class F> void guarded(F&& f) noexcept {
        try {
            f();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }

    // Fills the entry on the first request for a FileID and caches it, also when there is no file.
    // The returned reference points into a DenseMap, which moves its entries when it grows, so it
    // must not be used after info is called for another file.
    FileInfo const& info(FileID fid) {
        auto [it, fresh] = files.try_emplace(fid.getHashValue());
        if (fresh) {
            if (const FileEntry* entry = sm->getFileEntryForID(fid)) {
                it->second.real = true;
                it->second.path = paths.intern(normalPath(entry->getName()));
                it->second.buffer = sm->getBufferData(fid);
                it->second.system =
                    SrcMgr::isSystem(sm->getFileCharacteristic(sm->getLocForStartOfFile(fid)));
            }
        }
        return it->second;
    }

    std::optional<Range> fileRange(FileID fid, unsigned begin, unsigned endInclusive) {
        FileInfo const& fi = info(fid);
        if (!fi.real || endInclusive < begin || endInclusive >= fi.buffer.size())
            return std::nullopt;
        Range range;
        range.path = fi.path;
        range.start = begin;
        range.end = endInclusive;
        range.text = paths.intern(fi.buffer.substr(begin, endInclusive - begin + 1).str());
        return range;
    }

    /// The length of the token at `offset`: a plain identifier is measured on the
    /// buffer, anything else by the lexer.
    unsigned tokenLength(FileInfo const& fi, unsigned offset, SourceLocation loc) {
        char const* p = fi.buffer.data() + offset;
        char const* e = fi.buffer.end();
        // The second argument admits the dollar sign as an identifier character. For "ab+1" the
        // scan stops at the plus and returns 2. If the stopping character could mean that the
        // token goes on, as a backslash before a line break does, the lexer decides.
        if (p < e && isAsciiIdentifierStart(*p, true)) {
            char const* q = p;
            while (q < e && isAsciiIdentifierContinue(*q, true))
                ++q;
            // Not a line splice, a UCN or UTF-8, a trigraph, nor the prefix of a
            // character or string literal (L"", u8'').
            if (q == e || (*q != '\\' && !(static_cast<unsigned char>(*q) & 0x80) && *q != '?' &&
                           *q != '"' && *q != '\''))
                return static_cast<unsigned>(q - p);
        }
        return Lexer::MeasureTokenLength(loc, *sm, langOpts);
    }

    /// The token at `loc` where its text is written: a macro argument's or a macro
    /// body's spelling; a pasted or stringised token (spelled in scratch space) falls
    /// back to the outermost expansion. `nameEnd`, when valid, is the last token of a
    /// name written as several tokens (`operator+`, `~Shape`).
    std::optional<Range> tokenRange(SourceLocation loc, bool* system = nullptr,
                                    SourceLocation nameEnd = SourceLocation()) {
        if (loc.isInvalid())
            return std::nullopt;
        SourceLocation spelled = loc;
        if (loc.isMacroID()) {
            spelled = sm->getSpellingLoc(loc);
            if (!info(sm->getFileID(spelled)).real)
                spelled = sm->getExpansionLoc(loc);
        }
        auto [fid, offset] = sm->getDecomposedLoc(spelled);
        FileInfo const& fi = info(fid);
        if (!fi.real)
            return std::nullopt;
        unsigned const length = tokenLength(fi, offset, spelled);
        // With length 0, offset + length - 1 would point before the token, and would wrap around
        // at offset 0.
        if (length == 0)
            return std::nullopt;
        unsigned last = offset + length - 1;
        // The end moves only if both tokens stand in the same file, outside macros, and the second
        // comes later. For "operator+" at offset 10 the first token ends at 17; nameEnd is at 18
        // with length 1, so last becomes 18 and the range covers the whole name.
        if (nameEnd.isValid() && nameEnd != loc && loc.isFileID() && nameEnd.isFileID()) {
            auto [endFid, endOffset] = sm->getDecomposedLoc(nameEnd);
            unsigned const endLength = endFid == fid ? tokenLength(fi, endOffset, nameEnd) : 0;
            if (endOffset > offset && endLength > 0)
                last = endOffset + endLength - 1;
        }
        // Written only once a token has been measured; the caller must give the flag its starting
        // value, as add does.
        if (system)
            *system = fi.system;
        return fileRange(fid, offset, last);
    }

    /// Where a declaration is anchored: a name written in a macro's body (not one of its
    /// arguments) at the expansion, so the entities of each expansion stay apart.
    SourceLocation declarationLoc(SourceLocation loc) const {
        if (loc.isMacroID() && !sm->isMacroArgExpansion(loc))
            return sm->getExpansionLoc(loc);
        return loc;
    }

    bool inSkipped(FileID fid, unsigned offset) const {
        // The end of a block is exclusive: with [40, 90) offset 40 is skipped and 90 is not.
        // Blocks are kept per FileID, so two inclusions of one header, compiled under different
        // macros, do not mix.
        auto it = skipped.find(fid.getHashValue());
        if (it == skipped.end())
            return false;
        return std::any_of(it->second.begin(), it->second.end(), [offset](auto const& r) {
            return offset >= r.first && offset < r.second;
        });
    }

    void warn(FileID fid, unsigned offset, std::string const& what) {
        // The presumed location follows #line directives as clang's own messages do, so these
        // warnings name places in the same way.
        PresumedLoc const p = sm->getPresumedLoc(sm->getComposedLoc(fid, offset));
        result.diagnostics.push_back(
            {kReported, std::string(p.getFilename()) + ":" + std::to_string(p.getLine()) + ":" +
                            std::to_string(p.getColumn()) + ": warning: " + what});
    }

    void position(FileID fid, unsigned offset, std::uint32_t& line, std::uint32_t& column) {
        line = sm->getLineNumber(fid, offset);
        column = sm->getColumnNumber(fid, offset);
    }

    void scanTraceMarkers(FileID fid);
    /// After the parse: include links and trace markers.
    void finish();
};

// ---------------------------------------------------------------------------------------
// Occurrences from clang's index library.

class Collector final : public index::IndexDataConsumer {
public:
    explicit Collector(UnitState& state) : m_state(state) {}

    void initialize(ASTContext& ctx) override {
        m_state.sm = &ctx.getSourceManager();
        m_state.langOpts = ctx.getLangOpts();
    }

    bool handleDeclOccurrence(const Decl* decl, index::SymbolRoleSet roles,
                              llvm::ArrayRef<index::SymbolRelation>, SourceLocation loc,
                              ASTNodeInfo node) override {
        m_state.guarded([&] { declOccurrence(decl, roles, loc, node); });
        // False tells the index library to stop, so nothing more is collected once an exception is
        // parked.
        return !m_state.error;
    }

    bool handleMacroOccurrence(const IdentifierInfo* name, const MacroInfo* macro,
                               index::SymbolRoleSet roles, SourceLocation loc) override {
        m_state.guarded([&] { macroOccurrence(name, macro, roles, loc); });
        return !m_state.error;
    }

    void macroOccurrence(const IdentifierInfo* name, const MacroInfo* macro,
                         index::SymbolRoleSet roles, SourceLocation loc) {
        if (!name || !macro)
            return;
        auto [it, fresh] = m_macroSymbols.try_emplace(macro);
        if (fresh) {
            llvm::SmallString<128> usr;
            if (!index::generateUSRForMacro(name->getName(), macro->getDefinitionLoc(), *m_state.sm,
                                            usr)) {
                withDefiningFile(usr, macro->getDefinitionLoc());
                it->second = llvm::xxHash64(usr);
            }
        }
        if (!it->second)
            return;
        std::uint64_t const symbol = *it->second;
        bool const definition = roles & static_cast<unsigned>(index::SymbolRole::Definition);
        bool const recorded = add(symbol, definition ? Role::Definition : Role::Reference, loc);
        // A macro of a system header is known by the references from other files.
        if (recorded && !definition && m_seenMacros.insert(macro).second &&
            m_state.sm->isInSystemHeader(macro->getDefinitionLoc()))
            add(symbol, Role::Definition, macro->getDefinitionLoc());
    }

    /// A name that a using-declaration brought in: a reference to the declaration it
    /// stands for.
    void usingReference(const NamedDecl* target, SourceLocation loc,
                        SourceLocation nameEnd = SourceLocation()) {
        if (!target)
            return;
        if (auto* tmpl = dyn_cast<FunctionTemplateDecl>(target))
            target = tmpl->getTemplatedDecl(); // as the index library reports it
        if (auto symbol = symbolOf(target); symbol && add(*symbol, Role::Reference, loc, nameEnd))
            declaredInSystemHeader(target, *symbol);
    }

    /// clang's USRs of macros and of entities without linkage name their file by its
    /// base name only: two headers of the same name would merge. The full path is added.
    void withDefiningFile(llvm::SmallVectorImpl<char>& usr, SourceLocation loc) {
        // Callers must pass the same location for each mention of an entity, or its definition and
        // references would get different suffixes and fall apart. Hence the macro's definition
        // location or the canonical declaration is used, not the place of the mention. Entities of
        // system headers keep clang's USR as it is.
        SourceManager& sm = *m_state.sm;
        if (loc.isInvalid() || sm.isInSystemHeader(sm.getExpansionLoc(loc)))
            return;
        if (PathRef path = m_state.info(sm.getFileID(sm.getExpansionLoc(loc))).path) {
            usr.push_back('@');
            usr.append(path->begin(), path->end());
        }
    }

    /// Records one occurrence; false when there is none to record.
    bool add(std::uint64_t symbol, Role role, SourceLocation loc,
             SourceLocation nameEnd = SourceLocation()) {
        if (!m_state.sm)
            return false;
        if (role != Role::Reference)
            loc = m_state.declarationLoc(loc);
        bool system = false;
        std::optional<Range> range = m_state.tokenRange(loc, &system, nameEnd);
        if (!range)
            return false;
        if (system && role == Role::Reference)
            return false; // references inside system headers are not the project's links
        m_state.result.occurrences.push_back({symbol, role, std::move(*range)});
        return true;
    }
    bool add(llvm::StringRef usr, Role role, SourceLocation loc) {
        return add(llvm::xxHash64(usr), role, loc);
    }

private:
    void declOccurrence(const Decl* decl, index::SymbolRoleSet roles, SourceLocation loc,
                        ASTNodeInfo const& node) {
        using index::SymbolRole;
        if (roles & static_cast<unsigned>(SymbolRole::Implicit))
            return;
        Role role;
        if (roles & static_cast<unsigned>(SymbolRole::Definition))
            role = Role::Definition;
        else if (roles & static_cast<unsigned>(SymbolRole::Declaration))
            role = Role::Declaration;
        else if (roles & static_cast<unsigned>(SymbolRole::Reference))
            role = Role::Reference;
        else
            return;
        std::optional<std::uint64_t> const symbol = symbolOf(decl);
        if (!symbol)
            return; // no identity: nothing to link
        SourceLocation nameEnd;
        if (auto* fn = dyn_cast_or_null<FunctionDecl>(node.OrigD); fn && fn->getLocation() == loc)
            nameEnd = fn->getNameInfo().getEndLoc();
        else if (auto* ref = dyn_cast_or_null<DeclRefExpr>(node.OrigE);
                 ref && ref->getLocation() == loc)
            nameEnd = ref->getNameInfo().getEndLoc();
        else if (auto* member = dyn_cast_or_null<MemberExpr>(node.OrigE);
                 member && member->getMemberLoc() == loc)
            nameEnd = member->getMemberNameInfo().getEndLoc();
        else if (auto* construct = dyn_cast_or_null<CXXConstructExpr>(node.OrigE);
                 construct && role == Role::Reference && isa<CXXConstructorDecl>(decl) &&
                 construct->getParenOrBraceRange().getBegin().isValid())
            loc = construct->getParenOrBraceRange().getBegin(); // the call's ( or {
        if (add(*symbol, role, loc, nameEnd))
            declaredInSystemHeader(decl, *symbol);
    }

    /// The hash of the declaration's USR (with its file for an entity without linkage),
    /// computed once per declaration; none for a declaration without identity.
    std::optional<std::uint64_t> symbolOf(const Decl* decl) {
        auto [it, fresh] = m_symbols.try_emplace(decl);
        if (fresh) {
            llvm::SmallString<128> usr;
            if (index::generateUSRForDecl(decl, usr))
                return it->second; // none
            if (auto* named = dyn_cast<NamedDecl>(decl); named && !named->isExternallyVisible())
                withDefiningFile(usr, decl->getCanonicalDecl()->getLocation());
            it->second = llvm::xxHash64(usr);
        }
        return it->second;
    }

    /// System headers are not indexed: an entity declared there gets its definition
    /// and first declaration from the declaration itself, once per entity.
    void declaredInSystemHeader(const Decl* decl, std::uint64_t symbol) {
        const Decl* canonical = decl->getCanonicalDecl();
        if (!m_seen.insert(canonical).second)
            return;
        SourceManager& sm = *m_state.sm;
        if (!sm.isInSystemHeader(sm.getExpansionLoc(canonical->getLocation())))
            return; // indexed where it is declared
        const Decl* definition = nullptr;
        if (auto* fn = dyn_cast<FunctionDecl>(canonical))
            definition = fn->getDefinition();
        else if (auto* var = dyn_cast<VarDecl>(canonical))
            definition = var->getDefinition();
        else if (auto* tag = dyn_cast<TagDecl>(canonical))
            definition = tag->getDefinition();
        if (definition)
            add(symbol, Role::Definition, definition->getLocation());
        add(symbol, definition == canonical ? Role::Definition : Role::Declaration,
            canonical->getLocation());
    }

    UnitState& m_state;
    llvm::DenseSet<const Decl*> m_seen;
    llvm::DenseSet<const MacroInfo*> m_seenMacros;
    llvm::DenseMap<const Decl*, std::optional<std::uint64_t>> m_symbols;
    llvm::DenseMap<const MacroInfo*, std::optional<std::uint64_t>> m_macroSymbols;
};

// ---------------------------------------------------------------------------------------
// Preprocessor callbacks: files entered, skipped blocks, inclusions, macro tests.

class PPHooks final : public PPCallbacks {
public:
    PPHooks(UnitState& state, Collector& collector) : m_state(state), m_collector(collector) {}

    void FileChanged(SourceLocation loc, FileChangeReason reason, SrcMgr::CharacteristicKind,
                     FileID) override {
        // The callback also fires on the return from an include and on #line; only entering a file
        // counts, or files would be listed again each time.
        if (reason != EnterFile || loc.isInvalid())
            return;
        m_state.guarded([&] {
            FileID const fid = m_state.sm->getFileID(loc);
            m_state.entered.push_back(fid);
            // try_emplace leaves an existing entry alone, so the first FileID stays. The list
            // above also takes buffers without a file entry, which finish filters out.
            if (const FileEntry* entry = m_state.sm->getFileEntryForID(fid))
                m_state.firstEntry.try_emplace(entry, fid);
        });
    }

    // Needed because the raw lexers used later see disabled code like any other: without these
    // blocks, a trace marker inside #if 0 would count.
    void SourceRangeSkipped(SourceRange range, SourceLocation) override {
        m_state.guarded([&] {
            SourceManager& sm = *m_state.sm;
            m_state.skipped[sm.getFileID(range.getBegin()).getHashValue()].push_back(
                {sm.getFileOffset(range.getBegin()), sm.getFileOffset(range.getEnd())});
        });
    }

    void InclusionDirective(SourceLocation, const Token&, llvm::StringRef, bool,
                            CharSourceRange fileNameRange, const FileEntry* file, llvm::StringRef,
                            llvm::StringRef, const Module*, SrcMgr::CharacteristicKind) override {
        if (!m_state.options.links || !file)
            return;
        m_state.guarded([&] {
            SourceManager& sm = *m_state.sm;
            SourceLocation const begin = fileNameRange.getBegin();
            if (!begin.isFileID())
                return;
            FileID const fid = sm.getFileID(begin);
            unsigned const from = sm.getFileOffset(begin);
            unsigned const to = sm.getFileOffset(fileNameRange.getEnd()); // exclusive
            if (to <= from || m_state.info(fid).system)
                return;
            if (auto source = m_state.fileRange(fid, from, to - 1))
                m_state.inclusions.push_back({std::move(*source), file});
        });
    }

    // #ifdef X, #ifndef X, defined(X), #elifdef X, #elifndef X: references to the macro.
    void Ifdef(SourceLocation, const Token& name, const MacroDefinition& md) override {
        test(name, md);
    }
    void Ifndef(SourceLocation, const Token& name, const MacroDefinition& md) override {
        test(name, md);
    }
    void Defined(const Token& name, const MacroDefinition& md, SourceRange) override {
        test(name, md);
    }
    void Elifdef(SourceLocation, const Token& name, const MacroDefinition& md) override {
        test(name, md);
    }
    void Elifndef(SourceLocation, const Token& name, const MacroDefinition& md) override {
        test(name, md);
    }

private:
    void test(const Token& name, const MacroDefinition& md) {
        // Null if the name is not defined at this point: the test then refers to no macro.
        const MacroInfo* macro = md.getMacroInfo();
        if (!m_state.options.links || !macro)
            return;
        m_state.guarded([&] {
            m_collector.macroOccurrence(name.getIdentifierInfo(), macro,
                                        static_cast<unsigned>(index::SymbolRole::Reference),
                                        name.getLocation());
        });
    }

    UnitState& m_state;
    Collector& m_collector;
};

// ---------------------------------------------------------------------------------------
// One walk over the AST for what the index library leaves out: labels (definitions,
// `goto`, `&&label`) and the extents of the main file's nodes (the aligned-range map).

class UnitVisitor final : public RecursiveASTVisitor<UnitVisitor> {
public:
    // Dereferences state.sm, so it must be set before a visitor is built. m_mainFile is computed
    // from m_sm and must stay declared after it.
    UnitVisitor(UnitState& state, Collector& collector)
        : m_state(state), m_collector(collector), m_sm(*state.sm),
          m_mainFile(m_sm.getMainFileID()) {}

    /// (begin, end inclusive) of every node of the main file.
    std::vector<std::pair<unsigned, unsigned>> extents;
    /// (designating token, index into `extents`).
    std::vector<std::pair<unsigned, std::size_t>> designated;

    bool TraverseDecl(Decl* decl) {
        if (!decl)
            return true;
        // Only top-level declarations are filtered; nested ones follow their parent, so one test
        // prunes a whole subtree. Returning true skips the declaration and goes on with the next,
        // whereas false would end the entire walk.
        if (!isa<TranslationUnitDecl>(decl) && decl->getDeclContext() &&
            isa<TranslationUnitDecl>(decl->getDeclContext())) {
            SourceLocation const at = m_sm.getExpansionLoc(decl->getLocation());
            if (m_sm.isInSystemHeader(at))
                return true;
            if (!m_state.options.links && m_sm.getFileID(at) != m_mainFile)
                return true; // only the main file's extents are needed
        }
        return RecursiveASTVisitor::TraverseDecl(decl);
    }

    bool VisitLabelStmt(LabelStmt* stmt) {
        label(stmt->getDecl(), Role::Definition, stmt->getIdentLoc());
        return true;
    }
    bool VisitGotoStmt(GotoStmt* stmt) {
        label(stmt->getLabel(), Role::Reference, stmt->getLabelLoc());
        return true;
    }
    bool VisitAddrLabelExpr(AddrLabelExpr* expr) {
        label(expr->getLabel(), Role::Reference, expr->getLabelLoc());
        return true;
    }

    // clang's index library does not report a type named through a using-declaration,
    bool VisitUsingTypeLoc(UsingTypeLoc loc) {
        if (m_state.options.links && loc.getFoundDecl())
            m_collector.usingReference(loc.getFoundDecl()->getTargetDecl(), loc.getNameLoc());
        return true;
    }

    // nor, in a call left unresolved until instantiation, the functions that a
    // using-declaration brought in (the others it does report).
    bool VisitOverloadExpr(OverloadExpr* expr) {
        if (!m_state.options.links)
            return true;
        for (NamedDecl* found : expr->decls())
            if (isa<UsingShadowDecl>(found))
                m_collector.usingReference(found->getUnderlyingDecl(), expr->getNameLoc(),
                                           expr->getNameInfo().getEndLoc());
        return true;
    }

    bool VisitDecl(Decl* decl) {
        // Implicit declarations have no text of their own, so they have no extent. The others are
        // designated by the location of their name.
        if (m_state.options.trace && !isa<TranslationUnitDecl>(decl) && !decl->isImplicit())
            extent(decl->getSourceRange(), decl->getLocation());
        return true;
    }

    bool VisitStmt(Stmt* stmt) {
        if (!m_state.options.trace)
            return true;
        // An expression is designated by getExprLoc, which is the operator of a binary expression:
        // in "x = a + b;" at offset 0 the plus at 6 designates 4 to 8 and the equals sign at 2
        // designates 0 to 8. Other statements are designated by their first token.
        if (auto* expr = dyn_cast<Expr>(stmt))
            extent(stmt->getSourceRange(), expr->getExprLoc());
        else
            extent(stmt->getSourceRange(), stmt->getBeginLoc());
        return true;
    }

private:
    void label(LabelDecl* decl, Role role, SourceLocation loc) {
        if (!m_state.options.links || !decl)
            return;
        SourceLocation const at = m_sm.getFileLoc(m_state.declarationLoc(decl->getLocation()));
        PathRef const file = m_state.info(m_sm.getFileID(at)).path;
        std::string const usr = "label:" + (file ? *file : std::string()) + "@" +
                                std::to_string(m_sm.getFileOffset(at));
        m_collector.add(usr, role, loc);
    }

    void extent(clang::SourceRange range, SourceLocation designator) {
        if (range.isInvalid())
            return;
        CharSourceRange chars;
        if (range.getBegin().isFileID() && range.getEnd().isFileID()) {
            // No macro involved: measure the last token directly.
            auto [fid, offset] = m_sm.getDecomposedLoc(range.getEnd());
            if (fid != m_mainFile)
                return;
            auto const& fi = m_state.info(fid);
            if (!fi.real)
                return;
            // An AST range ends where its last token starts, so that token's length is added to
            // get an exclusive end. For "a + bcd" at offset 4 the last token starts at 8 and has
            // length 3: the range is [4, 11) and the pair stored below is (4, 10).
            unsigned const length = m_state.tokenLength(fi, offset, range.getEnd());
            chars = CharSourceRange::getCharRange(range.getBegin(),
                                                  range.getEnd().getLocWithOffset(length));
        } else {
            // Maps a range that touches a macro back to file text where it can, for instance an
            // expression written wholly inside one macro argument; otherwise the result is
            // invalid.
            chars = Lexer::makeFileCharRange(CharSourceRange::getTokenRange(range), m_sm,
                                             m_state.langOpts);
        }
        if (chars.isInvalid()) {
            // Not expressible in the file: the whole macro invocation.
            CharSourceRange const expansion = m_sm.getExpansionRange(range);
            SourceLocation end = expansion.getEnd();
            // A token range ends at the start of its last token, so the end moves past that token;
            // a character range already has an exclusive end and must not be moved.
            if (expansion.isTokenRange())
                end = Lexer::getLocForEndOfToken(end, 0, m_sm, m_state.langOpts);
            chars = CharSourceRange::getCharRange(expansion.getBegin(), end);
        }
        SourceLocation const b = chars.getBegin(), e = chars.getEnd();
        // A construct can begin in one file and end in another, for example when its body is
        // included. Its offsets would then belong to different buffers and could not be compared.
        if (b.isInvalid() || e.isInvalid() || !b.isFileID() || !e.isFileID() ||
            m_sm.getFileID(b) != m_mainFile || m_sm.getFileID(e) != m_mainFile)
            return;
        unsigned const begin = m_sm.getFileOffset(b), end = m_sm.getFileOffset(e);
        if (end <= begin)
            return;
        extents.push_back({begin, end - 1});
        // The extent is kept even if its designating token lies outside the main file, since it
        // still counts by where it begins. An index is stored because growing the vector moves its
        // elements.
        SourceLocation const d = m_sm.getFileLoc(designator);
        if (d.isValid() && m_sm.getFileID(d) == m_mainFile)
            designated.push_back({m_sm.getFileOffset(d), extents.size() - 1});
    }

    UnitState& m_state;
    Collector& m_collector;
    SourceManager& m_sm;
    FileID m_mainFile;
};

using Extent32 = std::pair<unsigned, unsigned>;
/// (token offset, extent), sorted by offset, one per offset: far smaller than a hash map.
using ExtentList = std::vector<std::pair<unsigned, Extent32>>;

/// Sorts `list` by offset and keeps one extent per offset: the first that no later one of
/// that offset is `better` than.
template <class Better> void onePerOffset(ExtentList& list, Better better) {
    std::stable_sort(list.begin(), list.end(),
                     [](auto const& a, auto const& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (auto const& entry : list) {
        if (kept && list[kept - 1].first == entry.first) {
            if (better(entry.second, list[kept - 1].second))
                list[kept - 1].second = entry.second;
        } else {
            list[kept++] = entry;
        }
    }
    list.resize(kept);
    list.shrink_to_fit();
}

/// The extent that `list` holds for `offset`, or null; `cursor` moves forward only, so
/// increasing offsets cost one pass over the list.
Extent32 const* extentAt(ExtentList const& list, std::size_t& cursor, unsigned offset) {
    while (cursor < list.size() && list[cursor].first < offset)
        ++cursor;
    return cursor < list.size() && list[cursor].first == offset ? &list[cursor].second : nullptr;
}

/// Runs the visitor and keeps, per token offset, the largest extent it designates and
/// the largest extent that begins there.
class VisitorConsumer final : public ASTConsumer {
public:
    VisitorConsumer(UnitState& state, Collector& collector)
        : m_state(state), m_collector(collector) {}

    void HandleTranslationUnit(ASTContext& ctx) override {
        m_state.guarded([&] { visit(ctx); });
    }

    ExtentList designated, begins;

private:
    void visit(ASTContext& ctx) {
        m_state.sm = &ctx.getSourceManager();
        m_state.langOpts = ctx.getLangOpts();
        UnitVisitor visitor(m_state, m_collector);
        visitor.TraverseDecl(ctx.getTranslationUnitDecl());
        designated.reserve(visitor.designated.size());
        for (auto const& [at, index] : visitor.designated)
            designated.push_back({at, visitor.extents[index]});
        std::vector<std::pair<unsigned, std::size_t>>().swap(visitor.designated);
        onePerOffset(designated, [](Extent32 a, Extent32 b) {
            return a.second - a.first > b.second - b.first;
        });
        begins.reserve(visitor.extents.size());
        for (auto const& ext : visitor.extents)
            begins.push_back({ext.first, ext});
        std::vector<Extent32>().swap(visitor.extents);
        onePerOffset(begins, [](Extent32 a, Extent32 b) { return a.second > b.second; });
    }

    UnitState& m_state;
    Collector& m_collector;
};

// ---------------------------------------------------------------------------------------

void UnitState::scanTraceMarkers(FileID fid) {
    llvm::StringRef const buffer = sm->getBufferData(fid);
    if (buffer.find("@trace") == llvm::StringRef::npos)
        return; // no marker: no need to lex
    Lexer lexer(sm->getLocForStartOfFile(fid), langOpts, buffer.begin(), buffer.begin(),
                buffer.end());
    lexer.SetCommentRetentionState(true);
    struct Open {
        TraceMarker marker;
        unsigned at = 0;
        bool any = false;
        unsigned first = 0, last = 0;
    };
    std::vector<Open> open;
    auto close = [&](Open const& region) {
        if (!region.any)
            return; // no token: no link
        if (auto range = fileRange(fid, region.first, region.last))
            result.traceRegions.push_back({std::move(*range), region.marker.name,
                                           region.marker.instance, region.marker.line});
    };
    Token token;
    while (true) {
        lexer.LexFromRawLexer(token);
        if (token.is(tok::eof))
            break;
        unsigned const offset = sm->getFileOffset(token.getLocation());
        if (inSkipped(fid, offset))
            continue;
        if (token.is(tok::comment)) {
            TraceMarker marker = parseTraceMarker(buffer.substr(offset, token.getLength()));
            switch (marker.kind) {
            case TraceMarker::None:
                break;
            case TraceMarker::Begin:
                open.push_back({std::move(marker), offset});
                break;
            case TraceMarker::End:
                if (open.empty()) {
                    warn(fid, offset, "@trace-end without an open @trace-begin");
                } else {
                    close(open.back());
                    open.pop_back();
                }
                break;
            case TraceMarker::Malformed:
                warn(fid, offset, "malformed trace marker: " + marker.problem);
                break;
            }
            continue;
        }
        unsigned const last = offset + token.getLength() - 1;
        for (auto& region : open) {
            if (!region.any) {
                region.any = true;
                region.first = offset;
            }
            region.last = last;
        }
    }
    for (Open const& region : open) {
        warn(fid, region.at, "@trace-begin not closed before the end of the file");
        close(region);
    }
}

void UnitState::finish() {
    if (!sm || !options.links)
        return;
    // The file name written in an #include refers to the first line of the file.
    for (auto const& inclusion : inclusions) {
        auto found = firstEntry.find(inclusion.target);
        if (found == firstEntry.end())
            continue; // never entered
        FileID const target = found->second;
        llvm::StringRef const data = sm->getBufferData(target);
        if (data.empty())
            continue;
        // The sink is the first line without its line break: for "ab" and a break at offset 2, end
        // is 1. An inclusive range cannot be empty, so if the first line is empty the sink is the
        // line break itself, 0 to 0; a file without a break is taken whole.
        std::size_t const newline = data.find('\n');
        unsigned const end = newline == llvm::StringRef::npos ? data.size() - 1
                             : newline == 0                   ? 0
                                                              : static_cast<unsigned>(newline - 1);
        auto sink = fileRange(target, 0, end);
        if (!sink)
            continue;
        // The prefix keeps file symbols apart from clang's USRs and the label keys. It must be
        // computed before the sink is moved from on the next line.
        std::uint64_t const symbol = llvm::xxHash64("file:" + *sink->path);
        result.occurrences.push_back({symbol, Role::Definition, std::move(*sink)});
        result.occurrences.push_back({symbol, Role::Reference, inclusion.source});
    }
    // Trace markers, in every file of the unit that is not a system header.
    std::vector<FileID> scan{sm->getMainFileID()};
    scan.insert(scan.end(), entered.begin(), entered.end());
    // The main file is normally among the entered files as well, so duplicates are removed, which
    // needs sorted input. A header entered twice has two FileIDs and is scanned for each, since
    // different blocks may have been skipped.
    std::sort(scan.begin(), scan.end());
    scan.erase(std::unique(scan.begin(), scan.end()), scan.end());
    for (FileID fid : scan) {
        FileInfo const& fi = info(fid);
        if (fi.real && !fi.system)
            scanTraceMarkers(fid);
    }
}

// ---------------------------------------------------------------------------------------

class Action final : public ASTFrontendAction {
public:
    Action(index::IndexingOptions indexing, UnitState& state)
        : m_indexing(std::move(indexing)), m_state(state),
          m_collector(std::make_shared<Collector>(state)) {}

protected:
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& ci, llvm::StringRef) override {
        std::unique_ptr<ASTConsumer> consumer;
        m_state.guarded([&] { consumer = makeConsumer(ci); });
        return consumer; // null on failure: clang stops
    }

    // After the parse, while the source manager is still there.
    void EndSourceFileAction() override {
        // Both steps share one guard: if finish throws, the token map is not built and the
        // exception is parked for analyze.
        m_state.guarded([&] {
            m_state.finish();
            if (m_state.options.trace && m_visitor)
                tokenMap(*m_visitor);
        });
    }

private:
    std::unique_ptr<ASTConsumer> makeConsumer(CompilerInstance& ci) {
        m_state.sm = &ci.getSourceManager();
        m_state.langOpts = ci.getLangOpts();
        ci.getPreprocessor().addPPCallbacks(std::make_unique<PPHooks>(m_state, *m_collector));
        std::vector<std::unique_ptr<ASTConsumer>> consumers;
        if (m_state.options.links) {
            // Every function body is parsed, also in system headers: the compiler's
            // diagnostics include errors in system templates instantiated from user code.
            consumers.push_back(
                index::createIndexingASTConsumer(m_collector, m_indexing, ci.getPreprocessorPtr(),
                                                 [](const Decl*) { return false; }));
        }
        auto visitor = std::make_unique<VisitorConsumer>(m_state, *m_collector);
        m_visitor = visitor.get();
        consumers.push_back(std::move(visitor));
        return std::make_unique<MultiplexConsumer>(std::move(consumers));
    }

    /// Every token start of the main file (comments and skipped blocks left out) to
    /// the extent it designates, else the largest extent beginning there, else the
    /// token; a directive's tokens map to the whole directive.
    void tokenMap(VisitorConsumer const& visitor) {
        SourceManager& sm = *m_state.sm;
        FileID const fid = sm.getMainFileID();
        llvm::StringRef const buffer = sm.getBufferData(fid);
        auto lexerOfFile = [&] {
            return Lexer(sm.getLocForStartOfFile(fid), m_state.langOpts, buffer.begin(),
                         buffer.begin(), buffer.end());
        };
        auto emit = [&](unsigned start, unsigned b, unsigned e) {
            MapEntry entry;
            m_state.position(fid, start, entry.line, entry.column);
            entry.aligned.startOffset = b;
            entry.aligned.endOffset = e;
            m_state.position(fid, b, entry.aligned.startLine, entry.aligned.startColumn);
            m_state.position(fid, e, entry.aligned.endLine, entry.aligned.endColumn);
            m_state.result.map.push_back(entry);
        };
        // At most one entry per token: counted first, so the map is allocated once.
        std::size_t tokens = 0;
        Token token;
        for (Lexer counter = lexerOfFile(); counter.LexFromRawLexer(token), token.isNot(tok::eof);)
            ++tokens;
        m_state.result.map.reserve(tokens);
        Lexer lexer = lexerOfFile();
        std::vector<std::pair<unsigned, unsigned>> directive; // its tokens
        auto flushDirective = [&] {
            if (directive.empty())
                return;
            unsigned const b = directive.front().first, e = directive.back().second;
            for (auto const& t : directive)
                emit(t.first, b, e);
            directive.clear();
        };
        bool inDirective = false;
        std::size_t designatedAt = 0, beginsAt = 0;
        while (true) {
            lexer.LexFromRawLexer(token);
            if (token.is(tok::eof))
                break;
            unsigned const offset = sm.getFileOffset(token.getLocation());
            unsigned const last = offset + token.getLength() - 1;
            if (token.isAtStartOfLine()) {
                flushDirective();
                inDirective = token.is(tok::hash);
            }
            if (inDirective) {
                directive.push_back({offset, last});
                continue;
            }
            if (m_state.inSkipped(fid, offset))
                continue;
            if (Extent32 const* d = extentAt(visitor.designated, designatedAt, offset))
                emit(offset, d->first, d->second);
            else if (Extent32 const* b = extentAt(visitor.begins, beginsAt, offset))
                emit(offset, b->first, b->second);
            else
                emit(offset, offset, last);
        }
        flushDirective();
    }

    index::IndexingOptions m_indexing;
    UnitState& m_state;
    // Shared with the index consumer; the hooks and the visitor hold plain references to it.
    std::shared_ptr<Collector> m_collector;
    // Not owned: the multiplexer owns it, and clang keeps the consumer until EndSourceFileAction
    // has returned.
    VisitorConsumer* m_visitor = nullptr;
};

/// Each diagnostic as clang's text renderer writes it with no caret, snippet or colour;
/// include-stack lines dropped; every further line (a macro-expansion note) becomes a
/// note of its own.
class DiagCollector final : public DiagnosticConsumer {
public:
    explicit DiagCollector(UnitState& state) : m_state(state), m_stream(m_text) {
        m_options = new DiagnosticOptions();
        m_options->ShowCarets = false;
        m_options->ShowColors = false;
        m_options->ShowFixits = false;
        m_options->ShowSourceRanges = false;
        m_options->ShowOptionNames = true;
        m_options->ShowNoteIncludeStack = false;
        // As the compiler: `#line` and the command line's own pseudo-file name places.
        m_options->ShowPresumedLoc = true;
        m_printer = std::make_unique<TextDiagnosticPrinter>(m_stream, m_options.get(), false);
    }

    // Must be forwarded: the printer sets up its renderer here, with the language options, and
    // needs it for diagnostics that have a source location.
    void BeginSourceFile(const LangOptions& lo, const Preprocessor* pp) override {
        m_printer->BeginSourceFile(lo, pp);
    }
    void EndSourceFile() override { m_printer->EndSourceFile(); }

    void HandleDiagnostic(DiagnosticsEngine::Level level, const clang::Diagnostic& info) override {
        // The base class counts the warnings and errors.
        DiagnosticConsumer::HandleDiagnostic(level, info);
        m_state.guarded([&] { render(level, info); });
    }

private:
    void render(DiagnosticsEngine::Level level, const clang::Diagnostic& info) {
        m_text.clear();
        m_printer->HandleDiagnostic(level, info);
        m_stream.flush();
        llvm::StringRef rest(m_text);
        bool first = true;
        while (!rest.empty()) {
            auto [line, tail] = rest.split('\n');
            rest = tail;
            // A dropped line leaves first unchanged, so a message printed after its include stack
            // still counts as the reported one.
            if (line.empty() || line.startswith("In file included from ") ||
                line.startswith("                 from "))
                continue;
            m_state.result.diagnostics.push_back(
                {first && level != DiagnosticsEngine::Note ? kReported : kNote, line.str()});
            first = false;
        }
    }

    UnitState& m_state;
    // The printer writes through m_stream into m_text, so the text must be declared before the
    // stream and the stream before the printer.
    std::string m_text;
    llvm::raw_string_ostream m_stream;
    IntrusiveRefCntPtr<DiagnosticOptions> m_options;
    std::unique_ptr<TextDiagnosticPrinter> m_printer;
};

index::IndexingOptions indexingOptions() {
    index::IndexingOptions indexing;
    // System headers are not indexed: what the project refers to there is recorded
    // from the references.
    indexing.SystemSymbolFilter = index::IndexingOptions::SystemSymbolFilterKind::None;
    // False prunes a declaration with all it contains. The expansion location counts, so a
    // declaration made by a system header's macro but used in project code is still walked.
    indexing.ShouldTraverseDecl = [](const Decl* decl) {
        SourceManager& sm = decl->getASTContext().getSourceManager();
        return !sm.isInSystemHeader(sm.getExpansionLoc(decl->getLocation()));
    };
    indexing.IndexFunctionLocals = true;
    indexing.IndexParametersInDeclarations = true;
    indexing.IndexTemplateParameters = true;
    // An implicit instantiation repeats the template's own source locations, so indexing it would
    // report the same places again for each set of arguments.
    indexing.IndexImplicitInstantiation = false;
    indexing.IndexMacros = true;
    return indexing;
}

} // namespace

// Computed once per Analyzer and read by each analyze call.
struct Analyzer::Shared {
    std::string clang = llvmDir() + "/bin/clang";
    std::string resourceDir = Analyzer::resourceDir();
    std::shared_ptr<PCHContainerOperations> pch = std::make_shared<PCHContainerOperations>();
};

Analyzer::Analyzer() : m_shared(std::make_unique<Shared>()) {
    std::error_code ec;
    // One header stands for the whole set. Checking it here makes an incomplete installation fail
    // at construction, before any file is analysed.
    if (!std::filesystem::is_regular_file(m_shared->resourceDir + "/include/stddef.h", ec))
        throw LLVMException("clang's builtin headers are missing from " + m_shared->resourceDir);
}

// Defined where Shared is complete, because a unique_ptr cannot delete an incomplete type.
Analyzer::~Analyzer() = default;

std::string Analyzer::resourceDir() {
    // The version comes from the clang headers of the build, the directory from the library loaded
    // at run time; the two must fit together, and the constructor's check fails if the directory
    // they form lacks the headers.
    static std::string const dir = llvmDir() + "/lib/clang/" CLANG_VERSION_STRING;
    return dir;
}

UnitResult Analyzer::analyze(Command const& command, AnalyzeOptions const& options,
                             PathTable& paths) const {
    UnitResult result;
    std::string const dir = workingDirectory(command);
    std::string const main = absolutePath(command.srcFile, dir);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(main, ec)) {
        result.missing = true;
        return result;
    }

    // The real file system, read rather than mapped, with this command's own working
    // directory (no chdir), under an in-memory layer holding the service's virtual headers.
    IntrusiveRefCntPtr<llvm::vfs::OverlayFileSystem> fs(new llvm::vfs::OverlayFileSystem(
        readingFileSystem(llvm::vfs::createPhysicalFileSystem().release())));
    if (isCuda(command.language)) {
        IntrusiveRefCntPtr<llvm::vfs::InMemoryFileSystem> memory(
            new llvm::vfs::InMemoryFileSystem());
        memory->addFile(cudaShimPath(), 0, llvm::MemoryBuffer::getMemBuffer(cudaShimText()));
        fs->pushOverlay(memory);
    }
    fs->setCurrentWorkingDirectory(dir);
    FileSystemOptions fsOptions;
    fsOptions.WorkingDir = dir;
    IntrusiveRefCntPtr<FileManager> files(new FileManager(fsOptions, fs));

    UnitState state(result, options, paths);
    DiagCollector diagnostics(state);
    clang::tooling::ToolInvocation invocation(
        commandLine(command, m_shared->clang, m_shared->resourceDir),
        std::make_unique<Action>(indexingOptions(), state), files.get(), m_shared->pch);
    invocation.setDiagnosticConsumer(&diagnostics);
    bool const ran = invocation.run();
    if (state.error)
        std::rethrow_exception(state.error);
    if (!ran && result.diagnostics.empty())
        result.diagnostics.push_back(
            {kNotAnalysed, main + ": error: clang could not analyse the file"});
    return result;
}

} // namespace tavro::tooling::compiler
